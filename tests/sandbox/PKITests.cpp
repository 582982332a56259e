/*
 * Hands certificates issued by sandbox::PKI to OpenSSL and checks what it makes of them. fromDER
 * and publicKeyOf move between DER bytes and OpenSSL objects; verifyAsServer builds the path from
 * a leaf over the intermediate to the root and returns the error code that the first two tests
 * compare. The tests share the certificates of testPKI(), and the validity test issues further
 * ones from it. The last two tests work in temporary directories, on written certificate files and
 * on a bundle with pins added.
 */
#include "sandbox/PKI.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/TestPKI.h"

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using testsupport::testPKI;

// The free function is part of the type, so a unique_ptr needs no deleter argument. A null pointer
// is not passed to it.
template <auto Free>
struct Deleter {
    template <typename T>
    void operator()(T* p) const {
        Free(p);
    }
};
using X509Ptr = std::unique_ptr<X509, Deleter<X509_free>>;
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
// Frees the stack but not the certificates in it: sk_X509_push takes no reference, so the
// intermediate stays owned by its own X509Ptr and would be freed twice if the stack freed its
// elements.
struct StackDeleter {
    void operator()(STACK_OF(X509) * stack) const { sk_X509_free(stack); }
};

X509Ptr fromDER(const std::vector<std::uint8_t>& der) {
    // d2i_X509 moves the pointer it is given past the bytes it read, hence the separate cursor.
    // Bytes that do not parse give a null result.
    const unsigned char* cursor = der.data();
    return X509Ptr(d2i_X509(nullptr, &cursor, static_cast<long>(der.size())));
}

std::vector<std::uint8_t> publicKeyOf(X509* cert) {
    KeyPtr key(X509_get_pubkey(cert));
    // Without an output buffer i2d_PUBKEY just returns the length. The second call writes the
    // bytes and advances the cursor.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(i2d_PUBKEY(key.get(), nullptr)));
    unsigned char* cursor = out.data();
    i2d_PUBKEY(key.get(), &cursor);
    return out;
}

// Verifies `leaf` as a TLS server for `host` against the test root, with the
// intermediate offered as an untrusted chain certificate.
int verifyAsServer(const sandbox::IssuedCertificate& leaf, const std::string& host) {
    X509Ptr root = fromDER(testPKI().rootCA().der);
    X509Ptr intermediate = fromDER(testPKI().intermediateCA().der);
    X509Ptr cert = fromDER(leaf.der);
    std::unique_ptr<X509_STORE, Deleter<X509_STORE_free>> store(X509_STORE_new());
    X509_STORE_add_cert(store.get(), root.get());
    std::unique_ptr<STACK_OF(X509), StackDeleter> chain(sk_X509_new_null());
    sk_X509_push(chain.get(), intermediate.get());
    // Declared after the store, leaf and chain so that it is destroyed before them; it points at
    // them without owning them.
    std::unique_ptr<X509_STORE_CTX, Deleter<X509_STORE_CTX_free>> context(X509_STORE_CTX_new());
    X509_STORE_CTX_init(context.get(), store.get(), cert.get(), chain.get());
    X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(context.get());
    X509_VERIFY_PARAM_set_purpose(param, X509_PURPOSE_SSL_SERVER);
    if (host.find_first_not_of("0123456789.") == std::string::npos) {
        X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str());
    } else {
        X509_VERIFY_PARAM_set1_host(param, host.c_str(), 0);
    }
    X509_verify_cert(context.get());
    // The code, not the yes or no of X509_verify_cert, lets the tests tell an expired leaf from
    // one for another host.
    return X509_STORE_CTX_get_error(context.get());
}

TEST(PKITest, ServerCertificateVerifiesForBothLoopbackNamesThroughTheIntermediate) {
    for (const std::string host : {"127.0.0.1", "localhost"}) {
        EXPECT_EQ(verifyAsServer(testPKI().server(), host), X509_V_OK) << host;
    }
    EXPECT_EQ(verifyAsServer(testPKI().server(), "example.com"), X509_V_ERR_HOSTNAME_MISMATCH);
    EXPECT_NE(verifyAsServer(testPKI().unrelated(), "localhost"), X509_V_OK);
}

