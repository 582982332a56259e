// A view: a rectangle of the screen with its state (frame, visibility,
// alpha, interaction, tag, colours, layer, accessibility), its subviews,
// its layout constraints and gesture recognizers. Nothing is drawn; every
// state a screen shows is kept for the screens and for tests to read.
//
// Ownership: views are made with std::make_shared (or create()) and are
// not copyable; a superview owns its subviews; a view's superview and
// window are weak. A view is the first responder of at most its window.
//
// Touches: simulateTouch() is what a person's tap does. It is refused when
// the view is not in a window, or the view or any ancestor (the window
// included) is hidden, has user interaction disabled or has alpha below
// 0.01, or the view does not accept touches (a disabled control). There is
// no hit testing: a view covered by another still gets the touch.
//
// Layout: there is no layout engine. Frames are set explicitly (a stack
// view arranges its own); setNeedsLayout() schedules one pass on the main
// queue for the view's window (run it with RunLoop::main().drain() or
// layoutIfNeeded()), which runs updateConstraints() and layoutSubviews()
// where they are due. Constraints are records (LayoutConstraint.h).
//
// Thread-safety: main thread only (MainThread.h); the entry points that
// change the hierarchy, the responder or deliver touches check it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Responder.h"
#include "platform/ui/ViewArchive.h"

namespace platform::ui {

class GestureRecognizer;
class LayoutConstraint;
class ViewController;
class Window;

enum class ContentMode {
    ScaleToFill = 0,
    ScaleAspectFit = 1,
    ScaleAspectFill = 2,
    Redraw = 3,
    Center = 4,
    Top = 5,
    Bottom = 6,
    Left = 7,
    Right = 8,
};

// Autoresizing mask bits, with the platform's values.
enum AutoresizingMask : unsigned {
    kAutoresizingNone = 0,
    kAutoresizingFlexibleLeftMargin = 1 << 0,
    kAutoresizingFlexibleWidth = 1 << 1,
    kAutoresizingFlexibleRightMargin = 1 << 2,
    kAutoresizingFlexibleTopMargin = 1 << 3,
    kAutoresizingFlexibleHeight = 1 << 4,
    kAutoresizingFlexibleBottomMargin = 1 << 5,
};

class View : public Responder, public std::enable_shared_from_this<View> {
public:
    static std::shared_ptr<View> create(Rect frame = {}) { return std::make_shared<View>(frame); }

    // REQUIRES: the main thread; the new view is owned by a shared_ptr
    // (std::make_shared) before it joins a hierarchy.
    explicit View(Rect frame = {});
    ~View() override;

    // This view as a shared_ptr of its own class.
    template <class T>
    std::shared_ptr<T> sharedAs() {
        return std::static_pointer_cast<T>(shared_from_this());
    }

    // --- Geometry -------------------------------------------------------
    Rect frame() const { return frame_; }
    // A new size asks for layout.
    virtual void setFrame(Rect frame);
    // (bounds origin, frame size); the origin is a scroll view's offset.
    Rect bounds() const { return Rect(boundsOrigin_, frame_.size); }
    void setBoundsSize(Size size);
    Point center() const { return {frame_.midX(), frame_.midY()}; }
    void setCenter(Point center);
    // `point` in this view's coordinates, in `other`'s (the window's when
    // null). REQUIRES: both in the same window, or `other` null and this in
    // a window; otherwise the point comes back as the frames alone give it.
    Point convertPointTo(Point point, const std::shared_ptr<const View>& other) const;
    Point convertPointFrom(Point point, const std::shared_ptr<const View>& other) const;

    // --- Appearance -----------------------------------------------------
    bool isHidden() const { return hidden_; }
    virtual void setHidden(bool hidden);
    double alpha() const { return alpha_; }
    virtual void setAlpha(double alpha);
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    virtual void setUserInteractionEnabled(bool enabled);
    std::int64_t tag() const { return tag_; }
    void setTag(std::int64_t tag) { tag_ = tag; }
    const std::optional<Color>& backgroundColor() const { return backgroundColor_; }
    virtual void setBackgroundColor(std::optional<Color> color);
    // The view's tint, or the nearest ancestor's; the platform's blue when
    // none sets one.
    Color tintColor() const;
    virtual void setTintColor(std::optional<Color> color);
    bool clipsToBounds() const { return clipsToBounds_; }
    void setClipsToBounds(bool clips) { clipsToBounds_ = clips; }
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode mode) { contentMode_ = mode; }
    // The view's layer (made on first use).
    Layer& layer();
    const std::shared_ptr<Layer>& layerObject();
    // The layer when one was made; null when none was (it would hold every
    // default).
    std::shared_ptr<const Layer> existingLayer() const { return layer_; }

