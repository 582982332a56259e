/*
 * Drives a WalletServer over loopback TLS the way a device would and checks its replies, its
 * refusals and the requests it records. Calls go through the fixture, which seals the body where
 * the operation demands it, sends it, and hands back either the raw result or the parsed reply.
 * The server keeps state between calls, such as issued tokens, the registered PIN, the last
 * passcode and accepted legal versions, so the order of calls within a test matters. Scripted
 * outcomes replace or bend the normal answers, and a separate test covers a server whose
 * certificate the client does not trust.
 */
#include "sandbox/OpenSSLHandles.h"
#include "sandbox/WalletServer.h"
#include "tests/support/SandboxServer.h"
#include "tests/support/TestPKI.h"
#include "tests/support/WalletSeal.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using sandbox::WalletOperation;
using sandbox::WalletOutcome;
using sandbox::WalletServer;
using testsupport::testPKI;

// Each test gets a fresh server and client, so tokens, PINs and scripted outcomes do not carry
// over. Tests use replyOf where a call must succeed, call where the status or error matters, and
// send where the body must go out exactly as written.
class WalletServerTest : public ::testing::Test {
protected:
    // Sends `body` to the operation's path as the device does: sealed for the
    // operations that are, with the device's headers.
    sandbox::LoopbackClient::Result call(WalletOperation operation, const json& body = json::object()) {
        // The body is prepared for every operation, even those that are not POST; send drops it
        // for them.
        return send(operation,
                    WalletServer::isSealed(operation) ? testsupport::sealForWallet(body.dump()).dump() : body.dump());
    }
    sandbox::LoopbackClient::Result send(WalletOperation operation, const std::string& raw) {
        const sandbox::Headers headers{{"Content-Type", "application/json"}, {"locale", "en-US"}};
        // Operations with a method other than POST go out with an empty body, whatever the caller
        // passed. Tests that look at recorded bodies have to allow for this.
        return client_->send(WalletServer::method(operation), server_.path(operation), headers,
                             WalletServer::method(operation) == "POST" ? raw : std::string());
    }
    // The reply of a call that had to succeed.
    json replyOf(WalletOperation operation, const json& body = json::object()) {
        const auto result = call(operation, body);
        EXPECT_TRUE(result) << WalletServer::name(operation);
        // ASSERT macros need a function that returns void, so a failed call is reported by the
        // EXPECT above and null is returned instead of reading a missing response.
        if (!result) {
            return nullptr;
        }
        EXPECT_EQ(result->status, 200) << WalletServer::name(operation) << ": " << result->body;
        EXPECT_EQ(result->get_header_value("Content-Type"), "application/json");
        // Parsing without exceptions turns a bad body into a discarded value, so the caller's own
        // checks fail and name the operation.
        return json::parse(result->body, nullptr, false);
    }
    // The first error of an error reply.
    static json firstError(const sandbox::LoopbackClient::Result& result) {
        // No result, a body that is not JSON and a reply without errors all end as null. Indexing
        // that null by name gives null again, so a comparison with a reason code fails cleanly
        // instead of throwing.
        const json reply = result ? json::parse(result->body, nullptr, false) : json();
        return reply.is_object() && reply.contains("errors") ? reply["errors"][0] : json();
    }

    // The default shopper signing in.
    const json jane_ = {{"userDetails", {{"email", "jane.doe@example.com"}, {"password", "Secret#123"}}}};

    // The client below needs this server's port, so the server has to be declared first.
    WalletServer server_{testPKI().serverCredentials(), testPKI().walletEncryption()};
    std::unique_ptr<sandbox::LoopbackClient> client_ = testsupport::trustingTestPKI("127.0.0.1", server_.port());
};

// The members of a payment with `cardId`, with `more`.
json paying(const char* cardId, json more = json::object()) {
    // This replaces a transactionDetails member that the caller may have put in the extra members.
    more["transactionDetails"] = {{"cardId", cardId}};
    return more;
}

// An RSA key pair as the device makes it for biometrics.
struct DeviceKey {
    // The key is owned here and freed with the struct. At 1024 bits a block is 128 bytes, and
    // PKCS#1 v1.5 padding takes at least 11 of them, which leaves room for at most 117 bytes of
    // token per block.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{EVP_RSA_gen(1024), EVP_PKEY_free};

