// Where an authentication challenge comes from: host, port, protocol and the
// authentication method, plus the server's trust for server-trust
// challenges.
//
// Immutable once made; may be shared between threads (the trust guards
// itself).
#pragma once

#include <string>
#include <utility>

#include "platform/security/ServerTrust.h"

namespace platform {

// The authentication method of a TLS server-trust challenge.
inline constexpr const char* kURLAuthenticationMethodServerTrust = "NSURLAuthenticationMethodServerTrust";

class URLProtectionSpace {
public:
    URLProtectionSpace(std::string host, int port, std::string protocol, std::string authenticationMethod,
                       ServerTrustPtr serverTrust)
        : host_(std::move(host)),
          port_(port),
          protocol_(std::move(protocol)),
          method_(std::move(authenticationMethod)),
          serverTrust_(std::move(serverTrust)) {}

    // The host as the URL names it (IPv6 literals without brackets).
    const std::string& host() const { return host_; }
    int port() const { return port_; }
    // "https".
    const std::string& protocol() const { return protocol_; }
    const std::string& authenticationMethod() const { return method_; }
    // The server's chain (leaf first) with the SSL policy for host(); null
    // for other methods.
    const ServerTrustPtr& serverTrust() const { return serverTrust_; }

private:
    std::string host_;
    int port_;
    std::string protocol_;
    std::string method_;
    ServerTrustPtr serverTrust_;
};

}  // namespace platform
