/*
 * Passes each start-up step on to the class that does it and keeps nothing but the certificate
 * client, which may be null and goes to a new chain manager on each download.
 */
#include "TRQMerchant/RPD/RPDService/TRQRPDExpressStartupServices.h"

#include <utility>

#include "TRQMerchant/RPD/RPDService/AccountManagement/TRQRPDAccountManagement.h"
#include "TRQMerchant/RPD/RPDService/Certificate/TRQRPDCertificateChainManager.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentManager.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"

TRQRPDExpressStartupServices::TRQRPDExpressStartupServices(std::shared_ptr<TRQRPDServicesProtocol> certificateClient)
    : certificateClient_(std::move(certificateClient)) {}

// Asking for the shared instance is the whole step; its result is not needed.
void TRQRPDExpressStartupServices::startAccountStateListener() { TRQRPDAccountManagement::sharedInstance(); }

void TRQRPDExpressStartupServices::downloadWalletCertificateChain() {
    // The manager is a temporary, gone when this statement ends, and the empty completion drops
    // the error.
    TRQRPDCertificateChainManager(certificateClient_)
        .downloadWalletCertificateChainWithCompltiion([](const std::optional<TRVServiceError>&) {});
}

void TRQRPDExpressStartupServices::fetchLegalContentVersions(const platform::Locale& locale) {
    TRQRPDLegalContentManager::fetchAEMVersionForLocale(locale, false, nullptr);
}

std::optional<platform::Locale> TRQRPDExpressStartupServices::retrieveUserRegisteredLocale() {
    return TRQRPDUtils::retrieveUserRegisteredLocale();
}

void TRQRPDExpressStartupServices::deleteBiometricTokenData() { TRQRPDUtils::deleteBiometricTokenData(); }
