/*
 * Builds an encrypted request body for tests through OpenSSL's EVP interface. The symmetric key is
 * wrapped with the RSA key from the test PKI's certificate, then encrypts the text itself, and
 * both results go through the base64 helper into the JSON. The encryption calls are checked with
 * EXPECT_EQ, which records a failure but lets the function carry on and return.
 */
#include "tests/support/WalletSeal.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <memory>

#include "tests/support/TestPKI.h"

namespace testsupport {

std::string base64(const Bytes& bytes) {
    // Four characters per started group of three bytes: 16 bytes give 4 * (18 / 3) = 24.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    const int written =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(written));
    return out;
}

nlohmann::json sealForWallet(const std::string& plain, const Bytes& key, const Bytes& iv) {
    // d2i_X509 advances the pointer it is given, so it gets a local copy.
    const unsigned char* cursor = testPKI().walletEncryption().der.data();
    std::unique_ptr<X509, decltype(&X509_free)> cert(
        d2i_X509(nullptr, &cursor, static_cast<long>(testPKI().walletEncryption().der.size())), X509_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> publicKey(X509_get_pubkey(cert.get()), EVP_PKEY_free);
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> rsa(
        EVP_PKEY_CTX_new_from_pkey(nullptr, publicKey.get(), nullptr), EVP_PKEY_CTX_free);
    Bytes wrapped(256);
    // Holds the buffer's capacity going in and the wrapped key's real length coming out.
    std::size_t wrappedLength = wrapped.size();
    EXPECT_EQ(EVP_PKEY_encrypt_init(rsa.get()), 1);
    EXPECT_EQ(EVP_PKEY_CTX_set_rsa_padding(rsa.get(), RSA_PKCS1_PADDING), 1);
    EXPECT_EQ(EVP_PKEY_encrypt(rsa.get(), wrapped.data(), &wrappedLength, key.data(), key.size()), 1);
    wrapped.resize(wrappedLength);

    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> aes(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // CBC padding adds 1 to 16 bytes, so 32 bytes of text become 48.
    Bytes payload(plain.size() + 16);
    int written = 0;
    int last = 0;
    // Any key length but 16 selects AES-256, which reads 32 key bytes.
    EXPECT_EQ(EVP_EncryptInit_ex2(aes.get(), key.size() == 16 ? EVP_aes_128_cbc() : EVP_aes_256_cbc(), key.data(),
                                  iv.data(), nullptr),
              1);
    EXPECT_EQ(EVP_EncryptUpdate(aes.get(), payload.data(), &written,
                                reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size())),
              1);
    EXPECT_EQ(EVP_EncryptFinal_ex(aes.get(), payload.data() + written, &last), 1);
    payload.resize(static_cast<std::size_t>(written + last));
    return nlohmann::json{{"payload", base64(payload)},
                          {"dataEncryptionIV", base64(iv)},
                          {"dataEncryptionKey", base64(wrapped)},
                          {"walletId", "101"}};
}

}  // namespace testsupport
