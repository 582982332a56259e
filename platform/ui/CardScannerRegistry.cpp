/*
 * Keeps the card scanner as one entry in the view-class registry, so availability, creation and
 * removal all go through the same class name.
 */
#include "platform/ui/CardScannerRegistry.h"

#include "platform/ui/CardScannerView.h"
#include "platform/ui/ViewClassRegistry.h"

namespace platform::ui {

void CardScannerRegistry::registerScanner(Factory factory) {
    // An empty std::function would throw when called, so it clears the entry instead of being
    // stored.
    if (!factory) {
        removeScanner();
        return;
    }
    ViewClassRegistry::registerClass(kCardScannerViewClassName,
                                     [factory = std::move(factory)]() -> std::shared_ptr<View> { return factory(); });
}

void CardScannerRegistry::removeScanner() { ViewClassRegistry::removeClass(kCardScannerViewClassName); }

bool CardScannerRegistry::isAvailable() { return ViewClassRegistry::hasClass(kCardScannerViewClassName); }

std::shared_ptr<CardScannerView> CardScannerRegistry::makeScannerView() {
    // The cast also passes a null view through as null.
    return std::dynamic_pointer_cast<CardScannerView>(ViewClassRegistry::make(kCardScannerViewClassName));
}

}  // namespace platform::ui
