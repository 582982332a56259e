/*
 * Posts wallet service notifications from another thread and follows them to the alert shown over
 * the root controller, then to what confirming that alert does. A locked account shows fixed local
 * texts and changes nothing; a suspended or missing wallet shows the server's message, and its
 * confirmation wipes the remembered wallet data and opens sign-in. Alerts and screen changes
 * arrive through the main queue, so a test has to wait for it or drain it before looking.
 * Contexts, stores and application are shared by the process, which is why the fixture saves and
 * restores them.
 */
#include "TRQMerchant/RPD/RPDService/AccountManagement/TRQRPDAccountManagement.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "TRQMerchant/Checkout/TRQCheckout.h"
#include "TRQMerchant/Checkout/UserInterface/TRQWindow.h"
#include "TRQMerchant/RPD/Constants/TRQRPDServiceConstants.h"
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDNavigation.h"
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInFeatureVM.h"
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInVC.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/SupportingComponents/Persistence/TRQPaymentCardStore.h"
#include "TRQMerchant/SupportingComponents/Persistence/TRQWalletPreferenceStore.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/TRQMerchant/SupportingComponents/Persistence/PersistenceFixture.h"
#include "tests/support/RunLoopHelpers.h"

namespace {

using platform::ui::AlertController;

// The texts all differ, so a failed comparison tells which source the alert took its words from.
constexpr char kLockedTitle[] = "Account locked";
constexpr char kLockedMessage[] = "Your account is locked. Call us.";
constexpr char kErrorTitle[] = "Error";
constexpr char kOk[] = "OK";
constexpr char kServerMessage[] = "Your wallet was closed by the server";
constexpr char kWalletId[] = "W-42";

const nlohmann::json kProviderTexts = {{kTRQRPDAccountLockedTitleKey, kLockedTitle},
                                       {kTRQRPDAccountLockedMessageKey, kLockedMessage},
                                       {kTRQRPDAlertErrorTitleKey, kErrorTitle}};

// The listener of the process over a key host window with a root
// controller, known texts and remembered wallet details.
class TRQRPDAccountManagementTest : public trqtest::PersistenceFixture {
protected:
    // The button's label comes from the bundle's table.
    explicit TRQRPDAccountManagementTest(const std::string& okLabel = kOk)
        : PersistenceFixture(kProviderTexts, {{kTRQRPDAlertOkButtonKey, okLabel}}),
          previousWallet_(TRQRPDServiceContext::context().wallet()),
          previousCheckout_(TRQMerchantSDKContext::context().checkout()) {
        // The previous wallet and checkout were saved in the initializer list above, because this
        // context outlives the test.
        TRQMerchantSDKContext::context().setCheckout(nullptr);
        // Reset before the window is made, so that the new window is the key one and the alert
        // finds this root controller to appear over.
        platform::ui::Application::shared().resetForTesting();
        root_ = platform::ui::ViewController::create();
        window_ = platform::ui::Window::create();
        window_->setRootViewController(root_);
        window_->makeKeyAndVisible();
        // Called for its effect; the returned instance is not needed here. The listener has to
        // exist before the first post, since a notification without an observer is not kept for
        // later.
        TRQRPDAccountManagement::sharedInstance();
        TRQRPDNavigation::registerStoryboards();  // other suites may have cleared the registry
        // The recorded screen requests belong to a shared manager, and one test expects that list
        // to be empty.
        TRQRPDNavigation::sharedManager()->clearRequestedScreens();
    }
    // Order matters: the alert is dismissed and the main queue drained while window and contexts
    // are still those of the test. Work left in the queue could otherwise run against the restored
    // state of the next test.
    ~TRQRPDAccountManagementTest() override {
        if (root_->presentedViewController()) {
            root_->dismiss(false);
        }
        testsupport::drainMain();
        TRQRPDNavigation::sharedManager()->clearRequestedScreens();
        TRQRPDServiceContext::context().setWallet(previousWallet_);
        TRQMerchantSDKContext::context().setCheckout(previousCheckout_);
        TRQMerchantSDKContext::context().setPaymentCards(std::nullopt);
        window_.reset();
        platform::ui::Application::shared().resetForTesting();
    }

