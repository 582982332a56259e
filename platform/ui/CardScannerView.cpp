/*
 * Holds the overlay and delegate of a scanner view through weak pointers; a card read passes
 * straight to the delegate and is dropped when there is none.
 */
#include "platform/ui/CardScannerView.h"

#include "platform/ui/MainThread.h"

namespace platform::ui {

void CardScannerView::setScanOverlayView(const std::shared_ptr<View>& overlay) {
    // Setting the same overlay again skips the removal, and one that has already died leaves
    // nothing to detach.
    if (const auto previous = scanOverlayView_.lock(); previous && previous != overlay) {
        previous->removeFromSuperview();
    }
    // This pointer is weak, so addSubview below is what keeps the overlay alive.
    scanOverlayView_ = overlay;
    if (overlay) {
        addSubview(overlay);
    }
}

void CardScannerView::reportScannedCard(std::shared_ptr<const ScannedCard> card) {
    requireMainThread("CardScannerView::reportScannedCard");
    // The delegate may drop the screen that holds this view.
    const auto keepAlive = weak_from_this().lock();
    if (const auto target = delegate()) {
        target->cardScannerViewDidScanCard(*this, std::move(card));
    }
}

std::string CardScannerView::dumpDescription() const {
    std::string description = View::dumpDescription();
    if (hideLogo_) {
        description += description.empty() ? "logo-hidden" : " logo-hidden";
    }
    return description;
}

}  // namespace platform::ui
