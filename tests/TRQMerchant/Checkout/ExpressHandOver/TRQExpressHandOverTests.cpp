/*
 * Checks how a wallet button or stored payment method checkout passes its work to an express
 * strategy, and how an app's result comes back to the merchant. Control goes from the controller
 * to its strategy, which takes a request from the recording delegate and queues the hand-over; the
 * main queue must be drained before the new controller appears in the SDK context. The context's
 * current checkout is shared state, so tests of the hand-over install their own controller there
 * first. The recording delegate's answers, errors and finished lists are the evidence the checks
 * read.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TRQMerchant/Checkout/ExpressHandOver/TRQFendrelCheckout.h"
#include "TRQMerchant/Checkout/ExpressHandOver/TRQPaymentMethodCheckout.h"
#include "TRQMerchant/Checkout/Models/TRQCheckoutRequest.h"
#include "TRQMerchant/Checkout/RPDCheckout/TRQRPDCheckout.h"
#include "TRQMerchant/Checkout/TRQCheckout.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDFeatureFlags.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQConstants.h"
#include "tests/TRQMerchant/Checkout/ExpressCheckoutFixture.h"
#include "tests/support/RunLoopHelpers.h"

namespace {

using trqtest::RecordingMerchantDelegate;

// The base constructor runs before this one, so the flags switched off here replace whatever
// values the shared fixture left in them.
class TRQExpressHandOverTest : public trqtest::ExpressCheckoutTest {
protected:
    TRQExpressHandOverTest() {
        // The express strategy then refuses at once, without screens: its
        // error shows that it ran.
        auto& flags = TRQRPDFeatureFlags::sharedInstance();
        flags.setRPDCheckoutEnabled(false);
        flags.setAppToWebCheckoutEnabled(false);
    }

    // Gives null both when the context has no checkout and when its strategy is of another type,
    // so callers must check the result before using it.
    static std::shared_ptr<TRQRPDCheckout> currentExpressStrategy() {
        const auto checkout = TRQMerchantSDKContext::context().checkout();
        return std::dynamic_pointer_cast<TRQRPDCheckout>(checkout ? checkout->checkoutStrategy() : nullptr);
    }

    std::shared_ptr<RecordingMerchantDelegate> delegate_ = std::make_shared<RecordingMerchantDelegate>();
};

// One table drives both strategies through the same steps, since each must leave the context with
// a new controller whose strategy is a TRQRPDCheckout carrying the delegate and request along.
TEST_F(TRQExpressHandOverTest, BothStrategiesHandOverOnTheMainQueueToAnExpressStrategyInANewController) {
    const std::vector<std::pair<const char*, std::shared_ptr<TRQExpressHandOverCheckout>>> strategies = {
        {"wallet button", std::make_shared<TRQFendrelCheckout>()},
        {"stored payment method", std::make_shared<TRQPaymentMethodCheckout>()},
    };
    for (const auto& [label, strategy] : strategies) {
        SCOPED_TRACE(label);
        // A new delegate per round keeps the counts of answers and errors from carrying over; the
        // size checks below expect exactly one of each.
        delegate_ = std::make_shared<RecordingMerchantDelegate>();
        delegate_->supply = [] { return validRequest(); };
        const auto own = TRQCheckout::initWithCheckoutType(strategy);
        strategy->setMerchantDelegate(delegate_);
        TRQMerchantSDKContext::context().setCheckout(own);

        own->handleCheckoutRequest();
        ASSERT_EQ(delegate_->answers, std::vector<bool>{true});
        // This has to be checked before the drain: once the queued work runs, the context no
        // longer holds the controller that started it.
        EXPECT_EQ(TRQMerchantSDKContext::context().checkout(), own) << "the hand-over waits for the main queue";
        EXPECT_TRUE(delegate_->errors.empty());
        testsupport::drainMain();

        const auto current = TRQMerchantSDKContext::context().checkout();
        ASSERT_NE(current, nullptr);
        EXPECT_NE(current, own);
        const auto express = currentExpressStrategy();
        ASSERT_NE(express, nullptr);
        EXPECT_EQ(express->merchantDelegate(), delegate_);
        EXPECT_EQ(express->checkoutRequest(), strategy->checkoutRequest());
        // One error with code 10005 is the refusal provoked by the disabled flags, so it proves
        // the new strategy was started and not merely created.
        ASSERT_EQ(delegate_->errors.size(), 1u) << "the express strategy started";
        EXPECT_EQ(delegate_->errors[0].code(), 10005);
        // The hand-over strategy keeps what it had, in its own controller.
        EXPECT_EQ(own->checkoutStrategy(), strategy);
        EXPECT_EQ(strategy->merchantDelegate(), delegate_);
        ASSERT_NE(strategy->checkoutRequest(), nullptr);
        EXPECT_EQ(strategy->checkoutRequest()->cartId, "cart-1");
    }
}

// With button type 102 in place of the default 101, the request is handled without replacing the
// controller and without any error to the delegate.
TEST_F(TRQExpressHandOverTest, AButtonStrategyOfAnotherTypeStartsNothing) {
    auto strategy = std::make_shared<TRQFendrelCheckout>();
    EXPECT_EQ(strategy->checkoutButtonType(), 101);
    strategy->setCheckoutButtonType(102);
    strategy->setMerchantDelegate(delegate_);
    strategy->setCheckoutRequest(validRequest());
    const auto own = TRQCheckout::initWithCheckoutType(strategy);
    TRQMerchantSDKContext::context().setCheckout(own);

    strategy->handleCheckoutRequest();
    // Draining gives a wrongly queued hand-over the chance to run; without it the checks below
    // would pass even if one were waiting.
    testsupport::drainMain();
    EXPECT_EQ(TRQMerchantSDKContext::context().checkout(), own);
    EXPECT_TRUE(delegate_->errors.empty());
}

// Feeds results straight to the strategy, with no request before them. Only the status
// TransactionSuccess leads to a finished response; a missing status is treated like a failure,
// even when a cart id is present.
TEST_F(TRQExpressHandOverTest, AnAppResultIsAnExpressResponseOnlyWithTheSuccessStatus) {
    struct Case {
        const char* label;
        nlohmann::json result;
        bool finished;
        std::optional<std::string> description;
    };
    const std::vector<Case> cases = {
        {"success", {{"status", "TransactionSuccess"}, {"cartId", "cart-1"}, {"transactionId", "TX-3"}}, true, {}},
        {"no status", {{"cartId", "cart-1"}}, false, std::nullopt},
        {"declined", {{"status", "TransactionFailed"}, {"errorMessage", "Card declined"}}, false, "Card declined"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        delegate_ = std::make_shared<RecordingMerchantDelegate>();
        auto strategy = std::make_shared<TRQPaymentMethodCheckout>();
        strategy->setMerchantDelegate(delegate_);
        strategy->handleCheckoutResponse(c.result);
        if (c.finished) {
            ASSERT_EQ(delegate_->finished.size(), 1u);
            // An app result is reported with response type 1, whatever the dictionary holds, as it
            // carries no type of its own.
            EXPECT_EQ(delegate_->finished[0]->responseType, 1);
            EXPECT_EQ(delegate_->finished[0]->transactionId, "TX-3");
            EXPECT_TRUE(delegate_->errors.empty());
            continue;
        }
        EXPECT_TRUE(delegate_->finished.empty());
        ASSERT_EQ(delegate_->errors.size(), 1u);
        EXPECT_EQ(delegate_->errors[0].domain(), TRQMerchantSDKTransactionErrorDomain);
        EXPECT_EQ(delegate_->errors[0].code(), 10009);
        if (c.description) {
            EXPECT_EQ(delegate_->errors[0].localizedDescription(), *c.description);
        } else {
            // With no errorMessage in the result, the description key must be absent from the
            // error's user info, not present with an empty text.
            EXPECT_FALSE(delegate_->errors[0].userInfo().contains(platform::Error::kLocalizedDescriptionKey))
                << delegate_->errors[0].userInfo().dump();
        }
    }
}

// A controller built without a strategy must still be usable, so it supplies a TRQFendrelCheckout
// with the default button type 101.
TEST_F(TRQExpressHandOverTest, APlainControllerHoldsAWalletButtonStrategy) {
    TRQCheckout controller;
    const auto strategy = std::dynamic_pointer_cast<TRQFendrelCheckout>(controller.checkoutStrategy());
    ASSERT_NE(strategy, nullptr);
    EXPECT_EQ(strategy->checkoutButtonType(), 101);
}

}  // namespace