    std::string publicKeyBase64() const {
        unsigned char* der = nullptr;
        // Given a null pointer, i2d_PUBKEY allocates the buffer itself and returns its length. The
        // bytes are copied for encoding before the buffer is released with OPENSSL_free.
        const int length = i2d_PUBKEY(key.get(), &der);
        const std::string encoded = testsupport::base64(testsupport::Bytes(der, der + length));
        OPENSSL_free(der);
        return encoded;
    }
    // The token, as the device decrypts it: PKCS#1 v1.5 blocks of key size.
    std::string decrypt(const std::string& base64) const {
        const std::string cipher = *sandbox::ossl::base64Decoded(base64);
        std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(
            EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr), EVP_PKEY_CTX_free);
        // The context must be initialised for decryption before the padding can be set on it.
        EVP_PKEY_decrypt_init(context.get());
        EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING);
        std::string plain;
        const std::size_t block = static_cast<std::size_t>(EVP_PKEY_get_size(key.get()));
        // A token too long for one block arrives as several, one after the other. With 128-byte
        // blocks, a 256-byte cipher text is decrypted in two passes, at offsets 0 and 128.
        for (std::size_t offset = 0; offset < cipher.size(); offset += block) {
            std::string out(block, '\0');
            // This goes in as the room available in the buffer and comes back as the number of
            // plain bytes in the block.
            std::size_t written = out.size();
            if (EVP_PKEY_decrypt(context.get(), reinterpret_cast<unsigned char*>(out.data()), &written,
                                 reinterpret_cast<const unsigned char*>(cipher.data()) + offset, block) != 1) {
                // One failed block discards everything decrypted so far. Callers see an empty
                // string, which is why they check that the token is not empty.
                return {};
            }
            // Appending the written length alone leaves out the zero bytes that fill the rest of
            // the buffer; otherwise they would end up inside the token.
            plain.append(out, 0, written);
        }
        return plain;
    }
};

