#include "TRQMerchant/ServiceInfrastructure/TRQServiceRequestEncrypter.h"

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "TRQMerchant/RPD/Constants/TRQRPDServiceConstants.h"
#include "TRQMerchant/RPD/RPDService/Certificate/TRQRPDCertificateChainManager.h"
#include "TRQMerchant/RPD/Security/TRQRPDCryptoImpl.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQConstants.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Guarded.h"
#include "platform/foundation/JSON.h"

namespace {

constexpr std::int32_t kAESKeySizeInBits = 256;
constexpr std::int32_t kIVLength = 16;

// What tells one version of the stored certificate file from another: it is
// replaced by an atomic rename, so a new file has a new inode, and an
// in-place write changes its size or modification time.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;

    bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> identityOf(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return FileIdentity{status.st_dev, status.st_ino, status.st_size, status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
}

// The public key of the certificate file last sealed with. Reading the file
// and taking a key out of a certificate cost more than the RSA operation, so
// an unchanged file reuses the key; a changed one is read, and its key taken
// anew unless the bytes are the same. Only the public key is kept.
struct CertificateKey {
    std::string path;
    std::optional<FileIdentity> identity;
    platform::Bytes certificate;
    platform::PublicKeyPtr publicKey;
};

platform::Guarded<std::shared_ptr<const CertificateKey>>& lastCertificateKey() {
    static auto* key = new platform::Guarded<std::shared_ptr<const CertificateKey>>();
    return *key;
}

}  // namespace

TRQServiceRequestEncrypter::TRQServiceRequestEncrypter() : cryptoAPI_(std::make_shared<TRQRPDCryptoImpl>()) {}

nlohmann::json TRQServiceRequestEncrypter::encryptRequestPayload(const nlohmann::json& body,
                                                                 std::optional<platform::Error>& error) {
    const auto key = AESKey(error);
    std::uint32_t options = kTRQRPDCryptoOptionPKCS7Padding;
    const auto wrappedKey = encryptKey(key, error);
    if (error) {
        return nullptr;
    }
    const auto json = jsonPayload(body);
    const auto iv = IV();
    std::optional<platform::Bytes> cipherText;
    if (json && key && iv) {
        cipherText = cryptoAPI_->encryptWithAES(platform::toBytes(*json), *key, *iv, options);
    }
    if (!cipherText || !wrappedKey) {
        error = encryptionError();
        return nullptr;
    }
    return base64Encoded(*cipherText, *iv, *wrappedKey);
}

std::optional<platform::Bytes> TRQServiceRequestEncrypter::encryptKey(const std::optional<platform::Bytes>& key,
                                                                      std::optional<platform::Error>& error) {
    if (!key) {
        return std::nullopt;
    }
    // The certificate is looked at anew for every request; start-up may have
    // replaced it since the last one.
    const TRQRPDCertificateChainManager manager;
    const auto path = manager.certificateFilePath();
    const auto identity = path ? identityOf(*path) : std::nullopt;
    const auto last = lastCertificateKey().get();
    if (last && path && identity && last->path == *path && last->identity == identity) {
        return cryptoAPI_->rsaEncrypt(*key, last->publicKey, kTRQRPDCryptoRSAPaddingPKCS1, &error);
    }
    const auto certificate = manager.getCertificate().value_or(platform::Bytes{});
    platform::PublicKeyPtr publicKey;
    if (last && !certificate.empty() && last->certificate == certificate) {
        publicKey = last->publicKey;
    } else {
        publicKey = cryptoAPI_->rsaPublicKeyFromX509Certificate(certificate, &error);
    }
    if (publicKey) {
        lastCertificateKey().set(std::make_shared<const CertificateKey>(
            CertificateKey{path.value_or(std::string()), identity, certificate, publicKey}));
    }
    return cryptoAPI_->rsaEncrypt(*key, publicKey, kTRQRPDCryptoRSAPaddingPKCS1, &error);
}

nlohmann::json TRQServiceRequestEncrypter::base64Encoded(const platform::Bytes& cipherText, const platform::Bytes& iv,
                                                         const platform::Bytes& kek) {
    return {{kTRQRPDEnvelopEncryptedPayloadField, platform::base64Encode(cipherText)},
            {kTRQRPDEnvelopEncodedIVField, platform::base64Encode(iv)},
            {kTRQRPDEnvelopEncryptedKeyField, platform::base64Encode(kek)},
            {kTRQRPDEnvelopWalletIdField, kDefaultWalletIdentifier}};
}

std::optional<platform::Bytes> TRQServiceRequestEncrypter::IV() { return cryptoAPI_->generateRandomValue(kIVLength); }

std::optional<platform::Bytes> TRQServiceRequestEncrypter::AESKey(std::optional<platform::Error>& error) {
    return cryptoAPI_->generateAESKey(kAESKeySizeInBits, &error);
}

std::optional<std::string> TRQServiceRequestEncrypter::jsonPayload(const nlohmann::json& body) {
    if (!body.is_object()) {
        return std::nullopt;
    }
    return platform::json::dump(body);
}

platform::Error TRQServiceRequestEncrypter::encryptionError() {
    return TRQUtils::errorForEntry(TRQErrors::kEnvelopeEncryptionFailed);
}
