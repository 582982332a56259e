/*
 * Pins down the JSON that the two wallet checkout calls exchange: one request carries a password,
 * PIN or long-lived token, the other a secure token. Requests are filled field by field, turned
 * into a body with dictionaryRepresentation() and compared mostly as whole objects, so an extra
 * key fails as surely as a missing one. Replies go the other way, parsed by initWithDictionary,
 * read through their fields and then written back. Much of the checking concerns which unset
 * values become null and which are left out, because the classes differ in this. The merchant user
 * id is fixture state that ends up in pairing blocks, so it is set before such a block is made.
 */
#include <functional>

#include <gtest/gtest.h>

#include "TRQMerchant/RPD/RPDService/Checkout/TRQRPDCheckoutWithPasswordRequest.h"
#include "TRQMerchant/RPD/RPDService/Checkout/TRQRPDCheckoutWithPasswordResponse.h"
#include "TRQMerchant/RPD/RPDService/Checkout/TRQRPDCheckoutWithTokenRequest.h"
#include "TRQMerchant/RPD/RPDService/Checkout/TRQRPDCheckoutWithTokenResponse.h"
#include "tests/TRQMerchant/RPD/TRQRPDMerchantFixture.h"

namespace {

using nlohmann::json;
using Keys = std::vector<std::string>;

// Adds nothing of its own; it gives these tests their suite name and brings in the fixture's
// setMerchantUserId and expectNoSecrets.
class TRQRPDCheckoutTest : public trqtest::TRQRPDMerchantFixture {};

// The transaction details the screens make: plain constructor, cart id,
// amount and card id.
template <class Details>
std::shared_ptr<Details> screenDetails() {
    // A template because the password and token requests each have their own details class, while
    // both must write the same block, kScreenDetails.
    auto details = std::make_shared<Details>();
    details->cartId = "cart-1";
    details->cardId = "card-1";
    // Setting the members directly is what gets the cart id and amount into the body. The same
    // values loaded from a dictionary would leave only the card id.
    details->setAmount(json{{"currency", "USD"}, {"total", 25.5}});
    return details;
}

// Serves two ways: as the expected block for details made by screenDetails(), and as the input
// dictionary of the last password case, where the cart id and amount are dropped.
const json kScreenDetails = {
    {"cartId", "cart-1"}, {"cardId", "card-1"}, {"amount", {{"currency", "USD"}, {"total", 25.5}}}};
// What a default-constructed pairing object writes once the fixture's user id is "merchant-user".
// The user id here must match the one set at the start of each password case.
const json kPairing = {{"userId", "merchant-user"}, {"callbackUrl", ""}, {"checkoutVersion", "v7"}};

// Keys is a vector, so these comparisons also fix the order of the names. The lists are not the
// full set of body keys: supress3ds, currencyNumber and pairingIntegrationModel appear in bodies
// further down but in neither request's list.
TEST_F(TRQRPDCheckoutTest, PathsAndKeys) {
    TRQRPDCheckoutWithPasswordRequest password;
    TRQRPDCheckoutWithTokenRequest token;
    // The two paths differ in a number segment as well as in the last one: 3/0 for the password
    // call, 2/0 for the token call. Changing one must not drag the other along.
    EXPECT_EQ(password.relativeURL(),
              "convergedmobile/mobileclientapi/walletapi/public/v6/3/0/rpd/checkoutwithpassword");
    EXPECT_EQ(token.relativeURL(), "convergedmobile/mobileclientapi/walletapi/public/v6/2/0/rpd/checkoutwithtoken");
    EXPECT_EQ(password.getArraysOfKeys(),
              (Keys{"merchantAppInstanceId", "merchantCheckoutIdentifier", "password", "walletId", "extensionPoint",
                    "preferredLanguage", "transactionDetails", "expressCheckoutEnabled", "publicKey", "longLivedToken",
                    "pin", "aemDetails"}));
    EXPECT_EQ(token.getArraysOfKeys(), (Keys{"merchantAppInstanceId", "merchantCheckoutIdentifier", "secureToken",
                                             "walletId", "preferredLanguage", "extensionPoint", "transactionDetails",
                                             "expressCheckoutEnabled", "publicKey"}));
    EXPECT_EQ(
        TRQRPDCheckoutWithPasswordResponse().getArraysOfKeys(),
        (Keys{"transactionId", "checkoutResourceUrl", "stepUpUrl", "stepupPending", "paymentCardsDetails", "legalDoc",
              "pairingTransactionId", "rpdBiometricResponse", "agreementVersionData", "secureToken"}));
    EXPECT_EQ(TRQRPDCheckoutWithTokenResponse().getArraysOfKeys(),
              (Keys{"transactionId", "checkoutResourceUrl", "pairingTransactionId", "stepupPending", "stepUpUrl",
                    "rpdBiometricResponse"}));
    // Only the card id is listed, although details filled by hand also write cartId and amount.
    // This agrees with the cases where details read from a dictionary keep nothing but the card
    // id.
    EXPECT_EQ(TRQRPDCheckoutWithPasswordTransactionDetails().getArraysOfKeys(), (Keys{"cardId"}));
    EXPECT_EQ(TRQRPDBiometricsResponse().getArraysOfKeys(),
              (Keys{"encryptedLongLivedToken", "expiryTimeInDays", "thresholdTimeInDays"}));
}

TEST_F(TRQRPDCheckoutTest, PasswordBodies) {
    // The body of an untouched password request. Identifiers are written as null and flags as
    // false, while the password, PIN, long-lived token and public key are missing altogether until
    // they have a value.
    const json kAlways = {{"merchantAppInstanceId", nullptr},
                          {"merchantCheckoutIdentifier", nullptr},
                          {"walletId", nullptr},
                          {"extensionPoint", nullptr},
                          {"preferredLanguage", nullptr},
                          {"termsAndConditionsAccepted", false},
                          {"expressCheckoutEnabled", false},
                          {"supress3ds", false}};
    // Works on a copy, so the base stays the same for every case. update() replaces keys that
    // exist and adds those that don't: with({{"pin", "1357"}}) gives the eight base keys plus pin,
    // nine in all.
    auto with = [&](json extra) {
        json body = kAlways;
        body.update(extra);
        return body;
    };
    // The builders are std::function rather than plain function pointers because one of them
    // captures the fixture through this, and a capturing lambda does not convert to a function
    // pointer.
    const struct {
        const char* name;
        std::function<void(TRQRPDCheckoutWithPasswordRequest&)> build;
        json expected;
    } cases[] = {
        {"empty request", [](TRQRPDCheckoutWithPasswordRequest&) {}, kAlways},
        {"PIN only", [](TRQRPDCheckoutWithPasswordRequest& r) { r.pin = "1357"; }, with({{"pin", "1357"}})},
        {"long-lived token with public key",
         [](TRQRPDCheckoutWithPasswordRequest& r) {
             r.longLivedToken = "llt";
             r.publicKey = "cHVi";
         },
         with({{"longLivedToken", "llt"}, {"publicKey", "cHVi"}})},
        {"password, empty strings are no values",
         [](TRQRPDCheckoutWithPasswordRequest& r) {
             r.password = "Pa55word!";
             r.pin = "";
             r.merchantName = "";
         },
         with({{"password", "Pa55word!"}})},
        {"pairing block without user id and the auth token are never sent",
         [this](TRQRPDCheckoutWithPasswordRequest& r) {
             // Clearing the user id comes before the pairing object is made. Without a user id the
             // whole pairing block is left out, rather than sent with a null userId.
             setMerchantUserId(std::nullopt);
             r.setPairingIntegrationModel(std::make_shared<TRQRPDPairingIntegration>());
             // The auth token is set to a real value here, so the unchanged kAlways body shows
             // that it is held back even when present.
             r.pairingAuthToken = "pairing-auth";
         },
         kAlways},
        {"the screens' checkout",
         [](TRQRPDCheckoutWithPasswordRequest& r) {
             // This case fills the optional fields too, so keys that the empty request leaves out,
             // such as merchantCountryCode, currencyNumber and aemDetails, must all turn up in the
             // result.
             r.setTransactionDetails(screenDetails<TRQRPDCheckoutWithPasswordTransactionDetails>());
             r.setPairingIntegrationModel(std::make_shared<TRQRPDPairingIntegration>());
             r.setAemDetails(json{{"aemLocale", "en_US"}});
             r.extensionPoint = {{"channel", "app"}};
             r.merchantAppInstanceId = "instance";
             r.merchantCheckoutIdentifier = "checkout";
             r.walletId = "101";
             r.preferredLanguage = "en-US";
             r.merchantCountryCode = "US";
             r.merchantName = "Merchant";
             r.currencyNumber = "840";
             r.termsAndConditionsAccepted = true;
             r.expressCheckoutEnabled = true;
             r.supress3ds = true;
         },
         {{"merchantAppInstanceId", "instance"},
          {"merchantCheckoutIdentifier", "checkout"},
          {"walletId", "101"},
          {"extensionPoint", {{"channel", "app"}}},
          {"preferredLanguage", "en-US"},
          {"termsAndConditionsAccepted", true},
          {"transactionDetails", kScreenDetails},
          {"expressCheckoutEnabled", true},
          {"supress3ds", true},
          {"merchantCountryCode", "US"},
          {"merchantName", "Merchant"},
          {"currencyNumber", "840"},
          {"aemDetails", {{"aemLocale", "en_US"}}},
          {"pairingIntegrationModel", kPairing}}},
        {"details set from a dictionary keep only the card id",
         [](TRQRPDCheckoutWithPasswordRequest& r) { r.setTransactionDetails(kScreenDetails); },
         with({{"transactionDetails", {{"cardId", "card-1"}}}})},
    };
    for (const auto& c : cases) {
        // Set again for each case because the pairing case clears it. Without this the screens'
        // checkout, which runs after it, would lose its pairing block and no longer match
        // kPairing.
        setMerchantUserId("merchant-user");
        TRQRPDCheckoutWithPasswordRequest request;
        c.build(request);
        // The case name is added to the failure message, since every row fails on this same line.
        EXPECT_EQ(request.dictionaryRepresentation(), c.expected) << c.name;
    }
}

TEST_F(TRQRPDCheckoutTest, TokenBodies) {
    TRQRPDCheckoutWithTokenRequest request;
    // Unlike the password request, this one writes its credential fields even when unset:
    // secureToken and publicKey are null here. There is no termsAndConditionsAccepted key in this
    // body.
    EXPECT_EQ(request.dictionaryRepresentation(), json({{"merchantAppInstanceId", nullptr},
                                                        {"merchantCheckoutIdentifier", nullptr},
                                                        {"secureToken", nullptr},
                                                        {"walletId", nullptr},
                                                        {"preferredLanguage", nullptr},
                                                        {"extensionPoint", nullptr},
                                                        {"expressCheckoutEnabled", false},
                                                        {"publicKey", nullptr},
                                                        {"supress3ds", false}}));
    request.secureToken = "secure-token";
    request.pairingAuthToken = "pairing-auth";
    request.setTransactionDetails(screenDetails<TRQRPDCheckoutWithTokenTransactionDetails>());
    // A pairing block can also be given as JSON. It is then sent with just what the JSON holds:
    // "u" stays the user id, and the two absent fields are written as null instead of getting the
    // values seen in kPairing.
    request.setPairingIntegrationModel(json{{"userId", "u"}});
    // A plain string here and an object in the password case: the extension point goes into the
    // body as whatever JSON it was given.
    request.extensionPoint = "anything";
    request.currencyNumber = "978";
    // Const on purpose for the lookups below: operator[] on a mutable json inserts a null for a
    // missing key, which would change the size counted at the end. On a const one the key must
    // exist, so absent keys are tested with contains().
    const json body = request.dictionaryRepresentation();
    EXPECT_EQ(body["secureToken"], "secure-token");
    EXPECT_EQ(body["transactionDetails"], kScreenDetails);
    EXPECT_EQ(body["pairingIntegrationModel"],
              json({{"userId", "u"}, {"callbackUrl", nullptr}, {"checkoutVersion", nullptr}}));
    EXPECT_EQ(body["extensionPoint"], "anything");
    EXPECT_EQ(body["currencyNumber"], "978");
    EXPECT_EQ(body["publicKey"], nullptr);
    EXPECT_FALSE(body.contains("pairingAuthToken"));
    EXPECT_FALSE(body.contains("merchantName"));
    // Nine keys are always written, and transactionDetails, pairingIntegrationModel and
    // currencyNumber were added: 9 + 3 = 12. The count catches any further key the single checks
    // do not name.
    EXPECT_EQ(body.size(), 12u);
    // Details filled from a dictionary carry only the card id.
    request.setTransactionDetails(json());
    // A null dictionary replaces the earlier details but does not remove the block: it is sent as
    // an empty object, with nothing left of cart-1, card-1 or the amount.
    EXPECT_EQ(request.dictionaryRepresentation()["transactionDetails"], json::object());
}

TEST_F(TRQRPDCheckoutTest, LogsHoldNoCredentialTokenOrKey) {
    TRQRPDCheckoutWithPasswordRequest password;
    password.password = "Pa55word!";
    password.pin = "1357";
    password.longLivedToken = "long-lived";
    password.publicKey = "public-key";
    password.merchantAppInstanceId = "instance";
    // The log is not the body with secrets cut out: unset identifiers and false flags are missing
    // too. The feature equals the last segment of the request's path.
    EXPECT_EQ(password.logInfo(), json({{"merchantAppInstanceId", "instance"}, {"feature", "checkoutwithpassword"}}));
    // The equality above already fixes the whole log; this names the values that must stay out, so
    // it still guards them if a field is later added to the log.
    expectNoSecrets(password.logInfo(), {"Pa55word!", "1357", "long-lived", "public-key"});

    TRQRPDCheckoutWithTokenRequest token;
    token.secureToken = "secure-token";
    token.publicKey = "public-key";
    token.preferredLanguage = "en";
    EXPECT_EQ(token.logInfo(), json({{"preferredLanguage", "en"}, {"feature", "checkoutwithtoken"}}));
    expectNoSecrets(token.logInfo(), {"secure-token", "public-key"});
}

// The day counts are strings because that is how the biometrics object writes them; with numbers
// the round trip in the next test would not compare equal.
const json kBiometric = {
    {"encryptedLongLivedToken", "ZW5j"}, {"expiryTimeInDays", "90"}, {"thresholdTimeInDays", "30"}};

TEST_F(TRQRPDCheckoutTest, PasswordReplyAndItsCheckoutResult) {
    // Ten keys go in and eight come out again: the payment cards and legal documents can be read
    // through their fields but are not written back. isVersionCheckPerformed arrives as 1 and is
    // written as true.
    auto reply = TRQRPDCheckoutWithPasswordResponse::initWithDictionary(
        {{"transactionId", "tx"},
         {"checkoutResourceUrl", "https://c.example/r"},
         {"stepUpUrl", "https://3ds.example"},
         {"stepupPending", true},
         {"paymentCardsDetails", json::array({{{"id", "c1"}}, {{"id", "c2"}}})},
         {"legalDoc", json::array({{{"type", "PRIVACY_POLICY"}}})},
         {"pairingTransactionId", "ptx"},
         {"rpdBiometricResponse", kBiometric},
         {"agreementVersionData", {{"isVersionCheckPerformed", 1}}},
         {"secureToken", "st"}});
    EXPECT_TRUE(reply->stepupPending);
    // ASSERT rather than EXPECT, because the next line dereferences the pointer and the test has
    // to stop here if it is null.
    ASSERT_TRUE(reply->paymentCardsDetails);
    EXPECT_EQ(reply->paymentCardsDetails->size(), 2u);
    ASSERT_TRUE(reply->legalDoc);
    EXPECT_EQ(reply->legalDoc->front()->type, "PRIVACY_POLICY");
    ASSERT_TRUE(reply->rpdBiometricResponse);
    EXPECT_EQ(reply->rpdBiometricResponse->dictionaryRepresentation(), kBiometric);
    EXPECT_EQ(reply->dictionaryRepresentation(), json({{"transactionId", "tx"},
                                                       {"checkoutResourceUrl", "https://c.example/r"},
                                                       {"stepUpUrl", "https://3ds.example"},
                                                       {"stepupPending", true},
                                                       {"pairingTransactionId", "ptx"},
                                                       {"rpdBiometricResponse", kBiometric},
                                                       {"agreementVersionData",
                                                        {{"isVersionCheckPerformed", true},
                                                         {"userAcceptedVersionPrivacyPolicy", nullptr},
                                                         {"userAcceptedVersionTNC", nullptr},
                                                         {"userPrefferedLanguage", nullptr}}},
                                                       {"secureToken", "st"}}));

    // A null flag reads as false. It is then the only key written, since this reply leaves out
    // absent values where the token reply writes them as null.
    auto bare = TRQRPDCheckoutWithPasswordResponse::initWithDictionary({{"stepupPending", nullptr}});
    EXPECT_FALSE(bare->stepupPending);
    EXPECT_FALSE(bare->rpdBiometricResponse);
    EXPECT_EQ(bare->dictionaryRepresentation(), json({{"stepupPending", false}}));
    EXPECT_EQ(bare->logInfoForRequest("checkoutwithpassword"),
              json({{"status", "Succeed"}, {"feature", "checkoutwithpassword"}}));
}

TEST_F(TRQRPDCheckoutTest, TokenReplyIsWrittenInFull) {
    // The numeric 90 is turned into the string "90", the biometric fields not given become null,
    // and the unknown key is dropped without an error.
    auto reply = TRQRPDCheckoutWithTokenResponse::initWithDictionary(
        {{"transactionId", "tx"}, {"rpdBiometricResponse", {{"expiryTimeInDays", 90}}}, {"unknown", true}});
    EXPECT_EQ(
        reply->dictionaryRepresentation(),
        json({{"transactionId", "tx"},
              {"checkoutResourceUrl", nullptr},
              {"pairingTransactionId", nullptr},
              {"stepupPending", false},
              {"stepUpUrl", nullptr},
              {"rpdBiometricResponse",
               {{"encryptedLongLivedToken", nullptr}, {"expiryTimeInDays", "90"}, {"thresholdTimeInDays", nullptr}}}}));
    auto none = TRQRPDCheckoutWithTokenResponse::initWithDictionary(json::object());
    // With no biometric block in the reply the value is null as a whole, unlike the partly filled
    // block above, which is written as an object with null fields.
    EXPECT_EQ(none->dictionaryRepresentation()["rpdBiometricResponse"], nullptr);
    EXPECT_EQ(TRQRPDBiometricsResponse().logInfoForRequest("f"), json({{"status", "Succeed"}, {"feature", "f"}}));
}

}  // namespace
