/*
 * Exercises the checkout controller between the merchant's delegate and a strategy: asking for a
 * request, validating it, routing results and resetting. A recording strategy stands in the
 * controller, so the tests see what is passed on and what is refused. Wallet results go to the
 * strategy or become a merchant error, and both ways end in a reset that drops the strategy,
 * window and crash capture but leaves the controller current. Window, crash capture and current
 * checkout are shared state, so a test that ends without a reset has to undo them itself. The
 * payment method callback and the navigation helper are covered as well.
 */
#include "TRQMerchant/Checkout/TRQCheckout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TRQMerchant/Checkout/TRQCheckoutDelegate.h"
#include "TRQMerchant/Checkout/TRQCheckoutResponseHandler.h"
#include "TRQMerchant/Checkout/TRQNavigation.h"
#include "TRQMerchant/Checkout/UserInterface/TRQWindow.h"
#include "TRQMerchant/Checkout/UserInterface/TRQWindowManager.h"
#include "TRQMerchant/Checkout/WebCheckout/TRQWebCheckout.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDExceptionManager.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQConstants.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "platform/foundation/Base64.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/TRQMerchant/Checkout/CheckoutFixture.h"
#include "tests/TRQMerchant/Initialization/StartupFixture.h"
#include "tests/support/RunLoopHelpers.h"

namespace {

using trqtest::RecordingMerchantDelegate;

// A strategy of the express kind: records what the controller asks of it.
class RecordingStrategy : public TRQCheckoutDelegate {
public:
    // Stores the request held at the moment of the start, so a test can check that it is the very
    // object the merchant supplied.
    void handleCheckoutRequest() override { startedWith.push_back(checkoutRequest()); }
    void handleCheckoutResponse(nlohmann::json parameters) override { responses.push_back(std::move(parameters)); }
    // Counts and clears nothing, so the emptied request and delegate that expectReset looks for
    // must be brought about outside this override.
    void resetCheckout() override { ++resets; }

    std::vector<std::shared_ptr<TRQCheckoutRequest>> startedWith;
    std::vector<nlohmann::json> responses;
    int resets = 0;
};

// Puts a recording strategy in a controller that is current in the SDK context. The fixture keeps
// its own reference to the strategy, so its counters stay readable after a reset drops it from the
// controller.
class TRQCheckoutTest : public trqtest::CheckoutTest {
protected:
    // delegate_ has an initializer in the class and so already exists when this body hands it to
    // the strategy.
    TRQCheckoutTest() {
        strategy_ = std::make_shared<RecordingStrategy>();
        strategy_->setMerchantDelegate(delegate_);
        checkout_ = TRQCheckout::initWithCheckoutType(strategy_);
        TRQMerchantSDKContext::context().setCheckout(checkout_);
    }

    // A checkout under way: its request stored, the SDK window key, crash
    // capture on.
    void startCheckout() {
        // Goes to strategy_, so a test that swaps the strategy must do so before calling
        // startCheckout.
        strategy_->setCheckoutRequest(validRequest());
        TRQWindowManager::sharedManager().makeMerchantSDKWindiowAsKeyWindow();
        TRQRPDExceptionManager::sharedManager()->startExceptionHandling();
    }

    void route(const std::string& url) { trqtest::deliverReturnURL(*checkout_, url); }

    // Checks that everything startCheckout set up is undone, and that the reset ran exactly once.
    void expectReset() {
        EXPECT_EQ(checkout_->checkoutStrategy(), nullptr);
        EXPECT_EQ(strategy_->resets, 1);
        EXPECT_EQ(strategy_->checkoutRequest(), nullptr);
        EXPECT_EQ(strategy_->merchantDelegate(), nullptr);
        EXPECT_EQ(TRQWindowManager::sharedManager().merchantSDKWindow(), nullptr) << "SDK window not resigned";
        EXPECT_TRUE(hostWindow_->isKeyWindow());
        EXPECT_FALSE(trqtest::crashCaptureOn());
        EXPECT_EQ(TRQMerchantSDKContext::context().checkout(), checkout_) << "the controller stays current";
    }

