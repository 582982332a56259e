// GCC 12 at -O2 reports a bogus memcmp bound inside std::set<Bytes> insertion
// (a known false positive of -Wstringop-overread); nothing here reads past a
// vector.
#pragma GCC diagnostic ignored "-Wstringop-overread"

#include "TRVCore/NetworkCommunication/TRVSecurityPolicy.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Once.h"
#include "platform/security/Certificate.h"

namespace {

// encodeWithCoder() and initWithCoder() share these four names. Changing one makes the value in
// existing archives unfindable, and that field then silently keeps its default on decoding.
constexpr const char* kModeKey = "SSLPinningMode";
constexpr const char* kAllowInvalidKey = "allowInvalidCertificates";
constexpr const char* kValidatesDomainKey = "validatesDomainName";
constexpr const char* kPinnedCertificatesKey = "pinnedCertificates";

// The key a trust of the certificate alone would hand out: the platform
// gives the leaf's key whatever the trust's result, so the key is read from
// the certificate without paying for an evaluation.
platform::PublicKeyPtr publicKeyOf(const platform::CertificatePtr& certificate) {
    // A null certificate gives a null key. setPinnedCertificates() and isSSLPinningModePublicKey()
    // both skip null keys, so such an entry can never match.
    return certificate ? certificate->publicKey() : nullptr;
}

// A pinned file, decoded. Every wallet call builds a new policy from the same
// few bundle files, and decoding a certificate costs more than a loopback
// request's share of a handshake; decoded pins are immutable, so they are
// kept, a bounded number of them.
struct DecodedPin {
    platform::CertificatePtr certificate;  // null: the bytes are no certificate
    platform::PublicKeyPtr key;
};

// Looks the pin up by its full DER bytes and decodes only on a miss, outside the lock, so a slow
// decode holds up no other thread. Two threads missing on the same bytes may both decode;
// emplace() keeps the first entry and each returns its own result. Bytes that are no certificate
// are kept too, with null members.
DecodedPin decodedPin(const platform::Bytes& der) {
    constexpr std::size_t kMaxKept = 32;
    static std::mutex mutex;
    // Allocated and never freed, so threads still running while the process exits don't meet a
    // destroyed map.
    static auto* kept = new std::map<platform::Bytes, DecodedPin>();
    {
        std::lock_guard lock(mutex);
        if (const auto found = kept->find(der); found != kept->end()) {
            // The copy is made while the lock is held, so another thread's clear() can't take the
            // entry away during it.
            return found->second;
        }
    }
    DecodedPin pin;
    pin.certificate = platform::Certificate::fromDER(der);
    pin.key = publicKeyOf(pin.certificate);
    std::lock_guard lock(mutex);
    // A full map is emptied rather than trimmed: the 33rd distinct pin drops the 32 before it and
    // becomes the only entry. Dropped pins are simply decoded again when next asked for.
    if (kept->size() >= kMaxKept) {
        kept->clear();
    }
    kept->emplace(der, pin);
    return pin;
}

}  // namespace

bool TRVServerTrustIsValid(const platform::ServerTrustPtr& serverTrust) {
    return serverTrust && platform::isTrusted(serverTrust->evaluate());
}

std::shared_ptr<TRVSecurityPolicy> TRVSecurityPolicy::defaultPolicy() { return std::make_shared<TRVSecurityPolicy>(); }

std::shared_ptr<TRVSecurityPolicy> TRVSecurityPolicy::policyWithPinningMode(TRVSSLPinningMode mode) {
    return policyWithPinningMode(mode, defaultPinnedCertificates());
}

std::shared_ptr<TRVSecurityPolicy> TRVSecurityPolicy::policyWithPinningMode(
    TRVSSLPinningMode mode, std::set<platform::Bytes> pinnedCertificates) {
    auto policy = std::make_shared<TRVSecurityPolicy>();
    policy->setSSLPinningMode(mode);
    policy->setPinnedCertificates(std::move(pinnedCertificates));
    return policy;
}

