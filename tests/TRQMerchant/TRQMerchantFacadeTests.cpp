/*
 * Checks the static entry points of TRQMerchant against the initialization state held in the
 * shared TRQMerchantSDKContext. Each entry is wrapped in a function that makes the call, drains
 * the main queue and returns one Outcome, so entries that report to a delegate and the one that
 * reports to a completion can be judged by the same expectations. The context, its locale provider
 * and the library bundle are process-wide, so the fixture swaps in real resources for each test
 * and puts back or resets what it changed.
 */
#include "TRQMerchant/TRQMerchant.h"

#include <functional>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "TRQMerchant/Checkout/TRQMerchantDelegate.h"
#include "TRQMerchant/Initialization/TRQConfiguration.h"
#include "TRQMerchant/Initialization/TRQMerchantInitializer.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQConstants.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "TRVCore/Internationalization/TRVLocaleProvider.h"
#include "tests/TRQMerchant/Initialization/StartupFixture.h"
#include "tests/support/RunLoopHelpers.h"
#include "tests/support/SandboxFixture.h"
#include "tests/support/TempDirectory.h"

namespace {

// Errors are kept in order of arrival. The checkout request callback is dropped without being
// called, so a flow that gets as far as asking for a request goes no further and shows up only in
// the count.
class RecordingDelegate : public TRQMerchantDelegate {
public:
    void didGetCheckoutRequest(CheckoutRequestCallback) override { ++requests; }
    void didFinishCheckout(std::shared_ptr<TRQCheckoutResponse>) override { ++finishes; }
    void didReceiveCheckoutError(const platform::Error& error) override { errors.push_back(error); }

