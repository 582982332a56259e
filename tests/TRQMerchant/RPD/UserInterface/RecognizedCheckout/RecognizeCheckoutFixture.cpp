/*
 * Sets up a complete checkout for tests of a recognized shopper and gives them helpers for cards,
 * the token record and running a checkout. The constructor fills the SDK and service contexts,
 * which are shared by the whole process, so each test starts by writing its own wallet and
 * merchant values over the last ones. Keychain calls answer on another queue, and the helpers wait
 * for them so that tests can read as plain steps. Checkout results are collected as short strings
 * in a CheckoutReport, and settle() waits for them.
 */
#include "tests/TRQMerchant/RPD/UserInterface/RecognizedCheckout/RecognizeCheckoutFixture.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "TRQMerchant/Checkout/RPDCheckout/TRQRPDCheckout.h"
#include "TRQMerchant/Checkout/TRQCheckout.h"
#include "TRQMerchant/RPD/Model/TRQRPDPaymentCardBrandInfo.h"
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/Model/TRQRPDWallet.h"
#include "TRQMerchant/RPD/Security/TRQRPDTokenManager.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "platform/foundation/Date.h"
#include "platform/security/Keychain.h"
#include "tests/support/RunLoopHelpers.h"

namespace trqtest {

RecognizeCheckoutTest::RecognizeCheckoutTest() {
    // Comes before anything below is stored, so that a backend installed by an earlier test is not
    // used for this one.
    platform::Keychain::setBackend(nullptr);
    auto strategy = std::make_shared<TRQRPDCheckout>(coordinator_);
    strategy->setMerchantDelegate(delegate_);
    auto request = validRequest();
    request->amount->setCurrencyNumber("840");
    request->suppress3DS = false;
    // The strategy gets its delegate and request before the controller is made from it and put
    // into the SDK context, so code that reads the context finds a finished checkout.
    strategy->setCheckoutRequest(request);
    controller_ = TRQCheckout::initWithCheckoutType(strategy);
    TRQMerchantSDKContext::context().setCheckout(controller_);

    auto& context = TRQRPDServiceContext::context();
    auto wallet = std::make_shared<TRQRPDWallet>();
    wallet->setWalletId(kWalletId);
    context.setWallet(wallet);
    context.setMerchantInstanceId(kInstanceId);
    context.setMerchantCheckoutId("checkout-1");
    context.setMerchantName("Sandbox Merchant");
    context.setMerchantCountryCode("US");
    context.setPreferredLocale(platform::Locale("en_US"));
    // The wallet id and the instance id are set in the context and also remembered outside it.
    // Both places must agree, hence the same constants.
    rememberWallet(kWalletId);
    TRQRPDUtils::persistMerchantInstanceId(kInstanceId);
}

RecognizeCheckoutTest::~RecognizeCheckoutTest() {
    // Answers may still queue work on the main thread, so the services are waited for first and
    // the queue is drained after. Clearing the coordinator earlier could let that work add to it
    // again.
    EXPECT_TRUE(services_->waitUntilAnswered());
    testsupport::drainMain();
    // The view models it was given hold it: let both go.
    coordinator_->shown.clear();
    platform::Keychain::setBackend(nullptr);
}

// An empty id or brand leaves its key out altogether, which gives a card that lacks the field and
// not one with an empty value. The brand serves as both code and name.
nlohmann::json RecognizeCheckoutTest::card(const std::string& id, const std::string& brand, bool expired,
                                           bool preferred) {
    nlohmann::json card = {{"maskedAccountNumber", "4111"}, {"expired", expired}, {"isPreferred", preferred}};
    if (!id.empty()) {
        card["id"] = id;
    }
    if (!brand.empty()) {
        card["networkDetails"] = {{"code", brand}, {"name", brand}};
    }
    return card;
}

void RecognizeCheckoutTest::storeCards(const std::vector<nlohmann::json>& cards) {
    std::vector<std::shared_ptr<TRQRPDPaymentCardBrandInfo>> list;
    for (const auto& each : cards) {
        list.push_back(TRQRPDPaymentCardBrandInfo::initWithDictionary(each));
    }
    TRQRPDUtils::storePaymentCards(list);
}

namespace {

// Starts a keychain operation of the token record and waits for its answer,
// which comes on the keychain's own queue: a later operation must not be
// overtaken by this one. Gives the operation's error.
std::optional<platform::Error> awaitTokenOperation(
    const std::function<void(TRQRPDTokenManager::ErrorCompletion)>& start) {
    // Shared with the completion, which may come after the wait has timed out; it then still finds
    // a live mutex and condition.
    struct State {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::optional<platform::Error> error;
    };
    const auto state = std::make_shared<State>();
    start([state](std::optional<platform::Error> error) {
        std::lock_guard lock(state->mutex);
        state->error = std::move(error);
        state->finished = true;
        state->done.notify_all();
    });
    std::unique_lock lock(state->mutex);
    // Testing the flag covers an answer that came before the wait began. After five seconds
    // without one the test fails, and the empty error returned then looks like success, so the
    // failure is seen here alone. The lock is held again on return, which makes reading the error
    // safe.
    EXPECT_TRUE(state->done.wait_for(lock, std::chrono::seconds(5), [&] { return state->finished; }));
    return state->error;
}

}  // namespace

// Days count from now and may be negative: with -1 and 30 the threshold passed 86400 seconds ago
// while the expiry is still 30 days off. Both dates use the same now, so their distance is exact.
void RecognizeCheckoutTest::saveTokenRecord(const std::string& encryptedToken, double thresholdDays,
                                            double expiryDays) {
    const auto now = platform::Date::now();
    const TRQRPDTokenManager record(encryptedToken, "1", "2", now.addingTimeInterval(thresholdDays * 86400.0),
                                    now.addingTimeInterval(expiryDays * 86400.0));
    EXPECT_FALSE(awaitTokenOperation(
        [&](TRQRPDTokenManager::ErrorCompletion completion) { record.save(std::move(completion)); }));
}

void RecognizeCheckoutTest::deleteTokenRecord() {
    // Deleting a record that is not there answers with an error: nothing to check.
    awaitTokenOperation([](TRQRPDTokenManager::ErrorCompletion completion) {
        TRQRPDTokenManager().deleteToken(std::move(completion));
    });
}

std::optional<nlohmann::json> RecognizeCheckoutTest::storedTokenRecord() {
    return TRQRPDTokenManager::retriveStoredToken();
}

// Uses the fixture's own services, so settle() and the destructor also wait for the requests this
// view model makes.
std::shared_ptr<TRQRPDRecognizeCheckoutFeatureVM> RecognizeCheckoutTest::makeViewModel() {
    auto viewModel = TRQRPDRecognizeCheckoutFeatureVM::init();
    viewModel->setServiceCoordinator(services_);
    viewModel->setFlowCoordinator(coordinator_);
    return viewModel;
}

// The report is held by reference and must outlive the checkout. A success becomes "success 1" or
// "success 0"; a failure gives message and code, with "-" for a missing one, so a code of 7
// without a message reads "failure - 7".
void RecognizeCheckoutTest::checkout(TRQRPDRecognizeCheckoutVM& viewModel, CheckoutReport& report,
                                     std::optional<std::string> password, std::optional<std::string> pin,
                                     std::optional<std::string> publicKey, std::optional<std::string> token,
                                     bool express) {
    viewModel.performCheckoutWithPassword(
        password, pin, publicKey, token, express,
        [&report](bool legal) { report.calls.push_back(std::string("success ") + (legal ? "1" : "0")); },
        [&report](std::optional<std::string> message, std::optional<std::string> code) {
            report.calls.push_back("failure " + message.value_or("-") + " " + code.value_or("-"));
        });
}

// Returns true at count calls or more, so a test that cares about extra calls must check the list
// itself. If the calls do not come in time, the services are not waited for.
bool RecognizeCheckoutTest::settle(const CheckoutReport& report, std::size_t count) {
    return testsupport::waitOnMain([&] { return report.calls.size() >= count; }) && services_->waitUntilAnswered();
}

}  // namespace trqtest
