/*
 * Implements the view tree: geometry, subviews, constraints, layout, touches and focus. A parent
 * owns its subviews, and a child points back weakly through superview_, so the walks upward lock
 * one ancestor after another. Changes mark a view and ask its window to schedule a pass;
 * layoutIfNeeded() then updates constraints and lays out from the top down. The first responder is
 * stored in the window, and becomeFirstResponder() and resign() change it there and tell the
 * keyboard. Moves and removals make a responder in the moved subtree resign while it can still
 * reach its old window.
 */
#include "platform/ui/View.h"

#include <algorithm>

#include "platform/foundation/InternalException.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/TypeName.h"
#include "platform/ui/Window.h"

namespace platform::ui {

namespace {

bool involves(const LayoutConstraint& constraint, const View& subtree) {
    // A constraint may have a null item, which counts as outside the subtree.
    for (const auto& item : {constraint.firstItem(), constraint.secondItem()}) {
        if (item && (item.get() == &subtree || item->isDescendantOf(subtree))) {
            return true;
        }
    }
    return false;
}

}  // namespace

View::View(Rect frame) : frame_(frame) { requireMainThread("View construction"); }

View::~View() = default;

// --- Geometry ---------------------------------------------------------------

void View::setFrame(Rect frame) {
    // Compared before the overwrite. Subviews are placed in this view's own coordinates, so a move
    // alone needs no layout.
    bool resized = frame.size != frame_.size;
    frame_ = frame;
    if (resized) {
        setNeedsLayout();
    }
}

// The frame's origin stays, so the view grows to the right and down and its centre moves.
void View::setBoundsSize(Size size) { setFrame(Rect(frame_.origin, size)); }

// The size is unchanged, so no layout is requested: 60 by 44 centred on (160, 22) gets origin
// (130, 0).
void View::setCenter(Point center) {
    frame_.origin = {center.x - frame_.size.width / 2, center.y - frame_.size.height / 2};
}

void View::setBoundsOrigin(Point origin) { boundsOrigin_ = origin; }

// Where this view's own (0, 0) lies in window coordinates. For a view at (10, 20) inside one at
// (0, 64) whose bounds origin is (0, 100), y is 20 - 100 + 64 = -16, giving (10, -16). The
// window's frame origin isn't added. Without a window the walk ends at the topmost view and
// includes its frame origin.
Point View::originInWindow() const {
    Point offset{-boundsOrigin_.x, -boundsOrigin_.y};
    if (dynamic_cast<const Window*>(this) != nullptr) {
        return offset;
    }
    std::shared_ptr<const View> holder;
    const View* v = this;
    while (v != nullptr && dynamic_cast<const Window*>(v) == nullptr) {
        auto parent = v->superview_.lock();
        offset.x += v->frame_.origin.x;
        offset.y += v->frame_.origin.y;
        if (parent) {
            offset.x -= parent->boundsOrigin_.x;
            offset.y -= parent->boundsOrigin_.y;
        }
        // parent ends with this pass of the loop; holder keeps the ancestor alive while v points
        // at it.
        holder = parent;
        v = parent.get();
    }
    return offset;
}

// Goes through window coordinates; a null other means the window itself. In the example above the
// outer view's origin is (0, -36), so the inner point (5, 5) becomes (15, 25).
Point View::convertPointTo(Point point, const std::shared_ptr<const View>& other) const {
    Point mine = originInWindow();
    Point theirs = other ? other->originInWindow() : Point{};
    return {point.x + mine.x - theirs.x, point.y + mine.y - theirs.y};
}

Point View::convertPointFrom(Point point, const std::shared_ptr<const View>& other) const {
    Point mine = originInWindow();
    Point theirs = other ? other->originInWindow() : Point{};
    return {point.x + theirs.x - mine.x, point.y + theirs.y - mine.y};
}

// --- Appearance -------------------------------------------------------------

void View::setHidden(bool hidden) { hidden_ = hidden; }
void View::setAlpha(double alpha) { alpha_ = std::clamp(alpha, 0.0, 1.0); }
void View::setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
void View::setBackgroundColor(std::optional<Color> color) { backgroundColor_ = std::move(color); }
void View::setTintColor(std::optional<Color> color) { tintColor_ = std::move(color); }

// The nearest tint set on this view or an ancestor, looked up on each call, so a change higher up
// takes effect here at once. Blue when none is set.
Color View::tintColor() const {
    std::shared_ptr<const View> holder;
    for (const View* v = this; v != nullptr;) {
        if (v->tintColor_) {
            return *v->tintColor_;
        }
        holder = v->superview_.lock();
        v = holder.get();
    }
    return Color(0, 122.0 / 255, 1);
}

const std::shared_ptr<Layer>& View::layerObject() {
    // Created on first use, so a view whose layer is never asked for has none.
    if (!layer_) {
        layer_ = Layer::create();
    }
    return layer_;
}

Layer& View::layer() { return *layerObject(); }

void View::setAccessibilityIdentifier(std::string identifier) { accessibilityIdentifier_ = std::move(identifier); }

// --- Hierarchy --------------------------------------------------------------

std::shared_ptr<Window> View::window() const {
    std::shared_ptr<const View> holder;
    for (const View* v = this; v != nullptr;) {
        if (auto* w = dynamic_cast<const Window*>(v)) {
            // shared_from_this() gives a pointer to the base class, hence the cast down; the walk
            // is const but callers need a window they can change.
            return std::static_pointer_cast<Window>(const_cast<Window*>(w)->shared_from_this());
        }
        holder = v->superview_.lock();
        v = holder.get();
    }
    return nullptr;
}

// A view counts as its own descendant.
bool View::isDescendantOf(const View& view) const {
    std::shared_ptr<const View> holder;
    for (const View* v = this; v != nullptr;) {
        if (v == &view) {
            return true;
        }
        holder = v->superview_.lock();
        v = holder.get();
    }
    return false;
}

void View::addSubview(const std::shared_ptr<View>& view) { attach(view, std::nullopt); }

void View::insertSubview(const std::shared_ptr<View>& view, std::size_t index) { attach(view, index); }

// Adds a view or moves it here from another parent. The old window and parent are read first,
// because window() follows superview_, which changes below.
void View::attach(const std::shared_ptr<View>& view, std::optional<std::size_t> index) {
    requireMainThread("addSubview");
    if (!view) {
        return;
    }
    // A loop in the tree would make views own each other and the upward walks run forever.
    if (view.get() == this || isDescendantOf(*view)) {
        throw InternalException("NSInvalidArgumentException", "Can't add self or an ancestor as subview");
    }
    // superview_ is taken from weak_from_this(), which is empty until a shared_ptr owns the view,
    // so subviews can't be added in a constructor.
    if (weak_from_this().expired()) {
        throw InternalException("NSInternalInconsistencyException", "a view must be owned by a shared_ptr");
    }
    auto oldWindow = view->window();
    auto newWindow = window();
    auto oldParent = view->superview();
    // Focus survives a move within one window. Otherwise the resignation is forced, so the
    // delegate can't stop the move, and it comes before the relinking because resign() finds the
    // window through the tree.
    if (oldWindow && oldWindow != newWindow) {
        if (auto responder = oldWindow->firstResponder();
            responder && (responder == view || responder->isDescendantOf(*view))) {
            responder->resign(true);
        }
    }
    if (oldParent && oldParent.get() != this) {
        oldParent->willRemoveSubview(view);
    }
    if (oldParent) {
        auto& siblings = oldParent->subviews_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), view), siblings.end());
    }
    // The index applies to the list after the view was taken out: moving A to 2 in [A, B, C]
    // clamps within [B, C] and gives [B, C, A]. An index past the end appends.
    std::size_t at = std::min(index.value_or(subviews_.size()), subviews_.size());
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(at), view);
    view->superview_ = weak_from_this();
    // Reordering under the same parent isn't a move, so the hook is skipped.
    if (oldParent.get() != this) {
        view->didMoveToSuperview();
    }
    if (oldWindow != newWindow) {
        view->notifyMovedToWindow(oldWindow);
    }
    // Only the flag is needed here; the parent's setNeedsLayout() schedules the pass for the
    // window they now share.
    view->markNeedsLayout();
    setNeedsLayout();
}

