// The express layer's part of start-up: the account-state listener starts
// listening, the wallet encryption certificate and the legal-content
// versions are prefetched (their outcomes ignored), and the user's
// registered locale and biometric token come from the stored express data.
//
// Thread safety: every member may be called from any thread.
#pragma once

#include <memory>
#include <optional>

#include "TRQMerchant/Initialization/TRQExpressStartupServices.h"

class TRQRPDServicesProtocol;

class TRQRPDExpressStartupServices : public TRQExpressStartupServices {
public:
    TRQRPDExpressStartupServices() = default;
    // The certificate download goes through `certificateClient` (tests put
    // a fake here); null: a new wallet service client per download. The
    // legal versions always go through the legal-content manager's client.
    explicit TRQRPDExpressStartupServices(std::shared_ptr<TRQRPDServicesProtocol> certificateClient);

    // Makes the process's one account-state listener (its observers stay
    // for the life of the process).
    void startAccountStateListener() override;
    void downloadWalletCertificateChain() override;
    // Without the activity indicator and without a completion.
    void fetchLegalContentVersions(const platform::Locale& locale) override;
    std::optional<platform::Locale> retrieveUserRegisteredLocale() override;
    void deleteBiometricTokenData() override;

private:
    std::shared_ptr<TRQRPDServicesProtocol> certificateClient_;
};