std::set<platform::Bytes> TRVSecurityPolicy::defaultPinnedCertificates() {
    static platform::OnceFlag once;
    static std::set<platform::Bytes>* certificates = nullptr;
    // Callers get their own copy of the set, so changing it doesn't alter the defaults of later
    // policies.
    platform::callOnce(once, [] {
        certificates = new std::set<platform::Bytes>(certificatesInBundle(platform::Bundle::libraryBundle()));
    });
    return *certificates;
}

std::set<platform::Bytes> TRVSecurityPolicy::certificatesInBundle(
    const std::shared_ptr<const platform::Bundle>& bundle) {
    std::set<platform::Bytes> certificates;
    if (!bundle) {
        return certificates;
    }
    for (const auto& path : bundle->pathsForResourcesOfType("cer")) {
        // A file that can't be read is skipped without an error, and two files of equal contents
        // give one entry.
        if (auto contents = platform::readFile(path)) {
            certificates.insert(std::move(*contents));
        }
    }
    return certificates;
}

// Pins and keys must change together: public key mode compares only the keys, certificate mode
// only the pins.
void TRVSecurityPolicy::setPinnedCertificates(std::set<platform::Bytes> pinnedCertificates) {
    pinnedCertificates_ = std::move(pinnedCertificates);
    pinnedPublicKeys_.clear();
    for (const auto& der : pinnedCertificates_) {
        auto key = decodedPin(der).key;
        // Keys are compared by value, not by pointer. Three pins of which two carry the same key
        // give two entries.
        if (key && std::none_of(pinnedPublicKeys_.begin(), pinnedPublicKeys_.end(),
                                [&](const platform::PublicKeyPtr& known) { return *known == *key; })) {
            pinnedPublicKeys_.push_back(std::move(key));
        }
    }
}

// Refuses a setup that contradicts itself: checking a host name while accepting invalid
// certificates, with no pin to decide instead. With a domain and both flags set, public key mode
// with one pin passes, while the same mode with no pins, or mode none, is refused. Without a
// domain the answer is always true.
bool TRVSecurityPolicy::canEvaluateServerTrust(const std::optional<std::string>& domain) const {
    return !(domain && allowInvalidCertificates_ && validatesDomainName_ &&
             (SSLPinningMode_ == TRVSSLPinningMode::TRVSSLPinningModeNone || pinnedCertificates_.empty()));
}

std::vector<platform::TrustPolicy> TRVSecurityPolicy::getPoliciesforDomain(
    const std::optional<std::string>& domain) const {
    if (validatesDomainName_) {
        return {platform::TrustPolicy::ssl(domain)};
    }
    // The basic X.509 policy takes no domain, so the host name plays no part in the evaluation.
    return {platform::TrustPolicy::basicX509()};
}

bool TRVSecurityPolicy::evaluateServerTrust(const platform::ServerTrustPtr& serverTrust,
                                            const std::optional<std::string>& domain) const {
    if (!serverTrust || !canEvaluateServerTrust(domain)) {
        return false;
    }
    // Must come before any evaluation below, because the policies decide whether the host name
    // counts.
    serverTrust->setPolicies(getPoliciesforDomain(domain));
    if (SSLPinningMode_ == TRVSSLPinningMode::TRVSSLPinningModeNone) {
        // When invalid certificates are allowed, the platform's evaluation is not even run in this
        // mode.
        return allowInvalidCertificates_ || TRVServerTrustIsValid(serverTrust);
    }
    // With invalid certificates allowed, a failed evaluation is not final: the pins decide below.
    if (!TRVServerTrustIsValid(serverTrust) && !allowInvalidCertificates_) {
        return false;
    }
    switch (SSLPinningMode_) {
        case TRVSSLPinningMode::TRVSSLPinningModePublicKey:
            return isSSLPinningModePublicKey(serverTrust);
        case TRVSSLPinningMode::TRVSSLPinningModeCertificate:
            return isSSLPinningModeCertificate(serverTrust);
        default:
            // Reached for a mode outside the enum, which initWithCoder() can produce because it
            // casts the stored number unchecked. Such a policy accepts nothing.
            return false;
    }
}

