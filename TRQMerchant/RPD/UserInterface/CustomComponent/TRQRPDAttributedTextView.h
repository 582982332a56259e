// A read-only text view whose link words report taps by index: a text in
// the "Quillon-Light" font with some of its substrings (the actions) turned
// into coloured, underlined links, each marked with its index under
// kTRQRPDCustomClickTag and the platform's link attribute. A tap on a link
// tells the link delegate its index; a tap anywhere else does nothing.
//
// Thread-safety: main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDAttributedTextViewDelegate.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/TextView.h"

class TRQRPDAttributedTextView : public platform::ui::TextView, public platform::ui::GestureRecognizerDelegate {
public:
    static std::shared_ptr<TRQRPDAttributedTextView> create(platform::ui::Rect frame = {}) {
        return std::make_shared<TRQRPDAttributedTextView>(frame);
    }

    // Not editable.
    explicit TRQRPDAttributedTextView(platform::ui::Rect frame = {});

    // Shows `text` in "Quillon-Light" of `fontSize` (the system font of that
    // size while the bundle's fonts are not registered) and `textColor`,
    // with the first occurrence of actionString[i] in linkColors[i],
    // underlined and marked with index i; the view's link colour becomes
    // the last link's. An action that does not occur in the text makes no
    // link. Every call adds a tap recognizer whose delegate is this view.
    // REQUIRES: a link colour for every action; otherwise throws
    // platform::InternalException ("NSRangeException") and changes nothing.
    void setAttributedTextWithLink(const std::string& text, const platform::ui::Color& textColor,
                                   const std::vector<std::string>& actionString,
                                   const std::vector<platform::ui::Color>& linkColors, double fontSize);

    // Not owned.
    std::shared_ptr<TRQRPDAttributedTextViewDelegate> linkDelegate() const { return linkDelegate_.lock(); }
    void setLinkDelegate(std::weak_ptr<TRQRPDAttributedTextViewDelegate> delegate) {
        linkDelegate_ = std::move(delegate);
    }

    // The tap handler: the character under the tap, in the text container,
    // tells the delegate its link index when it has one.
    void textTapped(platform::ui::GestureRecognizer& recognizer);

private:
    std::weak_ptr<TRQRPDAttributedTextViewDelegate> linkDelegate_;
};
