/*
 * Puts the random, certificate, AES and RSA primitives on top of the platform's own, adding what
 * they leave to the caller: padding before AES encryption, splitting long input into RSA blocks,
 * and filtering decrypted blocks. Both AES entry points meet in encryptOrDecryptWithAES(), and
 * both RSA operations share one input check. RSA stops at the first failing block, so a partial
 * result is never returned. Only the AES key size check and the RSA operations write an error; the
 * rest fail with an empty result alone.
 */
#include "TRQMerchant/RPD/Security/TRQRPDCryptoImpl.h"

#include <algorithm>
#include <string>

#include "platform/security/Certificate.h"
#include "platform/security/RSACipher.h"
#include "platform/security/SecureRandom.h"
#include "platform/security/ServerTrust.h"
#include "platform/security/SymmetricCipher.h"

namespace {

constexpr std::uint32_t kEncryptContext = 0;
constexpr std::uint32_t kDecryptContext = 1;

// Nothing here clears the place on success, so a caller that reuses one must go by the returned
// value and not by a leftover error.
void writeError(TRQRPDCrypto::ErrorPlace place, TRQRPDCryptoErrorCode code, std::string description) {
    if (place != nullptr) {
        *place = platform::Error::withDescription(TRQRPDCryptoErrorDomain, static_cast<std::int64_t>(code),
                                                  std::move(description));
    }
}

// The RSA operations' input checks: data, then key.
bool acceptsInput(const platform::Bytes& data, bool hasKey, TRQRPDCrypto::ErrorPlace error) {
    // Data is checked first, so when both are missing the error speaks of the data.
    if (data.empty()) {
        writeError(error, TRQRPDCryptoErrorCode::InvalidInput, kTRQRPDCryptoNilPlainDataErrorMessage);
        return false;
    }
    if (!hasKey) {
        writeError(error, TRQRPDCryptoErrorCode::InvalidInput, kTRQRPDCryptoNilPublicKeyErrorMessage);
        return false;
    }
    return true;
}

// `format` with its "%i" replaced by the status in signed decimal.
std::string statusText(const char* format, platform::OSStatus status) {
    std::string text(format);
    // Only the first "%i" is replaced, and a text without one is returned unchanged. Status -50
    // gives "Decryption failed with error code: -50".
    if (auto at = text.find("%i"); at != std::string::npos) {
        text.replace(at, 2, std::to_string(status));
    }
    return text;
}

// The part of a decrypted block that is kept: see rsaDecrypt.
void appendKeptBytes(const std::uint8_t* block, std::size_t length, platform::Bytes& result) {
    const std::uint8_t* end = block + length;
    // For the bytes 41 00 42 43 00 44 the kept part is 42 43. Without the second zero, 41 00 42 43
    // also keeps 42 43, and 41 42 43 is kept whole.
    const std::uint8_t* first = std::find(block, end, 0);
    if (first == end) {
        result.insert(result.end(), block, end);
        return;
    }
    // When the only zero is the last byte, this searches an empty range and nothing is appended.
    const std::uint8_t* second = std::find(first + 1, end, 0);
    result.insert(result.end(), first + 1, second);
}

}  // namespace

std::optional<platform::Bytes> TRQRPDCryptoImpl::generateRandomValue(std::int32_t count) {
    // Also keeps a negative count from turning into a huge size in the cast below.
    if (count < 1) {
        return std::nullopt;
    }
    return platform::SecureRandom::bytes(static_cast<std::size_t>(count));
}

std::optional<platform::Bytes> TRQRPDCryptoImpl::generateAESKey(std::int32_t keySizeInBits, ErrorPlace error) {
    if (keySizeInBits != 128 && keySizeInBits != 192 && keySizeInBits != 256) {
        writeError(error, TRQRPDCryptoErrorCode::InvalidKeySize, "Invalid input");
        return std::nullopt;
    }
    return generateRandomValue(keySizeInBits / 8);
}

platform::PublicKeyPtr TRQRPDCryptoImpl::rsaPublicKeyFromX509Certificate(const platform::Bytes& certificate,
                                                                         ErrorPlace) {
    auto parsed = platform::Certificate::fromDER(certificate);
    if (!parsed) {
        return nullptr;
    }
    auto trust = platform::ServerTrust::create({parsed}, platform::TrustPolicy::basicX509());
    return trust ? trust->copyPublicKey() : nullptr;
}

platform::PublicKeyPtr TRQRPDCryptoImpl::rsaPublicKeyFromX509CertificatePEM(const platform::Bytes& certificate,
                                                                            ErrorPlace) {
    // The bytes are read as DER here too, despite the name; the difference from the method above
    // is that no trust object is involved.
    auto parsed = platform::Certificate::fromDER(certificate);
    return parsed ? parsed->publicKey() : nullptr;
}

std::optional<platform::Bytes> TRQRPDCryptoImpl::encryptWithAES(const platform::Bytes& data, const platform::Bytes& key,
                                                                const platform::Bytes& iv, std::uint32_t& padding) {
    return encryptOrDecryptWithAES(data, key, iv, kEncryptContext, padding);
}

std::optional<platform::Bytes> TRQRPDCryptoImpl::decryptWithAES(const platform::Bytes& data, const platform::Bytes& key,
                                                                const platform::Bytes& iv, std::uint32_t& padding) {
    return encryptOrDecryptWithAES(data, key, iv, kDecryptContext, padding);
}

