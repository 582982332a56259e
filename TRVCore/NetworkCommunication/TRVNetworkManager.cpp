// GCC 12 at -O2 reports a bogus memcmp bound inside std::set<Bytes> insertion
// (a known false positive of -Wstringop-overread); nothing here reads past a
// vector.
#pragma GCC diagnostic ignored "-Wstringop-overread"

#include "TRVCore/NetworkCommunication/TRVNetworkManager.h"

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>

#include "TRVCore/EnvironmentConfigurations/TRVEnvironmentConfiguration.h"
#include "TRVCore/SupportingComponents/Utility/TRVUtils.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/Text.h"
#include "platform/net/URLError.h"

namespace {

constexpr int kMaxConcurrentOperations = 5;
// Each refused status shares this one code, so a caller tells a 404 from a 503 by the description
// text, not by the code.
constexpr std::int64_t kRequestFailedStatusError = -1011;

// Formats a pointer for description(). The buffer leaves room to spare: a 64-bit address as "0x"
// and 16 digits takes 19 bytes with its terminator, and snprintf would cut a longer text short
// rather than overrun.
std::string addressOf(const void* object) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%p", object);
    return buffer;
}

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// a mode is added. The line after it is reached only by a value outside the three listed.
const char* pinningModeName(TRVSSLPinningMode mode) {
    switch (mode) {
        case TRVSSLPinningMode::TRVSSLPinningModeNone:
            return kCoreSecurityPolicyNone;
        case TRVSSLPinningMode::TRVSSLPinningModePublicKey:
            return kCoreSecurityPolicyPublicKey;
        case TRVSSLPinningMode::TRVSSLPinningModeCertificate:
            return kCoreSecurityPolicyCertificate;
    }
    return kCoreSecurityPolicyUnknown;
}

// The platform's short words for a status class.
std::string statusText(std::int64_t status) {
    switch (status) {
        case 400:
            return "bad request";
        case 401:
            return "unauthorized";
        case 403:
            return "forbidden";
        case 404:
            return "not found";
        case 500:
            return "internal server error";
        case 502:
            return "bad gateway";
        case 503:
            return "service unavailable";
        default:
            break;
    }
    // The exact codes above win over these ranges: 404 gives "not found", while 418 falls through
    // to "client error". There is no branch for 2xx, as DOWNLOAD turns only other statuses into
    // errors; 204 would give "unknown".
    if (status >= 100 && status < 200)
        return "informational";
    if (status >= 300 && status < 400)
        return "redirected";
    if (status >= 400 && status < 500)
        return "client error";
    if (status >= 500 && status < 600)
        return "server error";
    return "unknown";
}

// Builds the error for an answer that arrived but was refused for its status. For 404 the
// description reads "Request failed: not found (404)", and the failing URL travels beside it in
// the user info.
platform::ErrorPtr statusError(const platform::HTTPURLResponse& response) {
    const std::int64_t status = response.statusCode();
    // The arguments fill the placeholders in order, the words first and then the number, which is
    // passed as text although its placeholder is %ld.
    const std::string description =
        platform::text::formatPlaceholders("Request failed: %@ (%ld)", {statusText(status), std::to_string(status)});
    nlohmann::json userInfo = {{platform::Error::kLocalizedDescriptionKey, description},
                               {platform::kURLErrorFailingURLStringErrorKey, response.url().absoluteString()}};
    return std::make_shared<const platform::Error>(kTRVResponseSerializationErrorDomain, kRequestFailedStatusError,
                                                   std::move(userInfo));
}

// A null response counts as no match, so an error that came without any answer leaves the security
// policy alone.
bool isFailureStatusForPolicy(const platform::HTTPURLResponsePtr& response) {
    return response && (response->statusCode() == 495 || response->statusCode() == 496);
}

}  // namespace

// Forwards the session's challenges to the client while it lives. Holding
// the client weakly keeps the session (owned by the client) from owning it.
class TRVNetworkManager::SessionDelegate : public platform::URLSessionDelegate {
public:
    explicit SessionDelegate(std::weak_ptr<TRVNetworkManager> manager) : manager_(std::move(manager)) {}