TEST_F(WalletServerTest, EveryOperationAnswersItsReplyAndRecordsWhatTheDeviceSent) {
    // Taking a token straight from the server lets the rows that need one run without depending on
    // the sign-in row.
    const std::string token = server_.issueSecureToken();
    // The signInWithPin row uses this PIN, so it has to come before the registerPin row, which
    // replaces it with 1357.
    server_.setRegisteredPin("2468");
    const json card = {{"accountNumber", "4000056655665556"}, {"expiryMonth", "12"}, {"expiryYear", "2099"}};
    const json user = {{"email", "sam@example.com"}, {"password", "Secret#123"}};
    // Registrations last: they make their user the shopper.
    const struct {
        WalletOperation operation;
        json body;
        std::vector<const char*> keys;  // the reply's members
    } cases[] = {
        {WalletOperation::signIn,
         {{"userDetails", jane_["userDetails"]}, {"walletId", "101"}},
         {"secureToken", "walletId", "stepUp", "legalDoc", "paymentCardsDetails", "agreementVersionData",
          "walletServerEndpoints"}},
        {WalletOperation::sendOTP, {{"secureToken", token}, {"channel", "EMAIL"}}, {"maskedRecipient"}},
        {WalletOperation::checkoutWithToken,
         {{"secureToken", token}, {"transactionDetails", {{"cardId", "card-1"}}}},
         {"transactionId", "checkoutResourceUrl", "stepupPending"}},
        {WalletOperation::checkoutWithPassword,
         {{"password", "Secret#123"}, {"transactionDetails", {{"cardId", "card-1"}}}},
         {"transactionId", "checkoutResourceUrl", "stepupPending", "paymentCardsDetails", "legalDoc",
          "agreementVersionData", "secureToken"}},
        {WalletOperation::authorizePairing, {{"secureToken", token}}, {"pairingTransactionId"}},
        {WalletOperation::walletCertificateChain, {{"walletId", "101"}}, {"kty", "use", "alg", "kid", "x5c"}},
        {WalletOperation::signInWithPin, {{"pin", "2468"}}, {"secureToken", "walletServerEndpoints", "stepUp"}},
        {WalletOperation::registerPin, {{"pin", "1357"}, {"secureToken", token}}, {"credentialId"}},
        {WalletOperation::legalContentVersion, json::object(), {"currentVersion", "reacceptedVersion", "locale"}},
        {WalletOperation::legalContentURL, json::object(), {"language", "country", "url", "documentName"}},
        {WalletOperation::updateTnC,
         {{"secureToken", token}, {"acceptedTermsOfUseVersion", "3.0"}, {"acceptedPrivacyPolicyVersion", "2.1"}},
         {"message"}},
        {WalletOperation::verifyCard, {{"walletId", "101"}, {"paymentCardDetails", card}}, {"status", "walletDetails"}},
        {WalletOperation::addCard,
         {{"secureToken", token}, {"paymentCardDetails", card}},
         {"id", "maskedAccountNumber", "expired", "isPreferred", "networkDetails"}},
        {WalletOperation::registerWallet,
         {{"userDetails", user}, {"paymentCardDetails", card}},
         {"walletAccountStatus", "secureToken", "walletDetails", "paymentCardsDetails", "walletServerEndpoints"}},
        {WalletOperation::registerAndCheckout,
         {{"userDetails", user}, {"paymentCardDetails", card}, {"transactionDetails", {{"cartId", "C1"}}}},
         {"walletAccountStatus", "transactionId", "checkoutResourceUrl", "walletDetails", "paymentCardsDetails",
          "walletServerEndpoints"}},
    };
    for (const auto& c : cases) {
        const std::string name = WalletServer::name(c.operation);
        // Nothing is scripted here, so these are the server's normal answers. A refusal would show
        // up as a wrong status or as an errors member.
        const json reply = replyOf(c.operation, c.body);
        ASSERT_TRUE(reply.is_object()) << name;
        EXPECT_FALSE(reply.contains("errors")) << name << ": " << reply;
        for (const char* key : c.keys) {
            EXPECT_TRUE(reply.contains(key)) << name << " lacks " << key;
        }
        const auto recorded = server_.lastRequest(c.operation);
        ASSERT_TRUE(recorded) << name;
        EXPECT_EQ(recorded->method, WalletServer::method(c.operation)) << name;
        EXPECT_EQ(recorded->path, server_.path(c.operation)) << name;
        // The header was sent as "locale", so this also shows that recorded headers are found
        // regardless of case.
        EXPECT_EQ(recorded->header("LOCALE"), "en-US") << name;
        // Bodies are compared for POST alone, since send leaves them out otherwise. The recorded
        // body is the JSON after opening, equal to what went in, while rawBody is what travelled
        // and has dataEncryptionKey just where the operation is sealed.
        if (recorded->method == "POST") {
            EXPECT_EQ(recorded->body, c.body) << name;
            EXPECT_EQ(json::parse(recorded->rawBody).contains("dataEncryptionKey"), WalletServer::isSealed(c.operation))
                << name;
        }
    }
    // The verify-passcode operation takes the passcode just sent.
    const json verified =
        replyOf(WalletOperation::verifyOTP, {{"secureToken", token}, {"otpValue", *server_.lastPasscode()}});
    // The passcode came from the sendOTP row above, and a correct one is answered with all the
    // cards the server holds.
    EXPECT_EQ(verified["paymentCardsDetails"].size(), server_.cards().size());
    // Each row made one request and the passcode check made one more, so nothing was recorded
    // twice or dropped.
    EXPECT_EQ(server_.requests().size(), std::size(cases) + 1);
}

