// A new shopper's road, then everything the library wrote on the way is
// read back (logs, remote-log events, analytics events, user defaults, the
// object store, the keychain but the token and the keys) and scanned for
// card numbers, what the shopper typed, the wallet's tokens and the
// device's private keys.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "TRQMerchant/RPD/Security/TRQBiometricRouter.h"
#include "TRQMerchant/RPD/UserInterface/AddCard/TRQRPDAddCardConstants.h"
#include "TRQMerchant/RPD/UserInterface/AddCard/TRQRPDAddCardVC.h"
#include "TRQMerchant/RPD/UserInterface/SelectPayment/TRQRPDSelectPaymentConstants.h"
#include "TRQMerchant/RPD/UserInterface/SelectPayment/TRQRPDSelectPaymentVC.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDLogger.h"
#include "TRVCore/Analytics/TRVAnalyticsManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/security/Keychain.h"
#include "tests/TRQMerchant/RPD/Roads/ExpressRoadFixture.h"
#include "tests/TRQMerchant/RPD/Roads/RoadSecretScan.h"
#include "tests/support/RunLoopHelpers.h"
#include "tests/support/SecretScan.h"
#include "tests/support/ShopperSteps.h"

namespace {

namespace shopper = testsupport::shopper;
using testsupport::KnownSecret;
using testsupport::ScannedText;
using testsupport::SecretKind;

constexpr const char* kPin = "1357";
constexpr const char* kTypedCard = "4000000000000002";
constexpr const char* kTypedSecurityCode = "737";

// The wallet holds full card numbers; the preferred brevant card, chosen
// as it stands, asks for 3-D Secure.
class SecretScanRoadTest : public trqtest::ExpressRoadTest {
protected:
    SecretScanRoadTest() {
        wallet_.setCards({{"card-A", "6011000990139424", "silvane", false, false},
                          {"card-B", "5555555555554444", "tesmo", false, false},
                          {"card-C", "4111111111111111", "brevant", false, true}});
        wallet_.updateAccount([](sandbox::WalletAccount& account) { account.stepUpCards = {"card-C"}; });
    }

    // What the shopper typed and what the wallet issued and the road stored.
    std::vector<KnownSecret> secrets() const { return secretWatch_.secrets(sandboxRoot()); }

    // From the wallet button to card choice.
    ::testing::AssertionResult signInUpToCardChoice() {
        if (auto step = tapWalletButton(); !step) {
            return step;
        }
        if (auto step = signIn(); !step) {
            return step;
        }
        if (auto step = typeCodeFromOutbox(); !step) {
            return step;
        }
        if (auto step = createPin(kPin); !step) {
            return step;
        }
        return waitForTop<TRQRPDSelectPaymentVC>() ? ::testing::AssertionSuccess()
                                                   : ::testing::AssertionFailure() << "no card choice";
    }

    // Once the merchant has its answer, the scan of everything written:
    // nothing found, and each known secret would be.
    void finishAndScan() {
        ASSERT_TRUE(testsupport::waitOnMain([&] { return !delegate_->finished.empty(); }, std::chrono::seconds(15)));
        settle();
        scan();
    }

