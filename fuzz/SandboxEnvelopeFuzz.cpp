#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <array>
#include <stdexcept>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzScratch.h"
#include "fuzz/FuzzTargets.h"
#include "platform/foundation/JSON.h"
#include "sandbox/OpenSSLHandles.h"
#include "sandbox/WalletEnvelope.h"

namespace trqfuzz {
namespace {

constexpr std::array<unsigned char, 32> kDataKey{0x5a, 0x5a, 0x5a, 0x5a, 0x5a, 0x5a, 0x5a, 0x5a, 0x01, 0x02, 0x03,
                                                 0x04, 0x05, 0x06, 0x07, 0x08, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60,
                                                 0x70, 0x80, 0x90, 0xa0, 0xb0, 0xc0, 0xd0, 0xe0, 0xf0, 0xff};
constexpr std::array<unsigned char, 16> kIV{0x11, 0x11, 0x11, 0x11, 0x22, 0x22, 0x22, 0x22,
                                            0x33, 0x33, 0x33, 0x33, 0x44, 0x44, 0x44, 0x44};

// The wallet's key pair and the data key wrapped with it, made once per
// process (a key pair per run would cost more than the run).
struct WalletKey {
    std::string privateKeyPEM;
    std::string wrappedDataKey;  // base64
};

const WalletKey& walletKey() {
    static const WalletKey made = [] {
        sandbox::ossl::KeyPtr key(EVP_RSA_gen(2048));
        if (!key) {
            sandbox::ossl::fail("key pair");
        }
        sandbox::ossl::BioPtr pem(BIO_new(BIO_s_mem()));
        if (!pem || PEM_write_bio_PrivateKey(pem.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
            sandbox::ossl::fail("private key PEM");
        }
        sandbox::ossl::KeyContextPtr context(EVP_PKEY_CTX_new(key.get(), nullptr));
        std::size_t length = 0;
        if (!context || EVP_PKEY_encrypt_init(context.get()) != 1 ||
            EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) != 1 ||
            EVP_PKEY_encrypt(context.get(), nullptr, &length, kDataKey.data(), kDataKey.size()) != 1) {
            sandbox::ossl::fail("wrap set-up");
        }
        std::string wrapped(length, '\0');
        if (EVP_PKEY_encrypt(context.get(), reinterpret_cast<unsigned char*>(wrapped.data()), &length, kDataKey.data(),
                             kDataKey.size()) != 1) {
            sandbox::ossl::fail("wrap");
        }
        wrapped.resize(length);
        return WalletKey{sandbox::ossl::drain(pem.get()), sandbox::ossl::base64(wrapped)};
    }();
    return made;
}

// `plain` sealed under the data key, as a client seals a request body.
std::string sealed(std::string_view plain) {
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    std::string out(plain.size() + 16, '\0');
    int written = 0;
    int last = 0;
    if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, kDataKey.data(), kIV.data()) != 1 ||
        EVP_EncryptUpdate(context.get(), reinterpret_cast<unsigned char*>(out.data()), &written,
                          reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(out.data()) + written, &last) != 1) {
        sandbox::ossl::fail("seal");
    }
    out.resize(static_cast<std::size_t>(written + last));
    return out;
}

nlohmann::json envelopeOf(std::string_view payload) {
    return {{"payload", sandbox::ossl::base64(payload)},
            {"dataEncryptionIV",
             sandbox::ossl::base64(std::string_view(reinterpret_cast<const char*>(kIV.data()), kIV.size()))},
            {"dataEncryptionKey", walletKey().wrappedDataKey},
            {"walletId", "wallet"}};
}

// The envelope opened; malformed ones are refused with std::runtime_error,
// anything else thrown escapes and fails the run.
std::optional<nlohmann::json> opened(const nlohmann::json& envelope) {
    try {
        return sandbox::openEnvelope(envelope, walletKey().privateKeyPEM);
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

}  // namespace

// The first byte chooses what the rest is: a whole envelope as JSON text,
// the raw payload of an envelope with a good key and IV, or the plain text
// sealed properly (so the opener's JSON reading sees arbitrary text).
void fuzzSandboxEnvelope(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return;
    }
    const std::string_view rest = asText(data + 1, size - 1);
    switch (data[0] % 3) {
        case 0:
            if (const auto envelope = platform::json::parse(rest)) {
                opened(*envelope);
            }
            break;
        case 1:
            opened(envelopeOf(rest));
            break;
        default: {
            const auto document = opened(envelopeOf(sealed(rest)));
            const auto parsedRest = nlohmann::json::parse(rest, nullptr, false);
            const auto expected = parsedRest.is_discarded() ? std::nullopt : std::optional<nlohmann::json>(parsedRest);
            // A properly sealed body opens exactly when it is JSON, unchanged.
            require(document.has_value() == expected.has_value(), "a sealed JSON body opens");
            if (document && expected) {
                require(*document == *expected, "a sealed body opens unchanged");
            }
            break;
        }
    }
}

}  // namespace trqfuzz
