// An X.509 certificate as the platform's certificate objects hold one: made
// from DER bytes, which it keeps exactly as given, with its public key and a
// short subject summary.
//
// Immutable once made; a const Certificate may be shared between threads.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/Bytes.h"
#include "platform/security/PublicKey.h"

struct x509_st;

namespace platform {

class Certificate {
    struct ConstructorTag {
        explicit ConstructorTag() = default;
    };

public:
    // The certificate encoded by `der`; nullptr when the bytes are not one
    // DER certificate (trailing bytes count as not one).
    static std::shared_ptr<const Certificate> fromDER(const Bytes& der);

    // The first certificate of a PEM text; nullptr when there is none.
    static std::shared_ptr<const Certificate> fromPEM(std::string_view pem);

    // A certificate sharing the OpenSSL certificate `certificate` (its
    // reference count is raised), for the platform layer's TLS code; nullptr
    // for null or unencodable input.
    static std::shared_ptr<const Certificate> fromHandle(x509_st* certificate);

    // A certificate of its own with the DER of `certificate`, sharing no
    // OpenSSL object with it: for certificates that OpenSSL goes on using on
    // another thread, such as a TLS connection's peer chain. nullptr for null
    // or unencodable input.
    static std::shared_ptr<const Certificate> copyOf(x509_st* certificate);

    Certificate(ConstructorTag, x509_st* certificate, Bytes der);
    ~Certificate();
    Certificate(const Certificate&) = delete;
    Certificate& operator=(const Certificate&) = delete;

    // The DER bytes the certificate was made from.
    const Bytes& der() const { return der_; }

    // The subject's public key; nullptr when it is of a kind OpenSSL cannot
    // read.
    std::shared_ptr<const PublicKey> publicKey() const;

    // The subject's common name; when it has none, the first organizational
    // unit or organization; else "" (the platform's subject summary).
    std::string subjectSummary() const;
    // The whole subject and issuer names, one line each ("CN=a, O=b").
    std::string subjectName() const;
    std::string issuerName() const;

    // The OpenSSL certificate, owned by this object; for the platform
    // layer's trust and TLS code. Must not be freed or changed.
    x509_st* handle() const { return certificate_; }

    // Same DER bytes.
    bool operator==(const Certificate& other) const { return der_ == other.der_; }

private:
    x509_st* certificate_;
    Bytes der_;
};

using CertificatePtr = std::shared_ptr<const Certificate>;

}  // namespace platform
