// Owning handles for the OpenSSL objects the sandbox makes, so every early
// return and exception frees them. Internal to the sandbox.
#pragma once

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace sandbox::ossl {

template <auto Free>
struct Deleter {
    template <typename T>
    void operator()(T* object) const {
        Free(object);
    }
};

using X509Ptr = std::unique_ptr<X509, Deleter<X509_free>>;
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using KeyContextPtr = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO_free_all>>;
using BignumPtr = std::unique_ptr<BIGNUM, Deleter<BN_free>>;
using ExtensionPtr = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION_free>>;
using StorePtr = std::unique_ptr<X509_STORE, Deleter<X509_STORE_free>>;

// Throws std::runtime_error naming the step and OpenSSL's first queued error,
// and empties the error queue so later calls start clean.
[[noreturn]] void fail(std::string_view step);

// A read-only memory BIO over `text`; `text` must outlive it.
BioPtr readBio(std::string_view text);

// Everything written to a memory BIO so far.
std::string drain(BIO* bio);

// The next PEM certificate read from `bio`, or null when there is none left.
X509Ptr readCertificate(BIO* bio);

// Standard base64 with "=" padding and no line breaks.
std::string base64(std::string_view bytes);
// The bytes of strict standard base64 (padding only at the end, no line
// breaks or other characters, not empty), or nothing.
std::optional<std::string> base64Decoded(std::string_view text);

}  // namespace sandbox::ossl
