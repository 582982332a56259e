// The recognized checkout against the sandbox wallet server on loopback:
// the sealed checkout with a new public key, the long-lived token the
// server encrypts to it, the device's legal check against the server's
// versions, the hand-off to the merchant, and the next checkout paid with
// the token decrypted behind the biometric prompt.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "TRQMerchant/Checkout/RPDCheckout/TRQRPDCheckout.h"
#include "TRQMerchant/Checkout/TRQCheckout.h"
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentManager.h"
#include "TRQMerchant/RPD/RPDService/OTP/TRQRPDSendOTPRequest.h"
#include "TRQMerchant/RPD/RPDService/OTP/TRQRPDSendOTPResponse.h"
#include "TRQMerchant/RPD/RPDService/TRQRPDServices.h"
#include "TRQMerchant/RPD/Security/TRQRPDTokenManager.h"
#include "TRQMerchant/RPD/UserInterface/RecognizedCheckout/TRQRPDRecognizeCheckoutFeatureVM.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDFeatureFlags.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "platform/foundation/Date.h"
#include "platform/security/Keychain.h"
#include "sandbox/WalletServer.h"
#include "tests/TRQMerchant/Checkout/CheckoutFixture.h"
#include "tests/TRQMerchant/RPD/RPDService/WalletServiceFixture.h"
#include "tests/support/KeychainFixture.h"
#include "tests/support/RunLoopHelpers.h"
#include "tests/support/ScriptedAuthentication.h"
#include "tests/support/TestPKI.h"

namespace {

using nlohmann::json;
using sandbox::WalletOperation;
using sandbox::WalletServer;
using testsupport::testPKI;
using Answer = testsupport::ScriptedAuthenticationProvider::Answer;

void emptyLegalCache() {
    auto& legal = TRQRPDLegalContentManager::sharedManager();
    legal.setTermsOfUseVersion(std::nullopt);
    legal.setPrivacyPolicyVersion(std::nullopt);
    legal.setLegalContentLocale(std::nullopt);
}

// The wallet service fixture's bundle and keys with the sandbox wallet
// server as the wallet host (and the wallet's endpoints), an express
// checkout running with a recording merchant, a fresh keychain and a
// scripted Touch ID prompt. Everything is put back afterwards.
class TRQRPDRecognizeCheckoutWalletServerTest : public trqtest::WalletServiceFixture {
protected:
    TRQRPDRecognizeCheckoutWalletServerTest() {
        setWalletHost(wallet_->hostAndPort());
        setWalletEndpoints(wallet_->walletServerEndpoints());
        platform::Keychain::setBackend(nullptr);
        emptyLegalCache();
        TRQRPDFeatureFlags::sharedInstance().setupDefaultConfiguration();
        TRQRPDFeatureFlags::sharedInstance().setBiometricsEnabled(true);
        auto& context = TRQRPDServiceContext::context();
        context.setMerchantInstanceId("instance-3");
        context.setMerchantCheckoutId("checkout-1");
        context.setPreferredLocale(platform::Locale("en_US"));
        startCheckout();
    }

    ~TRQRPDRecognizeCheckoutWalletServerTest() override {
        testsupport::drainMain();
        wallet_->stop();
        emptyLegalCache();
        TRQMerchantSDKContext::context().setCheckout(nullptr);
        TRQRPDFeatureFlags::sharedInstance().setupDefaultConfiguration();
        platform::Keychain::setBackend(nullptr);
    }

    // A new express checkout of the valid request, as the current one.
    void startCheckout() {
        auto strategy = std::make_shared<TRQRPDCheckout>();
        strategy->setMerchantDelegate(delegate_);
        strategy->setCheckoutRequest(trqtest::CheckoutTest::validRequest());
        TRQMerchantSDKContext::context().setCheckout(TRQCheckout::initWithCheckoutType(strategy));
    }

    // A confirmation through the view model; its one report.
    std::optional<std::string> confirm(TRQRPDRecognizeCheckoutVM& viewModel, std::optional<std::string> password,
                                       std::optional<std::string> publicKey, std::optional<std::string> token) {
        std::optional<std::string> report;
        viewModel.performCheckoutWithPassword(
            password, std::nullopt, publicKey, token, false,
            [&](bool legal) { report = legal ? "success 1" : "success 0"; },
            [&](std::optional<std::string> message, std::optional<std::string> code) {
                report = "failure " + message.value_or("-") + " " + code.value_or("-");
            });
        EXPECT_TRUE(testsupport::waitOnMain([&] { return report.has_value(); }, std::chrono::seconds(10)));
        testsupport::drainMain();
        return report;
    }

