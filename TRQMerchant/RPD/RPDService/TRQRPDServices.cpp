/*
 * Sends the wallet operations and turns their answers into typed replies or errors. Each operation
 * pairs its request with a reply step and hands both to callRPDServiceWithRequest, which picks the
 * host, makes a manager for this one call, posts the indicator start if wanted, logs and sends. An
 * answer goes through parseResponse; a usable object is built into a reply and delivered, anything
 * else ends in the failure callback. The reply step has two halves, building and delivering, and
 * only the first turns an exception into a failure. Server errors with an account code are also
 * broadcast as notifications.
 */
#include "TRQMerchant/RPD/RPDService/TRQRPDServices.h"

#include <exception>
#include <iostream>
#include <utility>

#include "TRQMerchant/RPD/Constants/TRQRPDServiceConstants.h"
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/Model/TRQRPDWalletServerEndPoints.h"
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
#include "TRQMerchant/RPD/Utilities/TRQRPDLogger.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"
#include "TRQMerchant/ServiceInfrastructure/TRQServiceRequest.h"
#include "TRQMerchant/SupportingComponents/ActivityIndicator/TRQActivityIndicator.h"
#include "TRQMerchant/SupportingComponents/ActivityIndicator/TRQActivityIndicatorConstants.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQConstants.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "TRVCore/EnvironmentConfigurations/TRVEnvironmentConfiguration.h"
#include "TRVCore/NetworkCommunication/TRVSecurityPolicy.h"
#include "TRVCore/ServiceInfrastructure/Managers/TRVServiceManager.h"
#include "TRVCore/ServiceInfrastructure/Models/TRVServiceConfiguration.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

namespace {

using Operation = TRQRPDServiceOperation;

// The pinned server certificate the HTTP client also pins after a success.
constexpr const char* kX509CertificateName = "L1K";
constexpr const char* kCertificateType = "cer";

// Picks the feature name out of a request's log entry, so that the response and failure events can
// carry the same name. A call without a request has a null entry, which the object check turns
// into no feature; a value that is not a string counts as none too.
std::optional<std::string> featureOf(const nlohmann::json& logInfo) {
    if (logInfo.is_object()) {
        auto feature = logInfo.find(kLogFeature);
        if (feature != logInfo.end() && feature->is_string()) {
            return feature->get<std::string>();
        }
    }
    return std::nullopt;
}

nlohmann::json failureLogInfo(const TRVServiceError& error, const std::optional<std::string>& feature) {
    nlohmann::json info = TRQRPDUtils::logInfoForServiceError(error);
    if (feature) {
        info[kLogFeature] = *feature;
    }
    return info;
}

void postNetworkActivity(const char* value) {
    platform::NotificationCenter::defaultCenter().post(kTRQNetworkCommunicationNotification, nullptr,
                                                       {{kTRQNetworkCommunicationNotificationKey, value}});
}

// The configuration of one call: pinned to every ".cer" of the resource
// bundle, looked up anew for each call, no retries.
std::shared_ptr<TRVServiceConfiguration> configurationForBaseURL(std::string baseURL) {
    auto configuration = std::make_shared<TRVServiceConfiguration>();
    configuration->baseURL = std::move(baseURL);
    configuration->retryAttempts = 0;
    auto resources = TRQRPDUtils::trqResourceBundle();
    configuration->securityPolicy = TRVSecurityPolicy::policyWithPinningMode(
        TRVSSLPinningMode::TRVSSLPinningModeCertificate, TRVSecurityPolicy::certificatesInBundle(resources));
    // A missing bundle or certificate file is not an error here: the path stays unset and the
    // configuration is returned all the same.
    if (resources) {
        if (auto path = resources->pathForResource(kX509CertificateName, kCertificateType)) {
            configuration->X509CertificatePath = path->string();
        }
    }
    return configuration;
}

// The success step of an operation: `work` (the operation's own step, may
// be empty) runs on the built reply before the callback; the response event
// follows the callback unless `logsResponse` is false.
template <class Reply>
auto replyStep(TRQRPDServicesProtocol::Success<Reply> onSuccess, std::function<void(Reply&)> work = {},
               bool logsResponse = true) {
    // The work is split in two. This outer function builds the reply and does the operation's own
    // work, and its caller runs it under a catch, so a standard exception thrown here becomes the
    // internal error. The function it returns hands the reply over and is called outside that
    // catch: an exception from the app's own callback is then not reported as a failed call after
    // a success.
    return [onSuccess = std::move(onSuccess), work = std::move(work), logsResponse](
               const nlohmann::json& json, const std::optional<std::string>& feature) -> std::function<void()> {
        std::shared_ptr<Reply> reply = Reply::initWithDictionary(json);
        if (!reply) {
            throw std::runtime_error("no reply");
        }
        if (work) {
            work(*reply);
        }
        // Holds the reply until it has been delivered and logged. An empty callback is skipped,
        // but the event does not depend on it.
        return [onSuccess, reply, feature, logsResponse] {
            if (onSuccess) {
                onSuccess(reply);
            }
            if (logsResponse) {
                TRQRPDLogger::logInformation(reply->logInfoForRequest(feature), TRQRPDLoggerEvent::serviceResponse);
            }
        };
    };
}

// The cards of a checkout with password, stored before the reply is handed
// over: only while no legal documents wait for acceptance; the card paid
// with (when it is not expired) marked preferred and first, the others in
// the wallet's order.
void storeCardsOfCheckout(TRQRPDCheckoutWithPasswordResponse& reply, const std::optional<std::string>& paidCardId) {
    if (reply.legalDoc && !reply.legalDoc->empty()) {
        return;
    }
    auto stored = reply.paymentCardsDetails;
    // With cards A, B, C and B paid, the stored order is B, A, C. If B is expired, or no card has
    // the paid id, or there is no paid id, the list is stored as the wallet gave it.
    if (stored && paidCardId) {
        for (auto card = stored->begin(); card != stored->end(); ++card) {
            if (*card && (*card)->cardId == paidCardId) {
                if (!(*card)->expired) {
                    // The pointer is copied out first, because the erase removes the element it is
                    // read from. Erase and insert leave the loop's iterator invalid, so the break
                    // below must follow them.
                    auto paid = *card;
                    paid->isPreferred = true;
                    stored->erase(card);
                    stored->insert(stored->begin(), paid);
                }
                break;
            }
        }
    }
    TRQRPDUtils::storePaymentCards(stored);
}

}  // namespace

