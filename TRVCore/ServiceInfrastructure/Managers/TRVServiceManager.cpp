/*
 * Turns a request object into one exchange on the HTTP client and wraps the outcome as a response
 * or an error. performOperation picks the request, runs the checks and hands over to one perform
 * function. GET, POST, PUT, DELETE and HEAD all go through performData, while download and upload
 * call the client themselves because their arguments and callbacks differ. The callbacks hold a
 * shared pointer to the manager, so a std::shared_ptr must already own it when an exchange starts.
 * The client is built in the constructor and stays null without a configuration.
 */
#include "TRVCore/ServiceInfrastructure/Managers/TRVServiceManager.h"

#include "TRVCore/NetworkCommunication/TRVNetworkManager.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/URL.h"

namespace {

// Reported when the upload target is missing, is not a file URL or cannot be read; the three cases
// are not told apart.
constexpr const char* kUnreadableUploadMessage = "The file to upload could not be read.";

}  // namespace

TRVServiceManager::TRVServiceManager() = default;

TRVServiceManager::TRVServiceManager(std::shared_ptr<TRVServiceConfiguration> configuration)
    : configuration_(std::move(configuration)) {
    // Leaves commsProvider_ null, which the perform functions test before they touch the client.
    if (!configuration_) {
        return;
    }
    // The client is set up completely through a local pointer and stored last. If a setter throws,
    // the exception leaves the constructor and no manager exists.
    auto client = TRVNetworkManager::initWithBaseURL(platform::URL::fromString(configuration_->baseURL));
    client->setRetryCount(configuration_->retryAttempts);
    client->setX509CertificatePath(configuration_->X509CertificatePath);
    client->setSecurityPolicy(configuration_->securityPolicy);
    commsProvider_ = std::move(client);
}

// Delegates to the configuration constructor, so client setup lives in one place. The lambda is
// needed because the configuration must exist before the delegated constructor runs; fields other
// than baseURL keep their defaults, such as 0 retries and a null policy.
TRVServiceManager::TRVServiceManager(const std::string& baseURL)
    : TRVServiceManager([&] {
          auto configuration = std::make_shared<TRVServiceConfiguration>();
          configuration->baseURL = baseURL;
          return configuration;
      }()) {}

void TRVServiceManager::setServiceRequest(std::shared_ptr<TRVServiceRequest> request) {
    serviceRequest_.set(std::move(request));
}

std::shared_ptr<TRVServiceRequest> TRVServiceManager::serviceRequest() const { return serviceRequest_.get(); }

std::shared_ptr<TRVServiceRequest> TRVServiceManager::getRequestObjectForType(std::int32_t operationType) {
    (void)operationType;
    return nullptr;
}

std::optional<platform::Error> TRVServiceManager::validateRequestParametersForType(std::int32_t operationType) {
    (void)operationType;
    return std::nullopt;
}

void TRVServiceManager::handleResponse(const std::shared_ptr<TRVServiceResponse>& response,
                                       const std::shared_ptr<TRVServiceRequest>& request, const platform::Bytes& data) {
    (void)response;
    (void)request;
    (void)data;
}

// The domain is left unset, which separates this error from connectivity failures, whose domain is
// always filled in.
TRVServiceError TRVServiceManager::invalidRequestError() {
    TRVServiceError error;
    error.code = kTRVServiceErrorCodeInvalidArguments;
    error.message = kTRVServiceErrorMessageInvalidArguments;
    error.type = TRVServiceErrorType::TRVServiceErrorTypeNone;
    return error;
}

TRVServiceError TRVServiceManager::invalidArgumentsErrorResponse() { return invalidRequestError(); }

TRVServiceError TRVServiceManager::failWithConnectivityError(const std::string& message) {
    TRVServiceError error;
    error.code = kTRVServiceErrorCodeNetwork;
    error.type = TRVServiceErrorType::TRVServiceErrorTypeConnectivity;
    error.message = message;
    error.domain = kTRVServiceConnectivityErrorDomain;
    return error;
}

std::shared_ptr<TRVServiceResponse> TRVServiceManager::setSuccessInResponse() {
    auto response = std::make_shared<TRVServiceResponse>();
    response->errors.clear();
    response->success = true;
    return response;
}

