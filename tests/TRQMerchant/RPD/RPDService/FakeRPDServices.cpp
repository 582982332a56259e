/*
 * Answers wallet service calls from test scripts without a network. Each operation passes through
 * the shared call() template: record() logs the request and works out the answer on the caller's
 * thread, send() parks the delivery or passes it on, and deliver() runs the callback on the fake's
 * queue and counts it. The call log, scripts, held deliveries and counters sit in one State behind
 * one mutex. Scripts and callbacks run with that mutex released, so they can call back into the
 * fake.
 */
#include "tests/TRQMerchant/RPD/RPDService/FakeRPDServices.h"

#include "TRQMerchant/RPD/RPDService/AddCard/TRQRPDAddCardRequest.h"
#include "TRQMerchant/RPD/RPDService/AddCard/TRQRPDAddCardResponse.h"
#include "TRQMerchant/RPD/RPDService/Certificate/TRQRPDWalletCertificateChainRequest.h"
#include "TRQMerchant/RPD/RPDService/Certificate/TRQRPDWalletCertificateChainResponse.h"
#include "TRQMerchant/RPD/RPDService/Checkout/TRQRPDCheckoutWithPasswordRequest.h"
#include "TRQMerchant/RPD/RPDService/Checkout/TRQRPDCheckoutWithPasswordResponse.h"
#include "TRQMerchant/RPD/RPDService/Checkout/TRQRPDCheckoutWithTokenRequest.h"
#include "TRQMerchant/RPD/RPDService/Checkout/TRQRPDCheckoutWithTokenResponse.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentRequest.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentResponse.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentURLRequest.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentURLResponse.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDUpdateTnCRequest.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDUpdateTnCResponse.h"
#include "TRQMerchant/RPD/RPDService/OTP/TRQRPDSendOTPRequest.h"
#include "TRQMerchant/RPD/RPDService/OTP/TRQRPDSendOTPResponse.h"
#include "TRQMerchant/RPD/RPDService/OTP/TRQRPDVerifyOTPRequest.h"
#include "TRQMerchant/RPD/RPDService/OTP/TRQRPDVerifyOTPResponse.h"
#include "TRQMerchant/RPD/RPDService/Pairing/TRQRPDAuthorizePairingRequest.h"
#include "TRQMerchant/RPD/RPDService/Pairing/TRQRPDAuthorizePairingResponse.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDRegisterAndCheckoutRequest.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDRegisterAndCheckoutResponse.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDRegisterPinRequest.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDRegisterPinResponse.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDRegisterWalletRequest.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDRegisterWalletResponse.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDVerifyCardRequest.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDVerifyCardResponse.h"
#include "TRQMerchant/RPD/RPDService/SignIn/TRQRPDSignInWalletRequest.h"
#include "TRQMerchant/RPD/RPDService/SignIn/TRQRPDSignInWalletResponse.h"
#include "TRQMerchant/RPD/RPDService/SignIn/TRQRPDSignInWithPinRequest.h"
#include "TRQMerchant/RPD/RPDService/SignIn/TRQRPDSignInWithPinResponse.h"

