/*
 * Checks how ServerTrust judges certificate chains from the test PKI under different policies,
 * anchors and system defaults. Helpers build the sandbox server's chain or a specially limited
 * leaf; a test then sets anchors on the trust object or process-wide, and evaluate() gives the
 * verdict that is compared with the expected one. The process-wide anchors are state shared
 * between tests, so the fixture clears them after each one.
 */
#include "platform/security/ServerTrust.h"
#include "platform/security/testing/TrustAnchorsForTesting.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/TempDirectory.h"
#include "tests/support/TestPKI.h"

namespace {

using platform::Certificate;
using platform::CertificatePtr;
using platform::ServerTrust;
using platform::TrustAnchorsForTesting;
using platform::TrustPolicy;
using platform::TrustResult;

CertificatePtr cert(const sandbox::IssuedCertificate& issued) { return Certificate::fromDER(issued.der); }

// A "localhost" leaf of the intermediate CA that is good for TLS clients
// only (extended key usage clientAuth), which no TLS server may present.
CertificatePtr clientOnlyLeaf() {
    const auto& pki = testsupport::testPKI();
    // The memory BIO reads the PEM text in place without copying it, so the text has to outlive
    // the BIO. Once the key is parsed the BIO is no longer needed and is freed.
    BIO* keyText = BIO_new_mem_buf(pki.intermediateCA().privateKeyPEM.data(),
                                   static_cast<int>(pki.intermediateCA().privateKeyPEM.size()));
    EVP_PKEY* issuerKey = PEM_read_bio_PrivateKey(keyText, nullptr, nullptr, nullptr);
    BIO_free(keyText);
    auto issuer = cert(pki.intermediateCA());
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* leaf = X509_new();
    // X.509 versions are stored counting from zero: 2 means version 3, the version that carries
    // extensions.
    X509_set_version(leaf, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(leaf), 4242);
    // Valid from an hour ago to an hour ahead, given in seconds relative to now, so the dates are
    // not what fails this leaf.
    X509_gmtime_adj(X509_getm_notBefore(leaf), -3600);
    X509_gmtime_adj(X509_getm_notAfter(leaf), 3600);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(leaf), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
    // Chain building matches a certificate's issuer name with the subject name of its CA, so the
    // name is taken from the intermediate itself.
    X509_set_issuer_name(leaf, X509_get_subject_name(issuer->handle()));
    X509_set_pubkey(leaf, key);
    X509V3_CTX context;
    X509V3_set_ctx(&context, issuer->handle(), leaf, nullptr, nullptr, 0);
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, "DNS:localhost"}, {NID_ext_key_usage, "clientAuth"}}) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        // X509_add_ext stores a copy, so the extension made here is still this function's to free;
        // -1 appends it at the end.
        X509_add_ext(leaf, extension, -1);
        X509_EXTENSION_free(extension);
    }
    // The signature covers the names, key, dates and extensions, so signing has to come after they
    // are set; a later change would invalidate it.
    X509_sign(leaf, issuerKey, EVP_sha256());
    auto result = Certificate::fromHandle(leaf);
    X509_free(leaf);
    EVP_PKEY_free(key);
    EVP_PKEY_free(issuerKey);
    return result;
}

// The sandbox server's chain as it sends it: leaf, then intermediate.
std::shared_ptr<ServerTrust> serverTrust(TrustPolicy policy) {
    const auto& pki = testsupport::testPKI();
    // The root is not in the list, so the verdict depends on whether a test supplies an anchor.
    return ServerTrust::create({cert(pki.server()), cert(pki.intermediateCA())}, std::move(policy));
}

class ServerTrustTest : public ::testing::Test {
protected:
    // Runs even when a test stops early at an ASSERT. Without it, a root left among the system
    // anchors would turn the cases that expect failure without an anchor into trusted ones.
    void TearDown() override { TrustAnchorsForTesting::setAdditionalSystemAnchors({}); }
    const sandbox::PKI& pki = testsupport::testPKI();
};