TRQRPDServices::TRQRPDServices() : rpdServiceContext_(&TRQRPDServiceContext::context()) {
    // Asking for the shared indicator is the whole step, and that is done on the main thread. From
    // another thread the request is only queued, so the constructor may return before it has run.
    if (platform::RunLoop::isMainThread()) {
        TRQActivityIndicator::sharedActivityIndicator();
    } else {
        platform::dispatchAsyncMain([] { TRQActivityIndicator::sharedActivityIndicator(); });
    }
}

// --- The operations

void TRQRPDServices::verifyCard(std::shared_ptr<TRQRPDVerifyCardRequest> request,
                                Success<TRQRPDVerifyCardResponse> onSuccess, Failure onFailure) {
    // The reply class is not named: replyStep deduces it from the type of onSuccess, and that
    // class's initWithDictionary then reads the JSON. The plain operations below follow the same
    // pattern.
    callRPDServiceWithRequest(std::move(request), Operation::verifyCard, replyStep(std::move(onSuccess)),
                              std::move(onFailure));
}

void TRQRPDServices::addCard(std::shared_ptr<TRQRPDAddCardRequest> request, Success<TRQRPDAddCardResponse> onSuccess,
                             Failure onFailure) {
    // Runs before the callback, so the caller already sees the new card as preferred. It is typed
    // as std::function because replyStep deduces the reply class from this argument as well and
    // cannot do so from a bare lambda.
    std::function<void(TRQRPDAddCardResponse&)> markPreferred = [](TRQRPDAddCardResponse& reply) {
        if (reply.paymentCardsDetails) {
            reply.paymentCardsDetails->isPreferred = true;
        }
    };
    callRPDServiceWithRequest(std::move(request), Operation::addCard, replyStep(std::move(onSuccess), markPreferred),
                              std::move(onFailure));
}

