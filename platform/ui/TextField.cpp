/*
 * Runs a text field's editing as a person would drive it. Typing, pasting and deleting end in
 * replace(), which asks the delegate, changes the text, moves the caret and then tells the
 * listeners; setText() and the clear button change the text directly. The responder hooks switch
 * editing_, which in turn decides which side views show, so updateSideViews() runs after changes
 * to text, modes, views or editing state. Methods that call out to delegates or actions first hold
 * a shared_ptr to the field.
 */
#include "platform/ui/TextField.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/TextClusters.h"

namespace platform::ui {

std::shared_ptr<TextField> TextField::create(Rect frame) { return std::make_shared<TextField>(frame); }

TextField::TextField(Rect frame) : Control(frame) {}

void TextField::setText(std::string text) {
    text_ = std::move(text);
    // With no stored selection, selectedRange() falls back to the end of the new text.
    selection_.reset();
    updateSideViews();
}

// Fits the stored selection to the current text on each read. With 5 units of text, a stored {3,
// 10} reads as {3, 2}, and {8, 0} reads as the caret at the end, {5, 0}.
Range TextField::selectedRange() const {
    std::size_t length = text::length16(text_);
    if (!selection_ || selection_->location > length) {
        return {length, 0};
    }
    return {selection_->location, std::min(selection_->length, length - selection_->location)};
}

// Stored as given; selectedRange() does the clamping, so a range may be set before the text it
// refers to.
void TextField::setSelectedRange(Range range) { selection_ = range; }

// --- Side views ---------------------------------------------------------------

bool TextField::shows(TextFieldViewMode mode) const {
    switch (mode) {
        case TextFieldViewMode::Never:
            return false;
        case TextFieldViewMode::WhileEditing:
            return editing_;
        case TextFieldViewMode::UnlessEditing:
            return !editing_;
        case TextFieldViewMode::Always:
            return true;
    }
    // Reached only for a value outside the enumeration.
    return false;
}

bool TextField::isLeftViewShown() const { return leftView_ && shows(leftMode_); }
bool TextField::isRightViewShown() const { return rightView_ && shows(rightMode_); }
// Unlike the side views, the clear button also needs some text.
bool TextField::isClearButtonShown() const { return !text_.empty() && shows(clearMode_); }

// No view update is needed: the clear button is not a subview here, and isClearButtonShown() works
// out its state when asked.
void TextField::setClearButtonMode(TextFieldViewMode mode) { clearMode_ = mode; }

void TextField::setLeftView(std::shared_ptr<View> view) {
    // The old view is detached only while it is still this field's child, so one that has since
    // moved to another parent stays there. Setting the same view again leaves it in place.
    if (leftView_ && leftView_ != view && leftView_->superview().get() == this) {
        leftView_->removeFromSuperview();
    }
    leftView_ = std::move(view);
    updateSideViews();
}

void TextField::setLeftViewMode(TextFieldViewMode mode) {
    leftMode_ = mode;
    updateSideViews();
}

void TextField::setRightView(std::shared_ptr<View> view) {
    if (rightView_ && rightView_ != view && rightView_->superview().get() == this) {
        rightView_->removeFromSuperview();
    }
    rightView_ = std::move(view);
    updateSideViews();
}

void TextField::setRightViewMode(TextFieldViewMode mode) {
    rightMode_ = mode;
    updateSideViews();
}

Rect TextField::leftViewRectForBounds(Rect bounds) const {
    Size size = leftView_ ? leftView_->frame().size : Size{};
    // A view 20 high in bounds 40 high starts 10 below the top. Without a view the rectangle has
    // zero size.
    return Rect(bounds.minX(), bounds.midY() - size.height / 2, size.width, size.height);
}

Rect TextField::rightViewRectForBounds(Rect bounds) const {
    Size size = rightView_ ? rightView_->frame().size : Size{};
    return Rect(bounds.maxX() - size.width, bounds.midY() - size.height / 2, size.width, size.height);
}

// The default 17 point font gives a caret 2 wide and 20.4 high.
Rect TextField::caretRect() const { return editing_ ? Rect(0, 0, 2, font_.pointSize() * 1.2) : Rect(); }

bool TextField::canPerformAction(const std::string& action) const {
    return editing_ && (action == kPasteAction || action == kCopyAction || action == kCutAction ||
                        action == kSelectAction || action == kSelectAllAction);
}

void TextField::updateSideViews() {
    // A subclass constructor can get here, for example through setText(), before a shared_ptr owns
    // the field.
    if (weak_from_this().expired()) {
        return;  // not yet owned: placed when it is laid out
    }
    // The tuples copy the shared_ptrs, so a view stays alive while it is being added or removed.
    for (auto [view, shown, left] :
         {std::tuple{leftView_, isLeftViewShown(), true}, std::tuple{rightView_, isRightViewShown(), false}}) {
        if (!view) {
            continue;
        }
        if (shown) {
            // A view that is already a child is not added again, so a repeated layout only
            // refreshes its frame.
            if (view->superview().get() != this) {
                addSubview(view);
            }
            view->setFrame(left ? leftViewRectForBounds(bounds()) : rightViewRectForBounds(bounds()));
        } else if (view->superview().get() == this) {
            view->removeFromSuperview();
        }
    }
}

void TextField::layoutSubviews() { updateSideViews(); }

// --- Editing --------------------------------------------------------------------

bool TextField::replace(Range range, std::string_view replacement) {
    // The delegate, an action or an observer may drop the last outside reference; this one keeps
    // the field alive until the method returns.
    auto self = shared_from_this();
    std::string inserted(replacement);
    if (auto d = delegate_.lock(); d && !d->shouldChangeCharactersInRange(*this, range, inserted)) {
        return false;
    }
    text_ = text::replacing16(text_, range, replacement);
    // The caret lands just after the insertion: replacing {1, 3} of "hello" with "ey" gives "heyo"
    // and a caret at 1 + 2 = 3. The limits keep it inside the text when the range began past the
    // end.
    std::size_t caret = std::min(range.location, text::length16(text_)) + text::length16(replacement);
    selection_ = Range{std::min(caret, text::length16(text_)), 0};
    updateSideViews();
    // Listeners run last, so they read the new text, caret and side views.
    sendActionsForControlEvents(ControlEvents::EditingChanged);
    NotificationCenter::defaultCenter().post(kTextFieldTextDidChangeNotification, this);
    return true;
}

bool TextField::insertText(std::string_view text) {
    requireMainThread("TextField::insertText");
    return replace(selectedRange(), text);
}

void TextField::deleteBackward() {
    requireMainThread("TextField::deleteBackward");
    if (text_.empty()) {
        return;
    }
    Range selection = selectedRange();
    // A selection is removed whole; a bare caret takes the cluster before it. With the caret at 0
    // that range is empty, and the delegate is not asked.
    Range range = selection.length > 0 ? selection : clusterRangeBefore(text_, selection.location);
    if (range.length == 0) {
        return;
    }
    replace(range, "");
}

bool TextField::typeText(std::string_view text) {
    requireMainThread("TextField::typeText");
    if (!isFirstResponder()) {
        return false;
    }
    auto self = shared_from_this();
    // Focus is checked before each cluster because a delegate or action may end editing midway;
    // the rest is then dropped. The result is still true, even if the delegate refused some
    // characters.
    for (const auto& cluster : textClusters(text)) {
        if (!isFirstResponder()) {
            break;  // the return key or a hook ended editing
        }
        // A carriage return followed by a line feed is one grapheme cluster, so the pair presses
        // return once.
        if (cluster.text == "\n" || cluster.text == "\r\n") {
            tapReturnKey();
        } else {
            // The virtual call lets a subclass see each typed character.
            insertText(cluster.text);
        }
    }
    return true;
}

bool TextField::tapDeleteKey() {
    if (!isFirstResponder()) {
        return false;
    }
    deleteBackward();
    return true;
}

bool TextField::tapReturnKey() {
    requireMainThread("TextField::tapReturnKey");
    if (!isFirstResponder() || (enablesReturnKey_ && text_.empty())) {
        return false;
    }
    auto self = shared_from_this();
    auto d = delegate_.lock();
    // A missing delegate counts as consent. A refusal skips the event and the resigning, yet the
    // key still counts as pressed.
    if (!d || d->textFieldShouldReturn(*this)) {
        // Counted before sending, so an action that unregisters itself while running still makes
        // the field resign.
        bool resigns = actionCount(ControlEvents::EditingDidEndOnExit) > 0;
        sendActionsForControlEvents(ControlEvents::EditingDidEndOnExit);
        if (resigns) {
            resignFirstResponder();
        }
    }
    return true;
}

bool TextField::tapClearButton() {
    requireMainThread("TextField::tapClearButton");
    if (!isClearButtonShown() || !canReceiveTouches()) {
        return false;
    }
    auto self = shared_from_this();
    if (auto d = delegate_.lock(); d && !d->textFieldShouldClear(*this)) {
        // True reports that the button was tapped, not that the text was cleared.
        return true;
    }
    // Editing begins before the text is emptied, so begin-editing listeners still see the old
    // text.
    if (!isFirstResponder()) {
        becomeFirstResponder();
    }
    // Cleared without replace(), so textFieldShouldClear is the only question put to the delegate
    // for this edit.
    text_.clear();
    selection_.reset();
    updateSideViews();
    sendActionsForControlEvents(ControlEvents::EditingChanged);
    NotificationCenter::defaultCenter().post(kTextFieldTextDidChangeNotification, this);
    return true;
}

bool TextField::paste(std::string_view text) {
    requireMainThread("TextField::paste");
    // canPerformAction() is virtual, so a subclass can turn pasting off here.
    if (!isFirstResponder() || !canPerformAction(kPasteAction)) {
        return false;
    }
    // Line breaks in pasted text are inserted as they are, whereas typeText() turns them into
    // return key presses. The delegate's refusal does not change the result.
    insertText(text);
    return true;
}

// --- Responder --------------------------------------------------------------------

void TextField::touchesEnded(Point point) {
    Control::touchesEnded(point);
    if (!isFirstResponder()) {
        becomeFirstResponder();
    }
}

bool TextField::allowsBecomingFirstResponder() {
    auto d = delegate_.lock();
    return !d || d->textFieldShouldBeginEditing(*this);
}

bool TextField::allowsResigningFirstResponder() {
    auto d = delegate_.lock();
    return !d || d->textFieldShouldEndEditing(*this);
}

void TextField::didBecomeFirstResponder() {
    auto self = shared_from_this();
    // Set before updateSideViews(), which reads it through shows(). The delegate hears of the
    // change first, then the actions, then the notification observers.
    editing_ = true;
    updateSideViews();
    if (auto d = delegate_.lock()) {
        d->textFieldDidBeginEditing(*this);
    }
    sendActionsForControlEvents(ControlEvents::EditingDidBegin);
    NotificationCenter::defaultCenter().post(kTextFieldTextDidBeginEditingNotification, this);
}

void TextField::didResignFirstResponder() {
    auto self = shared_from_this();
    // Cleared first, so side views and listeners already see the field as not editing; the order
    // of calls matches didBecomeFirstResponder().
    editing_ = false;
    updateSideViews();
    if (auto d = delegate_.lock()) {
        d->textFieldDidEndEditing(*this);
    }
    sendActionsForControlEvents(ControlEvents::EditingDidEnd);
    NotificationCenter::defaultCenter().post(kTextFieldTextDidEndEditingNotification, this);
}

std::string TextField::dumpDescription() const {
    std::string shown = text_;
    if (secure_) {
        shown.clear();
        // One bullet stands for each cluster, not each byte or unit, so e plus a combining accent
        // shows as a single bullet.
        for (std::size_t i = 0, n = textClusters(text_).size(); i < n; ++i) {
            shown += "\u2022";
        }
    }
    std::string out = "text=\"" + shown + "\"";
    if (!placeholder_.empty()) {
        out += " placeholder=\"" + placeholder_ + "\"";
    }
    if (secure_) {
        out += " secure";
    }
    if (editing_) {
        out += " editing";
    }
    if (auto base = Control::dumpDescription(); !base.empty()) {
        out += " " + base;
    }
    return out;
}

}  // namespace platform::ui
