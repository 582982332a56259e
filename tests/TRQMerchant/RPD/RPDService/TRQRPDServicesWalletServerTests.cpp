// The wallet service client against the sandbox wallet server on loopback:
// each of the sixteen operations' host, path, headers and sealed or plain body as the
// server opens them, its reply parsed into its type, and the error replies
// and broken answers ending as service errors.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "TRQMerchant/Initialization/TRQConfiguration.h"
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/Model/TRQRPDWallet.h"
#include "TRQMerchant/RPD/Model/TRQRPDWalletServerEndPoints.h"
#include "TRQMerchant/RPD/RPDService/AddCard/TRQRPDAddCardRequest.h"
#include "TRQMerchant/RPD/RPDService/AddCard/TRQRPDAddCardResponse.h"
#include "TRQMerchant/RPD/RPDService/Certificate/TRQRPDWalletCertificateChainRequest.h"
#include "TRQMerchant/RPD/RPDService/Certificate/TRQRPDWalletCertificateChainResponse.h"
#include "TRQMerchant/RPD/RPDService/Checkout/TRQRPDCheckoutWithPasswordRequest.h"
#include "TRQMerchant/RPD/RPDService/Checkout/TRQRPDCheckoutWithPasswordResponse.h"
#include "TRQMerchant/RPD/RPDService/Checkout/TRQRPDCheckoutWithTokenRequest.h"
#include "TRQMerchant/RPD/RPDService/Checkout/TRQRPDCheckoutWithTokenResponse.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentRequest.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentResponse.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentURLRequest.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentURLResponse.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDUpdateTnCRequest.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDUpdateTnCResponse.h"
#include "TRQMerchant/RPD/RPDService/OTP/TRQRPDSendOTPRequest.h"
#include "TRQMerchant/RPD/RPDService/OTP/TRQRPDSendOTPResponse.h"
#include "TRQMerchant/RPD/RPDService/OTP/TRQRPDVerifyOTPRequest.h"
#include "TRQMerchant/RPD/RPDService/OTP/TRQRPDVerifyOTPResponse.h"
#include "TRQMerchant/RPD/RPDService/Pairing/TRQRPDAuthorizePairingRequest.h"
#include "TRQMerchant/RPD/RPDService/Pairing/TRQRPDAuthorizePairingResponse.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDRegisterAndCheckoutRequest.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDRegisterAndCheckoutResponse.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDRegisterPinRequest.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDRegisterPinResponse.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDRegisterWalletRequest.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDRegisterWalletResponse.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDVerifyCardRequest.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDVerifyCardResponse.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDWalletResponse.h"
#include "TRQMerchant/RPD/RPDService/SignIn/TRQRPDSignInWalletRequest.h"
#include "TRQMerchant/RPD/RPDService/SignIn/TRQRPDSignInWalletResponse.h"
#include "TRQMerchant/RPD/RPDService/SignIn/TRQRPDSignInWithPinRequest.h"
#include "TRQMerchant/RPD/RPDService/SignIn/TRQRPDSignInWithPinResponse.h"
#include "TRQMerchant/RPD/RPDService/TRQRPDServices.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/SupportingComponents/Persistence/TRQPaymentCardStore.h"
#include "TRVCore/DataStoreManagement/TRVStorageManager.h"
#include "TRVCore/EnvironmentConfigurations/TRVEnvironmentConfiguration.h"
#include "platform/foundation/Bundle.h"
#include "platform/security/Certificate.h"
#include "platform/security/testing/TrustAnchorsForTesting.h"
#include "sandbox/WalletServer.h"
#include "tests/TRQMerchant/RPD/RPDService/WalletBundle.h"
#include "tests/TRQMerchant/ServiceInfrastructure/WalletCertificateFixture.h"
#include "tests/support/RunLoopHelpers.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/TestPKI.h"

