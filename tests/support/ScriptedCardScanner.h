// A card scanner a test registers as the host's: its camera view reads the
// card the test holds up (scan()), and ScopedCardScanner registers it for
// a test, keeps the views it made and removes the scanner afterwards.
//
// Main thread only, like the views.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/CardScannerRegistry.h"
#include "platform/ui/CardScannerView.h"

namespace testsupport {

class ScriptedCardScannerView : public platform::ui::CardScannerView {
public:
    using CardScannerView::CardScannerView;

    // The scanner reads a card with these values.
    std::shared_ptr<const platform::ui::ScannedCard> scan(std::optional<std::string> number, std::int64_t month,
                                                          std::int64_t year) {
        auto card = std::make_shared<platform::ui::ScannedCard>();
        card->cardNumber = std::move(number);
        card->expiryMonth = month;
        card->expiryYear = year;
        reportScannedCard(card);
        return card;
    }
};

class ScopedCardScanner {
public:
    ScopedCardScanner() {
        platform::ui::CardScannerRegistry::registerScanner([made = made_] {
            auto view = std::make_shared<ScriptedCardScannerView>();
            made->push_back(view);
            return view;
        });
    }
    ~ScopedCardScanner() { platform::ui::CardScannerRegistry::removeScanner(); }
    ScopedCardScanner(const ScopedCardScanner&) = delete;
    ScopedCardScanner& operator=(const ScopedCardScanner&) = delete;

    // The camera views made so far, while they live.
    std::size_t madeCount() const { return made_->size(); }
    // The last view made; null when none was or it has gone.
    std::shared_ptr<ScriptedCardScannerView> latest() const { return made_->empty() ? nullptr : made_->back().lock(); }

private:
    std::shared_ptr<std::vector<std::weak_ptr<ScriptedCardScannerView>>> made_ =
        std::make_shared<std::vector<std::weak_ptr<ScriptedCardScannerView>>>();
};

}  // namespace testsupport
