/*
 * Builds a small certificate hierarchy in memory and issues further server certificates from it.
 * makeCertificate() turns a Profile and a key into a signed certificate, and encode() exports it
 * as DER and PEM. The PKI object keeps only these encoded forms, so the issuers are parsed back
 * from PEM before they sign. generate() therefore has to make the root first, then the
 * intermediate, and only then call issue().
 */
#include "sandbox/PKI.h"

#include "sandbox/OpenSSLHandles.h"

#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <fstream>
#include <future>
#include <optional>
#include <stdexcept>

namespace sandbox {
namespace {

constexpr int kRSABits = 2048;

// Handles "RSA" with a key size and treats other types as elliptic-curve, giving them the P-256
// group. The checks use <= 0 because OpenSSL reports some failures as negative values.
ossl::KeyPtr generateKey(const char* type) {
    const bool rsa = std::string_view(type) == "RSA";
    ossl::KeyContextPtr context(EVP_PKEY_CTX_new_from_name(nullptr, type, nullptr));
    if (!context || EVP_PKEY_keygen_init(context.get()) <= 0 ||
        (rsa ? EVP_PKEY_CTX_set_rsa_keygen_bits(context.get(), kRSABits)
             : EVP_PKEY_CTX_set_group_name(context.get(), "P-256")) <= 0) {
        ossl::fail("preparing key generation");
    }
    // Must start as null: EVP_PKEY_generate allocates a key only then, and fills an existing one
    // otherwise.
    EVP_PKEY* key = nullptr;
    if (EVP_PKEY_generate(context.get(), &key) <= 0) {
        ossl::fail("generating a key");
    }
    return ossl::KeyPtr(key);
}

ossl::KeyPtr generateRSAKey() { return generateKey("RSA"); }
// CA keys sign only; P-256 makes them in a millisecond where RSA takes a
// few hundred.
ossl::KeyPtr generateCAKey() { return generateKey("EC"); }

// Edits the name in place; given a certificate's own subject name, there is nothing to set back
// afterwards.
void setName(X509_NAME* name, const std::string& commonName) {
    const auto add = [name](const char* field, const std::string& value) {
        if (X509_NAME_add_entry_by_txt(name, field, MBSTRING_UTF8,
                                       reinterpret_cast<const unsigned char*>(value.c_str()), -1, -1, 0) != 1) {
            ossl::fail("setting a certificate name");
        }
    };
    add("O", "TRQ Sandbox");
    add("CN", commonName);
}

// Builds the extension from OpenSSL's configuration syntax. The context supplies the keys that
// "hash" and "keyid" refer to, so `cert` must already have its public key and `issuer` its subject
// key identifier. X509_add_ext stores a copy, and the handle frees the original.
void addExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX context;
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    ossl::ExtensionPtr extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str()));
    if (!extension || X509_add_ext(cert, extension.get(), -1) != 1) {
        ossl::fail("adding certificate extension " + value);
    }
}

// What differs between certificates. A set caPathLength makes a CA, and then keyUsage is not
// consulted. Both validity times are offsets from now; the default start of -24 hours makes a
// certificate valid on clocks up to a day behind.
struct Profile {
    std::string commonName{};
    std::optional<int> caPathLength{};  // set for a CA
    std::vector<std::string> dnsNames{};
    std::vector<std::string> ipAddresses{};
    bool serverAuth = false;
    bool keyUsage = true;
    std::chrono::seconds validFrom = std::chrono::hours(-24);
    std::chrono::seconds validUntil = std::chrono::hours(24 * 30);
};