void View::removeFromSuperview() {
    requireMainThread("removeFromSuperview");
    auto parent = superview();
    if (!parent) {
        return;
    }
    // The parent's list may hold the last reference to this view.
    auto self = shared_from_this();
    auto oldWindow = window();
    if (oldWindow) {
        if (auto responder = oldWindow->firstResponder();
            responder && (responder == self || responder->isDescendantOf(*this))) {
            responder->resign(true);
        }
    }
    // Constraints above the view that tie it to the rest go with it.
    std::shared_ptr<View> holder = parent;
    for (View* ancestor = parent.get(); ancestor != nullptr;) {
        // Iterates over a copy, because removeConstraint() erases from the list. Constraints
        // installed on this view or below it stay.
        auto installed = ancestor->constraints_;
        for (const auto& constraint : installed) {
            if (involves(*constraint, *this)) {
                ancestor->removeConstraint(constraint);
            }
        }
        holder = ancestor->superview();
        ancestor = holder.get();
    }
    // The parent hears of the removal while the view is still in its list; didMoveToSuperview runs
    // once the link is gone.
    parent->willRemoveSubview(self);
    detachFromSuperview();
    didMoveToSuperview();
    if (oldWindow) {
        notifyMovedToWindow(oldWindow);
    }
    parent->setNeedsLayout();
}

void View::detachFromSuperview() {
    auto parent = superview_.lock();
    // Cleared before the erase, which may release the last owner; after it, nothing here touches
    // the view.
    superview_.reset();
    if (parent) {
        auto& siblings = parent->subviews_;
        siblings.erase(
            std::remove_if(siblings.begin(), siblings.end(), [this](const auto& v) { return v.get() == this; }),
            siblings.end());
    }
}

void View::notifyMovedToWindow(const std::shared_ptr<Window>& oldWindow) {
    didMoveToWindow();
    // Copied because a hook may add or remove subviews. A view is told before its children.
    auto children = subviews_;
    for (const auto& child : children) {
        child->notifyMovedToWindow(oldWindow);
    }
}

// Rotated in place rather than erased and added again: `view` may be the
// very entry of subviews_ that an erase would overwrite or destroy.
void View::bringSubviewToFront(const std::shared_ptr<View>& view) {
    auto found = std::find(subviews_.begin(), subviews_.end(), view);
    if (found != subviews_.end()) {
        // The end of the list is the front: bringing B forward in [A, B, C, D] gives [A, C, D, B].
        // A view that isn't a subview is ignored.
        std::rotate(found, found + 1, subviews_.end());
    }
}

void View::sendSubviewToBack(const std::shared_ptr<View>& view) {
    auto found = std::find(subviews_.begin(), subviews_.end(), view);
    if (found != subviews_.end()) {
        std::rotate(subviews_.begin(), found, found + 1);
    }
}

// Depth first, starting with this view, so a match deep in an earlier subview wins over a later
// sibling.
std::shared_ptr<View> View::viewWithTag(std::int64_t tag) {
    if (tag_ == tag) {
        return shared_from_this();
    }
    for (const auto& child : subviews_) {
        if (auto found = child->viewWithTag(tag)) {
            return found;
        }
    }
    return nullptr;
}

// --- Constraints ------------------------------------------------------------

void View::addConstraint(const std::shared_ptr<LayoutConstraint>& constraint) {
    if (!constraint) {
        return;
    }
    // A constraint has one owner at a time: adding it again here does nothing, and adding it
    // elsewhere first takes it from the former owner, which then lays out again too.
    if (auto owner = constraint->owner_.lock()) {
        if (owner.get() == this) {
            return;
        }
        owner->removeConstraint(constraint);
    }
    constraints_.push_back(constraint);
    constraint->owner_ = weak_from_this();
    setNeedsLayout();
}

void View::addConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints) {
    for (const auto& constraint : constraints) {
        addConstraint(constraint);
    }
}

void View::removeConstraint(const std::shared_ptr<LayoutConstraint>& constraint) {
    auto found = std::find(constraints_.begin(), constraints_.end(), constraint);
    if (found == constraints_.end()) {
        return;
    }
    constraints_.erase(found);
    constraint->owner_.reset();
    setNeedsLayout();
}

void View::removeConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints) {
    for (const auto& constraint : constraints) {
        removeConstraint(constraint);
    }
}

void View::setNeedsUpdateConstraints() {
    needsUpdateConstraints_ = true;
    // The constraint update runs at the start of a layout pass, so scheduling layout is enough.
    if (auto w = window()) {
        w->scheduleLayout();
    }
}

// Children update before their parent. The flag is cleared before updateConstraints(), so a
// request made inside it is kept for the next pass.
void View::updateConstraintsIfNeeded() {
    auto children = subviews_;
    for (const auto& child : children) {
        child->updateConstraintsIfNeeded();
    }
    if (needsUpdateConstraints_) {
        needsUpdateConstraints_ = false;
        updateConstraints();
    }
}

// --- Decoding ---------------------------------------------------------------

void View::decodeArchive(const ViewArchive& archive) {
    requireMainThread("decodeArchive");
    // Subviews go through addSubview(), so this view must already be owned by a shared_ptr; they
    // keep the archive's order.
    setFrame(archive.frame);
    for (const auto& subview : archive.subviews) {
        addSubview(subview);
    }
}

// --- Layout -----------------------------------------------------------------

void View::markNeedsLayout() { needsLayout_ = true; }

void View::setNeedsLayout() {
    needsLayout_ = true;
    // Outside a window just the flag is kept; attaching the tree to a window schedules the pass.
    if (auto w = window()) {
        w->scheduleLayout();
    }
}

// Lays out this view before its children, since layoutSubviews() sets their frames and so may mark
// them. The walk goes down even when this view isn't marked, as a child may be.
void View::layoutIfNeeded() {
    requireMainThread("layoutIfNeeded");
    updateConstraintsIfNeeded();
    if (needsLayout_) {
        needsLayout_ = false;
        layoutSubviews();
    }
    // Copied after layoutSubviews(), so subviews it added are laid out in this pass.
    auto children = subviews_;
    for (const auto& child : children) {
        child->layoutIfNeeded();
    }
}

// By default the view fits its current size, so sizeToFit() changes nothing unless a subclass
// overrides this.
Size View::sizeThatFits(Size /*size*/) const { return frame_.size; }

void View::sizeToFit() { setFrame(Rect(frame_.origin, sizeThatFits(frame_.size))); }

// --- Gestures and touches ---------------------------------------------------

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    requireMainThread("addGestureRecognizer");
    if (!recognizer) {
        return;
    }
    // A recognizer belongs to one view; adding it again to the same view moves it to the end,
    // where it is tried last.
    if (auto previous = recognizer->view_.lock()) {
        previous->removeGestureRecognizer(recognizer);
    }
    gestureRecognizers_.push_back(recognizer);
    recognizer->view_ = weak_from_this();
}

void View::removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    auto found = std::find(gestureRecognizers_.begin(), gestureRecognizers_.end(), recognizer);
    if (found != gestureRecognizers_.end()) {
        gestureRecognizers_.erase(found);
        recognizer->view_.reset();
    }
}

bool View::canReceiveTouches() const {
    if (!window()) {
        return false;
    }
    std::shared_ptr<const View> holder;
    for (const View* v = this; v != nullptr;) {
        // One hidden, disabled or nearly transparent ancestor blocks the touch. Alphas are tested
        // singly, not multiplied: 0.05 inside 0.05 still passes.
        if (v->hidden_ || !v->userInteractionEnabled_ || v->alpha_ < 0.01) {
            return false;
        }
        holder = v->superview_.lock();
        v = holder.get();
    }
    return true;
}

// Sends a tap straight to this view, without looking for views that cover it; no point means the
// middle of the bounds. Recognizers are tried from this view upward until one fires, then the
// touch ends or is cancelled. True means the touch was delivered, even if no recognizer fired.
bool View::simulateTouch(std::optional<Point> point) {
    requireMainThread("simulateTouch");
    if (!canReceiveTouches() || !acceptsTouches()) {
        return false;
    }
    auto self = shared_from_this();
    Point location = point.value_or(Point{bounds().midX(), bounds().midY()});
    touchesBegan(location);
    std::shared_ptr<GestureRecognizer> fired;
    for (std::shared_ptr<View> v = self; v && !fired; v = v->superview()) {
        // A control tries its own recognizers but not its ancestors'.
        if (v != self && isControl()) {
            break;
        }
        // Copied, since a tap's handler may add or remove recognizers.
        auto recognizers = v->gestureRecognizers_;
        Point local = convertPointTo(location, v);
        for (const auto& recognizer : recognizers) {
            if (recognizer->handleTap(local)) {
                fired = recognizer;
                break;
            }
        }
    }
    // A cancelled touch never reaches touchesEnded(), so a text view, for instance, doesn't take
    // focus from it.
    if (fired && fired->cancelsTouchesInView()) {
        touchesCancelled(location);
    } else {
        touchesEnded(location);
    }
    return true;
}

// --- First responder --------------------------------------------------------

bool View::isFirstResponder() const {
    auto w = window();
    return w && w->firstResponder().get() == this;
}

bool View::becomeFirstResponder() {
    requireMainThread("becomeFirstResponder");
    auto w = window();
    if (!w) {
        return false;
    }
    if (w->firstResponder().get() == this) {
        return true;
    }
    if (!canBecomeFirstResponder() || !allowsBecomingFirstResponder()) {
        return false;
    }
    auto self = shared_from_this();
    if (auto current = w->firstResponder()) {
        // While this is set, resign() doesn't tell the keyboard, so moving focus from one view to
        // another reports just the new responder.
        w->switchingResponder_ = true;
        bool resigned = current->resign(false);
        w->switchingResponder_ = false;
        // The current responder may refuse, and then focus stays where it was.
        if (!resigned) {
            return false;
        }
    }
    w->firstResponder_ = self;
    didBecomeFirstResponder();
    // The hook may already have resigned or passed the focus on; the keyboard hears of this view
    // only if it still has it.
    if (isFirstResponder()) {
        Keyboard::shared().responderDidBecomeFirst(*this);
    }
    return true;
}

bool View::resignFirstResponder() {
    requireMainThread("resignFirstResponder");
    return resign(false);
}

// Answers true when this view isn't the first responder, as there is nothing to give up. Forcing
// skips both the view's and the delegate's say, but didResignFirstResponder() still runs.
bool View::resign(bool force) {
    auto w = window();
    if (!w || w->firstResponder().get() != this) {
        return true;
    }
    if (!force && (!canResignFirstResponder() || !allowsResigningFirstResponder())) {
        return false;
    }
    auto self = shared_from_this();
    // Cleared before the hook, so isFirstResponder() is already false inside it.
    w->firstResponder_.reset();
    didResignFirstResponder();
    // The hook may have focused another view, in which case the keyboard isn't told of a
    // resignation.
    if (!w->switchingResponder_ && !w->firstResponder()) {
        Keyboard::shared().responderDidResign();
    }
    return true;
}

bool View::endEditing(bool force) {
    requireMainThread("endEditing");
    auto w = window();
    if (!w) {
        return true;
    }
    auto responder = w->firstResponder();
    // A responder outside this subtree is left alone, and the answer is still true.
    if (!responder || !(responder.get() == this || responder->isDescendantOf(*this))) {
        return true;
    }
    return responder->resign(force);
}

// --- Dump -------------------------------------------------------------------

std::string View::className() const { return shortTypeName(typeid(*this)); }

}  // namespace platform::ui
