// Tests of the biometric router and the token manager: known prompt texts,
// a fresh sandbox with the default keychain backend, and a scripted local
// authentication with Touch ID enrolled.
#pragma once

#include <memory>

#include "platform/security/Keychain.h"
#include "tests/TRQMerchant/TRQTextsFixture.h"
#include "tests/support/KeychainFixture.h"
#include "tests/support/ScriptedAuthentication.h"

namespace trqtest {

inline constexpr char kBiometricPromptText[] = "Use your fingerprint to pay";
inline constexpr char kFingerprintPromptText[] = "Touch to confirm";

class SecurityFixture : public TRQTextsFixture {
protected:
    SecurityFixture()
        : TRQTextsFixture({{"trq_rpd_checkout_use_biometric_message", kBiometricPromptText},
                           {"trq_rpd_checkout_use_fingerprint_message", kFingerprintPromptText}},
                          nlohmann::json::object()) {
        platform::Keychain::setBackend(nullptr);
    }
    ~SecurityFixture() override { platform::Keychain::setBackend(nullptr); }

    static std::size_t itemCount(platform::KeychainItemClass itemClass) {
        return testsupport::storedItemCount(itemClass);
    }

    std::shared_ptr<testsupport::ScriptedAuthenticationProvider> authentication_ =
        std::make_shared<testsupport::ScriptedAuthenticationProvider>();
    testsupport::ScopedAuthenticationProvider installedAuthentication_{authentication_};
};

}  // namespace trqtest
