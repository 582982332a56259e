// A scripted wallet service client for tests of the express layer. Every
// operation records its request and answers with what the test scripted for
// the operation's request class: the reply's JSON (the reply object is built
// from it with the reply class's initWithDictionary, as the real client
// does) or a TRVServiceError. An operation without a script fails with a
// transport error ("NETERROR", type 3), as with no network.
//
// Like the real client, a call returns at once and exactly one of its
// callbacks runs later, on a queue of the fake's own, never on the main
// queue; separate calls may be answered at the same time. Operation-specific
// work of the real client (the preferred mark of an added card, the stored
// cards of a checkout) is not done.
//
// Thread safety: every member may be called from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "TRQMerchant/RPD/RPDService/TRQRPDServicesProtocol.h"
#include "TRQMerchant/ServiceInfrastructure/TRQServiceRequest.h"
#include "platform/foundation/DispatchQueue.h"

namespace trqtest {

class FakeRPDServices : public TRQRPDServicesProtocol {
public:
    // The reply's JSON, or the failure.
    using Answer = std::variant<nlohmann::json, TRVServiceError>;
    template <class Request>
    using Responder = std::function<Answer(const Request& request)>;

    FakeRPDServices() = default;

    // Every later call of the operation taking `Request` answers what
    // `responder` returns for its request (called on the caller's thread).
    template <class Request>
    void onCall(Responder<Request> responder) {
        std::lock_guard lock(state_->mutex);
        state_->responders[typeid(Request)] = [responder = std::move(responder)](const TRQServiceRequest& request) {
            return responder(static_cast<const Request&>(request));
        };
    }
    // Every later call of that operation answers `answer`.
    template <class Request>
    void answer(Answer answer) {
        onCall<Request>([answer = std::move(answer)](const Request&) { return answer; });
    }

    // The requests of that operation, in call order.
    template <class Request>
    std::vector<std::shared_ptr<Request>> requests() const {
        std::lock_guard lock(state_->mutex);
        std::vector<std::shared_ptr<Request>> found;
        for (const auto& call : state_->calls) {
            if (call.type == typeid(Request)) {
                found.push_back(std::static_pointer_cast<Request>(call.request));
            }
        }
        return found;
    }
    // The names of the operations called ("legalContentVersion", ...), in
    // call order.
    std::vector<std::string> operations() const;
    // Calls whose callback has returned.
    std::size_t answered() const;

