/*
 * Covers the add-card call from the request body to the reply, with the log entries of both. The
 * request writes some keys even when unset and leaves others out, and it shares the card and
 * amount objects handed to it. The reply has no card object of its own: the card is read from the
 * same top level that holds the step-up URL. For both directions the log is compared whole, so a
 * field added to it later has to be allowed here.
 */
#include <gtest/gtest.h>

#include "TRQMerchant/RPD/RPDService/AddCard/TRQRPDAddCardRequest.h"
#include "TRQMerchant/RPD/RPDService/AddCard/TRQRPDAddCardResponse.h"
#include "tests/TRQMerchant/RPD/TRQRPDMerchantFixture.h"

namespace {

using nlohmann::json;

class TRQRPDAddCardTest : public trqtest::TRQRPDMerchantFixture {};

// Goes from an empty request to a filled one and back, since the keys in the body depend on what
// is set.
TEST_F(TRQRPDAddCardTest, PathKeysAndBodies) {
    TRQRPDAddCardRequest request;
    EXPECT_EQ(request.relativeURL(), "convergedmobile/mobileclientapi/walletapi/public/v6/3/0/rpd/addcard");
    EXPECT_TRUE(request.isSecure());
    EXPECT_EQ(request.getArraysOfKeys(),
              (std::vector<std::string>{"paymentCardDetails", "secureToken", "walletId", "preferredLanguage",
                                        "merchantAppInstanceId", "merchantCheckoutIdentifier", "cartId", "amount"}));
    // These four keys are sent as null when unset. Card, amount, cart and checkout id are missing
    // from an empty request.
    const json kAlways = {{"secureToken", nullptr},
                          {"walletId", nullptr},
                          {"preferredLanguage", nullptr},
                          {"merchantAppInstanceId", nullptr}};
    EXPECT_EQ(request.dictionaryRepresentation(), kAlways);

    auto card = std::make_shared<TRQRPDPaymentCard>();
    card->accountNumber = "4111111111111111";
    card->securityCode = "737";
    auto amount = std::make_shared<TRQRPDAmount>();
    amount->currency = "USD";
    request.setPaymentCardDetails(card);
    request.setAmount(amount);
    // Set after the amount was handed over, yet 12.3 appears in the body below. The request
    // therefore keeps the caller's object, and later changes to it reach the service.
    amount->total = platform::Decimal::fromString("12.30");  // the caller's amount itself is held
    request.secureToken = "secure-token";
    request.cartId = "cart";
    request.merchantCheckoutIdentifier = "";
    // Starts from the keys that are written anyway; the update replaces the token's null and
    // leaves the other three nulls.
    json expected = kAlways;
    expected.update({{"secureToken", "secure-token"},
                     {"cartId", "cart"},
                     {"paymentCardDetails", {{"accountNumber", "4111111111111111"}, {"securityCode", "737"}}},
                     {"amount", {{"currency", "USD"}, {"total", 12.3}}}});
    EXPECT_EQ(request.dictionaryRepresentation(), expected);

    // The setters also take JSON, and null acts differently on each: the amount disappears from
    // the body, while the card becomes an empty object.
    request.setAmount(json());
    request.setPaymentCardDetails(json());
    EXPECT_FALSE(request.dictionaryRepresentation().contains("amount"));
    EXPECT_EQ(request.dictionaryRepresentation()["paymentCardDetails"], json::object());
}

// The log keeps ids and language but drops the card and the token.
TEST_F(TRQRPDAddCardTest, LogHoldsNothingOfTheCardOrToken) {
    TRQRPDAddCardRequest request;
    request.setPaymentCardDetails(json{{"accountNumber", "4111111111111111"}, {"securityCode", "737"}});
    request.secureToken = "secure-token";
    request.merchantAppInstanceId = "instance";
    request.merchantCheckoutIdentifier = "checkout";
    request.preferredLanguage = "en";
    EXPECT_EQ(request.logInfo(), json({{"merchantAppInstanceId", "instance"},
                                       {"merchantCheckoutIdentifier", "checkout"},
                                       {"preferredLanguage", "en"},
                                       {"feature", "addcard"}}));
    // Searches the log for the secret values themselves, so they would also be found under a key
    // with another name.
    expectNoSecrets(request.logInfo(), {"4111111111111111", "737", "secure-token"});
}

// Card fields and "stepUpUrl" are siblings in the reply, and each reader takes its own keys from
// the one dictionary.
TEST_F(TRQRPDAddCardTest, TheWholeReplyIsTheCard) {
    auto reply = TRQRPDAddCardResponse::initWithDictionary({{"id", "c9"},
                                                            {"maskedAccountNumber", "4000056655665556"},
                                                            {"expired", false},
                                                            {"isPreferred", true},
                                                            {"networkDetails", {{"code", "brevant"}}},
                                                            {"stepUpUrl", "https://3ds.example/step"}});
    ASSERT_TRUE(reply->paymentCardsDetails);
    EXPECT_EQ(reply->paymentCardsDetails->cardId, "c9");
    EXPECT_EQ(reply->paymentCardsDetails->maskedAccountNumber(), "\u2022\u2022\u2022\u2022 5556");
    EXPECT_TRUE(reply->paymentCardsDetails->isPreferred);
    ASSERT_TRUE(reply->paymentCardsDetails->networkDetails);
    EXPECT_EQ(reply->paymentCardsDetails->networkDetails->code, "brevant");
    EXPECT_EQ(reply->stepUpUrl, "https://3ds.example/step");
    // The log takes the number after masking, and neither the card id nor the step-up URL goes
    // into it.
    const json log = reply->logInfoForRequest("addcard");
    EXPECT_EQ(log, json({{"status", "Succeed"},
                         {"maskedAccountNumber", "\u2022\u2022\u2022\u2022 5556"},
                         {"feature", "addcard"}}));
    expectNoSecrets(log, {"4000056655665556"});

    // A reply without card fields still gives a card object, with false flags and no number, so
    // readers need to test its fields and not just the pointer.
    auto empty = TRQRPDAddCardResponse::initWithDictionary({{"stepUpUrl", nullptr}});
    ASSERT_TRUE(empty->paymentCardsDetails);
    EXPECT_FALSE(empty->paymentCardsDetails->maskedAccountNumber());
    EXPECT_FALSE(empty->paymentCardsDetails->expired);
    EXPECT_FALSE(empty->paymentCardsDetails->isPreferred);
    EXPECT_FALSE(empty->stepUpUrl);
    // With no number the log leaves the key out and does not write null.
    EXPECT_EQ(empty->logInfoForRequest("addcard"), json({{"status", "Succeed"}, {"feature", "addcard"}}));
    // A reply that is not an object is accepted too and yields a card without an id.
    EXPECT_FALSE(TRQRPDAddCardResponse::initWithDictionary(json::array())->paymentCardsDetails->cardId);
}

}  // namespace
