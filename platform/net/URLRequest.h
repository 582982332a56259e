// A URL request as the platform's mutable request objects hold one: the URL,
// the HTTP method (default "GET"), header fields, an optional body, a
// timeout and a cache policy. Header names keep the spelling they were first
// set with and are looked up without regard to case.
//
// A value type; copies are independent. Not synchronised: a request shared
// between threads must not be changed meanwhile.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Bytes.h"
#include "platform/foundation/URL.h"

namespace platform {

// The platform's request cache policies, with its values. Sessions here
// never cache, so every policy loads from the network.
enum class URLRequestCachePolicy {
    useProtocolCachePolicy = 0,
    reloadIgnoringLocalCacheData = 1,
    returnCacheDataElseLoad = 2,
    returnCacheDataDontLoad = 3,
    reloadIgnoringLocalAndRemoteCacheData = 4,
    reloadRevalidatingCacheData = 5,
};

class URLRequest {
public:
    static constexpr double kDefaultTimeoutInterval = 60.0;

    // A GET of `url`. A request without URL (a string that did not parse)
    // is allowed; its task fails with URLErrorCode::unsupportedURL.
    explicit URLRequest(std::optional<URL> url = std::nullopt);
    URLRequest(std::optional<URL> url, URLRequestCachePolicy cachePolicy, double timeoutInterval);

    const std::optional<URL>& url() const { return url_; }
    void setURL(std::optional<URL> url) { url_ = std::move(url); }

    // The method as set; an empty method reads as "GET".
    const std::string& HTTPMethod() const { return method_; }
    void setHTTPMethod(std::string method);

    // Header fields in the order first set, each name as first spelled.
    const std::vector<std::pair<std::string, std::string>>& allHTTPHeaderFields() const { return headers_; }
    // The field's value, the name compared without regard to case.
    std::optional<std::string> valueForHTTPHeaderField(const std::string& field) const;
    // Replaces the field's value; nothing removes the field.
    void setValue(std::optional<std::string> value, const std::string& field);
    // Appends `value` to the field's value after ", ", or sets the field
    // when it is absent.
    void addValue(const std::string& value, const std::string& field);

    // The body; sent with every method, GET, HEAD and DELETE included.
    const std::optional<Bytes>& HTTPBody() const { return body_; }
    void setHTTPBody(std::optional<Bytes> body) { body_ = std::move(body); }

    // Seconds a task may stay idle (no bytes moving) before it fails with
    // URLErrorCode::timedOut. Default 60. A request whose timeout was never
    // set takes its session's timeoutIntervalForRequest instead.
    double timeoutInterval() const { return timeoutInterval_; }
    void setTimeoutInterval(double seconds);
    bool hasExplicitTimeoutInterval() const { return timeoutSet_; }

    URLRequestCachePolicy cachePolicy() const { return cachePolicy_; }
    void setCachePolicy(URLRequestCachePolicy policy) { cachePolicy_ = policy; }

private:
    std::optional<URL> url_;
    std::string method_ = "GET";
    std::vector<std::pair<std::string, std::string>> headers_;
    std::optional<Bytes> body_;
    double timeoutInterval_ = kDefaultTimeoutInterval;
    bool timeoutSet_ = false;
    URLRequestCachePolicy cachePolicy_ = URLRequestCachePolicy::useProtocolCachePolicy;
};

}  // namespace platform