namespace {

using nlohmann::json;
using sandbox::WalletOperation;
using sandbox::WalletOutcome;
using sandbox::WalletServer;
using testsupport::testPKI;

// What one call ended with. A single callback fills one of the two members, so a test that asserts
// `reply` or `error` also learns which way the call went. Both stay empty when no callback came
// within the wait of `call`.
template <class Reply>
struct CallResult {
    std::shared_ptr<const Reply> reply;
    std::optional<TRVServiceError> error;
};

// A bundle whose wallet host is the sandbox wallet server and whose
// resources pin its certificate, the test CA trusted, the wallet certificate
// stored for sealing, the object store registered, a merchant configuration
// in "en_US" and an express wallet whose endpoints are the server's.
// Everything is put back after.
class TRQRPDServicesWalletServerTest : public trqtest::WalletCertificateFixture {
protected:
    // The configuration and wallet in use are saved in the initializer list, before the body
    // replaces them. `bundle_` and `server_` are declared ahead of them and already exist when the
    // body runs, which lets the body copy files and ask the server for its address.
    TRQRPDServicesWalletServerTest()
        : previousConfiguration_(TRQMerchantSDKContext::context().configuration()),
          previousWallet_(TRQRPDServiceContext::context().wallet()) {
        // The resources are copied into the test's own directory, since the host and the pinned
        // certificate are about to be written into them.
        std::filesystem::copy(testsupport::resourceBundlePath(), bundle_.path(),
                              std::filesystem::copy_options::recursive);
        // The pin is the certificate the default `server_` presents. A server presenting another
        // certificate does not match it, which the last test relies on.
        sandbox::PKI::writeCertificateFile(bundle_.path() / "TRQRPDResources.bundle", "wallet-server",
                                           testPKI().server());
        // The address has to come from the running server object, so the bundle cannot be prepared
        // with a fixed host beforehand.
        pointBundleAt(server_->hostAndPort());
        // Root and intermediate are trusted for the whole fixture. A certificate issued by the
        // same test CA therefore passes the trust check, and the pin is what remains to tell
        // servers apart.
        platform::TrustAnchorsForTesting::setAdditionalSystemAnchors(
            {platform::Certificate::fromDER(testPKI().rootCA().der),
             platform::Certificate::fromDER(testPKI().intermediateCA().der)});
        // This certificate belongs to the key pair whose encryption credentials the server was
        // given, so the server can open what the library seals. The error test removes the file
        // again to see a call without it.
        storeCertificateFile(walletCertificate().der);
        TRVStorageManager::setSQLiteStorage(std::make_shared<TRVSQLiteStorageAccess>("TRQMerchantDB"));

        auto configuration = std::make_shared<TRQConfiguration>();
        // The `locale` header that `expectSent` looks for comes from here: "en_US" in the
        // configuration is expected as "en-US" on the wire.
        configuration->setLocale(platform::Locale("en_US"));
        configuration->setMerchantName("Merchant");
        configuration->setMerchantUserId("merchant-user");
        TRQMerchantSDKContext::context().setConfiguration(configuration);
        // The reset comes before `wallet()` is asked for, so the endpoints go onto a fresh wallet
        // and not onto the one saved in `previousWallet_`.
        TRQRPDServiceContext::resetWallet();
        TRQRPDServiceContext::context().wallet()->setWalletServerEndPoints(
            TRQRPDWalletServerEndPoints::initWithDictionary(server_->walletServerEndpoints()));
    }

    // The order matters. Pending main queue work runs first, while the server, configuration and
    // wallet it may use are still there. Only then is the server stopped and the shared state
    // replaced.
    ~TRQRPDServicesWalletServerTest() override {
        // Late notifications of the calls go to the main queue.
        testsupport::drainMain();
        server_->stop();
        TRQMerchantSDKContext::context().setConfiguration(previousConfiguration_);
        // Clearing comes before `setWallet`, because clearing afterwards would drop the wallet
        // just put back. The saved pointer keeps that wallet alive in between.
        TRQRPDServiceContext::clearContext();
        TRQRPDServiceContext::context().setWallet(previousWallet_);
        TRVStorageManager::setSQLiteStorage(nullptr);
        // The texts fixture puts the bundle and the environment back.
    }