void TRQRPDServices::registerWallet(std::shared_ptr<TRQRPDRegisterWalletRequest> request,
                                    Success<TRQRPDRegisterWalletResponse> onSuccess, Failure onFailure) {
    callRPDServiceWithRequest(std::move(request), Operation::registerWallet, replyStep(std::move(onSuccess)),
                              std::move(onFailure));
}

void TRQRPDServices::signIn(std::shared_ptr<TRQRPDSignInWalletRequest> request,
                            Success<TRQRPDSignInWalletResponse> onSuccess, Failure onFailure) {
    callRPDServiceWithRequest(std::move(request), Operation::signIn, replyStep(std::move(onSuccess)),
                              std::move(onFailure));
}

void TRQRPDServices::verifyOTP(std::shared_ptr<TRQRPDVerifyOTPRequest> request,
                               Success<TRQRPDVerifyOTPResponse> onSuccess, Failure onFailure) {
    callRPDServiceWithRequest(std::move(request), Operation::verifyOTP, replyStep(std::move(onSuccess)),
                              std::move(onFailure));
}

void TRQRPDServices::sendOTP(std::shared_ptr<TRQRPDSendOTPRequest> request, Success<TRQRPDSendOTPResponse> onSuccess,
                             Failure onFailure) {
    callRPDServiceWithRequest(std::move(request), Operation::sendOTP, replyStep(std::move(onSuccess)),
                              std::move(onFailure));
}

void TRQRPDServices::registerAndCheckout(std::shared_ptr<TRQRPDRegisterAndCheckoutRequest> request,
                                         Success<TRQRPDRegisterAndCheckoutResponse> onSuccess, Failure onFailure) {
    callRPDServiceWithRequest(std::move(request), Operation::registerAndCheckout, replyStep(std::move(onSuccess)),
                              std::move(onFailure));
}

void TRQRPDServices::checkoutWithToken(std::shared_ptr<TRQRPDCheckoutWithTokenRequest> request,
                                       Success<TRQRPDCheckoutWithTokenResponse> onSuccess, Failure onFailure) {
    callRPDServiceWithRequest(std::move(request), Operation::checkoutWithToken, replyStep(std::move(onSuccess)),
                              std::move(onFailure));
}

void TRQRPDServices::checkoutWithPassword(std::shared_ptr<TRQRPDCheckoutWithPasswordRequest> request,
                                          Success<TRQRPDCheckoutWithPasswordResponse> onSuccess, Failure onFailure) {
    // The card paid with, read now: the request is not touched once sent.
    std::optional<std::string> paidCardId;
    // Has to come before the request is moved into the call below. Without transaction details the
    // id stays empty and no card is marked.
    if (request && request->transactionDetails()) {
        paidCardId = request->transactionDetails()->cardId;
    }
    // The id is captured by value, since the step can run after this method has returned and its
    // locals are gone.
    std::function<void(TRQRPDCheckoutWithPasswordResponse&)> storeCards =
        [paidCardId](TRQRPDCheckoutWithPasswordResponse& reply) { storeCardsOfCheckout(reply, paidCardId); };
    callRPDServiceWithRequest(std::move(request), Operation::checkoutWithPassword,
                              replyStep(std::move(onSuccess), storeCards), std::move(onFailure));
}

void TRQRPDServices::authorizePairing(std::shared_ptr<TRQRPDAuthorizePairingRequest> request,
                                      Success<TRQRPDAuthorizePairingResponse> onSuccess, Failure onFailure) {
    callRPDServiceWithRequest(std::move(request), Operation::authorizePairing, replyStep(std::move(onSuccess)),
                              std::move(onFailure));
}

void TRQRPDServices::walletCertificateChain(std::shared_ptr<TRQRPDWalletCertificateChainRequest> request,
                                            Success<TRQRPDWalletCertificateChainResponse> onSuccess,
                                            Failure onFailure) {
    // The certificate download writes no response event.
    callRPDServiceWithRequest(std::move(request), Operation::walletCertificateChain,
                              replyStep<TRQRPDWalletCertificateChainResponse>(std::move(onSuccess), {}, false),
                              std::move(onFailure));
}

void TRQRPDServices::signInWithPin(std::shared_ptr<TRQRPDSignInWithPinRequest> request,
                                   Success<TRQRPDSignInWithPinResponse> onSuccess, Failure onFailure) {
    callRPDServiceWithRequest(std::move(request), Operation::signInWithPin, replyStep(std::move(onSuccess)),
                              std::move(onFailure));
}