    // --- Accessibility --------------------------------------------------
    const std::string& accessibilityIdentifier() const { return accessibilityIdentifier_; }
    // Virtual so a compound view can hand the identifier on to its parts.
    virtual void setAccessibilityIdentifier(std::string identifier);
    const std::string& accessibilityLabel() const { return accessibilityLabel_; }
    void setAccessibilityLabel(std::string label) { accessibilityLabel_ = std::move(label); }
    bool isAccessibilityElement() const { return accessibilityElement_; }
    void setIsAccessibilityElement(bool element) { accessibilityElement_ = element; }

    // --- Hierarchy ------------------------------------------------------
    // Adds `view` on top of the subviews, moving it from its old superview.
    // Adding a view to itself or to one of its descendants throws
    // InternalException ("NSInvalidArgumentException"), as the platform
    // raises.
    void addSubview(const std::shared_ptr<View>& view);
    void insertSubview(const std::shared_ptr<View>& view, std::size_t index);
    // Removes the view from its superview; a first responder inside it
    // resigns. Its constraints that reach outside it are dropped from the
    // old superview's chain as on the platform.
    void removeFromSuperview();
    void bringSubviewToFront(const std::shared_ptr<View>& view);
    void sendSubviewToBack(const std::shared_ptr<View>& view);
    // Back to front.
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    std::shared_ptr<View> superview() const { return superview_.lock(); }
    // The window the view is in (itself for a window); null when none.
    std::shared_ptr<Window> window() const;
    bool isDescendantOf(const View& view) const;
    // This view or the first descendant (depth first, back to front) with
    // `tag`; null when none.
    std::shared_ptr<View> viewWithTag(std::int64_t tag);
    // The controller whose root view this is; null when none.
    std::shared_ptr<ViewController> viewController() const { return viewController_.lock(); }

    // --- Constraints ----------------------------------------------------
    bool translatesAutoresizingMaskIntoConstraints() const { return translatesAutoresizing_; }
    void setTranslatesAutoresizingMaskIntoConstraints(bool translates) { translatesAutoresizing_ = translates; }
    unsigned autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
    // Installs constraints on this view (they become active).
    void addConstraint(const std::shared_ptr<LayoutConstraint>& constraint);
    void addConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);
    // Uninstalls them (they become inactive); others are ignored.
    void removeConstraint(const std::shared_ptr<LayoutConstraint>& constraint);
    void removeConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);
    // The constraints installed on this view, in installation order.
    const std::vector<std::shared_ptr<LayoutConstraint>>& constraints() const { return constraints_; }
    void setNeedsUpdateConstraints();
    bool needsUpdateConstraints() const { return needsUpdateConstraints_; }
    // Runs updateConstraints() here and below where it is due.
    void updateConstraintsIfNeeded();

    // --- Layout ---------------------------------------------------------
    void setNeedsLayout();
    bool needsLayout() const { return needsLayout_; }
    // Runs the due constraint and layout passes of this view and below.
    void layoutIfNeeded();
    // Counts redraw requests (nothing draws).
    void setNeedsDisplay() { ++displayRequests_; }
    int displayRequestCount() const { return displayRequests_; }
    // The size the view would like within `size`; the base answers its
    // current size.
    virtual Size sizeThatFits(Size size) const;
    // Resizes the view to sizeThatFits(its size), keeping the origin.
    virtual void sizeToFit();
    // The size the content asks for; (-1, -1) when the view has none.
    virtual Size intrinsicContentSize() const { return {-1, -1}; }

    // --- Gestures and touches -------------------------------------------
    // The view owns its recognizers; a recognizer belongs to one view.
    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    void removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return gestureRecognizers_; }
    // Whether a person could touch the view now (see the header comment).
    bool canReceiveTouches() const;
    // A person taps the view at `point` (its coordinates; its centre when
    // omitted). Refused (false) as the header comment says. Otherwise the
    // innermost enabled tap recognizer that begins fires: the view's own
    // first, then its ancestors' (a control's ancestors' recognizers are
    // skipped: the control wins the tap, as on the platform). Then the view
    // gets touchesBegan() and touchesEnded(), or touchesCancelled() when the
    // recognizer that fired cancels touches in its view. Answers true.
    bool simulateTouch(std::optional<Point> point = std::nullopt);

    // --- First responder ------------------------------------------------
    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool canResignFirstResponder() const { return true; }
    // Makes this view its window's first responder. Answers false when it
    // cannot become one, is not in a window, a subclass hook refuses (a
    // text field's delegate), or the current first responder refuses to
    // resign; true when it is (or already was) the first responder.
    virtual bool becomeFirstResponder();
    // Gives up the first responder role; false when a subclass hook refuses
    // (a text field's delegate). True when it is not the first responder.
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    // The views the keyboard area shows instead of the system keyboard and
    // above it while this view is the first responder; null by default.
    virtual std::shared_ptr<View> inputView() const { return nullptr; }
    virtual std::shared_ptr<View> inputAccessoryView() const { return nullptr; }
    // Whether this view takes typed text (text fields, text views, key
    // input views): the keyboard shows while such a view is first responder.
    virtual bool isKeyInput() const { return false; }
    // Makes the first responder resign when it is this view or inside it;
    // `force` makes it resign even when a hook would refuse. Answers whether
    // no first responder remains inside this view.
    bool endEditing(bool force);

    // --- Decoding ---------------------------------------------------------
    // The platform's part of decoding this new view from `archive`: the
    // archived frame, then the archived subviews, back to front. A class
    // made from a storyboard or nib calls it first and runs its own set-up
    // after it. REQUIRES: the main thread; owned by a shared_ptr.
    void decodeArchive(const ViewArchive& archive);

    // --- Hooks for subclasses --------------------------------------------
    virtual void layoutSubviews() {}
    virtual void updateConstraints() {}
    virtual void didMoveToSuperview() {}
    // Called on the superview before `subview` leaves it.
    virtual void willRemoveSubview(const std::shared_ptr<View>& /*subview*/) {}
    virtual void didMoveToWindow() {}
    // Called after a storyboard scene or nib that made the view has
    // connected its outlets.
    virtual void awakeFromNib() {}
    virtual void touchesBegan(Point /*point*/) {}
    virtual void touchesEnded(Point /*point*/) {}
    virtual void touchesCancelled(Point /*point*/) {}
    // Whether touches reach the view at all (a disabled control: no).
    virtual bool acceptsTouches() const { return true; }
    // Controls win taps over their ancestors' tap recognizers.
    virtual bool isControl() const { return false; }

    // Extra state for the view-tree dump ("text=\"Pay\" enabled"); empty by
    // default. Subclasses append to their base's answer.
    virtual std::string dumpDescription() const { return {}; }
    // The class name shown by the dump (the dynamic type's, without
    // namespaces).
    std::string className() const;

