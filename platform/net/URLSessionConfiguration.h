// The settings a URL session is made with. Sessions here never cache, never
// keep cookies, never use proxies and never speak TLS below 1.2, whatever a
// configuration says: a lower minimum protocol is raised to TLS 1.2.
//
// A value type; a session keeps its own copy. Not synchronised.
#pragma once

#include <memory>

#include "platform/net/URLRequest.h"

namespace platform {

// The platform's TLS protocol numbers, with its values.
enum class SSLProtocol {
    unknown = 0,
    ssl3 = 2,
    tls1 = 4,
    tls11 = 7,
    tls12 = 8,
    tls13 = 10,
};

// Sessions keep no cache; the type exists so a configuration can say "none"
// (nullptr) as the platform's does.
class URLCache;

class URLSessionConfiguration {
public:
    static constexpr double kDefaultTimeoutIntervalForRequest = 60.0;
    static constexpr double kDefaultTimeoutIntervalForResource = 7 * 24 * 3600.0;

    // The platform's default settings: protocol cache policy, no cache,
    // TLS 1.2 minimum, 60-second request and 7-day resource timeouts.
    static URLSessionConfiguration defaultSessionConfiguration();

    URLRequestCachePolicy requestCachePolicy() const { return requestCachePolicy_; }
    void setRequestCachePolicy(URLRequestCachePolicy policy) { requestCachePolicy_ = policy; }

    // Always nullptr in effect: nothing is cached.
    const std::shared_ptr<class URLCache>& URLCache() const { return cache_; }
    void setURLCache(std::shared_ptr<class URLCache> cache) { cache_ = std::move(cache); }

    // The minimum TLS version; values below tls12 act as tls12.
    SSLProtocol TLSMinimumSupportedProtocol() const { return tlsMinimum_; }
    void setTLSMinimumSupportedProtocol(SSLProtocol protocol) { tlsMinimum_ = protocol; }

    // Idle timeout, in seconds, of requests that set none of their own.
    double timeoutIntervalForRequest() const { return requestTimeout_; }
    void setTimeoutIntervalForRequest(double seconds) { requestTimeout_ = seconds; }

    // The longest, in seconds, any task may take in all.
    double timeoutIntervalForResource() const { return resourceTimeout_; }
    void setTimeoutIntervalForResource(double seconds) { resourceTimeout_ = seconds; }

private:
    URLRequestCachePolicy requestCachePolicy_ = URLRequestCachePolicy::useProtocolCachePolicy;
    std::shared_ptr<class URLCache> cache_;
    SSLProtocol tlsMinimum_ = SSLProtocol::tls12;
    double requestTimeout_ = kDefaultTimeoutIntervalForRequest;
    double resourceTimeout_ = kDefaultTimeoutIntervalForResource;
};

}  // namespace platform
