// GCC 12 at -O2 reports a bogus memcmp bound inside std::set<Bytes> and
// vector comparisons (a known false positive of -Wstringop-overread).
#pragma GCC diagnostic ignored "-Wstringop-overread"

#include "TRVCore/NetworkCommunication/TRVSecurityPolicy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/foundation/KeyedArchiver.h"
#include "platform/security/Certificate.h"
#include "platform/security/testing/TrustAnchorsForTesting.h"
#include "tests/TRVCore/ServiceInfrastructure/ServiceTestSupport.h"
#include "tests/support/TestPKI.h"

namespace {

using platform::Bytes;

const sandbox::PKI& pki() { return testsupport::testPKI(); }

// The trust a handshake with the sandbox server hands over: leaf and
// intermediate, as the server sends them.
platform::ServerTrustPtr serverTrust() {
    // The root is left out, so a chain up to it can only be completed from the anchors. The trust
    // policy names no host, because the tests pass the host to evaluateServerTrust.
    return platform::ServerTrust::create({platform::Certificate::fromDER(pki().server().der),
                                          platform::Certificate::fromDER(pki().intermediateCA().der)},
                                         platform::TrustPolicy::ssl(std::nullopt));
}

// A lone certificate that doesn't lead to the test CA, for the cases where a chain must be
// refused.
platform::ServerTrustPtr unrelatedTrust() {
    return platform::ServerTrust::create({platform::Certificate::fromDER(pki().unrelated().der)},
                                         platform::TrustPolicy::ssl(std::nullopt));
}

std::shared_ptr<TRVSecurityPolicy> pinned(TRVSSLPinningMode mode, std::set<Bytes> pins) {
    return TRVSecurityPolicy::policyWithPinningMode(mode, std::move(pins));
}

// The test CA is a system anchor here, so the platform trusts the server.
class SecurityPolicyTest : public trvtest::ServiceTest {};

// The host decides for one and the same chain: both local names pass and the foreign one fails.
// The unrelated chain is refused for a host that is otherwise accepted, so trust and host must
// both hold.
TEST_F(SecurityPolicyTest, TheDefaultPolicyTrustsWhatThePlatformTrustsForTheRequestedHostOnly) {
    const auto policy = TRVSecurityPolicy::defaultPolicy();
    EXPECT_EQ(policy->SSLPinningMode(), TRVSSLPinningMode::TRVSSLPinningModeNone);
    EXPECT_TRUE(policy->validatesDomainName());
    EXPECT_FALSE(policy->allowInvalidCertificates());
    EXPECT_TRUE(policy->evaluateServerTrust(serverTrust(), "127.0.0.1"));
    EXPECT_TRUE(policy->evaluateServerTrust(serverTrust(), "localhost"));
    EXPECT_FALSE(policy->evaluateServerTrust(serverTrust(), "wallet.example.test"));
    EXPECT_FALSE(policy->evaluateServerTrust(unrelatedTrust(), "127.0.0.1"));
}

// Any certificate of the chain will do as a pin in either mode, including the root, which the
// server doesn't send. No pins means refusal, not a fall back to platform trust, and an unknown
// mode refuses even with a pin that fits.
TEST_F(SecurityPolicyTest, PinningAcceptsAChainHoldingAPinAndRejectsEveryOther) {
    using Mode = TRVSSLPinningMode;
    struct Case {
        const char* name;
        Mode mode;
        std::set<Bytes> pins;
        bool accepted;
    };
    // Bytes that don't parse as a certificate must end in a refusal and not in an exception, alone
    // or next to a real pin.
    const Bytes garbage = platform::toBytes("not a certificate");
    const Case cases[] = {
        {"certificate: root", Mode::TRVSSLPinningModeCertificate, {pki().rootCA().der}, true},
        {"certificate: intermediate", Mode::TRVSSLPinningModeCertificate, {pki().intermediateCA().der}, true},
        {"certificate: leaf", Mode::TRVSSLPinningModeCertificate, {pki().server().der}, true},
        {"certificate: unrelated", Mode::TRVSSLPinningModeCertificate, {pki().unrelated().der}, false},
        {"certificate: no pins", Mode::TRVSSLPinningModeCertificate, {}, false},
        {"certificate: not a certificate", Mode::TRVSSLPinningModeCertificate, {garbage}, false},
        {"public key: leaf", Mode::TRVSSLPinningModePublicKey, {pki().server().der}, true},
        {"public key: intermediate", Mode::TRVSSLPinningModePublicKey, {pki().intermediateCA().der}, true},
        {"public key: root", Mode::TRVSSLPinningModePublicKey, {pki().rootCA().der}, true},
        {"public key: unrelated", Mode::TRVSSLPinningModePublicKey, {pki().unrelated().der, garbage}, false},
        {"unknown mode", static_cast<Mode>(3), {pki().rootCA().der}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pinned(c.mode, c.pins)->evaluateServerTrust(serverTrust(), "127.0.0.1"), c.accepted);
    }
}

TEST_F(SecurityPolicyTest, CertificatePinningRejectsATrustedChainThatDoesNotLeadToThePin) {
    // Makes the unrelated certificate an anchor as well. This replaces the list, so the test root
    // is named again to keep the server's chain trusted.
    platform::TrustAnchorsForTesting::setAdditionalSystemAnchors(
        {trvtest::testRootCertificate(), platform::Certificate::fromDER(pki().unrelated().der)});
    // Establishes the premise: the platform does trust this chain. Without it the refusal below
    // could come from missing trust and would say nothing about the pin.
    ASSERT_TRUE(TRVSecurityPolicy::defaultPolicy()->evaluateServerTrust(unrelatedTrust(), "127.0.0.1"));
    const auto policy = pinned(TRVSSLPinningMode::TRVSSLPinningModeCertificate, {pki().rootCA().der});
    // The same policy accepts the chain that leads to the pin, so it doesn't simply refuse
    // everything.
    EXPECT_TRUE(policy->evaluateServerTrust(serverTrust(), "127.0.0.1"));
    EXPECT_FALSE(policy->evaluateServerTrust(unrelatedTrust(), "127.0.0.1"));
}

// The combination of accepting invalid certificates, validating the host and having no pins is
// refused outright. Even the server's chain fails, which the default policy accepts for this host.
TEST_F(SecurityPolicyTest, AllowingInvalidCertificatesWhileValidatingTheHostWithoutPinsJudgesNothing) {
    auto policy = TRVSecurityPolicy::defaultPolicy();
    policy->setAllowInvalidCertificates(true);
    EXPECT_FALSE(policy->canEvaluateServerTrust("127.0.0.1"));
    EXPECT_FALSE(policy->evaluateServerTrust(serverTrust(), "127.0.0.1"));
    // Without a host there is nothing to validate, and every chain passes.
    EXPECT_TRUE(policy->evaluateServerTrust(unrelatedTrust(), std::nullopt));
}

// The keys are derived from the certificates: of three entries the junk yields no key, so two
// remain.
TEST_F(SecurityPolicyTest, PinnedKeysFollowThePinnedCertificates) {
    auto policy = pinned(TRVSSLPinningMode::TRVSSLPinningModePublicKey,
                         {pki().server().der, pki().rootCA().der, platform::toBytes("junk")});
    ASSERT_EQ(policy->pinnedPublicKeys().size(), 2u);
    // Replacing the certificates must renew the keys too. If the old keys stayed, the server would
    // still pass the last check.
    policy->setPinnedCertificates({});
    EXPECT_TRUE(policy->pinnedPublicKeys().empty());
    EXPECT_FALSE(policy->evaluateServerTrust(serverTrust(), "127.0.0.1"));
}

TEST_F(SecurityPolicyTest, ArchivingAndCopyingKeepModeFlagsAndPins) {
    auto policy = pinned(TRVSSLPinningMode::TRVSSLPinningModePublicKey, {pki().server().der, pki().rootCA().der});
    // Both flags are turned away from their defaults, so one that was lost in the archive or the
    // copy would show up below.
    policy->setValidatesDomainName(false);
    policy->setAllowInvalidCertificates(true);

    const auto decoded =
        platform::KeyedUnarchiver::unarchivedObject<TRVSecurityPolicy>(platform::KeyedArchiver::archivedData(*policy));
    const auto copied = policy->copy();
    // The unarchived object and the copy go through the same checks. The key count matters because
    // keys come from the certificates and must be there again after decoding.
    for (const auto& other : {decoded, copied}) {
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->SSLPinningMode(), TRVSSLPinningMode::TRVSSLPinningModePublicKey);
        EXPECT_FALSE(other->validatesDomainName());
        EXPECT_TRUE(other->allowInvalidCertificates());
        EXPECT_EQ(other->pinnedCertificates(), policy->pinnedCertificates());
        EXPECT_EQ(other->pinnedPublicKeys().size(), 2u);
    }
    // The copy owns its pins: emptying them leaves the two of the original in place.
    copied->setPinnedCertificates({});
    EXPECT_EQ(policy->pinnedCertificates().size(), 2u);
    // Data that holds no archived policy gives null, so a caller has to check the result.
    EXPECT_EQ(platform::KeyedUnarchiver::unarchivedObject<TRVSecurityPolicy>(platform::toBytes("{}")), nullptr);
}

// Only the two certificates pinned at the root may be returned. The one in the nested folder is a
// real certificate and must be passed over for its place, the text file for its kind.
TEST(SecurityPolicyBundleTest, ReadsOnlyTheCerFilesAtTheBundlesRoot) {
    testsupport::PinnedBundle bundle;
    bundle.pin("root", pki().rootCA()).pin("leaf", pki().server());
    std::filesystem::create_directories(bundle.path() / "nested");
    sandbox::PKI::writeCertificateFile(bundle.path() / "nested", "unrelated", pki().unrelated());
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // bundle is read.
    std::ofstream(bundle.path() / "notes.txt") << "not a pin";

    const auto certificates = TRVSecurityPolicy::certificatesInBundle(platform::Bundle::atPath(bundle.path()));
    EXPECT_EQ(certificates, (std::set<Bytes>{pki().rootCA().der, pki().server().der}));
    // A null bundle gives an empty set and not an error.
    EXPECT_TRUE(TRVSecurityPolicy::certificatesInBundle(nullptr).empty());
}

}  // namespace
