// The sign-in view model against the sandbox wallet server on loopback: the
// legal versions are looked up before the sealed sign-in, which carries
// them; the reply's legal check, the acceptance of changed terms and the
// wallet's errors, as the server answers them.
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "TRQMerchant/Initialization/TRQConfiguration.h"
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/Model/TRQRPDUserDetail.h"
#include "TRQMerchant/RPD/Model/TRQRPDWallet.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentManager.h"
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInFeatureVM.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDFeatureFlags.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRVCore/DataStoreManagement/TRVStorageManager.h"
#include "TRVCore/EnvironmentConfigurations/TRVEnvironmentConfiguration.h"
#include "platform/foundation/Bundle.h"
#include "platform/security/Certificate.h"
#include "platform/security/testing/TrustAnchorsForTesting.h"
#include "sandbox/WalletServer.h"
#include "tests/TRQMerchant/Checkout/ExpressCheckoutFixture.h"
#include "tests/TRQMerchant/RPD/RPDService/LegalContentCache.h"
#include "tests/TRQMerchant/ServiceInfrastructure/WalletCertificateFixture.h"
#include "tests/support/RunLoopHelpers.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/TestPKI.h"

namespace {

using nlohmann::json;
using sandbox::WalletOperation;
using sandbox::WalletOutcome;
using sandbox::WalletServer;
using testsupport::testPKI;

// A bundle whose wallet host is the sandbox wallet server and whose
// resources pin its certificate, the test CA trusted, the wallet certificate
// stored for sealing, the object store registered with a settings record, a
// merchant configuration in "en_US", an express wallet, an empty legal cache
// on a real client, and a sign-in feature view model on a real client and a
// recording coordinator. Everything is put back after.
class TRQRPDSignInVMWalletServerTest : public trqtest::WalletCertificateFixture {
protected:
    // The current configuration and legal services are read in the initialiser list, before the
    // body replaces them, so that the destructor can hand them back. The server, the bundle
    // directory and the coordinator have default initialisers and are declared earlier, so they
    // already exist when the body runs.
    TRQRPDSignInVMWalletServerTest()
        : previousConfiguration_(TRQMerchantSDKContext::context().configuration()),
          previousLegalServices_(TRQRPDLegalContentManager::sharedManager().serviceCoordinator()) {
        // The resources are copied to a temporary directory because the next steps add a
        // certificate and rewrite the settings; the shared bundle stays as it is for other tests.
        std::filesystem::copy(testsupport::resourceBundlePath(), bundle_.path(),
                              std::filesystem::copy_options::recursive);
        sandbox::PKI::writeCertificateFile(bundle_.path() / "TRQRPDResources.bundle", "wallet-server",
                                           testPKI().server());
        // The wallet host is taken from the running server, so it has to be written in before the
        // bundle is opened below. Both streams are temporaries: the reader is closed before the
        // file is truncated, and the writer is flushed and closed at the end of its own statement.
        const auto infoPath = bundle_.path() / "Info.json";
        json info = json::parse(std::ifstream(infoPath));
        info["SDKConfig"]["FENDRELWALLETHOST"] = server_->hostAndPort();
        std::ofstream(infoPath, std::ios::trunc) << info.dump(2);
        auto bundle = platform::Bundle::atPath(bundle_.path());
        platform::Bundle::setLibraryBundle(bundle);
        TRVEnvironmentConfiguration::sharedInstance().setFrameworkBundle(bundle);
        platform::TrustAnchorsForTesting::setAdditionalSystemAnchors(
            {platform::Certificate::fromDER(testPKI().rootCA().der),
             platform::Certificate::fromDER(testPKI().intermediateCA().der)});
        storeCertificateFile(walletCertificate().der);
        // The store is registered before the merchant instance id is persisted, so that the id has
        // somewhere to go.
        TRVStorageManager::setSQLiteStorage(std::make_shared<TRVSQLiteStorageAccess>("TRQMerchantDB"));
        TRQRPDUtils::persistMerchantInstanceId("stored-instance");

        auto configuration = std::make_shared<TRQConfiguration>();
        configuration->setLocale(platform::Locale("en_US"));
        configuration->setMerchantName("Merchant");
        configuration->setExpressCheckoutEnabled(true);
        TRQMerchantSDKContext::context().setConfiguration(configuration);
        TRQRPDFeatureFlags::sharedInstance().setupDefaultConfiguration();
        // The context and the wallet are cleared first and the locale set afterwards, so each test
        // starts without a wallet left by an earlier one but with a known language. The sign-in
        // request later carries this "en_US" as its aemLocale.
        TRQRPDServiceContext::clearContext();
        TRQRPDServiceContext::resetWallet();
        TRQRPDServiceContext::context().setPreferredLocale(platform::Locale("en_US"));
        TRQRPDLegalContentManager::sharedManager().setServiceCoordinator(nullptr);
        trqtest::emptyLegalContentCache();

        // The view model is built last, once the bundle, the configuration and the context are in
        // place.
        viewModel_ = TRQRPDSignInFeatureVM::initWithSignInFlowType(TRQRPDSignInFlowType::newSignIn, nullptr, true);
        viewModel_->setFlowCoordinator(coordinator_);
        TRQRPDSignInVM::Message message;
        // These calls do more than check: they also leave the email and password in the view
        // model, and nothing else in the fixture supplies them. The sign-in body is later expected
        // to hold exactly these two values.
        EXPECT_TRUE(viewModel_->isValidEmail("jane.doe@example.com", message));
        EXPECT_TRUE(viewModel_->isValidPassword("Secret#123", message));
    }

