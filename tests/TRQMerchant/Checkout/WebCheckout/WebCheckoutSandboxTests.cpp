// A web checkout from the merchant's request to the merchant's delegate
// against the sandbox: the library initialized against the sandbox content
// host, the wallet page opened by the in-app browser, its redirect handed
// back as the app's return URL.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TRQMerchant/Checkout/TRQCheckout.h"
#include "TRQMerchant/Checkout/UserInterface/TRQWindowManager.h"
#include "TRQMerchant/Initialization/TRQConfiguration.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQConstants.h"
#include "TRQMerchant/TRQMerchant.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/SafariViewController.h"
#include "platform/ui/Window.h"
#include "sandbox/WalletBrowser.h"
#include "tests/TRQMerchant/Checkout/CheckoutFixture.h"
#include "tests/TRQMerchant/Initialization/StartupFixture.h"
#include "tests/support/RunLoopHelpers.h"
#include "tests/support/TestPKI.h"

namespace {

using sandbox::WebCheckoutOutcome;
using trqtest::RecordingMerchantDelegate;

// Given to the library in its configuration and expected back in the responses as the pairing user
// id.
constexpr const char* kMerchantUserId = "merchant-user-7";

// Adds an app window to the startup fixture, so that the library has a host window to cover and to
// hand the key role back to.
class WebCheckoutSandboxTest : public trqtest::StartupTest {
protected:
    WebCheckoutSandboxTest() {
        // Blocks left by an earlier test run now, before the application is reset, so they cannot
        // act on the new host window.
        platform::RunLoop::main().drain();
        platform::ui::Application::shared().resetForTesting();
        hostWindow_ = platform::ui::Window::create();
        hostWindow_->makeKeyAndVisible();
    }
    // The resign is only queued, so it is drained here, while `hostWindow_` still exists; members
    // are destroyed after this body ends.
    ~WebCheckoutSandboxTest() override {
        TRQWindowManager::sharedManager().resignMerchantSDKKeyWindow();
        platform::RunLoop::main().drain();
    }

    // Initialization finishes asynchronously, so the helper waits for the end of the status
    // sequence and requires 2 as the last state. The express setting and the user id are set
    // beforehand because the configuration is handed over in the call.
    void initialize() {
        auto configuration = validConfiguration();
        configuration->setExpressCheckoutEnabled(true);
        configuration->setMerchantUserId(kMerchantUserId);
        trqtest::StatusRecorder status;
        TRQMerchant::initializeSDKWithConfiguration(configuration, status.callback());
        ASSERT_TRUE(status.waitForEnd());
        ASSERT_EQ(status.states().back(), 2);
    }

    // Pairing (with checkout or not) for a merchant that answers with a
    // valid request; the shown page is opened in the browser and where it
    // redirects goes back to the library as the app's return URL.
    std::shared_ptr<RecordingMerchantDelegate> runPairing(bool withCheckout) {
        // A new delegate for each run, which is why the cases can expect exactly one response or
        // one error.
        auto delegate = std::make_shared<RecordingMerchantDelegate>();
        delegate->supply = [] { return trqtest::CheckoutTest::validRequest(); };
        TRQMerchant::pairingWithCheckout(withCheckout, delegate);
        EXPECT_EQ(delegate->answers, std::vector<bool>{true});
        const auto page = trqtest::shownWalletPage();
        // ASSERT macros need a function returning void, so failures are recorded by hand here. The
        // delegate goes back with nothing finished and no errors, and the caller's size checks
        // then stop the test.
        if (!page) {
            ADD_FAILURE() << "no wallet page shown";
            return delegate;
        }
        sandbox::WalletBrowser browser(testsupport::testPKI().rootCA().pem);
        // Opening gives a return URL if the page redirected to the app; without one, the status
        // and body explain why.
        const auto returnURL = browser.open(page->url().absoluteString());
        if (!returnURL) {
            ADD_FAILURE() << "the wallet page answered " << browser.lastStatus() << ": " << browser.lastBody();
            return delegate;
        }
        EXPECT_TRUE(TRQMerchant::handleFendrelResponse(platform::URL::fromString(*returnURL), delegate));
        // Closing the library window is left to the main queue, so the caller's checks of the
        // final state need this drain.
        testsupport::drainMain();
        return delegate;
    }

    std::shared_ptr<platform::ui::Window> hostWindow_;
};

TEST_F(WebCheckoutSandboxTest, PairingRunsFromTheRequestToTheMerchantsDelegate) {
    // One initialization serves all the cases; what changes between them is the outcome set on the
    // sandbox host just before a run.
    initialize();
    struct Case {
        const char* label;
        bool withCheckout;
        WebCheckoutOutcome outcome;
        std::int64_t responseType;  // 0: an error is expected
        std::int64_t errorCode;
        std::string errorText;
    };
    // Success gives response type 4 with a checkout and 3 without. The last two rows share code
    // 10009 and differ in their text: a failed status gets the library's general message, while an
    // error sent by the wallet brings its own.
    const std::vector<Case> cases = {
        {"pairing with checkout", true, WebCheckoutOutcome::success, 4, 0, ""},
        {"pairing only", false, WebCheckoutOutcome::success, 3, 0, ""},
        {"cancelled in the wallet", true, WebCheckoutOutcome::cancel, 0, 10012, "The checkout was cancelled."},
        {"failed in the wallet", true, WebCheckoutOutcome::failure, 0, 10009, "The checkout could not be completed."},
        {"the wallet's error", false, WebCheckoutOutcome::error, 0, 10009,
         "The wallet could not complete the checkout."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        host_->setWebCheckoutOutcome(c.outcome);
        const auto delegate = runPairing(c.withCheckout);

        // The latest visit is the one this run just made. It records the path that was opened and
        // the transaction id the host gave out.
        const auto visit = host_->webCheckoutVisits().back();
        EXPECT_EQ(visit.path,
                  c.withCheckout ? sandbox::ContentHost::kWebCheckoutPath : sandbox::ContentHost::kPairingPath);
        if (c.responseType != 0) {
            ASSERT_EQ(delegate->finished.size(), 1u);
            EXPECT_TRUE(delegate->errors.empty());
            const auto& response = *delegate->finished[0];
            EXPECT_EQ(response.responseType, c.responseType);
            EXPECT_EQ(response.pairingUserID, kMerchantUserId);
            EXPECT_TRUE(response.pairingTransactionID.has_value());
            if (c.withCheckout) {
                EXPECT_EQ(response.cartId, "cart-1");
                // The id is not known in advance, so the expected id and resource URL are built
                // from the recorded visit.
                EXPECT_EQ(response.transactionId, visit.transactionId);
                EXPECT_EQ(response.checkoutResourceURL, host_->baseURL() + "/checkouts/" + visit.transactionId);
            }
        } else {
            EXPECT_TRUE(delegate->finished.empty());
            ASSERT_EQ(delegate->errors.size(), 1u);
            EXPECT_EQ(delegate->errors[0].code(), c.errorCode);
            EXPECT_EQ(delegate->errors[0].localizedDescription(), c.errorText);
        }
        // The checkout ended: page closed, controller empty, the app's window key again.
        EXPECT_EQ(trqtest::shownWalletPage(), nullptr);
        // Read through the shared context, since the pairing call does not return its controller
        // to the test.
        EXPECT_EQ(TRQMerchantSDKContext::context().checkout()->checkoutStrategy(), nullptr);
        EXPECT_TRUE(hostWindow_->isKeyWindow());
        EXPECT_FALSE(trqtest::crashCaptureOn());
    }
}

}  // namespace
