// Sealing a 1 KiB request body in its envelope (fresh AES key and IV, the
// stored 2048-bit wallet certificate read and its key taken, RSA wrap,
// AES-256-CBC, base64, JSON) against the bare OpenSSL calls the envelope
// cannot do without: one RSA public-key encryption of 32 bytes under the
// same key and the AES-256-CBC encryption of the same 1 KiB of JSON. main()
// prints the ratio.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "TRQMerchant/ServiceInfrastructure/TRQServiceRequestEncrypter.h"
#include "TRVCore/EnvironmentConfigurations/TRVEnvironmentConfiguration.h"
#include "bench/RatioReporter.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/Sandbox.h"
#include "sandbox/PKI.h"

namespace {

// The length of the whole serialized JSON, not of the string value inside it.
constexpr std::size_t kBodyLength = 1024;

// A sandbox root holding a wallet certificate where the bundle
// configuration says the device keeps it; made once for the run.
struct Environment {
    // The order matters: the bundle and the sandbox root are set first, because the certificate's
    // path is then built from the configuration and the library directory.
    Environment() {
        const auto pki = sandbox::PKI::generate();
        certificate = pki.walletEncryption().der;
        // The process id keeps simultaneous runs out of each other's directories.
        scratch = std::filesystem::temp_directory_path() / ("trq-envelope-bench-" + std::to_string(::getpid()));
        platform::Bundle::setLibraryBundle(platform::Bundle::atPath(TRQ_BENCH_BUNDLE_DIR));
        TRVEnvironmentConfiguration::sharedInstance().setFrameworkBundle(platform::Bundle::libraryBundle());
        platform::Sandbox::setRoot(scratch);
        const auto file = platform::Sandbox::library() / "zbk" /
                          *TRVEnvironmentConfiguration::sharedInstance().environment() /
                          *TRVEnvironmentConfiguration::sharedInstance().zbkCryptoCertificate();
        // The parent directories must exist before the certificate can be written into them.
        std::filesystem::create_directories(file.parent_path());
        platform::writeFileAtomically(file, certificate);
        // {"data":"xx...x"} of exactly 1 KiB.
        body = {{"data", std::string(kBodyLength - std::string(R"({"data":""})").size(), 'x')}};
        // The empty wrapper takes 11 characters, so 1013 x's bring the text to 1024. The envelope
        // side gets the JSON object and serializes it itself; the bare side gets this finished
        // text.
        json = platform::json::dump(body);
    }
    ~Environment() {
        // With an error code, a failed removal is ignored instead of throwing out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(scratch, ec);
    }

    std::filesystem::path scratch;
    platform::Bytes certificate;
    nlohmann::json body;
    std::string json;
};

// Built on the first call and destroyed at normal program exit, which is when the scratch
// directory is removed.
Environment& environment() {
    static Environment instance;
    return instance;
}

void BM_SealRequestBody1KiB(benchmark::State& state) {
    const auto& body = environment().body;
    for (auto _ : state) {
        std::optional<platform::Error> error;
        // The encrypter is constructed inside the loop, so its construction is part of the
        // measured cost.
        auto envelope = TRQServiceRequestEncrypter().encryptRequestPayload(body, error);
        if (error) {
            // Marks the run as failed; the loop must still be left by hand, hence the break.
            state.SkipWithError("sealing failed");
            break;
        }
        benchmark::DoNotOptimize(envelope);
    }
}
BENCHMARK(BM_SealRequestBody1KiB);

void BM_BareRSAAndAES1KiB(benchmark::State& state) {
    const auto& json = environment().json;
    // d2i_X509 advances the pointer it is given past the bytes it has parsed, so it gets this
    // separate cursor.
    const unsigned char* cursor = environment().certificate.data();
    X509* certificate = d2i_X509(nullptr, &cursor, static_cast<long>(environment().certificate.size()));
    // Returns a reference of its own, which has to be released separately from the certificate.
    // Parsing and key extraction happen once here, whereas the envelope side's per-request work
    // stays inside its loop.
    EVP_PKEY* key = X509_get_pubkey(certificate);
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
    // Fixed values of the right sizes, 32 bytes for AES-256 and 16 for the IV. Generating fresh
    // ones is therefore not in this baseline and shows up in the ratio as envelope cost.
    const platform::Bytes aesKey(32, 0x5a);
    const platform::Bytes iv(16, 0x11);
    for (auto _ : state) {
        // One modulus length, 256 bytes for a 2048-bit key.
        platform::Bytes wrapped(static_cast<std::size_t>(EVP_PKEY_get_size(key)));
        std::size_t length = wrapped.size();
        EVP_PKEY_CTX* rsa = EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr);
        EVP_PKEY_encrypt_init(rsa);
        EVP_PKEY_CTX_set_rsa_padding(rsa, RSA_PKCS1_PADDING);
        // The RSA plaintext is the same AES key that encrypts the body below, as in a real
        // envelope.
        EVP_PKEY_encrypt(rsa, wrapped.data(), &length, aesKey.data(), aesKey.size());
        EVP_PKEY_CTX_free(rsa);

        // Room for the padding: 1024 bytes of JSON become 1040.
        platform::Bytes out(json.size() + 16);
        EVP_CIPHER_CTX* aes = EVP_CIPHER_CTX_new();
        int written = 0;
        int last = 0;
        EVP_EncryptInit_ex2(aes, cipher, aesKey.data(), iv.data(), nullptr);
        EVP_EncryptUpdate(aes, out.data(), &written, reinterpret_cast<const unsigned char*>(json.data()),
                          static_cast<int>(json.size()));
        // Writes the last padded block right behind the update's output, so the offset must be the
        // count the update reported.
        EVP_EncryptFinal_ex(aes, out.data() + written, &last);
        EVP_CIPHER_CTX_free(aes);
        out.resize(static_cast<std::size_t>(written + last));
        // Both results are handed over, so the optimizer cannot discard either half of the work.
        benchmark::DoNotOptimize(wrapped);
        benchmark::DoNotOptimize(out);
    }
    // Releases what was acquired before the loop; the per-iteration contexts are already freed
    // inside it.
    EVP_CIPHER_free(cipher);
    EVP_PKEY_free(key);
    X509_free(certificate);
}
BENCHMARK(BM_BareRSAAndAES1KiB);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Builds the environment up front, so key generation and file writing are not charged to the
    // first benchmark.
    environment();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Prints only when a ratio is available for the two names, which must match the registered
    // functions.
    if (const auto ratio = reporter.ratio("BM_SealRequestBody1KiB", "BM_BareRSAAndAES1KiB")) {
        std::printf("envelope / bare RSA + AES, 1 KiB body: %.2fx\n", *ratio);
    }
    return 0;
}