    // True only if all five places still hold data: wallet, its cards, merchant instance id, cards
    // in the SDK context and stored token. A false result does not say which one is gone, so the
    // wipe test checks the places one by one.
    static bool walletRemembered() {
        return TRQWalletPreferenceStore::store().getWalletForId(kWalletId) &&
               TRQPaymentCardStore::store().getAllCardsForWallet(kWalletId) &&
               TRQRPDUtils::retrieveMerchantInstanceId() && TRQMerchantSDKContext::context().paymentCards() &&
               TRQRPDTokenManager::retriveStoredToken();
    }

    // Posts as the wallet service client does: on another thread.
    static void postFromServiceQueue(const std::string& name, nlohmann::json userInfo) {
        // Joined at once, so the post itself has returned when the caller goes on, and the
        // captured references stay valid.
        std::thread([&] {
            platform::NotificationCenter::defaultCenter().post(name, nullptr, std::move(userInfo));
        }).join();
    }

    // Null both when nothing is presented and when the presented controller is not an alert.
    std::shared_ptr<AlertController> presentedAlert() const {
        return std::dynamic_pointer_cast<AlertController>(root_->presentedViewController());
    }

    // Lets the main queue run until the alert is up. If it does not come, the result is null, so
    // callers assert on it before use.
    std::shared_ptr<AlertController> waitForAlert() const {
        testsupport::waitOnMain([this] { return presentedAlert() != nullptr; });
        return presentedAlert();
    }

    std::shared_ptr<platform::ui::ViewController> root_;
    std::shared_ptr<platform::ui::Window> window_;

private:
    std::shared_ptr<TRQRPDWallet> previousWallet_;
    std::shared_ptr<TRQCheckout> previousCheckout_;
};

TEST_F(TRQRPDAccountManagementTest, ALockedAccountShowsItsOwnTextsAndConfirmingChangesNothing) {
    rememberEverything(kWalletId);
    // The message is sent along on purpose: the alert must ignore it for a locked account.
    postFromServiceQueue(kTRQRPDServiceAccountLocked, {{"message", kServerMessage}});
    EXPECT_FALSE(presentedAlert()) << "delivered on the main queue, not on the poster's thread";

    const auto alert = waitForAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle(), kLockedTitle);
    EXPECT_EQ(alert->message(), kLockedMessage) << "the server's message is not shown";
    EXPECT_EQ(alert->preferredStyle(), AlertController::Style::Alert);
    ASSERT_EQ(alert->actionTitles(), std::vector<std::string>{kOk});
    EXPECT_EQ(alert->actions()[0]->style(), platform::ui::AlertAction::Style::Default);
    EXPECT_TRUE(alert->lastPresentationAnimated());

    EXPECT_TRUE(alert->tapAction(kOk));
    // Gives work queued by the tap the chance to run before the test claims that nothing was wiped
    // and no screen was requested.
    testsupport::drainMain();
    EXPECT_FALSE(presentedAlert());
    EXPECT_TRUE(walletRemembered());
    EXPECT_TRUE(TRQRPDNavigation::sharedManager()->requestedScreens().empty());
}