    void didReceiveChallenge(platform::URLSession& session, const platform::AuthenticationChallenge& challenge,
                             ChallengeCompletion completion) override {
        // The locked pointer keeps the client alive for the whole call, even if its last other
        // owner lets go meanwhile. When the client is already gone the challenge is cancelled, so
        // the session still gets an answer.
        if (auto manager = manager_.lock()) {
            manager->didReceiveChallenge(session, challenge, completion);
        } else {
            completion(platform::AuthChallengeDisposition::cancelAuthenticationChallenge, nullptr);
        }
    }

private:
    std::weak_ptr<TRVNetworkManager> manager_;
};

std::shared_ptr<TRVNetworkManager> TRVNetworkManager::initWithBaseURL(std::optional<platform::URL> baseURL) {
    return initWithBaseURL(std::move(baseURL), std::nullopt);
}

std::shared_ptr<TRVNetworkManager> TRVNetworkManager::initWithBaseURL(
    std::optional<platform::URL> baseURL, std::optional<platform::URLSessionConfiguration> configuration) {
    // The steps must keep this order. The session's delegate needs weak_from_this(), which works
    // only once a shared_ptr owns the client, so the set-up cannot move into the constructor. A
    // new client has no policy yet, so setBaseURL() has no pinning rule to refuse here.
    auto manager = std::make_shared<TRVNetworkManager>(ConstructorTag{}, std::move(configuration));
    manager->networkConfigrations();
    manager->setBaseURL(std::move(baseURL));
    return manager;
}

std::shared_ptr<TRVNetworkManager> TRVNetworkManager::manager() { return initWithSessionConfiguration(std::nullopt); }

std::shared_ptr<TRVNetworkManager> TRVNetworkManager::initWithSessionConfiguration(
    std::optional<platform::URLSessionConfiguration> configuration) {
    // A host that is missing or does not parse becomes an empty base URL, and setBaseURL() then
    // looks the host up again. A host that parses is passed on as it stands; the empty path
    // component is appended only in that fallback.
    const auto host = TRVEnvironmentConfiguration::sharedInstance().fendrelHost();
    return initWithBaseURL(host ? platform::URL::fromString(*host) : std::nullopt, std::move(configuration));
}

// Public so that make_shared can reach it, but the private tag keeps outside code on the factory
// functions. The cache settings overwrite whatever the given configuration held, and they are in
// place before networkConfigrations() makes the session.
TRVNetworkManager::TRVNetworkManager(ConstructorTag, std::optional<platform::URLSessionConfiguration> configuration)
    : sessionConfiguration_(configuration ? std::move(*configuration)
                                          : platform::URLSessionConfiguration::defaultSessionConfiguration()) {
    sessionConfiguration_.setRequestCachePolicy(platform::URLRequestCachePolicy::reloadIgnoringLocalCacheData);
    sessionConfiguration_.setURLCache(nullptr);
}

TRVNetworkManager::~TRVNetworkManager() {
    // A client dropped before its request started must not leave a session
    // waiting for tasks that never come.
    if (session_) {
        session_->finishTasksAndInvalidate();
    }
}

// Must run once the client is owned by a shared_ptr and before any request. Called from the
// constructor, weak_from_this() would be empty and the delegate would cancel every challenge.
void TRVNetworkManager::networkConfigrations() {
    // Overwrites the minimum of a configuration passed in by the caller, so that one cannot lower
    // it.
    sessionConfiguration_.setTLSMinimumSupportedProtocol(platform::SSLProtocol::tls12);
    operationQueue_ = std::make_shared<platform::OperationQueue>("TRVNetworkManager");
    operationQueue_->setMaxConcurrentOperationCount(kMaxConcurrentOperations);
    session_ = platform::URLSession::sessionWithConfiguration(
        sessionConfiguration_, std::make_shared<SessionDelegate>(weak_from_this()), operationQueue_);
}

std::optional<platform::URL> TRVNetworkManager::baseURL() const { return security_.get(&Security::baseURL); }

