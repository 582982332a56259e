/*
 * Turns chosen substrings into links and reports which one was tapped. Setting the text stores
 * each action's index as an attribute on its characters; a tap is converted to a character
 * position, and the index found there goes to the delegate. The attribute is the only connection
 * between the two steps, so both must use the same key and integer type.
 */
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDAttributedTextView.h"

#include <variant>

#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDCustomComponentConstants.h"
#include "platform/foundation/InternalException.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace ui = platform::ui;

TRQRPDAttributedTextView::TRQRPDAttributedTextView(ui::Rect frame) : TextView(frame) { setEditable(false); }

void TRQRPDAttributedTextView::setAttributedTextWithLink(const std::string& text, const ui::Color& textColor,
                                                         const std::vector<std::string>& actionString,
                                                         const std::vector<ui::Color>& linkColors, double fontSize) {
    // Checked before anything is touched, so a failed call leaves the old text. Surplus colours
    // are ignored.
    if (linkColors.size() < actionString.size()) {
        throw platform::InternalException("NSRangeException", "a link text needs one link colour per action");
    }
    ui::AttributedString attributed(text);
    const platform::Range whole{0, attributed.length()};
    const auto font = ui::Font::named(kTRQRPDQuillonLight, fontSize).value_or(ui::Font::systemFont(fontSize));
    attributed.beginEditing();
    // An empty text has no range to style, so it is shown without attributes.
    if (whole.length > 0) {
        attributed.addAttributes({{ui::kFontAttributeName, font}, {ui::kForegroundColorAttributeName, textColor}},
                                 whole);
    }
    for (std::size_t i = 0; i < actionString.size(); ++i) {
        const auto index = static_cast<std::int64_t>(i);
        // For "Read terms and privacy" with the actions "terms" and "privacy", the ranges are {5,
        // 5} with index 0 and {15, 7} with index 1. A repeated word is linked only at its first
        // occurrence.
        const auto range = attributed.rangeOfString(actionString[i]);
        if (range.location != platform::Range::notFound) {
            attributed.addAttributes({{ui::kForegroundColorAttributeName, linkColors[i]},
                                      {ui::kUnderlineStyleAttributeName, ui::kUnderlineStyleSingle},
                                      {kTRQRPDCustomClickTag, index},
                                      {ui::kLinkAttributeName, index}},
                                     range);
        }
        setLinkTextAttributes({{ui::kForegroundColorAttributeName, linkColors[i]}});
    }
    attributed.endEditing();
    setAttributedText(std::move(attributed));

    auto recognizer = ui::TapGestureRecognizer::create();
    auto self = sharedAs<TRQRPDAttributedTextView>();
    recognizer->addTarget(self, &TRQRPDAttributedTextView::textTapped);
    recognizer->setDelegate(std::static_pointer_cast<ui::GestureRecognizerDelegate>(self));
    addGestureRecognizer(recognizer);
}

void TRQRPDAttributedTextView::textTapped(ui::GestureRecognizer& recognizer) {
    auto location = recognizer.locationInView(recognizer.view());
    const auto inset = textContainerInset();
    // The tap is measured from the view's corner but the lookup works from the text container's,
    // so the inset is removed: with a top inset of 8, y = 20 becomes 12.
    location.x -= inset.left;
    location.y -= inset.top;
    const auto storage = attributedText();
    const auto index = characterIndexAt(location);
    // An index at or past the end has no character to read attributes from; with an empty text
    // this holds for index 0 too.
    if (index >= storage.length()) {
        return;
    }
    const auto tag = storage.attribute(kTRQRPDCustomClickTag, index);
    // std::get_if needs the exact type stored above; with another integer type there, taps would
    // silently do nothing.
    const auto* link = tag ? std::get_if<std::int64_t>(&*tag) : nullptr;
    if (link == nullptr) {
        return;
    }
    if (auto delegate = linkDelegate()) {
        delegate->attributedTextView(*this, *link);
    }
}
