/*
 * Carries text and bytes between C++ strings and OpenSSL's memory BIOs, PEM reader and base64
 * functions. Failed BIO calls throw through fail(), while a missing certificate or malformed
 * base64 comes back as an empty result.
 */
#include "sandbox/OpenSSLHandles.h"

#include <openssl/err.h>
#include <openssl/pem.h>

#include <climits>

namespace sandbox::ossl {

void fail(std::string_view step) {
    std::string message = "sandbox: ";
    message += step;
    // Takes the oldest queued error; with none queued, the message names the step alone.
    const unsigned long code = ERR_get_error();
    if (code != 0) {
        char reason[256];
        ERR_error_string_n(code, reason, sizeof reason);
        message += ": ";
        message += reason;
    }
    ERR_clear_error();
    throw std::runtime_error(message);
}

BioPtr readBio(std::string_view text) {
    // OpenSSL takes the length as an int, and a negative one would mean "measure up to the NUL".
    if (text.size() > static_cast<std::size_t>(INT_MAX)) {
        throw std::runtime_error("sandbox: PEM text too large");
    }
    BioPtr bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
    if (!bio) {
        fail("BIO_new_mem_buf");
    }
    return bio;
}

// Reading consumes the bytes, so a second call returns only what was written in between.
std::string drain(BIO* bio) {
    std::string out(BIO_ctrl_pending(bio), '\0');
    if (!out.empty() && BIO_read(bio, out.data(), static_cast<int>(out.size())) != static_cast<int>(out.size())) {
        fail("BIO_read");
    }
    return out;
}

X509Ptr readCertificate(BIO* bio) {
    // A damaged certificate gives null as well, so a reading loop ends there too.
    X509Ptr cert(PEM_read_bio_X509(bio, nullptr, nullptr, nullptr));
    // Reaching the end of the text queues a "no start line" error; it is not one.
    ERR_clear_error();
    return cert;
}

std::string base64(std::string_view bytes) {
    // The extra byte holds the NUL that EVP_EncodeBlock appends: 5 bytes need 4 * 2 + 1 = 9, and 8
    // remain after the resize.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(length));
    return out;
}

std::optional<std::string> base64Decoded(std::string_view text) {
    if (text.empty() || text.size() % 4 != 0 ||
        text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=") !=
            std::string_view::npos) {
        return std::nullopt;
    }
    // EVP_DecodeBlock counts padding as decoded zero bytes, so it is subtracted below: "TQ==" has
    // padding 2, decodes to 3 bytes and keeps 1. For "====" the subtraction wraps round to 4,
    // which is rejected.
    const std::size_t padding = text.size() - text.find_last_not_of('=') - 1;
    if (padding > 2 || text.find('=') < text.size() - padding) {
        return std::nullopt;
    }
    std::string out(text.size() / 4 * 3, '\0');
    const int written =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (written < 0) {
        return std::nullopt;
    }
    out.resize(static_cast<std::size_t>(written) - padding);
    return out;
}

}  // namespace sandbox::ossl
