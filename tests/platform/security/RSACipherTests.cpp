/*
 * Checks RSA key encoding and the block cipher, both against itself and against the openssl
 * command, so that an error made alike in encryption and decryption can't go unnoticed. The
 * helpers encrypt() and decrypt() size the buffers, call RSACipher and shrink the result to the
 * length it reports. The remaining tests cover malformed keys, wrong sizes, unsupported paddings
 * and a key that doesn't fit the cipher text.
 */
#include <gtest/gtest.h>

#include "platform/foundation/FileUtils.h"
#include "platform/security/PrivateKey.h"
#include "platform/security/RSACipher.h"
#include "platform/security/SecureRandom.h"
#include "tests/support/OpenSSLCommand.h"
#include "tests/support/TempDirectory.h"

namespace {

using platform::Bytes;

// Generated once and shared, since key generation is slow. Its 128-byte block is the basis of the
// sizes used below.
const platform::PrivateKeyPtr& key1024() {
    static const auto key = platform::PrivateKey::generateRSA(1024);
    return key;
}

// length goes in as the buffer's capacity and comes back as the number of bytes written. A failure
// gives an empty result, and callers who need the reason pass status.
Bytes encrypt(const platform::PublicKey& key, std::uint32_t padding, const Bytes& plain,
              platform::OSStatus* status = nullptr) {
    Bytes cipher(key.blockSize());
    std::size_t length = cipher.size();
    const platform::OSStatus result = platform::RSACipher::encrypt(key, padding, plain, cipher.data(), length);
    if (status != nullptr) {
        *status = result;
    }
    cipher.resize(result == platform::errSecSuccess ? length : 0);
    return cipher;
}

Bytes decrypt(const platform::PrivateKey& key, std::uint32_t padding, const Bytes& cipher,
              platform::OSStatus* status = nullptr) {
    // The plain text can't be longer than a block, so one block is enough room. For "token" the
    // 128 bytes shrink to 5 afterwards.
    Bytes plain(key.blockSize());
    std::size_t length = plain.size();
    const platform::OSStatus result = platform::RSACipher::decrypt(key, padding, cipher, plain.data(), length);
    if (status != nullptr) {
        *status = result;
    }
    plain.resize(result == platform::errSecSuccess ? length : 0);
    return plain;
}

TEST(RSACipherTest, KeyPairOfAskedSizeAndItsForms) {
    const auto& key = key1024();
    ASSERT_TRUE(key);
    EXPECT_EQ(key->sizeInBits(), 1024u);
    EXPECT_EQ(key->blockSize(), 128u);
    EXPECT_EQ(key->publicKey()->type(), platform::PublicKey::Type::rsa);
    // 140 bytes of PKCS#1 for a 1024-bit key with exponent 65537.
    const Bytes pkcs1 = key->publicKey()->rsaPublicKeyDER();
    // The sum is 3 bytes of sequence header, 132 for the modulus (3 of header, a leading zero and
    // 128 of value) and 5 for the exponent.
    EXPECT_EQ(pkcs1.size(), 140u);
    auto again = platform::PublicKey::fromRSAPublicKeyDER(pkcs1);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *key->publicKey());
    auto restored = platform::PrivateKey::fromPKCS8DER(key->pkcs8DER());
    ASSERT_TRUE(restored);
    EXPECT_EQ(*restored->publicKey(), *key->publicKey());

    // The header promises three bytes of content, but two follow.
    EXPECT_FALSE(platform::PublicKey::fromRSAPublicKeyDER(Bytes{0x30, 0x03, 0x02, 0x01}));
    EXPECT_FALSE(platform::PrivateKey::fromPKCS8DER(Bytes(40, 0x30)));
    EXPECT_FALSE(platform::PrivateKey::generateRSA(256));
}

TEST(RSACipherTest, PKCS1MatchesOpenSSLCommandLine) {
    if (!testsupport::hasOpenSSLCommand()) {
        GTEST_SKIP() << "no openssl command";
    }
    testsupport::TempDirectory folder;
    const auto& key = key1024();
    const auto keyFile = folder.path() / "key.der";
    const Bytes der = key->pkcs8DER();
    ASSERT_TRUE(platform::writeFileAtomically(keyFile, der));
    // PKCS#1 v1.5 padding takes at least 11 bytes of the block, so 128 - 11 = 117 is the longest
    // plain text that fits.
    const Bytes plain = *platform::SecureRandom::bytes(117);

    const Bytes ours = encrypt(*key->publicKey(), 1, plain);
    ASSERT_EQ(ours.size(), 128u);
    // This padding contains random bytes, so two encryptions of the same text differ. The check
    // therefore decrypts with the other implementation instead of comparing cipher texts.
    EXPECT_EQ(testsupport::runOpenSSL({"pkeyutl", "-decrypt", "-keyform", "DER", "-inkey", keyFile.string(), "-pkeyopt",
                                       "rsa_padding_mode:pkcs1"},
                                      ours, folder.path()),
              plain);

    auto theirs = testsupport::runOpenSSL(
        {"pkeyutl", "-encrypt", "-keyform", "DER", "-inkey", keyFile.string(), "-pkeyopt", "rsa_padding_mode:pkcs1"},
        plain, folder.path());
    ASSERT_TRUE(theirs);
    EXPECT_EQ(decrypt(*key, 1, *theirs), plain);
}

TEST(RSACipherTest, RefusesBlocksOfTheWrongSizeAndForeignCipherText) {
    const auto& key = key1024();
    platform::OSStatus status = 0;
    // One byte more than the 117 that fit.
    encrypt(*key->publicKey(), 1, Bytes(118, 1), &status);
    EXPECT_EQ(status, platform::errSecParam);
    // The lengths 10 and 100 would both fit with padding 1, so the refusals here and below come
    // from the padding argument.
    encrypt(*key->publicKey(), 7, Bytes(10, 1), &status);
    EXPECT_EQ(status, platform::errSecParam);
    encrypt(*key->publicKey(), 0, Bytes(100, 1), &status);
    EXPECT_EQ(status, platform::errSecParam);

    const Bytes cipher = encrypt(*key->publicKey(), 1, platform::toBytes("token"));
    // A block of 127 bytes is a wrong size and gives errSecParam. The next case has the right size
    // but another key, and fails in decoding with errSecDecode.
    decrypt(*key, 1, Bytes(cipher.begin(), cipher.end() - 1), &status);
    EXPECT_EQ(status, platform::errSecParam);
    auto other = platform::PrivateKey::generateRSA(1024);
    decrypt(*other, 1, cipher, &status);
    EXPECT_EQ(status, platform::errSecDecode);
    // The same cipher text still opens with its own key, so the failures above came from the
    // missing byte and the other key. This call also replaces the earlier error in status.
    EXPECT_EQ(decrypt(*key, 1, cipher, &status), platform::toBytes("token"));
    EXPECT_EQ(status, platform::errSecSuccess);

    // EC keys have no RSA cipher.
    auto ec = platform::PrivateKey::generateECP256();
    ASSERT_TRUE(ec);
    encrypt(*ec->publicKey(), 1, Bytes(10, 1), &status);
    EXPECT_EQ(status, platform::errSecParam);
}

}  // namespace