void TRVNetworkManager::setBaseURL(std::optional<platform::URL> baseURL) {
    // The fallback is resolved before the lock is taken, and the policy check below then sees the
    // final URL. If no host is found either, the base URL stays empty, which a pinning policy
    // refuses.
    if (!baseURL) {
        const auto host = TRVEnvironmentConfiguration::sharedInstance().fendrelHost();
        if (auto hostURL = host ? platform::URL::fromString(*host) : std::nullopt) {
            baseURL = hostURL->appendingPathComponent("");
        }
    }
    // Check and change happen under one lock, so no other thread can slip in a pinning policy
    // between them. A throw comes before the swap and leaves the old base URL in force.
    security_.with([&baseURL](Security& security) {
        if (!policyFitsBaseURL(security.securityPolicy, baseURL)) {
            throwInvalidPolicy(security.securityPolicy);
        }
        std::swap(security.baseURL, baseURL);
    });
}

// Tells how many retries are left, not how many were set: each failed data attempt that is
// repeated takes one off.
std::int64_t TRVNetworkManager::retryCount() const { return retryCount_.get(); }

void TRVNetworkManager::setRetryCount(std::int64_t retryCount) { retryCount_.set(retryCount); }

std::int64_t TRVNetworkManager::timeoutInterval() const { return timeoutInterval_.get(); }

void TRVNetworkManager::setTimeoutInterval(std::int64_t timeoutInterval) { timeoutInterval_.set(timeoutInterval); }

// The lock covers the pointer, not the object behind it: the caller gets the same policy the
// client uses, and changes made through it show up in later challenges.
std::shared_ptr<TRVSecurityPolicy> TRVNetworkManager::securityPolicy() const {
    return security_.get(&Security::securityPolicy);
}

void TRVNetworkManager::setSecurityPolicy(std::shared_ptr<TRVSecurityPolicy> securityPolicy) {
    security_.with([&securityPolicy](Security& security) {
        // Checked here, on the thread that sets the client up: raised later
        // it would leave a callback on the delegate queue.
        if (!policyFitsBaseURL(securityPolicy, security.baseURL)) {
            throwInvalidPolicy(securityPolicy);
        }
        // Swapping instead of assigning leaves the old policy in the parameter, so this reference
        // to it is let go after the lock is released.
        std::swap(security.securityPolicy, securityPolicy);
    });
}

std::string TRVNetworkManager::X509CertificatePath() const { return security_.get(&Security::X509CertificatePath); }

// Only stores the path. The file is read later, by pinCertificate() after a data request has
// succeeded, so a wrong path raises nothing here.
void TRVNetworkManager::setX509CertificatePath(std::string path) {
    security_.set(&Security::X509CertificatePath, std::move(path));
}

// A block set here takes over all challenges, and the security policy is then not consulted.
// Setting an empty block hands them back to the policy.
void TRVNetworkManager::setSessionDidReceiveAuthenticationChallengeBlock(ChallengeBlock block) {
    security_.set(&Security::challengeBlock, std::move(block));
}

// The single rule behind both setters, canSetSecureCommunications() and pinCertificate(). Without
// a policy, or with mode none, anything fits, even a missing base URL; a pinning mode needs a base
// URL that is present and "https".
bool TRVNetworkManager::policyFitsBaseURL(const std::shared_ptr<TRVSecurityPolicy>& policy,
                                          const std::optional<platform::URL>& baseURL) {
    if (!policy || policy->SSLPinningMode() == TRVSSLPinningMode::TRVSSLPinningModeNone) {
        return true;
    }
    return baseURL && baseURL->scheme() == "https";
}

// Does not return. With certificate pinning on an "http" base URL the reason names
// `TRVSSLPinningModeCertificate`. It reads only its argument and takes no lock, so callers may use
// it while they hold the one on security_.
void TRVNetworkManager::throwInvalidPolicy(const std::shared_ptr<TRVSecurityPolicy>& policy) {
    const char* mode = pinningModeName(policy ? policy->SSLPinningMode() : TRVSSLPinningMode::TRVSSLPinningModeNone);
    throw TRVUtils::exceptionWithName(kCoreSecurityPolicyInvalidMessage,
                                      platform::text::formatPlaceholders(kCoreSecurityPolicyFailureReason, {mode}));
}

