/*
 * Builds certificate objects from DER, PEM or an OpenSSL handle, and reads their names and public
 * key through OpenSSL. An object pairs one X509 reference, which it owns until its destructor,
 * with the DER bytes that equality compares. PEM input is parsed and then handed to fromHandle,
 * which encodes it to get those bytes; copyOf encodes too, but parses the result again through
 * fromDER to get a separate X509. Failures come back as null pointers or empty strings, not
 * exceptions.
 */
#include "platform/security/Certificate.h"

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>
#include <optional>

namespace platform {

namespace {

// Prints the name into a memory BIO and copies the text out. A null name and a failed print both
// give "", so callers cannot tell them from an empty name.
std::string nameToLine(const X509_NAME* name) {
    if (name == nullptr) {
        return {};
    }
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    // Clearing XN_FLAG_SPC_EQ gives "CN=a" instead of "CN = a"; clearing ASN1_STRFLGS_ESC_MSB
    // keeps non-ASCII letters as UTF-8 instead of backslash escapes.
    if (!bio || X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_ONELINE & ~XN_FLAG_SPC_EQ & ~ASN1_STRFLGS_ESC_MSB) < 0) {
        return {};
    }
    char* data = nullptr;
    // The pointer leads into the BIO's own buffer, so the text must be copied before the BIO is
    // freed on return.
    long length = BIO_get_mem_data(bio.get(), &data);
    return length > 0 ? std::string(data, static_cast<std::size_t>(length)) : std::string();
}

std::string firstEntry(const X509_NAME* name, int nid) {
    // Starting from -1 makes the search include entry 0; a negative result means the name has no
    // such entry.
    int index = X509_NAME_get_index_by_NID(name, nid, -1);
    if (index < 0) {
        return {};
    }
    const ASN1_STRING* value = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index));
    unsigned char* utf8 = nullptr;
    // Converts whatever ASN.1 string type the entry has to UTF-8 in a buffer OpenSSL allocates,
    // which has to go back through OPENSSL_free.
    int length = ASN1_STRING_to_UTF8(&utf8, value);
    if (length < 0) {
        return {};
    }
    std::string text(reinterpret_cast<const char*>(utf8), static_cast<std::size_t>(length));
    OPENSSL_free(utf8);
    return text;
}

// The DER encoding of `certificate`; nothing for null or unencodable input.
std::optional<Bytes> encoded(X509* certificate) {
    if (certificate == nullptr) {
        return std::nullopt;
    }
    // With no output buffer this call just measures; the second call writes and must report the
    // same length.
    const int length = i2d_X509(certificate, nullptr);
    if (length <= 0) {
        return std::nullopt;
    }
    Bytes der(static_cast<std::size_t>(length));
    // i2d_X509 moves the pointer it is given past the bytes written, so it gets a copy of the
    // buffer's start.
    unsigned char* out = der.data();
    if (i2d_X509(certificate, &out) != length) {
        return std::nullopt;
    }
    return der;
}

}  // namespace

std::shared_ptr<const Certificate> Certificate::fromDER(const Bytes& der) {
    if (der.empty()) {
        return nullptr;
    }
    const unsigned char* in = der.data();
    X509* certificate = d2i_X509(nullptr, &in, static_cast<long>(der.size()));
    if (certificate == nullptr) {
        return nullptr;
    }
    // d2i_X509 leaves `in` just after the certificate it parsed. For a 900-byte certificate in a
    // 904-byte buffer it stops at 900, which is not the end, so the input is refused.
    if (in != der.data() + der.size()) {
        X509_free(certificate);
        return nullptr;
    }
    return std::make_shared<const Certificate>(ConstructorTag{}, certificate, der);
}

std::shared_ptr<const Certificate> Certificate::fromPEM(std::string_view pem) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
    if (!bio) {
        return nullptr;
    }
    X509* certificate = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr);
    if (certificate == nullptr) {
        return nullptr;
    }
    // fromHandle takes a reference of its own, so the one from the PEM reader is released here
    // whether or not it succeeded.
    auto result = fromHandle(certificate);
    X509_free(certificate);
    return result;
}

std::shared_ptr<const Certificate> Certificate::fromHandle(x509_st* certificate) {
    std::optional<Bytes> der = encoded(certificate);
    if (!der) {
        return nullptr;
    }
    // Balances the X509_free in the destructor; the caller keeps its own reference. A null handle
    // has already been turned away by encoded().
    X509_up_ref(certificate);
    return std::make_shared<const Certificate>(ConstructorTag{}, certificate, std::move(*der));
}

std::shared_ptr<const Certificate> Certificate::copyOf(x509_st* certificate) {
    const std::optional<Bytes> der = encoded(certificate);
    return der ? fromDER(*der) : nullptr;
}

// Takes over one reference without raising the count, so a factory must hand in a reference it
// owns.
Certificate::Certificate(ConstructorTag, x509_st* certificate, Bytes der)
    : certificate_(certificate), der_(std::move(der)) {}

Certificate::~Certificate() { X509_free(certificate_); }

std::shared_ptr<const PublicKey> Certificate::publicKey() const {
    // get0 keeps the key owned by the certificate; fromHandle copies it out.
    return PublicKey::fromHandle(X509_get0_pubkey(certificate_));
}

std::string Certificate::subjectSummary() const {
    const X509_NAME* subject = X509_get_subject_name(certificate_);
    // The order is the order of preference. An entry that is present but empty counts as missing,
    // so the search moves on to the next kind.
    for (int nid : {NID_commonName, NID_organizationalUnitName, NID_organizationName}) {
        std::string value = firstEntry(subject, nid);
        if (!value.empty()) {
            return value;
        }
    }
    return {};
}

std::string Certificate::subjectName() const { return nameToLine(X509_get_subject_name(certificate_)); }

std::string Certificate::issuerName() const { return nameToLine(X509_get_issuer_name(certificate_)); }

}  // namespace platform
