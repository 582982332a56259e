/*
 * Checks what a service request and its reply inherit from their base classes: default settings
 * and headers, the rule that a body leaves sealed or not at all, the masks for logged personal
 * data, and the log entries. A small request subclass supplies a plain body and can swap the
 * sealing for a fixed envelope, so the body rule is tried both with the real encryption failing
 * and with a sealing that succeeds. The locale header follows the shared configuration, which the
 * defaults test changes halfway.
 */
#include "TRQMerchant/ServiceInfrastructure/TRQServiceRequest.h"

#include <gtest/gtest.h>

#include "TRQMerchant/Initialization/TRQConfiguration.h"
#include "TRQMerchant/ServiceInfrastructure/TRQServiceResponse.h"
#include "tests/TRQMerchant/RPD/TRQRPDMerchantFixture.h"

namespace {

using nlohmann::json;

// A request with a body of its own; its sealing can be replaced.
class BodyRequest : public TRQServiceRequest {
public:
    nlohmann::json dictionaryRepresentation() const override { return {{"password", "s3cret"}}; }
    nlohmann::json encryptPayload(const nlohmann::json& body, std::optional<platform::Error>& error) const override {
        // A default-constructed json is null, so a test that sets no envelope gets the base
        // class's real encryption, and one that sets an envelope bypasses it.
        if (envelope.is_null()) {
            return TRQServiceRequest::encryptPayload(body, error);
        }
        sealed = body;
        return envelope;
    }
    nlohmann::json envelope;
    // Mutable because encryptPayload is const; keeps the plain body that reached the sealing step.
    mutable nlohmann::json sealed;

    using TRQServiceRequest::maskedEmailForLog;
    using TRQServiceRequest::maskedPhoneNumberForLog;
};

class TRQServiceRequestTest : public trqtest::TRQRPDMerchantFixture {};

TEST_F(TRQServiceRequestTest, DefaultsOfAWalletRequest) {
    BodyRequest request;
    EXPECT_EQ(request.getCRUDOption(), TRVCRUDOption::Post);
    EXPECT_TRUE(request.shouldShowIndicator());
    EXPECT_TRUE(request.isSecure());
    EXPECT_TRUE(request.getArraysOfKeys().empty());
    EXPECT_TRUE(request.logInfo().is_null());
    EXPECT_EQ(request.requestHeaders(),
              (std::map<std::string, std::string>{{"Content-Type", "application/json"}, {"locale", "en-US"}}));

    // Without a locale the header is left out altogether, not sent with an empty value.
    configuration()->setLocale(std::nullopt);
    EXPECT_EQ(request.requestHeaders(), (std::map<std::string, std::string>{{"Content-Type", "application/json"}}));
}

TEST_F(TRQServiceRequestTest, TheBodyIsTheEnvelopeOrNothingNeverThePlainJSON) {
    BodyRequest request;
    // No wallet certificate is stored, so no envelope can be made: nothing
    // is sent rather than the plain body.
    EXPECT_TRUE(request.requestBody().is_null());

    request.envelope = {{"payload", "sealed"}};
    EXPECT_EQ(request.requestBody(), json({{"payload", "sealed"}}));
    EXPECT_EQ(request.sealed, json({{"password", "s3cret"}}));
}

TEST_F(TRQServiceRequestTest, LogMasksNeverShowTheWholeValue) {
    const struct {
        std::optional<std::string> email;
        const char* masked;
    } emails[] = {
        {"john.doe@example.com", "jo******@example.com"},
        {"ab@example.com", "*****@example.com"},
        {"a@example.com", "*****@example.com"},
        {"a+-@example.com", "*****@example.com"},
        {"ab", "*****"},
        {"", "*****"},
        {std::nullopt, "*****"},
    };
    // "john.doe" has eight characters, so two stay and six become stars. Very short names get five
    // stars whatever their length, so "a" and "ab" look the same in a log.
    for (const auto& c : emails) {
        const std::string masked = BodyRequest::maskedEmailForLog(c.email);
        EXPECT_EQ(masked, c.masked) << c.email.value_or("(none)");
        // Every string contains the empty string at position 0, so the search below would fail for
        // an empty address.
        if (c.email && !c.email->empty()) {
            EXPECT_EQ(masked.find(*c.email), std::string::npos);
        }
    }
    const struct {
        std::optional<std::string> phone;
        const char* masked;
    } phones[] = {
        {"5551234567", "**67"}, {"123", "**23"}, {"12", "**"}, {"7", "**"}, {"", "**"}, {std::nullopt, "**"},
    };
    // The last two characters show when there are more than two: "123" gives "**23", but "12"
    // would be shown whole and gives "**".
    for (const auto& c : phones) {
        const std::string masked = BodyRequest::maskedPhoneNumberForLog(c.phone);
        EXPECT_EQ(masked, c.masked) << c.phone.value_or("(none)");
        if (c.phone && !c.phone->empty()) {
            EXPECT_EQ(masked.find(*c.phone), std::string::npos);
        }
    }
}

class PlainReply : public TRQServiceResponse {};

TEST_F(TRQServiceRequestTest, ReplyBaseLogsNothingAndSucceededLogsTheFeature) {
    PlainReply reply;
    EXPECT_TRUE(reply.getArraysOfKeys().empty());
    EXPECT_TRUE(reply.logInfoForRequest("signin").is_null());
    EXPECT_EQ(TRQServiceResponse::succeededLogInfo("signin"), json({{"status", "Succeed"}, {"feature", "signin"}}));
    // With no feature name the key is absent, not null.
    EXPECT_EQ(TRQServiceResponse::succeededLogInfo(std::nullopt), json({{"status", "Succeed"}}));
}

}  // namespace
