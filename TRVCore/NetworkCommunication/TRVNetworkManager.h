// The library's HTTP client (TRVNetworking) on the platform's URL session:
// TLS 1.2 at least, no cache, one delegate queue of at most 5 concurrent
// operations, server-trust challenges answered with its TRVSecurityPolicy.
//
// A client serves one request: right after starting it the client tells its
// session to finish and invalidate (with retries, once the last attempt has
// started), so a second request on the same client fails as cancelled. Its
// callbacks keep it alive until they have run.
//
// Thread-safety: configure it before its request starts; every member may
// then be called from any thread (fields are guarded by a lock).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "TRVCore/NetworkCommunication/TRVNetworking.h"
#include "platform/foundation/Guarded.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/net/AuthenticationChallenge.h"
#include "platform/net/URLCredential.h"
#include "platform/net/URLRequest.h"
#include "platform/net/URLSession.h"
#include "platform/net/URLSessionConfiguration.h"

// Names of the pinning modes in the "Invalid Security Policy" reason.
inline constexpr const char* kCoreSecurityPolicyNone = "TRVSSLPinningModeNone";
inline constexpr const char* kCoreSecurityPolicyPublicKey = "TRVSSLPinningModePublicKey";
inline constexpr const char* kCoreSecurityPolicyCertificate = "TRVSSLPinningModeCertificate";
inline constexpr const char* kCoreSecurityPolicyUnknown = "Unknown Pinning Mode";
inline constexpr const char* kCoreSecurityPolicyInvalidMessage = "Invalid Security Policy";
inline constexpr const char* kCoreSecurityPolicyFailureReason =
    "A security policy configured with `%@` can only be applied on a manager with a secure base URL (i.e. https)";

// The domain of a download refused for its HTTP status (code -1011).
inline constexpr const char* kTRVResponseSerializationErrorDomain = "com.fendrel.error.serialization.response";

class TRVNetworkManager : public TRVNetworking, public std::enable_shared_from_this<TRVNetworkManager> {
    struct ConstructorTag {
        explicit ConstructorTag() = default;
    };

public:
    // A custom challenge handler: answers the disposition and may place a
    // credential.
    using ChallengeBlock = std::function<platform::AuthChallengeDisposition(
        platform::URLSession& session, const platform::AuthenticationChallenge& challenge,
        platform::URLCredentialPtr& credential)>;

    // A client for `baseURL` with `configuration` (default settings when
    // none), its cache policy "reload ignoring local cache data" and no URL
    // cache. With no base URL, the content host's URL ending in "/".
    static std::shared_ptr<TRVNetworkManager> initWithBaseURL(std::optional<platform::URL> baseURL);
    static std::shared_ptr<TRVNetworkManager> initWithBaseURL(
        std::optional<platform::URL> baseURL, std::optional<platform::URLSessionConfiguration> configuration);
    // Clients of the content host.
    static std::shared_ptr<TRVNetworkManager> manager();
    static std::shared_ptr<TRVNetworkManager> initWithSessionConfiguration(
        std::optional<platform::URLSessionConfiguration> configuration);

    TRVNetworkManager(ConstructorTag, std::optional<platform::URLSessionConfiguration> configuration);
    ~TRVNetworkManager() override;
    TRVNetworkManager(const TRVNetworkManager&) = delete;
    TRVNetworkManager& operator=(const TRVNetworkManager&) = delete;

    // TRVNetworking.
    std::shared_ptr<platform::URLSessionTask> GET(const std::string& URLString, const nlohmann::json& parameters,
                                                  const Headers& headers, DataSuccess success,
                                                  DataFailure failure) override;
    std::shared_ptr<platform::URLSessionTask> POST(const std::string& URLString, const nlohmann::json& parameters,
                                                   const Headers& headers, DataSuccess success,
                                                   DataFailure failure) override;
    std::shared_ptr<platform::URLSessionTask> PUT(const std::string& URLString, const nlohmann::json& parameters,
                                                  const Headers& headers, DataSuccess success,
                                                  DataFailure failure) override;
    std::shared_ptr<platform::URLSessionTask> DELETERequest(const std::string& URLString,
                                                            const nlohmann::json& parameters, const Headers& headers,
                                                            DataSuccess success, DataFailure failure) override;
    std::shared_ptr<platform::URLSessionTask> HEAD(const std::string& URLString, const nlohmann::json& parameters,
                                                   const Headers& headers, DataSuccess success,
                                                   DataFailure failure) override;
    std::shared_ptr<platform::URLSessionTask> PATCH(const std::string& URLString, const nlohmann::json& parameters,
                                                    const Headers& headers, DataSuccess success,
                                                    DataFailure failure) override;
    std::shared_ptr<platform::URLSessionTask> DOWNLOAD(const std::string& URLString,
                                                       const std::optional<platform::URL>& targetURL,
                                                       const Headers& headers, DownloadSuccess success,
                                                       Failure failure) override;
    std::shared_ptr<platform::URLSessionTask> UPLOAD(const std::string& URLString, const platform::Bytes& body,
                                                     UploadSuccess success, Failure failure) override;