// Never returns false: the answer is either true or an exception, so a caller has to catch rather
// than test the result.
bool TRVNetworkManager::canSetSecureCommunications() const {
    security_.with([](const Security& security) {
        if (!policyFitsBaseURL(security.securityPolicy, security.baseURL)) {
            throwInvalidPolicy(security.securityPolicy);
        }
    });
    return true;
}

// Works under the lock from the mode check to the replacement, so the policy that was checked is
// the one replaced. The file is read under it too, and other users of the guarded fields wait that
// long. Each early return keeps the current policy.
void TRVNetworkManager::pinCertificate(const std::string& path) {
    security_.with([&path](Security& security) {
        const auto& policy = security.securityPolicy;
        if (!policy || (policy->SSLPinningMode() != TRVSSLPinningMode::TRVSSLPinningModePublicKey &&
                        policy->SSLPinningMode() != TRVSSLPinningMode::TRVSSLPinningModeCertificate)) {
            return;
        }
        std::error_code error;
        // The error_code overload reports a failed lookup as "does not exist" instead of throwing,
        // which matters because this runs inside a session callback.
        if (path.empty() || !std::filesystem::exists(path, error)) {
            return;
        }
        auto contents = platform::readFile(path);
        // The set-up already refused a pinning policy on a plain base URL, so
        // this check never raises here on the delegate queue.
        if (!contents || !policyFitsBaseURL(policy, security.baseURL)) {
            return;
        }
        // The new policy is always in certificate mode, even if the old one pinned public keys.
        // The local name `policy` refers to this same field, so after the assignment it would mean
        // the new policy.
        security.securityPolicy = TRVSecurityPolicy::policyWithPinningMode(
            TRVSSLPinningMode::TRVSSLPinningModeCertificate, {std::move(*contents)});
    });
}

// Path and policy change in one step. Clearing the path matters as much as the policy: were it
// kept, the next successful data request could try to pin the same file again.
void TRVNetworkManager::resetSecurityPolicy() {
    security_.with([](Security& security) {
        security.X509CertificatePath.clear();
        if (security.securityPolicy) {
            // Empties the pins on the shared object itself, so other holders of this policy lose
            // them as well, before the client moves on to a fresh default one.
            security.securityPolicy->setPinnedCertificates({});
        }
        security.securityPolicy = TRVSecurityPolicy::defaultPolicy();
    });
}

// Every path ends in the single completionHandler call at the bottom, which the session waits for.
// A challenge that matches neither branch keeps the initial values: default handling and no
// credential.
void TRVNetworkManager::didReceiveChallenge(
    platform::URLSession& session, const platform::AuthenticationChallenge& challenge,
    const std::function<void(platform::AuthChallengeDisposition, platform::URLCredentialPtr)>& completionHandler) {
    auto disposition = platform::AuthChallengeDisposition::performDefaultHandling;
    platform::URLCredentialPtr credential;
    // Block and policy are copied out together, so they belong to the same moment, and used after
    // the lock is released. A block may therefore call this client's setters, and a slow trust
    // evaluation holds up no other thread.
    const auto [block, policy] = security_.with([](const Security& security) {
        return std::pair{security.challengeBlock, security.securityPolicy};
    });
    const auto& space = challenge.protectionSpace();
    if (block) {
        disposition = block(session, challenge, credential);
    } else if (space.authenticationMethod() == platform::kURLAuthenticationMethodServerTrust && policy) {
        if (policy->evaluateServerTrust(space.serverTrust(), space.host())) {
            credential = platform::URLCredential::forTrust(space.serverTrust());
            // A passed evaluation that yields no credential falls back to default handling, since
            // there would be nothing to use.
            disposition = credential ? platform::AuthChallengeDisposition::useCredential
                                     : platform::AuthChallengeDisposition::performDefaultHandling;
        } else {
            disposition = platform::AuthChallengeDisposition::cancelAuthenticationChallenge;
        }
    }
    completionHandler(disposition, credential);
}

// Without a base URL an empty string is handed over in its place; how the two parts are joined is
// up to buildFullURLFrom().
std::string TRVNetworkManager::fullURLString(const std::string& URLString) const {
    const auto base = baseURL();
    return TRVUtils::buildFullURLFrom(base ? base->absoluteString() : std::string(), URLString);
}

