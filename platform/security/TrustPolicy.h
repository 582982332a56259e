// What a trust evaluation checks, as the platform's policy objects say it:
// the basic X.509 policy (a chain to a trusted anchor, every certificate
// within its validity period) or the SSL policy (that, plus the server
// certificate's fitness for TLS servers and, when a host is given, a match
// of the host name or IP address against the certificate).
//
// A value type; safe to copy and share between threads.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace platform {

class TrustPolicy {
public:
    enum class Kind { basicX509, ssl };

    static TrustPolicy basicX509() { return TrustPolicy(Kind::basicX509, std::nullopt); }
    // The SSL server policy; `host` is a DNS name or an IPv4/IPv6 literal
    // (without brackets). Without a host the name is not checked.
    static TrustPolicy ssl(std::optional<std::string> host) { return TrustPolicy(Kind::ssl, std::move(host)); }

    Kind kind() const { return kind_; }
    const std::optional<std::string>& host() const { return host_; }

    bool operator==(const TrustPolicy&) const = default;

private:
    TrustPolicy(Kind kind, std::optional<std::string> host) : kind_(kind), host_(std::move(host)) {}

    Kind kind_;
    std::optional<std::string> host_;
};

}  // namespace platform
