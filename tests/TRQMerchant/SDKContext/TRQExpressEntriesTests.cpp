/*
 * Drives the merchant-facing entry calls and checks what reaches the merchant, the shared contexts
 * and the SDK window. A recording delegate plays the merchant: it hands out a stored payment
 * method, counts the loads and keeps add-payment-method callbacks so a test can answer them later.
 * Completion does the same for the final result. The add-payment-method tests follow one road:
 * legal content first, then the merchant's answer, then sign-in, then the stored handler that ends
 * it. The SDK and express contexts are process-wide, so tests set the parts they depend on before
 * acting.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "TRQMerchant/Checkout/ExpressHandOver/TRQAddPaymentMethodRouter.h"
#include "TRQMerchant/Checkout/ExpressHandOver/TRQPaymentMethodCheckout.h"
#include "TRQMerchant/Checkout/Models/TRQPaymentMethod.h"
#include "TRQMerchant/Checkout/RPDCheckout/TRQRPDCheckout.h"
#include "TRQMerchant/Checkout/TRQCheckout.h"
#include "TRQMerchant/Checkout/UserInterface/TRQFendrelButton.h"
#include "TRQMerchant/Checkout/UserInterface/TRQWindow.h"
#include "TRQMerchant/Checkout/UserInterface/TRQWindowManager.h"
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDNavigation.h"
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInFeatureVM.h"
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInVC.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDFeatureFlags.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQConstants.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "TRQMerchant/TRQMerchant.h"
#include "platform/foundation/Locale.h"
#include "platform/ui/NavigationController.h"
#include "tests/TRQMerchant/Checkout/ExpressCheckoutFixture.h"
#include "tests/TRQMerchant/Initialization/StartupFixture.h"
#include "tests/support/RunLoopHelpers.h"

namespace {

using trqtest::RecordingFlowCoordinator;

// A merchant that stored a payment method earlier and records its
// add-payment-method requests.
class StoringMerchantDelegate : public trqtest::RecordingMerchantDelegate {
public:
    // Counts the loads so a test can show that one checkout call asks for the stored method
    // exactly once, also when that method is then refused.
    std::shared_ptr<TRQPaymentMethod> loadPaymentMethod() override {
        ++paymentMethodLoads;
        return stored;
    }
    // Keeps the callback instead of answering it. The test can then look at the state while the
    // merchant is still deciding, and answer when it chooses.
    void didGetAddPaymentMethodRequest(AddPaymentMethodRequestCallback callback) override {
        addPaymentMethodRequests.push_back(std::move(callback));
    }

    std::shared_ptr<TRQPaymentMethod> stored;
    int paymentMethodLoads = 0;
    std::vector<AddPaymentMethodRequestCallback> addPaymentMethodRequests;
};

// Collects the results of one add-payment-method call. Both lists grow together, so methods[i] and
// errors[i] belong to the same call, and a size of 1 also shows that the completion did not run
// twice.
struct Completion {
    std::vector<std::shared_ptr<TRQPaymentMethod>> methods;
    std::vector<std::optional<platform::Error>> errors;

    // The returned block captures this by raw pointer. The Completion must therefore stay alive,
    // and must not be moved, for as long as the library may still call the block, including
    // through the handler kept in the shared context.
    TRQMerchant::AddPaymentMethodCompletion block() {
        return [this](std::shared_ptr<TRQPaymentMethod> method, std::optional<platform::Error> error) {
            methods.push_back(std::move(method));
            errors.push_back(std::move(error));
        };
    }
};

class TRQExpressEntriesTest : public trqtest::ExpressCheckoutTest {
protected:
    // Shared ownership lets the library hold the delegate while a test still reads its records.
    // The checkout test swaps in a new one for each case.
    std::shared_ptr<StoringMerchantDelegate> delegate_ = std::make_shared<StoringMerchantDelegate>();
};

// Either argument may be nullopt, which lets a test tell a missing name from an empty one.
std::shared_ptr<TRQPaymentMethod> paymentMethod(std::optional<std::string> id, std::optional<std::string> name) {
    auto method = std::make_shared<TRQPaymentMethod>(std::move(id));
    method->setPaymentMethodName(std::move(name));
    return method;
}

// A refused method must leave no trace except one error to the merchant: no checkout request, no
// checkout in the context and crash capture off. For example, id "101" with an empty name is
// refused just like no method at all, while "101" with "Fendrel" starts.
TEST_F(TRQExpressEntriesTest, PaymentMethodCheckoutStartsOnlyWithAStoredMethodThatHasAnIdAndAName) {
    struct Case {
        const char* label;
        std::shared_ptr<TRQPaymentMethod> stored;
        bool starts;
    };
    const std::vector<Case> cases = {
        {"nothing stored", nullptr, false},
        {"empty id", paymentMethod("", "Fendrel"), false},
        {"no name", paymentMethod("101", std::nullopt), false},
        {"empty name", paymentMethod("101", ""), false},
        {"id and name", paymentMethod("101", "Fendrel"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The context outlives a case and a test. Without this reset the null check below could
        // see a checkout left by an earlier run.
        TRQMerchantSDKContext::context().setCheckout(nullptr);
        // A new delegate starts its counters and error list from zero, so the exact counts below
        // hold for each case on its own.
        delegate_ = std::make_shared<StoringMerchantDelegate>();
        delegate_->stored = c.stored;

        TRQMerchant::paymentMethodCheckout(delegate_);
        EXPECT_EQ(delegate_->paymentMethodLoads, 1);
        if (!c.starts) {
            EXPECT_EQ(delegate_->requestsAsked, 0);
            EXPECT_EQ(TRQMerchantSDKContext::context().checkout(), nullptr);
            ASSERT_EQ(delegate_->errors.size(), 1u);
            EXPECT_EQ(delegate_->errors[0].domain(), TRQMerchantSDKTransactionErrorDomain);
            EXPECT_EQ(delegate_->errors[0].code(), 10005);
            EXPECT_EQ(delegate_->errors[0].localizedDescription(),
                      TRQUtils::localeProviderText("trq_invalid_paymentmethod"));
            EXPECT_FALSE(trqtest::crashCaptureOn());
            continue;
        }
        EXPECT_TRUE(delegate_->errors.empty());
        EXPECT_EQ(delegate_->requestsAsked, 1);
        const auto checkout = TRQMerchantSDKContext::context().checkout();
        ASSERT_NE(checkout, nullptr);
        // The cast gives null for another kind of strategy, so this also proves that the
        // payment-method checkout was chosen, and not merely that some checkout exists.
        const auto strategy = std::dynamic_pointer_cast<TRQPaymentMethodCheckout>(checkout->checkoutStrategy());
        ASSERT_NE(strategy, nullptr);
        EXPECT_EQ(strategy->merchantDelegate(), delegate_);
        EXPECT_TRUE(trqtest::crashCaptureOn());
        delegate_->callback = nullptr;
    }
}

TEST_F(TRQExpressEntriesTest, TheWalletButtonComesFromTheLibrarysOwnEntryHandler) {
    // Starts without an entry handler in the shared context, so the button cannot depend on one
    // that an earlier call left there.
    TRQMerchantSDKContext::context().setCheckoutEntryHandler(nullptr);
    const auto button = TRQMerchant::getFendrelButton(delegate_);
    ASSERT_NE(button, nullptr);
    // The delegate is reached through the button's checkout and its strategy, so a tap can report
    // to this merchant. Creating the button does not start crash capture; in the test above that
    // comes with a started checkout.
    EXPECT_EQ(button->checkout()->checkoutStrategy()->merchantDelegate(), delegate_);
    EXPECT_TRUE(delegate_->errors.empty());
    EXPECT_FALSE(trqtest::crashCaptureOn());
}

// The add-payment-method road in the express screens, from the merchant's
// answer to the sign-in screen.
TEST_F(TRQExpressEntriesTest, TheRouterPutsTheExpressContextInAddPaymentMethodModeAndOpensSignIn) {
    // This is a reference to the one shared express context. The country code and instance id set
    // here act as markers: the router has to leave them as they are while it fills in the other
    // fields.
    auto& express = TRQRPDServiceContext::context();
    express.setMerchantCountryCode("GB");
    express.setMerchantInstanceId("instance-1");
    const auto coordinator = std::make_shared<RecordingFlowCoordinator>();
    TRQAddPaymentMethodRouter router(coordinator);
    const std::set<TRQCardType> cards{TRQCardType(0), TRQCardType(2)};

    router.addPaymentMethodWithCheckoutId("checkout-7", cards);

    EXPECT_EQ(router.rpdServiceContext(), &express);
    // One snapshot is taken after the router has returned, so the checks that follow all describe
    // the same state.
    const auto picture = express.snapshot();
    EXPECT_TRUE(picture.isAddFendrelPaymentMethod);
    EXPECT_EQ(picture.merchantAllowedCards, cards);
    EXPECT_EQ(picture.merchantCheckoutId, "checkout-7");
    EXPECT_EQ(picture.merchantName, "Sandbox Merchant");
    EXPECT_EQ(picture.merchantUserId, kMerchantUserId);
    ASSERT_TRUE(picture.preferredLocale);
    EXPECT_EQ(picture.preferredLocale->identifier(), "en_US");
    EXPECT_EQ(picture.merchantCountryCode, "GB") << "not set on this road";
    EXPECT_EQ(picture.merchantInstanceId, "instance-1") << "not set on this road";
    ASSERT_NE(picture.wallet, nullptr);
    EXPECT_EQ(picture.wallet->walletId(), "101") << "a new wallet";

    EXPECT_TRUE(sdkWindowIsKey());
    // Exactly one window and one screen are expected, and both sizes are asserted before the
    // entries are indexed.
    ASSERT_EQ(coordinator->windows.size(), 1u);
    EXPECT_EQ(coordinator->windows[0], TRQWindowManager::sharedManager().merchantSDKWindow());
    ASSERT_EQ(coordinator->shown.size(), 1u);
    EXPECT_EQ(coordinator->shown[0].screen, 4);
    const auto viewModel = coordinator->lastSignInViewModel();
    ASSERT_NE(viewModel, nullptr);
    EXPECT_EQ(viewModel->signInFlowType(), TRQRPDSignInFlowType::newSignIn);
    EXPECT_TRUE(viewModel->shouldCreatePin());
}

TEST_F(TRQExpressEntriesTest, ExpressAddPaymentMethodAsksTheMerchantOnceTheLegalContentIsThere) {
    // Content is cached for en_US, so the road can go on without a look-up. The empty look-up list
    // below confirms that the cache was used.
    setMerchantLocaleSupported(true);
    cacheLegalContentFor(platform::Locale("en_US"));
    Completion completion;
    TRQMerchant::addFendrelPaymentMethod(delegate_, completion.block());
    // Runs the work waiting on the main queue; the merchant's request has to have arrived once
    // this returns.
    testsupport::drainMain();

    ASSERT_EQ(delegate_->addPaymentMethodRequests.size(), 1u);
    EXPECT_TRUE(completion.methods.empty());
    EXPECT_TRUE(legalLookUpLocales().empty());
    ASSERT_TRUE(TRQMerchantSDKContext::context().addPaymentMethodHandler());

    // The merchant's answer opens sign-in in add-payment-method mode.
    const auto& navigator = TRQRPDNavigation::sharedManager();
    navigator->clearRequestedScreens();
    // The card set and checkout id differ from those in the router test, so finding them in the
    // express context shows they came from this answer.
    delegate_->addPaymentMethodRequests[0]({TRQCardType(1)}, "checkout-9");
    testsupport::drainMain();
    EXPECT_TRUE(TRQRPDServiceContext::context().isAddFendrelPaymentMethod());
    EXPECT_EQ(TRQRPDServiceContext::context().merchantCheckoutId(), "checkout-9");
    EXPECT_EQ(TRQRPDServiceContext::context().merchantAllowedCards(), std::set<TRQCardType>{TRQCardType(1)});
    const auto root = std::dynamic_pointer_cast<platform::ui::NavigationController>(
        TRQWindowManager::sharedManager().merchantSDKWindow()->rootViewController());
    // Asserted before use because the cast gives null when the root is another kind of controller,
    // and the next line dereferences it.
    ASSERT_TRUE(root);
    EXPECT_TRUE(std::dynamic_pointer_cast<TRQRPDSignInVC>(root->topViewController()));
    EXPECT_TRUE(sdkWindowIsKey());
    // Showing sign-in is not a result. The completion stays silent until the stored handler is
    // called.
    EXPECT_TRUE(completion.methods.empty());

    // The screens end the road through the stored callback: a payment
    // method, or the shopper going back from sign-in.
    TRQMerchantSDKContext::context().addPaymentMethodHandler()(
        nullptr, TRQUtils::errorForEntry(TRQErrors::kRegistrationNotCompleted));
    ASSERT_EQ(completion.errors.size(), 1u);
    ASSERT_TRUE(completion.errors[0]);
    EXPECT_EQ(completion.errors[0]->domain(), TRQMerchantSDKPaymentMethodErrorDomain);
    EXPECT_EQ(completion.errors[0]->code(), 10013);
    EXPECT_EQ(completion.errors[0]->localizedDescription(), "Registration not completed");
    EXPECT_EQ(completion.methods[0], nullptr);
    EXPECT_FALSE(trqtest::crashCaptureOn()) << "the facade's completion stops crash capture";
}

TEST_F(TRQExpressEntriesTest, AFailedLegalFetchReachesTheCompletionWithTheFetchsError) {
    setMerchantLocaleSupported(true);
    TRQRPDUtils::persistMerchantInstanceId(std::string("instance-1"));
    // The registered locale differs from the one with cached content. The look-up goes by fr_FR,
    // so the en_US entry does not help and a fetch is needed.
    TRQRPDUtils::persistUserRegisteredLocale(platform::Locale("fr_FR"));
    cacheLegalContentFor(platform::Locale("en_US"));
    Completion completion;
    TRQMerchant::addFendrelPaymentMethod(delegate_, completion.block());
    // Waits for the completion instead of draining once, because the fetch ends later. The
    // assertion also guards the indexing of errors[0] below.
    ASSERT_TRUE(testsupport::waitOnMain([&] { return !completion.errors.empty(); }));

    // The identifier fr_FR is looked up as "fr-fr", and two look-ups are expected before the
    // failure is reported.
    EXPECT_EQ(legalLookUpLocales(), std::vector<std::string>(2, "fr-fr")) << "the registered locale";
    EXPECT_TRUE(delegate_->addPaymentMethodRequests.empty());
    ASSERT_EQ(completion.methods.size(), 1u);
    EXPECT_EQ(completion.methods[0], nullptr);
    ASSERT_TRUE(completion.errors[0]);
    EXPECT_EQ(completion.errors[0]->domain(), TRQErrors::kLegalContentFetchFailed.domain);
    EXPECT_EQ(completion.errors[0]->code(), 10015);
}

}  // namespace