// Parameters go into the body for every method and never into the query. JSON null means no body
// at all, while an empty object is not null and is sent as "{}". No content type is added, so a
// caller that needs one passes it in `headers`.
platform::URLRequest TRVNetworkManager::requestWithMethod(const std::string& method, const std::string& URLString,
                                                          const nlohmann::json& parameters, const Headers& headers) {
    platform::URLRequest request(platform::URL::fromString(URLString));
    request.setHTTPMethod(method);
    for (const auto& [field, value] : headers) {
        request.addValue(value, field);
    }
    if (!parameters.is_null()) {
        request.setHTTPBody(platform::toBytes(platform::json::dump(parameters)));
    }
    return request;
}

std::shared_ptr<platform::URLSessionTask> TRVNetworkManager::dataTaskWithRequest(const platform::URLRequest& request,
                                                                                 TaskCompletion completion) {
    // State shared by all attempts at one request. The session's handler holds it, and it holds
    // the client, so both outlive the caller's own references until the last attempt has finished.
    struct Attempt : std::enable_shared_from_this<Attempt> {
        std::shared_ptr<TRVNetworkManager> manager;
        platform::URLRequest request;
        TaskCompletion completion;
        // Needed because start() stores the task on the caller's thread while finished() takes it
        // on the delegate queue.
        std::mutex mutex;
        std::shared_ptr<platform::URLSessionTask> task;  // guarded by mutex

        // `retriesLeft` is read before the task exists, so the decision to
        // invalidate belongs to this attempt alone.
        std::shared_ptr<platform::URLSessionTask> start(std::int64_t retriesLeft) {
            auto self = shared_from_this();
            auto created = manager->session_->dataTaskWithRequest(
                request, [self](std::optional<platform::Bytes> data, platform::HTTPURLResponsePtr response,
                                platform::ErrorPtr error) { self->finished(std::move(data), response, error); });
            {
                // Stored before resume(): the handler can run as soon as the task does, and
                // finished() must find the task to hand it to the completion. On a retry this also
                // replaces the failed attempt's task.
                std::lock_guard lock(mutex);
                task = created;
            }
            created->resume();
            // Invalidate once the last attempt is under way, so a retry still
            // finds a session that takes tasks.
            if (retriesLeft <= 0) {
                manager->session_->finishTasksAndInvalidate();
            }
            return created;
        }

        void finished(std::optional<platform::Bytes> data, const platform::HTTPURLResponsePtr& response,
                      const platform::ErrorPtr& error) {
            // Only an error leads to a retry. An answer without one ends the request whatever its
            // status code, so a 500 that comes without an error goes to the completion at once.
            if (error) {
                // Taken in one step: two failing attempts never spend the same retry.
                const auto retriesLeft = manager->retryCount_.with([](std::int64_t& count) {
                    return count > 0 ? std::optional<std::int64_t>(--count) : std::nullopt;
                });
                if (retriesLeft) {
                    // The new task is not returned to the caller, who still holds the first
                    // attempt's; the completion receives the task of the attempt that ended the
                    // request.
                    start(*retriesLeft);
                    return;
                }
            }
            // Needed when an attempt succeeds with retries still unspent, as start() did not
            // invalidate then. After the last attempt it repeats the call made there.
            manager->session_->finishTasksAndInvalidate();
            // Let go of the task (and through it of this attempt) once done.
            std::shared_ptr<platform::URLSessionTask> finishedTask;
            {
                std::lock_guard lock(mutex);
                finishedTask = std::move(task);
            }
            // Moving the completion out frees whatever it captured when this function returns,
            // even if the attempt itself lives a little longer. The callback also runs outside the
            // mutex.
            auto done = std::move(completion);
            if (done) {
                done(finishedTask, response, data.value_or(platform::Bytes{}), error);
            }
        }
    };
    auto attempt = std::make_shared<Attempt>();
    attempt->manager = shared_from_this();
    attempt->request = request;
    attempt->completion = std::move(completion);
    // The count is read once here. With 0 the session is told to finish right after the first task
    // has started.
    return attempt->start(retryCount());
}

