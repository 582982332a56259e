/*
 * Checks the registration calls: verifying a card, registering a wallet, registering with a
 * checkout in one step, and registering a PIN. Each request is filled through setters or public
 * fields and then turned into a body and a log entry, both compared as whole JSON objects. The
 * checkout request wraps a wallet request and merges its own fields over the inner body. The
 * models differ in how they treat unset fields, writing null in some places and leaving the key
 * out in others, and the expected bodies fix that choice for each one.
 */
#include <functional>

#include <gtest/gtest.h>

#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDRegisterAndCheckoutRequest.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDRegisterAndCheckoutResponse.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDRegisterPinRequest.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDRegisterPinResponse.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDRegisterWalletRequest.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDRegisterWalletResponse.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDVerifyCardRequest.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDVerifyCardResponse.h"
#include "tests/TRQMerchant/RPD/TRQRPDMerchantFixture.h"

namespace {

using nlohmann::json;
using Keys = std::vector<std::string>;

class TRQRPDRegistrationTest : public trqtest::TRQRPDMerchantFixture {};

// Serves both as input and as expected output, so a card must come through parsing and writing
// unchanged.
const json kCard = {{"accountNumber", "4111111111111111"},
                    {"expiryMonth", "12"},
                    {"expiryYear", "30"},
                    {"securityCode", "737"},
                    {"cardholderName", "Ada Lovelace"}};
// The block a newly made pairing model writes under the fixture's settings. Its userId follows the
// merchant user id, so clearing that id makes the block disappear from a body.
const json kPairing = {{"userId", "merchant-user"}, {"callbackUrl", ""}, {"checkoutVersion", "v7"}};
// The wallet registration body with nothing set. These keys are written even without a value, as
// null or false. The user, card, amount, credential, accepted versions and pairing block are left
// out until they are set.
const json kRegisterNulls = {{"cardVerificationStatus", nullptr},
                             {"merchantAppInstanceId", nullptr},
                             {"walletId", nullptr},
                             {"merchantCheckoutIdentifier", nullptr},
                             {"preferredLanguage", nullptr},
                             {"merchantName", nullptr},
                             {"merchantUserId", nullptr},
                             {"extensionPoint", nullptr},
                             {"preAuthToken", nullptr},
                             {"nationalId", nullptr},
                             {"expressCheckoutEnabled", false}};

// The phone number is given with brackets, a space and a dash on purpose: the body must hold bare
// digits, so (555) 123-4567 is sent as 5551234567.
std::shared_ptr<TRQRPDUserDetail> newUser() {
    auto user = TRQRPDUserDetail::initWithDictionary(
        {{"firstName", "Ada"},
         {"email", "ada.lovelace@example.com"},
         {"password", "Pa55word!"},
         {"phoneDetails", {{"countryCode", "+1"}, {"phoneNumber", "(555) 123-4567"}}}});
    return user;
}

TEST_F(TRQRPDRegistrationTest, PathsAndKeys) {
    // These paths are complete without any wallet endpoint being set. The version part differs by
    // call: 2/0 for the card, 4/0 for both registrations and 3/0 for the PIN.
    EXPECT_EQ(TRQRPDVerifyCardRequest().relativeURL(),
              "convergedmobile/mobileclientapi/walletapi/public/v6/2/0/rpd/verifycard");
    EXPECT_EQ(TRQRPDRegisterWalletRequest().relativeURL(),
              "convergedmobile/mobileclientapi/walletapi/public/v6/4/0/rpd/registerwallet");
    EXPECT_EQ(TRQRPDRegisterAndCheckoutRequest().relativeURL(),
              "convergedmobile/mobileclientapi/walletapi/public/v6/4/0/rpd/registerandcheckout");
    EXPECT_EQ(TRQRPDRegisterPinRequest().relativeURL(),
              "convergedmobile/mobileclientapi/walletapi/public/v6/3/0/rpd/registerpin");
    EXPECT_EQ(TRQRPDVerifyCardRequest().getArraysOfKeys(),
              (Keys{"walletId", "paymentCardDetails", "preferredLanguage"}));
    // expressCheckoutEnabled is not in this list, though the body carries it even when it is
    // false.
    EXPECT_EQ(TRQRPDRegisterWalletRequest().getArraysOfKeys(),
              (Keys{"userDetails", "paymentCardDetails", "cardVerificationStatus", "merchantAppInstanceId", "walletId",
                    "merchantCheckoutIdentifier", "preferredLanguage", "merchantName", "merchantUserId",
                    "extensionPoint", "preAuthToken", "nationalId", "credentialId", "amount",
                    "acceptedTermsOfUseVersion", "acceptedPrivacyPolicyVersion", "pairingIntegrationModel"}));
    // Only two of the fields this request adds are listed. The wrapped wallet request's keys,
    // supress3ds and currencyNumber reach the body without being named here.
    EXPECT_EQ(TRQRPDRegisterAndCheckoutRequest().getArraysOfKeys(), (Keys{"transactionDetails", "publicKey"}));
    EXPECT_EQ(TRQRPDRegisterPinRequest().getArraysOfKeys(),
              (Keys{"pin", "merchantAppInstanceId", "secureToken", "walletId"}));
    EXPECT_EQ(TRQRPDWalletResponse().getArraysOfKeys(),
              (Keys{"walletId", "termsAndConditionsUrl", "privacyPolicyUrl", "passwordPolicyDetails",
                    "cardVerificationStatus", "walletName", "logoUrl", "description"}));
    EXPECT_EQ(TRQRPDWalletResponsePasswordPolicyModel().getArraysOfKeys(),
              (Keys{"alphaNumericCharRequired", "maxPasswordLength", "minPasswordLength", "maxRepeatedCharacters",
                    "spaceAllowed", "specialCharRequired"}));
    EXPECT_EQ(
        TRQRPDRegisterAndCheckoutResponse().getArraysOfKeys(),
        (Keys{"pairingTransactionId", "walletAccountStatus", "transactionId", "checkoutResourceUrl", "walletDetails",
              "paymentCardsDetails", "walletServerEndpoints", "stepUpUrl", "rpdBiometricResponse"}));
    EXPECT_EQ(TRQRPDWalletInfo().getArraysOfKeys(), (Keys{"loginUrl", "activateUrl", "walletName", "logoUrl"}));
}

TEST_F(TRQRPDRegistrationTest, VerifyCardBodies) {
    TRQRPDVerifyCardRequest request;
    // The wallet id and language are written as null when unset, but a missing card leaves its key
    // out.
    EXPECT_EQ(request.dictionaryRepresentation(), json({{"walletId", nullptr}, {"preferredLanguage", nullptr}}));
    auto card = TRQRPDPaymentCard::initWithDictionary(kCard);
    request.setPaymentCardDetails(card);
    card->postalCode = "94105";  // the caller's card itself is held
    json expectedCard = kCard;
    expectedCard["postalCode"] = "94105";
    EXPECT_EQ(request.dictionaryRepresentation(),
              json({{"walletId", nullptr}, {"preferredLanguage", nullptr}, {"paymentCardDetails", expectedCard}}));
    // A null JSON value does not remove the card. It replaces it with an empty one, so the key
    // stays in the body with an empty object.
    request.setPaymentCardDetails(json());
    EXPECT_EQ(request.dictionaryRepresentation()["paymentCardDetails"], json::object());
    request.preferredLanguage = "en";
    // The request still holds a card here, and the log entry does not mention it.
    EXPECT_EQ(request.logInfo(), json({{"preferredLanguage", "en"}, {"feature", "verifycard"}}));
}

TEST_F(TRQRPDRegistrationTest, RegisterWalletBodies) {
    // Each case fills a fresh request, so nothing carries over from one case to the next. The name
    // is printed when a comparison fails.
    const struct {
        const char* name;
        std::function<void(TRQRPDRegisterWalletRequest&)> build;
        json expected;
    } cases[] = {
        {"empty request", [](TRQRPDRegisterWalletRequest&) {}, kRegisterNulls},
        {"everything",
         [](TRQRPDRegisterWalletRequest& r) {
             // The setters take a model pointer, as for the user, or plain JSON, as for the card.
             r.setUserDetails(newUser());
             r.setPaymentCardDetails(kCard);
             r.amount = TRQRPDAmount::initWithDictionary({{"currency", "USD"}, {"total", 10}});
             r.setPairingIntegrationModel(std::make_shared<TRQRPDPairingIntegration>());
             r.cardVerificationStatus = "VERIFIED";
             r.walletId = "101";
             r.nationalId = "12345678";
             r.credentialId = "cred";
             r.acceptedTermsOfUseVersion = "3";
             r.acceptedPrivacyPolicyVersion = "4";
             r.expressCheckoutEnabled = true;
             // An empty object counts as a value and is sent as such, not as null.
             r.extensionPoint = json::object();
         },
         [] {
             // Starting from the empty body means that fields the case leaves alone, such as
             // merchantName and preAuthToken, must still be null. The lambda is called once, while
             // the table is being built.
             json body = kRegisterNulls;
             body.update({{"userDetails",
                           {{"firstName", "Ada"},
                            {"email", "ada.lovelace@example.com"},
                            {"password", "Pa55word!"},
                            {"phoneDetails", {{"countryCode", "+1"}, {"phoneNumber", "5551234567"}}}}},
                          {"paymentCardDetails", kCard},
                          {"amount", {{"currency", "USD"}, {"total", 10}}},
                          {"pairingIntegrationModel", kPairing},
                          {"cardVerificationStatus", "VERIFIED"},
                          {"walletId", "101"},
                          {"nationalId", "12345678"},
                          {"credentialId", "cred"},
                          {"acceptedTermsOfUseVersion", "3"},
                          {"acceptedPrivacyPolicyVersion", "4"},
                          {"expressCheckoutEnabled", true},
                          {"extensionPoint", json::object()}});
             return body;
         }()},
        {"a pairing block without user id is left out",
         [](TRQRPDRegisterWalletRequest& r) {
             // The userId decides whether the block is sent at all: without it the callbackUrl
             // given here is dropped too.
             r.setPairingIntegrationModel(json{{"callbackUrl", "x"}});
         },
         kRegisterNulls},
    };
    for (const auto& c : cases) {
        TRQRPDRegisterWalletRequest request;
        c.build(request);
        EXPECT_EQ(request.dictionaryRepresentation(), c.expected) << c.name;
    }
}

TEST_F(TRQRPDRegistrationTest, RegisterWalletLogHoldsOnlyMaskedUser) {
    TRQRPDRegisterWalletRequest request;
    request.setUserDetails(newUser());
    request.setPaymentCardDetails(kCard);
    request.nationalId = "12345678";
    request.merchantAppInstanceId = "instance";
    const json log = request.logInfo();
    // The e-mail keeps its first two characters and its domain: ada.lovelace has twelve
    // characters, so ten stars follow "ad". The phone keeps its last two digits, 67. The card and
    // the national id are left out, not masked.
    EXPECT_EQ(log, json({{"merchantAppInstanceId", "instance"},
                         {"userDetails", "ad**********@example.com,**67"},
                         {"feature", "registerwallet"}}));
    expectNoSecrets(log, {"Pa55word!", "4111111111111111", "737", "12345678", "5551234567"});

    // A user without e-mail or phone still logs masks only.
    TRQRPDRegisterWalletRequest bare;
    // Even a null user leaves a userDetails entry, with five stars in place of the e-mail and two
    // in place of the phone.
    bare.setUserDetails(std::shared_ptr<TRQRPDUserDetail>());
    EXPECT_EQ(bare.logInfo(), json({{"userDetails", "*****,**"}, {"feature", "registerwallet"}}));
}

TEST_F(TRQRPDRegistrationTest, RegisterAndCheckoutBodies) {
    auto inner = std::make_shared<TRQRPDRegisterWalletRequest>();
    inner->merchantName = "Inner name";
    inner->walletId = "101";
    // Parsed from JSON, this block takes nothing from the configuration, so its other two fields
    // are null. That makes it easy to tell from a newly built block in the bodies below.
    auto stale = TRQRPDPairingIntegration::initWithDictionary({{"userId", "stale"}});
    inner->setPairingIntegrationModel(stale);

    TRQRPDRegisterAndCheckoutRequest request;
    // The inner request is shared, not copied: the test later changes it through its own pointer
    // and expects the outer body to follow.
    request.setRegisterWalletRequest(inner);
    auto details = std::make_shared<TRQRPDTransactionDetails>();
    details->cartId = "cart";
    details->setAmount(json{{"currency", "EUR"}, {"total", 42.5}});
    request.setTransactionDetails(details);
    request.currencyNumber = "978";

    // The inner body is flattened. Its keys stand at the top level, next to those the outer
    // request adds, and without express checkout the inner pairing block is passed on as it is.
    json expected = kRegisterNulls;
    expected.update(
        {{"walletId", "101"},
         {"pairingIntegrationModel", {{"userId", "stale"}, {"callbackUrl", nullptr}, {"checkoutVersion", nullptr}}},
         {"transactionDetails", {{"cartId", "cart"}, {"amount", {{"currency", "EUR"}, {"total", 42.5}}}}},
         {"supress3ds", false},
         {"currencyNumber", "978"}});
    // No merchant name of its own: the inner one is not sent either.
    expected.erase("merchantName");
    EXPECT_EQ(request.dictionaryRepresentation(), expected);

    // With express checkout, a block from the current configuration always
    // replaces the inner one.
    inner->expressCheckoutEnabled = true;
    // The outer name is the one that counts, and setting it brings merchantName back into the
    // body. The inner name is not sent in either case.
    request.merchantName = "Outer name";
    request.publicKey = "cHVi";
    request.supress3ds = true;
    // This builds on the previous expectation, so the cart, the amount and the currency number
    // must not change when express checkout is turned on.
    expected.update({{"pairingIntegrationModel", kPairing},
                     {"expressCheckoutEnabled", true},
                     {"merchantName", "Outer name"},
                     {"publicKey", "cHVi"},
                     {"supress3ds", true}});
    EXPECT_EQ(request.dictionaryRepresentation(), expected);
    // Once the body has been built, the outer request also reports the block from the
    // configuration, not the stale one given to the inner request.
    ASSERT_TRUE(request.pairingIntegrationModel());
    EXPECT_EQ(request.pairingIntegrationModel()->userId, "merchant-user");

    // Express checkout is still on, so the stale inner block is no fallback: without a configured
    // user id the key is missing altogether.
    setMerchantUserId(std::nullopt);
    EXPECT_FALSE(request.dictionaryRepresentation().contains("pairingIntegrationModel"));

    // Without any inner request the body starts empty.
    TRQRPDRegisterAndCheckoutRequest bare;
    // supress3ds is written even when false, while the other outer fields are left out when unset.
    // The null keys of a wallet registration appear only when there is an inner request.
    EXPECT_EQ(bare.dictionaryRepresentation(), json({{"supress3ds", false}}));
}

TEST_F(TRQRPDRegistrationTest, RegisterAndCheckoutLogAndFill) {
    TRQRPDRegisterAndCheckoutRequest request;
    // JSON is accepted in place of a wallet request, and the outer log entry takes the instance id
    // and the masked user from it.
    request.setRegisterWalletRequest(
        json{{"merchantAppInstanceId", "instance"}, {"userDetails", {{"email", "ada.lovelace@example.com"}}}});
    request.setTransactionDetails(json{{"amount", {{"total", 19.99}}}});
    // The total is logged as a bare number directly under amount. This user has no phone, so only
    // two stars follow the comma.
    EXPECT_EQ(request.logInfo(), json({{"merchantAppInstanceId", "instance"},
                                       {"userDetails", "ad**********@example.com,**"},
                                       {"amount", 19.99},
                                       {"feature", "registerandcheckout"}}));
    // An amount without a total logs no amount.
    request.setTransactionDetails(json::object());
    EXPECT_FALSE(request.logInfo().contains("amount"));

    // One flat dictionary fills both levels: walletId goes to the inner request, merchantName to
    // both, and publicKey and the transaction details to the outer one. The number 1 for
    // supress3ds is read as true.
    auto filled = TRQRPDRegisterAndCheckoutRequest::initWithDictionary({{"walletId", "101"},
                                                                        {"merchantName", "M"},
                                                                        {"publicKey", "k"},
                                                                        {"supress3ds", 1},
                                                                        {"transactionDetails", {{"cartId", "c"}}}});
    ASSERT_TRUE(filled->registerWalletRequest());
    EXPECT_EQ(filled->registerWalletRequest()->walletId, "101");
    EXPECT_EQ(filled->registerWalletRequest()->merchantName, "M");
    EXPECT_EQ(filled->merchantName, "M");
    EXPECT_EQ(filled->publicKey, "k");
    EXPECT_TRUE(filled->supress3ds);
    ASSERT_TRUE(filled->transactionDetails());
    EXPECT_EQ(filled->transactionDetails()->cartId, "c");
}

TEST_F(TRQRPDRegistrationTest, RegisterPinIsSparse) {
    TRQRPDRegisterPinRequest request;
    // Unset fields are left out here, unlike in a wallet registration, so an empty request gives
    // an empty object and not a set of nulls.
    EXPECT_EQ(request.dictionaryRepresentation(), json::object());
    request.pin = "8642";
    request.walletId = "101";
    request.merchantAppInstanceId = "instance";
    EXPECT_EQ(request.dictionaryRepresentation(),
              json({{"pin", "8642"}, {"walletId", "101"}, {"merchantAppInstanceId", "instance"}}));
    // Both the PIN and the wallet id are in the body but not in the log entry.
    EXPECT_EQ(request.logInfo(), json({{"merchantAppInstanceId", "instance"}, {"feature", "registerpin"}}));
    expectNoSecrets(request.logInfo(), {"8642"});
}

TEST_F(TRQRPDRegistrationTest, VerifyCardReplyWithItsWireNameExceptions) {
    // Two names on the wire differ from the fields that hold them: description is read into
    // brandDescription, and passwordPolicyDetails into passwordPolicy.
    auto reply = TRQRPDVerifyCardResponse::initWithDictionary({{"status", "OK"},
                                                               {"walletDetails",
                                                                {{"walletId", "101"},
                                                                 {"description", "Fendrel wallet"},
                                                                 {"passwordPolicyDetails",
                                                                  {{"minPasswordLength", 8},
                                                                   {"maxPasswordLength", 32},
                                                                   {"maxRepeatedCharacters", 3},
                                                                   {"alphaNumericCharRequired", true},
                                                                   {"specialCharRequired", 0},
                                                                   {"spaceAllowed", false}}},
                                                                 {"cardVerificationStatus", "VERIFIED"}}}});
    EXPECT_EQ(reply->status, "OK");
    ASSERT_TRUE(reply->walletDetails);
    EXPECT_EQ(reply->walletDetails->brandDescription, "Fendrel wallet");
    EXPECT_EQ(reply->walletDetails->cardVerificationStatus, "VERIFIED");
    const auto& policy = reply->walletDetails->passwordPolicy;
    ASSERT_TRUE(policy);
    EXPECT_EQ(policy->minPasswordLength, 8);
    EXPECT_EQ(policy->maxPasswordLength, 32);
    EXPECT_EQ(policy->maxRepeatedCharacters, 3);
    EXPECT_EQ(policy->alphaNumericCharRequired, true);
    // The reply has the number 0 here. It is read as false, which is a known value and not the
    // same as an unset flag.
    EXPECT_EQ(policy->specialCharRequired, false);
    EXPECT_EQ(policy->spaceAllowed, false);

    // A null walletDetails still gives a wallet object with nothing set in it. The password policy
    // inside has no such default, so its pointer must be checked before use.
    auto bare = TRQRPDVerifyCardResponse::initWithDictionary({{"walletDetails", nullptr}});
    EXPECT_FALSE(bare->status);
    ASSERT_TRUE(bare->walletDetails);
    EXPECT_FALSE(bare->walletDetails->passwordPolicy);
    EXPECT_FALSE(bare->walletDetails->walletId);
    // Values of the wrong type are dropped, not converted: the text "8" does not become 8, and
    // "no" does not become false. Both fields stay unset, as if the keys were absent.
    auto policyOfWrongTypes = TRQRPDWalletResponsePasswordPolicyModel::initWithDictionary(
        {{"minPasswordLength", "8"}, {"spaceAllowed", "no"}});
    EXPECT_FALSE(policyOfWrongTypes->minPasswordLength);
    EXPECT_FALSE(policyOfWrongTypes->spaceAllowed);
}

TEST_F(TRQRPDRegistrationTest, RegisterWalletReplyAlwaysHasItsModels) {
    // The cards key holds a single object in this reply, not an array, and is read into
    // paymentCardBrandDetails.
    auto reply = TRQRPDRegisterWalletResponse::initWithDictionary(
        {{"walletAccountStatus", "ACTIVE"},
         {"secureToken", nullptr},
         {"paymentCardsDetails", {{"id", "c1"}, {"maskedAccountNumber", "5555555555554444"}}},
         {"walletServerEndpoints", {{"checkoutUrl", "https://c.example/checkout"}}},
         {"walletDetails", {{"walletName", "Fendrel"}}}});
    EXPECT_EQ(reply->walletAccountStatus, "ACTIVE");
    EXPECT_FALSE(reply->secureToken);
    EXPECT_FALSE(reply->pairingTransactionId);
    ASSERT_TRUE(reply->paymentCardBrandDetails);
    EXPECT_EQ(reply->paymentCardBrandDetails->cardId, "c1");
    // The getter does not return the number as received: 5555555555554444 becomes four bullets, a
    // space and the last four digits.
    EXPECT_EQ(reply->paymentCardBrandDetails->maskedAccountNumber(), "\u2022\u2022\u2022\u2022 4444");
    EXPECT_EQ(reply->walletServerEndpoints->checkoutUrl(), "https://c.example/checkout");
    // A wallet writes only the fields that have a value, so the ones the reply did not give are
    // missing here, not null.
    EXPECT_EQ(reply->walletDetails->dictionaryRepresentation(), json({{"walletName", "Fendrel"}}));

    // An empty reply still creates the wallet, the card and the endpoints, so code can read
    // through these pointers after parsing. The card flags are false, not unset.
    auto empty = TRQRPDRegisterWalletResponse::initWithDictionary(json::object());
    ASSERT_TRUE(empty->walletDetails);
    ASSERT_TRUE(empty->paymentCardBrandDetails);
    EXPECT_FALSE(empty->paymentCardBrandDetails->expired);
    EXPECT_FALSE(empty->paymentCardBrandDetails->isPreferred);
    ASSERT_TRUE(empty->walletServerEndpoints);
    EXPECT_EQ(empty->logInfoForRequest("registerwallet"), json({{"status", "Succeed"}, {"feature", "registerwallet"}}));
}

TEST_F(TRQRPDRegistrationTest, RegisterAndCheckoutReplyAndRegisterPinReply) {
    auto reply = TRQRPDRegisterAndCheckoutResponse::initWithDictionary(
        {{"transactionId", "tx"},
         {"paymentCardsDetails", {{"id", "c1"}}},
         {"rpdBiometricResponse", {{"encryptedLongLivedToken", "e"}}},
         {"walletServerEndpoints", {{"sendOtpUrl", "https://o.example/s"}}}});
    // Several ways of treating missing values meet in this body: top-level keys that did not
    // arrive are left out, the biometric block and the endpoints write null for each missing
    // field, and the card adds its two flags as false.
    EXPECT_EQ(
        reply->dictionaryRepresentation(),
        json({{"transactionId", "tx"},
              {"paymentCardsDetails", {{"id", "c1"}, {"expired", false}, {"isPreferred", false}}},
              {"rpdBiometricResponse",
               {{"encryptedLongLivedToken", "e"}, {"expiryTimeInDays", nullptr}, {"thresholdTimeInDays", nullptr}}},
              {"walletServerEndpoints",
               {{"signInUrl", nullptr},
                {"checkoutUrl", nullptr},
                {"verifyOtpUrl", nullptr},
                {"sendOtpUrl", "https://o.example/s"},
                {"forgotPasswordUrl", nullptr},
                {"expressPairingUrl", nullptr}}}}));
    // Parsing a reply without walletDetails leaves the pointer empty, although a newly constructed
    // reply has a wallet. Code that reads a parsed reply must therefore check it first, unlike
    // with the plain wallet registration reply.
    EXPECT_FALSE(reply->walletDetails);
    ASSERT_TRUE(TRQRPDRegisterAndCheckoutResponse().walletDetails);

    EXPECT_EQ(TRQRPDRegisterPinResponse::initWithDictionary({{"credentialId", "cred"}})->credentialId, "cred");
    // A null credential id is read as unset, not as an empty text.
    EXPECT_FALSE(TRQRPDRegisterPinResponse::initWithDictionary({{"credentialId", nullptr}})->credentialId);
}

}  // namespace