TEST_F(WalletServerTest, TheSignInHandsOutEndpointsOnTheServerItselfAndTheCardsMasked) {
    const json reply = replyOf(WalletOperation::signIn, jane_);
    const std::string base = server_.baseURL();
    EXPECT_EQ(reply["walletServerEndpoints"]["sendOtpUrl"], base + std::string(WalletServer::kSendOtpPath));
    EXPECT_EQ(reply["walletServerEndpoints"]["verifyOtpUrl"], base + std::string(WalletServer::kVerifyOtpPath));
    EXPECT_EQ(reply["walletServerEndpoints"]["expressPairingUrl"],
              base + std::string(WalletServer::kExpressPairingPath));
    // The checkout URL is checked just for its start, so its path is left open here.
    EXPECT_EQ(reply["walletServerEndpoints"]["checkoutUrl"].get<std::string>().rfind(base, 0), 0u);
    EXPECT_EQ(reply["stepUp"]["sendOtpUrl"], reply["walletServerEndpoints"]["sendOtpUrl"]);
    EXPECT_EQ(reply["stepUp"]["length"], "6");
    // The two first letters of the local part stay and the rest become asterisks: jane.doe has 8
    // characters, giving "ja" and 6 asterisks.
    EXPECT_EQ(reply["stepUp"]["maskedRecipient"], "ja******@example.com");
    ASSERT_EQ(reply["paymentCardsDetails"].size(), 3u);
    const json& first = reply["paymentCardsDetails"][0];
    // A 16-digit number keeps its last 4 digits behind 12 asterisks.
    EXPECT_EQ(first["maskedAccountNumber"], "************1111");
    EXPECT_EQ(first["networkDetails"]["code"], "brevant");
    EXPECT_TRUE(first["isPreferred"]);
    EXPECT_TRUE(reply["paymentCardsDetails"][2]["expired"]);
    EXPECT_EQ(reply["agreementVersionData"]["userAcceptedVersionTNC"], "3.0");
}

TEST_F(WalletServerTest, OperationsThatCarryASecureTokenRefuseOneTheServerDidNotIssue) {
    for (const WalletOperation operation :
         {WalletOperation::addCard, WalletOperation::verifyOTP, WalletOperation::sendOTP,
          WalletOperation::checkoutWithToken, WalletOperation::authorizePairing, WalletOperation::registerPin,
          WalletOperation::updateTnC}) {
        // One body serves all seven operations. The PIN is there for registerPin, so that the
        // forged token is left as the reason for its refusal.
        const auto result = call(operation, {{"secureToken", "ST-forged"}, {"pin", "1111"}});
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 401) << WalletServer::name(operation);
        EXPECT_EQ(firstError(result)["reasonCode"], "INVALID_SECURE_TOKEN") << WalletServer::name(operation);
    }
    // The counterpart: a token handed out by a sign-in is accepted by an operation that refused
    // the forged one.
    const std::string token = replyOf(WalletOperation::signIn, jane_)["secureToken"];
    EXPECT_EQ(replyOf(WalletOperation::authorizePairing, {{"secureToken", token}}).count("pairingTransactionId"), 1u);
}

TEST_F(WalletServerTest, APinIsCheckedAgainstTheOneRegisteredAndAPasscodeAgainstTheOneSent) {
    const std::string token = server_.issueSecureToken();
    // No PIN has been registered yet, and that is answered like a wrong PIN.
    EXPECT_EQ(firstError(call(WalletOperation::signInWithPin, {{"pin", "1234"}}))["reasonCode"], "INCORRECT_PIN");
    replyOf(WalletOperation::registerPin, {{"pin", "1234"}, {"secureToken", token}});
    EXPECT_EQ(server_.registeredPin(), "1234");
    EXPECT_EQ(firstError(call(WalletOperation::signInWithPin, {{"pin", "4321"}}))["reasonCode"], "INCORRECT_PIN");
    EXPECT_TRUE(replyOf(WalletOperation::signInWithPin, {{"pin", "1234"}}).contains("secureToken"));
    // Checkout takes a PIN in place of a password and checks it against the same registered value
    // as the sign-in.
    EXPECT_EQ(
        firstError(call(WalletOperation::checkoutWithPassword, paying("card-1", {{"pin", "0000"}})))["reasonCode"],
        "INCORRECT_PIN");
    EXPECT_TRUE(
        replyOf(WalletOperation::checkoutWithPassword, paying("card-1", {{"pin", "1234"}})).contains("transactionId"));

    // The token is valid here, so the refusal is about the passcode: none has been sent, and the
    // guess fails just as a wrong one does later.
    EXPECT_EQ(
        firstError(call(WalletOperation::verifyOTP, {{"secureToken", token}, {"otpValue", "000000"}}))["reasonCode"],
        "INVALID_AUTHCODE_LOGIN_2FA");
    const json sent = replyOf(WalletOperation::sendOTP, {{"secureToken", token}, {"channel", "SMS"}});
    EXPECT_EQ(sent["maskedRecipient"], "**34");
    // The reply must not give the passcode away. The test reads it from the server object instead,
    // as a shopper would read it from the message.
    EXPECT_FALSE(sent.contains("otp"));
    EXPECT_EQ(
        firstError(call(WalletOperation::verifyOTP, {{"secureToken", token}, {"otpValue", "000000"}}))["reasonCode"],
        "INVALID_AUTHCODE_LOGIN_2FA");
    // The right passcode still works after the wrong attempt above, so a failed try does not use
    // it up.
    EXPECT_TRUE(replyOf(WalletOperation::verifyOTP, {{"secureToken", token}, {"otpValue", *server_.lastPasscode()}})
                    .contains("paymentCardsDetails"));
}

