// The wallet server's sixteen operations as the express layer calls them.
// Each takes its request, a success callback that receives the operation's
// reply and a failure callback that receives a TRVServiceError (type 2: the
// server reported it, its code the server's reason code; type 3: transport
// failure or an unreadable reply). A call returns at once; exactly one of
// its two callbacks runs later, once, on the HTTP client's queue (a call
// that could not be sent at all: on the global queue), never on the main
// queue: callers that touch the screens hop to the main queue themselves.
//
// Every express view model, the legal-content manager and the wallet
// certificate download own their own client; tests put a fake in its place.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "TRVCore/ServiceInfrastructure/Models/TRVServiceError.h"

class TRQRPDVerifyCardRequest;
class TRQRPDVerifyCardResponse;
class TRQRPDAddCardRequest;
class TRQRPDAddCardResponse;
class TRQRPDRegisterWalletRequest;
class TRQRPDRegisterWalletResponse;
class TRQRPDSignInWalletRequest;
class TRQRPDSignInWalletResponse;
class TRQRPDVerifyOTPRequest;
class TRQRPDVerifyOTPResponse;
class TRQRPDSendOTPRequest;
class TRQRPDSendOTPResponse;
class TRQRPDRegisterAndCheckoutRequest;
class TRQRPDRegisterAndCheckoutResponse;
class TRQRPDCheckoutWithTokenRequest;
class TRQRPDCheckoutWithTokenResponse;
class TRQRPDCheckoutWithPasswordRequest;
class TRQRPDCheckoutWithPasswordResponse;
class TRQRPDAuthorizePairingRequest;
class TRQRPDAuthorizePairingResponse;
class TRQRPDWalletCertificateChainRequest;
class TRQRPDWalletCertificateChainResponse;
class TRQRPDSignInWithPinRequest;
class TRQRPDSignInWithPinResponse;
class TRQRPDRegisterPinRequest;
class TRQRPDRegisterPinResponse;
class TRQRPDLegalContentRequest;
class TRQRPDLegalContentResponse;
class TRQRPDLegalContentURLRequest;
class TRQRPDLegalContentURLResponse;
class TRQRPDUpdateTnCRequest;
class TRQRPDUpdateTnCResponse;

// The number of each operation: it chooses the base URL (the wallet host,
// or an endpoint the wallet returned at sign-in). 4 is never sent.
enum class TRQRPDServiceOperation : std::int32_t {
    verifyCard = 1,
    addCard = 2,
    registerWallet = 3,
    signIn = 5,
    verifyOTP = 6,
    sendOTP = 7,
    checkoutWithPassword = 8,
    checkoutWithToken = 9,
    registerAndCheckout = 10,
    authorizePairing = 11,
    walletCertificateChain = 12,
    registerPin = 13,
    signInWithPin = 14,
    updateTnC = 15,
    legalContent = 16,
};

class TRQRPDServicesProtocol {
public:
    template <class Reply>
    using Success = std::function<void(std::shared_ptr<const Reply> reply)>;
    using Failure = std::function<void(const TRVServiceError& error)>;

    virtual ~TRQRPDServicesProtocol() = default;

    virtual void verifyCard(std::shared_ptr<TRQRPDVerifyCardRequest> request,
                            Success<TRQRPDVerifyCardResponse> onSuccess, Failure onFailure) = 0;
    // The reply's card arrives marked preferred.
    virtual void addCard(std::shared_ptr<TRQRPDAddCardRequest> request, Success<TRQRPDAddCardResponse> onSuccess,
                         Failure onFailure) = 0;
    virtual void registerWallet(std::shared_ptr<TRQRPDRegisterWalletRequest> request,
                                Success<TRQRPDRegisterWalletResponse> onSuccess, Failure onFailure) = 0;
    virtual void signIn(std::shared_ptr<TRQRPDSignInWalletRequest> request,
                        Success<TRQRPDSignInWalletResponse> onSuccess, Failure onFailure) = 0;
    // At the one-time-passcode address the wallet returned at sign-in.
    virtual void verifyOTP(std::shared_ptr<TRQRPDVerifyOTPRequest> request, Success<TRQRPDVerifyOTPResponse> onSuccess,
                           Failure onFailure) = 0;
    virtual void sendOTP(std::shared_ptr<TRQRPDSendOTPRequest> request, Success<TRQRPDSendOTPResponse> onSuccess,
                         Failure onFailure) = 0;
    virtual void registerAndCheckout(std::shared_ptr<TRQRPDRegisterAndCheckoutRequest> request,
                                     Success<TRQRPDRegisterAndCheckoutResponse> onSuccess, Failure onFailure) = 0;
    virtual void checkoutWithToken(std::shared_ptr<TRQRPDCheckoutWithTokenRequest> request,
                                   Success<TRQRPDCheckoutWithTokenResponse> onSuccess, Failure onFailure) = 0;
    // The wallet's cards are stored, the card paid with first, before the
    // reply arrives (unless legal documents wait for acceptance).
    virtual void checkoutWithPassword(std::shared_ptr<TRQRPDCheckoutWithPasswordRequest> request,
                                      Success<TRQRPDCheckoutWithPasswordResponse> onSuccess, Failure onFailure) = 0;
    virtual void authorizePairing(std::shared_ptr<TRQRPDAuthorizePairingRequest> request,
                                  Success<TRQRPDAuthorizePairingResponse> onSuccess, Failure onFailure) = 0;
    virtual void walletCertificateChain(std::shared_ptr<TRQRPDWalletCertificateChainRequest> request,
                                        Success<TRQRPDWalletCertificateChainResponse> onSuccess, Failure onFailure) = 0;
    virtual void signInWithPin(std::shared_ptr<TRQRPDSignInWithPinRequest> request,
                               Success<TRQRPDSignInWithPinResponse> onSuccess, Failure onFailure) = 0;
    virtual void registerPin(std::shared_ptr<TRQRPDRegisterPinRequest> request,
                             Success<TRQRPDRegisterPinResponse> onSuccess, Failure onFailure) = 0;
    virtual void legalContentVersion(std::shared_ptr<TRQRPDLegalContentRequest> request,
                                     Success<TRQRPDLegalContentResponse> onSuccess, Failure onFailure) = 0;
    virtual void legalContentURL(std::shared_ptr<TRQRPDLegalContentURLRequest> request,
                                 Success<TRQRPDLegalContentURLResponse> onSuccess, Failure onFailure) = 0;
    virtual void updateTnC(std::shared_ptr<TRQRPDUpdateTnCRequest> request, Success<TRQRPDUpdateTnCResponse> onSuccess,
                           Failure onFailure) = 0;
};
