#include "sandbox/OpenSSLHandles.h"

#include <openssl/err.h>
#include <openssl/pem.h>

#include <climits>

namespace sandbox::ossl {

void fail(std::string_view step) {
    std::string message = "sandbox: ";
    message += step;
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
    if (text.size() > static_cast<std::size_t>(INT_MAX)) {
        throw std::runtime_error("sandbox: PEM text too large");
    }
    BioPtr bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
    if (!bio) {
        fail("BIO_new_mem_buf");
    }
    return bio;
}

std::string drain(BIO* bio) {
    std::string out(BIO_ctrl_pending(bio), '\0');
    if (!out.empty() && BIO_read(bio, out.data(), static_cast<int>(out.size())) != static_cast<int>(out.size())) {
        fail("BIO_read");
    }
    return out;
}

X509Ptr readCertificate(BIO* bio) {
    X509Ptr cert(PEM_read_bio_X509(bio, nullptr, nullptr, nullptr));
    // Reaching the end of the text queues a "no start line" error; it is not one.
    ERR_clear_error();
    return cert;
}

}  // namespace sandbox::ossl
