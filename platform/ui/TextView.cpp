/*
 * Holds plain or attributed text and edits it, with a delegate that can refuse a change.
 * insertText() and deleteBackward() both end in replace(), which asks the delegate, changes the
 * text, moves the caret and reports the change. typeText() and tapDeleteKey() put the editable and
 * focus checks in front of them. While attributed_ is set it is the source of the text, and text_
 * mirrors its string. The focus hooks at the end are run by View's first-responder calls.
 */
#include "platform/ui/TextView.h"

#include "platform/ui/MainThread.h"
#include "platform/ui/TextClusters.h"
#include "platform/ui/TextMeasurer.h"

namespace platform::ui {

std::shared_ptr<TextView> TextView::create(Rect frame) { return std::make_shared<TextView>(frame); }

TextView::TextView(Rect frame) : ScrollView(frame) {}

const std::string& TextView::text() const { return attributed_ ? attributed_->string() : text_; }

void TextView::setText(std::string text) {
    text_ = std::move(text);
    attributed_.reset();
    selection_.reset();
}

AttributedString TextView::attributedText() const {
    if (attributed_) {
        return *attributed_;
    }
    return AttributedString(text_, {{kFontAttributeName, font_}, {kForegroundColorAttributeName, textColor_}});
}

// An empty optional leaves the view with empty plain text; the former text doesn't come back.
void TextView::setAttributedText(std::optional<AttributedString> text) {
    attributed_ = std::move(text);
    text_ = attributed_ ? attributed_->string() : std::string();
    selection_.reset();
}

Range TextView::selectedRange() const {
    std::size_t length = text::length16(text());
    // setSelectedRange() stores its argument unchecked, so the range is fitted here: in 5 units of
    // text, {3, 10} reads as {3, 2} and {6, 1} as the end, {5, 0}.
    if (!selection_ || selection_->location > length) {
        return {length, 0};
    }
    return {selection_->location, std::min(selection_->length, length - selection_->location)};
}

void TextView::setDelegate(std::weak_ptr<TextViewDelegate> delegate) {
    // Copied here before the move into the base, so text and scroll callbacks reach the same
    // object.
    delegate_ = delegate;
    ScrollView::setDelegate(std::move(delegate));
}

std::size_t TextView::characterIndexAt(Point point) const {
    // The point must already be relative to the container; the insets serve only to narrow the
    // wrapping width.
    double width = bounds().width() - containerInset_.left - containerInset_.right;
    return TextMeasurer::characterIndexAt(attributedText(), font_, width, point);
}

Size TextView::sizeThatFits(Size size) const {
    double width = size.width - containerInset_.left - containerInset_.right;
    Size text = TextMeasurer::boundingSize(attributedText(), font_, width);
    // The width comes back as proposed. One line at size 12 with the default insets gives 14.4 +
    // 16 = 30.4 high.
    return {size.width, text.height + containerInset_.top + containerInset_.bottom};
}

bool TextView::replace(Range range, std::string_view replacement) {
    // Delegate code runs below and may drop the last other reference to this view.
    auto self = shared_from_this();
    if (auto d = delegate_.lock(); d && !d->shouldChangeTextInRange(*this, range, std::string(replacement))) {
        return false;
    }
    if (attributed_) {
        attributed_->replaceCharacters(range, replacement);
        text_ = attributed_->string();
    } else {
        text_ = text::replacing16(text_, range, replacement);
    }
    std::size_t length = text::length16(text());
    // The caret goes after the new text: replacing {1, 2} in 5 units with 3 new ones gives length
    // 6 and caret 4. It is set before textViewDidChange, so the delegate sees it and may move it.
    selection_ = Range{std::min(range.location + text::length16(replacement), length), 0};
    if (auto d = delegate_.lock()) {
        d->textViewDidChange(*this);
    }
    return true;
}

bool TextView::insertText(std::string_view text) {
    requireMainThread("TextView::insertText");
    return replace(selectedRange(), text);
}

void TextView::deleteBackward() {
    requireMainThread("TextView::deleteBackward");
    Range selection = selectedRange();
    // Without a selection the whole cluster before the caret goes, not one UTF-16 unit. At the
    // start of the text the range is empty and the delegate isn't asked.
    Range range = selection.length > 0 ? selection : clusterRangeBefore(text(), selection.location);
    if (range.length > 0) {
        replace(range, "");
    }
}

bool TextView::typeText(std::string_view text) {
    requireMainThread("TextView::typeText");
    if (!editable_ || !isFirstResponder()) {
        return false;
    }
    auto self = shared_from_this();
    // The delegate is asked about one character at a time; refusing one doesn't stop the others,
    // and the result is still true.
    for (const auto& cluster : textClusters(text)) {
        insertText(cluster.text);
    }
    return true;
}

bool TextView::tapDeleteKey() {
    if (!editable_ || !isFirstResponder()) {
        return false;
    }
    deleteBackward();
    return true;
}

void TextView::touchesEnded(Point /*point*/) {
    // A read-only view that is selectable can become first responder, but a tap doesn't make it
    // so.
    if (editable_ && !isFirstResponder()) {
        becomeFirstResponder();
    }
}

bool TextView::allowsBecomingFirstResponder() {
    auto d = delegate_.lock();
    return !d || d->textViewShouldBeginEditing(*this);
}

bool TextView::allowsResigningFirstResponder() {
    auto d = delegate_.lock();
    return !d || d->textViewShouldEndEditing(*this);
}

void TextView::didBecomeFirstResponder() {
    editing_ = editable_;
    if (auto d = delegate_.lock(); d && editable_) {
        d->textViewDidBeginEditing(*this);
    }
}

void TextView::didResignFirstResponder() {
    // The flag set when focus arrived decides, not editable_, so turning editing off in between
    // still sends the end callback.
    bool wasEditing = editing_;
    editing_ = false;
    if (auto d = delegate_.lock(); d && wasEditing) {
        d->textViewDidEndEditing(*this);
    }
}

std::string TextView::dumpDescription() const {
    std::string out = "text=\"" + text() + "\"";
    if (attributed_) {
        out += " attributed";
    }
    if (!editable_) {
        out += " read-only";
    }
    return out;
}

}  // namespace platform::ui
