// Runs one service call: builds a fresh HTTP client from its configuration,
// reads the request's path, headers and body, starts the exchange chosen by
// the CRUD option and answers with a TRVServiceResponse (raw body, headers;
// the HTTP status is not judged) or a TRVServiceError ("NETERROR" for every
// transport failure, "INVALID_ARGUMENTS" without a request).
//
// A manager serves one exchange; make a new one per call. It must be owned
// by a std::shared_ptr: a running call keeps it alive until its callback has
// run. Callbacks run on the client's delegate queue (an operation queue of
// at most 5), a download's success on the global default-priority queue; a
// call without a request fails at once on the caller's thread.
//
// Thread-safety: set up and start a call from one thread at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "TRVCore/NetworkCommunication/TRVNetworking.h"
#include "TRVCore/ServiceInfrastructure/Managers/TRVCRUDOption.h"
#include "TRVCore/ServiceInfrastructure/Models/TRVServiceConfiguration.h"
#include "TRVCore/ServiceInfrastructure/Models/TRVServiceError.h"
#include "TRVCore/ServiceInfrastructure/Models/TRVServiceRequest.h"
#include "TRVCore/ServiceInfrastructure/Models/TRVServiceResponse.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Guarded.h"

// The domain of "NETERROR" failures.
inline constexpr const char* kTRVServiceConnectivityErrorDomain = "com.fendrel.service.connectivity";

class TRVServiceManager : public std::enable_shared_from_this<TRVServiceManager> {
public:
    using SuccessBlock = std::function<void(const std::shared_ptr<TRVServiceResponse>& response)>;
    using FailureBlock = std::function<void(const TRVServiceError& error)>;

    // No configuration and no client: every call sends nothing.
    TRVServiceManager();
    // Keeps `configuration` and builds the client from its base URL, retry
    // attempts, certificate path and security policy. Throws
    // platform::InternalException ("Invalid Security Policy") for a pinning
    // policy on a base URL that is not "https". A null configuration is as
    // the default constructor.
    explicit TRVServiceManager(std::shared_ptr<TRVServiceConfiguration> configuration);
    // A configuration with only `baseURL`: no retries, no policy.
    explicit TRVServiceManager(const std::string& baseURL);
    virtual ~TRVServiceManager() = default;
    TRVServiceManager(const TRVServiceManager&) = delete;
    TRVServiceManager& operator=(const TRVServiceManager&) = delete;

    // The request of the next call; forgotten once that call has started.
    void setServiceRequest(std::shared_ptr<TRVServiceRequest> request);
    std::shared_ptr<TRVServiceRequest> serviceRequest() const;

    // Runs the call; returns at once. `operationType` only reaches the hooks.
    // Exactly one callback runs, except that nothing runs at all when there
    // is no client, a mock file is set, validation refuses or `option` is
    // outside 0-6.
    void performOperation(std::int32_t operationType, TRVCRUDOption option, SuccessBlock success, FailureBlock failure);

    void performGETWithRequest(const std::shared_ptr<TRVServiceRequest>& request, SuccessBlock success,
                               FailureBlock failure);
    void performPOSTWithRequest(const std::shared_ptr<TRVServiceRequest>& request, SuccessBlock success,
                                FailureBlock failure);
    void performPUTWithRequest(const std::shared_ptr<TRVServiceRequest>& request, SuccessBlock success,
                               FailureBlock failure);
    void performDELETEWithRequest(const std::shared_ptr<TRVServiceRequest>& request, SuccessBlock success,
                                  FailureBlock failure);
    void performDOWNLOADWithRequest(const std::shared_ptr<TRVServiceRequest>& request, SuccessBlock success,
                                    FailureBlock failure);
    // Sends the contents of the request's target file; a file that cannot be
    // read fails at once, on the caller's thread.
    void performUPLOADWithRequest(const std::shared_ptr<TRVServiceRequest>& request, SuccessBlock success,
                                  FailureBlock failure);
    void performHEADWithRequest(const std::shared_ptr<TRVServiceRequest>& request, SuccessBlock success,
                                FailureBlock failure);

    // Hooks for subclasses: a request when none was set (base: none), and a
    // check that stops the call silently when it answers an error (base: none).
    virtual std::shared_ptr<TRVServiceRequest> getRequestObjectForType(std::int32_t operationType);
    virtual std::optional<platform::Error> validateRequestParametersForType(std::int32_t operationType);
    virtual void handleResponse(const std::shared_ptr<TRVServiceResponse>& response,
                                const std::shared_ptr<TRVServiceRequest>& request, const platform::Bytes& data);

    // "INVALID_ARGUMENTS", "Invalid Arguments", type 0, no domain.
    static TRVServiceError invalidRequestError();
    static TRVServiceError invalidArgumentsErrorResponse();
    // "NETERROR", type 3, `message`, the connectivity domain.
    static TRVServiceError failWithConnectivityError(const std::string& message);
    // A response with no errors and success set.
    static std::shared_ptr<TRVServiceResponse> setSuccessInResponse();

    // Marks the manager cancelled; the running exchange goes on.
    void cancelOperation() { isCancelled_ = true; }
    bool isCancelled() const { return isCancelled_; }

    std::int32_t serviceManagerType() const { return serviceManagerType_; }
    void setServiceManagerType(std::int32_t type) { serviceManagerType_ = type; }
    // When set, calls send nothing and call no callback.
    const std::optional<std::string>& mockDataFilename() const { return mockDataFilename_; }
    void setMockDataFilename(std::optional<std::string> name) { mockDataFilename_ = std::move(name); }

    const std::shared_ptr<TRVServiceConfiguration>& configuration() const { return configuration_; }
    const std::shared_ptr<TRVNetworking>& commsProvider() const { return commsProvider_; }

private:
    using DataOperation = std::shared_ptr<platform::URLSessionTask> (TRVNetworking::*)(const std::string&,
                                                                                       const nlohmann::json&,
                                                                                       const TRVNetworking::Headers&,
                                                                                       TRVNetworking::DataSuccess,
                                                                                       TRVNetworking::DataFailure);

    TRVNetworking::DataSuccess dataSuccess(SuccessBlock success);
    TRVNetworking::DataFailure dataFailure(FailureBlock failure);
    // One data exchange of the client: the request's path and headers with `body`.
    void performData(DataOperation operation, const std::shared_ptr<TRVServiceRequest>& request,
                     const nlohmann::json& body, SuccessBlock success, FailureBlock failure);

    std::atomic<bool> isCancelled_{false};
    std::int32_t serviceManagerType_ = 0;
    std::optional<std::string> mockDataFilename_;
    std::shared_ptr<TRVServiceConfiguration> configuration_;
    std::shared_ptr<TRVNetworking> commsProvider_;
    platform::Guarded<std::shared_ptr<TRVServiceRequest>> serviceRequest_;
};

using TRVServiceManagerPtr = std::shared_ptr<TRVServiceManager>;
