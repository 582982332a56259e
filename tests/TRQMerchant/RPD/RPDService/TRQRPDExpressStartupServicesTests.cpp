/*
 * Runs the SDK start-up against two fake service clients and checks what the express layer does
 * alongside it: it fetches the wallet certificate and the legal versions, and it starts the
 * listener that turns account notifications into alerts. The certificate client is passed to the
 * start-up services, while the legal client is installed in the shared legal content manager,
 * which outlives a test and so has to be put back. Each test installs the services before it
 * initializes the SDK, waits for the recorder to see the end, and then waits separately for work
 * that may still be running.
 */
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "TRQMerchant/Initialization/TRQMerchantInitializer.h"
#include "TRQMerchant/RPD/RPDService/Certificate/TRQRPDWalletCertificateChainRequest.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentManager.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentRequest.h"
#include "TRQMerchant/RPD/RPDService/TRQRPDExpressStartupServices.h"
#include "TRQMerchant/TRQMerchant.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/TRQMerchant/Initialization/StartupFixture.h"
#include "tests/TRQMerchant/RPD/RPDService/FakeRPDServices.h"
#include "tests/TRQMerchant/RPD/RPDService/LegalContentCache.h"
#include "tests/support/RunLoopHelpers.h"

namespace {

using nlohmann::json;
using Manager = TRQRPDLegalContentManager;

class TRQRPDExpressStartupServicesTest : public trqtest::StartupTest {
protected:
    // The old coordinator is read in the initializer list, before the body replaces it. The cache
    // is emptied so that each test begins without stored legal content.
    TRQRPDExpressStartupServicesTest() : previousCoordinator_(Manager::sharedManager().serviceCoordinator()) {
        trqtest::emptyLegalContentCache();
        Manager::sharedManager().setServiceCoordinator(legalClient_);
    }
    ~TRQRPDExpressStartupServicesTest() override {
        // The order matters: both fakes finish and the main queue is drained before the
        // coordinator is put back. Otherwise a late answer could reach the shared manager after
        // the restore and fill the cache again.
        EXPECT_TRUE(certificateClient_->waitUntilAnswered());
        EXPECT_TRUE(legalClient_->waitUntilAnswered());
        testsupport::drainMain();
        Manager::sharedManager().setServiceCoordinator(previousCoordinator_);
        trqtest::emptyLegalContentCache();
    }

    // Both clients are created by member initialization, so legalClient_ already exists when the
    // constructor body installs it.
    std::shared_ptr<trqtest::FakeRPDServices> certificateClient_ = std::make_shared<trqtest::FakeRPDServices>();
    std::shared_ptr<trqtest::FakeRPDServices> legalClient_ = std::make_shared<trqtest::FakeRPDServices>();

private:
    std::shared_ptr<TRQRPDServicesProtocol> previousCoordinator_;
};

TEST_F(TRQRPDExpressStartupServicesTest, StartUpPrefetchesTheCertificateAndTheLegalVersions) {
    // Passing null does not leave start-up without services: the getter is then expected to return
    // the express layer's own kind.
    TRQMerchantInitializer::setExpressStartupServices(nullptr);
    EXPECT_TRUE(
        std::dynamic_pointer_cast<TRQRPDExpressStartupServices>(TRQMerchantInitializer::expressStartupServices()))
        << "a real start-up uses the express layer's services";

    TRQMerchantInitializer::setExpressStartupServices(
        std::make_shared<TRQRPDExpressStartupServices>(certificateClient_));
    legalClient_->onCall<TRQRPDLegalContentRequest>([](const TRQRPDLegalContentRequest& request) {
        // The two categories get different versions, so a mix-up between terms and privacy policy
        // would show in the checks below.
        return json{{"reacceptedVersion", request.categoryCode == "tu" ? "3.0" : "2.1"}};
    });
    trqtest::StatusRecorder recorder;
    TRQMerchant::initializeSDKWithConfiguration(validConfiguration("en_US"), recorder.callback());
    ASSERT_TRUE(recorder.waitForEnd());

    auto& manager = Manager::sharedManager();
    // The end of start-up does not prove that the look-ups are done. The manager's locale is the
    // sign waited for, and the versions are read only after it has a value.
    ASSERT_TRUE(testsupport::waitOnMain([&manager] { return manager.legalContentLocale().has_value(); }));
    EXPECT_EQ(manager.termsOfUseVersion(), "3.0");
    EXPECT_EQ(manager.privacyPolicyVersion(), "2.1");
    const auto lookUps = legalClient_->requests<TRQRPDLegalContentRequest>();
    ASSERT_EQ(lookUps.size(), 2u);
    for (const auto& request : lookUps) {
        // The configuration says "en_US" and the look-up must ask for "en-us". Being background
        // work, it must not show an indicator.
        EXPECT_EQ(request->locale, "en-us");
        EXPECT_FALSE(request->shouldShowIndicator());
    }

    // No certificate is stored yet: it is asked for once (the fake fails it,
    // which start-up ignores).
    EXPECT_TRUE(certificateClient_->waitUntilAnswered());
    const auto certificateRequests = certificateClient_->requests<TRQRPDWalletCertificateChainRequest>();
    ASSERT_EQ(certificateRequests.size(), 1u);
    EXPECT_EQ(certificateRequests.front()->walletId, "101");
    // The failed certificate fetch adds no further state to the two that start-up reports.
    EXPECT_EQ(recorder.states(), (std::vector<std::int64_t>{1, 2}));
}

// The account-state listener is made by start-up alone (each test runs in a
// process of its own), so an account notification after a start-up shows
// its alert over the key window.
TEST_F(TRQRPDExpressStartupServicesTest, StartUpStartsTheAccountStateListener) {
    platform::ui::Application::shared().resetForTesting();
    // The alert needs something to be presented on, so a window with a root controller is made key
    // before start-up begins.
    auto root = platform::ui::ViewController::create();
    auto window = platform::ui::Window::create();
    window->setRootViewController(root);
    window->makeKeyAndVisible();

    TRQMerchantInitializer::setExpressStartupServices(
        std::make_shared<TRQRPDExpressStartupServices>(certificateClient_));
    trqtest::StatusRecorder recorder;
    TRQMerchant::initializeSDKWithConfiguration(validConfiguration("en_US"), recorder.callback());
    ASSERT_TRUE(recorder.waitForEnd());

    // The notification is posted from another thread on purpose. Joining it first ensures that the
    // work it queued is there when the main queue is drained on the next line, and only then can
    // the alert be looked for.
    std::thread([] {
        platform::NotificationCenter::defaultCenter().post("AUTH_ACCOUNT_LOCKED", nullptr, json{{"message", "locked"}});
    }).join();
    testsupport::drainMain();
    EXPECT_TRUE(std::dynamic_pointer_cast<platform::ui::AlertController>(root->presentedViewController()));

    // The alert is dismissed and the queue drained before the window is released, so that no
    // pending presentation work outlives it.
    if (root->presentedViewController()) {
        root->dismiss(false);
    }
    testsupport::drainMain();
    window.reset();
    platform::ui::Application::shared().resetForTesting();
}

}  // namespace
