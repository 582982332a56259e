/*
 * Checks how the password and PIN sign-in requests become JSON bodies and log entries, and how
 * their replies are read back into models. A test fills a request or reply in memory, field by
 * field or through initWithDictionary, and compares the result of dictionaryRepresentation,
 * logInfo or description with literal JSON. The user() helper supplies the user block and kReply
 * the full reply, so the expected texts depend on the fixed values in those two. Much of the
 * checking concerns the difference between a field that was not set, one set to nothing and one
 * with a value, because the three are written differently.
 */
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "TRQMerchant/RPD/RPDService/SignIn/TRQRPDSignInWalletRequest.h"
#include "TRQMerchant/RPD/RPDService/SignIn/TRQRPDSignInWalletResponse.h"
#include "TRQMerchant/RPD/RPDService/SignIn/TRQRPDSignInWithPinRequest.h"
#include "TRQMerchant/RPD/RPDService/SignIn/TRQRPDSignInWithPinResponse.h"
#include "tests/TRQMerchant/RPD/TRQRPDMerchantFixture.h"

namespace {

using nlohmann::json;
using Keys = std::vector<std::string>;

class TRQRPDSignInTest : public trqtest::TRQRPDMerchantFixture {};

// The password is fixed so that the log test can search for exactly that text. An e-mail of "" is
// stored as an empty string, which is not the same input as nullopt, and the log test uses both.
std::shared_ptr<TRQRPDUserDetail> user(std::optional<std::string> email, std::optional<std::string> phone) {
    auto details = std::make_shared<TRQRPDUserDetail>();
    details->email = std::move(email);
    details->password = "Pa55word!";
    // With nullopt the setter is not called, so the user has no phone block at all rather than one
    // with an empty number.
    if (phone) {
        details->setPhoneDetails(json{{"countryCode", "+1"}, {"phoneNumber", *phone}});
    }
    return details;
}

TEST_F(TRQRPDSignInTest, PathsKeysAndSealing) {
    TRQRPDSignInWalletRequest signIn;
    TRQRPDSignInWithPinRequest pin;
    EXPECT_EQ(signIn.relativeURL(), "convergedmobile/mobileclientapi/walletapi/public/v6/3/0/rpd/signin");
    EXPECT_EQ(pin.relativeURL(), "convergedmobile/mobileclientapi/walletapi/public/v6/4/0/rpd/signinwithpin");
    // The lists are compared as vectors, so order counts as well as content. They are not the
    // whole body: termsAndConditionsAccepted is written by dictionaryRepresentation but is not
    // listed here.
    EXPECT_EQ(signIn.getArraysOfKeys(),
              (Keys{"userDetails", "aemDetails", "walletId", "merchantAppInstanceId", "merchantCheckoutIdentifier",
                    "merchantName", "extensionPoint", "preferredLanguage"}));
    // Here "pin" takes the place of "userDetails", and there is no "merchantName", so the PIN body
    // must not gain one either.
    EXPECT_EQ(pin.getArraysOfKeys(), (Keys{"pin", "aemDetails", "walletId", "merchantAppInstanceId",
                                           "merchantCheckoutIdentifier", "extensionPoint", "preferredLanguage"}));
    // Both requests carry a credential. The service tests expect the bodies of these two
    // operations to arrive as an encrypted envelope.
    EXPECT_TRUE(signIn.isSecure());
    EXPECT_TRUE(pin.isSecure());
    // The two replies name the same seven members in a different order: agreementVersionData comes
    // second here and last in the PIN reply.
    EXPECT_EQ(TRQRPDSignInWalletResponse().getArraysOfKeys(),
              (Keys{"paymentCardsDetails", "agreementVersionData", "stepUp", "legalDoc", "secureToken", "walletId",
                    "walletServerEndpoints"}));
    EXPECT_EQ(TRQRPDSignInWithPinResponse().getArraysOfKeys(),
              (Keys{"paymentCardsDetails", "stepUp", "legalDoc", "secureToken", "walletId", "walletServerEndpoints",
                    "agreementVersionData"}));
}

TEST_F(TRQRPDSignInTest, SignInBodies) {
    // With nothing set, the plain fields are written as null and the terms flag as false, while
    // userDetails and aemDetails are left out altogether. The later cases start from this body and
    // add to it.
    const json kPlainNulls = {{"walletId", nullptr},
                              {"merchantAppInstanceId", nullptr},
                              {"merchantCheckoutIdentifier", nullptr},
                              {"merchantName", nullptr},
                              {"extensionPoint", nullptr},
                              {"preferredLanguage", nullptr},
                              {"termsAndConditionsAccepted", false}};
    // Each row changes a new request through build and names the exact body expected, so an extra
    // member fails a case just as a lost one does.
    const struct {
        const char* name;
        std::function<void(TRQRPDSignInWalletRequest&)> build;
        json expected;
    } cases[] = {
        {"empty request", [](TRQRPDSignInWalletRequest&) {}, kPlainNulls},
        {"user and legal versions set to nothing are empty objects",
         [](TRQRPDSignInWalletRequest& r) {
             // The typed null pointer picks the pointer form of the setter, not the JSON form.
             // Setting nothing still counts as setting: the body then holds an empty object, where
             // an untouched request has no member.
             r.setUserDetails(std::shared_ptr<TRQRPDUserDetail>());
             // A default json is JSON null, not {}, and it also ends as an empty object.
             r.setAemDetails(json());
         },
         [&] {
             // The lambda is called on the spot while the table is being built, and works on a
             // copy, so kPlainNulls stays unchanged for the other rows.
             json body = kPlainNulls;
             body["userDetails"] = json::object();
             body["aemDetails"] = json::object();
             return body;
         }()},
        {"everything",
         [](TRQRPDSignInWalletRequest& r) {
             // The number "+1 (555) 123-4567" is expected as "15551234567": plus sign, blanks,
             // brackets and hyphen go, the leading 1 stays. The separate countryCode keeps its own
             // "+1".
             r.setUserDetails(user("ada@example.com", "+1 (555) 123-4567"));
             r.setAemDetails(json{{"aemTnCVersion", "2"}, {"aemLocale", "en_US"}});
             r.walletId = "101";
             r.merchantAppInstanceId = "instance";
             r.merchantCheckoutIdentifier = "checkout";
             r.merchantName = "Merchant";
             r.extensionPoint = "ext";
             r.preferredLanguage = "en-US";
             r.termsAndConditionsAccepted = true;
         },
         {{"userDetails",
           {{"email", "ada@example.com"},
            {"password", "Pa55word!"},
            {"phoneDetails", {{"countryCode", "+1"}, {"phoneNumber", "15551234567"}}}}},
          {"aemDetails", {{"aemTnCVersion", "2"}, {"aemLocale", "en_US"}}},
          {"walletId", "101"},
          {"merchantAppInstanceId", "instance"},
          {"merchantCheckoutIdentifier", "checkout"},
          {"merchantName", "Merchant"},
          {"extensionPoint", "ext"},
          {"preferredLanguage", "en-US"},
          {"termsAndConditionsAccepted", true}}},
        {"a user given as a dictionary keeps its phone number",
         [](TRQRPDSignInWalletRequest& r) {
             // A user handed over as JSON is not reduced to digits: "(0) 7700-900" comes out as it
             // went in. Only the form that takes a user object is expected to rewrite the number.
             r.setUserDetails(json{{"phoneDetails", {{"countryCode", "+44"}, {"phoneNumber", "(0) 7700-900"}}}});
         },
         [&] {
             json body = kPlainNulls;
             body["userDetails"] = {{"phoneDetails", {{"countryCode", "+44"}, {"phoneNumber", "(0) 7700-900"}}}};
             return body;
         }()},
    };
    for (const auto& c : cases) {
        // A new request per case keeps fields set by one build function from showing up in the
        // next body.
        TRQRPDSignInWalletRequest request;
        c.build(request);
        EXPECT_EQ(request.dictionaryRepresentation(), c.expected) << c.name;
    }
}

TEST_F(TRQRPDSignInTest, ThePhoneNumberIsReducedToDigitsOnTheCallersObject) {
    auto details = user(std::nullopt, "+1 (555) 123-4567");
    TRQRPDSignInWalletRequest request;
    request.setUserDetails(details);
    // The setter writes through the shared pointer, so the caller sees its own number changed from
    // "+1 (555) 123-4567" after merely handing the object over.
    EXPECT_EQ(details->phoneDetails()->phoneNumber, "15551234567");
    // The request keeps the caller's object.
    details->firstName = "Ada";
    // The name was set after the hand-over, so it can appear only if the body is put together from
    // the shared object at the time of this call.
    EXPECT_EQ(request.dictionaryRepresentation()["userDetails"]["firstName"], "Ada");
}

TEST_F(TRQRPDSignInTest, PinBodies) {
    TRQRPDSignInWithPinRequest request;
    // As with the password request, the block that was not set is absent while plain fields are
    // null.
    EXPECT_EQ(request.dictionaryRepresentation(), json({{"pin", nullptr},
                                                        {"walletId", nullptr},
                                                        {"merchantAppInstanceId", nullptr},
                                                        {"merchantCheckoutIdentifier", nullptr},
                                                        {"extensionPoint", nullptr},
                                                        {"preferredLanguage", nullptr},
                                                        {"termsAndConditionsAccepted", false}}));
    auto aem = std::make_shared<TRQRPDAEMDetails>();
    // The block is handed over while still empty and filled on the next line, so the version
    // reaches the body only through the shared object.
    request.setAemDetails(aem);
    aem->aemPrivacyPolicyVersion = "5";  // the request holds the caller's object
    request.pin = "2468";
    request.walletId = "102";
    request.termsAndConditionsAccepted = true;
    const json body = request.dictionaryRepresentation();
    EXPECT_EQ(body["pin"], "2468");
    EXPECT_EQ(body["aemDetails"], json({{"aemPrivacyPolicyVersion", "5"}}));
    EXPECT_EQ(body["termsAndConditionsAccepted"], true);
    // The empty request has seven members and aemDetails makes eight. The count catches any extra
    // member that the single checks above would miss.
    EXPECT_EQ(body.size(), 8u);
}

TEST_F(TRQRPDSignInTest, LogsHoldTheMaskedUserAndNoCredential) {
    const struct {
        const char* name;
        std::shared_ptr<TRQRPDUserDetail> details;
        // An empty optional means that the log must have no userDetails member, not that it holds
        // an empty text.
        std::optional<std::string> logged;
    } cases[] = {
        {"e-mail", user("ada.lovelace@example.com", "5551234567"), "ad**********@example.com"},
        {"phone when there is no e-mail", user("", "+1 555 123 4567"), "**67"},
        {"short e-mail", user("ad@example.com", std::nullopt), "*****@example.com"},
        {"short phone", user(std::nullopt, "12"), "**"},
        {"no user at all", nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        TRQRPDSignInWalletRequest request;
        // The setter is skipped for the case without a user, because passing null would create an
        // empty block, which is a different state from never having set one.
        if (c.details) {
            request.setUserDetails(c.details);
        }
        request.merchantAppInstanceId = "instance";
        request.preferredLanguage = "en-US";
        // Fields that are not set are left out of the log, unlike the body, where they are null.
        // The terms flag is not logged either.
        json expected = {{"merchantAppInstanceId", "instance"}, {"preferredLanguage", "en-US"}, {"feature", "signin"}};
        if (c.logged) {
            expected["userDetails"] = *c.logged;
        }
        const json log = request.logInfo();
        EXPECT_EQ(log, expected) << c.name;
        // The phone is searched for with and without its leading country digit, since
        // setUserDetails changes how the number is stored.
        expectNoSecrets(log, {"Pa55word!", "5551234567", "15551234567"});
        // The description is a second way for the password to reach a log, so it is checked
        // separately from logInfo.
        EXPECT_EQ(request.description().find("Pa55word!"), std::string::npos) << c.name;
    }

    TRQRPDSignInWithPinRequest pin;
    pin.pin = "2468";
    pin.merchantCheckoutIdentifier = "checkout";
    EXPECT_EQ(pin.logInfo(), json({{"merchantCheckoutIdentifier", "checkout"}, {"feature", "signinwithpin"}}));
    EXPECT_EQ(pin.description().find("2468"), std::string::npos);
    // Finding the checkout identifier shows that the description has content. Without this, an
    // empty text would pass the check for the PIN above.
    EXPECT_NE(pin.description().find("checkout"), std::string::npos);
}

TEST_F(TRQRPDSignInTest, RequestFilledFromADictionary) {
    auto request = TRQRPDSignInWalletRequest::initWithDictionary(
        {{"walletId", "101"}, {"merchantName", nullptr}, {"userDetails", {{"email", "e@x.io"}}}, {"unknown", 1}});
    EXPECT_EQ(request->walletId, "101");
    // A JSON null in the dictionary leaves the optional empty, the same as a field that was not
    // given.
    EXPECT_FALSE(request->merchantName);
    // This must stop the test on failure, because the next check dereferences the pointer.
    ASSERT_TRUE(request->userDetails());
    EXPECT_EQ(request->userDetails()->email, "e@x.io");
    // Filling runs the setters: an absent legal-versions block is an empty one.
    ASSERT_TRUE(request->aemDetails());
    // A request filled from a dictionary therefore writes aemDetails as {}, while one that is
    // built empty leaves the member out.
    EXPECT_EQ(request->dictionaryRepresentation()["aemDetails"], json::object());
}

// The values are chosen to exercise conversion as well as reading: length is a number where the
// model gives text, only the second card has an expired flag, and "extra" belongs to no model.
const json kReply = {
    {"secureToken", "token-1"},
    {"walletId", "101"},
    {"stepUp", {{"method", "SMS"}, {"length", 6}, {"maskedRecipient", "**67"}}},
    {"legalDoc", json::array({{{"type", "TERMS_CONDITIONS"}, {"url", "https://legal.example/tc"}}})},
    {"paymentCardsDetails",
     json::array({{{"id", "c1"}, {"maskedAccountNumber", "4111111111111111"}}, {{"id", "c2"}, {"expired", true}}})},
    {"agreementVersionData", {{"userAcceptedVersionTNC", "3"}, {"userPrefferedLanguage", "en"}}},
    {"walletServerEndpoints", {{"sendOtpUrl", "https://otp.example/send"}}},
    {"extra", "ignored"},
};

TEST_F(TRQRPDSignInTest, RepliesFillTheirModels) {
    // The casts give both replies one element type, so the same checks run on the password and the
    // PIN reply. They compile only because the two classes are related by inheritance.
    for (const auto& reply :
         {std::static_pointer_cast<TRQRPDSignInWalletResponse>(TRQRPDSignInWalletResponse::initWithDictionary(kReply)),
          std::static_pointer_cast<TRQRPDSignInWalletResponse>(
              TRQRPDSignInWithPinResponse::initWithDictionary(kReply))}) {
        EXPECT_EQ(reply->secureToken, "token-1");
        ASSERT_TRUE(reply->stepUp);
        // The number 6 comes out as the text "6", and the two URLs that kReply does not give are
        // written as null.
        EXPECT_EQ(reply->stepUp->dictionaryRepresentation(), json({{"method", "SMS"},
                                                                   {"verifyOtpUrl", nullptr},
                                                                   {"sendOtpUrl", nullptr},
                                                                   {"length", "6"},
                                                                   {"maskedRecipient", "**67"}}));
        ASSERT_TRUE(reply->legalDoc);
        ASSERT_EQ(reply->legalDoc->size(), 1u);
        EXPECT_EQ(reply->legalDoc->front()->type, "TERMS_CONDITIONS");
        ASSERT_TRUE(reply->paymentCardsDetails);
        ASSERT_EQ(reply->paymentCardsDetails->size(), 2u);
        EXPECT_EQ((*reply->paymentCardsDetails)[0]->cardId, "c1");
        EXPECT_EQ((*reply->paymentCardsDetails)[1]->cardId, "c2");
        EXPECT_TRUE((*reply->paymentCardsDetails)[1]->expired);
        ASSERT_TRUE(reply->agreementVersionData);
        // The reply says nothing about isVersionCheckPerformed, yet it is written as false,
        // because a flag has no null state here.
        EXPECT_EQ(reply->agreementVersionData->dictionaryRepresentation(),
                  json({{"isVersionCheckPerformed", false},
                        {"userAcceptedVersionPrivacyPolicy", nullptr},
                        {"userAcceptedVersionTNC", "3"},
                        {"userPrefferedLanguage", "en"}}));
        ASSERT_TRUE(reply->walletServerEndpoints);
        EXPECT_EQ(reply->walletServerEndpoints->sendOtpRelativePath(), "/send");
        // The feature name comes from the caller, not from the reply. The exact comparison also
        // shows that neither token nor card data enters the log.
        EXPECT_EQ(reply->logInfoForRequest("signin"), json({{"status", "Succeed"}, {"feature", "signin"}}));
        const json form = reply->dictionaryRepresentation();
        EXPECT_EQ(form["secureToken"], "token-1");
        EXPECT_EQ(form["paymentCardsDetails"].size(), 2u);
        EXPECT_FALSE(form.contains("extra"));
    }
}

TEST_F(TRQRPDSignInTest, RepliesWithNullsWrongTypesAndMissingMembers) {
    // Each member is wrong in its own way: null, an empty list, text in place of a list, a list in
    // place of an object, and a number in place of text. None of them makes the reading fail as a
    // whole.
    auto reply = TRQRPDSignInWalletResponse::initWithDictionary({{"stepUp", nullptr},
                                                                 {"legalDoc", json::array()},
                                                                 {"paymentCardsDetails", "not a list"},
                                                                 {"agreementVersionData", json::array({1})},
                                                                 {"secureToken", 12},
                                                                 {"walletServerEndpoints", nullptr}});
    EXPECT_FALSE(reply->stepUp);
    ASSERT_TRUE(reply->legalDoc);
    // An empty list stays an empty list and is not turned into a null pointer, so callers can meet
    // both and must handle both.
    EXPECT_TRUE(reply->legalDoc->empty());
    // Text where a list belongs gives no list at all.
    EXPECT_FALSE(reply->paymentCardsDetails);
    // A list where an object belongs still creates the model, with its fields at their defaults.
    ASSERT_TRUE(reply->agreementVersionData);
    EXPECT_FALSE(reply->agreementVersionData->isVersionCheckPerformed);
    EXPECT_EQ(reply->secureToken, "12");
    EXPECT_FALSE(reply->walletServerEndpoints);
    // At the top level a reply leaves out what it does not have, while the nested agreement block
    // writes its gaps as null.
    EXPECT_EQ(reply->dictionaryRepresentation(), json({{"legalDoc", json::array()},
                                                       {"secureToken", "12"},
                                                       {"agreementVersionData",
                                                        {{"isVersionCheckPerformed", false},
                                                         {"userAcceptedVersionPrivacyPolicy", nullptr},
                                                         {"userAcceptedVersionTNC", nullptr},
                                                         {"userPrefferedLanguage", nullptr}}}}));

    // A root that is not an object still gives a reply object, only with nothing in it, so the
    // caller gets no null pointer in this case.
    auto empty = TRQRPDSignInWithPinResponse::initWithDictionary(json("no object"));
    EXPECT_FALSE(empty->secureToken);
    EXPECT_FALSE(empty->legalDoc);
    EXPECT_EQ(empty->dictionaryRepresentation(), json::object());
}

}  // namespace