    std::unique_ptr<WalletServer> wallet_ =
        std::make_unique<WalletServer>(testPKI().serverCredentials(), testPKI().walletEncryption());
    std::shared_ptr<trqtest::RecordingMerchantDelegate> delegate_ =
        std::make_shared<trqtest::RecordingMerchantDelegate>();
    std::shared_ptr<testsupport::ScriptedAuthenticationProvider> authentication_ =
        std::make_shared<testsupport::ScriptedAuthenticationProvider>();
    testsupport::ScopedAuthenticationProvider installedAuthentication_{authentication_};
};

TEST_F(TRQRPDRecognizeCheckoutWalletServerTest, APasswordCheckoutEnrolsAndTheNextOnePaysWithTheDecryptedToken) {
    const auto enrolling = TRQRPDRecognizeCheckoutFeatureVM::init();
    EXPECT_FALSE(enrolling->canUseBiometric()) << "no token yet";
    std::optional<std::string> publicKey;
    enrolling->performBiometricsEnrollment([&](std::optional<std::string> key) { publicKey = key; });
    ASSERT_TRUE(publicKey);

    EXPECT_EQ(confirm(*enrolling, "Secret#123", publicKey, std::nullopt), "success 0");
    const auto sent = wallet_->lastRequest(WalletOperation::checkoutWithPassword);
    ASSERT_TRUE(sent && sent->body);
    EXPECT_EQ((*sent->body)["password"], "Secret#123");
    EXPECT_EQ((*sent->body)["publicKey"], *publicKey);
    EXPECT_FALSE(sent->body->contains("longLivedToken"));
    EXPECT_EQ(sent->rawBody.find("Secret#123"), std::string::npos) << "sealed";
    ASSERT_EQ(delegate_->finished.size(), 1u) << "the server's versions need no acceptance";
    EXPECT_TRUE(TRQRPDTokenManager().encryptedToken());

    // The next confirmation: biometrics, the token decrypted behind the
    // prompt, and the server takes it.
    startCheckout();
    const auto returning = TRQRPDRecognizeCheckoutFeatureVM::init();
    ASSERT_TRUE(returning->canUseBiometric());
    EXPECT_EQ(returning->imageAssetName(), "touchid");
    authentication_->script({Answer::approve});
    testsupport::Awaited<std::optional<std::string>> decrypted;
    returning->performBiometricsAuthentication([&](bool, std::optional<std::string> token) { decrypted.set(token); });
    const auto token = decrypted.wait();
    ASSERT_TRUE(token && *token);
    EXPECT_EQ(confirm(*returning, "typed but not sent", std::nullopt, *token), "success 0");
    const auto paid = wallet_->lastRequest(WalletOperation::checkoutWithPassword);
    ASSERT_TRUE(paid && paid->body);
    EXPECT_EQ((*paid->body)["longLivedToken"], **token);
    EXPECT_FALSE(paid->body->contains("password"));
    EXPECT_EQ(delegate_->finished.size(), 2u);

    // The remote log heard of both checkouts, of no credential or key.
    const auto events = trace.events();
    EXPECT_FALSE(events.empty());
    for (const auto& event : events) {
        const std::string text = event.information.dump();
        for (const std::string& secret : {std::string("Secret#123"), *publicKey, **token}) {
            EXPECT_EQ(text.find(secret), std::string::npos) << text;
        }
    }
}

TEST_F(TRQRPDRecognizeCheckoutWalletServerTest, ATokenTheServerNoLongerTakesIsDeletedSoTheNextCheckoutEnrols) {
    const auto now = platform::Date::now();
    testsupport::Awaited<bool> saved;
    TRQRPDTokenManager("ZW5jcnlwdGVk", "10", "30", now.addingTimeInterval(10 * 86400.0),
                       now.addingTimeInterval(30 * 86400.0))
        .save([&](std::optional<platform::Error> error) { saved.set(!error); });
    ASSERT_EQ(saved.wait(), true);

    const auto viewModel = TRQRPDRecognizeCheckoutFeatureVM::init();
    const auto report = confirm(*viewModel, std::nullopt, std::nullopt, "LLT-never-issued");
    ASSERT_TRUE(report);
    EXPECT_EQ(report->rfind("failure ", 0), 0u) << *report;
    EXPECT_TRUE(viewModel->longLivedTokenAlreadExpired());
    EXPECT_FALSE(TRQRPDTokenManager().encryptedToken()) << "deleted before the failure was reported";
    EXPECT_TRUE(TRQRPDRecognizeCheckoutFeatureVM::init()->isTokenExpired());
    EXPECT_TRUE(delegate_->finished.empty());
}

// A sign-in with PIN whose reply names passcode addresses that are not
// https: the passcode screen gets its values, and its send goes nowhere.
TEST_F(TRQRPDRecognizeCheckoutWalletServerTest, PasscodeAddressesThatAreNotHttpsAreNeverCalled) {
    wallet_->setRegisteredPin("2468");
    auto endpoints = wallet_->walletServerEndpoints();
    for (auto& [key, url] : endpoints.items()) {
        auto text = url.get<std::string>();
        url = "http" + text.substr(text.find(':'));
    }
    wallet_->setOutcome(WalletOperation::signInWithPin,
                        sandbox::WalletOutcome::success({{"walletServerEndpoints", endpoints},
                                                         {"agreementVersionData", {{"isVersionCheckPerformed", true}}},
                                                         {"legalDoc", nullptr}}));
    const auto viewModel = TRQRPDRecognizeCheckoutFeatureVM::init();
    std::optional<bool> legal;
    viewModel->launchPinAuthenticationWithCheckout(false, [&](bool required) { legal = required; });
    viewModel->handlePinOperationAction("2468", TRQRPDRecognizeCheckoutVM::PinAction::pinEntered);
    ASSERT_TRUE(testsupport::waitOnMain([&] { return legal.has_value(); }, std::chrono::seconds(10)));
    EXPECT_EQ(legal, false);
    ASSERT_TRUE(viewModel->oneTimePasscodeHandOver());
    const auto secureToken = viewModel->oneTimePasscodeHandOver()->secureToken;
    ASSERT_TRUE(secureToken);

    auto send = std::make_shared<TRQRPDSendOTPRequest>();
    send->secureToken = secureToken;
    send->channel = "EMAIL";
    TRQRPDServices().sendOTP(send, success<TRQRPDSendOTPResponse>(), failure());
    ASSERT_TRUE(testsupport::waitOnMain([&] { return outcome().callbacks > 0; }, std::chrono::seconds(10)));
    EXPECT_TRUE(outcome().error) << "failed here";
    EXPECT_TRUE(wallet_->requests(WalletOperation::sendOTP).empty()) << "nothing sent";
}

}  // namespace