    // Used by the constructor and again by a test that swaps `server_`. A new server has an
    // address of its own, so the bundle must be pointed at it before the next call.
    void pointBundleAt(const std::string& hostAndPort) {
        testsupport::useBundlePointingAtWalletHost(bundle_.path(), hostAndPort);
    }

    // Runs `operation` of a new client with `request` and waits for its one
    // callback.
    template <class Request, class Reply>
    CallResult<Reply> call(void (TRQRPDServices::*operation)(std::shared_ptr<Request>,
                                                             TRQRPDServicesProtocol::Success<Reply>,
                                                             TRQRPDServicesProtocol::Failure),
                           std::shared_ptr<Request> request) {
        // Result, mutex and counter live on the heap and are held by both callbacks. A callback
        // arriving after the wait has given up still writes to live objects and not to a stack
        // frame that is gone.
        auto result = std::make_shared<CallResult<Reply>>();
        auto mutex = std::make_shared<std::mutex>();
        // Counts successes and failures together. It is atomic because the wait below reads it
        // without taking the mutex.
        auto calls = std::make_shared<std::atomic<int>>(0);
        // The client is a local, so it lives through the wait and the drain and is destroyed when
        // this function returns.
        TRQRPDServices services;
        (services.*operation)(
            std::move(request),
            [result, mutex, calls](std::shared_ptr<const Reply> reply) {
                std::lock_guard lock(*mutex);
                result->reply = std::move(reply);
                // Raised after the reply is stored, so a count above zero means the result is
                // there to be read.
                ++*calls;
            },
            [result, mutex, calls](const TRVServiceError& error) {
                std::lock_guard lock(*mutex);
                result->error = error;
                ++*calls;
            });
        // Main queue work goes on running while this waits. The check is an EXPECT because the
        // ASSERT macros return without a value and cannot be used in a function that returns one;
        // on a timeout the caller gets an empty result.
        EXPECT_TRUE(testsupport::waitOnMain([&] { return *calls > 0; }, std::chrono::seconds(10)));
        // A second callback queued on the main queue gets its chance to run here. Without the
        // drain, the count of one below could pass before a duplicate arrived.
        testsupport::drainMain();
        EXPECT_EQ(*calls, 1);
        std::lock_guard lock(*mutex);
        // The copy is made while the lock is still held, as the return value is built before the
        // locals are destroyed.
        return *result;
    }
    // The same with the request `Request` filled from `fields`.
    template <class Request, class Reply>
    CallResult<Reply> call(void (TRQRPDServices::*operation)(std::shared_ptr<Request>,
                                                             TRQRPDServicesProtocol::Success<Reply>,
                                                             TRQRPDServicesProtocol::Failure),
                           const json& fields) {
        // Both template arguments are deduced from the member pointer, so a test names the
        // operation and passes JSON. The same JSON can then go to `expectSent`, which compares it
        // with what the server received.
        return call(operation, Request::initWithDictionary(fields));
    }

    // The request of `operation` reached the server's own path with the
    // headers of the library and every member of `fields` as the server
    // opened it.
    void expectSent(WalletOperation operation, const json& fields, bool withLocale = true) {
        // This looks at the latest request of the operation, so call it before the same operation
        // is sent again. A failing ASSERT leaves this helper but not the test that called it.
        const auto sent = server_->lastRequest(operation);
        ASSERT_TRUE(sent) << WalletServer::name(operation);
        EXPECT_EQ(sent->method, "POST");
        EXPECT_EQ(sent->path, server_->path(operation));
        EXPECT_EQ(sent->header("Content-Type"), "application/json");
        // A header that was not sent is `nullopt`, which differs from an empty one. Passing false
        // for `withLocale` demands that the header be absent.
        EXPECT_EQ(sent->header("locale"), withLocale ? std::optional<std::string>("en-US") : std::nullopt);
        // `body` is the opened form, whether it arrived sealed or plain. When it is missing, the
        // raw bytes are printed to show what came instead.
        ASSERT_TRUE(sent->body) << WalletServer::name(operation) << ": " << sent->rawBody;
        // The comparison runs over `fields` alone: extra members in the body do not fail it, and a
        // test may pass just the part it cares about.
        for (const auto& [key, value] : fields.items()) {
            EXPECT_EQ((*sent->body)[key], value) << WalletServer::name(operation) << " " << key;
        }
        // Sealed ones carry nothing of the body in the clear.
        const json raw = json::parse(sent->rawBody);
        // The check works in both directions: a sealed operation must have the `payload` member,
        // and a plain one must not have it.
        EXPECT_EQ(raw.contains("payload"), WalletServer::isSealed(operation));
        if (WalletServer::isSealed(operation)) {
            // The wallet id stands in the clear beside the payload. The value is fixed here and
            // not taken from `fields`, so it is demanded even when a test's fields name no wallet.
            EXPECT_EQ(raw["walletId"], "101");
            EXPECT_FALSE(raw.contains("secureToken"));
        }
    }