TEST_F(WalletServerTest, TheLongLivedTokenGoesBackEncryptedToTheDeviceKeyAndOpensTheNextCheckout) {
    const DeviceKey device;
    // Sending a public key with the checkout is what makes the server add rpdBiometricResponse,
    // with the token encrypted to that key.
    const json reply = replyOf(WalletOperation::checkoutWithPassword,
                               paying("card-1", {{"password", "Secret#123"}, {"publicKey", device.publicKeyBase64()}}));
    const json& biometrics = reply["rpdBiometricResponse"];
    EXPECT_EQ(biometrics["expiryTimeInDays"], "30");
    EXPECT_EQ(biometrics["thresholdTimeInDays"], "25");
    const std::string longLivedToken = device.decrypt(biometrics["encryptedLongLivedToken"]);
    ASSERT_FALSE(longLivedToken.empty());
    // A zero byte here would mean that padding or unused buffer space had been taken as part of
    // the token.
    EXPECT_EQ(longLivedToken.find('\0'), std::string::npos);

    // The decrypted token now takes the place of the password, which shows that the device got
    // back the same value the server remembers.
    EXPECT_TRUE(replyOf(WalletOperation::checkoutWithPassword, paying("card-1", {{"longLivedToken", longLivedToken}}))
                    .contains("transactionId"));
    EXPECT_EQ(firstError(call(WalletOperation::checkoutWithPassword,
                              paying("card-1", {{"longLivedToken", "LLT-other"}})))["reasonCode"],
              "LONG_LIVE_TOKEN_ALREADY_EXPIRED");
    // A checkout without a key gets no token; one with a key that is none is refused.
    EXPECT_FALSE(replyOf(WalletOperation::checkoutWithPassword, paying("card-1", {{"password", "Secret#123"}}))
                     .contains("rpdBiometricResponse"));
    EXPECT_EQ(firstError(call(WalletOperation::checkoutWithToken,
                              paying("card-1", {{"secureToken", server_.issueSecureToken()},
                                                {"publicKey", "bm90IGEga2V5"}})))["reasonCode"],
              "INVALID_PUBLIC_KEY");
    // Registration with checkout also hands out a token for the key, and the
    // pairingIntegrationModel member is matched by a pairingTransactionId in the reply.
    const json registered =
        replyOf(WalletOperation::registerAndCheckout, {{"paymentCardDetails", {{"accountNumber", "5555555555554444"}}},
                                                       {"publicKey", device.publicKeyBase64()},
                                                       {"pairingIntegrationModel", {{"userId", "U1"}}}});
    EXPECT_FALSE(device.decrypt(registered["rpdBiometricResponse"]["encryptedLongLivedToken"]).empty());
    EXPECT_TRUE(registered.contains("pairingTransactionId"));
}