void TRQRPDServices::registerPin(std::shared_ptr<TRQRPDRegisterPinRequest> request,
                                 Success<TRQRPDRegisterPinResponse> onSuccess, Failure onFailure) {
    callRPDServiceWithRequest(std::move(request), Operation::registerPin, replyStep(std::move(onSuccess)),
                              std::move(onFailure));
}

void TRQRPDServices::legalContentVersion(std::shared_ptr<TRQRPDLegalContentRequest> request,
                                         Success<TRQRPDLegalContentResponse> onSuccess, Failure onFailure) {
    callRPDServiceWithRequest(std::move(request), Operation::legalContent, replyStep(std::move(onSuccess)),
                              std::move(onFailure));
}

void TRQRPDServices::legalContentURL(std::shared_ptr<TRQRPDLegalContentURLRequest> request,
                                     Success<TRQRPDLegalContentURLResponse> onSuccess, Failure onFailure) {
    // Shares its operation number with legalContentVersion, so both go to the same host; the
    // request and the reply class are what tell them apart.
    callRPDServiceWithRequest(std::move(request), Operation::legalContent, replyStep(std::move(onSuccess)),
                              std::move(onFailure));
}

void TRQRPDServices::updateTnC(std::shared_ptr<TRQRPDUpdateTnCRequest> request,
                               Success<TRQRPDUpdateTnCResponse> onSuccess, Failure onFailure) {
    callRPDServiceWithRequest(std::move(request), Operation::updateTnC, replyStep(std::move(onSuccess)),
                              std::move(onFailure));
}

// --- The road of one call

std::optional<std::string> TRQRPDServices::determineServiceAPIEndPoint(std::int32_t operation,
                                                                       std::optional<TRVServiceError>* error) {
    std::optional<std::string> host;
    // Three sources of a host: the environment's wallet host, the endpoints held by the service
    // context, and the environment's fendrelHost for any number not listed. signIn thus goes to
    // walletHost, sendOTP to the endpoints' sendOtpHostUrl. A new operation must be added to a
    // case here, or it falls to the last.
    switch (static_cast<Operation>(operation)) {
        case Operation::verifyCard:
        case Operation::addCard:
        case Operation::registerWallet:
        case Operation::signIn:
        case Operation::checkoutWithPassword:
        case Operation::checkoutWithToken:
        case Operation::registerAndCheckout:
        case Operation::walletCertificateChain:
        case Operation::registerPin:
        case Operation::signInWithPin:
        case Operation::updateTnC:
        case Operation::legalContent:
            host = TRVEnvironmentConfiguration::sharedInstance().walletHost();
            break;
        case Operation::verifyOTP:
        case Operation::sendOTP:
        case Operation::authorizePairing: {
            // The split refuses anything but an https URL with a host and
            // sets the error itself.
            auto endpoints = TRQRPDServiceContext::context().walletServerEndPoints();
            // Without endpoints the host stays empty and goes to the check at the end of the
            // method, which refuses it.
            if (!endpoints) {
                break;
            }
            if (operation == static_cast<std::int32_t>(Operation::verifyOTP)) {
                return endpoints->verifyOtpHostUrl(error);
            }
            if (operation == static_cast<std::int32_t>(Operation::sendOTP)) {
                return endpoints->sendOtpHostUrl(error);
            }
            // The pairing path comes from another URL than its host: a
            // call without it would go to the host's root.
            auto pairingHost = endpoints->expressPairingHostUrl(error);
            // Only the presence of the path matters here, its value is not used. A host without a
            // path gives nullopt, and the path's lookup is handed the same error to set.
            return pairingHost && endpoints->expressPairingRelativePath(error) ? pairingHost : std::nullopt;
        }
        default:
            host = TRVEnvironmentConfiguration::sharedInstance().fendrelHost();
            break;
    }
    // A host that is not configured reads "https://" alone: refused like any
    // base that is not an https URL with a host.
    return TRQRPDWalletServerEndPoints::hostUrlFromURLString(host, error);
}

