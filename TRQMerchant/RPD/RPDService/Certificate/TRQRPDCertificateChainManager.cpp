/*
 * Keeps one wallet certificate on disk and fetches a new one when the stored bytes are missing or
 * fail the trust evaluation. A download first judges the stored file, then asks the client, and
 * passes the first certificate of the reply through the same trust check before it is written.
 * Reading, checking and saving share one path built from the environment and the certificate name,
 * so without either name nothing is read or stored. The outcome reaches the caller only through
 * the completion.
 */
#include "TRQMerchant/RPD/RPDService/Certificate/TRQRPDCertificateChainManager.h"

#include <filesystem>

#include "TRQMerchant/RPD/Constants/TRQRPDServiceConstants.h"
#include "TRQMerchant/RPD/RPDService/Certificate/TRQRPDWalletCertificateChainRequest.h"
#include "TRQMerchant/RPD/RPDService/Certificate/TRQRPDWalletCertificateChainResponse.h"
#include "TRQMerchant/RPD/RPDService/TRQRPDServices.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQConstants.h"
#include "TRVCore/EnvironmentConfigurations/TRVEnvironmentConfiguration.h"
#include "TRVCore/ServiceInfrastructure/Managers/TRVFileManager.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Sandbox.h"
#include "platform/security/Certificate.h"
#include "platform/security/ServerTrust.h"

TRQRPDCertificateChainManager::TRQRPDCertificateChainManager(std::shared_ptr<TRQRPDServicesProtocol> client)
    : client_(std::move(client)) {}

void TRQRPDCertificateChainManager::downloadWalletCertificateChainWithCompltiion(DownloadCompletion completion) const {
    // The success and failure callbacks each hold a copy of finish; sharing the completion lets
    // these copies refer to one function object. An empty completion is accepted and skipped.
    auto shared = std::make_shared<DownloadCompletion>(std::move(completion));
    const auto finish = [shared](std::optional<TRVServiceError> error) {
        if (*shared) {
            (*shared)(std::move(error));
        }
    };
    // Checked before a request or client is made, so a stored certificate that still passes costs
    // no network call.
    if (!isWalletCertificateNeedsToBeUpdated()) {
        finish(std::nullopt);
        return;
    }
    auto request = std::make_shared<TRQRPDWalletCertificateChainRequest>();
    request->walletId = kDefaultWalletIdentifier;
    // The callbacks keep the client alive until the call has ended.
    auto client = client_ ? client_ : std::make_shared<TRQRPDServices>();
    // The success callback captures a copy of the manager, not this, because the reply may arrive
    // after the caller's instance is gone. The copy shares the same client pointer.
    client->walletCertificateChain(
        std::move(request),
        [client, manager = *this, finish](std::shared_ptr<const TRQRPDWalletCertificateChainResponse> reply) {
            // A certificate that is not trusted never replaces the stored one.
            const bool stored = reply && !reply->x5c.empty() && manager.saveCertificate(reply->x5c.front());
            // Three failures end in the same parsing error: no reply, an empty x5c list and a
            // refused save. For example, a reply whose only x5c entry was not decodable has an
            // empty list, so front() is not reached.
            finish(stored ? std::nullopt : std::optional(TRQRPDServices::failWithParsingError()));
        },
        [finish](const TRVServiceError& error) { finish(error); });
}

// Goes through storedCertificatePath(), so even a read creates the environment's folder when it is
// missing.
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
    // The folder is relative to Library: it is created in that form and joined to the Library path
    // afterwards. With folder "a", environment "b" and file "c", the result ends in Library/a/b/c.
    const std::string folder = (std::filesystem::path(folderName) / *environment).string();
    TRVFileManager::createLibrarySubdirectory(folder);
    return (platform::Sandbox::library() / folder / fileName).string();
}

bool TRQRPDCertificateChainManager::isWalletCertificateNeedsToBeUpdated() const {
    const auto certificate = getCertificate();
    // The trust evaluation runs anew at each call, so a certificate that passed when saved can
    // still lead to a later download.
    return !certificate || !isValidCertificate(*certificate);
}

bool TRQRPDCertificateChainManager::isValidCertificate(const platform::Bytes& certificate) {
    const auto parsed = platform::Certificate::fromDER(certificate);
    if (!parsed) {
        return false;
    }
    // The chain handed over holds this one certificate and no intermediates; further x5c entries
    // of a reply play no part in the evaluation.
    const auto trust = platform::ServerTrust::create({parsed}, platform::TrustPolicy::basicX509());
    return trust && platform::isTrusted(trust->evaluate());
}

std::optional<std::string> TRQRPDCertificateChainManager::certificateFilePath() const {
    const auto environment = TRVEnvironmentConfiguration::sharedInstance().environment();
    const auto fileName = TRVEnvironmentConfiguration::sharedInstance().zbkCryptoCertificate();
    if (!environment || !fileName) {
        return std::nullopt;
    }
    // The sandbox's Library folder by name: library() would make it.
    return (platform::Sandbox::root() / "Library" / kZBK / *environment / *fileName).string();
}

bool TRQRPDCertificateChainManager::saveCertificate(const platform::Bytes& certificate) const {
    // Must come before the write, since the write replaces the stored file.
    if (!isValidCertificate(certificate)) {
        return false;
    }
    const auto path = storedCertificatePath();
    // The result of save() is negated: it tests false when the write went well. A missing path
    // counts as a failed save.
    return path && !TRVFileManager::save(certificate, *path);
}

std::optional<std::string> TRQRPDCertificateChainManager::storedCertificatePath() const {
    const auto fileName = TRVEnvironmentConfiguration::sharedInstance().zbkCryptoCertificate();
    if (!fileName) {
        return std::nullopt;
    }
    return certificateLocation(kZBK, *fileName);
}
