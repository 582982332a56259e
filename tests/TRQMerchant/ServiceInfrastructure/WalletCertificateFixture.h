// A test fixture for the wallet encryption certificate and the envelope: a
// fresh sandbox, the real bundle configuration (environment "Sandbox",
// certificate "zbk-sandbox.cer"), the test PKI's root CA installed as a trust
// anchor (the wallet certificate is issued by it), and a known text
// for "sdk_err_internal_failure". The anchors are cleared afterwards.
#pragma once

#include <filesystem>

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Sandbox.h"
#include "platform/security/Certificate.h"
#include "platform/security/ServerTrust.h"
#include "platform/security/testing/TrustAnchorsForTesting.h"
#include "tests/TRQMerchant/TRQTextsFixture.h"
#include "tests/support/TestPKI.h"

namespace trqtest {

inline constexpr char kInternalFailureText[] = "Something went wrong";

class WalletCertificateFixture : public TRQTextsFixture {
protected:
    WalletCertificateFixture()
        : TRQTextsFixture({{"sdk_err_internal_failure", kInternalFailureText}}, nlohmann::json::object()) {
        platform::TrustAnchorsForTesting::setAdditionalSystemAnchors(
            {platform::Certificate::fromDER(testsupport::testPKI().rootCA().der)});
    }
    ~WalletCertificateFixture() override { platform::TrustAnchorsForTesting::setAdditionalSystemAnchors({}); }

    // Where the device keeps the certificate under this configuration.
    static std::filesystem::path storedCertificatePath() {
        return platform::Sandbox::library() / "zbk" / "sandbox" / "zbk-sandbox.cer";
    }
    static void storeCertificateFile(const platform::Bytes& bytes) {
        std::filesystem::create_directories(storedCertificatePath().parent_path());
        ASSERT_TRUE(platform::writeFileAtomically(storedCertificatePath(), bytes));
    }
    static const sandbox::IssuedCertificate& walletCertificate() { return testsupport::testPKI().walletEncryption(); }
};

}  // namespace trqtest