    // Declared before `server_`, so the directory outlives the server when the fixture's members
    // are destroyed.
    testsupport::TempDirectory bundle_;
    // Built by a default initializer so that it is ready for the constructor body. It is a pointer
    // so that a test can replace it with a server holding other credentials.
    std::unique_ptr<WalletServer> server_ =
        std::make_unique<WalletServer>(testPKI().serverCredentials(), testPKI().walletEncryption());

private:
    std::shared_ptr<TRQConfiguration> previousConfiguration_;
    std::shared_ptr<TRQRPDWallet> previousWallet_;
};

// One server keeps its state through these steps, and later ones use what earlier ones produced:
// the token from the sign-in, the passcode from the sending, and the pin from its registration.
// They cannot be reordered freely.
TEST_F(TRQRPDServicesWalletServerTest, SignInThenPasscodePinAndPairingGoToTheServerAndTheirRepliesAreParsed) {
    const json signInFields = {{"userDetails", {{"email", "jane.doe@example.com"}, {"password", "Secret#123"}}},
                               {"walletId", "101"},
                               {"merchantName", "Merchant"}};
    const auto signedIn = call(&TRQRPDServices::signIn, signInFields);
    // Prints the error code when no reply came, since the missing reply alone does not say why.
    // Stopping here also protects the dereferences below.
    ASSERT_TRUE(signedIn.reply) << (signedIn.error ? signedIn.error->code.value_or("") : "");
    expectSent(WalletOperation::signIn, signInFields);
    // An absent token becomes an empty string and fails the next check, instead of throwing on the
    // way to the later requests that carry it.
    const std::string token = signedIn.reply->secureToken.value_or("");
    EXPECT_FALSE(token.empty());
    ASSERT_TRUE(signedIn.reply->walletServerEndpoints);
    EXPECT_EQ(signedIn.reply->walletServerEndpoints->sendOtpUrl(),
              server_->baseURL() + std::string(WalletServer::kSendOtpPath));
    ASSERT_TRUE(signedIn.reply->paymentCardsDetails);
    // The wallet starts with three cards. The checkout test counts four because it adds one first.
    ASSERT_EQ(signedIn.reply->paymentCardsDetails->size(), 3u);
    // Four bullets, a space and the last four digits of the account number.
    EXPECT_EQ(signedIn.reply->paymentCardsDetails->front()->maskedAccountNumber(), "\u2022\u2022\u2022\u2022 1111");
    EXPECT_EQ(signedIn.reply->stepUp->length, "6");

    const json sendFields = {{"secureToken", token}, {"walletId", "101"}, {"channel", "EMAIL"}};
    const auto sent = call(&TRQRPDServices::sendOTP, sendFields);
    ASSERT_TRUE(sent.reply);
    expectSent(WalletOperation::sendOTP, sendFields);
    // The first two letters are kept and six stars follow, eight characters in all like
    // "jane.doe"; the domain stays readable.
    EXPECT_EQ(sent.reply->maskedRecipient, "ja******@example.com");

    // The passcode is read from the server, as the reply of `sendOTP` is not where the test gets
    // it. It exists only after the sending above.
    const json verifyFields = {{"secureToken", token}, {"otpValue", *server_->lastPasscode()}};
    const auto verified = call(&TRQRPDServices::verifyOTP, verifyFields);
    ASSERT_TRUE(verified.reply);
    expectSent(WalletOperation::verifyOTP, verifyFields);
    EXPECT_EQ(verified.reply->paymentCardsDetails->size(), 3u);

    const json pinFields = {{"pin", "2468"}, {"secureToken", token}, {"walletId", "101"}};
    const auto registered = call(&TRQRPDServices::registerPin, pinFields);
    ASSERT_TRUE(registered.reply);
    expectSent(WalletOperation::registerPin, pinFields);
    EXPECT_FALSE(registered.reply->credentialId.value_or("").empty());
    // Signs in with the pin registered just before and passes nothing else, neither the token nor
    // the credential id from the registration.
    const auto pinSignIn = call(&TRQRPDServices::signInWithPin, json{{"pin", "2468"}});
    ASSERT_TRUE(pinSignIn.reply);
    expectSent(WalletOperation::signInWithPin, {{"pin", "2468"}});

    const json pairingFields = {{"secureToken", token}, {"walletId", "101"}};
    const auto paired = call(&TRQRPDServices::authorizePairing, pairingFields);
    ASSERT_TRUE(paired.reply);
    expectSent(WalletOperation::authorizePairing, pairingFields);
    // `rfind` with position 0 can match only at the start, so a result of 0 means "begins with
    // PAIR". A missing id turns into an empty string and gives `npos`, which fails.
    EXPECT_EQ(paired.reply->pairingTransactionId.value_or("").rfind("PAIR", 0), 0u);
}

// The order of the calls matters here too: the card added before the password checkout is the
// fourth card that the checkout's reply and the store are expected to hold.
TEST_F(TRQRPDServicesWalletServerTest,
       CheckoutsRegistrationsCardsAndTheCertificateGoToTheServerAndTheirRepliesAreParsed) {
    // Taken straight from the server, so this test does not depend on a sign-in working.
    const std::string token = server_->issueSecureToken();
    const json card = {{"accountNumber", "4000056655665556"}, {"expiryMonth", "12"}, {"expiryYear", "2099"}};
    const json user = {{"email", "sam@example.com"}, {"password", "Secret#123"}};

    const json verifyFields = {{"walletId", "101"}, {"paymentCardDetails", card}};
    const auto verified = call(&TRQRPDServices::verifyCard, verifyFields);
    ASSERT_TRUE(verified.reply);
    expectSent(WalletOperation::verifyCard, verifyFields);
    EXPECT_EQ(verified.reply->walletDetails->brandDescription, "Pay with the cards of your wallet.");

    const json addFields = {{"secureToken", token}, {"paymentCardDetails", card}, {"cartId", "cart-1"}};
    const auto added = call(&TRQRPDServices::addCard, addFields);
    ASSERT_TRUE(added.reply);
    expectSent(WalletOperation::addCard, addFields);
    // The mask ends in the last four digits of 4000056655665556, which shows that the card just
    // sent came back and not one already in the wallet.
    EXPECT_EQ(added.reply->paymentCardsDetails->maskedAccountNumber(), "\u2022\u2022\u2022\u2022 5556");
    EXPECT_TRUE(added.reply->paymentCardsDetails->isPreferred);

    // The cards come back in the wallet's order; the store keeps the card
    // paid with first.
    const json passwordFields = {{"password", "Secret#123"}, {"transactionDetails", {{"cardId", "card-2"}}}};
    const auto paid = call(&TRQRPDServices::checkoutWithPassword, passwordFields);
    ASSERT_TRUE(paid.reply) << (paid.error ? paid.error->code.value_or("") : "");
    expectSent(WalletOperation::checkoutWithPassword, passwordFields);
    EXPECT_FALSE(paid.reply->secureToken.value_or("").empty());
    ASSERT_TRUE(paid.reply->paymentCardsDetails);
    // Three cards from the start plus the one added above.
    ASSERT_EQ(paid.reply->paymentCardsDetails->size(), 4u);
    // Paying with card-2 leaves the reply's order alone, so card-1 is still at the front.
    EXPECT_EQ(paid.reply->paymentCardsDetails->front()->cardId, "card-1");
    // The test never writes to this store; the cards got there through the checkout call. Reading
    // them back needs the SQLite storage registered in the constructor.
    const auto stored = TRQPaymentCardStore::store().getAllCardsForWallet("101");
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), 4u);
    EXPECT_EQ(stored->front()->cardId, "card-2");
    EXPECT_TRUE(stored->front()->isPreferred);

    const json registerFields = {{"userDetails", user}, {"paymentCardDetails", card}, {"walletId", "101"}};
    const auto registered = call(&TRQRPDServices::registerWallet, registerFields);
    ASSERT_TRUE(registered.reply);
    expectSent(WalletOperation::registerWallet, registerFields);
    EXPECT_EQ(registered.reply->walletAccountStatus, "ACTIVE");
    EXPECT_EQ(registered.reply->walletServerEndpoints->verifyOtpUrl(),
              server_->baseURL() + std::string(WalletServer::kVerifyOtpPath));

    // `total` is a JSON number, and the comparison is by type as well as value: an amount sent as
    // the text "12.5" would not equal it.
    const json bothFields = {
        {"userDetails", user},
        {"paymentCardDetails", card},
        {"transactionDetails", {{"cartId", "cart-2"}, {"amount", {{"currency", "USD"}, {"total", 12.5}}}}}};
    const auto both = call(&TRQRPDServices::registerAndCheckout, bothFields);
    ASSERT_TRUE(both.reply);
    // The user and card are sent as well, but the transaction is the part compared here.
    expectSent(WalletOperation::registerAndCheckout, {{"transactionDetails", bothFields["transactionDetails"]}});
    EXPECT_FALSE(both.reply->transactionId.value_or("").empty());

    // Has to be set before the call. The step-up arrives as a normal reply with `stepupPending`
    // set, not through the error callback.
    server_->setOutcome(WalletOperation::checkoutWithToken, WalletOutcome::withStepUp());
    const json tokenFields = {{"secureToken", token}, {"transactionDetails", {{"cardId", "card-1"}}}};
    const auto stepUp = call(&TRQRPDServices::checkoutWithToken, tokenFields);
    ASSERT_TRUE(stepUp.reply);
    expectSent(WalletOperation::checkoutWithToken, tokenFields);
    // Only the beginning of the address is compared, using the same `rfind` idiom as above, so
    // whatever follows the step-up path is left open.
    EXPECT_TRUE(stepUp.reply->stepupPending);
    EXPECT_EQ(
        stepUp.reply->stepUpUrl.value_or("").rfind(server_->baseURL() + std::string(WalletServer::kStepUpPath), 0), 0u);

    // The certificate request is a POST like the others but carries no locale header, hence the
    // false below.
    const auto certificate = call(&TRQRPDServices::walletCertificateChain, json{{"walletId", "101"}});
    ASSERT_TRUE(certificate.reply);
    expectSent(WalletOperation::walletCertificateChain, {{"walletId", "101"}}, false);
    ASSERT_EQ(certificate.reply->x5c.size(), 1u);
    // The entry is compared with the raw DER bytes, so it must already be decoded from the text
    // form that JSON carries.
    EXPECT_EQ(certificate.reply->x5c.front(), walletCertificate().der);
}

