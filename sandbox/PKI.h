// A throw-away public-key infrastructure made in memory for loopback TLS:
// a root CA, an intermediate CA signed by it, a server certificate for
// "localhost" and 127.0.0.1 signed by the intermediate, the wallet's
// encryption certificate (signed by the root itself, as a device checks it
// without a chain; no server use), and an unrelated self-signed certificate
// that no pin or trust anchor of the others matches.
//
// Leaf and unrelated keys are RSA 2048, the CAs' keys EC P-256. Generating
// takes a few hundred milliseconds, so make one PKI per process and share it. A PKI holds only PEM/DER bytes:
// copies are independent and every member function may be called from any
// thread at the same time.
#pragma once

#include "sandbox/Credentials.h"

#include <openssl/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace sandbox {

struct IssuedCertificate {
    std::vector<std::uint8_t> der;           // the certificate, DER
    std::string pem;                         // the certificate, PEM
    std::vector<std::uint8_t> publicKeyDER;  // its SubjectPublicKeyInfo, DER
    std::string privateKeyPEM;               // PKCS#8 PEM of its key
};

// A leaf certificate to issue from the intermediate CA.
struct CertificateRequest {
    std::string commonName{};
    std::vector<std::string> dnsNames{};     // subjectAltName DNS entries
    std::vector<std::string> ipAddresses{};  // subjectAltName IP entries
    bool serverAuth = true;                  // adds the serverAuth extended key usage
    // Validity relative to now; a negative `validUntil` makes an expired one.
    std::chrono::seconds validFrom = std::chrono::hours(-24);
    std::chrono::seconds validUntil = std::chrono::hours(24 * 30);
};

class PKI {
public:
    // Makes fresh keys and certificates. Throws std::runtime_error when
    // OpenSSL fails.
    static PKI generate();

    const IssuedCertificate& rootCA() const { return root_; }
    const IssuedCertificate& intermediateCA() const { return intermediate_; }
    const IssuedCertificate& server() const { return server_; }
    const IssuedCertificate& unrelated() const { return unrelated_; }
    // The certificate whose public key wraps the keys of sealed request
    // bodies; its private key opens them.
    const IssuedCertificate& walletEncryption() const { return walletEncryption_; }

    // The leaf followed by the intermediate, as a server sends them.
    std::string serverChainPEM() const;
    // The root, for a client's trust anchors.
    const std::string& caPEM() const { return root_.pem; }

    Credentials serverCredentials() const;
    // The unrelated certificate serving as its own chain: a server no client
    // of this PKI trusts.
    Credentials unrelatedCredentials() const;

    // Issues another leaf from the intermediate with a fresh RSA 2048 key.
    // Throws std::runtime_error when OpenSSL fails or an IP address is malformed.
    IssuedCertificate issue(const CertificateRequest& request) const;

    // Writes `certificate`'s DER to "<folder>/<name>.cer" and returns that path.
    // Throws std::invalid_argument when `name` is empty, "." or "..", or holds
    // a '/', std::runtime_error when the file cannot be written.
    static std::filesystem::path writeCertificateFile(const std::filesystem::path& folder, std::string_view name,
                                                      const IssuedCertificate& certificate);

private:
    PKI() = default;
    IssuedCertificate issue(const CertificateRequest& request, EVP_PKEY* key) const;

    IssuedCertificate root_;
    IssuedCertificate intermediate_;
    IssuedCertificate server_;
    IssuedCertificate unrelated_;
    IssuedCertificate walletEncryption_;
};

}  // namespace sandbox