TEST_F(WalletServerTest, AScriptedErrorReplyCarriesTheReasonCodeDescriptionAndAdditionalData) {
    // This outcome stands for every sign-in until it is replaced, unlike the queued one further
    // down.
    server_.setOutcome(WalletOperation::signIn, WalletOutcome::failure("AUTH_ACCOUNT_LOCKED", "The account is locked.",
                                                                       {{"retryAfter", 30}}, 423));
    const auto locked = call(WalletOperation::signIn, {{"userDetails", json::object()}});
    ASSERT_TRUE(locked);
    EXPECT_EQ(locked->status, 423);
    EXPECT_EQ(json::parse(locked->body),
              json::parse(R"({"errors":[{"reasonCode":"AUTH_ACCOUNT_LOCKED","description":"The account is locked.",
                              "additionalData":{"retryAfter":30}}]})"));
    // The standing outcome stays; a queued one goes first, once.
    server_.enqueueOutcome(WalletOperation::signIn,
                           WalletOutcome::failure("WALLET_NOT_FOUND", std::nullopt, nullptr, 200));
    const auto queued = call(WalletOperation::signIn);
    // An error reply may come with status 200, so a client has to look for the errors member and
    // not rely on the status.
    EXPECT_EQ(queued->status, 200);
    EXPECT_EQ(firstError(queued)["reasonCode"], "WALLET_NOT_FOUND");
    // Looking up a missing member on this temporary value gives null too, so the check holds
    // whether the description is null or left out.
    EXPECT_TRUE(firstError(queued)["description"].is_null());
    // The queued outcome is used up, so the standing one answers again.
    EXPECT_EQ(firstError(call(WalletOperation::signIn))["reasonCode"], "AUTH_ACCOUNT_LOCKED");
    // Setting success replaces the standing failure and brings back the normal reply.
    server_.setOutcome(WalletOperation::signIn, WalletOutcome::success());
    EXPECT_TRUE(replyOf(WalletOperation::signIn, jane_).contains("secureToken"));
    // Other operations answer as before.
    EXPECT_TRUE(replyOf(WalletOperation::legalContentVersion).contains("currentVersion"));
}

TEST_F(WalletServerTest, AReplyCanBeChangedOrAskFor3DSecure) {
    const std::string other = "https://127.0.0.2:9/pair/x?channel=app";
    // The given members are merged into the normal reply level by level. Changing
    // expressPairingUrl leaves its neighbour sendOtpUrl in place, a null removes stepUp
    // altogether, and legalDoc is taken over as given.
    server_.setOutcome(WalletOperation::signIn,
                       WalletOutcome::success({{"walletServerEndpoints", {{"expressPairingUrl", other}}},
                                               {"stepUp", nullptr},
                                               {"legalDoc", server_.legalDocs()}}));
    const json signedIn = replyOf(WalletOperation::signIn, jane_);
    EXPECT_EQ(signedIn["walletServerEndpoints"]["expressPairingUrl"], other);
    EXPECT_EQ(signedIn["walletServerEndpoints"]["sendOtpUrl"],
              server_.baseURL() + std::string(WalletServer::kSendOtpPath));
    EXPECT_FALSE(signedIn.contains("stepUp"));
    EXPECT_EQ(signedIn["legalDoc"][0]["type"], "TERMS_CONDITIONS");

    server_.setOutcome(WalletOperation::checkoutWithToken, WalletOutcome::withStepUp());
    const json stepUp =
        replyOf(WalletOperation::checkoutWithToken, paying("card-1", {{"secureToken", server_.issueSecureToken()}}));
    EXPECT_TRUE(stepUp["stepupPending"]);
    // The step-up URL carries the transaction id of the same reply, so the two have to be read
    // from one answer and not from separate calls.
    EXPECT_EQ(stepUp["stepUpUrl"], server_.baseURL() + std::string(WalletServer::kStepUpPath) +
                                       "?transactionId=" + stepUp["transactionId"].get<std::string>());
    // Outcomes are kept per operation: the step-up set for the token checkout leaves the password
    // checkout as it was.
    EXPECT_FALSE(replyOf(WalletOperation::checkoutWithPassword, paying("card-1", {{"password", "Secret#123"}}))
                     .contains("stepUpUrl"));
}