    std::shared_ptr<RecordingMerchantDelegate> delegate_ = std::make_shared<RecordingMerchantDelegate>();
    std::shared_ptr<RecordingStrategy> strategy_;
    std::shared_ptr<TRQCheckout> checkout_;
};

// Builds a return link as the wallet app would. The marker is the only query item, since any other
// item would keep the payload from being decoded.
std::string appResult(const nlohmann::json& object) {
    return "merchantapp://return?transactionInfo=" + platform::base64Encode(object.dump());
}

// The callback may be used again after a refusal: no request, then one without an amount, then a
// valid one. Only the last reaches the strategy and returns true.
TEST_F(TRQCheckoutTest, TheRequestCallbackStartsTheStrategyOnlyWithAValidRequest) {
    std::weak_ptr<TRQCheckout> weakCheckout = checkout_;
    checkout_->handleCheckoutRequest();
    ASSERT_EQ(delegate_->requestsAsked, 1);
    // The callback keeps the controller alive on its own.
    TRQMerchantSDKContext::context().setCheckout(nullptr);
    // The context's reference is already gone and this drops the fixture's, so a controller that
    // is still alive must be held by the callback.
    checkout_.reset();
    ASSERT_FALSE(weakCheckout.expired());

    EXPECT_FALSE(delegate_->callback(nullptr));
    ASSERT_EQ(delegate_->errors.size(), 1u);
    EXPECT_EQ(delegate_->errors[0].domain(), TRQMerchantSDKTransactionErrorDomain);
    EXPECT_EQ(delegate_->errors[0].code(), 10000);
    EXPECT_EQ(delegate_->errors[0].localizedDescription(), " A value for PaymentRequest is required.");

    auto noAmount = validRequest();
    noAmount->amount.reset();
    EXPECT_FALSE(delegate_->callback(noAmount));
    ASSERT_EQ(delegate_->errors.size(), 2u);
    EXPECT_EQ(delegate_->errors[1].code(), 10000);
    // The message has to name the missing field, so the merchant can tell which value was refused.
    EXPECT_NE(delegate_->errors[1].localizedDescription().find("amount"), std::string::npos);
    EXPECT_TRUE(strategy_->startedWith.empty());
    {
        // The strong reference lives in its own block. If it lasted to the end of the test, the
        // controller could not expire when the callback is dropped.
        const auto checkout = weakCheckout.lock();
        ASSERT_NE(checkout, nullptr);
        EXPECT_EQ(checkout->checkoutStrategy(), strategy_) << "a refused request does not reset";
    }

    const auto request = validRequest();
    EXPECT_TRUE(delegate_->callback(request));
    ASSERT_EQ(strategy_->startedWith.size(), 1u);
    EXPECT_EQ(strategy_->startedWith[0], request);
    // Still the two earlier refusals: the valid request adds no error.
    EXPECT_EQ(delegate_->errors.size(), 2u);
    delegate_->callback = nullptr;
    EXPECT_TRUE(weakCheckout.expired()) << "only the callback held the controller";
}

// Which fields are required depends on the web checkout type, which is read at validation time and
// can change on a living strategy.
TEST_F(TRQCheckoutTest, AWebStrategyValidatesTheFieldsOfItsType) {
    auto web = TRQWebCheckout::create(kTRQWebPairingOnlyType);
    auto checkout = TRQCheckout::initWithCheckoutType(web);
    auto request = std::make_shared<TRQCheckoutRequest>();  // no payment data: pairing only needs none
    request->checkoutId = "checkout-1";
    std::optional<platform::Error> error;
    EXPECT_TRUE(checkout->validatePaymentRequest(request, &error));

    request->checkoutId.reset();
    EXPECT_FALSE(checkout->validatePaymentRequest(request, &error));
    ASSERT_TRUE(error);
    EXPECT_NE(error->localizedDescription().find("checkoutId"), std::string::npos);

    web->setWebCheckoutType(kTRQWebCheckoutType);
    // The id is put back so that its absence cannot be what fails the next validation. The null
    // error pointer shows that a caller may leave the details out.
    request->checkoutId = "checkout-1";
    EXPECT_FALSE(checkout->validatePaymentRequest(request, nullptr)) << "a web checkout needs the payment data";
}

// Each row runs one return link through a checkout for cart-1. The result is handed over or
// refused, and the reset follows in both cases.
TEST_F(TRQCheckoutTest, ResultsReachTheStrategyOrTheMerchantAndEveryOneResets) {
    struct Case {
        std::string label;
        std::string url;
        int strategyResponses;
        // Empty means the strategy receives the result. Otherwise the merchant gets this error and
        // the strategy gets nothing.
        std::optional<std::int64_t> errorCode;
        std::string errorText;
    };
    const std::string declined = platform::base64Encode(R"({"errormessage":"Card declined"})");
    // A cart id is compared only if the result has one, so a result without it passes. A different
    // cart is refused, and so is the number 1, which must not raise a type error. An error result
    // passes its own message on, or an empty text if it has none.
    const std::vector<Case> cases = {
        {"app result of this cart", appResult({{"cartId", "cart-1"}, {"status", "ok"}}), 1, std::nullopt, ""},
        {"app result without cart id", appResult({{"status", "ok"}}), 1, std::nullopt, ""},
        {"app result of another cart", appResult({{"cartId", "cart-2"}}), 0, 10009,
         "The checkout response is not valid."},
        {"app result whose cart id is a number", appResult({{"cartId", 1}}), 0, 10009,
         "The checkout response is not valid."},
        {"error result", "merchantapp://return?error=" + declined, 0, 10009, "Card declined"},
        {"error result without message", "merchantapp://return?error=" + platform::base64Encode("{}"), 0, 10009, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        delegate_ = std::make_shared<RecordingMerchantDelegate>();
        strategy_ = std::make_shared<RecordingStrategy>();
        strategy_->setMerchantDelegate(delegate_);
        // The same controller serves all rows, and the previous row's reset left it without a
        // strategy, so a new one is put in before the checkout starts.
        checkout_->setCheckoutStrategy(strategy_);
        startCheckout();

        route(c.url);

        // Stops the test on a wrong count, because responses[0] is read below.
        ASSERT_EQ(static_cast<int>(strategy_->responses.size()), c.strategyResponses);
        if (c.errorCode) {
            ASSERT_EQ(delegate_->errors.size(), 1u);
            EXPECT_EQ(delegate_->errors[0].domain(), TRQMerchantSDKTransactionErrorDomain);
            EXPECT_EQ(delegate_->errors[0].code(), *c.errorCode);
            EXPECT_EQ(delegate_->errors[0].localizedDescription(), c.errorText);
        } else {
            EXPECT_TRUE(delegate_->errors.empty());
            // The link did not contain this key; it is added while the app result is decoded.
            EXPECT_EQ(strategy_->responses[0]["universallinkInfoType"], 0);
        }
        expectReset();
    }
}

// Without a handler the parameters are not decoded or extended, so the strategy must receive
// exactly the object passed in.
TEST_F(TRQCheckoutTest, ResultsWithoutAHandlerGoToTheStrategyAsGiven) {
    startCheckout();
    checkout_->handleCheckoutResponse(nullptr, nlohmann::json{{"pairingTransactionId", "p-1"}});
    ASSERT_EQ(strategy_->responses.size(), 1u);
    EXPECT_EQ(strategy_->responses[0], (nlohmann::json{{"pairingTransactionId", "p-1"}}));
    // Lets reset work still waiting on the main queue finish before expectReset looks.
    testsupport::drainMain();
    expectReset();
}

TEST_F(TRQCheckoutTest, AReturnURLThatIsNoWalletResultChangesNothing) {
    startCheckout();
    route("merchantapp://return?page=error");
    EXPECT_TRUE(strategy_->responses.empty());
    EXPECT_TRUE(delegate_->errors.empty());
    EXPECT_EQ(strategy_->resets, 0);
    EXPECT_EQ(checkout_->checkoutStrategy(), strategy_);
    EXPECT_TRUE(sdkWindowIsKey());
    // Nothing was reset here, so crash capture is still on and would carry over into later tests
    // through the shared manager.
    TRQRPDExceptionManager::sharedManager()->stopExceptionHandling();
}

// The fdstatus item marks a web result, which the recording strategy is not made for. The web
// checkout that replaces it must keep the running request, as the cart id shows.
TEST_F(TRQCheckoutTest, AWebResultWhileAnotherStrategyIsActiveIsTakenOverByAWebCheckout) {
    startCheckout();
    route("merchantapp://return?fdstatus=success&checkout_resource_url=https%3A%2F%2Fw.test%2Fcheckouts%2FT-9");

    EXPECT_TRUE(strategy_->responses.empty()) << "the old strategy is replaced, not asked";
    ASSERT_EQ(delegate_->finished.size(), 1u);
    const auto& response = *delegate_->finished[0];
    EXPECT_EQ(response.responseType, 2);
    // Taken from the end of the decoded resource link, whose path is /checkouts/T-9.
    EXPECT_EQ(response.transactionId, "T-9");
    EXPECT_EQ(response.cartId, "cart-1") << "the current checkout's request";
    EXPECT_EQ(response.pairingUserID, kMerchantUserId);
    EXPECT_EQ(checkout_->checkoutStrategy(), nullptr);
    EXPECT_EQ(TRQWindowManager::sharedManager().merchantSDKWindow(), nullptr);
}

// The stored callback is used up by the first error, so a second call finds none and has no
// effect.
TEST_F(TRQCheckoutTest, ThePaymentMethodSelectionErrorIsDeliveredOnce) {
    int calls = 0;
    checkout_->setSelectedPaymentMethodResult(
        [&](std::shared_ptr<TRQPaymentMethod> method, std::optional<platform::Error> error) {
            ++calls;
            EXPECT_EQ(method, nullptr);
            // Leaves only the lambda when the error is absent, which keeps the lines below from
            // dereferencing an empty optional.
            ASSERT_TRUE(error);
            EXPECT_EQ(error->domain(), TRQMerchantSDKPaymentMethodErrorDomain);
            EXPECT_EQ(error->code(), 10000);
            EXPECT_NE(error->localizedDescription().find("selectedPaymentMethodId"), std::string::npos);
        });
    checkout_->handlePaymentMethodSelectionError();
    checkout_->handlePaymentMethodSelectionError();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(checkout_->selectedPaymentMethodResult());
}

// Before a window is set there is nothing to return. Afterwards a window without a root gets one,
// and asking again must not replace it.
TEST_F(TRQCheckoutTest, TheNavigationGivesTheWindowsRootAndInstallsAnEmptyOne) {
    TRQNavigation navigation;
    EXPECT_EQ(navigation.topViewController(), nullptr);

    auto window = TRQWindow::create(platform::ui::Rect(0, 0, 375, 667));
    navigation.setUpWindow(window);
    const auto installed = navigation.topViewController();
    ASSERT_NE(installed, nullptr);
    EXPECT_EQ(window->rootViewController(), installed);
    EXPECT_EQ(navigation.topViewController(), installed) << "installed once";

    // The test still holds the root controller through installed, so the null below must come from
    // the window being gone.
    window.reset();
    EXPECT_EQ(navigation.topViewController(), nullptr) << "the window is held weakly";
}

}  // namespace
