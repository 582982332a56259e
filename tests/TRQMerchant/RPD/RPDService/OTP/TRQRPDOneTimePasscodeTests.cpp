/*
 * Checks sending and verifying a one-time passcode, from the request body and URL path to the log
 * entry and the parsed reply. Requests start empty, are filled through their public fields and are
 * compared as whole JSON objects, so an extra key fails a test as surely as a wrong value. The
 * paths come from the wallet in the shared service context, which the tests change while the same
 * request objects stay in use.
 */
#include <gtest/gtest.h>

#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/RPDService/OTP/TRQRPDSendOTPRequest.h"
#include "TRQMerchant/RPD/RPDService/OTP/TRQRPDSendOTPResponse.h"
#include "TRQMerchant/RPD/RPDService/OTP/TRQRPDVerifyOTPRequest.h"
#include "TRQMerchant/RPD/RPDService/OTP/TRQRPDVerifyOTPResponse.h"
#include "tests/TRQMerchant/RPD/TRQRPDMerchantFixture.h"

namespace {

using nlohmann::json;
using Keys = std::vector<std::string>;

class TRQRPDOneTimePasscodeTest : public trqtest::TRQRPDMerchantFixture {
protected:
    // Changes the wallet inside the shared context, so requests built before the call see the new
    // endpoints too. The context must already have a wallet, because the pointer is used
    // unchecked.
    void useEndpoints(const json& endpoints) {
        TRQRPDServiceContext::context().wallet()->setWalletServerEndPoints(
            TRQRPDWalletServerEndPoints::initWithDictionary(endpoints));
    }
};

TEST_F(TRQRPDOneTimePasscodeTest, KeysAndPlainBodies) {
    TRQRPDSendOTPRequest send;
    TRQRPDVerifyOTPRequest verify;
    // Vectors compare element by element, so the order of the keys is fixed here as well as their
    // names. resendOtp is not listed, though the body below carries it.
    EXPECT_EQ(send.getArraysOfKeys(), (Keys{"secureToken", "merchantAppInstanceId", "walletId", "extensionPoint",
                                            "preferredLanguage", "channel"}));
    EXPECT_EQ(verify.getArraysOfKeys(), (Keys{"otpValue", "merchantCheckoutIdentifier", "merchantAppInstanceId",
                                              "secureToken", "walletId", "extensionPoint", "preferredLanguage"}));
    EXPECT_EQ(TRQRPDSendOTPResponse().getArraysOfKeys(), (Keys{"otp", "maskedRecipient"}));
    EXPECT_EQ(TRQRPDVerifyOTPResponse().getArraysOfKeys(), (Keys{"paymentCardsDetails", "checkoutUrl"}));

    // Neither body is sealed: the body is the JSON itself.
    EXPECT_FALSE(send.isSecure());
    EXPECT_FALSE(verify.isSecure());
    // An unset field is sent as null, not left out. resendOtp is a plain flag and starts as false.
    EXPECT_EQ(send.requestBody(), json({{"secureToken", nullptr},
                                        {"merchantAppInstanceId", nullptr},
                                        {"walletId", nullptr},
                                        {"extensionPoint", nullptr},
                                        {"preferredLanguage", nullptr},
                                        {"channel", nullptr},
                                        {"resendOtp", false}}));
    send.channel = "SMS";
    send.resendOtp = true;
    EXPECT_EQ(send.dictionaryRepresentation()["resendOtp"], true);
    EXPECT_EQ(send.dictionaryRepresentation()["channel"], "SMS");

    EXPECT_EQ(verify.requestBody(), json({{"otpValue", nullptr},
                                          {"merchantCheckoutIdentifier", nullptr},
                                          {"merchantAppInstanceId", nullptr},
                                          {"secureToken", nullptr},
                                          {"walletId", nullptr},
                                          {"extensionPoint", nullptr},
                                          {"preferredLanguage", nullptr}}));
    // The locale is en-US while preferredLanguage is still unset, so the header does not get its
    // value from that field.
    EXPECT_EQ(verify.requestHeaders(),
              (std::map<std::string, std::string>{{"Content-Type", "application/json"}, {"locale", "en-US"}}));
}

TEST_F(TRQRPDOneTimePasscodeTest, PathsFollowTheSelectedWalletWhenSent) {
    TRQRPDSendOTPRequest send;
    TRQRPDVerifyOTPRequest verify;
    // With no endpoint set the path is an empty string, not an error.
    EXPECT_EQ(send.relativeURL(), "");
    useEndpoints({{"sendOtpUrl", "https://otp.example/a/send?x=1"}, {"verifyOtpUrl", "https://otp.example/a/verify"}});
    EXPECT_EQ(send.relativeURL(), "/a/send");
    EXPECT_EQ(verify.relativeURL(), "/a/verify");
    // The same two requests are asked again. The path is worked out at each call, so a request
    // built before the wallet changed does not keep /a/send.
    useEndpoints({{"sendOtpUrl", "https://otp.example/b/send"}, {"verifyOtpUrl", "http://otp.example/b/verify"}});
    EXPECT_EQ(send.relativeURL(), "/b/send");
    EXPECT_EQ(verify.relativeURL(), "");  // not https: refused
    // Clearing the context takes the endpoints away, and the request falls back to an empty path
    // instead of remembering /b/send.
    TRQRPDServiceContext::clearContext();
    EXPECT_EQ(send.relativeURL(), "");
}

TEST_F(TRQRPDOneTimePasscodeTest, LogsHoldNoPasscodeOrToken) {
    useEndpoints({{"sendOtpUrl", "https://otp.example/otp/send"}, {"verifyOtpUrl", "https://otp.example/otp/verify"}});
    TRQRPDSendOTPRequest send;
    send.secureToken = "secure-token";
    send.merchantAppInstanceId = "instance";
    // Unset fields are missing from the log, whereas the body writes them as null. The token is
    // set but must not appear.
    EXPECT_EQ(send.logInfo(), json({{"merchantAppInstanceId", "instance"}, {"feature", "send"}}));

    TRQRPDVerifyOTPRequest verify;
    verify.otpValue = "918273";
    verify.secureToken = "secure-token";
    verify.merchantCheckoutIdentifier = "checkout";
    verify.preferredLanguage = "en";
    EXPECT_EQ(verify.logInfo(),
              json({{"merchantCheckoutIdentifier", "checkout"}, {"preferredLanguage", "en"}, {"feature", "verify"}}));

    auto sent = TRQRPDSendOTPResponse::initWithDictionary({{"otp", "918273"}, {"maskedRecipient", "**67"}});
    // The recipient arrives already masked and is logged as it came, while the passcode next to it
    // is dropped.
    EXPECT_EQ(sent->logInfoForRequest("send"),
              json({{"status", "Succeed"}, {"maskedRecipient", "**67"}, {"feature", "send"}}));
    auto bare = TRQRPDSendOTPResponse::initWithDictionary(json::object());
    // Without a recipient the key is left out of the log, not written as null.
    EXPECT_EQ(bare->logInfoForRequest("send"), json({{"status", "Succeed"}, {"feature", "send"}}));
    expectNoSecrets(send.logInfo(), {"secure-token"});
    expectNoSecrets(verify.logInfo(), {"918273", "secure-token"});
    expectNoSecrets(sent->logInfoForRequest("send"), {"918273"});
}

TEST_F(TRQRPDOneTimePasscodeTest, Replies) {
    auto sent = TRQRPDSendOTPResponse::initWithDictionary({{"otp", nullptr}, {"maskedRecipient", "a*****@x.io"}});
    EXPECT_EQ(sent->dictionaryRepresentation(), json({{"otp", nullptr}, {"maskedRecipient", "a*****@x.io"}}));

    auto verified = TRQRPDVerifyOTPResponse::initWithDictionary(
        {{"paymentCardsDetails", json::array({{{"id", "c1"}}})}, {"checkoutUrl", "https://c.example"}});
    ASSERT_TRUE(verified->paymentCardsDetails);
    EXPECT_EQ(verified->paymentCardsDetails->size(), 1u);
    // The output is more than a copy of the input: a card given only an id comes back with expired
    // and isPreferred as false, the defaults for missing flags.
    EXPECT_EQ(verified->dictionaryRepresentation(),
              json({{"paymentCardsDetails", json::array({{{"id", "c1"}, {"expired", false}, {"isPreferred", false}}})},
                    {"checkoutUrl", "https://c.example"}}));

    // An empty card list and a missing one stay distinct: the first is present with no cards, the
    // second is unset and is written as null.
    auto empty = TRQRPDVerifyOTPResponse::initWithDictionary({{"paymentCardsDetails", json::array()}});
    ASSERT_TRUE(empty->paymentCardsDetails);
    EXPECT_TRUE(empty->paymentCardsDetails->empty());
    auto none = TRQRPDVerifyOTPResponse::initWithDictionary(json::object());
    EXPECT_FALSE(none->paymentCardsDetails);
    EXPECT_EQ(none->dictionaryRepresentation(), json({{"paymentCardsDetails", nullptr}, {"checkoutUrl", nullptr}}));
}

}  // namespace
