/*
 * Checks the plain data types of the service layer without any network: how a request chooses and
 * seals its body, and how responses and errors are read from loosely typed JSON. Most tests build
 * an object from a small JSON value and compare its fields. The tables cover odd input such as
 * null, numbers, text and arrays, because a reply may hold any of these where another type is
 * expected. `ScriptedRequest` replaces the request's virtual hooks, so the body logic of the base
 * class can be watched from outside.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "TRVCore/ServiceInfrastructure/Models/TRVServiceConfiguration.h"
#include "TRVCore/ServiceInfrastructure/Models/TRVServiceError.h"
#include "TRVCore/ServiceInfrastructure/Models/TRVServiceRequest.h"
#include "TRVCore/ServiceInfrastructure/Models/TRVServiceResponse.h"

namespace {

using nlohmann::json;

// A request whose hooks answer what a test sets, and which counts sealing.
class ScriptedRequest : public TRVServiceRequest {
public:
    // Null stands for "no dictionary", which differs from an empty object.
    json dictionary = nullptr;
    bool secure = true;
    // Mutable because `secureRequestData` is const and still has to count its calls.
    mutable int sealed = 0;

    json dictionaryRepresentation() const override { return dictionary; }
    bool isSecure() const override { return secure; }
    // Wraps the body instead of encrypting it, so a test can see both that sealing took place and
    // which body went in.
    json secureRequestData(const json& body) const override {
        ++sealed;
        return {{"sealed", body}};
    }
};

TEST(TRVServiceRequestTest, BodyComesFromTheSetBodyElseTheDictionaryAndIsSealedOnlyWhenThereIsOne) {
    struct Case {
        const char* name;
        json set;
        json dictionary;
        bool secure;
        json expected;
        int sealed;
    };
    // In the last row the set body `{"b":2}` is chosen over `{"a":1}`, goes through
    // `secureRequestData` once and comes out as `{"sealed":{"b":2}}`. In the first row there is no
    // body, so the hook must not be called even though the request is secure.
    const Case cases[] = {
        {"nothing at all", nullptr, nullptr, true, nullptr, 0},
        {"dictionary, secure", nullptr, {{"a", 1}}, true, {{"sealed", {{"a", 1}}}}, 1},
        {"dictionary, plain", nullptr, {{"a", 1}}, false, {{"a", 1}}, 0},
        {"set body wins", {{"b", 2}}, {{"a", 1}}, false, {{"b", 2}}, 0},
        {"set body sealed", {{"b", 2}}, {{"a", 1}}, true, {{"sealed", {{"b", 2}}}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new request for each row, so the count starts at 0.
        ScriptedRequest request;
        request.dictionary = c.dictionary;
        request.secure = c.secure;
        request.setRequestBody(c.set);
        // Called once per row, because each further call would seal again and raise the count.
        EXPECT_EQ(request.requestBody(), c.expected);
        EXPECT_EQ(request.sealed, c.sealed);
    }
}

TEST(TRVServiceRequestTest, TheBaseAnswersSecureWhateverIsStoredAndPassesBodiesThrough) {
    TRVServiceRequest request;
    // The setter changes only the stored flag. A subclass that wants plain bodies has to override
    // `isSecure`, as this call has no effect on its answer.
    request.setIsSecure(false);
    EXPECT_TRUE(request.isSecure());
    EXPECT_FALSE(request.storedIsSecure());
    request.setRequestBody({{"k", "v"}});
    // The request counts as secure, yet the body comes back unchanged, so the base class's sealing
    // step passes it through. The extra parentheses keep the macro from splitting its arguments at
    // the comma inside the braces.
    EXPECT_EQ(request.requestBody(), (json{{"k", "v"}}));
    EXPECT_TRUE(request.dictionaryRepresentation().is_null());
    EXPECT_TRUE(request.secureParameter().is_null());
}

TEST(TRVServiceResponseTest, FillsSuccessAndErrorsFromAReplyDictionary) {
    struct Case {
        const char* name;
        json reply;
        bool success;
        std::size_t errors;
    };
    // A `success` key holding null gives true, while a missing key gives false unless `result` is
    // OK in any of the tested spellings. Numbers and text are converted: 1 and "true" give true,
    // "no" gives false. A `result` of "failed" does not take back a `success` of true.
    const Case cases[] = {
        {"empty dictionary", json::object(), false, 0},
        {"result OK in capitals, no success key", {{"result", "OK"}}, true, 0},
        {"success null keeps yes", {{"success", nullptr}}, true, 0},
        {"success false", {{"success", false}}, false, 0},
        {"success as number", {{"success", 1}}, true, 0},
        {"success as text", {{"success", "true"}}, true, 0},
        {"success as text no", {{"success", "no"}}, false, 0},
        {"result other than ok changes nothing", {{"success", true}, {"result", "failed"}}, true, 0},
        {"errors null", {{"errors", nullptr}}, false, 0},
        {"two errors", {{"errors", json::array({{{"code", "A"}}, {{"code", "B"}}})}}, false, 2},
        {"not a dictionary", json::array({1, 2}), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TRVServiceResponse response(c.reply);
        EXPECT_EQ(response.success, c.success);
        EXPECT_EQ(response.errors.size(), c.errors);
        if (c.reply.is_object()) {
            EXPECT_EQ(std::get<json>(response.responseObject), c.reply);
        } else {
            // A reply that is not an object is not kept at all, so code must check which
            // alternative `responseObject` holds before reading it.
            EXPECT_TRUE(std::holds_alternative<std::monostate>(response.responseObject));
        }
    }
}

TEST(TRVServiceResponseTest, AnErrorOfTheReplyKeepsItsCodeMessageAndOrder) {
    const TRVServiceResponse response(
        json{{"errors", json::array({{{"code", "AUTH_FAILED"}, {"message", "No."}}, {{"code", 42}, {"type", 2}}})}});
    ASSERT_EQ(response.errors.size(), 2u);
    EXPECT_EQ(response.errors[0].code, "AUTH_FAILED");
    EXPECT_EQ(response.errors[0].message, "No.");
    EXPECT_EQ(response.errors[0].type, TRVServiceErrorType::TRVServiceErrorTypeNone);
    EXPECT_EQ(response.errors[0].domain, std::nullopt);
    // A numeric code is turned into text, so 42 is compared as "42".
    EXPECT_EQ(response.errors[1].code, "42");
    // The number 2 in the reply maps to the server type; without a `type` key the first error
    // stays at the none type.
    EXPECT_EQ(response.errors[1].type, TRVServiceErrorType::TRVServiceErrorTypeServer);
    EXPECT_EQ(response.errors[1].message, std::nullopt);
}

TEST(TRVServiceResponseTest, TheDataInitializerReadsNothing) {
    // The bytes are valid JSON that says `true`, yet `success` stays false: this constructor does
    // not parse them, and the caller has to do so.
    const TRVServiceResponse response(platform::toBytes(R"({"success": true})"));
    EXPECT_FALSE(response.success);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(response.responseObject));
    EXPECT_TRUE(response.dictionaryRepresentation().is_null());
}

TEST(TRVServiceErrorTest, ReadsOnlyValuesOfUsableTypes) {
    // None of these values leaves a trace: a null code, a number as message and a negative type
    // are ignored, and the result still equals an empty error despite the `domain` text. Unlike a
    // numeric code, the message 7 is not turned into text.
    const TRVServiceError error(json{{"code", nullptr}, {"message", 7}, {"type", -1}, {"domain", "x"}});
    EXPECT_EQ(error, TRVServiceError());
}

TEST(TRVServiceConfigurationTest, ANewConfigurationIsEmpty) {
    const TRVServiceConfiguration configuration;
    EXPECT_EQ(configuration.retryAttempts, 0);
    EXPECT_EQ(configuration.timeoutInterval, 0);
    EXPECT_EQ(configuration.securityPolicy, nullptr);
    EXPECT_TRUE(configuration.baseURL.empty());
    EXPECT_TRUE(configuration.X509CertificatePath.empty());
    // Both calls must give the same instance, so a change made through one is seen through the
    // other.
    EXPECT_EQ(TRVServiceConfiguration::sharedInstance(), TRVServiceConfiguration::sharedInstance());
}

}  // namespace
