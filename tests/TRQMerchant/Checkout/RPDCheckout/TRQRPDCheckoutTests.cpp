/*
 * Runs the express checkout strategy against recorders and checks where it leads: a sign-in or
 * recognized-checkout screen, a web fallback, or a merchant error. installExpressCheckout wires a
 * recording coordinator and delegate into a strategy and makes its controller the SDK context's
 * current one. The tests then drive either the strategy or the controller and read back what the
 * recorders, the shared service context and the window manager hold. Feature flags, the wallet
 * store, the legal content cache and the key window are shared between runs, so each table row
 * sets them up again before installing a strategy.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "TRQMerchant/Checkout/Models/TRQCheckoutRequest.h"
#include "TRQMerchant/Checkout/RPDCheckout/TRQRPDCheckout.h"
#include "TRQMerchant/Checkout/TRQCheckout.h"
#include "TRQMerchant/Checkout/UserInterface/TRQWindow.h"
#include "TRQMerchant/Checkout/UserInterface/TRQWindowManager.h"
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentManager.h"
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInFeatureVM.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDFeatureFlags.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/SupportingComponents/Persistence/TRQWalletPreferenceStore.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQConstants.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "platform/foundation/Locale.h"
#include "tests/TRQMerchant/Checkout/ExpressCheckoutFixture.h"
#include "tests/support/RunLoopHelpers.h"

namespace {

using trqtest::RecordingFlowCoordinator;
using trqtest::RecordingMerchantDelegate;

// Fills the screen column of rows that end in an error. Each such row has a nonzero errorCode, so
// the loop leaves through its error branch before the screen is compared.
constexpr std::int64_t kNoScreen = -1;

// Holds the recorders and the controller, so a test can inspect them after the strategy has acted.
// The recorders may be replaced, but only before installExpressCheckout, which hands the current
// ones to the strategy.
class TRQRPDCheckoutStrategyTest : public trqtest::ExpressCheckoutTest {
protected:
    // An express strategy with `request` and a recording delegate, in a
    // controller that is the SDK context's current checkout.
    std::shared_ptr<TRQRPDCheckout> installExpressCheckout(std::shared_ptr<TRQCheckoutRequest> request) {
        // The coordinator goes in at construction, so a later change of coordinator_ would not
        // reach this strategy.
        auto strategy = std::make_shared<TRQRPDCheckout>(coordinator_);
        strategy->setMerchantDelegate(delegate_);
        strategy->setCheckoutRequest(std::move(request));
        controller_ = TRQCheckout::initWithCheckoutType(strategy);
        TRQMerchantSDKContext::context().setCheckout(controller_);
        return strategy;
    }

    std::shared_ptr<RecordingFlowCoordinator> coordinator_ = std::make_shared<RecordingFlowCoordinator>();
    std::shared_ptr<RecordingMerchantDelegate> delegate_ = std::make_shared<RecordingMerchantDelegate>();
    // Kept as a member so that tests can ask the controller for its strategy after the install,
    // for instance to see whether a reset dropped it.
    std::shared_ptr<TRQCheckout> controller_;
};

// Where one request leads, by flags, remembered wallet, PIN and locale.
TEST_F(TRQRPDCheckoutStrategyTest, TheRequestLeadsToTheScreenItsUserAndFlagsCallFor) {
    // One row holds the flags and stored state to set up, followed by what the run must leave in
    // the recorders and the service context.
    struct Case {
        const char* label;
        bool rpdCheckout;
        bool appToWeb;
        bool pinAuthentication;
        // Empty leaves the store without a wallet. Those rows still expect wallet 101 in the
        // context, so it must then come from somewhere other than the store.
        std::optional<std::string> rememberedWallet;  // the wallet store's first wallet
        bool pinCreated;
        bool localeSupported;
        std::optional<std::string> registeredLocale;
        std::optional<std::string> cachedLegalLocale;  // what a fetch finds without a wallet call
        // Expected:
        std::int64_t screen;
        std::int64_t signInFlowType;  // for screen 4
        bool createPin;               // for screen 4
        std::int64_t errorCode;       // 0: none
        // Empty just for the two rows with express off. They remember wallet 101 and it still must
        // not reach the context, so the flag has to be checked before the wallet is stored there.
        std::optional<std::string> walletInContext;
        // Written in the form the service is asked with, lower case and hyphenated: a registered
        // fr_FR is looked up as "fr-fr".
        std::optional<std::string> legalLookUpLocale;  // the locale asked for, when the cache lacked it
    };
    // On screen 4, createPin is the opposite of pinCreated: the configuration-locale row has no
    // PIN and expects true, the registered-locale row has one and expects false. The
    // unsupported-locale rows cache only fr_FR yet expect no look-up, so the fallback is chosen
    // before legal content matters. With a supported locale or an express wallet, a cache for the
    // wrong locale ends in 10015 instead of a screen.
    const std::vector<Case> cases = {
        {"express off, web fallback on", false, true, false, "101", false, true, std::nullopt, "en_US", 5, 0, false, 0,
         std::nullopt, std::nullopt},
        {"express off, web fallback off", false, false, false, "101", false, true, std::nullopt, "en_US", kNoScreen, 0,
         false, 10005, std::nullopt, std::nullopt},
        {"wallet without express", true, true, false, "202", false, true, std::nullopt, "en_US", 5, 0, false, 0, "202",
         std::nullopt},
        {"wallet without express, web fallback off", true, false, false, "202", false, true, std::nullopt, "en_US",
         kNoScreen, 0, false, 10005, "202", std::nullopt},
        {"wallet, PIN authentication, no PIN yet", true, true, true, "101", false, true, std::nullopt, "en_US", 4, 2,
         true, 0, "101", std::nullopt},
        {"wallet, PIN authentication, PIN made", true, true, true, "101", true, true, std::nullopt, "en_US", 6, 0,
         false, 0, "101", std::nullopt},
        {"wallet, PIN authentication off", true, true, false, "101", false, true, std::nullopt, "en_US", 6, 0, false, 0,
         "101", std::nullopt},
        {"no wallet, unsupported locale", true, true, false, std::nullopt, false, false, std::nullopt, "fr_FR", 5, 0,
         false, 0, "101", std::nullopt},
        {"no wallet, unsupported locale, web fallback off", true, false, false, std::nullopt, false, false,
         std::nullopt, "fr_FR", kNoScreen, 0, false, 10005, "101", std::nullopt},
        {"no wallet, supported, configuration locale", true, true, false, std::nullopt, false, true, std::nullopt,
         "en_US", 4, 0, true, 0, "101", std::nullopt},
        {"no wallet, supported, registered locale", true, true, false, std::nullopt, true, true, "fr_FR", "fr_FR", 4, 0,
         false, 0, "101", std::nullopt},
        {"no wallet, registered locale not the cached one", true, true, false, std::nullopt, false, true, "fr_FR",
         "en_US", kNoScreen, 0, false, 10015, "101", "fr-fr"},
        {"wallet, legal content not fetched", true, true, false, "101", false, true, std::nullopt, "fr_FR", kNoScreen,
         0, false, 10015, "101", "en-us"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The singletons outlive a row. The window resigns and the main queue is drained first, so
        // work left over from the previous row cannot write into the context and store cleared
        // just below.
        TRQWindowManager::sharedManager().resignMerchantSDKKeyWindow();
        testsupport::drainMain();
        TRQRPDServiceContext::clearContext();
        TRQWalletPreferenceStore::store().deleteAllRecords();
        coordinator_ = std::make_shared<RecordingFlowCoordinator>();
        delegate_ = std::make_shared<RecordingMerchantDelegate>();
        // A new fake per row means the locales counted later were asked for by this row alone.
        legalServices_ = std::make_shared<trqtest::FakeRPDServices>();
        TRQRPDLegalContentManager::sharedManager().setServiceCoordinator(legalServices_);

        auto& flags = TRQRPDFeatureFlags::sharedInstance();
        flags.setRPDCheckoutEnabled(c.rpdCheckout);
        flags.setAppToWebCheckoutEnabled(c.appToWeb);
        flags.setPinAuthenticationEnabled(c.pinAuthentication);
        // Without a remembered wallet the store stays as deleteAllRecords left it, empty.
        if (c.rememberedWallet) {
            rememberWallet(*c.rememberedWallet);
        }
        // The user's settings record, which the PIN flag and the locale join.
        TRQRPDUtils::persistMerchantInstanceId(std::string("instance-1"));
        TRQRPDUtils::persistIsPinCreated(c.pinCreated);
        TRQRPDUtils::persistUserRegisteredLocale(
            c.registeredLocale ? std::optional(platform::Locale(*c.registeredLocale)) : std::nullopt);
        setMerchantLocaleSupported(c.localeSupported);
        // Dereferenced without a check, so every row has to name a cached locale, even one that
        // expects no fetch.
        cacheLegalContentFor(platform::Locale(*c.cachedLegalLocale));

        // Installed after the recorders, flags and stored settings are in place, because the
        // strategy receives the current coordinator_ and delegate_ here and the request is handled
        // on the next line.
        const auto strategy = installExpressCheckout(validRequest());
        strategy->handleCheckoutRequest();
        // The outcome may arrive later through the main queue, so this waits for whichever comes
        // first, a screen or an error. A timeout stops the whole test rather than just this row.
        ASSERT_TRUE(
            testsupport::waitOnMain([&] { return !coordinator_->shown.empty() || !delegate_->errors.empty(); }));
        // Gives an unwanted second screen or error the chance to arrive before the counts below
        // are checked.
        testsupport::drainMain();

        ASSERT_TRUE(legalServices_->waitUntilAnswered());
        const auto asked = legalLookUpLocales();
        if (c.legalLookUpLocale) {
            // Two equal entries are expected: for "fr-fr" the list must be exactly {"fr-fr",
            // "fr-fr"}.
            EXPECT_EQ(asked, std::vector<std::string>(2, *c.legalLookUpLocale)) << "both documents";
        } else {
            EXPECT_TRUE(asked.empty());
        }
        const auto wallet = TRQRPDServiceContext::context().wallet();
        EXPECT_EQ(wallet ? std::optional(wallet->walletId()) : std::nullopt, c.walletInContext);
        if (c.errorCode != 0) {
            EXPECT_TRUE(coordinator_->shown.empty());
            EXPECT_FALSE(sdkWindowIsKey());
            ASSERT_EQ(delegate_->errors.size(), 1u);
            EXPECT_EQ(delegate_->errors[0].code(), c.errorCode);
            // The table uses two error codes, so anything other than 10005 is 10015 and must carry
            // the legal content domain.
            EXPECT_EQ(delegate_->errors[0].domain(), c.errorCode == 10005 ? TRQErrors::kFeatureToggleOff.domain
                                                                          : TRQErrors::kLegalContentFetchFailed.domain);
            // Nothing is reset: the controller keeps the strategy with its request.
            EXPECT_EQ(controller_->checkoutStrategy(), strategy);
            EXPECT_EQ(strategy->merchantDelegate(), delegate_);
            ASSERT_NE(strategy->checkoutRequest(), nullptr);
            EXPECT_TRUE(delegate_->finished.empty());
            continue;
        }
        EXPECT_TRUE(delegate_->errors.empty());
        ASSERT_EQ(coordinator_->shown.size(), 1u);
        EXPECT_EQ(coordinator_->shown[0].screen, c.screen);
        // The web fallback still records a sign-in view model, but a plain one: a new sign-in
        // without PIN creation, whatever the row's pinCreated says.
        if (c.screen == 5) {
            EXPECT_TRUE(coordinator_->windows.empty()) << "the fallback leaves the SDK window alone";
            EXPECT_FALSE(TRQRPDServiceContext::context().merchantName()) << "nor fills the express context";
            const auto viewModel = coordinator_->lastSignInViewModel();
            ASSERT_NE(viewModel, nullptr);
            EXPECT_EQ(viewModel->signInFlowType(), TRQRPDSignInFlowType::newSignIn);
            EXPECT_FALSE(viewModel->shouldCreatePin());
            continue;
        }
        // The express screens: the SDK window is key and the coordinator's,
        // and the express context holds the merchant's checkout.
        ASSERT_EQ(coordinator_->windows.size(), 1u);
        EXPECT_EQ(coordinator_->windows[0], TRQWindowManager::sharedManager().merchantSDKWindow());
        EXPECT_TRUE(sdkWindowIsKey());
        // One snapshot is read for all the fields, after the screen has been shown.
        const auto express = TRQRPDServiceContext::context().snapshot();
        EXPECT_EQ(express.merchantName, "Sandbox Merchant");
        EXPECT_EQ(express.merchantCheckoutId, "checkout-1");
        EXPECT_EQ(express.merchantInstanceId, "instance-1");
        EXPECT_EQ(express.merchantUserId, kMerchantUserId);
        ASSERT_TRUE(express.preferredLocale);
        EXPECT_EQ(express.preferredLocale->identifier(), "en_US");
        EXPECT_FALSE(express.isAddFendrelPaymentMethod);
        const auto viewModel = coordinator_->lastSignInViewModel();
        if (c.screen == 6) {
            EXPECT_EQ(viewModel, nullptr) << "the recognized-checkout screen makes its own";
            continue;
        }
        ASSERT_NE(viewModel, nullptr);
        // The table stores the flow type as a number, so the enum is cast for the comparison: 2
        // for a remembered wallet that still needs a PIN, 0 for the rows without a wallet.
        EXPECT_EQ(static_cast<std::int64_t>(viewModel->signInFlowType()), c.signInFlowType);
        EXPECT_EQ(viewModel->shouldCreatePin(), c.createPin);
    }
}

// The wallet's result names a different cart and checkout on purpose. The cart id must come from
// the stored request, while the transaction id and resource URL come from the result.
TEST_F(TRQRPDCheckoutStrategyTest, AFinishedCheckoutCarriesTheRequestsIdsAsAnExpressResponseAndResets) {
    installExpressCheckout(validRequest());
    TRQRPDServiceContext::context().setMerchantName("Sandbox Merchant");
    // No response handler is passed, so the parameters go to the strategy directly instead of
    // being decoded from a return URL.
    controller_->handleCheckoutResponse(nullptr, nlohmann::json{{"cartId", "someone-elses-cart"},
                                                                {"checkoutId", "other"},
                                                                {"transactionId", "TX-9"},
                                                                {"checkoutResourceUrl", "https://wallet/c/TX-9"}});
    testsupport::drainMain();

    ASSERT_EQ(delegate_->finished.size(), 1u);
    EXPECT_EQ(delegate_->finished[0]->cartId, "cart-1");
    EXPECT_EQ(delegate_->finished[0]->transactionId, "TX-9");
    EXPECT_EQ(delegate_->finished[0]->checkoutResourceURL, "https://wallet/c/TX-9");
    EXPECT_EQ(delegate_->finished[0]->responseType, 1);
    EXPECT_TRUE(delegate_->errors.empty());
    EXPECT_EQ(controller_->checkoutStrategy(), nullptr);
    EXPECT_FALSE(TRQRPDServiceContext::context().merchantName()) << "the reset clears the express context";

    // A request without a cart id: the result's own does not come through.
    auto request = validRequest();
    // The first reset left the old controller without a strategy, so a new one is installed. It
    // shares delegate_, which is why the count below rises to two.
    request->cartId.reset();
    installExpressCheckout(request);
    controller_->handleCheckoutResponse(nullptr, nlohmann::json{{"cartId", "someone-elses-cart"}});
    ASSERT_EQ(delegate_->finished.size(), 2u);
    EXPECT_FALSE(delegate_->finished[1]->cartId);
}

// A refresh swaps the strategy and resigns the window without ending the checkout for the
// merchant, so neither a finish nor an error may be reported.
TEST_F(TRQRPDCheckoutStrategyTest, RefreshGivesTheCurrentControllerAFreshStrategyWithoutRequestAndNoCallback) {
    const auto strategy = installExpressCheckout(validRequest());
    // The window and the merchant name are set beforehand so that the checks can tell them apart
    // afterwards: the window must go, the name must stay.
    TRQWindowManager::sharedManager().makeMerchantSDKWindiowAsKeyWindow();
    TRQRPDServiceContext::context().setMerchantName("Sandbox Merchant");

    controller_->refreshCheckout();
    testsupport::drainMain();

    const auto fresh = std::dynamic_pointer_cast<TRQRPDCheckout>(controller_->checkoutStrategy());
    ASSERT_NE(fresh, nullptr);
    // The test still owns the old strategy, so its address cannot be reused and differing pointers
    // do mean a new object.
    EXPECT_NE(fresh, strategy);
    EXPECT_EQ(fresh->merchantDelegate(), delegate_);
    EXPECT_EQ(fresh->checkoutRequest(), nullptr);
    EXPECT_EQ(TRQWindowManager::sharedManager().merchantSDKWindow(), nullptr) << "the SDK window resigned";
    EXPECT_EQ(TRQRPDServiceContext::context().merchantName(), "Sandbox Merchant") << "the old strategy is not reset";
    EXPECT_TRUE(delegate_->finished.empty());
    EXPECT_TRUE(delegate_->errors.empty());
}

}  // namespace
