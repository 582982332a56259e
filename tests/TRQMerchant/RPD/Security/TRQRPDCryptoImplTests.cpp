/*
 * Checks the AES and RSA helpers by round trips, by fixed error codes and texts, and against the
 * openssl command line where it is installed. AES calls take an options word that they may change,
 * so tests that look at it give each call a word of its own. RSA calls split their input into
 * blocks of the key's size and, on decryption, trim each block at zero bytes. Failure shows as an
 * empty result; the error pointer is optional.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "TRQMerchant/RPD/Security/TRQRPDCryptoImpl.h"
#include "platform/foundation/FileUtils.h"
#include "platform/security/RSACipher.h"
#include "tests/support/OpenSSLCommand.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/TestPKI.h"

namespace {

using platform::Bytes;

const platform::PrivateKeyPtr& key1024() {
    // Made on first use and then shared by the tests, because generating an RSA key is slow. Tests
    // must treat it as read-only.
    static const auto key = platform::PrivateKey::generateRSA(1024);
    return key;
}

class TRQRPDCryptoImplTest : public ::testing::Test {
protected:
    TRQRPDCryptoImpl crypto_;
    // 32 bytes select AES-256, and the IV below is exactly one 16-byte block.
    const Bytes key_ = Bytes(32, 0x4B);
    const Bytes iv_ = Bytes(16, 0x17);
};

TEST_F(TRQRPDCryptoImplTest, RandomValuesAndAESKeys) {
    EXPECT_EQ(crypto_.generateRandomValue(20)->size(), 20u);
    EXPECT_FALSE(crypto_.generateRandomValue(0));
    EXPECT_FALSE(crypto_.generateRandomValue(-3));
    // Two equal draws of 16 random bytes have a chance of 1 in 2^128, so a match means the
    // generator repeats itself.
    EXPECT_NE(crypto_.generateRandomValue(16), crypto_.generateRandomValue(16));
    // The size is asked for in bits and delivered in bytes: 192 / 8 = 24.
    for (auto [bits, bytes] : {std::pair{128, 16u}, {192, 24u}, {256, 32u}}) {
        std::optional<platform::Error> error;
        EXPECT_EQ(crypto_.generateAESKey(bits, &error)->size(), bytes);
        EXPECT_FALSE(error);
    }
    std::optional<platform::Error> error;
    EXPECT_FALSE(crypto_.generateAESKey(64, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), "com.fendrel.trqmerchant.rpdcrypto.cryptoerror");
    EXPECT_EQ(error->code(), 18105);
    EXPECT_EQ(error->localizedDescription(), "Invalid input");
    // The caller may pass no error pointer; the refusal must then not write through it.
    EXPECT_FALSE(crypto_.generateAESKey(64, nullptr));
}

TEST_F(TRQRPDCryptoImplTest, AESPadsItselfAndResetsTheOptionsWord) {
    // Padding always adds at least one byte, so the length grows to the next multiple of 16 above
    // it: 15 becomes 16, but 16 becomes 32 and 1024 becomes 1040.
    const struct {
        std::size_t length;
        std::size_t cipherLength;
    } cases[] = {{1, 16}, {15, 16}, {16, 32}, {17, 32}, {1024, 1040}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.length);
        const Bytes plain(entry.length, 0x61);
        std::uint32_t options = kTRQRPDCryptoOptionPKCS7Padding;
        auto cipher = crypto_.encryptWithAES(plain, key_, iv_, options);
        ASSERT_TRUE(cipher);
        EXPECT_EQ(cipher->size(), entry.cipherLength);
        // The word comes back as 0 after encryption, so a caller that reuses it for decryption
        // would no longer ask for the padding to be stripped.
        EXPECT_EQ(options, 0u);
        std::uint32_t strip = kTRQRPDCryptoOptionPKCS7Padding;
        EXPECT_EQ(crypto_.decryptWithAES(*cipher, key_, iv_, strip), plain);
        // Without stripping, the padding bytes stay.
        std::uint32_t keep = 0;
        auto padded = crypto_.decryptWithAES(*cipher, key_, iv_, keep);
        ASSERT_TRUE(padded);
        // PKCS7 fills with the count of added bytes: a length of 15 gets one byte of 1, a length
        // of 17 gets fifteen bytes of 15.
        const auto pad = static_cast<std::uint8_t>(entry.cipherLength - entry.length);
        EXPECT_EQ(Bytes(padded->begin() + static_cast<std::ptrdiff_t>(entry.length), padded->end()), Bytes(pad, pad));
    }
    // ECB keeps its word.
    std::uint32_t ecb = kTRQRPDCryptoOptionECBMode;
    // A full block grows to two in ECB mode as well, so the padding is added there without being
    // asked for.
    EXPECT_EQ(crypto_.encryptWithAES(Bytes(16, 1), key_, iv_, ecb)->size(), 32u);
    EXPECT_EQ(ecb, kTRQRPDCryptoOptionECBMode);
}

// Absent or damaged input gives nothing; a short IV is never read past its
// end.
TEST_F(TRQRPDCryptoImplTest, AESBadInputGivesNothing) {
    const Bytes plain(40, 1);
    std::uint32_t options = 1;
    // One argument is wrong at a time: no data, no key, a 20-byte key, no IV, a 15-byte IV, and an
    // operation value of 7.
    EXPECT_FALSE(crypto_.encryptWithAES({}, key_, iv_, options));
    EXPECT_FALSE(crypto_.encryptWithAES(plain, {}, iv_, options));
    EXPECT_FALSE(crypto_.encryptWithAES(plain, Bytes(20, 1), iv_, options));
    EXPECT_FALSE(crypto_.encryptWithAES(plain, key_, {}, options));
    EXPECT_FALSE(crypto_.encryptWithAES(plain, key_, Bytes(15, 1), options));
    EXPECT_FALSE(crypto_.encryptOrDecryptWithAES(plain, key_, iv_, 7, options));
    std::uint32_t strip = 1;
    // 33 bytes are not a whole number of 16-byte blocks, so this cannot be CBC cipher text.
    EXPECT_FALSE(crypto_.decryptWithAES(Bytes(33, 1), key_, iv_, strip));
    // A longer IV uses its first block.
    Bytes longIV = iv_;
    // The 24 extra bytes must not influence the result.
    longIV.resize(40, 0xFF);
    std::uint32_t a = 1;
    std::uint32_t b = 1;
    EXPECT_EQ(crypto_.encryptWithAES(plain, key_, longIV, a), crypto_.encryptWithAES(plain, key_, iv_, b));
}

TEST_F(TRQRPDCryptoImplTest, AESMatchesOpenSSLCommandLine) {
    if (!testsupport::hasOpenSSLCommand()) {
        GTEST_SKIP() << "no openssl command";
    }
    testsupport::TempDirectory folder;
    const Bytes plain = *crypto_.generateRandomValue(1000);
    const Bytes key = *crypto_.generateAESKey(256, nullptr);
    const Bytes iv = *crypto_.generateRandomValue(16);
    std::uint32_t options = kTRQRPDCryptoOptionPKCS7Padding;
    auto cipher = crypto_.encryptWithAES(plain, key, iv, options);
    // Key and IV are given in hex, so openssl derives nothing from a passphrase and writes no salt
    // header. It pads with PKCS7 by default, so both outputs should be the same 1008 bytes.
    const std::vector<std::string> arguments = {"enc", "-aes-256-cbc",      "-K", testsupport::hex(key),
                                                "-iv", testsupport::hex(iv)};
    EXPECT_EQ(testsupport::runOpenSSL(arguments, plain, folder.path()), cipher);
}

TEST_F(TRQRPDCryptoImplTest, PublicKeyFromACertificate) {
    const auto& server = testsupport::testPKI().server();
    auto key = crypto_.rsaPublicKeyFromX509Certificate(server.der, nullptr);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->subjectPublicKeyInfoDER(), server.publicKeyDER);
    // This function accepts the same DER bytes and must arrive at an equal key.
    auto direct = crypto_.rsaPublicKeyFromX509CertificatePEM(server.der, nullptr);
    ASSERT_TRUE(direct);
    EXPECT_EQ(*direct, *key);
    std::optional<platform::Error> error;
    EXPECT_FALSE(crypto_.rsaPublicKeyFromX509Certificate(Bytes(100, 0x30), &error));
    EXPECT_FALSE(crypto_.rsaPublicKeyFromX509Certificate({}, &error));
    // An unreadable or empty certificate leaves the error unset, so callers have to test the
    // returned key and not the error.
    EXPECT_FALSE(error);
}

// A key wrapped to the wallet certificate opens with the certificate's
// private key on the openssl command line.
TEST_F(TRQRPDCryptoImplTest, RSAEncryptionMatchesOpenSSLCommandLine) {
    if (!testsupport::hasOpenSSLCommand()) {
        GTEST_SKIP() << "no openssl command";
    }
    testsupport::TempDirectory folder;
    const auto& server = testsupport::testPKI().server();
    const auto keyFile = folder.path() / "server.pem";
    ASSERT_TRUE(platform::writeFileAtomically(keyFile, server.privateKeyPEM));
    const Bytes aesKey = *crypto_.generateAESKey(256, nullptr);
    // PKCS1 encryption padding is random, so two cipher texts of one key differ and cannot be
    // compared. Openssl decrypts the result instead, and the recovered AES key is compared.
    auto wrapped = crypto_.rsaEncrypt(aesKey, crypto_.rsaPublicKeyFromX509Certificate(server.der, nullptr),
                                      kTRQRPDCryptoRSAPaddingPKCS1, nullptr);
    ASSERT_TRUE(wrapped);
    // One block of a 2048-bit key, although the wrapped AES key is just 32 bytes long.
    EXPECT_EQ(wrapped->size(), 256u);
    EXPECT_EQ(testsupport::runOpenSSL(
                  {"pkeyutl", "-decrypt", "-inkey", keyFile.string(), "-pkeyopt", "rsa_padding_mode:pkcs1"}, *wrapped,
                  folder.path()),
              aesKey);
}

TEST_F(TRQRPDCryptoImplTest, RSAInBlocks) {
    // A 1024-bit key has 128-byte blocks, of which PKCS1 padding takes at least 11, leaving 117
    // for data. 200 bytes therefore split into 117 and 83, and the cipher text is 2 * 128 = 256
    // bytes.
    const Bytes plain(200, 0x41);
    std::optional<platform::Error> error;
    auto cipher = crypto_.rsaEncrypt(plain, key1024()->publicKey(), 1, &error);
    ASSERT_TRUE(cipher);
    EXPECT_FALSE(error);
    EXPECT_EQ(cipher->size(), 256u);
    EXPECT_EQ(crypto_.rsaDecrypt(*cipher, key1024(), 1, &error), plain);
    EXPECT_FALSE(error);
}

TEST_F(TRQRPDCryptoImplTest, RSAErrors) {
    // The two decryption cases with status codes differ in length: 100 bytes are no whole 128-byte
    // block and give -50, while 128 bytes have the right size and fail in the decryption itself
    // with -26275.
    const struct {
        const char* name;
        bool encrypt;
        Bytes data;
        bool withKey;
        std::int64_t code;
        std::string text;
    } cases[] = {
        {"encrypt nothing", true, {}, true, 18104, "Input data either null or length is 0."},
        {"encrypt without key", true, Bytes(5, 1), false, 18104, "Key is nil or empty."},
        {"decrypt nothing", false, {}, true, 18104, "Input data either null or length is 0."},
        {"decrypt without key", false, Bytes(5, 1), false, 18104, "Key is nil or empty."},
        {"decrypt a cut block", false, Bytes(100, 1), true, 18101, "Decryption failed with error code: -50"},
        {"decrypt foreign cipher text", false, Bytes(128, 1), true, 18101, "Decryption failed with error code: -26275"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        std::optional<platform::Error> error;
        const bool produced =
            entry.encrypt ? crypto_.rsaEncrypt(entry.data, entry.withKey ? key1024()->publicKey() : nullptr, 1, &error)
                                .has_value()
                          : crypto_.rsaDecrypt(entry.data, entry.withKey ? key1024() : nullptr, 1, &error).has_value();
        EXPECT_FALSE(produced);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain(), TRQRPDCryptoErrorDomain);
        EXPECT_EQ(error->code(), entry.code);
        EXPECT_EQ(error->localizedDescription(), entry.text);
        EXPECT_EQ(error->userInfo().size(), 1u);
    }
    // An unknown padding fails at the platform.
    std::optional<platform::Error> error;
    EXPECT_FALSE(crypto_.rsaEncrypt(Bytes(5, 1), key1024()->publicKey(), 9, &error));
    EXPECT_EQ(error->localizedDescription(), "Encryption failed with error code: -50");
}

// Of each decrypted block only the text between zero bytes is kept.
TEST_F(TRQRPDCryptoImplTest, DecryptedBlocksAreTrimmedAtZeroBytes) {
    const std::size_t k = key1024()->blockSize();
    // Raw RSA blocks of `length` bytes: `start`, then 0x01 bytes (the first
    // byte stays below the modulus's). Filled, not resized: GCC 12 warns
    // falsely on resizing a vector made from a brace list.
    auto filled = [](const Bytes& start, std::size_t length) {
        Bytes bytes(length, 0x01);
        std::copy(start.begin(), start.end(), bytes.begin());
        return bytes;
    };
    auto block = [&](const Bytes& start) { return filled(start, k); };
    // What remains of the third block below: its one zero byte is at index 2, so the text starts
    // at index 3 and runs for 128 - 3 = 125 bytes.
    const Bytes afterOnlyZero = filled({0x61, 0x62}, k - 3);
    // Without a zero byte the whole block is kept; with zeros at 0 and 3 the two bytes between
    // them; with a single zero, everything after it.
    const struct {
        Bytes plainBlock;
        Bytes kept;
    } cases[] = {
        {block({0x01, 0x61, 0x62, 0x63}), block({0x01, 0x61, 0x62, 0x63})},
        {block({0x00, 0x61, 0x62, 0x00, 0x63}), Bytes{0x61, 0x62}},
        {block({0x02, 0x05, 0x00, 0x61, 0x62}), afterOnlyZero},
    };
    for (const auto& entry : cases) {
        Bytes cipher(k);
        std::size_t length = k;
        // Padding 0 means raw RSA, so the block must be exactly k bytes long. The length goes in
        // as the size of the output buffer.
        ASSERT_EQ(platform::RSACipher::encrypt(*key1024()->publicKey(), 0, entry.plainBlock, cipher.data(), length),
                  platform::errSecSuccess);
        // Decrypting raw as well keeps the leading bytes, which PKCS1 would strip, so that they
        // reach the trimming.
        EXPECT_EQ(crypto_.rsaDecrypt(cipher, key1024(), 0, nullptr), entry.kept);
    }
}

}  // namespace
