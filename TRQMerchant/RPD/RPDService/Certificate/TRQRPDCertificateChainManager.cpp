#include "TRQMerchant/RPD/RPDService/Certificate/TRQRPDCertificateChainManager.h"

#include <filesystem>

#include "TRQMerchant/RPD/Constants/TRQRPDServiceConstants.h"
#include "TRVCore/EnvironmentConfigurations/TRVEnvironmentConfiguration.h"
#include "TRVCore/ServiceInfrastructure/Managers/TRVFileManager.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Sandbox.h"
#include "platform/security/Certificate.h"
#include "platform/security/ServerTrust.h"

std::optional<platform::Bytes> TRQRPDCertificateChainManager::getCertificate() const {
    const auto path = storedCertificatePath();
    if (!path) {
        return std::nullopt;
    }
    return platform::readFile(*path);
}

std::optional<std::string> TRQRPDCertificateChainManager::certificateLocation(const std::string& folderName,
                                                                              const std::string& fileName) const {
    const auto environment = TRVEnvironmentConfiguration::sharedInstance().environment();
    if (!environment) {
        return std::nullopt;
    }
    const std::string folder = (std::filesystem::path(folderName) / *environment).string();
    TRVFileManager::createLibrarySubdirectory(folder);
    return (platform::Sandbox::library() / folder / fileName).string();
}

bool TRQRPDCertificateChainManager::isWalletCertificateNeedsToBeUpdated() const {
    const auto certificate = getCertificate();
    return !certificate || !isValidCertificate(*certificate);
}

bool TRQRPDCertificateChainManager::isValidCertificate(const platform::Bytes& certificate) {
    const auto parsed = platform::Certificate::fromDER(certificate);
    if (!parsed) {
        return false;
    }
    const auto trust = platform::ServerTrust::create({parsed}, platform::TrustPolicy::basicX509());
    return trust && platform::isTrusted(trust->evaluate());
}

bool TRQRPDCertificateChainManager::saveCertificate(const platform::Bytes& certificate) const {
    if (!isValidCertificate(certificate)) {
        return false;
    }
    const auto path = storedCertificatePath();
    return path && !TRVFileManager::save(certificate, *path);
}

std::optional<std::string> TRQRPDCertificateChainManager::storedCertificatePath() const {
    const auto fileName = TRVEnvironmentConfiguration::sharedInstance().zbkCryptoCertificate();
    if (!fileName) {
        return std::nullopt;
    }
    return certificateLocation(kZBK, *fileName);
}
