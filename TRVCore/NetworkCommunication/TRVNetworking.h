// The library's HTTP client interface: requests built from a base URL, a
// path relative to it, header fields and an optional JSON body, with raw
// results handed to a success or a failure callback. A client does not parse
// replies and does not judge HTTP statuses (a 404 with a body is a success),
// with one exception: a download whose status is outside 200-299 writes
// nothing and fails.
//
// A client serves one request; make a new one for every call. Configure it
// (retries, policy, certificate path) on one thread before its request
// starts. Callbacks run on the client's own queues, never on the caller's
// thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "TRVCore/NetworkCommunication/TRVSecurityPolicy.h"
#include "platform/foundation/Bytes.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/URL.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLSessionTask.h"

class TRVNetworking {
public:
    using Headers = std::map<std::string, std::string>;
    // A data exchange's result: the task, the HTTP response and the raw body
    // (empty when the reply had none).
    using DataSuccess = std::function<void(const std::shared_ptr<platform::URLSessionTask>& task,
                                           const platform::HTTPURLResponsePtr& response, const platform::Bytes& data)>;
    // A transport failure (no connection, time-out, TLS or pinning failure).
    using DataFailure =
        std::function<void(const std::shared_ptr<platform::URLSessionTask>& task, const platform::ErrorPtr& error)>;
    // A download's result: the file written and the HTTP response.
    using DownloadSuccess =
        std::function<void(const platform::URL& fileURL, const platform::HTTPURLResponsePtr& response)>;
    using Failure = std::function<void(const platform::ErrorPtr& error)>;
    // An upload's result: the HTTP response and the raw body.
    using UploadSuccess =
        std::function<void(const platform::HTTPURLResponsePtr& response, const platform::Bytes& data)>;

    virtual ~TRVNetworking() = default;

    // Data exchanges: the URL is the base URL and `URLString` joined by one
    // "/"; `headers` are added to the request; non-null `parameters` become
    // the body as compact JSON, whatever the method. Each starts its task
    // and returns it. Callbacks run on the client's delegate queue.
    virtual std::shared_ptr<platform::URLSessionTask> GET(const std::string& URLString,
                                                          const nlohmann::json& parameters, const Headers& headers,
                                                          DataSuccess success, DataFailure failure) = 0;
    virtual std::shared_ptr<platform::URLSessionTask> POST(const std::string& URLString,
                                                           const nlohmann::json& parameters, const Headers& headers,
                                                           DataSuccess success, DataFailure failure) = 0;
    virtual std::shared_ptr<platform::URLSessionTask> PUT(const std::string& URLString,
                                                          const nlohmann::json& parameters, const Headers& headers,
                                                          DataSuccess success, DataFailure failure) = 0;
    // The DELETE exchange; named apart because system headers define DELETE
    // as a macro.
    virtual std::shared_ptr<platform::URLSessionTask> DELETERequest(const std::string& URLString,
                                                                    const nlohmann::json& parameters,
                                                                    const Headers& headers, DataSuccess success,
                                                                    DataFailure failure) = 0;
    virtual std::shared_ptr<platform::URLSessionTask> HEAD(const std::string& URLString,
                                                           const nlohmann::json& parameters, const Headers& headers,
                                                           DataSuccess success, DataFailure failure) = 0;
    virtual std::shared_ptr<platform::URLSessionTask> PATCH(const std::string& URLString,
                                                            const nlohmann::json& parameters, const Headers& headers,
                                                            DataSuccess success, DataFailure failure) = 0;

    // A GET whose body is written atomically to `targetURL` (a file URL whose
    // folder must exist). Success and write failures run on the global
    // default-priority queue; transport failures and statuses outside
    // 200-299 (nothing written) on the delegate queue.
    virtual std::shared_ptr<platform::URLSessionTask> DOWNLOAD(const std::string& URLString,
                                                               const std::optional<platform::URL>& targetURL,
                                                               const Headers& headers, DownloadSuccess success,
                                                               Failure failure) = 0;

    // Sends `body` to the base URL with `URLString` appended as a path
    // component. Callbacks run on the delegate queue.
    virtual std::shared_ptr<platform::URLSessionTask> UPLOAD(const std::string& URLString, const platform::Bytes& body,
                                                             UploadSuccess success, Failure failure) = 0;

    // How many times a data request that failed in transport is sent again.
    virtual std::int64_t retryCount() const = 0;
    virtual void setRetryCount(std::int64_t retryCount) = 0;
    // Kept, not applied to requests.
    virtual std::int64_t timeoutInterval() const = 0;
    virtual void setTimeoutInterval(std::int64_t timeoutInterval) = 0;
    // The server-trust policy; null leaves trust to the platform. Throws
    // platform::InternalException ("Invalid Security Policy") when a pinning
    // policy is given to a client whose base URL is not "https".
    virtual std::shared_ptr<TRVSecurityPolicy> securityPolicy() const = 0;
    virtual void setSecurityPolicy(std::shared_ptr<TRVSecurityPolicy> securityPolicy) = 0;
    // A ".cer" file pinned after a success when the policy has no pins.
    virtual std::string X509CertificatePath() const = 0;
    virtual void setX509CertificatePath(std::string path) = 0;
};
