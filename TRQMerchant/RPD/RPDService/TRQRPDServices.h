// The express checkout's client of the wallet server: the sixteen wallet
// operations of TRQRPDServicesProtocol over pinned HTTPS.
//
// Each call chooses its base URL by operation number (the wallet host, or
// for the passcode and pairing calls an endpoint of the context's wallet),
// pins the ".cer" files of the resource bundle, sends the request through a
// fresh TRVServiceManager and turns the reply into the operation's reply
// object or a TRVServiceError. Around it the call posts the network-activity
// notification that drives the busy overlay (start before a call whose
// request asks for it, stop once that call has ended), the account
// notifications ("AUTH_ACCOUNT_LOCKED", "AUTH_CONSUMER_SUSPENDED",
// "WALLET_NOT_FOUND", synchronously before the failure callback), and the
// request, response and failure events of the remote log.
//
// A call ends in exactly one callback, on the HTTP client's queue (a call
// that cannot be sent at all: on the global queue), never on the main
// queue. Order of a call that reached the server: request event, [account
// notification], callback, response or failure event, stop. A transport
// failure posts stop first, then the callback, and writes no event.
//
// Thread safety: the client keeps no state between calls; any thread may
// start any number of calls at once, each with its own service manager.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "TRQMerchant/RPD/RPDService/TRQRPDServicesProtocol.h"
#include "TRVCore/ServiceInfrastructure/Models/TRVServiceError.h"
#include "TRVCore/ServiceInfrastructure/Models/TRVServiceResponse.h"

class TRQRPDServiceContext;
class TRQServiceRequest;

class TRQRPDServices : public TRQRPDServicesProtocol {
public:
    // Binds the process's express context and makes sure the busy overlay
    // observes the network-activity notification: at once on the main
    // thread; from another thread its creation is queued on the main queue
    // (never waited for, so a client made off the main thread cannot
    // deadlock a main thread that waits for it).
    TRQRPDServices();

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

    // The base URL of an operation: the wallet host for the wallet host's
    // operations; for verifyOTP, sendOTP and authorizePairing the scheme and
    // host of the context wallet's verify-passcode, send-passcode and
    // checkout URL; the content host for any other number. Nothing, with
    // `error` (when given) set to the internal failure, when that host is
    // not configured, the context has no wallet endpoints or the wallet has
    // no such https URL (for authorizePairing also no https express-pairing
    // URL to take the path from): such a call is not sent.
    static std::optional<std::string> determineServiceAPIEndPoint(std::int32_t operation,
                                                                  std::optional<TRVServiceError>* error = nullptr);

    // The reply as a JSON object, or its failure: the manager's first
    // error; the internal failure for a body that is missing, empty, not
    // JSON or not a JSON object; the server's error for an object with a
    // non-null "errors" member (posting the account notification first).
    static std::variant<nlohmann::json, TRVServiceError> parseResponse(const TRVServiceResponse& response);
    // The server's error from the first entry of `reply`'s "errors" (code
    // "reasonCode", message "description", additional data as it stands,
    // type 2), after the account check. A description that is null or not
    // a string reads as the internal-failure text; a reason code that is
    // neither string nor number is left out; "errors" that is no list, an
    // empty list or a first entry that is no object give a type 2 error
    // without code, message or additional data. Never throws.
    static TRVServiceError failWithError(const nlohmann::json& reply);
    // "INTERNAL_FALIURE", type 3, the internal-failure text, the service
    // domain.
    static TRVServiceError failWithParsingError();
    // Posts the account notification named by `error`'s code when it is
    // one of the three account codes: {"message": its message}, or {}
    // without a message. Anything else posts nothing.
    static void checkForAccountRelatedErrors(const TRVServiceError& error);

    // The network-activity notification with the start or stop value.
    static void startActivityIndicator();
    static void stopActivityIndicator();

    TRQRPDServiceContext& rpdServiceContext() const { return *rpdServiceContext_; }

private:
    // What an operation does with a decoded reply: builds its reply object
    // and does the operation's own work (may throw: the call then ends as
    // the internal failure), answering the step that hands it over (the
    // success callback, then the response event for `feature`).
    using Delivery = std::function<void()>;
    using ReplyStep = std::function<Delivery(const nlohmann::json& reply, const std::optional<std::string>& feature)>;

    // The road of one call; see the file comment.
    void callRPDServiceWithRequest(std::shared_ptr<TRQServiceRequest> request, TRQRPDServiceOperation operation,
                                   ReplyStep onReply, Failure onFailure);

    TRQRPDServiceContext* rpdServiceContext_;
};
