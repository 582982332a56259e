/*
 * Carries out a whole AES operation in one call: aes checks the options, key length, input length
 * and output size before it creates an OpenSSL context, then passes the whole blocks through
 * update. PKCS#7 is handled by hand around that, as one extra final block when encrypting and as a
 * check of the last bytes when decrypting. Each call has its own context, so calls share nothing
 * but constant tables.
 */
#include "platform/security/SymmetricCipher.h"

#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace platform {

namespace {

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

// The fetched cipher for a key length and mode, looked up once per process;
// nullptr for a key length AES does not have.
const EVP_CIPHER* aesCipher(std::size_t keyLength, bool ecb) {
    struct Ciphers {
        const EVP_CIPHER* cbc[3];
        const EVP_CIPHER* ecb[3];
    };
    // Initialised on first use, which C++ makes thread-safe, and kept for the life of the process.
    // A fetch that fails leaves a null entry, which aes reports as paramError.
    static const Ciphers ciphers = {
        {EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr), EVP_CIPHER_fetch(nullptr, "AES-192-CBC", nullptr),
         EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr)},
        {EVP_CIPHER_fetch(nullptr, "AES-128-ECB", nullptr), EVP_CIPHER_fetch(nullptr, "AES-192-ECB", nullptr),
         EVP_CIPHER_fetch(nullptr, "AES-256-ECB", nullptr)},
    };
    int index;
    switch (keyLength) {
        case 16:
            index = 0;
            break;
        case 24:
            index = 1;
            break;
        case 32:
            index = 2;
            break;
        default:
            return nullptr;
    }
    return ecb ? ciphers.ecb[index] : ciphers.cbc[index];
}

// Runs whole blocks through the context; false when OpenSSL refuses.
bool update(EVP_CIPHER_CTX* context, const std::uint8_t* in, std::size_t length, std::uint8_t* out) {
    std::size_t done = 0;
    while (done < length) {
        // EVP takes int lengths; slices stay whole blocks.
        const std::size_t slice =
            std::min<std::size_t>(length - done, INT_MAX - kAESBlockSize + 1) / kAESBlockSize * kAESBlockSize;
        int written = 0;
        // With padding off and whole blocks in, OpenSSL holds nothing back, so a different count
        // written means failure.
        if (EVP_CipherUpdate(context, out + done, &written, in + done, static_cast<int>(slice)) != 1 ||
            static_cast<std::size_t>(written) != slice) {
            return false;
        }
        done += slice;
    }
    return true;
}

}  // namespace

CipherStatus SymmetricCipher::aes(CipherOperation operation, std::uint32_t options, std::span<const std::uint8_t> key,
                                  const IV* iv, std::span<const std::uint8_t> input, std::span<std::uint8_t> output,
                                  std::size_t& moved) {
    moved = 0;
    if ((options & ~(kCipherOptionPKCS7Padding | kCipherOptionECBMode)) != 0) {
        return CipherStatus::paramError;
    }
    const bool ecb = (options & kCipherOptionECBMode) != 0;
    const bool pkcs7 = (options & kCipherOptionPKCS7Padding) != 0;
    const EVP_CIPHER* cipher = aesCipher(key.size(), ecb);
    if (cipher == nullptr) {
        return CipherStatus::paramError;
    }
    const bool encrypting = operation == CipherOperation::encrypt;
    const std::size_t length = input.size();
    const std::size_t tail = length % kAESBlockSize;
    if (tail != 0 && !(encrypting && pkcs7)) {
        return CipherStatus::alignmentError;
    }
    // Padded ciphertext has at least one block; this also keeps the reads from the end of the
    // output below in range.
    if (!encrypting && pkcs7 && length == 0) {
        return CipherStatus::alignmentError;
    }
    // Padding is added even to whole blocks: 20 bytes need 20 - 4 + 16 = 32, and 16 bytes need 32
    // too.
    const std::size_t needed = encrypting && pkcs7 ? length - tail + kAESBlockSize : length;
    if (output.size() < needed) {
        moved = needed;
        return CipherStatus::bufferTooSmall;
    }

    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(EVP_CIPHER_CTX_new());
    if (!context) {
        return CipherStatus::memoryFailure;
    }
    static const IV kZeroIV{};
    const std::uint8_t* ivBytes = ecb ? nullptr : (iv != nullptr ? iv->data() : kZeroIV.data());
    if (EVP_CipherInit_ex2(context.get(), cipher, key.data(), ivBytes, encrypting ? 1 : 0, nullptr) != 1 ||
        EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1) {
        return CipherStatus::paramError;
    }

    const std::size_t whole = length - tail;
    if (!update(context.get(), input.data(), whole, output.data())) {
        return CipherStatus::paramError;
    }
    if (encrypting && pkcs7) {
        // The tail is still intact when working in place, since only the first `whole` bytes have
        // been overwritten. For 20 input bytes, 4 are copied and 12 bytes of value 12 follow.
        std::uint8_t last[kAESBlockSize];
        const auto pad = static_cast<std::uint8_t>(kAESBlockSize - tail);
        std::copy(input.begin() + static_cast<std::ptrdiff_t>(whole), input.end(), last);
        std::fill(last + tail, last + kAESBlockSize, pad);
        if (!update(context.get(), last, kAESBlockSize, output.data() + whole)) {
            return CipherStatus::paramError;
        }
        moved = needed;
        return CipherStatus::success;
    }
    if (!encrypting && pkcs7) {
        // The length is at least 16 here, so neither subtraction wraps. For 32 bytes ending in 12,
        // the last 12 must all equal 12, and moved becomes 20.
        const std::uint8_t pad = output[length - 1];
        if (pad == 0 || pad > kAESBlockSize) {
            return CipherStatus::decodeError;
        }
        for (std::size_t i = length - pad; i < length; ++i) {
            if (output[i] != pad) {
                return CipherStatus::decodeError;
            }
        }
        moved = length - pad;
        return CipherStatus::success;
    }
    moved = length;
    return CipherStatus::success;
}

}  // namespace platform