namespace trqtest {

// Returns a copy taken under the lock, so the result does not change when calls arrive later.
std::vector<std::string> FakeRPDServices::operations() const {
    std::lock_guard lock(state_->mutex);
    std::vector<std::string> names;
    for (const auto& call : state_->calls) {
        names.push_back(call.operation);
    }
    return names;
}

std::size_t FakeRPDServices::answered() const {
    std::lock_guard lock(state_->mutex);
    return state_->answered;
}

// Only deliveries that reach send() after this are held; those already on the queue still run.
void FakeRPDServices::holdAnswers() {
    std::lock_guard lock(state_->mutex);
    state_->holding = true;
}

// Leaves the held list untouched, so a new call overtakes the older ones until releaseAnswers()
// sends them.
void FakeRPDServices::passNewAnswers() {
    std::lock_guard lock(state_->mutex);
    state_->holding = false;
}

void FakeRPDServices::releaseAnswers() {
    std::vector<std::function<void()>> held;
    {
        std::lock_guard lock(state_->mutex);
        state_->holding = false;
        // Swapping empties the shared list, so a second release sends nothing twice. The flag is
        // cleared under the same lock, so no new delivery can be parked after the list has been
        // taken.
        held.swap(state_->held);
    }
    for (auto& delivery : held) {
        // Deliveries are queued in the order they were held, but the queue is concurrent, so their
        // callbacks may overlap or finish in another order.
        deliver(queue_, state_, std::move(delivery));
    }
}

bool FakeRPDServices::waitUntilAnswered(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(state_->mutex);
    // The number of calls is read again at each wake-up, so calls made during the wait must be
    // answered too. With no calls, 0 == 0 returns true at once. Called from inside a callback it
    // runs into the timeout, because that call is counted only after its callback returns.
    return state_->answeredChanged.wait_for(lock, timeout, [this] { return state_->answered == state_->calls.size(); });
}

TRVServiceError FakeRPDServices::transportError() {
    TRVServiceError error;
    error.type = TRVServiceErrorType::TRVServiceErrorTypeConnectivity;
    error.code = kTRVServiceErrorCodeNetwork;
    error.message = "offline";
    return error;
}

TRVServiceError FakeRPDServices::serverError(std::string code, std::string message) {
    TRVServiceError error;
    error.type = TRVServiceErrorType::TRVServiceErrorTypeServer;
    error.code = std::move(code);
    error.message = std::move(message);
    return error;
}

FakeRPDServices::Answer FakeRPDServices::record(const char* operation, std::type_index type,
                                                std::shared_ptr<TRQServiceRequest> request) {
    // The script is copied out and run after the lock is dropped. The mutex is not recursive, so a
    // script that calls requests() or onCall() would otherwise deadlock.
    std::function<Answer(const TRQServiceRequest&)> responder;
    {
        std::lock_guard lock(state_->mutex);
        // Logged before the script runs, so the script already finds its own call in requests().
        // The log shares the request object instead of copying it, so later changes to it show up
        // there.
        state_->calls.push_back({operation, type, request});
        if (const auto found = state_->responders.find(type); found != state_->responders.end()) {
            responder = found->second;
        }
    }
    return responder ? responder(*request) : Answer(transportError());
}

void FakeRPDServices::send(std::function<void()> delivery) {
    {
        std::lock_guard lock(state_->mutex);
        // Testing the flag and parking happen under one lock. If they were separate, a release in
        // between could empty the list first and leave this delivery waiting for another release.
        if (state_->holding) {
            state_->held.push_back(std::move(delivery));
            return;
        }
    }
    deliver(queue_, state_, std::move(delivery));
}

// Static, and given the queue and state, so that the queued block holds the state itself and not
// the fake. A delivery still pending when the fake is destroyed then has a valid counter to
// update.
void FakeRPDServices::deliver(const std::shared_ptr<platform::DispatchQueue>& queue,
                              const std::shared_ptr<State>& state, std::function<void()> delivery) {
    queue->async([state, delivery = std::move(delivery)]() mutable {
        delivery();
        // Destroys the callable and what it captured before the call is counted, so a test woken
        // by waitUntilAnswered() does not find those objects still held by the delivery.
        delivery = nullptr;
        {
            std::lock_guard lock(state->mutex);
            // Changed under the mutex the waiter uses for its check; otherwise the change could
            // fall between that check and its going to sleep, and the wake-up would be lost.
            ++state->answered;
        }
        state->answeredChanged.notify_all();
    });
}

// Defines one override that forwards to call(). #name turns the method name into the logged
// operation, so signIn is recorded as "signIn". The reply class must be complete here, since
// call() uses its initWithDictionary.
#define TRQ_FAKE_OPERATION(name, Request, Reply)                                                                \
    void FakeRPDServices::name(std::shared_ptr<Request> request, Success<Reply> onSuccess, Failure onFailure) { \
        call(#name, std::move(request), std::move(onSuccess), std::move(onFailure));                            \
    }

// The request class is also the key for scripts and for requests(). Each operation here has its
// own; two sharing a class would share one script and one request list.
TRQ_FAKE_OPERATION(verifyCard, TRQRPDVerifyCardRequest, TRQRPDVerifyCardResponse)
TRQ_FAKE_OPERATION(addCard, TRQRPDAddCardRequest, TRQRPDAddCardResponse)
TRQ_FAKE_OPERATION(registerWallet, TRQRPDRegisterWalletRequest, TRQRPDRegisterWalletResponse)
TRQ_FAKE_OPERATION(signIn, TRQRPDSignInWalletRequest, TRQRPDSignInWalletResponse)
TRQ_FAKE_OPERATION(verifyOTP, TRQRPDVerifyOTPRequest, TRQRPDVerifyOTPResponse)
TRQ_FAKE_OPERATION(sendOTP, TRQRPDSendOTPRequest, TRQRPDSendOTPResponse)
TRQ_FAKE_OPERATION(registerAndCheckout, TRQRPDRegisterAndCheckoutRequest, TRQRPDRegisterAndCheckoutResponse)
TRQ_FAKE_OPERATION(checkoutWithToken, TRQRPDCheckoutWithTokenRequest, TRQRPDCheckoutWithTokenResponse)
TRQ_FAKE_OPERATION(checkoutWithPassword, TRQRPDCheckoutWithPasswordRequest, TRQRPDCheckoutWithPasswordResponse)
TRQ_FAKE_OPERATION(authorizePairing, TRQRPDAuthorizePairingRequest, TRQRPDAuthorizePairingResponse)
TRQ_FAKE_OPERATION(walletCertificateChain, TRQRPDWalletCertificateChainRequest, TRQRPDWalletCertificateChainResponse)
TRQ_FAKE_OPERATION(signInWithPin, TRQRPDSignInWithPinRequest, TRQRPDSignInWithPinResponse)
TRQ_FAKE_OPERATION(registerPin, TRQRPDRegisterPinRequest, TRQRPDRegisterPinResponse)
TRQ_FAKE_OPERATION(legalContentVersion, TRQRPDLegalContentRequest, TRQRPDLegalContentResponse)
TRQ_FAKE_OPERATION(legalContentURL, TRQRPDLegalContentURLRequest, TRQRPDLegalContentURLResponse)
TRQ_FAKE_OPERATION(updateTnC, TRQRPDUpdateTnCRequest, TRQRPDUpdateTnCResponse)

#undef TRQ_FAKE_OPERATION

}  // namespace trqtest