std::optional<platform::Bytes> TRQRPDCryptoImpl::encryptOrDecryptWithAES(const platform::Bytes& data,
                                                                         const platform::Bytes& key,
                                                                         const platform::Bytes& iv,
                                                                         std::uint32_t context,
                                                                         std::uint32_t& padding) {
    // The IV must fill a block because the copy below reads exactly that many bytes; of a longer
    // IV only the first block is used. It is required even in ECB mode. A key of the wrong length
    // is not caught here but left to the cipher's status.
    if (data.empty() || key.empty() || iv.size() < platform::kAESBlockSize ||
        (context != kEncryptContext && context != kDecryptContext)) {
        return std::nullopt;
    }
    platform::SymmetricCipher::IV ivBlock;
    std::copy_n(iv.begin(), platform::kAESBlockSize, ivBlock.begin());

    platform::Bytes buffer;
    if (context == kEncryptContext) {
        // The pad is never 0. With 16-byte blocks, 20 bytes get 12 more to make 32, while 32 bytes
        // get a full block of 16 to make 48, so the last byte always tells how much to remove.
        const std::size_t pad = platform::kAESBlockSize - data.size() % platform::kAESBlockSize;
        buffer.reserve(data.size() + pad);
        buffer.assign(data.begin(), data.end());
        buffer.insert(buffer.end(), pad, static_cast<std::uint8_t>(pad));
        // Padding is already in the buffer, so the cipher must not add its own. The caller's word
        // is changed too: passing the same variable on to decryption would leave the pad bytes in
        // place. Only exactly 2 is spared; 3, both bits set, becomes 0 as well.
        if (padding != kTRQRPDCryptoOptionECBMode) {
            padding = 0;
        }
    } else {
        buffer = data;
    }
    // The cipher runs in place over the copy.
    std::size_t moved = 0;
    const auto status = platform::SymmetricCipher::aes(
        context == kEncryptContext ? platform::CipherOperation::encrypt : platform::CipherOperation::decrypt, padding,
        key, &ivBlock, buffer, buffer, moved);
    if (status != platform::CipherStatus::success) {
        return std::nullopt;
    }
    // The cipher reports how much it wrote, which is less than the buffer when it strips padding:
    // 32 bytes with a pad of 12 shrink to 20.
    buffer.resize(moved);
    return buffer;
}

std::optional<platform::Bytes> TRQRPDCryptoImpl::rsaEncrypt(const platform::Bytes& data,
                                                            const platform::PublicKeyPtr& publicKey,
                                                            std::uint32_t padding, ErrorPlace error) {
    if (!acceptsInput(data, publicKey != nullptr, error)) {
        return std::nullopt;
    }
    const std::size_t block = publicKey->blockSize();
    // A key too small for the padding's overhead fails as the platform
    // refuses the first block.
    const std::size_t chunk = block > platform::kRSAPKCS1Overhead ? block - platform::kRSAPKCS1Overhead : 1;
    platform::Bytes result;
    // Rounds up to whole blocks: 300 bytes in chunks of 117 make 3 blocks, so 384 bytes are
    // reserved.
    result.reserve((data.size() + chunk - 1) / chunk * block);
    platform::Bytes buffer(block);
    for (std::size_t offset = 0; offset < data.size(); offset += chunk) {
        const std::size_t length = std::min(chunk, data.size() - offset);
        // Holds the room in the buffer on the way in and the bytes produced on the way out, so it
        // is set afresh for each block.
        std::size_t written = buffer.size();
        const platform::OSStatus status = platform::RSACipher::encrypt(
            *publicKey, padding, std::span(data).subspan(offset, length), buffer.data(), written);
        if (status != platform::errSecSuccess) {
            writeError(error, TRQRPDCryptoErrorCode::RSAOperationFailed,
                       statusText(kTRQRPDCryptoEncryptionFailErrorMessage, status));
            return std::nullopt;
        }
        result.insert(result.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(written));
    }
    return result;
}

std::optional<platform::Bytes> TRQRPDCryptoImpl::rsaDecrypt(const platform::Bytes& data,
                                                            const platform::PrivateKeyPtr& privateKey,
                                                            std::uint32_t padding, ErrorPlace error) {
    if (!acceptsInput(data, privateKey != nullptr, error)) {
        return std::nullopt;
    }
    // At least 1, so the loop still advances if the key reports a block size of 0.
    const std::size_t block = std::max<std::size_t>(privateKey->blockSize(), 1);
    platform::Bytes result;
    platform::Bytes buffer(block);
    for (std::size_t offset = 0; offset < data.size(); offset += block) {
        // Input that is no multiple of the block size leaves a short last block, which goes to the
        // platform as it is.
        const std::size_t length = std::min(block, data.size() - offset);
        std::size_t written = buffer.size();
        const platform::OSStatus status = platform::RSACipher::decrypt(
            *privateKey, padding, std::span(data).subspan(offset, length), buffer.data(), written);
        if (status != platform::errSecSuccess) {
            writeError(error, TRQRPDCryptoErrorCode::RSAOperationFailed,
                       statusText(kTRQRPDCryptoDecryptionFailErrorMessage, status));
            return std::nullopt;
        }
        // Filtering each block by itself means a zero byte in one does not cut off the blocks
        // after it. It also means that data containing zero bytes does not survive a round trip
        // through rsaEncrypt.
        appendKeptBytes(buffer.data(), written, result);
    }
    // This can be empty when the blocks had nothing to keep; that still counts as success, since
    // callers test only whether a value is present.
    return result;
}