TEST_F(ServerTrustTest, TrustsTheChainOnlyWithItsRootAsAnchor) {
    struct Case {
        const char* name;
        TrustPolicy policy;
        bool withRoot;
        bool trusted;
    };
    // A nullopt host leaves the name check out, while "." is a host name that is empty apart from
    // its dot and must match nothing. "LocalHost." matches localhost because neither case nor the
    // final dot counts. The last two rows repeat policies that pass above but leave out the root,
    // so the missing anchor is what fails them.
    const Case cases[] = {
        {"ssl for the IP", TrustPolicy::ssl("127.0.0.1"), true, true},
        {"ssl for localhost, any case", TrustPolicy::ssl("LocalHost."), true, true},
        {"ssl without host", TrustPolicy::ssl(std::nullopt), true, true},
        {"basic", TrustPolicy::basicX509(), true, true},
        {"ssl for another host", TrustPolicy::ssl("example.com"), true, false},
        {"ssl for another IP", TrustPolicy::ssl("127.0.0.2"), true, false},
        {"ssl for an empty host name", TrustPolicy::ssl("."), true, false},
        {"no anchor", TrustPolicy::ssl("127.0.0.1"), false, false},
        {"basic without anchor", TrustPolicy::basicX509(), false, false},
    };
    for (const auto& c : cases) {
        auto trust = serverTrust(c.policy);
        if (c.withRoot) {
            trust->setAnchorCertificates({cert(pki.rootCA())});
        }
        TrustResult result = trust->evaluate();
        EXPECT_EQ(platform::isTrusted(result), c.trusted) << c.name;
        // A refused chain has to give the recoverable verdict, and a second evaluation of the same
        // object has to refuse it again and fill in a reason.
        if (!c.trusted) {
            EXPECT_EQ(result, TrustResult::recoverableTrustFailure) << c.name;
            std::string reason;
            EXPECT_FALSE(trust->evaluateWithError(&reason));
            EXPECT_FALSE(reason.empty()) << c.name;
        }
    }
}

TEST_F(ServerTrustTest, ReportsTheBuiltChainEndingAtTheAnchor) {
    auto trust = serverTrust(TrustPolicy::ssl("127.0.0.1"));
    ASSERT_EQ(trust->certificateCount(), 2u);  // untrusted: as presented
    EXPECT_EQ(trust->certificateAtIndex(0)->der(), pki.server().der);

    // With the root as anchor, the built chain takes the place of the presented one: two
    // certificates sent plus the anchor make three, leaf first. Index 3 is one past the end and
    // gives null.
    trust->setAnchorCertificates({cert(pki.rootCA())});
    EXPECT_EQ(trust->evaluate(), TrustResult::unspecified);
    ASSERT_EQ(trust->certificateCount(), 3u);
    EXPECT_EQ(trust->certificateAtIndex(0)->der(), pki.server().der);
    EXPECT_EQ(trust->certificateAtIndex(1)->der(), pki.intermediateCA().der);
    EXPECT_EQ(trust->certificateAtIndex(2)->der(), pki.rootCA().der);
    EXPECT_EQ(trust->certificateAtIndex(3), nullptr);
    // The key belongs to the leaf at index 0, not to the CA certificates above it.
    EXPECT_EQ(trust->copyPublicKey()->subjectPublicKeyInfoDER(), pki.server().publicKeyDER);
}

TEST_F(ServerTrustTest, AnchorsNeedNotBeRootsAndOwnAnchorsExcludeTheDefaults) {
    auto trust = serverTrust(TrustPolicy::ssl("localhost"));
    // The chain may stop at the intermediate: once that is an anchor itself, the root that issued
    // it is not needed.
    trust->setAnchorCertificates({cert(pki.intermediateCA())});
    EXPECT_EQ(trust->evaluate(), TrustResult::unspecified);

    // The root is now a system anchor, yet the first verdict is a failure: the trust's own list
    // holds an unrelated certificate and shuts the defaults out. Passing false to
    // setAnchorCertificatesOnly lets both sets count, and the same chain succeeds.
    TrustAnchorsForTesting::setAdditionalSystemAnchors({cert(pki.rootCA())});
    trust->setAnchorCertificates({cert(pki.unrelated())});
    EXPECT_EQ(trust->evaluate(), TrustResult::recoverableTrustFailure);
    trust->setAnchorCertificatesOnly(false);
    EXPECT_EQ(trust->evaluate(), TrustResult::unspecified);

    // Setting a list again restores the exclusion, even after the false above. An empty list
    // therefore means no anchors at all, not a return to the defaults, although the root is still
    // among those.
    trust->setAnchorCertificates({});
    EXPECT_EQ(trust->evaluate(), TrustResult::recoverableTrustFailure);
}

TEST_F(ServerTrustTest, AdditionalSystemAnchorsJoinTheDefaults) {
    auto before = serverTrust(TrustPolicy::ssl("127.0.0.1"));
    EXPECT_FALSE(platform::isTrusted(before->evaluate()));

    // The null entry is dropped, so a list of two leaves one anchor.
    TrustAnchorsForTesting::setAdditionalSystemAnchors({cert(pki.rootCA()), nullptr});
    EXPECT_EQ(TrustAnchorsForTesting::additionalSystemAnchors().size(), 1u);
    EXPECT_EQ(serverTrust(TrustPolicy::ssl("127.0.0.1"))->evaluate(), TrustResult::unspecified);

    TrustAnchorsForTesting::setAdditionalSystemAnchors({});
    EXPECT_FALSE(platform::isTrusted(serverTrust(TrustPolicy::ssl("127.0.0.1"))->evaluate()));
}

