// Continue on the select-payment screen of a device that enrols for
// biometric checkout, as far as it runs on the main queue: the new RSA-1024
// key pair, its public key written to and read back from the keychain (the
// default file keychain in a scratch sandbox), the token checkout request
// built, and its body sealed in the envelope (a client that seals on the
// caller's thread and sends nothing stands in for the wallet service client).
// Against it, bare OpenSSL and the standard library doing the same work: an
// RSA-1024 key pair, its SubjectPublicKeyInfo as base64 in an owner-only
// file written atomically and read back, a JSON body of the same fields,
// and the envelope's RSA-2048 wrap of a fresh AES key, AES-256-CBC and
// base64. main() prints the ratio.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "TRQMerchant/Checkout/Models/TRQAmount.h"
#include "TRQMerchant/Checkout/Models/TRQCheckoutRequest.h"
#include "TRQMerchant/Checkout/TRQCheckout.h"
#include "TRQMerchant/Checkout/TRQCheckoutDelegate.h"
#include "TRQMerchant/Initialization/TRQConfiguration.h"
#include "TRQMerchant/RPD/Model/TRQRPDPaymentCardBrandInfo.h"
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/RPDService/Checkout/TRQRPDCheckoutWithTokenRequest.h"
#include "TRQMerchant/RPD/RPDService/TRQRPDServicesProtocol.h"
#include "TRQMerchant/RPD/UserInterface/SelectPayment/TRQRPDSelectPaymentFeatureVM.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/ServiceInfrastructure/TRQServiceRequestEncrypter.h"
#include "TRVCore/EnvironmentConfigurations/TRVEnvironmentConfiguration.h"
#include "bench/RatioReporter.h"
#include "platform/auth/AuthenticationProvider.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/Sandbox.h"
#include "platform/security/Keychain.h"
#include "sandbox/PKI.h"

namespace {

// A device with Touch ID enrolled; no prompt is shown on this road.
class EnrolledDevice : public platform::AuthenticationProvider {
public:
    platform::AuthenticationState state() override { return {platform::LABiometryType::touchID, true, false, true}; }
    // Replies at once with a cancel, so a prompt that did come up would end the attempt instead of
    // leaving it waiting.
    void evaluate(const platform::AuthenticationRequest&, Reply reply) override {
        reply(platform::LAErrorCode::userCancel);
    }
};

// Seals the token checkout's body on the caller's thread and sends nothing.
class SealingServices : public TRQRPDServicesProtocol {
public:
    // Counts calls, failed ones included. BM_ContinueWithEnrolment compares it with its iterations
    // to prove that each Continue got as far as the seal.
    int sealed = 0;
    // Stays true once set, so a single failed seal in a long run is still reported at the end.
    bool failed = false;