    // From now on answers wait until releaseAnswers(), which sends those
    // waiting, in call order, and lets later ones go at once.
    // passNewAnswers() lets later ones go at once but keeps those waiting,
    // so a test can have an earlier call answered after a later one.
    void holdAnswers();
    void passNewAnswers();
    void releaseAnswers();
    // Waits until every call made so far has been answered (true) or
    // `timeout` passed (false). Answers waiting in a hold are not sent.
    bool waitUntilAnswered(std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

    // A transport failure: "NETERROR", type 3.
    static TRVServiceError transportError();
    // A server error: `code` as the reason code, type 2.
    static TRVServiceError serverError(std::string code, std::string message = "server error");

    void verifyCard(std::shared_ptr<TRQRPDVerifyCardRequest> request, Success<TRQRPDVerifyCardResponse> onSuccess,
                    Failure onFailure) override;
    void addCard(std::shared_ptr<TRQRPDAddCardRequest> request, Success<TRQRPDAddCardResponse> onSuccess,
                 Failure onFailure) override;
    void registerWallet(std::shared_ptr<TRQRPDRegisterWalletRequest> request,
                        Success<TRQRPDRegisterWalletResponse> onSuccess, Failure onFailure) override;
    void signIn(std::shared_ptr<TRQRPDSignInWalletRequest> request, Success<TRQRPDSignInWalletResponse> onSuccess,
                Failure onFailure) override;
    void verifyOTP(std::shared_ptr<TRQRPDVerifyOTPRequest> request, Success<TRQRPDVerifyOTPResponse> onSuccess,
                   Failure onFailure) override;
    void sendOTP(std::shared_ptr<TRQRPDSendOTPRequest> request, Success<TRQRPDSendOTPResponse> onSuccess,
                 Failure onFailure) override;
    void registerAndCheckout(std::shared_ptr<TRQRPDRegisterAndCheckoutRequest> request,
                             Success<TRQRPDRegisterAndCheckoutResponse> onSuccess, Failure onFailure) override;
    void checkoutWithToken(std::shared_ptr<TRQRPDCheckoutWithTokenRequest> request,
                           Success<TRQRPDCheckoutWithTokenResponse> onSuccess, Failure onFailure) override;
    void checkoutWithPassword(std::shared_ptr<TRQRPDCheckoutWithPasswordRequest> request,
                              Success<TRQRPDCheckoutWithPasswordResponse> onSuccess, Failure onFailure) override;
    void authorizePairing(std::shared_ptr<TRQRPDAuthorizePairingRequest> request,
                          Success<TRQRPDAuthorizePairingResponse> onSuccess, Failure onFailure) override;
    void walletCertificateChain(std::shared_ptr<TRQRPDWalletCertificateChainRequest> request,
                                Success<TRQRPDWalletCertificateChainResponse> onSuccess, Failure onFailure) override;
    void signInWithPin(std::shared_ptr<TRQRPDSignInWithPinRequest> request,
                       Success<TRQRPDSignInWithPinResponse> onSuccess, Failure onFailure) override;
    void registerPin(std::shared_ptr<TRQRPDRegisterPinRequest> request, Success<TRQRPDRegisterPinResponse> onSuccess,
                     Failure onFailure) override;
    void legalContentVersion(std::shared_ptr<TRQRPDLegalContentRequest> request,
                             Success<TRQRPDLegalContentResponse> onSuccess, Failure onFailure) override;
    void legalContentURL(std::shared_ptr<TRQRPDLegalContentURLRequest> request,
                         Success<TRQRPDLegalContentURLResponse> onSuccess, Failure onFailure) override;
    void updateTnC(std::shared_ptr<TRQRPDUpdateTnCRequest> request, Success<TRQRPDUpdateTnCResponse> onSuccess,
                   Failure onFailure) override;

private:
    struct Call {
        std::string operation;
        std::type_index type;
        std::shared_ptr<TRQServiceRequest> request;
    };
    // Shared with the answers on their way, so an answer never outlives
    // what it reports to.
    struct State {
        mutable std::mutex mutex;
        mutable std::condition_variable answeredChanged;
        std::map<std::type_index, std::function<Answer(const TRQServiceRequest&)>> responders;
        std::vector<Call> calls;
        std::size_t answered = 0;
        bool holding = false;
        std::vector<std::function<void()>> held;
    };

    // Records the call, works out its answer and sends (or holds) it.
    template <class Request, class Reply>
    void call(const char* operation, std::shared_ptr<Request> request, Success<Reply> onSuccess, Failure onFailure) {
        const Answer answer = record(operation, typeid(Request), request);
        send([answer, onSuccess = std::move(onSuccess), onFailure = std::move(onFailure)]() mutable {
            if (const auto* dictionary = std::get_if<nlohmann::json>(&answer)) {
                onSuccess(Reply::initWithDictionary(*dictionary));
            } else {
                onFailure(std::get<TRVServiceError>(answer));
            }
            // The callbacks (and what they hold) go before the call counts
            // as answered.
            onSuccess = nullptr;
            onFailure = nullptr;
        });
    }
    Answer record(const char* operation, std::type_index type, std::shared_ptr<TRQServiceRequest> request);
    void send(std::function<void()> delivery);
    static void deliver(const std::shared_ptr<platform::DispatchQueue>& queue, const std::shared_ptr<State>& state,
                        std::function<void()> delivery);

    const std::shared_ptr<platform::DispatchQueue> queue_ = platform::DispatchQueue::concurrent("FakeRPDServices");
    const std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace trqtest
