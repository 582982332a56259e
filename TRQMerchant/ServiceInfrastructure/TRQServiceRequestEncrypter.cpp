#include "TRQMerchant/ServiceInfrastructure/TRQServiceRequestEncrypter.h"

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

// The public key of the certificate bytes last sealed with. Taking a key out
// of a certificate costs many times the RSA operation, so bytes read again
// unchanged reuse it; other bytes are parsed anew. Only the public key is
// kept.
struct CertificateKey {
    platform::Bytes certificate;
    platform::PublicKeyPtr publicKey;
};

platform::Guarded<CertificateKey>& lastCertificateKey() {
    static auto* key = new platform::Guarded<CertificateKey>();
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
    // The certificate is read anew for every request; start-up may have
    // replaced it since the last one.
    const auto certificate = TRQRPDCertificateChainManager().getCertificate().value_or(platform::Bytes{});
    CertificateKey last = lastCertificateKey().get();
    platform::PublicKeyPtr publicKey;
    if (!certificate.empty() && last.certificate == certificate) {
        publicKey = last.publicKey;
    } else {
        publicKey = cryptoAPI_->rsaPublicKeyFromX509Certificate(certificate, &error);
        if (publicKey) {
            lastCertificateKey().set({certificate, publicKey});
        }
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