    // Neither callback is called, so the checkout stops here and no handling of a response enters
    // the measurement.
    void checkoutWithToken(std::shared_ptr<TRQRPDCheckoutWithTokenRequest> request,
                           Success<TRQRPDCheckoutWithTokenResponse>, Failure) override {
        std::optional<platform::Error> error;
        auto envelope = TRQServiceRequestEncrypter().encryptRequestPayload(request->dictionaryRepresentation(), error);
        // The envelope is not used further; this keeps the compiler from dropping the work that
        // made it.
        benchmark::DoNotOptimize(envelope);
        failed = failed || error.has_value();
        ++sealed;
    }
    // The calls from here on do nothing and never answer. If a Continue took one of these roads
    // instead of checkoutWithToken(), the sealed count would fall short and the benchmark would
    // report an error.
    void verifyCard(std::shared_ptr<TRQRPDVerifyCardRequest>, Success<TRQRPDVerifyCardResponse>, Failure) override {}
    void addCard(std::shared_ptr<TRQRPDAddCardRequest>, Success<TRQRPDAddCardResponse>, Failure) override {}
    void registerWallet(std::shared_ptr<TRQRPDRegisterWalletRequest>, Success<TRQRPDRegisterWalletResponse>,
                        Failure) override {}
    void signIn(std::shared_ptr<TRQRPDSignInWalletRequest>, Success<TRQRPDSignInWalletResponse>, Failure) override {}
    void verifyOTP(std::shared_ptr<TRQRPDVerifyOTPRequest>, Success<TRQRPDVerifyOTPResponse>, Failure) override {}
    void sendOTP(std::shared_ptr<TRQRPDSendOTPRequest>, Success<TRQRPDSendOTPResponse>, Failure) override {}
    void registerAndCheckout(std::shared_ptr<TRQRPDRegisterAndCheckoutRequest>,
                             Success<TRQRPDRegisterAndCheckoutResponse>, Failure) override {}
    void checkoutWithPassword(std::shared_ptr<TRQRPDCheckoutWithPasswordRequest>,
                              Success<TRQRPDCheckoutWithPasswordResponse>, Failure) override {}
    void authorizePairing(std::shared_ptr<TRQRPDAuthorizePairingRequest>, Success<TRQRPDAuthorizePairingResponse>,
                          Failure) override {}
    void walletCertificateChain(std::shared_ptr<TRQRPDWalletCertificateChainRequest>,
                                Success<TRQRPDWalletCertificateChainResponse>, Failure) override {}
    void signInWithPin(std::shared_ptr<TRQRPDSignInWithPinRequest>, Success<TRQRPDSignInWithPinResponse>,
                       Failure) override {}
    void registerPin(std::shared_ptr<TRQRPDRegisterPinRequest>, Success<TRQRPDRegisterPinResponse>, Failure) override {}
    void legalContentVersion(std::shared_ptr<TRQRPDLegalContentRequest>, Success<TRQRPDLegalContentResponse>,
                             Failure) override {}
    void legalContentURL(std::shared_ptr<TRQRPDLegalContentURLRequest>, Success<TRQRPDLegalContentURLResponse>,
                         Failure) override {}
    void updateTnC(std::shared_ptr<TRQRPDUpdateTnCRequest>, Success<TRQRPDUpdateTnCResponse>, Failure) override {}
};

// Carries the checkout request into TRQCheckout; its handlers are empty because no response is
// ever delivered here.
class MerchantStrategy : public TRQCheckoutDelegate {
public:
    void handleCheckoutRequest() override {}
    void handleCheckoutResponse(nlohmann::json) override {}
};

// A scratch sandbox with the wallet certificate where the bundle says the
// device keeps it, a merchant configuration without express checkout, the
// express context of a signed-in wallet and a running checkout.
struct Environment {
    // Order matters: the library bundle is set before TRVEnvironmentConfiguration is given it, and
    // both the bundle and the sandbox root are set before the certificate's path is put together
    // from them.
    Environment() {
        const auto pki = sandbox::PKI::generate();
        certificate = pki.walletEncryption().der;
        scratch = std::filesystem::temp_directory_path() / ("trq-continue-bench-" + std::to_string(::getpid()));
        platform::Bundle::setLibraryBundle(platform::Bundle::atPath(TRQ_BENCH_BUNDLE_DIR));
        TRVEnvironmentConfiguration::sharedInstance().setFrameworkBundle(platform::Bundle::libraryBundle());
        platform::Sandbox::setRoot(scratch);
        // The path is zbk, then the environment, then the certificate's name, under the sandbox's
        // Library folder. The last two come from the configuration and are dereferenced directly,
        // so the bundle has to define both.
        const auto file = platform::Sandbox::library() / "zbk" /
                          *TRVEnvironmentConfiguration::sharedInstance().environment() /
                          *TRVEnvironmentConfiguration::sharedInstance().zbkCryptoCertificate();
        // Creates the whole chain of folders, the scratch root included, before the certificate is
        // written into it.
        std::filesystem::create_directories(file.parent_path());
        platform::writeFileAtomically(file, certificate);
        // Kept so that the bare benchmark reads the very file the library's encrypter is meant to
        // find.
        certificateFile = file;
        platform::Keychain::setBackend(nullptr);
        platform::AuthenticationProvider::setCurrent(std::make_shared<EnrolledDevice>());

        auto configuration = std::make_shared<TRQConfiguration>();
        configuration->setLocale(platform::Locale("en_US"));
        configuration->setMerchantName("Merchant");
        configuration->setMerchantUserId("merchant-user");
        TRQMerchantSDKContext::context().setConfiguration(configuration);
        auto& express = TRQRPDServiceContext::context();
        // The reset comes before the setters, so it cannot clear anything they put in place.
        TRQRPDServiceContext::resetWallet();
        express.setMerchantInstanceId(std::string("instance-1"));
        express.setMerchantCheckoutId(std::string("checkout-1"));
        express.setMerchantName(std::string("Merchant"));
        express.setMerchantCountryCode(std::string("US"));
        express.setPreferredLocale(platform::Locale("en_US"));
        // The amount, currency and cart id are repeated by hand in the body of
        // BM_BareOpenSSLEnrolmentAndSeal, as are the merchant values above and the card id below.
        // Change them together, or the two sides no longer seal the same content.
        auto request = std::make_shared<TRQCheckoutRequest>();
        request->amount = std::make_shared<TRQAmount>();
        request->amount->setTotal(12.34);
        request->amount->setCurrencyCode(std::string("USD"));
        request->amount->setCurrencyNumber(std::string("840"));
        request->cartId = "cart-1";
        auto strategy = std::make_shared<MerchantStrategy>();
        strategy->setCheckoutRequest(request);
        // The strategy already holds its request when the checkout is made from it, and the
        // checkout must be in the context before a view model performs one.
        TRQMerchantSDKContext::context().setCheckout(TRQCheckout::initWithCheckoutType(strategy));
        card = TRQRPDPaymentCardBrandInfo::initWithDictionary(
            {{"id", "card-1"}, {"maskedAccountNumber", "1111"}, {"networkDetails", {{"code", "brevant"}}}});
    }
    ~Environment() {
        // The error_code overload keeps a failed clean-up from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(scratch, ec);
    }

