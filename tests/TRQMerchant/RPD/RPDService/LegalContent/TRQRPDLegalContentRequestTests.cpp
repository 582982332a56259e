/*
 * Checks what the legal content requests hand to the service layer and how the replies are read,
 * without sending anything. Small builders fill the requests, and one table compares path, verb,
 * headers, flags and log dictionary for the three request types. Further tests cover the body of
 * the terms update and the parsing and logging of the replies. One rule recurs: an empty value is
 * treated like a missing one and left out of bodies and logs, except where a reply's log writes
 * "NotFound" for a version.
 */
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentRequest.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentResponse.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentURLRequest.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentURLResponse.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDUpdateTnCRequest.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDUpdateTnCResponse.h"
#include "tests/TRQMerchant/RPD/TRQRPDMerchantFixture.h"

namespace {

using nlohmann::json;
using Headers = std::map<std::string, std::string>;

class TRQRPDLegalContentRequestTest : public trqtest::TRQRPDMerchantFixture {};

// The locale is plain text here, already in the form used in the path, such as "en-us". Passing
// nullopt leaves a member unset, which differs from setting it to an empty string.
std::shared_ptr<TRQRPDLegalContentRequest> versionRequest(std::optional<std::string> category,
                                                          std::optional<std::string> locale, bool indicator) {
    auto request = std::make_shared<TRQRPDLegalContentRequest>();
    request->categoryCode = std::move(category);
    request->locale = std::move(locale);
    request->showIndicator = indicator;
    return request;
}

// Takes a locale object instead of text, because the path of this request needs country and
// language separately.
std::shared_ptr<TRQRPDLegalContentURLRequest> addressRequest(std::optional<std::string> category,
                                                             std::optional<platform::Locale> locale) {
    auto request = std::make_shared<TRQRPDLegalContentURLRequest>();
    request->urlCategoryCode = std::move(category);
    request->locale = std::move(locale);
    return request;
}

// The token is fixed so that the table can search the log dictionaries for it. The two versions
// are set as well, to show that they do not turn up in the log either.
std::shared_ptr<TRQRPDUpdateTnCRequest> updateRequest(std::optional<std::string> instanceId) {
    auto request = std::make_shared<TRQRPDUpdateTnCRequest>();
    request->merchantAppInstanceId = std::move(instanceId);
    request->secureToken = "secret-token";
    request->termsOfUseVersion = "3.0";
    request->privacyPolicyVersion = "2.1";
    return request;
}

// The version path keeps its shape when values are missing, giving "fd//fd-reg/", whereas the
// address path drops the missing parts: "de" gives "legalnotice/de/PrivacyPolicy", and no values
// end it at "legalnotice". With a country, the country comes before the language, so "en_US"
// becomes "US/en". In the version path, a locale such as "en/../../x?y#z" has its slashes,
// question mark and hash percent-encoded, so it remains a single component.
TEST_F(TRQRPDLegalContentRequestTest, PathsVerbsHeadersAndLogDictionaries) {
    // The version and address requests carry the locale in their path and send only the content
    // type; the terms update is the one with a locale header.
    const Headers contentTypeOnly{{"Content-Type", "application/json"}};
    const Headers withLocale{{"Content-Type", "application/json"}, {"locale", "en-US"}};
    const struct {
        const char* name;
        // Held through the base type, so one loop can check all three kinds through the interface
        // the service layer uses.
        std::shared_ptr<TRQServiceRequest> request;
        std::string path;
        TRVCRUDOption verb;
        Headers headers;
        bool secure;
        // Only the version request takes this from its caller; the address and update requests are
        // expected to show the indicator without being told.
        bool indicator;
        // Log values are the raw ones, not the encoded ones from the path: the locale with slashes
        // appears here as it was set. An empty or unset value has no entry, while "feature" is
        // present in each case.
        json log;
    } cases[] = {
        {"terms version",
         versionRequest("tu", "en-us", false),
         "dm/content/consentmanagement/legalcontent/fd/en-us/fd-reg/tu",
         TRVCRUDOption::Get,
         contentTypeOnly,
         false,
         false,
         {{"categoryCode", "tu"}, {"locale", "en-us"}, {"feature", "legalcontent"}}},
        {"privacy version with indicator",
         versionRequest("pn", "fr-fr", true),
         "dm/content/consentmanagement/legalcontent/fd/fr-fr/fd-reg/pn",
         TRVCRUDOption::Get,
         contentTypeOnly,
         false,
         true,
         {{"categoryCode", "pn"}, {"locale", "fr-fr"}, {"feature", "legalcontent"}}},
        {"version with empty values",
         versionRequest("", std::nullopt, false),
         "dm/content/consentmanagement/legalcontent/fd//fd-reg/",
         TRVCRUDOption::Get,
         contentTypeOnly,
         false,
         false,
         {{"feature", "legalcontent"}}},
        {"version with a locale that tries to leave its component",
         versionRequest("tu", "en/../../x?y#z", false),
         "dm/content/consentmanagement/legalcontent/fd/en%2F..%2F..%2Fx%3Fy%23z/fd-reg/tu",
         TRVCRUDOption::Get,
         contentTypeOnly,
         false,
         false,
         {{"categoryCode", "tu"}, {"locale", "en/../../x?y#z"}, {"feature", "legalcontent"}}},
        {"terms address",
         addressRequest("TermsAndConditions", platform::Locale("en_US")),
         "convergedmobile/clientapi/walletapi/public/v6/fendrel/legalnotice/US/en/TermsAndConditions",
         TRVCRUDOption::Get,
         contentTypeOnly,
         false,
         true,
         {{"locale", "en_US"}, {"categoryCode", "TermsAndConditions"}, {"feature", "legalnotice"}}},
        {"privacy address of a locale without country",
         addressRequest("PrivacyPolicy", platform::Locale("de")),
         "convergedmobile/clientapi/walletapi/public/v6/fendrel/legalnotice/de/PrivacyPolicy",
         TRVCRUDOption::Get,
         contentTypeOnly,
         false,
         true,
         {{"locale", "de"}, {"categoryCode", "PrivacyPolicy"}, {"feature", "legalnotice"}}},
        {"address without values",
         addressRequest(std::nullopt, std::nullopt),
         "convergedmobile/clientapi/walletapi/public/v6/fendrel/legalnotice",
         TRVCRUDOption::Get,
         contentTypeOnly,
         false,
         true,
         {{"feature", "legalnotice"}}},
        {"terms update",
         updateRequest("instance-1"),
         "convergedmobile/mobileclientapi/walletapi/public/v6/2/0/rpd/updatetnc",
         TRVCRUDOption::Post,
         withLocale,
         true,
         true,
         {{"merchantAppInstanceId", "instance-1"}, {"feature", "updatetnc"}}},
        {"terms update with an empty instance id",
         updateRequest(""),
         "convergedmobile/mobileclientapi/walletapi/public/v6/2/0/rpd/updatetnc",
         TRVCRUDOption::Post,
         withLocale,
         true,
         true,
         {{"feature", "updatetnc"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.request->relativeURL(), c.path);
        EXPECT_EQ(c.request->getCRUDOption(), c.verb);
        EXPECT_EQ(c.request->requestHeaders(), c.headers);
        EXPECT_EQ(c.request->isSecure(), c.secure);
        EXPECT_EQ(c.request->shouldShowIndicator(), c.indicator);
        EXPECT_EQ(c.request->logInfo(), c.log);
        // This matters for the update rows, whose requests do hold the token. It guards the log
        // even if the expected dictionary above is changed one day.
        expectNoSecrets(c.request->logInfo(), {"secret-token"});
    }
    // No body is expressed as null, which is not the same as an empty object. The update is not
    // checked here because it is a POST with a body of its own.
    EXPECT_TRUE(versionRequest("tu", "en-us", false)->requestBody().is_null()) << "a GET sends no body";
    EXPECT_TRUE(addressRequest("PrivacyPolicy", platform::Locale("en_US"))->requestBody().is_null());
}

TEST_F(TRQRPDLegalContentRequestTest, TheUpdateBodyLeavesOutWhatHasNoValue) {
    TRQRPDUpdateTnCRequest request;
    // The list names the keys the body can have and in this order, whether or not the request
    // holds values for them; nothing has been set yet.
    EXPECT_EQ(request.getArraysOfKeys(),
              (std::vector<std::string>{"merchantAppInstanceId", "secureToken", "acceptedTermsOfUseVersion",
                                        "acceptedPrivacyPolicyVersion"}));
    // A new request gives an empty object, not four keys with null.
    EXPECT_EQ(request.dictionaryRepresentation(), json::object());
    request.merchantAppInstanceId = "instance-1";
    request.secureToken = "token";
    // Set but empty, so it must vanish from the body just like the terms version, which is still
    // unset.
    request.privacyPolicyVersion = "";
    EXPECT_EQ(request.dictionaryRepresentation(),
              json({{"merchantAppInstanceId", "instance-1"}, {"secureToken", "token"}}));
    // The member names differ from the keys they are sent under: termsOfUseVersion goes out as
    // "acceptedTermsOfUseVersion", and the privacy version likewise.
    request.termsOfUseVersion = "3.0";
    request.privacyPolicyVersion = "2.1";
    EXPECT_EQ(request.dictionaryRepresentation(), json({{"merchantAppInstanceId", "instance-1"},
                                                        {"secureToken", "token"},
                                                        {"acceptedTermsOfUseVersion", "3.0"},
                                                        {"acceptedPrivacyPolicyVersion", "2.1"}}));
}

TEST_F(TRQRPDLegalContentRequestTest, RepliesReadTheirMembersAndLogAsTheWalletExpects) {
    // The "other" member is unknown to the response and also not a text; it must neither disturb
    // the parsing nor reach the log below.
    const auto version = TRQRPDLegalContentResponse::initWithDictionary(
        {{"currentVersion", "3.1"}, {"reacceptedVersion", "3.0"}, {"locale", "en-us"}, {"other", 1}});
    EXPECT_EQ(version->currentVersion, "3.1");
    EXPECT_EQ(version->reacceptedVersion, "3.0");
    EXPECT_EQ(version->locale, "en-us");
    EXPECT_EQ(version->logInfoForRequest("legalcontent"), json({{"status", "Succeed"},
                                                                {"currentVersion", "3.1"},
                                                                {"reacceptedVersion", "3.0"},
                                                                {"locale", "en-us"},
                                                                {"feature", "legalcontent"}}));

    // Four kinds of reply that carry no usable version. They must all parse to an object and log
    // the same, including the array, which is not a dictionary at all.
    const struct {
        const char* name;
        json reply;
    } emptyReplies[] = {
        {"missing members", json::object()},
        {"null members", {{"currentVersion", nullptr}, {"reacceptedVersion", nullptr}, {"locale", nullptr}}},
        {"empty members", {{"currentVersion", ""}, {"reacceptedVersion", ""}, {"locale", ""}}},
        {"not an object", json::array({1, 2})}};
    for (const auto& c : emptyReplies) {
        SCOPED_TRACE(c.name);
        const auto reply = TRQRPDLegalContentResponse::initWithDictionary(c.reply);
        // hasValue is false for an unset member and for an empty text alike. Testing the optional
        // alone would take the empty string of the third case for a version.
        EXPECT_FALSE(trqrpdmodel::hasValue(reply->reacceptedVersion));
        // Missing versions are logged as "NotFound", so their keys remain, while a missing locale
        // simply has no entry.
        EXPECT_EQ(reply->logInfoForRequest("legalcontent"), json({{"status", "Succeed"},
                                                                  {"currentVersion", "NotFound"},
                                                                  {"reacceptedVersion", "NotFound"},
                                                                  {"feature", "legalcontent"}}));
    }

    // The address is read from the key "url" into urlString; the other three members are named
    // like their keys.
    const auto address = TRQRPDLegalContentURLResponse::initWithDictionary(
        {{"language", "en"}, {"country", "US"}, {"url", "https://legal.example/tc"}, {"documentName", "TC"}});
    EXPECT_EQ(address->language, "en");
    EXPECT_EQ(address->country, "US");
    EXPECT_EQ(address->urlString, "https://legal.example/tc");
    EXPECT_EQ(address->documentName, "TC");
    // Language and country are parsed but left out of the log.
    EXPECT_EQ(address->logInfoForRequest("legalnotice"), json({{"status", "Succeed"},
                                                               {"url", "https://legal.example/tc"},
                                                               {"documentName", "TC"},
                                                               {"feature", "legalnotice"}}));
    const auto emptyAddress = TRQRPDLegalContentURLResponse::initWithDictionary({{"url", nullptr}});
    // A null member and an absent one both end up unset. Unlike the versions above, a missing
    // address leaves no "NotFound" in the log.
    EXPECT_FALSE(emptyAddress->urlString);
    EXPECT_FALSE(emptyAddress->language);
    EXPECT_EQ(emptyAddress->logInfoForRequest("legalnotice"),
              json({{"status", "Succeed"}, {"feature", "legalnotice"}}));

    EXPECT_EQ(TRQRPDUpdateTnCResponse::initWithDictionary({{"message", "accepted"}})->message, "accepted");
    EXPECT_FALSE(TRQRPDUpdateTnCResponse::initWithDictionary({{"message", nullptr}})->message);
    // A response that was never filled from a reply can still be logged: the status is fixed and
    // the feature is the name passed in.
    EXPECT_EQ(TRQRPDUpdateTnCResponse().logInfoForRequest("updatetnc"),
              json({{"status", "Succeed"}, {"feature", "updatetnc"}}));
}

}  // namespace
