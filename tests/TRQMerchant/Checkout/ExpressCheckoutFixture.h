// What the express checkout tests share, over the checkout fixture: the
// object store registered (so a wallet and the user's settings can be
// remembered), an express country supporting the merchant's locale or
// none, the feature flags, an empty express checkout context, the
// legal-content cache and a scripted wallet client that fails every
// look-up it has no script for; a flow coordinator that records what it is
// asked to open. Everything is put back afterwards.
#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDFlowCoordinator.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDGlobalConfig.h"
#include "platform/foundation/Locale.h"
#include "tests/TRQMerchant/Checkout/CheckoutFixture.h"
#include "tests/TRQMerchant/RPD/RPDService/FakeRPDServices.h"

class TRQRPDServicesProtocol;
class TRQRPDSignInFeatureVM;

namespace trqtest {

class RecordingFlowCoordinator : public TRQRPDFlowCoordinator {
public:
    struct Shown {
        std::int64_t screen;
        std::any params;
    };

    void setUpWindow(const std::shared_ptr<TRQWindow>& window) override { windows.push_back(window); }
    void showScreen(std::int64_t screen, std::any params) override { shown.push_back({screen, std::move(params)}); }
    void popToViewController(ScreenMatcher) override { ++pops; }
    void popViewController() override { ++pops; }
    void popToRootViewController() override { ++pops; }

    // The sign-in view model the last screen was opened with, or none.
    std::shared_ptr<TRQRPDSignInFeatureVM> lastSignInViewModel() const;

    std::vector<std::shared_ptr<TRQWindow>> windows;
    std::vector<Shown> shown;
    int pops = 0;
};

class ExpressCheckoutTest : public CheckoutTest {
protected:
    ExpressCheckoutTest();
    ~ExpressCheckoutTest() override;

    // An express country "US" supporting en_US (the merchant's locale), or
    // no country at all.
    static void setMerchantLocaleSupported(bool supported);
    // The legal-content versions cached for `locale`, so that a fetch for
    // it needs no wallet call; a fetch for another locale reaches the
    // scripted client.
    static void cacheLegalContentFor(const platform::Locale& locale);
    // Remembers a wallet of id `walletId` as the returning user's.
    static void rememberWallet(const std::string& walletId);

    // The locales of the legal-content version look-ups so far.
    std::vector<std::string> legalLookUpLocales() const;

    std::shared_ptr<FakeRPDServices> legalServices_ = std::make_shared<FakeRPDServices>();

private:
    std::shared_ptr<TRQRPDServicesProtocol> previousLegalServices_;
    std::shared_ptr<const TRQRPDGlobalConfig> previousGlobalConfig_;
};

}  // namespace trqtest
