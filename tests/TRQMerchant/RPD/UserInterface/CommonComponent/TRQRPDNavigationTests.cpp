#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDNavigation.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>
#include <thread>

#include "TRQMerchant/Checkout/Models/TRQCheckoutRequest.h"
#include "TRQMerchant/Checkout/TRQCheckout.h"
#include "TRQMerchant/Checkout/UserInterface/TRQWindow.h"
#include "TRQMerchant/Checkout/WebCheckout/TRQWebCheckout.h"
#include "TRQMerchant/Initialization/TRQConfiguration.h"
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInFeatureVM.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDFeatureFlags.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtilitiesConstants.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "platform/foundation/URLComponents.h"
#include "platform/image/FontRegistry.h"
#include "platform/ui/Application.h"
#include "platform/ui/SafariViewController.h"
#include "tests/TRQMerchant/Checkout/CheckoutFixture.h"
#include "tests/support/RunLoopHelpers.h"

namespace {

using trqtest::RecordingMerchantDelegate;

// The express strategy as far as the hand-over sees it: a request and a
// merchant delegate.
class HeldStrategy : public TRQCheckoutDelegate {
public:
    void handleCheckoutRequest() override { ++starts; }
    void handleCheckoutResponse(nlohmann::json) override {}
    int starts = 0;
};

std::shared_ptr<TRQRPDNavigation> newNavigation() { return std::make_shared<TRQRPDNavigation>(); }

std::map<std::string, std::string> queryOf(const platform::URL& url) {
    std::map<std::string, std::string> items;
    for (const auto& item : platform::URLComponents(url).queryItems().value_or(std::vector<platform::URLQueryItem>{})) {
        items[item.name] = item.value.value_or("<none>");
    }
    return items;
}

TEST(TRQRPDNavigation, TheSharedManagerIsOneObjectForEveryThread) {
    std::shared_ptr<TRQRPDNavigation> seen[4];
    std::thread threads[4];
    for (int i = 0; i < 4; ++i) {
        threads[i] = std::thread([&seen, i] { seen[i] = TRQRPDNavigation::sharedManager(); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    ASSERT_TRUE(seen[0]);
    for (const auto& each : seen) {
        EXPECT_EQ(each, seen[0]);
    }
}

TEST(TRQRPDNavigation, NumbersOutsideTheScreensDoNothing) {
    const auto navigation = newNavigation();
    for (const std::int64_t screen :
         {std::int64_t{-1}, std::int64_t{13}, std::numeric_limits<std::int64_t>::min(), std::int64_t{1000}}) {
        navigation->showScreen(screen, std::make_shared<std::string>("https://example.com"));
    }
    testsupport::drainMain();
    EXPECT_TRUE(navigation->requestedScreens().empty());
}

TEST(TRQRPDNavigation, AsynchronousScreensAreRecordedOnlyWhenTheMainQueueRuns) {
    const auto navigation = newNavigation();
    const auto viewModel = TRQRPDSignInFeatureVM::init();
    std::thread caller([&] {
        for (std::int64_t screen : {0, 1, 2, 3, 4, 9, 10, 11, 12}) {
            navigation->showScreen(screen, viewModel);
        }
    });
    caller.join();
    EXPECT_TRUE(navigation->requestedScreens().empty()) << "nothing before the main queue runs";

    testsupport::drainMain();
    const auto recorded = navigation->requestedScreens();
    ASSERT_EQ(recorded.size(), 9u);
    const std::int64_t expected[] = {0, 1, 2, 3, 4, 9, 10, 11, 12};
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        EXPECT_EQ(recorded[i].screen, expected[i]) << "in the order they were asked for";
    }
    EXPECT_EQ(std::any_cast<std::shared_ptr<TRQRPDSignInFeatureVM>>(recorded[4].params), viewModel);

    navigation->clearRequestedScreens();
    EXPECT_TRUE(navigation->requestedScreens().empty());
}

TEST(TRQRPDNavigation, TheRecognizedCheckoutAndTheScannerAreRecordedAtOnce) {
    const auto navigation = newNavigation();
    navigation->showScreen(6, {});
    navigation->showScreen(8, std::make_shared<std::function<void()>>());
    const auto recorded = navigation->requestedScreens();
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[0].screen, 6);
    EXPECT_FALSE(recorded[0].params.has_value());
    EXPECT_EQ(recorded[1].screen, 8);
}

class TRQRPDNavigationUITest : public trqtest::CheckoutTest {
protected:
    TRQRPDNavigationUITest() : previousWallet_(TRQRPDServiceContext::context().wallet()) {}
    ~TRQRPDNavigationUITest() override {
        TRQRPDServiceContext::context().setWallet(previousWallet_);
        TRQRPDFeatureFlags::sharedInstance().setupDefaultConfiguration();
        platform::ui::Application::shared().resetForTesting();
    }

    // A controller whose express strategy holds a request and a delegate,
    // as the SDK context's current checkout; the express context's wallet
    // is named `walletName`.
    void holdExpressCheckout(std::optional<std::string> walletName) {
        request_ = validRequest();
        delegate_ = std::make_shared<RecordingMerchantDelegate>();
        held_ = std::make_shared<HeldStrategy>();
        held_->setCheckoutRequest(request_);
        held_->setMerchantDelegate(delegate_);
        checkout_ = TRQCheckout::initWithCheckoutType(held_);
        TRQMerchantSDKContext::context().setCheckout(checkout_);
        auto wallet = std::make_shared<TRQRPDWallet>();
        wallet->setName(std::move(walletName));
        TRQRPDServiceContext::context().setWallet(wallet);
    }

    std::shared_ptr<TRQWebCheckout> installedWeb() const {
        return std::dynamic_pointer_cast<TRQWebCheckout>(checkout_->checkoutStrategy());
    }

    std::shared_ptr<TRQRPDWallet> previousWallet_;
    std::shared_ptr<TRQCheckoutRequest> request_;
    std::shared_ptr<RecordingMerchantDelegate> delegate_;
    std::shared_ptr<HeldStrategy> held_;
    std::shared_ptr<TRQCheckout> checkout_;
};

TEST_F(TRQRPDNavigationUITest, TheWebFallbackTakesOverTheRequestAndDelegateWithTheTypeOfTheViewModel) {
    struct Case {
        bool lookingForAdditionalWallet;
        bool express;  // the pairing flag and the configuration together
        std::int64_t expectedType;
    };
    const Case cases[] = {
        {true, true, kTRQWebPairingWithCheckoutOtherWalletType},
        {true, false, kTRQWebCheckoutOtherWalletType},
        {false, true, kTRQWebPairingWithCheckoutType},
        {false, false, kTRQWebCheckoutType},
    };
    for (const auto& c : cases) {
        // Express off is tried once by the flag and once by the configuration.
        for (const bool offByFlag : {true, false}) {
            if (c.express && !offByFlag) {
                continue;
            }
            SCOPED_TRACE(testing::Message() << "type " << c.expectedType << (offByFlag ? " flag" : " config"));
            TRQRPDFeatureFlags::sharedInstance().setExpressPairingEnabled(c.express || !offByFlag);
            configuration_->setExpressCheckoutEnabled(c.express || offByFlag);
            holdExpressCheckout("Fendrel Pay");
            const auto viewModel = TRQRPDSignInFeatureVM::init();
            viewModel->setLookingForAdditionalWallet(c.lookingForAdditionalWallet);

            TRQRPDNavigation::sharedManager()->showScreen(5, viewModel);

            const auto web = installedWeb();
            ASSERT_TRUE(web) << "the controller holds a web strategy at once";
            EXPECT_EQ(web->webCheckoutType(), c.expectedType);
            EXPECT_EQ(web->checkoutRequest(), request_) << "the same request object";
            EXPECT_EQ(web->merchantDelegate(), delegate_);
            EXPECT_EQ(request_->walletProviderId, "Fendrel Pay");
            EXPECT_EQ(held_->starts, 0);
            const auto page = trqtest::shownWalletPage();
            ASSERT_TRUE(page) << "the web checkout has started";
            EXPECT_EQ(queryOf(page->url())["walletProviderId"], "Fendrel Pay");
            checkout_->resetCheckout();
            testsupport::drainMain();
        }
    }
}

TEST_F(TRQRPDNavigationUITest, WithoutAViewModelTheFallbackIsThePlainWebCheckout) {
    holdExpressCheckout(std::nullopt);
    request_->walletProviderId = "stale";
    TRQRPDNavigation::sharedManager()->showScreen(5, {});
    ASSERT_TRUE(installedWeb());
    EXPECT_EQ(installedWeb()->webCheckoutType(), kTRQWebCheckoutType);
    EXPECT_FALSE(request_->walletProviderId) << "a wallet without a name names none";
}

TEST_F(TRQRPDNavigationUITest, WithoutACheckoutOrAStrategyTheFallbackIsOnlyRecorded) {
    const auto navigation = newNavigation();
    TRQMerchantSDKContext::context().setCheckout(nullptr);
    navigation->showScreen(5, TRQRPDSignInFeatureVM::init());

    holdExpressCheckout("Fendrel Pay");
    checkout_->setCheckoutStrategy(nullptr);
    navigation->showScreen(5, TRQRPDSignInFeatureVM::init());

    EXPECT_FALSE(checkout_->checkoutStrategy());
    EXPECT_FALSE(request_->walletProviderId);
    EXPECT_FALSE(trqtest::shownWalletPage());
    const auto recorded = navigation->requestedScreens();
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[0].screen, 5);
    EXPECT_EQ(recorded[1].screen, 5);
}

TEST_F(TRQRPDNavigationUITest, TheSystemBrowserOpensAURLAndIgnoresAnythingElse) {
    auto& application = platform::ui::Application::shared();
    const auto navigation = newNavigation();
    navigation->showScreen(7, {});
    navigation->showScreen(7, std::make_shared<std::string>("not a url with spaces"));
    EXPECT_TRUE(application.openURLRequests().empty());

    navigation->showScreen(7, std::make_shared<std::string>("https://example.com/terms"));
    ASSERT_EQ(application.openURLRequests().size(), 1u);
    EXPECT_EQ(application.openURLRequests()[0].url.absoluteString(), "https://example.com/terms");
    EXPECT_TRUE(application.openURLRequests()[0].withOptions);
    EXPECT_TRUE(navigation->requestedScreens().empty());
}

TEST_F(TRQRPDNavigationUITest, TheWindowIsKeptWithoutBeingOwnedAfterTheFontsAreRegistered) {
    auto& fonts = platform::FontRegistry::shared();
    for (const char* name : {kTRQRPDFontMedium, kTRQRPDFontBold, kTRQRPDFontLight}) {
        fonts.unregisterFont(name);
    }
    const auto navigation = newNavigation();
    auto first = TRQWindow::create(platform::ui::Rect{});
    auto second = TRQWindow::create(platform::ui::Rect{});
    navigation->setUpWindow(first);
    for (const char* name : {kTRQRPDFontMedium, kTRQRPDFontBold, kTRQRPDFontLight}) {
        EXPECT_TRUE(fonts.isRegistered(name)) << name;
    }
    navigation->setUpWindow(second);
    EXPECT_EQ(navigation->rpdWindow(), second);
    second.reset();
    EXPECT_FALSE(navigation->rpdWindow());
}

}  // namespace