IssuedCertificate encode(X509* cert, EVP_PKEY* key) {
    IssuedCertificate out;
    // The first call, with null, only measures; the second writes and moves the pointer past the
    // end, hence the separate cursor.
    const int derLength = i2d_X509(cert, nullptr);
    if (derLength <= 0) {
        ossl::fail("encoding a certificate");
    }
    out.der.resize(static_cast<std::size_t>(derLength));
    unsigned char* cursor = out.der.data();
    i2d_X509(cert, &cursor);

    // Encodes the public key together with its algorithm identifier, not the bare key bits.
    const int keyLength = i2d_PUBKEY(key, nullptr);
    if (keyLength <= 0) {
        ossl::fail("encoding a public key");
    }
    out.publicKeyDER.resize(static_cast<std::size_t>(keyLength));
    cursor = out.publicKeyDER.data();
    i2d_PUBKEY(key, &cursor);

    ossl::BioPtr certBio(BIO_new(BIO_s_mem()));
    ossl::BioPtr keyBio(BIO_new(BIO_s_mem()));
    // With no cipher given, the private key is written unencrypted.
    if (!certBio || !keyBio || PEM_write_bio_X509(certBio.get(), cert) != 1 ||
        PEM_write_bio_PrivateKey(keyBio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1) {
        ossl::fail("writing PEM");
    }
    out.pem = ossl::drain(certBio.get());
    out.privateKeyPEM = ossl::drain(keyBio.get());
    return out;
}

// Makes a certificate for `key` from `profile`, signed by `issuerKey` as
// `issuer`, or self-signed when `issuer` is null.
IssuedCertificate makeCertificate(const Profile& profile, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey) {
    ossl::X509Ptr cert(X509_new());
    ossl::BignumPtr serial(BN_new());
    // 127 random bits fit in 16 bytes with the top bit clear, so the serial number is never
    // negative and needs no extra sign byte. The validity offsets are seconds: -24 hours becomes
    // -86400.
    if (!cert || !serial || X509_set_version(cert.get(), X509_VERSION_3) != 1 ||
        BN_rand(serial.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1 ||
        BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get())) == nullptr ||
        X509_gmtime_adj(X509_getm_notBefore(cert.get()), static_cast<long>(profile.validFrom.count())) == nullptr ||
        X509_gmtime_adj(X509_getm_notAfter(cert.get()), static_cast<long>(profile.validUntil.count())) == nullptr ||
        X509_set_pubkey(cert.get(), key) != 1) {
        ossl::fail("filling a certificate");
    }
    setName(X509_get_subject_name(cert.get()), profile.commonName);
    // A self-signed certificate is its own signer, so its subject must be set before it is copied
    // as the issuer name.
    X509* signer = issuer != nullptr ? issuer : cert.get();
    if (X509_set_issuer_name(cert.get(), X509_get_subject_name(signer)) != 1) {
        ossl::fail("setting the issuer name");
    }

    // Goes into every certificate made here, so "keyid:always" below finds an identifier in the
    // issuer.
    addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    if (issuer != nullptr) {
        addExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
    }
    // The path length limits the CAs below this one: the root's 1 allows the intermediate, whose 0
    // allows leaf certificates only.
    if (profile.caPathLength) {
        addExtension(cert.get(), signer, NID_basic_constraints,
                     "critical,CA:TRUE,pathlen:" + std::to_string(*profile.caPathLength));
        addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        if (profile.keyUsage) {
            addExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        }
    }
    std::string altNames;
    for (const auto& dns : profile.dnsNames) {
        altNames += (altNames.empty() ? "DNS:" : ",DNS:") + dns;
    }
    for (const auto& ip : profile.ipAddresses) {
        altNames += (altNames.empty() ? "IP:" : ",IP:") + ip;
    }
    if (!altNames.empty()) {
        addExtension(cert.get(), signer, NID_subject_alt_name, altNames);
    }
    if (profile.serverAuth) {
        addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    }

    // Signing comes last because the signature covers all the fields and extensions above.
    // X509_sign returns the signature's size, not 1.
    if (X509_sign(cert.get(), issuerKey, EVP_sha256()) <= 0) {
        ossl::fail("signing a certificate");
    }
    return encode(cert.get(), key);
}

}  // namespace