void TRQRPDServices::callRPDServiceWithRequest(std::shared_ptr<TRQServiceRequest> request, Operation operation,
                                               ReplyStep onReply, Failure onFailure) {
    const auto number = static_cast<std::int32_t>(operation);
    // A null request is let through up to the check below: it shows no indicator and has a null
    // log entry. What the callbacks need later is read here, before sending.
    const bool showsIndicator = request && request->shouldShowIndicator();
    const nlohmann::json logInfo = request ? request->logInfo() : nlohmann::json();
    const std::optional<std::string> feature = featureOf(logInfo);

    // A call that has nowhere to go, or whose client cannot be made, is not
    // sent: it fails off the caller's thread with nothing posted or logged.
    std::optional<TRVServiceError> unsent;
    std::shared_ptr<TRVServiceManager> manager;
    if (auto baseURL = determineServiceAPIEndPoint(number, &unsent)) {
        // Covers the certificate lookup as well as the manager, as both happen in this statement;
        // a standard exception from either becomes the internal error.
        try {
            manager = std::make_shared<TRVServiceManager>(configurationForBaseURL(std::move(*baseURL)));
        } catch (const std::exception&) {
            unsent = failWithParsingError();
        }
    }
    // Two causes meet here. A refused host or a failed manager has left its error in `unsent`; a
    // null request with a good host has left none, and value_or supplies the internal error.
    if (!manager || !request) {
        platform::DispatchQueue::global()->async(
            [onFailure = std::move(onFailure), error = unsent.value_or(failWithParsingError())] {
                if (onFailure) {
                    onFailure(error);
                }
            });
        return;
    }

    // Start goes out before the call is made, so that no stop of this call can come ahead of it.
    if (showsIndicator) {
        startActivityIndicator();
    }
    TRQRPDLogger::logInformation(logInfo, TRQRPDLoggerEvent::serviceRequest);

    // Stop answers only a start this call posted: a stop for a call without
    // the overlay would hide it while another call still runs.
    auto stop = [showsIndicator] {
        if (showsIndicator) {
            stopActivityIndicator();
        }
    };
    // For answers that cannot be used, a null one included: the callback comes first, then the
    // failure event, then the stop.
    auto fail = [onFailure, feature, stop](const TRVServiceError& error) {
        if (onFailure) {
            onFailure(error);
        }
        TRQRPDLogger::logInformation(failureLogInfo(error, feature), TRQRPDLoggerEvent::serviceFailure);
        stop();
    };

    // performOperation is given the number, the CRUD option and the callbacks but not the request,
    // which must therefore be set first.
    manager->setServiceRequest(request);
    manager->performOperation(
        number, request->getCRUDOption(),
        [onReply = std::move(onReply), feature, fail, stop](const std::shared_ptr<TRVServiceResponse>& response) {
            if (!response) {
                fail(failWithParsingError());
                return;
            }
            auto parsed = parseResponse(*response);
            if (auto* error = std::get_if<TRVServiceError>(&parsed)) {
                fail(*error);
                return;
            }
            // Declared outside the try so that the delivery can run after it: only building the
            // reply may end in fail.
            std::function<void()> deliver;
            try {
                deliver = onReply(std::get<nlohmann::json>(parsed), feature);
            } catch (const std::exception&) {
                // A reply whose values the reply class cannot take.
                fail(failWithParsingError());
                return;
            }
            deliver();
            stop();
        },
        [onFailure, stop](const TRVServiceError& error) {
            // Failures of the call itself take another order than fail: the stop goes out first,
            // then the callback gets the localized error. This path writes no failure event.
            stop();
            if (onFailure) {
                onFailure(TRQRPDUtils::getLocalizedErrorWithError(error));
            }
        });
}

std::variant<nlohmann::json, TRVServiceError> TRQRPDServices::parseResponse(const TRVServiceResponse& response) {
    // Errors already on the response outrank the body, and only the first of them is reported.
    if (!response.errors.empty()) {
        return response.errors.front();
    }
    const platform::Bytes* body = response.body();
    if (body == nullptr || body->empty()) {
        return failWithParsingError();
    }
    // The last argument turns exceptions off: malformed text gives a discarded value, for which
    // is_object is false. Cut-off text, a list such as [1] and a bare number therefore all end in
    // the internal error.
    nlohmann::json object = nlohmann::json::parse(body->begin(), body->end(), nullptr, false);
    if (!object.is_object()) {
        return failWithParsingError();
    }
    auto errors = object.find(kTRQRPDServiceErrorKey);
    // A null under the error key counts as success. Everything else there is a failure, even an
    // empty list, for which failWithError finds no entry and returns an error with type and domain
    // but no code or message taken from the reply.
    if (errors != object.end() && !errors->is_null()) {
        return failWithError(object);
    }
    return object;
}

