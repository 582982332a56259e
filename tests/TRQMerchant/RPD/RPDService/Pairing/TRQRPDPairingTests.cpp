/*
 * Checks the two pairing calls: authorizing, which has a JSON body and a path taken from the
 * selected wallet, and initializing, a GET that carries its ids in the query string. Both depend
 * on the shared service context, so a test sets ids or endpoints there before it asks a request
 * for its path. Each reply holds one transaction id, which may be absent.
 */
#include <gtest/gtest.h>

#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/RPDService/Pairing/TRQRPDAuthorizePairingRequest.h"
#include "TRQMerchant/RPD/RPDService/Pairing/TRQRPDAuthorizePairingResponse.h"
#include "TRQMerchant/RPD/RPDService/Pairing/TRQRPDInitPairingRequest.h"
#include "TRQMerchant/RPD/RPDService/Pairing/TRQRPDInitPairingResponse.h"
#include "tests/TRQMerchant/RPD/TRQRPDMerchantFixture.h"

namespace {

using nlohmann::json;

class TRQRPDPairingTest : public trqtest::TRQRPDMerchantFixture {};

// The body of an authorize request with nothing set. The pairing block has no null entry here,
// because it is left out altogether when there is none to send.
const json kAuthorizeNulls = {{"merchantAppInstanceId", nullptr},
                              {"secureToken", nullptr},
                              {"walletId", nullptr},
                              {"preferredLanguage", nullptr},
                              {"merchantCheckoutIdentifier", nullptr},
                              {"extensionPoint", nullptr}};

TEST_F(TRQRPDPairingTest, AuthorizeRequestBodiesArePlainJSON) {
    TRQRPDAuthorizePairingRequest request;
    EXPECT_FALSE(request.isSecure());
    // Seven keys are listed but the empty body has six: pairingIntegrationModel is written only
    // when its block has a user id.
    EXPECT_EQ(request.getArraysOfKeys(),
              (std::vector<std::string>{"merchantAppInstanceId", "secureToken", "walletId", "preferredLanguage",
                                        "merchantCheckoutIdentifier", "extensionPoint", "pairingIntegrationModel"}));
    EXPECT_EQ(request.requestBody(), kAuthorizeNulls);

    setMerchantUserId(std::nullopt);
    // With no merchant user id configured, a new block has no userId and is dropped. A null block,
    // set next, gives the same body.
    request.setPairingIntegrationModel(std::make_shared<TRQRPDPairingIntegration>());
    EXPECT_EQ(request.dictionaryRepresentation(), kAuthorizeNulls);
    request.setPairingIntegrationModel(std::shared_ptr<TRQRPDPairingIntegration>());
    EXPECT_EQ(request.dictionaryRepresentation(), kAuthorizeNulls);

    // The user id is set before the block is made, and the new block then carries it, together
    // with an empty callbackUrl and version v7.
    setMerchantUserId("merchant-user");
    request.setPairingIntegrationModel(std::make_shared<TRQRPDPairingIntegration>());
    request.extensionPoint = {{"a", 1}};
    request.preferredLanguage = "en";
    // The update overwrites two of the null keys and adds the block, so the other four fields must
    // still be null.
    json expected = kAuthorizeNulls;
    expected.update(
        {{"pairingIntegrationModel", {{"userId", "merchant-user"}, {"callbackUrl", ""}, {"checkoutVersion", "v7"}}},
         {"extensionPoint", {{"a", 1}}},
         {"preferredLanguage", "en"}});
    EXPECT_EQ(request.requestBody(), expected);
}

TEST_F(TRQRPDPairingTest, AuthorizePathAndLogFollowTheSelectedWallet) {
    // Two endpoints are given so that the test shows which one is used: the path comes from
    // expressPairingUrl, without its host and query.
    TRQRPDServiceContext::context().wallet()->setWalletServerEndPoints(TRQRPDWalletServerEndPoints::initWithDictionary(
        {{"checkoutUrl", "https://checkout.example:8443/c"},
         {"expressPairingUrl", "https://pairing.example/pair/authorize?x=1"}}));
    TRQRPDAuthorizePairingRequest request;
    request.secureToken = "secure-token";
    request.merchantAppInstanceId = "instance";
    EXPECT_EQ(request.relativeURL(), "/pair/authorize");
    EXPECT_EQ(request.logInfo(), json({{"merchantAppInstanceId", "instance"}, {"feature", "authorize"}}));
    expectNoSecrets(request.logInfo(), {"secure-token"});
}

TEST_F(TRQRPDPairingTest, AuthorizeReply) {
    auto reply = TRQRPDAuthorizePairingResponse::initWithDictionary({{"pairingTransactionId", "ptx"}});
    EXPECT_EQ(reply->getArraysOfKeys(), (std::vector<std::string>{"pairingTransactionId"}));
    EXPECT_EQ(reply->dictionaryRepresentation(), json({{"pairingTransactionId", "ptx"}}));
    EXPECT_EQ(TRQRPDAuthorizePairingResponse::initWithDictionary(json::object())->dictionaryRepresentation(),
              json({{"pairingTransactionId", nullptr}}));
    // The transaction id is in the reply but stays out of the log entry.
    EXPECT_EQ(reply->logInfoForRequest("authorize"), json({{"status", "Succeed"}, {"feature", "authorize"}}));
}

TEST_F(TRQRPDPairingTest, InitializePairingLookUp) {
    auto& context = TRQRPDServiceContext::context();
    // The ids are set on the context, not on the request, which reads them when its path or log
    // entry is asked for.
    context.setMerchantCheckoutId("checkout-1");
    context.setMerchantUserId("user-1");
    context.setMerchantInstanceId("instance");
    TRQRPDInitPairingRequest request;
    EXPECT_EQ(request.relativeURL(), "dataprov-apis/public/initializepairing?checkoutId=checkout-1&userId=user-1");
    EXPECT_EQ(request.getCRUDOption(), TRVCRUDOption::Get);
    // This lookup sends no locale header, and its body is JSON null, not an empty object.
    EXPECT_EQ(request.requestHeaders(), (std::map<std::string, std::string>{{"Content-Type", "application/json"}}));
    EXPECT_TRUE(request.requestBody().is_null());
    // The feature text ends with the question mark but holds none of the query after it. The user
    // id is not logged, though it is part of the path.
    EXPECT_EQ(request.logInfo(), json({{"merchantAppInstanceId", "instance"},
                                       {"merchantCheckoutIdentifier", "checkout-1"},
                                       {"feature", "initializepairing?"}}));

    // An id cannot add parameters of its own.
    context.setMerchantUserId("u&checkoutId=other");
    // Percent-encoding turns & into %26 and = into %3D, so the query still has a single
    // checkoutId, and its value is checkout-1.
    EXPECT_EQ(request.relativeURL(),
              "dataprov-apis/public/initializepairing?checkoutId=checkout-1&userId=u%26checkoutId%3Dother");

    EXPECT_EQ(TRQRPDInitPairingResponse::initWithDictionary({{"pairingTransactionId", "p"}})->pairingTransactionId,
              "p");
    // A reply without the id leaves the field unset, which callers can tell from an empty text.
    EXPECT_FALSE(TRQRPDInitPairingResponse::initWithDictionary(json::object())->pairingTransactionId);
}

}  // namespace
