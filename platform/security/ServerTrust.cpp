#include "platform/security/ServerTrust.h"

#include "platform/security/testing/TrustAnchorsForTesting.h"

#include <arpa/inet.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cctype>
#include <mutex>

namespace platform {

namespace {

// OpenSSL frees its global tables from an exit handler unless told not to
// before its first use, while evaluations and TLS on detached worker threads
// may still be running. Set before main, ahead of any other OpenSSL call.
[[maybe_unused]] const bool cryptoOutlivesExit = OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;

using StorePtr = std::shared_ptr<X509_STORE>;

StorePtr newStore() {
    X509_STORE* store = X509_STORE_new();
    if (store == nullptr) {
        return nullptr;
    }
    return StorePtr(store, X509_STORE_free);
}

void addAnchors(X509_STORE* store, const std::vector<CertificatePtr>& anchors) {
    for (const auto& anchor : anchors) {
        // Fails only for a duplicate, which changes nothing.
        X509_STORE_add_cert(store, anchor->handle());
    }
    ERR_clear_error();
}

// The system roots plus the installed additional anchors. The store is built
// once per change of the additional anchors and then shared: OpenSSL locks a
// store internally, so evaluations may use it at the same time.
class DefaultAnchors {
public:
    static DefaultAnchors& shared() {
        // Never destroyed: evaluations may still run while the process exits.
        static DefaultAnchors* anchors = new DefaultAnchors;
        return *anchors;
    }

    void setAdditional(std::vector<CertificatePtr> anchors) {
        std::lock_guard lock(mutex_);
        additional_ = std::move(anchors);
        store_.reset();
    }

    std::vector<CertificatePtr> additional() {
        std::lock_guard lock(mutex_);
        return additional_;
    }

    StorePtr store() {
        std::lock_guard lock(mutex_);
        if (!store_) {
            store_ = build(additional_);
        }
        return store_;
    }

    // A fresh store of the defaults, for a trust adding anchors of its own.
    StorePtr freshStore() { return build(additional()); }

private:
    static StorePtr build(const std::vector<CertificatePtr>& additional) {
        StorePtr store = newStore();
        if (!store) {
            return nullptr;
        }
        // The system bundle file and the hashed certificate folder, as the
        // default paths have them, without the default certificate store:
        // that one scans the whole folder at every look-up that misses,
        // which is every evaluation of a chain with an intermediate.
        if (X509_LOOKUP* file = X509_STORE_add_lookup(store.get(), X509_LOOKUP_file())) {
            X509_LOOKUP_load_file(file, nullptr, X509_FILETYPE_DEFAULT);
        }
        if (X509_LOOKUP* folder = X509_STORE_add_lookup(store.get(), X509_LOOKUP_hash_dir())) {
            X509_LOOKUP_add_dir(folder, nullptr, X509_FILETYPE_DEFAULT);
        }
        ERR_clear_error();  // a missing system bundle leaves only the additional anchors
        addAnchors(store.get(), additional);
        return store;
    }

    std::mutex mutex_;
    std::vector<CertificatePtr> additional_;
    StorePtr store_;
};

bool isIPAddress(const std::string& host) {
    unsigned char buffer[16];
    return inet_pton(AF_INET, host.c_str(), buffer) == 1 || inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

TrustResult resultForError(int error) {
    switch (error) {
        case X509_V_ERR_CERT_SIGNATURE_FAILURE:
        case X509_V_ERR_CRL_SIGNATURE_FAILURE:
        case X509_V_ERR_CERT_REVOKED:
        case X509_V_ERR_UNABLE_TO_DECRYPT_CERT_SIGNATURE:
        case X509_V_ERR_UNABLE_TO_DECODE_ISSUER_PUBLIC_KEY:
        case X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD:
        case X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD:
            return TrustResult::fatalTrustFailure;
        default:
            return TrustResult::recoverableTrustFailure;
    }
}

struct Verification {
    TrustResult result = TrustResult::invalid;
    std::string reason;
    std::vector<CertificatePtr> chain;
};

// Chain building writes caches inside the certificates it looks at, and the
// same certificates (the system roots, shared anchors and pins) take part in
// evaluations on several threads at once: one evaluation runs at a time.
std::mutex& verificationMutex() {
    static auto* mutex = new std::mutex();
    return *mutex;
}

Verification verify(X509_STORE* store, const std::vector<CertificatePtr>& presented, const TrustPolicy& policy) {
    std::lock_guard serial(verificationMutex());
    Verification outcome;
    std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> context(X509_STORE_CTX_new(), X509_STORE_CTX_free);
    std::unique_ptr<STACK_OF(X509), void (*)(STACK_OF(X509)*)> untrusted(
        sk_X509_new_null(), [](STACK_OF(X509) * stack) { sk_X509_free(stack); });
    if (!context || !untrusted) {
        outcome.reason = "out of memory";
        return outcome;
    }
    for (std::size_t i = 1; i < presented.size(); ++i) {
        sk_X509_push(untrusted.get(), presented[i]->handle());
    }
    if (X509_STORE_CTX_init(context.get(), store, presented.front()->handle(), untrusted.get()) != 1) {
        outcome.reason = "cannot start verification";
        return outcome;
    }
    X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(context.get());
    // Any anchor on the chain ends it as trusted, self-signed or not.
    X509_VERIFY_PARAM_set_flags(param, X509_V_FLAG_PARTIAL_CHAIN);
    if (policy.kind() == TrustPolicy::Kind::ssl) {
        X509_STORE_CTX_set_purpose(context.get(), X509_PURPOSE_SSL_SERVER);
        if (policy.host() && !policy.host()->empty()) {
            std::string host = *policy.host();
            if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
                host = host.substr(1, host.size() - 2);
            }
            if (!host.empty() && host.back() == '.') {
                host.pop_back();
            }
            std::transform(host.begin(), host.end(), host.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            // An empty name would switch the check off rather than fail it.
            int set = host.empty()        ? 0
                      : isIPAddress(host) ? X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str())
                                          : X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size());
            X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
            if (set != 1) {
                outcome.result = TrustResult::recoverableTrustFailure;
                outcome.reason = "host name cannot be checked";
                return outcome;
            }
        }
    }
    int verified = X509_verify_cert(context.get());
    if (STACK_OF(X509)* chain = X509_STORE_CTX_get0_chain(context.get())) {
        for (int i = 0; i < sk_X509_num(chain); ++i) {
            if (auto certificate = Certificate::fromHandle(sk_X509_value(chain, i))) {
                outcome.chain.push_back(std::move(certificate));
            }
        }
    }
    if (verified == 1) {
        outcome.result = TrustResult::unspecified;
    } else if (verified == 0) {
        int error = X509_STORE_CTX_get_error(context.get());
        outcome.result = resultForError(error);
        outcome.reason = X509_verify_cert_error_string(error);
    } else {
        outcome.reason = "verification could not run";
    }
    return outcome;
}

}  // namespace

