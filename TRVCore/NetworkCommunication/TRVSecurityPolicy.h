// Decides whether the server trust met in a TLS handshake is acceptable:
// without pinning (the platform's own chain evaluation, optionally with the
// host name), by pinned public keys (some certificate of the chain carries
// one) or by pinned certificates (the chain, anchored only at the pins,
// holds one of them).
//
// A policy is configured on one thread before its client starts and then
// only read during handshakes; it takes no lock, so do not change it while a
// request runs. Pinned certificates are DER bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Bytes.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/security/PublicKey.h"
#include "platform/security/ServerTrust.h"

enum class TRVSSLPinningMode : std::uint64_t {
    TRVSSLPinningModeNone = 0,
    TRVSSLPinningModePublicKey = 1,
    TRVSSLPinningModeCertificate = 2,
};

// True when the platform evaluates `serverTrust` as trusted (proceed or
// unspecified).
bool TRVServerTrustIsValid(const platform::ServerTrustPtr& serverTrust);

class TRVSecurityPolicy : public platform::Archivable {
public:
    static constexpr std::string_view kClassName = "TRVSecurityPolicy";

    // Mode none, invalid certificates refused, domain name validated, no pins.
    TRVSecurityPolicy() = default;

    // The same as a new policy.
    static std::shared_ptr<TRVSecurityPolicy> defaultPolicy();
    // A policy of `mode` pinned to defaultPinnedCertificates().
    static std::shared_ptr<TRVSecurityPolicy> policyWithPinningMode(TRVSSLPinningMode mode);
    static std::shared_ptr<TRVSecurityPolicy> policyWithPinningMode(TRVSSLPinningMode mode,
                                                                    std::set<platform::Bytes> pinnedCertificates);
    // The ".cer" files of the library's bundle, read on the first call and
    // kept for the rest of the process.
    static std::set<platform::Bytes> defaultPinnedCertificates();
    // The contents of every ".cer" file directly in `bundle`'s folder; empty
    // for a null bundle.
    static std::set<platform::Bytes> certificatesInBundle(const std::shared_ptr<const platform::Bundle>& bundle);

    bool allowInvalidCertificates() const { return allowInvalidCertificates_; }
    void setAllowInvalidCertificates(bool allow) { allowInvalidCertificates_ = allow; }
    bool validatesDomainName() const { return validatesDomainName_; }
    void setValidatesDomainName(bool validates) { validatesDomainName_ = validates; }
    TRVSSLPinningMode SSLPinningMode() const { return SSLPinningMode_; }
    void setSSLPinningMode(TRVSSLPinningMode mode) { SSLPinningMode_ = mode; }

    const std::set<platform::Bytes>& pinnedCertificates() const { return pinnedCertificates_; }
    // Stores the pins and recomputes pinnedPublicKeys(): the key of every
    // pin that is a certificate; other bytes give no key.
    void setPinnedCertificates(std::set<platform::Bytes> pinnedCertificates);
    const std::vector<platform::PublicKeyPtr>& pinnedPublicKeys() const { return pinnedPublicKeys_; }

    // Whether the server trust is acceptable for `domain` (the host name,
    // or nothing). Replaces the trust's policies, and in certificate mode
    // its anchors. Any failure of the platform's trust services is a no.
    bool evaluateServerTrust(const platform::ServerTrustPtr& serverTrust,
                             const std::optional<std::string>& domain) const;

    // The steps of evaluateServerTrust().
    bool canEvaluateServerTrust(const std::optional<std::string>& domain) const;
    std::vector<platform::TrustPolicy> getPoliciesforDomain(const std::optional<std::string>& domain) const;
    bool isSSLPinningModeCertificate(const platform::ServerTrustPtr& serverTrust) const;
    bool isSSLPinningModePublicKey(const platform::ServerTrustPtr& serverTrust) const;

    // A new policy of the same mode, flags and pins.
    std::shared_ptr<TRVSecurityPolicy> copy() const;

    // Archiving under "SSLPinningMode", "allowInvalidCertificates",
    // "validatesDomainName" and "pinnedCertificates".
    std::string className() const override { return std::string(kClassName); }
    void encodeWithCoder(platform::Coder& coder) const override;
    static std::shared_ptr<TRVSecurityPolicy> initWithCoder(const platform::Coder& coder);
    static bool supportsSecureCoding() { return true; }

private:
    bool allowInvalidCertificates_ = false;
    bool validatesDomainName_ = true;
    TRVSSLPinningMode SSLPinningMode_ = TRVSSLPinningMode::TRVSSLPinningModeNone;
    std::set<platform::Bytes> pinnedCertificates_;
    std::vector<platform::PublicKeyPtr> pinnedPublicKeys_;
};

using TRVSecurityPolicyPtr = std::shared_ptr<TRVSecurityPolicy>;