// The order of the checks matters: a missing request is reported through `failure` before the mock
// file and the validation hook are looked at. The early returns leave a stored request in place,
// since only a dispatched call reaches the reset at the end.
void TRVServiceManager::performOperation(std::int32_t operationType, TRVCRUDOption option, SuccessBlock success,
                                         FailureBlock failure) {
    isCancelled_ = false;
    // A request set by the caller wins, and the subclass hook is asked only when there is none.
    // The local pointer keeps the request alive for the rest of this function, even after the
    // stored one is cleared.
    std::shared_ptr<TRVServiceRequest> request = serviceRequest();
    if (!request) {
        request = getRequestObjectForType(operationType);
    }
    if (!request) {
        if (failure) {
            failure(invalidRequestError());
        }
        return;
    }
    if (mockDataFilename_) {
        return;
    }
    if (validateRequestParametersForType(operationType)) {
        return;
    }
    switch (option) {
        case TRVCRUDOption::Get:
            performGETWithRequest(request, std::move(success), std::move(failure));
            break;
        case TRVCRUDOption::Post:
        // Update is sent as a POST, exactly like Post; no option here leads to
        // performPUTWithRequest, which has to be called directly.
        case TRVCRUDOption::Update:
            performPOSTWithRequest(request, std::move(success), std::move(failure));
            break;
        case TRVCRUDOption::Delete:
            performDELETEWithRequest(request, std::move(success), std::move(failure));
            break;
        case TRVCRUDOption::Download:
            performDOWNLOADWithRequest(request, std::move(success), std::move(failure));
            break;
        case TRVCRUDOption::Upload:
            performUPLOADWithRequest(request, std::move(success), std::move(failure));
            break;
        case TRVCRUDOption::Head:
            performHEADWithRequest(request, std::move(success), std::move(failure));
            break;
        default:
            return;
    }
    // Drops the stored request so that a later call cannot resend it by accident. Without a new
    // one, that call falls back to getRequestObjectForType.
    setServiceRequest(nullptr);
}

// Adapts the caller's callback to the client's signature. The captured `self` is never read; it
// only keeps the manager, and the client it owns, alive while the callback is held.
// shared_from_this() throws std::bad_weak_ptr if no shared_ptr owns the manager.
TRVNetworking::DataSuccess TRVServiceManager::dataSuccess(SuccessBlock success) {
    return [self = shared_from_this(), success = std::move(success)](const std::shared_ptr<platform::URLSessionTask>&,
                                                                     const platform::HTTPURLResponsePtr& httpResponse,
                                                                     const platform::Bytes& data) {
        // The status code is not looked at, so a 404 reply delivered here still gives a response
        // with success set to true. Callers who care must judge the reply themselves.
        auto response = setSuccessInResponse();
        if (httpResponse) {
            response->headers = httpResponse->allHeaderFields();
        }
        response->responseObject = data;
        if (success) {
            success(response);
        }
    };
}

TRVNetworking::DataFailure TRVServiceManager::dataFailure(FailureBlock failure) {
    return [self = shared_from_this(), failure = std::move(failure)](const std::shared_ptr<platform::URLSessionTask>&,
                                                                     const platform::ErrorPtr& error) {
        if (failure) {
            // A null error still reaches the caller, as a connectivity error with an empty
            // message.
            failure(failWithConnectivityError(error ? error->localizedDescription() : std::string()));
        }
    };
}

// Shared path of the five data verbs, with the verb passed as a pointer to a member function of
// the client. The path and headers are read from the request here, before the exchange starts, so
// overridden hooks run on the calling thread.
void TRVServiceManager::performData(DataOperation operation, const std::shared_ptr<TRVServiceRequest>& request,
                                    const nlohmann::json& body, SuccessBlock success, FailureBlock failure) {
    if (!commsProvider_) {
        return;
    }
    ((*commsProvider_).*operation)(request->relativeURL(), body, request->requestHeaders(),
                                   dataSuccess(std::move(success)), dataFailure(std::move(failure)));
}

void TRVServiceManager::performGETWithRequest(const std::shared_ptr<TRVServiceRequest>& request, SuccessBlock success,
                                              FailureBlock failure) {
    // requestBody() honours a body set explicitly and applies the sealing hook; POST uses it too.
    performData(&TRVNetworking::GET, request, request->requestBody(), std::move(success), std::move(failure));
}