// Makes the pins the anchors and evaluates again, so the chain has to lead to a pin.
// allowInvalidCertificates_ does not waive this second evaluation, but it lets a self-signed
// server get this far and pass when its own certificate is pinned.
bool TRVSecurityPolicy::isSSLPinningModeCertificate(const platform::ServerTrustPtr& serverTrust) const {
    std::vector<platform::CertificatePtr> anchors;
    for (const auto& der : pinnedCertificates_) {
        if (auto certificate = decodedPin(der).certificate) {
            anchors.push_back(std::move(certificate));
        }
    }
    serverTrust->setAnchorCertificates(std::move(anchors));
    if (!TRVServerTrustIsValid(serverTrust)) {
        return false;
    }
    const auto chain = serverTrust->certificates();
    // Matches exact DER bytes, so a certificate reissued with the same key no longer matches,
    // unlike in public key mode. The search starts at the chain's far end; the direction doesn't
    // change the answer.
    return std::any_of(chain.rbegin(), chain.rend(), [&](const platform::CertificatePtr& certificate) {
        return certificate && pinnedCertificates_.contains(certificate->der());
    });
}

// Counts matching pairs of chain key and pinned key, and one is enough. In a chain of three where
// only the middle key is pinned, the count is 1 and the result true. It evaluates nothing itself;
// evaluateServerTrust() does that beforehand.
bool TRVSecurityPolicy::isSSLPinningModePublicKey(const platform::ServerTrustPtr& serverTrust) const {
    std::size_t matches = 0;
    for (const auto& certificate : serverTrust->certificates()) {
        const auto key = publicKeyOf(certificate);
        if (!key) {
            continue;
        }
        matches += static_cast<std::size_t>(
            std::count_if(pinnedPublicKeys_.begin(), pinnedPublicKeys_.end(),
                          [&](const platform::PublicKeyPtr& pinned) { return *pinned == *key; }));
    }
    return matches > 0;
}

std::shared_ptr<TRVSecurityPolicy> TRVSecurityPolicy::copy() const {
    auto policy = std::make_shared<TRVSecurityPolicy>();
    policy->setSSLPinningMode(SSLPinningMode_);
    policy->setAllowInvalidCertificates(allowInvalidCertificates_);
    policy->setValidatesDomainName(validatesDomainName_);
    // The setter derives the keys again, so they need no copying of their own.
    policy->setPinnedCertificates(pinnedCertificates_);
    return policy;
}

void TRVSecurityPolicy::encodeWithCoder(platform::Coder& coder) const {
    coder.encode(kModeKey, static_cast<std::uint64_t>(SSLPinningMode_));
    coder.encode(kAllowInvalidKey, allowInvalidCertificates_);
    coder.encode(kValidatesDomainKey, validatesDomainName_);
    // The public keys are left out because initWithCoder() rebuilds them from the pins.
    coder.encodeDataArray(kPinnedCertificatesKey,
                          std::vector<platform::Bytes>(pinnedCertificates_.begin(), pinnedCertificates_.end()));
}

// Starts from a default policy and overwrites only what the archive holds. An archive with nothing
// but mode 1 gives a public key policy without pins, which matches no chain.
std::shared_ptr<TRVSecurityPolicy> TRVSecurityPolicy::initWithCoder(const platform::Coder& coder) {
    auto policy = std::make_shared<TRVSecurityPolicy>();
    if (const auto mode = coder.decodeInteger(kModeKey)) {
        policy->setSSLPinningMode(static_cast<TRVSSLPinningMode>(static_cast<std::uint64_t>(*mode)));
    }
    if (const auto allow = coder.decodeBool(kAllowInvalidKey)) {
        policy->setAllowInvalidCertificates(*allow);
    }
    if (const auto validates = coder.decodeBool(kValidatesDomainKey)) {
        policy->setValidatesDomainName(*validates);
    }
    if (auto pins = coder.decodeDataArray(kPinnedCertificatesKey)) {
        policy->setPinnedCertificates(std::set<platform::Bytes>(pins->begin(), pins->end()));
    }
    return policy;
}
