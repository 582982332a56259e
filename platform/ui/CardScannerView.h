// The camera view of a card scanner the host app supplies (see
// CardScannerRegistry.h): a view showing the camera image, with the
// settings a screen gives it (the scanner's logo, the instruction text, the
// card guide's rotation and colour, an overlay view over the image), and a
// delegate told of every card it reads. The camera and the recognition
// belong to the host's subclass; this base keeps the settings for it to
// honour and for tests to read.
//
// Thread-safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Color.h"
#include "platform/ui/ScannedCard.h"
#include "platform/ui/View.h"

namespace platform::ui {

class CardScannerView;

class CardScannerViewDelegate {
public:
    virtual ~CardScannerViewDelegate() = default;
    // The scanner read a card (main thread). `card` may be null when the
    // scanner gave up on an image.
    virtual void cardScannerViewDidScanCard(CardScannerView& view, std::shared_ptr<const ScannedCard> card) = 0;
};

class CardScannerView : public View {
public:
    explicit CardScannerView(Rect frame = {}) : View(frame) {}

    // Not owned.
    std::shared_ptr<CardScannerViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<CardScannerViewDelegate>& delegate) { delegate_ = delegate; }

    // Whether the scanner's own logo is hidden; shown unless set.
    bool hideLogo() const { return hideLogo_; }
    void setHideLogo(bool hide) { hideLogo_ = hide; }
    // The text the scanner shows over the image; nothing: its own text.
    const std::optional<std::string>& scanInstructions() const { return scanInstructions_; }
    void setScanInstructions(std::optional<std::string> text) { scanInstructions_ = std::move(text); }
    // Whether the card guide turns with the device; true unless set.
    bool allowFreelyRotatingCardGuide() const { return allowFreelyRotatingCardGuide_; }
    void setAllowFreelyRotatingCardGuide(bool allow) { allowFreelyRotatingCardGuide_ = allow; }
    // The card guide's colour; green unless set.
    const Color& guideColor() const { return guideColor_; }
    void setGuideColor(Color color) { guideColor_ = std::move(color); }
    // A view shown over the camera image, as the scanner's top subview; it
    // replaces an earlier one (nullptr removes it).
    std::shared_ptr<View> scanOverlayView() const { return scanOverlayView_.lock(); }
    void setScanOverlayView(const std::shared_ptr<View>& overlay);

    // What the scanner does when it has read a card: tells the delegate,
    // when there is one. Main thread.
    void reportScannedCard(std::shared_ptr<const ScannedCard> card);

    std::string dumpDescription() const override;

private:
    std::weak_ptr<CardScannerViewDelegate> delegate_;
    bool hideLogo_ = false;
    std::optional<std::string> scanInstructions_;
    bool allowFreelyRotatingCardGuide_ = true;
    Color guideColor_ = Color::greenColor();
    std::weak_ptr<View> scanOverlayView_;  // owned as a subview
};

}  // namespace platform::ui