// The two look-ups take request objects filled member by member, which selects the `call` overload
// without JSON. The terms update does the same but is checked as a POST with a body.
TEST_F(TRQRPDServicesWalletServerTest, TheLegalLookUpsAndTheTermsUpdateGoToTheServerAndTheirRepliesAreParsed) {
    // The two versions differ on purpose of the check: if current and reaccepted were swapped in
    // parsing, both expectations below would fail.
    server_->setLegalContentVersions("en-us", "pn", "2.2", "2.1");
    auto versionRequest = std::make_shared<TRQRPDLegalContentRequest>();
    versionRequest->categoryCode = "pn";
    versionRequest->locale = "en-us";
    const auto version = call(&TRQRPDServices::legalContentVersion, versionRequest);
    ASSERT_TRUE(version.reply);
    EXPECT_EQ(version.reply->currentVersion, "2.2");
    EXPECT_EQ(version.reply->reacceptedVersion, "2.1");
    EXPECT_EQ(version.reply->locale, "en-us");

    auto addressRequest = std::make_shared<TRQRPDLegalContentURLRequest>();
    addressRequest->urlCategoryCode = "TermsAndConditions";
    // A locale object here, whereas the version look-up takes plain text. "en_US" shows up in the
    // expected address as country, then language: `US/en`.
    addressRequest->locale = platform::Locale("en_US");
    const auto address = call(&TRQRPDServices::legalContentURL, addressRequest);
    ASSERT_TRUE(address.reply);
    EXPECT_EQ(address.reply->urlString, server_->baseURL() + "/wallet/legal/US/en/TermsAndConditions.html");
    EXPECT_EQ(address.reply->documentName, "TermsAndConditions");

    // Both look-ups are GETs without a body or a locale header.
    const std::vector<std::pair<WalletOperation, std::string>> lookUps = {
        {WalletOperation::legalContentVersion, std::string(WalletServer::kLegalContentPrefix) + "en-us/fd-reg/pn"},
        {WalletOperation::legalContentURL, server_->path(WalletOperation::legalContentURL)}};
    // `expectSent` does not fit these requests, since it demands a POST with a JSON body.
    for (const auto& [operation, path] : lookUps) {
        const auto sent = server_->lastRequest(operation);
        ASSERT_TRUE(sent) << WalletServer::name(operation);
        EXPECT_EQ(sent->method, "GET");
        EXPECT_EQ(sent->path, path);
        EXPECT_EQ(sent->header("Content-Type"), "application/json");
        EXPECT_FALSE(sent->header("locale"));
        EXPECT_EQ(sent->rawBody, "");
    }

    auto update = std::make_shared<TRQRPDUpdateTnCRequest>();
    // `call` receives a copy of the shared pointer, so `update` stays valid and its token can be
    // read again for the comparison below.
    update->secureToken = server_->issueSecureToken();
    update->merchantAppInstanceId = "instance-1";
    update->termsOfUseVersion = "3.0";
    update->privacyPolicyVersion = "2.1";
    const auto updated = call(&TRQRPDServices::updateTnC, update);
    ASSERT_TRUE(updated.reply);
    // The names on the wire differ from the members: `termsOfUseVersion` is sent as
    // `acceptedTermsOfUseVersion`, and the privacy policy likewise. The distinct values 3.0 and
    // 2.1 would reveal a mix-up of the two.
    expectSent(WalletOperation::updateTnC, {{"secureToken", *update->secureToken},
                                            {"merchantAppInstanceId", "instance-1"},
                                            {"acceptedTermsOfUseVersion", "3.0"},
                                            {"acceptedPrivacyPolicyVersion", "2.1"}});
    EXPECT_FALSE(updated.reply->message.value_or("").empty());
    ASSERT_EQ(server_->acceptedLegalUpdates().size(), 1u);
}

