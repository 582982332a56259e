// The scanner the roads' secret scan runs: each kind of secret is found
// where a library could write it, and what only looks like one is not.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/foundation/Base64.h"
#include "tests/support/SecretScan.h"

namespace {

using testsupport::KnownSecret;
using testsupport::ScannedText;
using testsupport::SecretKind;

// Stands for a key's DER: bytes of every value, zeros included.
std::string keyBytes() {
    std::string der = "\x30\x82\x04\xa4";
    for (int index = 0; index < 300; ++index) {
        der += static_cast<char>((index * 37 + 11) % 256);
    }
    return der;
}

// URL-safe base64 without padding, as tokens and web values travel.
std::string urlSafeBase64(const std::string& text) {
    std::string encoded = platform::base64Encode(text);
    std::replace(encoded.begin(), encoded.end(), '+', '-');
    std::replace(encoded.begin(), encoded.end(), '/', '_');
    encoded.erase(std::min(encoded.find_first_of('='), encoded.size()));
    return encoded;
}

std::vector<KnownSecret> knownSecrets() {
    return {{SecretKind::typedSecret, "the password", "Secret#123"},
            {SecretKind::typedSecret, "the PIN", "1357"},
            {SecretKind::securityCode, "the security code", "737"},
            {SecretKind::token, "the long-lived token", "LLT4-40123"},
            {SecretKind::privateKey, "the device key", keyBytes()}};
}

struct ScanCase {
    const char* name;
    std::string content;
    std::optional<SecretKind> found;  // nothing: a clean input
};

void PrintTo(const ScanCase& each, std::ostream* out) { *out << each.name; }

class SecretScanTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(SecretScanTest, FindsEachKindWhereverItIsWritten) {
    const auto& each = GetParam();
    const auto findings = testsupport::scanForSecrets({{"the input", each.content}}, knownSecrets());
    if (!each.found) {
        EXPECT_TRUE(findings.empty()) << testsupport::describeFindings(findings);
        return;
    }
    ASSERT_FALSE(findings.empty()) << "nothing found in: " << each.content;
    bool ofKind = false;
    for (const auto& finding : findings) {
        ofKind = ofKind || finding.kind == *each.found;
        EXPECT_EQ(finding.source.rfind("the input", 0), 0u) << "the finding says where";
    }
    EXPECT_TRUE(ofKind) << testsupport::describeFindings(findings);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, SecretScanTest,
    ::testing::Values(
        ScanCase{"CardNumber", R"({"pan":"4111111111111111"})", SecretKind::cardNumber},
        ScanCase{"CardNumberInSpacedGroups", "card 4111 1111 1111 1111 typed", SecretKind::cardNumber},
        ScanCase{"CardNumberInDashedGroups", "number=5555-5555-5555-4444,", SecretKind::cardNumber},
        ScanCase{"ThirteenDigitCard", "4222222222222", SecretKind::cardNumber},
        ScanCase{"NineteenDigitCard", "6011000990139424009", SecretKind::cardNumber},
        ScanCase{"AmexGroups", "3782 822463 10005", SecretKind::cardNumber},
        ScanCase{"CardNumberInBase64",
                 R"({"$data":")" + platform::base64Encode(std::string(R"({"pan":"6011000990139424"})")) + "\"}",
                 SecretKind::cardNumber},
        ScanCase{"Password", "signIn password=Secret#123 done", SecretKind::typedSecret},
        ScanCase{"PercentEncodedPassword", "pwd=Secret%23123&x=1", SecretKind::typedSecret},
        ScanCase{"PIN", R"({"pin":"1357"})", SecretKind::typedSecret},
        ScanCase{"SecurityCode", "cvv=737;", SecretKind::securityCode},
        ScanCase{"CardNumberAfterAnEscape", R"({"text":"line\n4111111111111111"})", SecretKind::cardNumber},
        ScanCase{"PINAfterAPercentEscape", "pin%3D1357&", SecretKind::typedSecret},
        ScanCase{"Token", R"({"longLivedToken":"LLT4-40123"})", SecretKind::token},
        ScanCase{"TokenInBase64", platform::base64Encode(std::string("token LLT4-40123 kept")), SecretKind::token},
        ScanCase{"TokenInURLSafeBase64", "t=" + urlSafeBase64("\xfb\xef\xbe LLT4-40123!!") + "&", SecretKind::token},
        ScanCase{"PEMPrivateKey", "-----BEGIN PRIVATE KEY-----\nMIIEvQ==\n-----END PRIVATE KEY-----",
                 SecretKind::privateKey},
        ScanCase{"PEMRSAPrivateKey", "x-----BEGIN RSA PRIVATE KEY-----", SecretKind::privateKey},
        ScanCase{"KeyDER", std::string("blob\0", 5) + keyBytes() + "tail", SecretKind::privateKey},
        ScanCase{"KeyBase64", R"({"key":")" + platform::base64Encode(keyBytes()) + "\"}", SecretKind::privateKey},
        // What only looks like a secret.
        ScanCase{"SixteenDigitsFailingLuhn", "id=4111111111111112", std::nullopt},
        ScanCase{"TwentyDigits", "41111111111111111111", std::nullopt},
        ScanCase{"PINInsideLongerNumbers", "port 41357, 13570 ms, 213579", std::nullopt},
        ScanCase{"SecurityCodeInsideANumber", "17370 bytes", std::nullopt},
        ScanCase{"CardDigitsInsideAUUID", "request=21220899-F25D-4780-8281-06743ECDA3A9", std::nullopt},
        ScanCase{"SecurityCodeInsideAUUID", "vendor=1B4E28BA-2FA1-11D2-737F-0016D3CCA427", std::nullopt},
        ScanCase{"PublicKeyPEM", "-----BEGIN PUBLIC KEY-----\nMIIBIjAN\n-----END PUBLIC KEY-----", std::nullopt},
        ScanCase{"OrdinaryLog",
                 R"({"level":"INFO","timestamp":"1766165246","event":"deviceCall.ios.serviceRequest",)"
                 R"("message":"url=https://127.0.0.1:40123/wallet/signin,date=2026-12-19 17:27:26,)"
                 R"(phone=+1 5555550123,uuid=1B4E28BA-2FA1-11D2-883F-0016D3CCA427"})",
                 std::nullopt}),
    [](const ::testing::TestParamInfo<ScanCase>& each) { return std::string(each.param.name); });

