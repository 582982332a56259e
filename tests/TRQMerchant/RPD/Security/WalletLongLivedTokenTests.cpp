// The long-lived token of the sandbox wallet server opens with the library's
// own decryption, as the biometric router runs it after the prompt, and
// pays until the server lets it expire.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>

#include "TRQMerchant/RPD/Security/TRQRPDCryptoImpl.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Bytes.h"
#include "platform/security/PrivateKey.h"
#include "sandbox/WalletServer.h"
#include "tests/support/SandboxServer.h"
#include "tests/support/TestPKI.h"
#include "tests/support/WalletSeal.h"

namespace {

using nlohmann::json;
using sandbox::WalletOperation;
using sandbox::WalletServer;
using testsupport::testPKI;

// The members build on one another in declaration order: the public key text comes from key_, and
// the client connects to the port of the running server. Destruction goes the other way, so the
// client is gone before the server.
class WalletLongLivedTokenTest : public ::testing::Test {
protected:
    // Adds the wallet id and the card to the given body, so a test passes just the credential
    // under test. A failed send is recorded as a test failure and gives a null value. A reply that
    // is not JSON gives a discarded value instead of an exception.
    json call(WalletOperation operation, json body) {
        body["walletId"] = "101";
        body["transactionDetails"] = {{"cardId", "card-1"}};
        const auto result = client_->send("POST", server_.path(operation), {{"Content-Type", "application/json"}},
                                          testsupport::sealForWallet(body.dump()).dump());
        EXPECT_TRUE(result);
        return result ? json::parse(result->body, nullptr, false) : json();
    }
    // The token as the biometric router decrypts it: base64, then PKCS#1
    // v1.5 blocks of the device key.
    std::optional<std::string> decrypted(const json& reply) const {
        // The reply is const, so both keys must be present: this lookup adds no missing entry.
        // Call it with the reply of a successful enrolment.
        const auto cipher =
            platform::base64Decode(reply["rpdBiometricResponse"]["encryptedLongLivedToken"].get<std::string>());
        if (!cipher) {
            return std::nullopt;
        }
        // The error is checked apart from the result, so a decryption that reports one fails the
        // test even if it also returns bytes.
        std::optional<platform::Error> error;
        const auto plain = TRQRPDCryptoImpl().rsaDecrypt(*cipher, key_, kTRQRPDCryptoRSAPaddingPKCS1, &error);
        EXPECT_FALSE(error);
        return plain ? std::optional<std::string>(platform::toString(*plain)) : std::nullopt;
    }

    const platform::PrivateKeyPtr key_ = platform::PrivateKey::generateRSA(1024);
    const std::string publicKey_ = platform::base64Encode(key_->publicKey()->subjectPublicKeyInfoDER());
    WalletServer server_{testPKI().serverCredentials(), testPKI().walletEncryption()};
    std::unique_ptr<sandbox::LoopbackClient> client_ = testsupport::trustingTestPKI("127.0.0.1", server_.port());
};

TEST_F(WalletLongLivedTokenTest, TheLibraryDecryptsTheTokenWhichPaysUntilTheServerLetsItExpire) {
    // Both periods come back unchanged in the enrolment reply below, as the strings "7" and "90".
    server_.updateAccount([](sandbox::WalletAccount& account) {
        account.thresholdDays = "7";
        account.expiryDays = "90";
    });
    // Sending a public key does not replace the credential: the wrong PIN is refused with a reason
    // code.
    const json enrolled = call(WalletOperation::checkoutWithPassword, {{"pin", "x"}, {"publicKey", publicKey_}});
    EXPECT_EQ(enrolled["errors"][0]["reasonCode"], "INCORRECT_PIN");
    const json reply =
        call(WalletOperation::checkoutWithPassword, {{"password", "Secret#123"}, {"publicKey", publicKey_}});
    EXPECT_EQ(reply["rpdBiometricResponse"]["thresholdTimeInDays"], "7");
    EXPECT_EQ(reply["rpdBiometricResponse"]["expiryTimeInDays"], "90");
    const std::optional<std::string> token = decrypted(reply);
    ASSERT_TRUE(token);
    ASSERT_FALSE(token->empty());

    // The token stands in for the password here, and a transaction id in the reply shows that the
    // payment went through.
    EXPECT_TRUE(call(WalletOperation::checkoutWithPassword, {{"longLivedToken", *token}}).contains("transactionId"));
    // A registration with checkout enrols the same way.
    const json registered = call(WalletOperation::registerAndCheckout,
                                 {{"userDetails", {{"email", "sam@example.com"}, {"password", "Sam#2468"}}},
                                  {"paymentCardDetails", {{"accountNumber", "4000056655665556"}}},
                                  {"publicKey", publicKey_}});
    const std::optional<std::string> second = decrypted(registered);
    ASSERT_TRUE(second);
    // The same device key enrolled twice, yet the two tokens differ.
    EXPECT_NE(*second, *token);

    // The first token has already paid, so its refusal below comes from the expiry and not from a
    // malformed token.
    server_.expireLongLivedTokens();
    for (const std::string& expired : {*token, *second}) {
        EXPECT_EQ(call(WalletOperation::checkoutWithPassword, {{"longLivedToken", expired}})["errors"][0]["reasonCode"],
                  "LONG_LIVE_TOKEN_ALREADY_EXPIRED");
    }
}

}  // namespace
