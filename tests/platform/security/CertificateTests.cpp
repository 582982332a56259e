/*
 * Checks that certificates and public keys parse from DER and PEM, give back the bytes they came
 * from, and compare by content rather than by object. Input that isn't exactly one well-formed
 * structure must give null. The expected values come from the shared test PKI, which has an RSA
 * server certificate and an EC root. A last test covers the random byte source.
 */
#include "platform/security/Certificate.h"
#include "platform/security/PublicKey.h"
#include "platform/security/SecureRandom.h"

#include <gtest/gtest.h>

#include "tests/support/TestPKI.h"

namespace {

using platform::Bytes;
using platform::Certificate;
using platform::PublicKey;

TEST(CertificateTest, KeepsItsDERAndReadsSubjectAndKey) {
    const auto& pki = testsupport::testPKI();
    auto certificate = Certificate::fromDER(pki.server().der);
    ASSERT_NE(certificate, nullptr);
    EXPECT_EQ(certificate->der(), pki.server().der);
    EXPECT_EQ(certificate->subjectSummary(), "localhost");
    EXPECT_NE(certificate->issuerName().find("TRQ Sandbox Intermediate CA"), std::string::npos);

    auto key = certificate->publicKey();
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->subjectPublicKeyInfoDER(), pki.server().publicKeyDER);
    EXPECT_EQ(key->type(), PublicKey::Type::rsa);
    EXPECT_EQ(key->sizeInBits(), 2048u);

    auto fromPEM = Certificate::fromPEM(pki.server().pem);
    ASSERT_NE(fromPEM, nullptr);
    EXPECT_TRUE(*fromPEM == *certificate);
}

TEST(CertificateTest, ACopyHasTheSameBytesAndSharesNothingWithTheOriginal) {
    const auto original = Certificate::fromDER(testsupport::testPKI().server().der);
    ASSERT_NE(original, nullptr);
    // fromHandle wraps the same native object, while copyOf makes a second one. Comparing the
    // handles tells the two apart, since the DER and operator== are the same for both.
    const auto shared = Certificate::fromHandle(original->handle());
    const auto copy = Certificate::copyOf(original->handle());
    ASSERT_NE(shared, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(shared->handle(), original->handle());
    EXPECT_NE(copy->handle(), original->handle());
    EXPECT_EQ(copy->der(), original->der());
    EXPECT_TRUE(*copy == *original);
    EXPECT_EQ(Certificate::copyOf(nullptr), nullptr);
}

TEST(CertificateTest, RejectsBytesThatAreNotOneCertificate) {
    const Bytes& good = testsupport::testPKI().server().der;
    // One extra zero byte after a complete certificate catches a parser that stops at the end of
    // the first structure and ignores the rest.
    Bytes withTrailing = good;
    withTrailing.push_back(0);
    // The truncated case keeps the first half, so the outer length promises more bytes than
    // follow. The public key is valid DER, but of a different structure.
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"empty", {}},
        {"text", platform::toBytes("not a certificate")},
        {"truncated", Bytes(good.begin(), good.begin() + static_cast<long>(good.size() / 2))},
        {"trailing byte", withTrailing},
        {"public key only", testsupport::testPKI().server().publicKeyDER},
    };
    for (const auto& [name, bytes] : cases) {
        EXPECT_EQ(Certificate::fromDER(bytes), nullptr) << name;
    }
    // The armour is correct and AAAA decodes to three zero bytes, so the refusal has to come from
    // parsing the content.
    EXPECT_EQ(Certificate::fromPEM("-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n"), nullptr);
}

TEST(PublicKeyTest, KeysAreEqualExactlyWhenTheirMaterialIs) {
    const auto& pki = testsupport::testPKI();
    auto fromCertificate = Certificate::fromDER(pki.server().der)->publicKey();
    auto fromSPKI = PublicKey::fromSubjectPublicKeyInfoDER(pki.server().publicKeyDER);
    ASSERT_NE(fromSPKI, nullptr);
    EXPECT_TRUE(*fromCertificate == *fromSPKI);

    // Same subject and issuer, another key.
    auto reissued = Certificate::fromDER(pki.issue({.commonName = "localhost", .dnsNames = {"localhost"}}).der);
    EXPECT_FALSE(*reissued->publicKey() == *fromCertificate);

    auto root = Certificate::fromDER(pki.rootCA().der)->publicKey();
    EXPECT_EQ(root->type(), PublicKey::Type::ec);
    EXPECT_FALSE(*root == *fromCertificate);

    // A whole certificate is valid DER too, but it isn't a SubjectPublicKeyInfo and its key is not
    // dug out.
    EXPECT_EQ(PublicKey::fromSubjectPublicKeyInfoDER(pki.server().der), nullptr);
    EXPECT_EQ(PublicKey::fromSubjectPublicKeyInfoDER({}), nullptr);
}

TEST(SecureRandomTest, GivesFreshBytesOfTheAskedLength) {
    auto first = platform::SecureRandom::bytes(32);
    auto second = platform::SecureRandom::bytes(32);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->size(), 32u);
    EXPECT_NE(*first, *second);
    // Asking for nothing succeeds with an empty value, which differs from the missing value that
    // signals failure.
    EXPECT_EQ(platform::SecureRandom::bytes(0), Bytes{});
}

}  // namespace