    ~TRQRPDSignInVMWalletServerTest() override {
        // The view model goes first and the main queue is drained while the server still runs, so
        // work already queued there finishes before the shared state is swapped back.
        viewModel_.reset();
        testsupport::drainMain();
        server_->stop();
        trqtest::emptyLegalContentCache();
        TRQRPDLegalContentManager::sharedManager().setServiceCoordinator(previousLegalServices_);
        TRQMerchantSDKContext::context().setConfiguration(previousConfiguration_);
        TRQRPDServiceContext::clearContext();
        TRVStorageManager::setSQLiteStorage(nullptr);
    }

    // Collects each way a sign-in can report back. The vectors keep one entry per call, so a
    // callback that fires twice shows up as a second entry instead of overwriting the first.
    struct Outcome {
        std::vector<bool> successes;
        std::vector<TRVServiceError> failures;
        int legalFailures = 0;
        int total() const { return static_cast<int>(successes.size() + failures.size()) + legalFailures; }
    };

    // Runs one sign-in to its end and returns a copy of what was reported. The password must have
    // been set beforehand, since a finished sign-in empties it. The callbacks share ownership of
    // the outcome, so one that arrives after the wait has timed out still writes to live memory.
    Outcome signIn() {
        auto outcome = std::make_shared<Outcome>();
        viewModel_->setFetchAEMVersionFailureBlock([outcome] { ++outcome->legalFailures; });
        viewModel_->performSignIn([outcome](bool required) { outcome->successes.push_back(required); },
                                  [outcome](const TRVServiceError& error) { outcome->failures.push_back(error); });
        // The wait ends at the first report of any kind. The drain after it lets further queued
        // callbacks run, which is what gives the tests' exact counts their meaning.
        EXPECT_TRUE(testsupport::waitOnMain([&] { return outcome->total() > 0; }, std::chrono::seconds(10)));
        testsupport::drainMain();
        return *outcome;
    }

    // Reduces the server's request log to its operations, keeping the order of the log; the first
    // test depends on that order.
    std::vector<WalletOperation> operations() const {
        std::vector<WalletOperation> found;
        for (const auto& request : server_->requests()) {
            found.push_back(request.operation);
        }
        return found;
    }

