/*
 * Encrypts or decrypts a single RSA block through OpenSSL. Both directions follow the same path:
 * translate the padding code, check the key and the lengths, let prepared() set up a context, then
 * run the operation. The length argument carries the buffer's capacity in and the bytes written
 * out, and it changes on success alone, so a caller can still read the capacity after a failure.
 */
#include "platform/security/RSACipher.h"

#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <memory>

namespace platform {

namespace {

struct KeyContextFree {
    void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};
using KeyContext = std::unique_ptr<EVP_PKEY_CTX, KeyContextFree>;

// OpenSSL's padding for a platform code; 0 for a code it does not know.
int opensslPadding(std::uint32_t padding) {
    // The enum has a fixed underlying type, so casting any code is valid; one without a case falls
    // through to 0, which both callers refuse.
    switch (static_cast<RSAPadding>(padding)) {
        case RSAPadding::none:
            return RSA_NO_PADDING;
        case RSAPadding::pkcs1:
            return RSA_PKCS1_PADDING;
    }
    return 0;
}

bool isRSA(evp_pkey_st* key) { return EVP_PKEY_get_base_id(key) == EVP_PKEY_RSA; }

// A context of `key` set up by `init` (encrypt or decrypt) with `mode`
// padding; null when OpenSSL refuses.
KeyContext prepared(evp_pkey_st* key, int (*init)(EVP_PKEY_CTX*), int mode) {
    // The smart pointer frees the context on every path, including a refused init or padding.
    KeyContext context(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
    if (!context || init(context.get()) != 1 || EVP_PKEY_CTX_set_rsa_padding(context.get(), mode) != 1) {
        return nullptr;
    }
    return context;
}

}  // namespace

OSStatus RSACipher::encrypt(const PublicKey& key, std::uint32_t padding, std::span<const std::uint8_t> plain,
                            std::uint8_t* cipher, std::size_t& cipherLength) {
    const int mode = opensslPadding(padding);
    const std::size_t block = key.blockSize();
    // The buffer must hold a whole block however short the data is, because the output fills the
    // block.
    if (!isRSA(key.handle()) || mode == 0 || block == 0 || cipher == nullptr || cipherLength < block) {
        return errSecParam;
    }
    // With a 2048-bit key the block is 256 bytes, so PKCS#1 padding leaves room for 245; raw RSA
    // takes exactly 256.
    const std::size_t limit = mode == RSA_PKCS1_PADDING ? block - kRSAPKCS1Overhead : block;
    if (plain.size() > limit || (mode == RSA_NO_PADDING && plain.size() != block)) {
        return errSecParam;
    }
    KeyContext context = prepared(key.handle(), EVP_PKEY_encrypt_init, mode);
    if (!context) {
        return errSecAllocate;
    }
    std::size_t written = cipherLength;
    // A raw block of the right length can still fail here, when its value as a number is not below
    // the modulus.
    if (EVP_PKEY_encrypt(context.get(), cipher, &written, plain.data(), plain.size()) != 1) {
        return errSecParam;
    }
    cipherLength = written;
    return errSecSuccess;
}

OSStatus RSACipher::decrypt(const PrivateKey& key, std::uint32_t padding, std::span<const std::uint8_t> cipher,
                            std::uint8_t* plain, std::size_t& plainLength) {
    const int mode = opensslPadding(padding);
    const std::size_t block = key.blockSize();
    // The output buffer needs a full block even though an unpadded message is shorter: 256 bytes
    // for a message of at most 245 under a 2048-bit key.
    if (!isRSA(key.handle()) || mode == 0 || block == 0 || plain == nullptr || plainLength < block ||
        cipher.size() != block) {
        return errSecParam;
    }
    KeyContext context = prepared(key.handle(), EVP_PKEY_decrypt_init, mode);
    if (!context) {
        return errSecAllocate;
    }
    std::size_t written = plainLength;
    if (EVP_PKEY_decrypt(context.get(), plain, &written, cipher.data(), cipher.size()) != 1) {
        return errSecDecode;
    }
    plainLength = written;
    return errSecSuccess;
}

}  // namespace platform