TEST_F(WalletServerTest, EachMisbehaviourBreaksTheAnswerAsAskedAndTheRequestIsStillRecorded) {
    const struct {
        const char* name;
        WalletOutcome outcome;
        int status;  // 0: no answer at all
        const char* bodyStart;
    } cases[] = {
        {"reset", WalletOutcome::resetConnection(), 0, ""},
        {"truncated", WalletOutcome::truncatedBody(), 0, ""},
        {"not JSON", WalletOutcome::notJSON(), 200, "Service"},
        {"error page", WalletOutcome::serverErrorPage(502), 502, "<html>"},
    };
    for (const auto& c : cases) {
        // Queueing one outcome per call lets each row see its own misbehaviour and leaves nothing
        // behind for the normal call at the end.
        server_.enqueueOutcome(WalletOperation::walletCertificateChain, c.outcome);
        const auto result = call(WalletOperation::walletCertificateChain, {{"walletId", "101"}});
        // A reset and a cut-off body look the same from here: the exchange never completes, so
        // there is no response, not even a partial one.
        if (c.status == 0) {
            EXPECT_FALSE(result) << c.name;
            EXPECT_EQ(result.failure, sandbox::LoopbackClient::Failure::exchange) << c.name;
        } else {
            ASSERT_TRUE(result) << c.name;
            EXPECT_EQ(result->status, c.status) << c.name;
            EXPECT_EQ(result->body.rfind(c.bodyStart, 0), 0u) << c.name << ": " << result->body;
            // Both complete answers carry a body that does not parse, so a caller that goes
            // straight to the JSON has to cope with that even at status 200.
            EXPECT_TRUE(json::parse(result->body, nullptr, false).is_discarded()) << c.name;
        }
    }
    // The count has to be taken before the final call below, which adds a request of its own for
    // the same operation.
    EXPECT_EQ(server_.requests(WalletOperation::walletCertificateChain).size(), std::size(cases));
    EXPECT_TRUE(replyOf(WalletOperation::walletCertificateChain).contains("x5c"));
}

TEST_F(WalletServerTest, AStallAnswersLateAndEndsWhenTheServerStops) {
    server_.setOutcome(WalletOperation::legalContentURL, WalletOutcome::stall(300ms));
    // The clock starts before the request goes out, so the time measured covers the whole stall
    // and cannot fall short of 300 ms if the server really waits.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(replyOf(WalletOperation::legalContentURL).contains("url"));
    EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);

    server_.setOutcome(WalletOperation::legalContentURL, WalletOutcome::stall(1h));
    // This call would block for an hour, so it runs on another thread while this one stops the
    // server.
    auto stalled = std::async(std::launch::async, [this] { return call(WalletOperation::legalContentURL).failure; });
    // The count covers the whole test: the 300 ms call was the first request, the one now stalled
    // is the second. Stopping before it arrives would not test a stall being cut short.
    ASSERT_TRUE(server_.server().waitForRequests(2, 5s));
    const auto stopping = std::chrono::steady_clock::now();
    server_.stop();
    // The limit is far below the one-hour stall, so it can be met only if stopping breaks off the
    // wait.
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 2s);
    // The thread uses the fixture's client and server through this, so it has to finish before the
    // fixture is torn down.
    stalled.wait();
}

TEST_F(WalletServerTest, AnEnvelopeThatDoesNotOpenAndABodyThatIsNoJSONAreRefused) {
    // The rows fail at different stages. Plain JSON and an empty body are no envelopes, the
    // addCard envelope opens but holds no JSON, and "[]" is valid JSON but not an object.
    const struct {
        WalletOperation operation;
        std::string raw;
        const char* reasonCode;
    } cases[] = {
        {WalletOperation::signIn, R"({"userDetails":{"email":"a@b.c"}})", "INVALID_ENCRYPTED_PAYLOAD"},
        {WalletOperation::registerPin, "", "INVALID_ENCRYPTED_PAYLOAD"},
        {WalletOperation::addCard, testsupport::sealForWallet("not json").dump(), "INVALID_ENCRYPTED_PAYLOAD"},
        {WalletOperation::sendOTP, "not json", "INVALID_REQUEST"},
        {WalletOperation::walletCertificateChain, "[]", "INVALID_REQUEST"},
    };
    for (const auto& c : cases) {
        // A scripted outcome does not hide the refusal.
        server_.setOutcome(c.operation, WalletOutcome::success());
        // Using send keeps the body exactly as written; call would seal it for the sealed
        // operations and hide the mistake being tested.
        const auto result = send(c.operation, c.raw);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 400) << WalletServer::name(c.operation);
        EXPECT_EQ(firstError(result)["reasonCode"], c.reasonCode) << WalletServer::name(c.operation);
        // A refused request is still recorded, with the raw text kept but no parsed body. Code
        // that reads a recorded body has to check that there is one.
        EXPECT_FALSE(server_.lastRequest(c.operation)->body) << WalletServer::name(c.operation);
        EXPECT_EQ(server_.lastRequest(c.operation)->rawBody, c.raw);
    }
}

