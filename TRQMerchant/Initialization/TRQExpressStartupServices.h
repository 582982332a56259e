// The express services start-up reaches into: the account-state listener,
// the wallet encryption certificate, the legal-content versions and the
// stored user settings and biometric token. The base's operations do
// nothing; start-up uses the express layer's services
// (TRQRPDExpressStartupServices) unless others are installed with
// TRQMerchantInitializer::setExpressStartupServices.
//
// Thread safety: start-up calls them from the main queue (the listener, the
// prefetches) and from the thread that applied the feature flags (the
// token); an implementation must accept both.
#pragma once

#include <optional>

#include "platform/foundation/Locale.h"

class TRQExpressStartupServices {
public:
    virtual ~TRQExpressStartupServices() = default;

    // Makes the account-state listener listen.
    virtual void startAccountStateListener() {}
    // Downloads the wallet encryption certificate when it is missing or no
    // longer trusted; the outcome is the service's own.
    virtual void downloadWalletCertificateChain() {}
    // Fetches the legal-content versions for `locale`, without the activity
    // indicator.
    virtual void fetchLegalContentVersions(const platform::Locale& locale) { (void)locale; }
    // The locale the user registered with, when one is stored.
    virtual std::optional<platform::Locale> retrieveUserRegisteredLocale() { return std::nullopt; }
    // Removes the stored long-lived biometric token.
    virtual void deleteBiometricTokenData() {}
};