    std::filesystem::path scratch;
    platform::Bytes certificate;
    std::filesystem::path certificateFile;
    std::shared_ptr<TRQRPDPaymentCardBrandInfo> card;
};

// One instance for the whole program, destroyed after main() returns, which removes the scratch
// folder.
Environment& environment() {
    static Environment instance;
    return instance;
}

void BM_ContinueWithEnrolment(benchmark::State& state) {
    // The library may call this function several times while it settles on an iteration count. A
    // new object each time starts the count at zero, as the check after the loop needs.
    auto services = std::make_shared<SealingServices>();
    for (auto _ : state) {
        state.PauseTiming();
        // A Continue is taken once per view model.
        auto viewModel = TRQRPDSelectPaymentFeatureVM::initWithSecureToken("ST-1");
        viewModel->setServiceCoordinator(services);
        viewModel->setSelectedPaymentCard(environment().card);
        state.ResumeTiming();
        // This is the only timed call. It has to reach SealingServices before the loop ends, since
        // the count is compared right after it.
        viewModel->performCheckout(nullptr, nullptr);
    }
    // A Continue that gave up early would look very fast, so the count must match exactly: 50
    // iterations need 50 seals, and 49 or 51 make the run an error.
    if (services->failed || services->sealed != static_cast<int>(state.iterations())) {
        state.SkipWithError("a Continue did not seal its request");
    }
}
// RatioReporter files the time under this function's name and main() looks it up by the same text,
// so a rename has to be made in both places.
BENCHMARK(BM_ContinueWithEnrolment)->Unit(benchmark::kMillisecond);

// Takes a pointer and a length because the OpenSSL results arrive as raw buffers; the bytes are
// copied before encoding.
std::string base64(const unsigned char* bytes, std::size_t length) {
    return platform::base64Encode(platform::Bytes(bytes, bytes + length));
}

void BM_BareOpenSSLEnrolmentAndSeal(benchmark::State& state) {
    // Fetched once outside the loop, so the algorithm lookup is not charged to each iteration, and
    // freed after the loop.
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
    const auto folder = environment().scratch / "bare";
    std::filesystem::create_directories(folder);
    const auto item = folder / "public-key.json";
    for (auto _ : state) {
        // The key pair and its SubjectPublicKeyInfo.
        EVP_PKEY* pair = EVP_RSA_gen(1024);
        // A null pointer makes i2d_PUBKEY() allocate the buffer itself. It belongs to the caller,
        // so it is freed with OPENSSL_free() once the base64 copy exists.
        unsigned char* spki = nullptr;
        const int spkiLength = i2d_PUBKEY(pair, &spki);
        const std::string publicKey = base64(spki, static_cast<std::size_t>(spkiLength));
        OPENSSL_free(spki);

        // The keychain write and read-back: an owner-only file written
        // atomically, then read.
        std::filesystem::remove(item);
        // A small labelled JSON object stands for the keychain item, so the read-back includes a
        // parse as well as the file access.
        const std::string written = nlohmann::json{{"label", "PublicKeyLabel"}, {"key", publicKey}}.dump();
        // The temporary file is in the same folder as the final one, so the rename stays within
        // one file system and replaces the name in a single step.
        const auto temporary = folder / "public-key.json.tmp";
        // Mode 0600 applies from the moment of creation, so the file is never readable by others,
        // and O_TRUNC clears what an earlier run may have left.
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // A short write counts as a failure too, since the read-back would then parse an
        // incomplete object.
        if (fd < 0 || ::write(fd, written.data(), written.size()) != static_cast<ssize_t>(written.size())) {
            state.SkipWithError("the key file could not be written");
            break;
        }
        ::fsync(fd);
        ::close(fd);
        // Renamed only after the data is flushed and the descriptor closed, so the final name
        // never points to a half-written file.
        std::filesystem::rename(temporary, item);
        std::stringstream read;
        read << std::ifstream(item).rdbuf();
        // The key sent in the body is the one read back, not the one in memory, so the result
        // depends on the whole round trip.
        const std::string exported = nlohmann::json::parse(read.str())["key"].get<std::string>();

        // The request body.
        const nlohmann::json body = {
            {"merchantAppInstanceId", "instance-1"},
            {"merchantCheckoutIdentifier", "checkout-1"},
            {"secureToken", "ST-1"},
            {"walletId", "101"},
            {"preferredLanguage", "en_US"},
            {"extensionPoint", nullptr},
            {"transactionDetails",
             {{"cardId", "card-1"}, {"cartId", "cart-1"}, {"amount", {{"currency", "USD"}, {"total", 12.34}}}}},
            {"expressCheckoutEnabled", false},
            {"publicKey", exported},
            {"supress3ds", true},
            {"merchantCountryCode", "US"},
            {"merchantName", "Merchant"},
            {"currencyNumber", "840"},
            {"pairingIntegrationModel", {{"userId", "merchant-user"}, {"callbackUrl", ""}, {"checkoutVersion", "v7"}}}};
        // These exact bytes are encrypted below, and their number decides the size of the output
        // buffer.
        const std::string json = body.dump();

        // The seal: the stored wallet certificate read and its key taken, a
        // fresh AES key and IV, the key wrapped with RSA, the body under
        // AES-256-CBC, both base64 in a JSON envelope.
        std::stringstream stored;
        // Read from disk in every iteration, so the cost of loading and parsing the certificate is
        // part of the baseline.
        stored << std::ifstream(environment().certificateFile, std::ios::binary).rdbuf();
        const std::string der = stored.str();
        // d2i_X509() moves the pointer it is given past the bytes it has parsed, so it gets a
        // separate cursor.
        const auto* cursor = reinterpret_cast<const unsigned char*>(der.data());
        X509* certificate = d2i_X509(nullptr, &cursor, static_cast<long>(der.size()));
        // Returns a reference of its own, which is why the key and the certificate are each freed
        // at the end of the iteration.
        EVP_PKEY* walletKey = X509_get_pubkey(certificate);
        // AES-256 takes a 32-byte key, and CBC an IV of one 16-byte block.
        unsigned char aesKey[32];
        unsigned char iv[16];
        RAND_bytes(aesKey, sizeof aesKey);
        RAND_bytes(iv, sizeof iv);
        // The size is the most the key can produce, 256 bytes for RSA-2048. wrappedLength goes
        // into the encryption as the capacity and comes out as the length really written.
        platform::Bytes wrapped(static_cast<std::size_t>(EVP_PKEY_get_size(walletKey)));
        std::size_t wrappedLength = wrapped.size();
        EVP_PKEY_CTX* rsa = EVP_PKEY_CTX_new_from_pkey(nullptr, walletKey, nullptr);
        EVP_PKEY_encrypt_init(rsa);
        // The padding is set between the init and the encryption, as the context needs. PKCS #1
        // v1.5 takes at least 11 bytes, so a 2048-bit key has room for 245 and the 32-byte AES key
        // fits.
        EVP_PKEY_CTX_set_rsa_padding(rsa, RSA_PKCS1_PADDING);
        EVP_PKEY_encrypt(rsa, wrapped.data(), &wrappedLength, aesKey, sizeof aesKey);
        EVP_PKEY_CTX_free(rsa);
        // CBC padding adds 1 to 16 bytes, so 16 extra are enough. A 600-byte body becomes 608
        // bytes, while a 608-byte one gains a full block and becomes 624.
        platform::Bytes out(json.size() + 16);
        EVP_CIPHER_CTX* aes = EVP_CIPHER_CTX_new();
        int written1 = 0;
        int written2 = 0;
        EVP_EncryptInit_ex2(aes, cipher, aesKey, iv, nullptr);
        EVP_EncryptUpdate(aes, out.data(), &written1, reinterpret_cast<const unsigned char*>(json.data()),
                          static_cast<int>(json.size()));
        // The last padded block goes right behind what the update wrote. For 600 bytes the update
        // gives 592 and this call 16, and the resize below cuts the buffer to 608.
        EVP_EncryptFinal_ex(aes, out.data() + written1, &written2);
        EVP_CIPHER_CTX_free(aes);
        out.resize(static_cast<std::size_t>(written1 + written2));
        // Only the bytes really written are encoded: a 256-byte wrapped key becomes 344 base64
        // characters and the 16-byte IV 24.
        const nlohmann::json envelope = {{"key", base64(wrapped.data(), wrappedLength)},
                                         {"iv", base64(iv, sizeof iv)},
                                         {"payload", platform::base64Encode(out)},
                                         {"walletId", "101"}};
        benchmark::DoNotOptimize(envelope);
        EVP_PKEY_free(walletKey);
        X509_free(certificate);
        EVP_PKEY_free(pair);
    }
    EVP_CIPHER_free(cipher);
}
BENCHMARK(BM_BareOpenSSLEnrolmentAndSeal)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Takes the library's own flags, such as a filter, out of the arguments, so it has to run
    // before the benchmarks are chosen.
    benchmark::Initialize(&argc, argv);
    // Built here so that key generation and file set-up stay out of the timings. The first view
    // model is also created before BM_ContinueWithEnrolment itself calls environment(), so the
    // contexts must already be filled.
    environment();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Empty when a filter left out either benchmark, and then no line is printed. With 6 ms
    // against 4 ms it prints 1.50x.
    if (const auto ratio = reporter.ratio("BM_ContinueWithEnrolment", "BM_BareOpenSSLEnrolmentAndSeal")) {
        std::printf("Continue with enrolment / bare OpenSSL, key pair to seal: %.2fx\n", *ratio);
    }
    return 0;
}