// The common path of the six verbs below: build the full URL and request, start it with retries,
// then sort the outcome into success or failure. Only an error counts as failure, so `success` has
// to look at the status code of the response itself.
std::shared_ptr<platform::URLSessionTask> TRVNetworkManager::dataTaskWithHTTPMethod(
    const std::string& method, const std::string& URLString, const nlohmann::json& parameters, const Headers& headers,
    DataSuccess success, DataFailure failure) {
    const platform::URLRequest request = requestWithMethod(method, fullURLString(URLString), parameters, headers);
    auto self = shared_from_this();
    return dataTaskWithRequest(request, [self, success = std::move(success), failure = std::move(failure)](
                                            const std::shared_ptr<platform::URLSessionTask>& task,
                                            const platform::HTTPURLResponsePtr& response, const platform::Bytes& data,
                                            const platform::ErrorPtr& error) {
        if (error) {
            if (failure) {
                if (isFailureStatusForPolicy(response)) {
                    // Done before the callback, so that `failure` already finds the default policy
                    // and an empty certificate path.
                    self->resetSecurityPolicy();
                }
                failure(task, error);
            }
            return;
        }
        if (success) {
            // The callback runs before the path and policy are read, so a certificate path it
            // sets, for instance from the data just received, is picked up at once.
            success(task, response, data);
            const std::string path = self->X509CertificatePath();
            const auto policy = self->securityPolicy();
            // Policies that already hold pins are left alone. A null policy passes this test, but
            // pinCertificate() looks at the policy again under its own lock and does nothing for
            // it.
            if (!path.empty() && (!policy || policy->pinnedCertificates().empty())) {
                self->pinCertificate(path);
            }
        }
    });
}

std::shared_ptr<platform::URLSessionTask> TRVNetworkManager::GET(const std::string& URLString,
                                                                 const nlohmann::json& parameters,
                                                                 const Headers& headers, DataSuccess success,
                                                                 DataFailure failure) {
    return dataTaskWithHTTPMethod("GET", URLString, parameters, headers, std::move(success), std::move(failure));
}

std::shared_ptr<platform::URLSessionTask> TRVNetworkManager::POST(const std::string& URLString,
                                                                  const nlohmann::json& parameters,
                                                                  const Headers& headers, DataSuccess success,
                                                                  DataFailure failure) {
    return dataTaskWithHTTPMethod("POST", URLString, parameters, headers, std::move(success), std::move(failure));
}

std::shared_ptr<platform::URLSessionTask> TRVNetworkManager::PUT(const std::string& URLString,
                                                                 const nlohmann::json& parameters,
                                                                 const Headers& headers, DataSuccess success,
                                                                 DataFailure failure) {
    return dataTaskWithHTTPMethod("PUT", URLString, parameters, headers, std::move(success), std::move(failure));
}

std::shared_ptr<platform::URLSessionTask> TRVNetworkManager::DELETERequest(const std::string& URLString,
                                                                           const nlohmann::json& parameters,
                                                                           const Headers& headers, DataSuccess success,
                                                                           DataFailure failure) {
    return dataTaskWithHTTPMethod("DELETE", URLString, parameters, headers, std::move(success), std::move(failure));
}

// An answer to HEAD carries no body, so `success` gets empty data and the useful part is the
// response.
std::shared_ptr<platform::URLSessionTask> TRVNetworkManager::HEAD(const std::string& URLString,
                                                                  const nlohmann::json& parameters,
                                                                  const Headers& headers, DataSuccess success,
                                                                  DataFailure failure) {
    return dataTaskWithHTTPMethod("HEAD", URLString, parameters, headers, std::move(success), std::move(failure));
}

std::shared_ptr<platform::URLSessionTask> TRVNetworkManager::PATCH(const std::string& URLString,
                                                                   const nlohmann::json& parameters,
                                                                   const Headers& headers, DataSuccess success,
                                                                   DataFailure failure) {
    return dataTaskWithHTTPMethod("PATCH", URLString, parameters, headers, std::move(success), std::move(failure));
}