    void scan();
};

// On the add-card screen: the card as a shopper types it, then Continue.

bool anyFrom(const std::vector<ScannedText>& writes, const std::string& part) {
    return std::any_of(writes.begin(), writes.end(),
                       [&](const ScannedText& write) { return write.source.find(part) != std::string::npos; });
}

void SecretScanRoadTest::scan() {
    const auto writes = trqtest::gatherRoadWrites(sandboxRoot(), secretWatch_.recorder(), trace);
    const auto known = secrets();
    // The road went where the scan looks.
    EXPECT_TRUE(anyFrom(writes, "a logged message"));
    EXPECT_TRUE(anyFrom(writes, "the remote-log event"));
    EXPECT_TRUE(anyFrom(writes, "an analytics event"));
    EXPECT_TRUE(anyFrom(writes, "a remote-log upload"));
    EXPECT_TRUE(anyFrom(writes, "Library/TRQMerchantDB/")) << "the object store";
    const auto kinds = [&](SecretKind kind) {
        return std::count_if(known.begin(), known.end(), [&](const KnownSecret& each) { return each.kind == kind; });
    };
    EXPECT_GE(kinds(SecretKind::token), 2) << "a secure and a long-lived token";
    EXPECT_GE(kinds(SecretKind::privateKey), 1) << "the device's biometric key";

    const auto findings = testsupport::scanForSecrets(writes, known);
    EXPECT_TRUE(findings.empty()) << testsupport::describeFindings(findings);

    // Each secret the road knows is found once it stands in what was read.
    for (const auto& secret : known) {
        SCOPED_TRACE(secret.label);
        auto planted = writes;
        planted.push_back({"a planted copy", "{\"value\":\"" + secret.value + "\"}"});
        const auto found = testsupport::scanForSecrets(planted, known);
        EXPECT_TRUE(std::any_of(found.begin(), found.end(),
                                [](const auto& finding) { return finding.source == "a planted copy"; }));
    }
}

TEST_F(SecretScanRoadTest, TheTokenCheckoutRoadWritesNoSecret) {
    ASSERT_TRUE(signInUpToCardChoice());
    ASSERT_TRUE(shopper::tap(kTRQRPDAccessibilityIDSelectPaymentContinueButton));
    ASSERT_TRUE(answerStepUp(true));
    finishAndScan();
}

// The shopper adds a card on the way (typed, with its security code); the
// wallet steps the new card up when it is added, then the shopper pays with
// it.
TEST_F(SecretScanRoadTest, ACardTypedOnTheAddCardScreenIsWrittenNowhere) {
    wallet_.updateAccount([](sandbox::WalletAccount& account) { account.stepUpCards = {kTypedCard}; });
    ASSERT_TRUE(signInUpToCardChoice());
    top<TRQRPDSelectPaymentVC>()->addCardFromCardList();
    const auto addCard = waitForTop<TRQRPDAddCardVC>();
    ASSERT_TRUE(addCard);
    ASSERT_TRUE(typeNewCard(*addCard, kTypedCard, kTypedSecurityCode));
    ASSERT_TRUE(answerStepUp(true));
    ASSERT_TRUE(waitForTop<TRQRPDSelectPaymentVC>());
    ASSERT_TRUE(shopper::tap(kTRQRPDAccessibilityIDSelectPaymentContinueButton));
    const auto sent = wallet_.lastRequest(sandbox::WalletOperation::addCard);
    ASSERT_TRUE(sent && sent->body);
    EXPECT_EQ((*sent->body)["paymentCardDetails"]["accountNumber"], kTypedCard) << "the card went to the wallet";
    finishAndScan();
}

// The gathering reads every place: a token written through each of the
// library's writers is found there (in the upload once the log file goes
// up), but in the item that is meant to hold it.
TEST_F(SecretScanRoadTest, ATokenWrittenAnywhereTheLibraryWritesIsFound) {
    // The token is written on purpose: no scan after the test.
    secretWatch_.skipScan();
    const std::string token = wallet_.issueSecureToken();
    TRQRPDLogger::logInformation({{"secureToken", token}}, TRQRPDLoggerEvent::serviceRequest);
    TRVAnalyticsManager::sharedManager().trackActionWithDictionary({{"value", token}});
    platform::UserDefaults::standard().setData("kept", std::vector<std::uint8_t>(token.begin(), token.end()));
    for (const char* service : {"another item", kBiometricsEncryptedLongLivedTokenKey}) {
        platform::KeychainItem item;
        item.service = service;
        item.account = "road";
        item.data.assign(token.begin(), token.end());
        ASSERT_EQ(platform::Keychain::add(item, false, false, nullptr), platform::errSecSuccess);
    }

    // Where the scan found it, but for the base64 run it sat in.
    const auto sourcesOfFindings = [&] {
        const auto findings = testsupport::scanForSecrets(
            trqtest::gatherRoadWrites(sandboxRoot(), secretWatch_.recorder(), trace), secrets());
        std::set<std::string> sources;
        for (const auto& finding : findings) {
            EXPECT_EQ(finding.kind, SecretKind::token) << testsupport::describeFindings({finding});
            sources.insert(finding.source.substr(0, finding.source.find(" (base64")));
        }
        return sources;
    };
    const auto from = [](const std::set<std::string>& sources, const std::string& part) {
        return std::count_if(sources.begin(), sources.end(),
                             [&](const std::string& source) { return source.find(part) != std::string::npos; });
    };
    const auto sources = sourcesOfFindings();
    EXPECT_GE(from(sources, "a logged message"), 1);
    EXPECT_GE(from(sources, "Library/Logs/RemoteLogs.log"), 1) << "the log file";
    EXPECT_GE(from(sources, "the remote-log event"), 1);
    EXPECT_GE(from(sources, "an analytics event"), 1);
    EXPECT_GE(from(sources, "Library/Preferences/standard.json"), 1) << "user defaults, as base64";
    EXPECT_EQ(from(sources, "Library/Keychains/"), 1) << "the other item, not the token's";

    // Events after it until the log file is full and goes up to the server.
    for (int filler = 0; filler < 60 && secretWatch_.recorder().remoteLogUploads().empty(); ++filler) {
        TRQRPDLogger::logInformation({{"filler", std::string(100, 'x')}}, TRQRPDLoggerEvent::serviceResponse);
        if (filler % 10 == 9) {
            secretWatch_.recorder().flush();
        }
    }
    ASSERT_TRUE(testsupport::waitOnMain([&] { return !secretWatch_.recorder().remoteLogUploads().empty(); },
                                        std::chrono::seconds(15)));
    EXPECT_GE(from(sourcesOfFindings(), "a remote-log upload"), 1);
}

// The scan every road ends in knows what the fixture's steps typed: once
// one of them is logged, the scan fails and names it.
TEST_F(SecretScanRoadTest, TheScanAfterARoadFailsOnWhatTheShoppersStepsTyped) {
    ASSERT_TRUE(signInUpToCardChoice());
    top<TRQRPDSelectPaymentVC>()->addCardFromCardList();
    const auto addCard = waitForTop<TRQRPDAddCardVC>();
    ASSERT_TRUE(addCard);
    ASSERT_TRUE(typeNewCard(*addCard, kTypedCard, kTypedSecurityCode));
    settle();
    secretWatch_.expectNoSecretWritten(sandboxRoot(), trace);
    const struct {
        const char* label;
        const char* value;
    } typed[] = {
        {"the password", kShopperPassword},
        {"the PIN", kPin},
        {"the typed card number", kTypedCard},
        {"the security code", kTypedSecurityCode},
    };
    for (const auto& each : typed) {
        SCOPED_TRACE(each.label);
        TRQRPDLogger::logInformation({{"typed", each.value}}, TRQRPDLoggerEvent::serviceRequest);
        EXPECT_NONFATAL_FAILURE(secretWatch_.expectNoSecretWritten(sandboxRoot(), trace), each.label);
    }
    secretWatch_.skipScan();
}

}  // namespace
