/*
 * Checks that TRVKeyFormatter wraps a PKCS#1 RSA public key into the base64 text of a DER
 * SubjectPublicKeyInfo. One test builds the expected bytes by hand for made-up key lengths, so
 * that the short and long DER length forms are covered; the other compares real keys with the
 * platform's own encoder and, where the command exists, with openssl.
 */
#include <gtest/gtest.h>

#include "TRVBiometrics/TRVKeyFormatter.h"
#include "platform/foundation/Base64.h"
#include "platform/security/PrivateKey.h"
#include "tests/support/OpenSSLCommand.h"
#include "tests/support/TempDirectory.h"

namespace {

using platform::Bytes;

Bytes exported(const Bytes& pkcs1) { return *platform::base64Decode(TRVKeyFormatter::rsaPublicKeyToASN1(pkcs1)); }

// DER lengths nest from the inside out. For 140 key bytes the bit string holds 141 with its
// leading zero (0x8D) and takes 144 with its header; the 15 algorithm bytes make that 159 (0x9F),
// and the outer header brings the total to 162. At 20 key bytes both lengths stay below 128 and
// fit in one byte.
TEST(TRVKeyFormatterTest, HeadersFollowTheKeyLength) {
    const struct {
        std::size_t length;
        Bytes outer;
        Bytes bitString;
        std::size_t total;
    } cases[] = {
        {140, {0x30, 0x81, 0x9F}, {0x03, 0x81, 0x8D, 0x00}, 162},
        {270, {0x30, 0x82, 0x01, 0x22}, {0x03, 0x82, 0x01, 0x0F, 0x00}, 294},
        {526, {0x30, 0x82, 0x02, 0x22}, {0x03, 0x82, 0x02, 0x0F, 0x00}, 550},
        {20, {0x30, 0x26}, {0x03, 0x15, 0x00}, 40},
    };
    const Bytes algorithm = {0x30, 0x0D, 0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x01, 0x05, 0x00};
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.length);
        const Bytes key(entry.length, 0xA5);
        Bytes expected = entry.outer;
        expected.insert(expected.end(), algorithm.begin(), algorithm.end());
        expected.insert(expected.end(), entry.bitString.begin(), entry.bitString.end());
        expected.insert(expected.end(), key.begin(), key.end());
        const std::string text = TRVKeyFormatter::rsaPublicKeyToASN1(key);
        EXPECT_EQ(text.find('\n'), std::string::npos);
        EXPECT_EQ(exported(key), expected);
        EXPECT_EQ(expected.size(), entry.total);
    }
}

// A real key exports as exactly the SubjectPublicKeyInfo OpenSSL writes, and
// the openssl command line reads it.
TEST(TRVKeyFormatterTest, RealKeysAreStandardSubjectPublicKeyInfo) {
    testsupport::TempDirectory folder;
    for (std::size_t bits : {1024u, 2048u}) {
        SCOPED_TRACE(bits);
        auto key = platform::PrivateKey::generateRSA(bits);
        ASSERT_TRUE(key);
        const Bytes spki = exported(key->publicKey()->rsaPublicKeyDER());
        EXPECT_EQ(spki, key->publicKey()->subjectPublicKeyInfoDER());
        if (testsupport::hasOpenSSLCommand()) {
            EXPECT_EQ(
                testsupport::runOpenSSL({"pkey", "-pubin", "-inform", "DER", "-outform", "DER"}, spki, folder.path()),
                spki);
        }
    }
}

}  // namespace
