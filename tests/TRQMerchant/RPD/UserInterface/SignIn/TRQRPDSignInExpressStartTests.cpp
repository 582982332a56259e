// The express checkout of a shopper the device does not remember starts on
// the real sign-in screen, the root of the SDK window's express stack.
#include <gtest/gtest.h>

#include <memory>

#include "TRQMerchant/Checkout/RPDCheckout/TRQRPDCheckout.h"
#include "TRQMerchant/Checkout/TRQCheckout.h"
#include "TRQMerchant/Checkout/UserInterface/TRQWindow.h"
#include "TRQMerchant/Checkout/UserInterface/TRQWindowManager.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDNavigation.h"
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInConstants.h"
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInFeatureVM.h"
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInVC.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDFeatureFlags.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "platform/foundation/Locale.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewQuery.h"
#include "tests/TRQMerchant/Checkout/ExpressCheckoutFixture.h"
#include "tests/support/RunLoopHelpers.h"

namespace {

// The base fixture is torn down after this class's destructor, so the work done there still finds
// the fixture in place.
class TRQRPDSignInExpressStartTest : public trqtest::ExpressCheckoutTest {
protected:
    ~TRQRPDSignInExpressStartTest() override {
        // The window manager is shared by the whole process, so the SDK window is given up here.
        // The drain comes second, to run what giving it up may leave on the main queue.
        TRQWindowManager::sharedManager().resignMerchantSDKKeyWindow();
        testsupport::drainMain();
    }
};

TEST_F(TRQRPDSignInExpressStartTest, WithoutARememberedWalletTheSignInScreenIsTheRoot) {
    TRQRPDNavigation::registerStoryboards();
    auto& flags = TRQRPDFeatureFlags::sharedInstance();
    // Flags, instance id, locale and legal content are all set before handleCheckoutRequest, which
    // is what starts the flow.
    flags.setRPDCheckoutEnabled(true);
    flags.setAppToWebCheckoutEnabled(true);
    TRQRPDUtils::persistMerchantInstanceId(std::string("instance-1"));
    setMerchantLocaleSupported(true);
    cacheLegalContentFor(platform::Locale("en_US"));

    const auto navigation = std::make_shared<TRQRPDNavigation>();
    auto strategy = std::make_shared<TRQRPDCheckout>(navigation);
    strategy->setMerchantDelegate(std::make_shared<trqtest::RecordingMerchantDelegate>());
    strategy->setCheckoutRequest(validRequest());
    // The context's checkout wraps the same strategy object that is asked to handle the request on
    // the next line, so both work on one request and one delegate.
    TRQMerchantSDKContext::context().setCheckout(TRQCheckout::initWithCheckoutType(strategy));
    strategy->handleCheckoutRequest();

    std::shared_ptr<TRQWindow> window;
    std::shared_ptr<TRQRPDSignInVC> screen;
    // The window may come up only after the call has returned, so each poll fetches window and
    // screen afresh. A stack of exactly one controller is required: a sign-in screen pushed over
    // another one would keep this false until the wait gives up.
    ASSERT_TRUE(testsupport::waitOnMain([&] {
        window = TRQWindowManager::sharedManager().merchantSDKWindow();
        if (!window) {
            return false;
        }
        const auto root = std::dynamic_pointer_cast<platform::ui::NavigationController>(window->rootViewController());
        screen = root && root->viewControllers().size() == 1
                     ? std::dynamic_pointer_cast<TRQRPDSignInVC>(root->viewControllers().front())
                     : nullptr;
        return screen != nullptr;
    }));
    testsupport::drainMain();
    const auto viewModel = std::dynamic_pointer_cast<TRQRPDSignInFeatureVM>(screen->viewModel());
    ASSERT_TRUE(viewModel) << "the checkout's view model";
    EXPECT_EQ(viewModel->signInFlowType(), TRQRPDSignInFlowType::newSignIn);
    // The plain factory leaves this false, so true shows that the checkout asked for a PIN to be
    // created.
    EXPECT_TRUE(viewModel->shouldCreatePin());
    EXPECT_TRUE(platform::ui::findViewByAccessibilityIdentifier(window, kTRQRPDAccessibilityIDSignInButtonContinue))
        << "the screen shows in the SDK window";
    // The context outlives the test and would otherwise keep this checkout, with its strategy and
    // delegate, for the next one.
    TRQMerchantSDKContext::context().setCheckout(nullptr);
}

}  // namespace