TRVServiceError TRQRPDServices::failWithError(const nlohmann::json& reply) {
    TRVServiceError error;
    error.type = TRVServiceErrorType::TRVServiceErrorTypeServer;
    error.domain = TRQRPDServiceErrorDomain;
    const nlohmann::json* first = nullptr;
    if (reply.is_object()) {
        auto errors = reply.find(kTRQRPDServiceErrorKey);
        // The order of the tests matters: front() may only be called on a list that has an
        // element.
        if (errors != reply.end() && errors->is_array() && !errors->empty() && errors->front().is_object()) {
            first = &errors->front();
        }
    }
    if (first != nullptr) {
        auto code = first->find(kTRQRPDServiceReasonCodeKey);
        // A text code is taken as it is and a number as its JSON text, so 404 becomes "404". Any
        // other type leaves the code unset.
        if (code != first->end() && code->is_string()) {
            error.code = code->get<std::string>();
        } else if (code != first->end() && code->is_number()) {
            error.code = code->dump();
        }
        auto description = first->find(kTRQRPDServiceDescriptionKey);
        // No description leaves the message unset; one that is not text, null included, gets the
        // general localized message.
        if (description != first->end()) {
            error.message = description->is_string()
                                ? description->get<std::string>()
                                : TRQUtils::localeProviderText(TRQErrors::kInternalFailure.messageKey);
        }
        auto additionalData = first->find(kTRQRPDServiceAdditionalDataKey);
        if (additionalData != first->end()) {
            error.additionalData = *additionalData;
        }
    }
    // Must come after the fields are filled, as it reads the code and the message. It also means
    // the account notification goes out before the failure callback runs.
    checkForAccountRelatedErrors(error);
    return error;
}

// Stands for a call or an answer that could not be handled: no manager, a null request, a missing,
// empty or malformed body, a reply that cannot be built. Unlike failWithError it sets the
// connectivity type and a fixed code, and it posts no account notification.
TRVServiceError TRQRPDServices::failWithParsingError() {
    TRVServiceError error;
    error.code = kTRQRPDServiceInternalError;
    error.type = TRVServiceErrorType::TRVServiceErrorTypeConnectivity;
    error.message = TRQUtils::localeProviderText(TRQErrors::kInternalFailure.messageKey);
    error.domain = TRQRPDServiceErrorDomain;
    return error;
}

void TRQRPDServices::checkForAccountRelatedErrors(const TRVServiceError& error) {
    // Runs for every error failWithError makes, not just the account ones, with "(no code)" where
    // the code is missing.
    std::cerr << "wallet error " << error.code.value_or("(no code)") << ": " << error.message.value_or("") << '\n';
    if (!error.code) {
        return;
    }
    // The reason code doubles as the notification's name, so an observer registers for the code it
    // cares about. The match is exact and the first one ends the search: one error posts at most
    // one notification.
    for (const char* accountCode :
         {kTRQRPDServiceAccountLocked, kTRQRPDServiceAccountSuspended, kRPDWalletNotFoundErrorReasonCode}) {
        if (*error.code == accountCode) {
            nlohmann::json info = nlohmann::json::object();
            if (error.message) {
                info[kTRQRPDAccountNotificationMessageKey] = *error.message;
            }
            platform::NotificationCenter::defaultCenter().post(accountCode, nullptr, std::move(info));
            return;
        }
    }
}

// Start and stop are posted, not counted: the pairing comes from callRPDServiceWithRequest, which
// posts a start once and calls stop on its success, fail and transport-failure paths.
void TRQRPDServices::startActivityIndicator() { postNetworkActivity(kTRQNetworkCommunicationStart); }

void TRQRPDServices::stopActivityIndicator() { postNetworkActivity(kTRQNetworkCommunicationStop); }