TEST_F(TRQRPDServicesWalletServerTest, AnErrorReplyEndsAsTheServersErrorAndABrokenAnswerAsATransportOrParsingError) {
    // A queued outcome serves one request. The sign-in at the end of this test gets a different
    // answer, not the locked account again.
    server_->enqueueOutcome(
        WalletOperation::signIn,
        WalletOutcome::failure("AUTH_ACCOUNT_LOCKED", "The account is locked.", {{"retryAfter", 30}}, 423));
    // The outcome is already decided by the queue, so the request needs no credentials.
    const auto locked = call(&TRQRPDServices::signIn, json{{"walletId", "101"}});
    ASSERT_TRUE(locked.error);
    EXPECT_FALSE(locked.reply);
    EXPECT_EQ(locked.error->code, "AUTH_ACCOUNT_LOCKED");
    EXPECT_EQ(locked.error->message, "The account is locked.");
    EXPECT_EQ(locked.error->additionalData, json({{"retryAfter", 30}}));
    // The type tells an error the server reported in its own format from an exchange that gave no
    // usable answer, which the table below expects as connectivity.
    EXPECT_EQ(locked.error->type, TRVServiceErrorType::TRVServiceErrorTypeServer);

    // The first case shows that an error body counts even with status 200. A connection that
    // breaks, before or during the body, gives NETERROR, while a complete answer that cannot be
    // parsed gives INTERNAL_FALIURE. That spelling is compared literally, so it must match the
    // library's constant.
    const struct {
        const char* name;
        WalletOutcome outcome;
        const char* code;
        TRVServiceErrorType type;
    } cases[] = {
        {"errors with 200", WalletOutcome::failure("CARD_EXPIRED", "Expired.", nullptr, 200), "CARD_EXPIRED",
         TRVServiceErrorType::TRVServiceErrorTypeServer},
        {"reset", WalletOutcome::resetConnection(), "NETERROR", TRVServiceErrorType::TRVServiceErrorTypeConnectivity},
        {"truncated", WalletOutcome::truncatedBody(), "NETERROR", TRVServiceErrorType::TRVServiceErrorTypeConnectivity},
        {"not JSON", WalletOutcome::notJSON(), "INTERNAL_FALIURE",
         TRVServiceErrorType::TRVServiceErrorTypeConnectivity},
        {"error page", WalletOutcome::serverErrorPage(), "INTERNAL_FALIURE",
         TRVServiceErrorType::TRVServiceErrorTypeConnectivity},
    };
    // Each round queues its outcome before calling, and the case name is added to the messages
    // because the rounds share the same lines.
    for (const auto& c : cases) {
        server_->enqueueOutcome(WalletOperation::checkoutWithPassword, c.outcome);
        const auto failed = call(&TRQRPDServices::checkoutWithPassword, json{{"password", "x"}});
        ASSERT_TRUE(failed.error) << c.name;
        EXPECT_EQ(failed.error->code, c.code) << c.name;
        EXPECT_EQ(failed.error->type, c.type) << c.name;
    }
    // Five cases must leave exactly five requests, so a silent retry, for instance after the
    // reset, would show up here.
    EXPECT_EQ(server_->requests(WalletOperation::checkoutWithPassword).size(), std::size(cases));

    // A sealed body the server cannot open comes back as its refusal: here
    // no wallet certificate is stored, so the library sends no body at all.
    std::filesystem::remove(storedCertificatePath());
    const auto unsealed = call(&TRQRPDServices::signIn, json{{"walletId", "101"}});
    ASSERT_TRUE(unsealed.error);
    EXPECT_EQ(unsealed.error->code, "INVALID_ENCRYPTED_PAYLOAD");
    EXPECT_EQ(server_->lastRequest(WalletOperation::signIn)->rawBody, "");
}