    int requests = 0;
    int finishes = 0;
    std::vector<platform::Error> errors;
};

// What one entry reported: the errors of its channel (delegate or
// completion) once the main queue settled.
struct Outcome {
    std::vector<platform::Error> errors;
    bool answered = false;  // the entry's own result: a button, or the URL flag
    // For delegate entries this is requests plus finishes. For the completion entry it is the
    // number of calls minus one, so 0 means called exactly once and -1 means the completion never
    // ran.
    int otherCallbacks = 0;
};

using Entry = std::function<Outcome()>;

// The local shared pointer keeps the delegate alive until the queue has been drained, so a report
// that is still queued when the call returns finds its receiver.
Outcome viaDelegate(const std::function<bool(const std::shared_ptr<RecordingDelegate>&)>& call) {
    auto delegate = std::make_shared<RecordingDelegate>();
    Outcome outcome;
    outcome.answered = call(delegate);
    testsupport::drainMain();
    // Copied only after the drain; reading the delegate earlier would miss errors delivered on the
    // main queue.
    outcome.errors = delegate->errors;
    outcome.otherCallbacks = delegate->requests + delegate->finishes;
    return outcome;
}

// Dereferenced during static initialization, so the text must parse as a URL. It carries the
// fdstatus item that the URLs of the no-result test below lack.
const platform::URL kWalletURL = *platform::URL::fromString("merchantapp://checkout?fdstatus=success&cartId=1");

struct NamedEntry {
    const char* name;
    Entry run;
};

// Entries without a result of their own return false, which leaves answered false and lets one
// EXPECT_FALSE serve the whole table. Every run makes a new delegate, so nothing adds up from one
// state to the next.
std::vector<NamedEntry> entries() {
    return {
        {"pairing",
         [] {
             return viaDelegate([](auto& d) {
                 TRQMerchant::pairingWithCheckout(false, d);
                 return false;
             });
         }},
        {"pairing with checkout",
         [] {
             return viaDelegate([](auto& d) {
                 TRQMerchant::pairingWithCheckout(true, d);
                 return false;
             });
         }},
        {"wallet button",
         [] { return viaDelegate([](auto& d) { return TRQMerchant::getFendrelButton(d) != nullptr; }); }},
        {"payment method checkout",
         [] {
             return viaDelegate([](auto& d) {
                 TRQMerchant::paymentMethodCheckout(d);
                 return false;
             });
         }},
        {"wallet response",
         [] { return viaDelegate([](auto& d) { return !TRQMerchant::handleFendrelResponse(kWalletURL, d); }); }},
        {"add payment method",
         [] {
             Outcome outcome;
             int calls = 0;
             // The recording delegate passed here is not inspected; only the completion counts.
             // The completion captures locals by reference, so it has to run before this entry
             // returns.
             TRQMerchant::addFendrelPaymentMethod(
                 std::make_shared<RecordingDelegate>(),
                 [&](std::shared_ptr<TRQPaymentMethod> method, std::optional<platform::Error> error) {
                     ++calls;
                     // Once a payment method has been seen the flag stays true, so a later call
                     // with null cannot hide it.
                     outcome.answered = outcome.answered || method != nullptr;
                     if (error) {
                         outcome.errors.push_back(*error);
                     }
                 });
             testsupport::drainMain();
             outcome.otherCallbacks = calls - 1;
             return outcome;
         }},
    };
}

// The real resource bundle and a locale provider reading its English.
class TRQMerchantFacadeTest : public testsupport::SandboxTest {
protected:
    // The old bundle is saved before it is replaced, and the new bundle is installed before the
    // new provider is created, so the provider never starts out with the previous bundle.
    TRQMerchantFacadeTest() : previousBundle_(platform::Bundle::libraryBundle()) {
        platform::Bundle::setLibraryBundle(platform::Bundle::atPath(testsupport::resourceBundlePath()));
        previousProvider_ = TRQMerchantSDKContext::context().localeProvider();
        TRQMerchantSDKContext::context().setLocaleProvider(std::make_shared<TRVLocaleProvider>());
    }
    // Provider and bundle go back to their saved values, while the configuration and the state are
    // reset to fixed ones: null and NotStarted. A later test therefore finds an SDK that is not
    // initialized, whatever this one set.
    ~TRQMerchantFacadeTest() override {
        auto& context = TRQMerchantSDKContext::context();
        context.setConfiguration(nullptr);
        context.setSdkInitializationState(TRQSDKInitializationState::NotStarted);
        context.setLocaleProvider(previousProvider_);
        platform::Bundle::setLibraryBundle(previousBundle_);
    }

private:
    std::shared_ptr<platform::Bundle> previousBundle_;
    std::shared_ptr<TRVLocaleProvider> previousProvider_;
};

// Every entry refuses until start-up reached state 2, on its own channel,
// and hands control back with crash capture off (the entries that start it
// stop it again).
TEST_F(TRQMerchantFacadeTest, EveryEntryRefusesBeforeInitialization) {
    auto& context = TRQMerchantSDKContext::context();
    for (const auto state : {TRQSDKInitializationState::NotStarted, TRQSDKInitializationState::Started,
                             TRQSDKInitializationState::Failed}) {
        // The state is written directly into the context, so Started and Failed can be tried
        // without a real start-up that hangs or fails.
        context.setSdkInitializationState(state);
        for (const auto& entry : entries()) {
            SCOPED_TRACE(std::string(entry.name) + " in state " + std::to_string(static_cast<int>(state)));
            const Outcome outcome = entry.run();
            // Must be an ASSERT: the checks below index the first error, which does not exist if
            // the entry stayed silent.
            ASSERT_EQ(outcome.errors.size(), 1u);
            EXPECT_EQ(outcome.errors[0].domain(), TRQMerchantSDKInitializationErrorDomain);
            EXPECT_EQ(outcome.errors[0].code(), 10005);
            EXPECT_EQ(outcome.errors[0].localizedDescription(), "The checkout library is not initialized.");
            // The literal above pins the English wording and this line ties it to its key. The
            // lookup alone would also pass if both sides returned the same wrong text.
            EXPECT_EQ(outcome.errors[0].localizedDescription(), TRQUtils::localeProviderText("trq_not_initialized"));
            EXPECT_FALSE(outcome.answered);
            EXPECT_EQ(outcome.otherCallbacks, 0);
            EXPECT_FALSE(trqtest::crashCaptureOn());
        }
    }
}

// The state is not set to Initialized here, and still no error is expected. A URL without a wallet
// result has to be turned away before the initialization guard can report anything.
TEST_F(TRQMerchantFacadeTest, AResponseURLWithoutAWalletResultIsNotTheWalletsAndReportsNothing) {
    // The last URL has fdstat as a value, a prefix of the real parameter name, so a loose text
    // search for that prefix would be caught.
    for (const char* text : {"merchantapp://home", "merchantapp://home?item=2", "https://shop.test/?x=fdstat"}) {
        SCOPED_TRACE(text);
        const auto outcome = viaDelegate(
            [&](auto& d) { return TRQMerchant::handleFendrelResponse(platform::URL::fromString(text), d); });
        EXPECT_FALSE(outcome.answered);
        EXPECT_TRUE(outcome.errors.empty());
    }
    const auto none = viaDelegate([](auto& d) { return TRQMerchant::handleFendrelResponse(std::nullopt, d); });
    EXPECT_FALSE(none.answered);
    EXPECT_TRUE(none.errors.empty());
}

// Getting past the guard shows in the error domain: the same calls that gave an initialization
// error above now give a transaction error from the feature itself.
TEST_F(TRQMerchantFacadeTest, OnceInitializedTheEntriesPassTheGuardToTheirFeatureChecks) {
    auto& context = TRQMerchantSDKContext::context();
    auto configuration = std::make_shared<TRQConfiguration>();
    configuration->setMerchantName("Merchant");
    configuration->setLocale(platform::Locale("en_US"));
    context.setConfiguration(configuration);
    context.setSdkInitializationState(TRQSDKInitializationState::Initialized);

    const auto pairing = viaDelegate([](auto& d) {
        TRQMerchant::pairingWithCheckout(true, d);
        return false;
    });
    ASSERT_EQ(pairing.errors.size(), 1u);
    EXPECT_EQ(pairing.errors[0].domain(), TRQMerchantSDKTransactionErrorDomain);
    EXPECT_EQ(pairing.errors[0].localizedDescription(), TRQUtils::localizedStringForKey("sdk_err_for_express_pairing"));

    // Not negated here, unlike in the table: true means the handler claimed the URL. The pairing
    // above ended in an error, so there is no checkout for this response to belong to.
    const auto response = viaDelegate([](auto& d) { return TRQMerchant::handleFendrelResponse(kWalletURL, d); });
    EXPECT_TRUE(response.answered);
    ASSERT_EQ(response.errors.size(), 1u);
    EXPECT_EQ(response.errors[0].domain(), TRQMerchantSDKTransactionErrorDomain);
    EXPECT_EQ(response.errors[0].localizedDescription(), TRQUtils::localeProviderText("trq_no_checkout"));
}

}  // namespace