TEST(SecretScanSourceTest, EachFindingNamesTheInputItCameFrom) {
    const auto findings = testsupport::scanForSecrets({{"user defaults", R"({"clean":true})"},
                                                       {"Library/Logs/RemoteLogs.log", "pin=1357"},
                                                       {"object store", "pan 4000056655665556"}},
                                                      knownSecrets());
    ASSERT_EQ(findings.size(), 2u) << testsupport::describeFindings(findings);
    EXPECT_EQ(findings[0].source, "Library/Logs/RemoteLogs.log");
    EXPECT_EQ(findings[0].what, "the PIN");
    EXPECT_EQ(findings[1].source, "object store");
    EXPECT_EQ(findings[1].kind, SecretKind::cardNumber);
    const auto message = testsupport::describeFindings(findings);
    EXPECT_NE(message.find("Library/Logs/RemoteLogs.log"), std::string::npos) << message;
    EXPECT_EQ(message.find("4000056655665556"), std::string::npos) << "the message does not repeat a card number";
}

TEST(SecretScanLuhnTest, ChecksTheDigits) {
    EXPECT_TRUE(testsupport::passesLuhn("4111111111111111"));
    EXPECT_TRUE(testsupport::passesLuhn("378282246310005"));
    EXPECT_FALSE(testsupport::passesLuhn("4111111111111112"));
    EXPECT_FALSE(testsupport::passesLuhn("4111 1111"));
    EXPECT_FALSE(testsupport::passesLuhn(""));
}

}  // namespace