TEST(PKITest, IssuedCertificatesHonourTheirValidity) {
    using std::chrono::hours;
    const struct {
        // Offsets from the present: -48 to -24 ended a day ago, 24 to 48 starts tomorrow, -1 to 1
        // spans the check.
        hours from, until;
        int expected;
    } cases[] = {
        {hours(-48), hours(-24), X509_V_ERR_CERT_HAS_EXPIRED},
        {hours(24), hours(48), X509_V_ERR_CERT_NOT_YET_VALID},
        {hours(-1), hours(1), X509_V_OK},
    };
    for (const auto& c : cases) {
        const sandbox::IssuedCertificate issued = testPKI().issue(
            {.commonName = "dated", .dnsNames = {"localhost"}, .validFrom = c.from, .validUntil = c.until});
        EXPECT_EQ(verifyAsServer(issued, "localhost"), c.expected) << c.from.count() << ".." << c.until.count();
    }
}

TEST(PKITest, EachCertificateMatchesItsPemItsPublicKeyAndItsPrivateKey) {
    const sandbox::PKI& pki = testPKI();
    // The order matters below: indexes 0 and 1 are the authorities, with EC keys, and from 2 on
    // the keys are RSA.
    const std::vector<const sandbox::IssuedCertificate*> all = {&pki.rootCA(), &pki.intermediateCA(), &pki.server(),
                                                                &pki.unrelated(), &pki.walletEncryption()};
    for (std::size_t i = 0; i < all.size(); ++i) {
        const sandbox::IssuedCertificate& issued = *all[i];
        X509Ptr cert = fromDER(issued.der);
        ASSERT_TRUE(cert) << i;
        std::unique_ptr<BIO, Deleter<BIO_free>> pemBio(
            BIO_new_mem_buf(issued.pem.data(), static_cast<int>(issued.pem.size())));
        X509Ptr fromPem(PEM_read_bio_X509(pemBio.get(), nullptr, nullptr, nullptr));
        ASSERT_TRUE(fromPem) << i;
        EXPECT_EQ(X509_cmp(cert.get(), fromPem.get()), 0) << i;
        EXPECT_EQ(publicKeyOf(cert.get()), issued.publicKeyDER) << i;

        std::unique_ptr<BIO, Deleter<BIO_free>> keyBio(
            BIO_new_mem_buf(issued.privateKeyPEM.data(), static_cast<int>(issued.privateKeyPEM.size())));
        KeyPtr key(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr));
        ASSERT_TRUE(key) << i;
        EXPECT_EQ(X509_check_private_key(cert.get(), key.get()), 1) << i;
        // Pinning by public key reads RSA keys from the leaves.
        EXPECT_EQ(EVP_PKEY_get_base_id(key.get()), i >= 2 ? EVP_PKEY_RSA : EVP_PKEY_EC) << i;

        // Comparing with earlier entries meets each pair once, ten pairs for five certificates.
        for (std::size_t j = 0; j < i; ++j) {
            EXPECT_NE(issued.der, all[j]->der) << i << " vs " << j;
            EXPECT_NE(issued.publicKeyDER, all[j]->publicKeyDER) << i << " vs " << j;
        }
    }
    // The leaf comes first and the root is left out, as a TLS server sends its chain.
    EXPECT_EQ(pki.serverChainPEM(), pki.server().pem + pki.intermediateCA().pem);
}

TEST(PKITest, WritesCertificateFilesAsDERAndRefusesPathsAsNames) {
    testsupport::TempDirectory folder;
    const auto path = sandbox::PKI::writeCertificateFile(folder.path(), "server", testPKI().server());
    EXPECT_EQ(path, folder.path() / "server.cer");
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, testPKI().server().der);

    for (const char* name : {"", "..", "../escape", "sub/name"}) {
        EXPECT_THROW(sandbox::PKI::writeCertificateFile(folder.path(), name, testPKI().server()), std::invalid_argument)
            << name;
    }
    // "../escape" joined to the folder would have landed here, beside it.
    EXPECT_FALSE(std::filesystem::exists(folder.path().parent_path() / "escape.cer"));
}

TEST(PinnedBundleTest, CopiesTheBundleAndAddsPins) {
    testsupport::TempDirectory source;
    // The temporary stream closes at the end of the statement, so the content is on disk before
    // the bundle is copied.
    std::ofstream(source.path() / "Info.json") << "{}";
    testsupport::PinnedBundle bundle(source.path());
    bundle.pin("wallet", testPKI().server()).pin("other", testPKI().unrelated());
    EXPECT_TRUE(std::filesystem::exists(bundle.path() / "Info.json"));
    EXPECT_EQ(std::filesystem::file_size(bundle.path() / "wallet.cer"), testPKI().server().der.size());
    EXPECT_EQ(std::filesystem::file_size(bundle.path() / "other.cer"), testPKI().unrelated().der.size());
}

}  // namespace