TEST_F(TRQRPDAccountManagementTest, ASuspendedOrMissingWalletShowsTheServersMessageAndConfirmingWipesAndSignsIn) {
    // Both names must lead to the same result. Everything is remembered anew in each round,
    // because the first round wipes it.
    for (const char* name : {kTRQRPDServiceAccountSuspended, kRPDWalletNotFoundErrorReasonCode}) {
        SCOPED_TRACE(name);
        rememberEverything(kWalletId);
        ASSERT_TRUE(walletRemembered());
        // A second window, apart from the one that shows the alert. Navigation must know it before
        // the tap, as sign-in becomes its root.
        const auto signInWindow = TRQWindow::create(platform::ui::Screen::main().bounds());
        TRQRPDNavigation::sharedManager()->setUpWindow(signInWindow);

        postFromServiceQueue(name, {{"message", kServerMessage}});
        const auto alert = waitForAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->alertTitle(), kErrorTitle);
        EXPECT_EQ(alert->message(), kServerMessage);
        ASSERT_EQ(alert->actionTitles(), std::vector<std::string>{kOk});
        EXPECT_TRUE(walletRemembered()) << "nothing is wiped before the user confirms";

        EXPECT_TRUE(alert->tapAction(kOk));
        // These checks follow the tap without draining the queue: the wipe is finished by the time
        // the action returns.
        EXPECT_FALSE(TRQWalletPreferenceStore::store().getWalletForId(kWalletId));
        EXPECT_FALSE(TRQPaymentCardStore::store().getAllCardsForWallet(kWalletId));
        EXPECT_FALSE(TRQRPDUtils::retrieveMerchantInstanceId());
        EXPECT_FALSE(TRQMerchantSDKContext::context().paymentCards());
        ASSERT_TRUE(TRQRPDServiceContext::context().wallet());
        EXPECT_EQ(TRQRPDServiceContext::context().wallet()->walletId(), "101") << "a new empty wallet";
        EXPECT_TRUE(tokenGone());

        // Replacing the root is left to the main queue, unlike the wipe, so it is drained first.
        testsupport::drainMain();
        const auto root =
            std::dynamic_pointer_cast<platform::ui::NavigationController>(signInWindow->rootViewController());
        ASSERT_TRUE(root);
        const auto signIn = std::dynamic_pointer_cast<TRQRPDSignInVC>(root->topViewController());
        ASSERT_TRUE(signIn) << "sign-in is the new root";
        const auto viewModel = std::dynamic_pointer_cast<TRQRPDSignInFeatureVM>(signIn->viewModel());
        ASSERT_TRUE(viewModel);
        // The sign-in must start as a new one: user details are present, no PIN creation is asked
        // for, and the screen is a root and not a pushed page.
        EXPECT_EQ(viewModel->signInFlowType(), TRQRPDSignInFlowType::newSignIn);
        EXPECT_TRUE(viewModel->userDetails());
        EXPECT_FALSE(viewModel->shouldCreatePin());
        EXPECT_FALSE(viewModel->isPushInNavigationController());
    }
}

TEST_F(TRQRPDAccountManagementTest, AMissingMessageLeavesTheErrorAlertWithoutText) {
    // No user info at all. The alert must still appear, since the title and the button do not
    // depend on it.
    postFromServiceQueue(kRPDWalletNotFoundErrorReasonCode, nullptr);
    const auto alert = waitForAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle(), kErrorTitle);
    EXPECT_FALSE(alert->message());
    EXPECT_EQ(alert->actionTitles(), std::vector<std::string>{kOk});
}

TEST_F(TRQRPDAccountManagementTest, OtherReasonCodesShowNothing) {
    rememberEverything(kWalletId);
    // These names resemble the handled ones, in another case or with a longer ending, so matching
    // on a part of the name would be noticed here.
    for (const char* name : {"INCORRECT_PIN", "ACCOUNT_LOCKED_BY_PIN", "auth_account_locked"}) {
        postFromServiceQueue(name, {{"message", kServerMessage}});
    }
    // Without this the check for no alert would pass trivially, as even a handled notification
    // shows nothing until the main queue has run.
    testsupport::drainMain();
    EXPECT_FALSE(root_->presentedViewController());
    EXPECT_TRUE(walletRemembered());
}

// Differs from its base only in the button label, which has to be handed to the constructor
// because the base puts it into the bundle's table there.
class TRQRPDAccountManagementWithoutLabelTest : public TRQRPDAccountManagementTest {
protected:
    TRQRPDAccountManagementWithoutLabelTest() : TRQRPDAccountManagementTest("") {}
};

// The message is still shown when there is no usable label; only the action is left out.
TEST_F(TRQRPDAccountManagementWithoutLabelTest, AnEmptyButtonLabelGivesAnAlertWithoutAction) {
    postFromServiceQueue(kTRQRPDServiceAccountSuspended, {{"message", kServerMessage}});
    const auto alert = waitForAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), kServerMessage);
    EXPECT_TRUE(alert->actions().empty());
}

}  // namespace