protected:
    // Hooks of becoming and resigning the first responder: the first two
    // may refuse (a text field asks its delegate); the last two run once the
    // role has changed.
    virtual bool allowsBecomingFirstResponder() { return true; }
    virtual bool allowsResigningFirstResponder() { return true; }
    virtual void didBecomeFirstResponder() {}
    virtual void didResignFirstResponder() {}

    // The scroll offset of a scroll view lives here.
    void setBoundsOrigin(Point origin);

private:
    friend class ViewController;
    friend class Window;

    void attach(const std::shared_ptr<View>& view, std::optional<std::size_t> index);
    void detachFromSuperview();
    void notifyMovedToWindow(const std::shared_ptr<Window>& oldWindow);
    bool resign(bool force);
    // Absolute origin of this view's coordinate space in its window.
    Point originInWindow() const;
    void setViewController(const std::shared_ptr<ViewController>& controller) { viewController_ = controller; }
    void markNeedsLayout();

    Rect frame_;
    Point boundsOrigin_;
    bool hidden_ = false;
    double alpha_ = 1;
    bool userInteractionEnabled_ = true;
    std::int64_t tag_ = 0;
    std::optional<Color> backgroundColor_;
    std::optional<Color> tintColor_;
    bool clipsToBounds_ = false;
    bool opaque_ = true;
    ContentMode contentMode_ = ContentMode::ScaleToFill;
    std::shared_ptr<Layer> layer_;
    std::string accessibilityIdentifier_;
    std::string accessibilityLabel_;
    bool accessibilityElement_ = false;
    std::weak_ptr<View> superview_;
    std::vector<std::shared_ptr<View>> subviews_;
    std::weak_ptr<ViewController> viewController_;
    bool translatesAutoresizing_ = true;
    unsigned autoresizingMask_ = kAutoresizingNone;
    std::vector<std::shared_ptr<LayoutConstraint>> constraints_;
    std::vector<std::shared_ptr<GestureRecognizer>> gestureRecognizers_;
    bool needsLayout_ = true;
    bool needsUpdateConstraints_ = false;
    int displayRequests_ = 0;
};

}  // namespace platform::ui