// The certificate is valid in all respects but the pin, so a refusal can be put down to pinning
// and not to trust or the host name.
TEST_F(TRQRPDServicesWalletServerTest, AServerWhoseCertificateIsTrustedButNotPinnedIsNeverSentARequest) {
    sandbox::CertificateRequest name;
    // Both the name and the loopback address are covered, so the host check passes whichever of
    // them the bundle uses.
    name.commonName = "localhost";
    name.dnsNames = {"localhost"};
    name.ipAddresses = {"127.0.0.1"};
    const sandbox::IssuedCertificate unpinned = testPKI().issue(name);
    // The chain is the server's own certificate followed by the intermediate, the order TLS
    // expects. The new server is built before the assignment destroys the old one, so the two
    // exist side by side for a moment and cannot share a port.
    server_ = std::make_unique<WalletServer>(
        sandbox::Credentials{unpinned.pem + testPKI().intermediateCA().pem, unpinned.privateKeyPEM},
        testPKI().walletEncryption());
    // Changes the host but leaves the pin file in the bundle as the constructor wrote it, still
    // naming the first server's certificate.
    pointBundleAt(server_->hostAndPort());
    const auto refused = call(&TRQRPDServices::walletCertificateChain, json{{"walletId", "101"}});
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->code, "NETERROR");
    // The error code alone would also fit a connection that broke later. An empty list over all
    // operations shows that no request got as far as the server.
    EXPECT_TRUE(server_->requests().empty());
}

}  // namespace