    std::int64_t retryCount() const override;
    void setRetryCount(std::int64_t retryCount) override;
    std::int64_t timeoutInterval() const override;
    void setTimeoutInterval(std::int64_t timeoutInterval) override;
    std::shared_ptr<TRVSecurityPolicy> securityPolicy() const override;
    void setSecurityPolicy(std::shared_ptr<TRVSecurityPolicy> securityPolicy) override;
    std::string X509CertificatePath() const override;
    void setX509CertificatePath(std::string path) override;

    std::optional<platform::URL> baseURL() const;
    // Throws like setSecurityPolicy() when the policy pins and the new base
    // URL is not "https".
    void setBaseURL(std::optional<platform::URL> baseURL);

    // One request: the method, the URL, every header added (not replacing),
    // non-null parameters as compact JSON body. Nothing else is set.
    static platform::URLRequest requestWithMethod(const std::string& method, const std::string& URLString,
                                                  const nlohmann::json& parameters, const Headers& headers);

    // Starts a data task for `request` with the retry rule; the completion
    // runs once, on the delegate queue, after the last attempt.
    using TaskCompletion = std::function<void(const std::shared_ptr<platform::URLSessionTask>& task,
                                              const platform::HTTPURLResponsePtr& response, const platform::Bytes& data,
                                              const platform::ErrorPtr& error)>;
    std::shared_ptr<platform::URLSessionTask> dataTaskWithRequest(const platform::URLRequest& request,
                                                                  TaskCompletion completion);

    // Replaces a pinning policy that has no pins by certificate pinning to
    // the DER file at `path`; nothing when the mode is none or the file is
    // unreadable.
    void pinCertificate(const std::string& path);
    // Clears the certificate path and returns to the default policy.
    void resetSecurityPolicy();
    // True when the policy does not pin or the base URL is "https"; throws
    // platform::InternalException ("Invalid Security Policy") otherwise.
    bool canSetSecureCommunications() const;
    void setSessionDidReceiveAuthenticationChallengeBlock(ChallengeBlock block);

    // The session's server-trust challenge: the custom handler when one is
    // set; else, for server trust, default handling without a policy, and
    // with one its evaluation for the challenged host (pass: use a credential
    // for the trust; fail: cancel). Runs on the delegate queue.
    void didReceiveChallenge(
        platform::URLSession& session, const platform::AuthenticationChallenge& challenge,
        const std::function<void(platform::AuthChallengeDisposition, platform::URLCredentialPtr)>& completionHandler);

    const platform::URLSessionConfiguration& sessionConfiguration() const { return sessionConfiguration_; }
    const std::shared_ptr<platform::OperationQueue>& operationQueue() const { return operationQueue_; }
    const std::shared_ptr<platform::URLSession>& session() const { return session_; }

    // "<TRVNetworkManager: 0x..., baseURL: ..., session: ..., operationQueue: ...>".
    std::string description() const;

private:
    class SessionDelegate;

    // Sets the TLS minimum, makes the delegate queue and the session.
    void networkConfigrations();
    std::shared_ptr<platform::URLSessionTask> dataTaskWithHTTPMethod(const std::string& method,
                                                                     const std::string& URLString,
                                                                     const nlohmann::json& parameters,
                                                                     const Headers& headers, DataSuccess success,
                                                                     DataFailure failure);
    std::string fullURLString(const std::string& URLString) const;
    // The check of canSetSecureCommunications() for a policy and base URL.
    static bool policyFitsBaseURL(const std::shared_ptr<TRVSecurityPolicy>& policy,
                                  const std::optional<platform::URL>& baseURL);
    static void throwInvalidPolicy(const std::shared_ptr<TRVSecurityPolicy>& policy);

    platform::URLSessionConfiguration sessionConfiguration_;
    std::shared_ptr<platform::OperationQueue> operationQueue_;
    std::shared_ptr<platform::URLSession> session_;

    platform::Guarded<std::int64_t> retryCount_;
    platform::Guarded<std::int64_t> timeoutInterval_;
    // The policy is checked against the base URL and read with the challenge
    // block, so these share one guarded value.
    struct Security {
        std::shared_ptr<TRVSecurityPolicy> securityPolicy;
        std::string X509CertificatePath;
        std::optional<platform::URL> baseURL;
        ChallengeBlock challengeBlock;
    };
    platform::Guarded<Security> security_;
};