std::shared_ptr<ServerTrust> ServerTrust::create(std::vector<CertificatePtr> chain, std::vector<TrustPolicy> policies) {
    if (chain.empty() || std::any_of(chain.begin(), chain.end(), [](const auto& c) { return !c; })) {
        return nullptr;
    }
    return std::make_shared<ServerTrust>(ConstructorTag{}, std::move(chain), std::move(policies));
}

ServerTrust::ServerTrust(ConstructorTag, std::vector<CertificatePtr> chain, std::vector<TrustPolicy> policies)
    : presented_(std::move(chain)), policies_(std::move(policies)) {}

void ServerTrust::setPolicies(std::vector<TrustPolicy> policies) {
    std::lock_guard lock(mutex_);
    policies_ = std::move(policies);
    evaluated_ = false;
}

std::vector<TrustPolicy> ServerTrust::policies() const {
    std::lock_guard lock(mutex_);
    return policies_;
}

void ServerTrust::setAnchorCertificates(std::vector<CertificatePtr> anchors) {
    std::lock_guard lock(mutex_);
    anchors_.clear();
    for (auto& anchor : anchors) {
        if (anchor) {
            anchors_.push_back(std::move(anchor));
        }
    }
    hasOwnAnchors_ = true;
    anchorsOnly_ = true;
    evaluated_ = false;
}

void ServerTrust::setAnchorCertificatesOnly(bool anchorsOnly) {
    std::lock_guard lock(mutex_);
    anchorsOnly_ = anchorsOnly;
    evaluated_ = false;
}

void ServerTrust::evaluateLocked() {
    evaluated_ = true;
    result_ = TrustResult::invalid;
    failureReason_.clear();
    builtChain_.clear();

    StorePtr store;
    if (!hasOwnAnchors_) {
        store = DefaultAnchors::shared().store();
    } else {
        store = anchorsOnly_ ? newStore() : DefaultAnchors::shared().freshStore();
        if (store) {
            addAnchors(store.get(), anchors_);
        }
    }
    if (!store) {
        failureReason_ = "out of memory";
        return;
    }

    std::vector<TrustPolicy> policies = policies_;
    if (policies.empty()) {
        policies.push_back(TrustPolicy::basicX509());
    }
    // Every policy must hold; the first that fails gives the result.
    TrustResult result = TrustResult::unspecified;
    for (const auto& policy : policies) {
        Verification outcome = verify(store.get(), presented_, policy);
        if (builtChain_.empty() || !isTrusted(outcome.result)) {
            builtChain_ = std::move(outcome.chain);
        }
        if (!isTrusted(outcome.result)) {
            result = outcome.result;
            failureReason_ = std::move(outcome.reason);
            break;
        }
    }
    result_ = result;
    // Leaves nothing on this thread's OpenSSL error queue for TLS code to
    // misread later.
    ERR_clear_error();
}

TrustResult ServerTrust::evaluate() {
    std::lock_guard lock(mutex_);
    if (!evaluated_) {
        evaluateLocked();
    }
    return result_;
}

TrustResult ServerTrust::evaluate(const TrustPolicy& policy) {
    setPolicies({policy});
    return evaluate();
}

bool ServerTrust::evaluateWithError(std::string* reason) {
    std::lock_guard lock(mutex_);
    if (!evaluated_) {
        evaluateLocked();
    }
    bool trusted = isTrusted(result_);
    if (!trusted && reason != nullptr) {
        *reason = failureReason_.empty() ? std::string("trust evaluation failed") : failureReason_;
    }
    return trusted;
}

std::vector<CertificatePtr> ServerTrust::certificates() {
    std::lock_guard lock(mutex_);
    if (!evaluated_) {
        evaluateLocked();
    }
    return builtChain_.empty() ? presented_ : builtChain_;
}

std::size_t ServerTrust::certificateCount() { return certificates().size(); }

CertificatePtr ServerTrust::certificateAtIndex(std::size_t index) {
    auto chain = certificates();
    return index < chain.size() ? chain[index] : nullptr;
}

PublicKeyPtr ServerTrust::copyPublicKey() const { return presented_.front()->publicKey(); }

void TrustAnchorsForTesting::setAdditionalSystemAnchors(std::vector<CertificatePtr> anchors) {
    anchors.erase(std::remove(anchors.begin(), anchors.end(), nullptr), anchors.end());
    DefaultAnchors::shared().setAdditional(std::move(anchors));
}

std::vector<CertificatePtr> TrustAnchorsForTesting::additionalSystemAnchors() {
    return DefaultAnchors::shared().additional();
}

}  // namespace platform
