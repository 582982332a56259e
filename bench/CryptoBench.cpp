// The request envelope's ciphers through TRQRPDCryptoImpl against the same
// OpenSSL EVP calls made directly: AES-256-CBC with PKCS#7 padding over
// 1 KiB (a request body), and RSA PKCS#1 v1.5 encryption of 32 bytes (the
// AES key) under a 2048-bit public key (the wallet certificate's size).
// Both sides fetch the AES cipher once, as the platform cipher does. main()
// prints each pair's ratio.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <cstdio>

#include "TRQMerchant/RPD/Security/TRQRPDCryptoImpl.h"
#include "bench/RatioReporter.h"
#include "platform/security/PrivateKey.h"

namespace {

// Created on first use and then kept, so both AES benchmarks encrypt the same 1024 bytes.
const platform::Bytes& body() {
    static const platform::Bytes bytes = *TRQRPDCryptoImpl().generateRandomValue(1024);
    return bytes;
}
// 256 bits, which is 32 bytes. It serves twice: as the key of the AES pair and as the plaintext of
// the RSA pair.
const platform::Bytes& aesKey() {
    static const platform::Bytes bytes = *TRQRPDCryptoImpl().generateAESKey(256, nullptr);
    return bytes;
}
// 16 bytes, the AES block size, as CBC requires. Reusing it across iterations is fine for timing,
// but real messages under one key need a fresh IV.
const platform::Bytes& iv() {
    static const platform::Bytes bytes = *TRQRPDCryptoImpl().generateRandomValue(16);
    return bytes;
}
// Generating an RSA key is slow and varies in time, so one key is made and shared by both RSA
// benchmarks.
const platform::PrivateKeyPtr& rsaKey() {
    static const auto key = platform::PrivateKey::generateRSA(2048);
    return key;
}

void BM_CryptoImplAES256CBC1KiB(benchmark::State& state) {
    TRQRPDCryptoImpl crypto;
    for (auto _ : state) {
        // Declared inside the loop, so every call starts from the PKCS#7 flag alone.
        std::uint32_t options = kTRQRPDCryptoOptionPKCS7Padding;
        auto cipher = crypto.encryptWithAES(body(), aesKey(), iv(), options);
        benchmark::DoNotOptimize(cipher);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body().size()));
}
BENCHMARK(BM_CryptoImplAES256CBC1KiB);

void BM_EVPAES256CBC1KiB(benchmark::State& state) {
    // The library may enter this function several times while choosing an iteration count; the
    // static keeps the fetch to one for the process.
    static EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
    for (auto _ : state) {
        // PKCS#7 adds 1 to 16 bytes. 1024 is a whole number of blocks, so a full block is added
        // and all 1040 bytes are used.
        platform::Bytes out(body().size() + 16);
        EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
        int written = 0;
        int last = 0;
        // EVP pads with PKCS#7 by default, so this matches the other side without a padding call.
        EVP_EncryptInit_ex2(context, cipher, aesKey().data(), iv().data(), nullptr);
        EVP_EncryptUpdate(context, out.data(), &written, body().data(), static_cast<int>(body().size()));
        EVP_EncryptFinal_ex(context, out.data() + written, &last);
        EVP_CIPHER_CTX_free(context);
        // The update writes 1024 bytes and the final call the 16 bytes of padding, giving 1040.
        out.resize(static_cast<std::size_t>(written + last));
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body().size()));
}
BENCHMARK(BM_EVPAES256CBC1KiB);

void BM_CryptoImplRSAEncrypt32(benchmark::State& state) {
    TRQRPDCryptoImpl crypto;
    // Taken before the loop, so the timing covers encryption and not the key lookup.
    const auto& publicKey = rsaKey()->publicKey();
    for (auto _ : state) {
        auto cipher = crypto.rsaEncrypt(aesKey(), publicKey, kTRQRPDCryptoRSAPaddingPKCS1, nullptr);
        benchmark::DoNotOptimize(cipher);
    }
}
BENCHMARK(BM_CryptoImplRSAEncrypt32);

void BM_EVPRSAEncrypt32(benchmark::State& state) {
    EVP_PKEY* key = rsaKey()->publicKey()->handle();
    for (auto _ : state) {
        // RSA output is as long as the modulus, 256 bytes for 2048 bits. PKCS#1 v1.5 takes at
        // least 11 of them, leaving room for up to 245 bytes of input, well above the 32 used.
        platform::Bytes out(static_cast<std::size_t>(EVP_PKEY_get_size(key)));
        // Goes in as the buffer's capacity and comes back as the number of bytes written.
        std::size_t length = out.size();
        // Made anew in each iteration, so its setup counts towards the measured cost.
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr);
        EVP_PKEY_encrypt_init(context);
        EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PADDING);
        EVP_PKEY_encrypt(context, out.data(), &length, aesKey().data(), aesKey().size());
        EVP_PKEY_CTX_free(context);
        out.resize(length);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_EVPRSAEncrypt32);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Ratios are asked for only after the run, by registered benchmark name; renaming a benchmark
    // function means changing its string below. A pair without a ratio prints nothing.
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (const auto ratio = reporter.ratio("BM_CryptoImplAES256CBC1KiB", "BM_EVPAES256CBC1KiB")) {
        std::printf("TRQRPDCryptoImpl / EVP, AES-256-CBC of 1 KiB: %.2fx\n", *ratio);
    }
    if (const auto ratio = reporter.ratio("BM_CryptoImplRSAEncrypt32", "BM_EVPRSAEncrypt32")) {
        std::printf("TRQRPDCryptoImpl / EVP, RSA-2048 PKCS#1 encryption of 32 bytes: %.2fx\n", *ratio);
    }
    return 0;
}
