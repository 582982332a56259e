// The wallet encryption certificate the device keeps: the DER bytes of the
// wallet's certificate in Library/zbk/<environment>/<certificate name>, both
// names from the bundle configuration, lower-cased. Sealed requests read the
// file at every call; start-up replaces it when it is missing or no longer
// trusted.
//
// Holds no state of its own: every user makes a new instance, on any thread.
// The file is replaced atomically, so a reader sees the old or the new
// certificate, never a part of one.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "TRVCore/ServiceInfrastructure/Models/TRVServiceError.h"
#include "platform/foundation/Bytes.h"

class TRQRPDServicesProtocol;

class TRQRPDCertificateChainManager {
public:
    // Nothing on success or when nothing was needed; else why no trusted
    // certificate was stored.
    using DownloadCompletion = std::function<void(std::optional<TRVServiceError> error)>;

    // Downloads through a new wallet service client for every download.
    TRQRPDCertificateChainManager() = default;
    // Downloads through `client` (tests put a fake here); null: as above.
    explicit TRQRPDCertificateChainManager(std::shared_ptr<TRQRPDServicesProtocol> client);

    // Makes sure a trusted certificate is stored. When the stored one is
    // trusted, `completion` runs at once on the caller's thread with
    // nothing. Otherwise the wallet is asked (wallet id "101") and, on the
    // client's callback queue, the reply's first certificate is saved
    // through saveCertificate(): the completion gets nothing once it is
    // stored; the service error when the call failed; the client's parsing
    // error ("INTERNAL_FALIURE", type 3) when the reply holds no decodable
    // certificate or the one received is not trusted or cannot be written,
    // the stored file staying as it was.
    void downloadWalletCertificateChainWithCompltiion(DownloadCompletion completion) const;

    // The stored certificate's bytes; nothing when there is no file, or no
    // environment or certificate name is configured.
    std::optional<platform::Bytes> getCertificate() const;
    // Library/<folderName>/<environment>/<fileName>, making the folder with
    // its parents when missing (a failure is ignored: the file then cannot
    // be read or written). Nothing without a configured environment.
    std::optional<std::string> certificateLocation(const std::string& folderName, const std::string& fileName) const;
    // Yes when the file cannot be read or its bytes fail isValidCertificate.
    bool isWalletCertificateNeedsToBeUpdated() const;
    // Yes only when the bytes are one DER certificate that evaluates as
    // trusted under the basic X.509 policy against the system's anchors.
    static bool isValidCertificate(const platform::Bytes& certificate);
    // Where the stored certificate lives (the folder is not made); nothing
    // when the environment or the certificate name is not configured.
    std::optional<std::string> certificateFilePath() const;
    // Writes `certificate` in place of the stored one (atomically, excluded
    // from backup) only when it passes isValidCertificate; otherwise, or
    // when the write fails, answers no and the stored file stays as it was.
    bool saveCertificate(const platform::Bytes& certificate) const;

private:
    // The file's path from the bundle configuration; nothing when either
    // name is missing.
    std::optional<std::string> storedCertificatePath() const;

    std::shared_ptr<TRQRPDServicesProtocol> client_;
};
