/*
 * Opens a sealed request body in two stages: the RSA private key unwraps an AES key, and that key
 * with the IV decrypts the payload. openEnvelope decodes all three members and checks their sizes
 * before handing them to OpenSSL, then parses the plain text as JSON. Malformed input ends in
 * refuse() and failed cryptographic steps in ossl::fail, so no partial result is returned.
 */
#include "sandbox/WalletEnvelope.h"

#include "sandbox/OpenSSLHandles.h"

#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace sandbox {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kAESKeyLength = 32;
constexpr std::size_t kIVLength = 16;

[[noreturn]] void refuse(const std::string& reason) { throw std::runtime_error("sandbox envelope: " + reason); }

using CipherContextPtr = std::unique_ptr<EVP_CIPHER_CTX, ossl::Deleter<EVP_CIPHER_CTX_free>>;

// Strict standard base64 of the member `key`.
Bytes decodedMember(const nlohmann::json& envelope, const char* key) {
    const auto member = envelope.find(key);
    if (member == envelope.end() || !member->is_string()) {
        refuse(std::string("no text \"") + key + "\"");
    }
    const std::optional<std::string> bytes = ossl::base64Decoded(member->get_ref<const std::string&>());
    if (!bytes) {
        refuse(std::string("\"") + key + "\" is not base64");
    }
    return Bytes(bytes->begin(), bytes->end());
}

Bytes unwrapKey(const Bytes& wrapped, std::string_view privateKeyPEM) {
    const ossl::BioPtr bio = ossl::readBio(privateKeyPEM);
    const ossl::KeyPtr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    // An unreadable key leaves the context null too, so the one check below covers both.
    const ossl::KeyContextPtr context(key ? EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr) : nullptr);
    if (!context || EVP_PKEY_decrypt_init(context.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) <= 0) {
        ossl::fail("preparing the key's decryption");
    }
    std::size_t length = 0;
    // With a null output this only reports an upper bound, 256 bytes for a 2048-bit key; the
    // second call sets the true length, 32 for an AES-256 key, and out shrinks to it.
    if (EVP_PKEY_decrypt(context.get(), nullptr, &length, wrapped.data(), wrapped.size()) <= 0) {
        ossl::fail("sizing the key's decryption");
    }
    Bytes out(length);
    if (EVP_PKEY_decrypt(context.get(), out.data(), &length, wrapped.data(), wrapped.size()) <= 0) {
        ossl::fail("decrypting the key");
    }
    out.resize(length);
    return out;
}

std::string openPayload(const Bytes& payload, const Bytes& key, const Bytes& iv) {
    const CipherContextPtr context(EVP_CIPHER_CTX_new());
    // One block more than the input, the room OpenSSL asks for when decrypting with padding.
    std::string out(payload.size() + kIVLength, '\0');
    int written = 0;
    int last = 0;
    if (!context || EVP_DecryptInit_ex2(context.get(), EVP_aes_256_cbc(), key.data(), iv.data(), nullptr) != 1 ||
        EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(out.data()), &written, payload.data(),
                          static_cast<int>(payload.size())) != 1 ||
        EVP_DecryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(out.data()) + written, &last) != 1) {
        ossl::fail("decrypting the payload");
    }
    out.resize(static_cast<std::size_t>(written + last));
    return out;
}

}  // namespace

nlohmann::json openEnvelope(const nlohmann::json& envelope, std::string_view privateKeyPEM) {
    if (!envelope.is_object()) {
        refuse("not an object");
    }
    const Bytes payload = decodedMember(envelope, "payload");
    const Bytes iv = decodedMember(envelope, "dataEncryptionIV");
    const Bytes wrappedKey = decodedMember(envelope, "dataEncryptionKey");
    // The cipher takes IV and key as bare pointers without lengths, so a short one would be read
    // past its end; the key gets the same check below.
    if (iv.size() != kIVLength) {
        refuse("the IV is not 16 bytes");
    }
    if (payload.size() % kIVLength != 0) {
        refuse("the payload is not whole blocks");
    }
    const Bytes key = unwrapKey(wrappedKey, privateKeyPEM);
    if (key.size() != kAESKeyLength) {
        refuse("the key is not 32 bytes");
    }
    const std::string json = openPayload(payload, key, iv);
    // With exceptions off, bad JSON comes back as a discarded value, and the error raised is
    // refuse()'s own, which quotes no plain text.
    auto document = nlohmann::json::parse(json, nullptr, false);
    if (document.is_discarded()) {
        refuse("the payload is not JSON");
    }
    return document;
}

}  // namespace sandbox