// The defaults are the system's bundle file and its hashed certificate
// folder, both found as OpenSSL finds them (SSL_CERT_FILE, SSL_CERT_DIR).
TEST_F(ServerTrustTest, TheSystemBundleFileAndCertificateFolderAreTheDefaults) {
    testsupport::TempDirectory folder;
    const auto bundle = folder.path() / "bundle.pem";
    const auto empty = folder.path() / "empty.pem";
    const auto hashed = folder.path() / "hashed";
    std::filesystem::create_directories(hashed);
    // The unnamed stream is destroyed at the end of the statement, which closes the file, so the
    // text is written out before OpenSSL reads it.
    std::ofstream(bundle) << pki.rootCA().pem;
    // An empty bundle adds no anchor, which leaves the folder as the possible source in the checks
    // that use it.
    std::ofstream(empty) << "";
    // OpenSSL finds a certificate in such a folder by file name: the subject name's hash as eight
    // hex digits, a dot and a counter that starts at 0. Under another name the root would not be
    // found. Ten characters and the terminator fit in the 16 bytes.
    char hash[16];
    std::snprintf(hash, sizeof hash, "%08lx.0",
                  X509_NAME_hash_ex(X509_get_subject_name(cert(pki.rootCA())->handle()), nullptr, nullptr, nullptr));
    std::ofstream(hashed / hash) << pki.rootCA().pem;

    // The order matters: the variables are set first, then resetting the anchors causes the
    // defaults to be read again, and then a new trust is evaluated.
    const auto trustedWith = [&](const std::filesystem::path& file, const std::filesystem::path& dir) {
        ::setenv(X509_get_default_cert_file_env(), file.c_str(), 1);
        ::setenv(X509_get_default_cert_dir_env(), dir.c_str(), 1);
        TrustAnchorsForTesting::setAdditionalSystemAnchors({});  // the defaults are read again
        return platform::isTrusted(serverTrust(TrustPolicy::ssl("127.0.0.1"))->evaluate());
    };
    // The root is reachable through the bundle alone, then through the folder alone, then through
    // neither.
    EXPECT_TRUE(trustedWith(bundle, folder.path() / "none"));
    EXPECT_TRUE(trustedWith(empty, hashed));
    EXPECT_FALSE(trustedWith(empty, folder.path() / "none"));

    ::unsetenv(X509_get_default_cert_file_env());
    ::unsetenv(X509_get_default_cert_dir_env());
}

TEST_F(ServerTrustTest, RejectsExpiredAndClientOnlyCertificates) {
    // Its validity ended a day ago. The chain and anchor are otherwise complete and the basic
    // policy checks no host, so the dates alone decide.
    auto expired = pki.issue({.commonName = "localhost",
                              .dnsNames = {"localhost"},
                              .validFrom = std::chrono::hours(-48),
                              .validUntil = std::chrono::hours(-24)});
    auto expiredTrust = ServerTrust::create({cert(expired), cert(pki.intermediateCA())}, TrustPolicy::basicX509());
    expiredTrust->setAnchorCertificates({cert(pki.rootCA())});
    EXPECT_EQ(expiredTrust->evaluate(), TrustResult::recoverableTrustFailure);

    // A client certificate fits the basic policy, never the server one.
    auto leaf = clientOnlyLeaf();
    ASSERT_NE(leaf, nullptr);
    auto clientTrust = ServerTrust::create({leaf, cert(pki.intermediateCA())}, TrustPolicy::basicX509());
    clientTrust->setAnchorCertificates({cert(pki.rootCA())});
    EXPECT_EQ(clientTrust->evaluate(), TrustResult::unspecified);
    // The policy passed here is used in place of the object's own. The leaf does carry the name
    // localhost, so what fails it is its key usage and not its host name.
    EXPECT_EQ(clientTrust->evaluate(TrustPolicy::ssl("localhost")), TrustResult::recoverableTrustFailure);
}

TEST_F(ServerTrustTest, SelfSignedCertificateAloneIsUntrustedButGivesItsKey) {
    auto trust = ServerTrust::create({cert(pki.unrelated())}, TrustPolicy::basicX509());
    ASSERT_NE(trust, nullptr);
    EXPECT_EQ(trust->evaluate(), TrustResult::recoverableTrustFailure);
    // The key can be read although evaluation has just failed, so having a key says nothing about
    // trust.
    ASSERT_NE(trust->copyPublicKey(), nullptr);
    EXPECT_EQ(trust->copyPublicKey()->subjectPublicKeyInfoDER(), pki.unrelated().publicKeyDER);

    // Creation needs a real certificate: an empty list and a list holding just a null both give no
    // trust object.
    EXPECT_EQ(ServerTrust::create({}, TrustPolicy::basicX509()), nullptr);
    EXPECT_EQ(ServerTrust::create({nullptr}, TrustPolicy::basicX509()), nullptr);
}

}  // namespace
