/*
 * Drives the 3-D Secure step-up screen from the coordinator's call to the back button. The fixture
 * adds the test root to the system anchors, serves a challenge page over loopback HTTPS and gives
 * the coordinator an SDK window. The first test shows screens 4 and 10, waits for the web view and
 * taps back, and the result reaches it through the callback held by the view model. The second
 * test uses the controller alone, without a view model.
 */
#include "TRQMerchant/RPD/UserInterface/ThreeDS/TRQRPD3DSVerificationVC.h"

#include <gtest/gtest.h>

#include "TRQMerchant/Checkout/UserInterface/TRQWindow.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDNavigation.h"
#include "TRQMerchant/RPD/UserInterface/ThreeDS/TRQRPD3DSVerificationHandler.h"
#include "TRQMerchant/RPD/UserInterface/ThreeDS/TRQRPD3DSVerificationVM.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "platform/security/Certificate.h"
#include "platform/security/testing/TrustAnchorsForTesting.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/WebView.h"
#include "sandbox/WalletServer.h"
#include "tests/platform/ui/UITestFixture.h"
#include "tests/support/RunLoopHelpers.h"
#include "tests/support/SandboxServer.h"
#include "tests/support/TestPKI.h"

namespace {

// Screen 10 opened through a coordinator of its own over an SDK window,
// with the step-up page on a loopback HTTPS server.
class ThreeDSScreenTest : public uitest::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        TRQRPDNavigation::registerStoryboards();
        platform::TrustAnchorsForTesting::setAdditionalSystemAnchors(
            {platform::Certificate::fromDER(testsupport::testPKI().rootCA().der)});
        server.get(std::string(sandbox::WalletServer::kStepUpPath),
                   [](const sandbox::Request& /*request*/, sandbox::Response& response) {
                       response.set_content("<html><head></head><body>challenge</body></html>", "text/html");
                   });
        sdkWindow = TRQWindow::create(platform::ui::Screen::main().bounds());
        sdkWindow->makeKeyAndVisible();
        navigation->setUpWindow(sdkWindow);
    }
    void TearDown() override {
        // Queued main-loop work runs while the window still exists. The anchors are cleared last
        // because they are set through a static call and would otherwise carry over into later
        // tests.
        testsupport::drainMain();
        sdkWindow.reset();
        UITest::TearDown();
        platform::TrustAnchorsForTesting::setAdditionalSystemAnchors({});
    }

    // Gives null when the window's root is not a navigation controller or when another kind of
    // screen is on top, so callers assert on it before use.
    std::shared_ptr<TRQRPD3DSVerificationVC> top() const {
        const auto root =
            std::dynamic_pointer_cast<platform::ui::NavigationController>(sdkWindow->rootViewController());
        return root ? std::dynamic_pointer_cast<TRQRPD3DSVerificationVC>(root->topViewController()) : nullptr;
    }

    testsupport::HttpsSandbox server;
    std::shared_ptr<TRQWindow> sdkWindow;
    // Made together with the fixture, so before SetUp registers the storyboards. It gets its
    // window at the end of SetUp, ahead of the first showScreen call.
    std::shared_ptr<TRQRPDNavigation> navigation = std::make_shared<TRQRPDNavigation>();
};

TEST_F(ThreeDSScreenTest, ScreenTenShowsTheStepUpPageAndItsBackButtonEndsTheVerification) {
    std::vector<std::shared_ptr<TRQRPD3DSResult>> delivered;
    const auto viewModel = TRQRPD3DSVerificationVM::initWithCheckout3DSUrl(
        server.baseURL() + std::string(sandbox::WalletServer::kStepUpPath), TRQRPD3DSFlowType::addCard,
        [&](const std::shared_ptr<TRQRPD3DSResult>& result) { delivered.push_back(result); });
    // The first express screen is a new root; screen 10 is pushed on it.
    navigation->showScreen(4, {});
    navigation->showScreen(10, viewModel);
    testsupport::drainMain();

    const auto screen = top();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->viewModel(), viewModel);
    EXPECT_EQ(screen->navigationItem()->title(), TRQUtils::localizedStringForKey("trq_rpd_3DS_verification_title"));
    const auto handler = viewModel->obj3DSVerificationHandler();
    ASSERT_TRUE(handler);
    const auto web = handler->webView();
    ASSERT_TRUE(web);
    EXPECT_EQ(web->superview(), screen->containerView());
    // Both conditions are needed: a view that has not begun to load may also say it is not
    // loading, whereas a status code shows that a response came.
    ASSERT_TRUE(testsupport::waitOnMain([&] { return !web->isLoading() && web->statusCode(); }));
    EXPECT_EQ(web->statusCode(), 200);

    const auto& items = screen->navigationItem()->leftBarButtonItems();
    ASSERT_FALSE(items.empty());
    ASSERT_TRUE(items.back()->tap());
    // Read without draining the main loop first, so the back action has to deliver its result
    // before tap() returns.
    ASSERT_EQ(delivered.size(), 1u);
    ASSERT_TRUE(delivered[0]->error);
    EXPECT_EQ(delivered[0]->error->code(), 10003);
    testsupport::drainMain();
    EXPECT_EQ(top(), screen) << "the screen stays until the caller removes it";
}

TEST_F(ThreeDSScreenTest, AParameterOfAnotherKindIsNotTaken) {
    const auto screen = TRQRPD3DSVerificationVC::instantiate();
    // A string is refused, while an empty parameter is accepted and leaves the view model null.
    // The screen must then still load its view and take a back action.
    EXPECT_FALSE(screen->setScreenParameter(std::make_shared<std::string>("x")));
    EXPECT_TRUE(screen->setScreenParameter({}));
    EXPECT_FALSE(screen->viewModel());
    screen->loadViewIfNeeded();
    screen->clickOnBackButton();  // nothing to tell
    EXPECT_TRUE(screen->containerView());
}

}  // namespace