// Starts the RSA keys on their own threads and collects each where it is needed; a failure in a
// thread is rethrown by that future's get(). If something throws earlier, the futures' destructors
// still wait for their threads.
PKI PKI::generate() {
    PKI pki;
    // The RSA keys take most of the time: make them side by side.
    auto serverKey = std::async(std::launch::async, generateRSAKey);
    auto unrelatedKeyPending = std::async(std::launch::async, generateRSAKey);
    auto walletEncryptionKey = std::async(std::launch::async, generateRSAKey);
    // The CA keys are made on the calling thread while the RSA threads run.
    const ossl::KeyPtr rootKey = generateCAKey();
    const ossl::KeyPtr intermediateKey = generateCAKey();

    pki.root_ = makeCertificate(
        Profile{.commonName = "TRQ Sandbox Root CA", .caPathLength = 1, .validUntil = std::chrono::hours(24 * 365)},
        rootKey.get(), nullptr, rootKey.get());
    // makeCertificate() returns only encoded data, while signing the next certificates needs the
    // root as an X509 object.
    const ossl::BioPtr rootBio = ossl::readBio(pki.root_.pem);
    const ossl::X509Ptr root = ossl::readCertificate(rootBio.get());
    if (!root) {
        ossl::fail("reading back the root CA");
    }
    pki.intermediate_ = makeCertificate(
        Profile{
            .commonName = "TRQ Sandbox Intermediate CA", .caPathLength = 0, .validUntil = std::chrono::hours(24 * 365)},
        intermediateKey.get(), root.get(), rootKey.get());
    // issue() reads intermediate_, so that must be set by now. The first get() waits and yields
    // the owning handle, a temporary that lasts until the whole statement ends; the second lends
    // its raw pointer to the call.
    pki.server_ = pki.issue(
        CertificateRequest{.commonName = "localhost", .dnsNames = {"localhost"}, .ipAddresses = {"127.0.0.1"}},
        serverKey.get().get());
    // Straight from the root: the device keeps this certificate alone, without
    // its chain, and checks it alone against the trusted roots.
    pki.walletEncryption_ = makeCertificate(Profile{.commonName = "TRQ Sandbox Wallet Encryption"},
                                            walletEncryptionKey.get().get(), root.get(), rootKey.get());
    // Kept in a named handle because the key is both certified and signing, and a future gives up
    // its value only once.
    const ossl::KeyPtr unrelatedKey = unrelatedKeyPending.get();
    // No key usage: OpenSSL only counts a self-signed certificate as its own
    // issuer when it may sign certificates or says nothing about it.
    pki.unrelated_ = makeCertificate(Profile{.commonName = "TRQ Sandbox Unrelated",
                                             .dnsNames = {"localhost"},
                                             .ipAddresses = {"127.0.0.1"},
                                             .serverAuth = true,
                                             .keyUsage = false},
                                     unrelatedKey.get(), nullptr, unrelatedKey.get());
    return pki;
}

// Makes a new RSA key for each call. The handle is freed on return, but the key lives on as PEM in
// the result.
IssuedCertificate PKI::issue(const CertificateRequest& request) const {
    const ossl::KeyPtr key = generateRSAKey();
    return issue(request, key.get());
}

// Only borrows `key`, which must hold a private key because encode() writes it out.
IssuedCertificate PKI::issue(const CertificateRequest& request, EVP_PKEY* key) const {
    const ossl::BioPtr certBio = ossl::readBio(intermediate_.pem);
    const ossl::X509Ptr issuer = ossl::readCertificate(certBio.get());
    const ossl::BioPtr keyBio = ossl::readBio(intermediate_.privateKeyPEM);
    const ossl::KeyPtr issuerKey(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr));
    if (!issuer || !issuerKey) {
        ossl::fail("reading the intermediate CA");
    }
    // caPathLength stays unset and keyUsage true, so the result is a leaf whatever the request
    // says.
    return makeCertificate(Profile{.commonName = request.commonName,
                                   .dnsNames = request.dnsNames,
                                   .ipAddresses = request.ipAddresses,
                                   .serverAuth = request.serverAuth,
                                   .validFrom = request.validFrom,
                                   .validUntil = request.validUntil},
                           key, issuer.get(), issuerKey.get());
}

// TLS expects the leaf first, then its issuer. The root is left out because a client must already
// hold it to trust it.
std::string PKI::serverChainPEM() const { return server_.pem + intermediate_.pem; }

Credentials PKI::serverCredentials() const { return Credentials{serverChainPEM(), server_.privateKeyPEM}; }

Credentials PKI::unrelatedCredentials() const { return Credentials{unrelated_.pem, unrelated_.privateKeyPEM}; }

std::filesystem::path PKI::writeCertificateFile(const std::filesystem::path& folder, std::string_view name,
                                                const IssuedCertificate& certificate) {
    // The name must be a single path component: a '/' could lead out of `folder`, and a NUL would
    // cut the path short in the system call. "root" becomes "root.cer".
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos) {
        throw std::invalid_argument("sandbox: unusable certificate file name");
    }
    std::filesystem::path path = folder / (std::string(name) + ".cer");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(certificate.der.data()),
              static_cast<std::streamsize>(certificate.der.size()));
    // Closing flushes the buffer, so the check below also catches late write errors such as a full
    // disk. A failed open shows up there too, since the stream stays in its failed state.
    out.close();
    if (!out) {
        throw std::runtime_error("sandbox: cannot write " + path.string());
    }
    return path;
}

}  // namespace sandbox