    testsupport::TempDirectory bundle_;
    // Gets the wallet encryption keys as well as the server credentials, because the sign-in body
    // arrives sealed and the tests read it in the clear.
    std::unique_ptr<WalletServer> server_ =
        std::make_unique<WalletServer>(testPKI().serverCredentials(), testPKI().walletEncryption());
    std::shared_ptr<trqtest::RecordingFlowCoordinator> coordinator_ =
        std::make_shared<trqtest::RecordingFlowCoordinator>();
    std::shared_ptr<TRQRPDSignInFeatureVM> viewModel_;

private:
    std::shared_ptr<TRQConfiguration> previousConfiguration_;
    std::shared_ptr<TRQRPDServicesProtocol> previousLegalServices_;
};

TEST_F(TRQRPDSignInVMWalletServerTest, TheVersionsGoFirstThenTheSealedSignInCarriesThemAndThePasscodeScreenOpens) {
    // A single false means that the sign-in succeeded once and no changed terms need accepting. If
    // it failed instead, the message prints the error code.
    const auto outcome = signIn();
    ASSERT_EQ(outcome.successes, std::vector<bool>{false})
        << (outcome.failures.empty() ? "" : *outcome.failures[0].code);

    const auto sent = operations();
    // Three entries are required before going on, since the checks below take the first two and
    // index the third.
    ASSERT_GE(sent.size(), 3u);
    // Putting the first two operations in a set folds equal ones together: two version look-ups
    // leave one element and match, while a look-up followed by a sign-in leaves two and fails.
    EXPECT_EQ(std::set<WalletOperation>(sent.begin(), sent.begin() + 2),
              std::set<WalletOperation>{WalletOperation::legalContentVersion})
        << "both versions before the sign-in";
    EXPECT_EQ(sent[2], WalletOperation::signIn);
    // The request is kept in two forms. The body is the opened JSON, where the password can be
    // read; rawBody is what was sent, where the same text must not appear.
    const auto request = server_->lastRequest(WalletOperation::signIn);
    ASSERT_TRUE(request && request->body);
    EXPECT_EQ((*request->body)["aemDetails"],
              (json{{"aemTnCVersion", "3.0"}, {"aemPrivacyPolicyVersion", "2.1"}, {"aemLocale", "en_US"}}));
    EXPECT_EQ((*request->body)["userDetails"]["email"], "jane.doe@example.com");
    EXPECT_EQ((*request->body)["userDetails"]["password"], "Secret#123");
    EXPECT_EQ(request->rawBody.find("Secret#123"), std::string::npos) << "sealed";

    // The password is emptied after a successful sign-in as well, not just after a failed one.
    EXPECT_EQ(viewModel_->userDetail()->password, "");
    EXPECT_EQ(viewModel_->passcodeLength(), 6);
    EXPECT_EQ(TRQRPDServiceContext::context().walletServerEndPoints()->sendOtpUrl(),
              server_->baseURL() + std::string(WalletServer::kSendOtpPath));
    EXPECT_EQ(coordinator_->shown.size(), 1u);
    EXPECT_EQ(coordinator_->shown.at(0).screen, 3);
    EXPECT_EQ(TRQRPDUtils::retrieveUserRegisteredLocale()->identifier(), "en_US") << "the client's check";

    // The token is one the server issued: the acceptance goes through.
    bool accepted = false;
    // No failure callback is given, so a refused acceptance would leave the flag false and show up
    // as the wait running out.
    viewModel_->performUpdateTnC([&] { accepted = true; }, nullptr);
    EXPECT_TRUE(testsupport::waitOnMain([&] { return accepted; }, std::chrono::seconds(10)));
    ASSERT_EQ(server_->acceptedLegalUpdates().size(), 1u);
}

TEST_F(TRQRPDSignInVMWalletServerTest, OlderAcceptedTermsAskForAcceptanceWhichPostsTheCurrentVersions) {
    // The server's current versions are 3.0 for the terms and 2.1 for the privacy policy. With 2.0
    // and 2.1 accepted, only the terms are behind, so the sign-in reports true and the content
    // type names the terms alone.
    server_->setAcceptedLegalVersions("2.0", "2.1");
    const auto outcome = signIn();
    ASSERT_EQ(outcome.successes, std::vector<bool>{true});
    EXPECT_EQ(viewModel_->legalContentType(), TRQRPDLegalContentType::termsAndConditions);
    EXPECT_TRUE(coordinator_->shown.empty()) << "the alert comes first";

    bool accepted = false;
    viewModel_->performUpdateTnC([&] { accepted = true; }, nullptr);
    ASSERT_TRUE(testsupport::waitOnMain([&] { return accepted; }, std::chrono::seconds(10)));
    ASSERT_EQ(server_->acceptedLegalUpdates().size(), 1u);
    // Both current versions are posted, including the privacy policy's 2.1, which had not changed.
    EXPECT_EQ(server_->acceptedLegalUpdates()[0]["acceptedTermsOfUseVersion"], "3.0");
    EXPECT_EQ(server_->acceptedLegalUpdates()[0]["acceptedPrivacyPolicyVersion"], "2.1");
}

TEST_F(TRQRPDSignInVMWalletServerTest, AWalletErrorEmptiesThePasswordAndAFailedLookUpSendsNoSignIn) {
    // The failure is queued for the sign-in operation alone, so the version look-ups ahead of it
    // are still answered normally.
    server_->enqueueOutcome(WalletOperation::signIn,
                            WalletOutcome::failure("AUTH_INVALID_CREDENTIALS", "The password is not correct."));
    auto outcome = signIn();
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_EQ(outcome.failures[0].code, "AUTH_INVALID_CREDENTIALS");
    EXPECT_EQ(outcome.failures[0].type, TRVServiceErrorType::TRVServiceErrorTypeServer);
    EXPECT_EQ(viewModel_->userDetail()->password, "");
    EXPECT_TRUE(coordinator_->shown.empty());

    // The first attempt has already fetched the versions. The cache is emptied so that the second
    // attempt has to ask the server again and meets the error page. The request log is cleared so
    // that the last check counts only the second attempt.
    trqtest::emptyLegalContentCache();
    server_->clearRequests();
    server_->setOutcome(WalletOperation::legalContentVersion, WalletOutcome::serverErrorPage());
    TRQRPDSignInVM::Message message;
    // The failed sign-in emptied the password, so it has to be entered again.
    ASSERT_TRUE(viewModel_->isValidPassword("Secret#123", message));
    outcome = signIn();
    // A failed look-up reaches the caller through the same failure callback as a refused sign-in,
    // and the sealed request is never sent.
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_EQ(outcome.failures[0].code, "INTERNAL_FALIURE");
    EXPECT_TRUE(server_->requests(WalletOperation::signIn).empty());
}

}  // namespace