void TRVServiceManager::performPOSTWithRequest(const std::shared_ptr<TRVServiceRequest>& request, SuccessBlock success,
                                               FailureBlock failure) {
    performData(&TRVNetworking::POST, request, request->requestBody(), std::move(success), std::move(failure));
}

void TRVServiceManager::performPUTWithRequest(const std::shared_ptr<TRVServiceRequest>& request, SuccessBlock success,
                                              FailureBlock failure) {
    // PUT, DELETE and HEAD pass the plain dictionary, bypassing setRequestBody() and
    // secureRequestData(). For example, a base request given the body {"a":1} sends it with POST,
    // but DELETE hands the client null.
    performData(&TRVNetworking::PUT, request, request->dictionaryRepresentation(), std::move(success),
                std::move(failure));
}

void TRVServiceManager::performDELETEWithRequest(const std::shared_ptr<TRVServiceRequest>& request,
                                                 SuccessBlock success, FailureBlock failure) {
    performData(&TRVNetworking::DELETERequest, request, request->dictionaryRepresentation(), std::move(success),
                std::move(failure));
}

void TRVServiceManager::performHEADWithRequest(const std::shared_ptr<TRVServiceRequest>& request, SuccessBlock success,
                                               FailureBlock failure) {
    performData(&TRVNetworking::HEAD, request, request->dictionaryRepresentation(), std::move(success),
                std::move(failure));
}

void TRVServiceManager::performDOWNLOADWithRequest(const std::shared_ptr<TRVServiceRequest>& request,
                                                   SuccessBlock success, FailureBlock failure) {
    if (!commsProvider_) {
        return;
    }
    const std::string path = request->relativeURL();
    // The target is passed on as an optional without a check here, so an unset one reaches the
    // client as such.
    const std::optional<platform::URL> target = request->targetURL();
    commsProvider_->DOWNLOAD(
        path, target, request->requestHeaders(),
        [self = shared_from_this(), success = std::move(success)](const platform::URL& fileURL,
                                                                  const platform::HTTPURLResponsePtr& httpResponse) {
            auto response = setSuccessInResponse();
            if (httpResponse) {
                response->headers = httpResponse->allHeaderFields();
            }
            // Here the response object pairs the HTTP reply with the file's URL, whereas the other
            // exchanges store raw bytes, so receivers must know which kind of call they made.
            response->responseObject = TRVDownloadResponseObject{httpResponse, fileURL};
            if (success) {
                success(response);
            }
        },
        [self = shared_from_this(), failure = std::move(failure)](const platform::ErrorPtr& error) {
            if (failure) {
                failure(failWithConnectivityError(error ? error->localizedDescription() : std::string()));
            }
        });
}

void TRVServiceManager::performUPLOADWithRequest(const std::shared_ptr<TRVServiceRequest>& request,
                                                 SuccessBlock success, FailureBlock failure) {
    if (!commsProvider_) {
        return;
    }
    const std::string path = request->relativeURL();
    const std::optional<platform::URL> target = request->targetURL();
    // The whole file is read into memory on the calling thread before anything is sent. The scheme
    // is tested first, so filePath() is not called on, say, an "https" target, which simply yields
    // no body.
    std::optional<platform::Bytes> body =
        target && target->isFileURL() ? platform::readFile(target->filePath()) : std::nullopt;
    // Tests whether there is a buffer, not its length, so an empty buffer would still be uploaded.
    // The failure carries the network error code although nothing was sent.
    if (!body) {
        if (failure) {
            failure(failWithConnectivityError(kUnreadableUploadMessage));
        }
        return;
    }
    commsProvider_->UPLOAD(
        path, *body,
        [self = shared_from_this(), success = std::move(success)](const platform::HTTPURLResponsePtr& httpResponse,
                                                                  const platform::Bytes& data) {
            auto response = setSuccessInResponse();
            if (httpResponse) {
                response->headers = httpResponse->allHeaderFields();
            }
            response->responseObject = data;
            if (success) {
                success(response);
            }
        },
        [self = shared_from_this(), failure = std::move(failure)](const platform::ErrorPtr& error) {
            if (failure) {
                failure(failWithConnectivityError(error ? error->localizedDescription() : std::string()));
            }
        });
}