// Runs a single attempt: the retry count is neither read nor spent here. Failures of the transfer
// or the status are reported on the delegate queue, the outcome of writing the file on a global
// queue.
std::shared_ptr<platform::URLSessionTask> TRVNetworkManager::DOWNLOAD(const std::string& URLString,
                                                                      const std::optional<platform::URL>& targetURL,
                                                                      const Headers& headers, DownloadSuccess success,
                                                                      Failure failure) {
    const platform::URLRequest request = requestWithMethod("GET", fullURLString(URLString), nullptr, headers);
    auto self = shared_from_this();
    auto task = session_->downloadTaskWithRequest(
        request,
        [self, targetURL, success = std::move(success), failure = std::move(failure)](
            std::optional<platform::URL> location, platform::HTTPURLResponsePtr response, platform::ErrorPtr error) {
            if (error) {
                if (failure) {
                    failure(error);
                }
                return;
            }
            // An error page must not replace a good file.
            if (response && (response->statusCode() < 200 || response->statusCode() > 299)) {
                if (failure) {
                    failure(statusError(*response));
                }
                return;
            }
            // The temporary file goes away when this returns: read it now.
            std::optional<platform::Bytes> contents =
                location ? platform::readFile(location->filePath()) : std::nullopt;
            // The disk write moves off the delegate queue, whose few slots also serve challenges
            // and other callbacks. Contents and callbacks are captured by value because the outer
            // handler has returned by then.
            platform::DispatchQueue::global()->async(
                [self, targetURL, contents = std::move(contents), response, success, failure] {
                    bool written = false;
                    if (contents && targetURL && targetURL->isFileURL()) {
                        const std::filesystem::path target = targetURL->filePath();
                        std::error_code folderError;
                        // The target's folder must exist already; it is not created. A missing
                        // folder, or an error while looking, skips the write.
                        written = std::filesystem::is_directory(target.parent_path(), folderError) &&
                                  platform::writeFileAtomically(target, *contents);
                    }
                    if (written) {
                        if (success) {
                            // Getting here implies that targetURL was set, as `written` turns true
                            // only inside the check above.
                            success(*targetURL, response);
                        }
                    } else if (failure) {
                        // One error stands for every cause: no target, a target that is not a file
                        // URL, no folder, unread contents or a failed write.
                        failure(platform::makeURLError(platform::URLErrorCode::cannotWriteToFile,
                                                       targetURL ? targetURL->absoluteString() : std::string()));
                    }
                });
        });
    // The task is created and started first, and only then is the session told to finish: it
    // completes the tasks it has but takes no new ones.
    task->resume();
    session_->finishTasksAndInvalidate();
    return task;
}

// Makes one attempt without retries. URLString is appended to the base URL as a path component
// instead of going through fullURLString(), so it has to be a relative path. Without a base URL
// the request is made with no URL.
std::shared_ptr<platform::URLSessionTask> TRVNetworkManager::UPLOAD(const std::string& URLString,
                                                                    const platform::Bytes& body, UploadSuccess success,
                                                                    Failure failure) {
    const auto base = baseURL();
    std::optional<platform::URL> url = base ? std::optional(base->appendingPathComponent(URLString)) : std::nullopt;
    const platform::URLRequest request(std::move(url));
    auto self = shared_from_this();
    auto task = session_->uploadTaskWithRequest(
        request, body,
        [self, success = std::move(success), failure = std::move(failure)](
            std::optional<platform::Bytes> data, platform::HTTPURLResponsePtr response, platform::ErrorPtr error) {
            if (error) {
                if (failure) {
                    failure(error);
                }
            } else if (success) {
                // Reached for any answer without an error, whatever its status, so the caller
                // checks the response. Missing data arrives as empty bytes.
                success(response, data.value_or(platform::Bytes{}));
            }
        });
    task->resume();
    session_->finishTasksAndInvalidate();
    return task;
}

// The queue is used without a null check, which holds because the factories run
// networkConfigrations() before handing a client out. A missing base URL or session prints as
// "(null)".
std::string TRVNetworkManager::description() const {
    const auto base = baseURL();
    return "<TRVNetworkManager: " + addressOf(this) + ", baseURL: " + (base ? base->absoluteString() : "(null)") +
           ", session: " + (session_ ? session_->description() : "(null)") +
           ", operationQueue: <OperationQueue: " + addressOf(operationQueue_.get()) +
           "; name = " + operationQueue_->name() + ">>";
}