TEST_F(WalletServerTest, TheCertificateIsTheWalletEncryptionCertificateAsAJSONWebKey) {
    const json key = replyOf(WalletOperation::walletCertificateChain, {{"walletId", "101"}});
    EXPECT_EQ(key["kty"], "RSA");
    EXPECT_EQ(key["use"], "enc");
    const auto& der = testPKI().walletEncryption().der;
    // The certificate entry is compared with the base64 text of the DER bytes, so it has to be
    // that one certificate and not merely one with the same key.
    EXPECT_EQ(key["x5c"][0], testsupport::base64(der));
    EXPECT_EQ(key["e"], "AQAB");
    // 255 of the bytes make 85 groups of 4 characters, 340 in all, and the last byte adds 2 more.
    EXPECT_EQ(key["n"].get<std::string>().size(), 342u);  // 256 bytes in unpadded base64url
}

TEST_F(WalletServerTest, LegalVersionsFollowTheLocaleAndTheTermsUpdateRecordsWhatWasAccepted) {
    // Versions are set for one locale and one document code, so after this "pn" answers 4.0 and
    // 3.5 for fr-fr while "tu" for the same locale keeps its 3.0.
    server_.setLegalContentVersions("fr-fr", "pn", "4.0", "3.5");
    const auto french = client_->get(std::string(WalletServer::kLegalContentPrefix) + "fr-fr/fd-reg/pn");
    EXPECT_EQ(json::parse(french->body),
              json({{"currentVersion", "4.0"}, {"reacceptedVersion", "3.5"}, {"locale", "fr-fr"}}));
    const auto terms = client_->get(std::string(WalletServer::kLegalContentPrefix) + "fr-fr/fd-reg/tu");
    EXPECT_EQ(json::parse(terms->body)["reacceptedVersion"], "3.0");
    const auto notice = client_->get(std::string(WalletServer::kLegalNoticePrefix) + "FR/fr/PrivacyPolicy");
    EXPECT_EQ(json::parse(notice->body)["url"], server_.baseURL() + "/wallet/legal/FR/fr/PrivacyPolicy.html");
    EXPECT_EQ(json::parse(notice->body)["documentName"], "PrivacyPolicy");
    // An unknown document name is refused by the look-up itself, so no URL is handed out for it.
    EXPECT_EQ(client_->get(std::string(WalletServer::kLegalNoticePrefix) + "FR/fr/Cookies")->status, 404);

    // Both accepted versions start out lower, so that the update below can be seen to change one
    // and leave the other.
    server_.setAcceptedLegalVersions("2.0", "1.0");
    EXPECT_EQ(replyOf(WalletOperation::signIn, jane_)["agreementVersionData"]["userAcceptedVersionTNC"], "2.0");
    replyOf(WalletOperation::updateTnC,
            {{"secureToken", server_.issueSecureToken()}, {"acceptedTermsOfUseVersion", "3.0"}});
    ASSERT_EQ(server_.acceptedLegalUpdates().size(), 1u);
    // The record holds the accepted versions alone; the secure token that came with them is left
    // out.
    EXPECT_EQ(server_.acceptedLegalUpdates()[0], json({{"acceptedTermsOfUseVersion", "3.0"}}));
    const json agreement = replyOf(WalletOperation::signIn, jane_)["agreementVersionData"];
    EXPECT_EQ(agreement["userAcceptedVersionTNC"], "3.0");
    // The update did not mention the privacy policy, so its accepted version stays at 1.0 while
    // the terms move from 2.0 to 3.0.
    EXPECT_EQ(agreement["userAcceptedVersionPrivacyPolicy"], "1.0");
}

TEST(WalletServerCredentialsTest, AServerWithCredentialsTheDeviceDoesNotTrustIsRefusedBeforeAnyRequest) {
    // The fixture's server uses credentials the client trusts, so this test starts its own with
    // unrelated ones.
    WalletServer server(testPKI().unrelatedCredentials(), testPKI().walletEncryption());
    const auto result = testsupport::trustingTestPKI("127.0.0.1", server.port())
                            ->get(server.path(WalletOperation::legalContentVersion));
    EXPECT_EQ(result.failure, sandbox::LoopbackClient::Failure::verification);
    // The handshake fails before HTTP begins, so the server must not have seen a request, let
    // alone its contents.
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace
