// A trust object: a certificate chain (leaf first, the others in any order
// as untrusted intermediates), the policies to evaluate it with and the
// anchors to evaluate it against, as the platform's trust objects hold them.
// Evaluation verifies the chain with OpenSSL.
//
// Default anchors are the system roots (OpenSSL's default verify paths, so
// SSL_CERT_FILE and SSL_CERT_DIR count) plus, in tests, the anchors of
// TrustAnchorsForTesting. Anchors need not be self-signed: any anchor
// found on the chain ends it as trusted, as the platform does.
//
// Thread-safety: every member may be called from any thread; a trust is
// guarded by its own lock, and the chain and key it reports reflect the
// latest evaluation.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/security/Certificate.h"
#include "platform/security/PublicKey.h"
#include "platform/security/TrustPolicy.h"

namespace platform {

// The platform's trust results, with its values. proceed and unspecified
// both mean trusted (evaluate() gives unspecified for a chain that is).
enum class TrustResult {
    invalid = 0,  // not evaluated, or the evaluation could not run
    proceed = 1,
    confirm = 2,
    deny = 3,
    unspecified = 4,              // trusted
    recoverableTrustFailure = 5,  // untrusted anchor, expired, wrong host, wrong usage ...
    fatalTrustFailure = 6,        // bad signature, malformed or revoked certificate
    otherError = 7,
};

// True for proceed and unspecified.
inline bool isTrusted(TrustResult result) {
    return result == TrustResult::proceed || result == TrustResult::unspecified;
}

class ServerTrust {
    struct ConstructorTag {
        explicit ConstructorTag() = default;
    };

public:
    // A trust of `chain` (leaf first) with `policies` (none means basic
    // X.509). nullptr when the chain is empty or holds a null certificate.
    static std::shared_ptr<ServerTrust> create(std::vector<CertificatePtr> chain, std::vector<TrustPolicy> policies);
    static std::shared_ptr<ServerTrust> create(std::vector<CertificatePtr> chain, TrustPolicy policy) {
        return create(std::move(chain), std::vector<TrustPolicy>{std::move(policy)});
    }

    ServerTrust(ConstructorTag, std::vector<CertificatePtr> chain, std::vector<TrustPolicy> policies);
    ServerTrust(const ServerTrust&) = delete;
    ServerTrust& operator=(const ServerTrust&) = delete;

    // Replaces the policies (none means basic X.509); the next look at the
    // chain or result evaluates again.
    void setPolicies(std::vector<TrustPolicy> policies);
    std::vector<TrustPolicy> policies() const;

    // Makes `anchors` the trust's own anchors and, as the platform does,
    // the only ones (see setAnchorCertificatesOnly). Null entries are
    // skipped. An empty list leaves no anchor at all while anchors-only is on.
    void setAnchorCertificates(std::vector<CertificatePtr> anchors);
    // With false, the default anchors count as well as the trust's own.
    void setAnchorCertificatesOnly(bool anchorsOnly);

    // Evaluates the chain under the policies and anchors and returns the
    // result; evaluating twice without changes gives the same answer.
    // invalid only when the evaluation could not run (out of memory).
    TrustResult evaluate();
    // Sets `policy` as the only policy, then evaluates.
    TrustResult evaluate(const TrustPolicy& policy);
    // The platform's evaluate-with-error form: true when trusted; otherwise
    // false and, when `reason` is given, OpenSSL's text of the failure.
    bool evaluateWithError(std::string* reason = nullptr);

    // The chain the latest evaluation built (leaf first, ending at the anchor
    // when it reached one; evaluating first when the trust has changed
    // since); on failure, as far as verification got, else the chain as given.
    std::size_t certificateCount();
    // nullptr when `index` is out of range.
    CertificatePtr certificateAtIndex(std::size_t index);
    std::vector<CertificatePtr> certificates();

    // The certificates as given at creation, leaf first.
    const std::vector<CertificatePtr>& presentedCertificates() const { return presented_; }

    // The leaf's public key, whatever the evaluation's result; nullptr when
    // its key cannot be read.
    PublicKeyPtr copyPublicKey() const;

private:
    // REQUIRES: mutex_ held.
    void evaluateLocked();

    const std::vector<CertificatePtr> presented_;
    mutable std::mutex mutex_;
    std::vector<TrustPolicy> policies_;
    std::vector<CertificatePtr> anchors_;
    bool hasOwnAnchors_ = false;
    bool anchorsOnly_ = false;
    bool evaluated_ = false;
    TrustResult result_ = TrustResult::invalid;
    std::string failureReason_;
    std::vector<CertificatePtr> builtChain_;
};

using ServerTrustPtr = std::shared_ptr<ServerTrust>;

}  // namespace platform
