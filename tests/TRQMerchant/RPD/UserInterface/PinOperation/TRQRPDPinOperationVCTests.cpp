/*
 * Opens the PIN screen in a real SDK window through the flow coordinator, works it as a shopper
 * would by accessibility identifier, and checks what shows and what is reported. A test usually
 * starts with open(), which builds a view model whose completion appends to reports_, then presses
 * keys and reads the title, the boxes and the error label. Digits take effect as they are pressed,
 * while navigation and server errors go by the main queue, so that queue must be drained before
 * their result is checked. Errors travel the other way, through the handler the screen installs on
 * the view model.
 */
#include "TRQMerchant/RPD/UserInterface/PinOperation/TRQRPDPinOperationVC.h"

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TRQMerchant/Checkout/UserInterface/TRQWindow.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDNavigation.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDButton.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDPasscodeView.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDPinPadView.h"
#include "TRQMerchant/RPD/UserInterface/PinOperation/TRQRPDPinOperationConstants.h"
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInVC.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SystemSound.h"
#include "tests/TRQMerchant/Checkout/CheckoutFixture.h"
#include "tests/support/RunLoopHelpers.h"
#include "tests/support/ShopperSteps.h"

namespace {

namespace ui = platform::ui;
namespace shopper = testsupport::shopper;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Action = TRQRPDPinOperationAction;
using Report = std::pair<std::optional<std::string>, Action>;

// Expected texts come from the same lookup the screen is compared with, so the tests do not depend
// on the wording. A key without a text could still match itself, which is why some tests also
// check that the text differs from its key.
std::string text(const char* key) { return TRQUtils::localizedStringForKey(key); }

// The pad's key for a digit or "delete", as a shopper finds it.
std::string keyIdentifier(char key) {
    // The digit's distance from '0' is the index: '7' - '0' is 7, giving "Button_Seven_" and the
    // pad's identifier. Pass only '0' to '9' or 'd', as another character would index outside the
    // table.
    static const char* const names[] = {"Zero", "One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine"};
    const std::string name = key == 'd' ? "Delete" : names[key - '0'];
    return "Button_" + name + "_" + kTRQRPDAccessibilityIDPinOperationPinPad;
}

// Screen 12 opened through the flow coordinator in the SDK window, above a
// first express screen, with a view model whose completion records what
// it is told.
class TRQRPDPinOperationVCTest : public trqtest::CheckoutTest {
protected:
    // The coordinator needs the window before it can show anything, and screen 4 must be in place
    // first so that the PIN screen is pushed above a root. The stack therefore holds one screen
    // here and two after open().
    TRQRPDPinOperationVCTest() {
        window_ = TRQWindow::create(ui::Screen::main().bounds());
        window_->makeKeyAndVisible();
        navigation_->setUpWindow(window_);
        navigation_->showScreen(4, {});
        testsupport::drainMain();
    }
    ~TRQRPDPinOperationVCTest() override {
        // Work still queued runs while the window and the fixture's members exist; queued
        // completions write to reports_ through this.
        testsupport::drainMain();
        window_.reset();
    }

    // The view model is fully set up before screen 12 is shown, because the screen takes its type
    // and biometrics from it. A second call replaces viewModel_ but keeps the earlier reports_.
    // Gives null when the PIN screen did not end up on top.
    std::shared_ptr<TRQRPDPinOperationVC> open(TRQRPDPinOperationType type, unsigned biometrics = 0) {
        viewModel_ = TRQRPDPinOperationVM::initWithPinOperationType(
            type, [this](const std::optional<std::string>& pin, Action action) { reports_.emplace_back(pin, action); });
        viewModel_->setFlowCoordinator(navigation_);
        viewModel_->setBiometricsType(biometrics);
        navigation_->showScreen(12, viewModel_);
        testsupport::drainMain();
        return screen();
    }
    // Looks at the live stack on each call, so it gives null once another screen is on top.
    std::shared_ptr<TRQRPDPinOperationVC> screen() const {
        const auto root = std::dynamic_pointer_cast<ui::NavigationController>(window_->rootViewController());
        return root ? std::dynamic_pointer_cast<TRQRPDPinOperationVC>(root->topViewController()) : nullptr;
    }
    // Counts the root too: 1 is the express screen alone, 2 is one screen above it, and 0 means
    // the window has no navigation controller.
    std::size_t stackSize() const {
        const auto root = std::dynamic_pointer_cast<ui::NavigationController>(window_->rootViewController());
        return root ? root->viewControllers().size() : 0;
    }

    // Taps the pad's keys ("1357", 'd' for delete).
    ::testing::AssertionResult press(const std::string& keys) {
        // Stops at the first key that takes no tap and returns that failure; keys before it have
        // already been pressed. The main queue is not drained here, so what tests check right
        // after a press happened during the tap.
        for (const char key : keys) {
            if (auto tapped = shopper::tap(keyIdentifier(key)); !tapped) {
                return tapped;
            }
        }
        return ::testing::AssertionSuccess();
    }
    std::string title() const { return shopper::find<ui::Label>(kTRQRPDAccessibilityIDPinOperationTitle)->text(); }
    // The error label's text while it shows in place of the boxes; none
    // while the boxes show.
    std::optional<std::string> shownError() const {
        const auto error = shopper::find<ui::Label>(kTRQRPDAccessibilityIDPinOperationError);
        const auto boxes = shopper::find<TRQRPDPasscodeView>(kTRQRPDAccessibilityIDPinOperationPasscode);
        EXPECT_NE(error->isHidden(), boxes->isHidden()) << "the message shows in place of the boxes";
        if (error->isHidden()) {
            EXPECT_EQ(error->text(), "") << "a hidden message has no text";
            return std::nullopt;
        }
        return error->text();
    }
    // Counts the digits now in the boxes, so it drops to 0 when an entry is cleared, even though
    // four keys were pressed.
    std::size_t typed() const {
        return shopper::find<TRQRPDPasscodeView>(kTRQRPDAccessibilityIDPinOperationPasscode)->passcode().size();
    }
    void tapBack() {
        // The back button is the second of the two left items. A failed ASSERT leaves this helper
        // but not the test that called it.
        const auto& items = screen()->navigationItem()->leftBarButtonItems();
        ASSERT_EQ(items.size(), 2u);
        ASSERT_TRUE(items[1]->tap());
        testsupport::drainMain();
    }
    // Takes JSON so that a test can send the type as a number or as text. The notice is posted on
    // the calling thread, which lets a test choose between the main thread and another.
    void postBiometry(nlohmann::json type) {
        platform::NotificationCenter::defaultCenter().post(kTRQRPDBiomatricStatusChangedNotification, nullptr,
                                                           {{kTRQRPDBiomatricType, std::move(type)}});
    }

    // Runs before the constructor's body, which already needs the coordinator. The storyboards are
    // registered first so that the coordinator can find its screens.
    std::shared_ptr<TRQRPDNavigation> navigation_ = [] {
        TRQRPDNavigation::registerStoryboards();
        return std::make_shared<TRQRPDNavigation>();
    }();
    std::shared_ptr<TRQWindow> window_;
    std::shared_ptr<TRQRPDPinOperationVM> viewModel_;
    // Reports in the order they came. A button reports its action with no PIN, so the first half
    // is then empty.
    std::vector<Report> reports_;
};

TEST_F(TRQRPDPinOperationVCTest, CreatingAPinAsksForItTwiceAndAMismatchStaysAtTheConfirmStep) {
    const auto pin = open(TRQRPDPinOperationType::create);
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->viewModel(), viewModel_) << "the coordinator hands the view model over";
    EXPECT_EQ(title(), text("trq_rpd_pin_create_pin"));
    EXPECT_EQ(pin->navigationItem()->title(), text("trq_rpd_pin_setup_title"));
    EXPECT_EQ(pin->passcodeView()->numberOfFields(), kTRQRPDPinOperationPinLength);

    ASSERT_TRUE(press("1357"));
    EXPECT_TRUE(pin->isConfirmingPin());
    EXPECT_EQ(title(), text("trq_rpd_pin_confirm_pin"));
    EXPECT_EQ(typed(), 0u) << "the boxes are cleared for the second entry";
    EXPECT_THAT(reports_, IsEmpty());

    // Differs from 1357 in the last digit alone. The single vibration below belongs to this
    // mismatch, which also shows that the accepted first entry did not vibrate.
    ASSERT_TRUE(press("1358"));
    EXPECT_THAT(ui::SystemSound::played(), ElementsAre(ui::SystemSound::kVibrate));
    EXPECT_EQ(shownError(), text("trq_rpd_pin_error_missmatch"));
    EXPECT_NE(text("trq_rpd_pin_error_missmatch"), "trq_rpd_pin_error_missmatch") << "the bundle has the text";
    EXPECT_TRUE(pin->isConfirmingPin());
    EXPECT_EQ(title(), text("trq_rpd_pin_confirm_pin"));

    ASSERT_TRUE(press("1"));
    EXPECT_EQ(shownError(), std::nullopt) << "the next digit brings the boxes back";
    EXPECT_EQ(typed(), 1u);
    // The boxes hold the 1 from before. Delete empties them and 3, 5, 7 make three digits, one
    // short of a full row, so nothing is compared yet.
    ASSERT_TRUE(press("d357"));
    EXPECT_EQ(typed(), 3u) << "delete removed the 1";
    EXPECT_THAT(reports_, IsEmpty());
    ASSERT_TRUE(press("1"));  // 3571: still a mismatch
    EXPECT_THAT(reports_, IsEmpty());
    // The first entry outlives both mismatches: 1357 still matches it, and this is the one report
    // of the whole run.
    ASSERT_TRUE(press("1357"));
    EXPECT_THAT(reports_, ElementsAre(Report{"1357", Action::pinEntered}));
}

TEST_F(TRQRPDPinOperationVCTest, AnInvalidFirstEntryShowsTheValidatorsMessageAndStartsAgain) {
    // 1123 has two equal neighbours and 1234 climbs by one. Both run on the same screen, so the
    // second case also shows that a refusal leaves the pad usable.
    const struct {
        const char* pin;
        const char* key;
    } cases[] = {{"1123", "trq_rpd_pin_error_repeating"}, {"1234", "trq_rpd_pin_error_sequencial"}};
    const auto pin = open(TRQRPDPinOperationType::create);
    for (const auto& each : cases) {
        SCOPED_TRACE(each.pin);
        ASSERT_TRUE(press(each.pin));
        EXPECT_EQ(shownError(), text(each.key));
        EXPECT_NE(text(each.key), each.key);
        EXPECT_FALSE(pin->isConfirmingPin());
        EXPECT_EQ(title(), text("trq_rpd_pin_create_pin"));
        EXPECT_EQ(typed(), 0u);
    }
    ASSERT_TRUE(press("2"));
    EXPECT_EQ(shownError(), std::nullopt);
    EXPECT_THAT(reports_, IsEmpty());
}

TEST_F(TRQRPDPinOperationVCTest, BackFromTheConfirmStepStartsAgainAndFromTheFirstStepLeavesForTheRoot) {
    const auto pin = open(TRQRPDPinOperationType::create);
    ASSERT_TRUE(press("1357"));
    ASSERT_TRUE(press("1358"));  // a mismatch message on display
    // At the confirm step, back does not leave the screen; it drops the first entry and takes the
    // mismatch message away.
    tapBack();
    EXPECT_FALSE(pin->isConfirmingPin());
    EXPECT_EQ(title(), text("trq_rpd_pin_create_pin"));
    EXPECT_EQ(shownError(), std::nullopt);
    // A PIN other than the dropped 1357, so that its acceptance in both entries shows the old one
    // is no longer compared.
    ASSERT_TRUE(press("2468"));
    EXPECT_TRUE(pin->isConfirmingPin()) << "the first entry is typed again";
    ASSERT_TRUE(press("2468"));
    EXPECT_THAT(reports_, ElementsAre(Report{"2468", Action::pinEntered}));

    // Reporting the PIN does not move the screen on, so it is still at the confirm step. This tap
    // therefore returns to the first step with two screens on the stack, and the next one pops to
    // the root.
    tapBack();  // at the confirm step once more
    EXPECT_FALSE(pin->isConfirmingPin());
    EXPECT_EQ(stackSize(), 2u);
    tapBack();
    EXPECT_EQ(stackSize(), 1u) << "popped to the root express screen";
    EXPECT_TRUE(std::dynamic_pointer_cast<TRQRPDSignInVC>(
        std::dynamic_pointer_cast<ui::NavigationController>(window_->rootViewController())->topViewController()));
}

TEST_F(TRQRPDPinOperationVCTest, EnteringAPinReportsEachEntryAndOffersTheOtherChoices) {
    const auto pin = open(TRQRPDPinOperationType::enter);
    EXPECT_EQ(title(), text("trq_rpd_pin_enter_pin"));
    EXPECT_EQ(pin->navigationItem()->title(), text("trq_rpd_pin_enter_title"));
    EXPECT_THAT(reports_, IsEmpty()) << "the empty row reports nothing on loading";

    // Four equal digits would be refused when creating; here they go to the completion as typed.
    ASSERT_TRUE(press("1111"));  // entering does not validate
    ASSERT_TRUE(shopper::tap(kTRQRPDAccessibilityIDPinOperationUsePassword));
    ASSERT_TRUE(shopper::tap(kTRQRPDAccessibilityIDPinOperationResetPIN));
    EXPECT_THAT(reports_, ElementsAre(Report{"1111", Action::pinEntered}, Report{std::nullopt, Action::usePassword},
                                      Report{std::nullopt, Action::resetPin}));
    EXPECT_EQ(pin->btnUsePassword()->displayedTitle(), text("trq_rpd_checkout_use_password"));
    EXPECT_EQ(pin->btnResetPin()->displayedTitle(), text("trq_rpd_pin_reset_pin"));

    // An empty report (a row without boxes) is never a PIN.
    pin->passcodeView(*pin->passcodeView(), "");
    // Still the three reports from above: the empty text was dropped before it reached the
    // completion.
    EXPECT_EQ(reports_.size(), 3u);
}

TEST_F(TRQRPDPinOperationVCTest, CreatingHidesThePasswordAndResetButtons) {
    open(TRQRPDPinOperationType::create);
    // The taps must fail here, although the same identifiers can be tapped on a screen of type
    // enter.
    EXPECT_FALSE(shopper::tap(kTRQRPDAccessibilityIDPinOperationUsePassword));
    EXPECT_FALSE(shopper::tap(kTRQRPDAccessibilityIDPinOperationResetPIN));
    EXPECT_THAT(reports_, IsEmpty());
}

TEST_F(TRQRPDPinOperationVCTest, ServerErrorsArriveFromAnyQueueAndALockedPadStaysLocked) {
    const auto pin = open(TRQRPDPinOperationType::enter, 2);
    // Calls the handler from another thread, as a reply from the server would. The thread is
    // joined before the queue is drained, so the work it queued is already waiting there, and the
    // references it captures stay valid.
    const auto report = [this](const std::string& message, TRQRPDPinErrorKind kind) {
        const auto handler = viewModel_->pinOperationErrorHandler();
        ASSERT_TRUE(handler) << "the screen installs it";
        std::thread reply([&] { handler(message, kind); });
        reply.join();
        testsupport::drainMain();
    };

    ASSERT_TRUE(press("2580"));
    report("Wrong PIN. Two tries left.", TRQRPDPinErrorKind::showMessage);
    EXPECT_EQ(shownError(), "Wrong PIN. Two tries left.");
    EXPECT_EQ(typed(), 0u);
    // Two digits leave the row unfinished, so there is something to clear and nothing to report.
    ASSERT_TRUE(press("12"));
    report("ignored", TRQRPDPinErrorKind::clearPin);
    EXPECT_EQ(typed(), 0u) << "cleared";
    EXPECT_EQ(shownError(), std::nullopt) << "the message is not shown";

    // Typed into the row itself and not through the pad's keys: the lock has to close both ways of
    // entering digits.
    ASSERT_TRUE(shopper::type(kTRQRPDAccessibilityIDPinOperationPasscode, "9"));
    report("Your wallet is locked.", TRQRPDPinErrorKind::showMessageAndLockPad);
    EXPECT_EQ(shownError(), "Your wallet is locked.");
    EXPECT_TRUE(pin->isPinPadLocked());
    EXPECT_EQ(pin->pinPadView()->alpha(), 0.7);
    EXPECT_FALSE(pin->pinPadView()->isUserInteractionEnabled());
    EXPECT_FALSE(press("1")) << "the keys take no touch";
    EXPECT_FALSE(pin->passcodeView()->isFirstResponder()) << "the row resigned";
    // The message hides the boxes, and a hidden row might refuse typing for that reason alone.
    // Showing it again makes the lock the cause of the refusal.
    pin->passcodeView()->setHidden(false);
    EXPECT_FALSE(shopper::type(kTRQRPDAccessibilityIDPinOperationPasscode, "1234")) << "and takes no typing";
    EXPECT_THAT(reports_, ElementsAre(Report{"2580", Action::pinEntered}));

    report("", TRQRPDPinErrorKind::clearPin);
    EXPECT_TRUE(pin->isPinPadLocked()) << "a later error does not unlock the pad";
    EXPECT_EQ(pin->pinPadView()->alpha(), 0.7);
    report("", static_cast<TRQRPDPinErrorKind>(9));  // any other kind clears
    EXPECT_EQ(typed(), 0u);
}

TEST_F(TRQRPDPinOperationVCTest, RestartingCreationGoesBackToTheFirstStepWithoutAMessage) {
    const auto pin = open(TRQRPDPinOperationType::create);
    ASSERT_TRUE(press("1357"));
    // Half of a second entry, so that the restart has both a confirm step to leave and digits to
    // clear.
    ASSERT_TRUE(press("13"));
    // Called on the test's own thread, unlike in the server error test, and the change still waits
    // for the main queue.
    viewModel_->pinOperationErrorHandler()("not shown", TRQRPDPinErrorKind::restartPinCreation);
    EXPECT_TRUE(pin->isConfirmingPin()) << "only once the main queue runs";
    testsupport::drainMain();
    EXPECT_FALSE(pin->isConfirmingPin());
    EXPECT_EQ(typed(), 0u);
    EXPECT_EQ(title(), text("trq_rpd_pin_create_pin"));
    EXPECT_EQ(shownError(), std::nullopt);
}

TEST_F(TRQRPDPinOperationVCTest, AnErrorForAScreenThatIsGoneIsLeftAlone) {
    // Kept as a weak pointer, because a shared one in this test would itself keep the screen alive
    // and expired() could not become true.
    std::weak_ptr<TRQRPDPinOperationVC> gone = open(TRQRPDPinOperationType::enter);
    // Copied out while the screen exists. The fixture still holds the view model afterwards, so a
    // late reply can reach this handler when its screen is gone.
    const auto handler = viewModel_->pinOperationErrorHandler();
    ASSERT_TRUE(handler);
    navigation_->showScreen(4, {});  // a new root: the PIN screen is released
    testsupport::drainMain();
    ASSERT_TRUE(gone.expired()) << "the view model's handler does not keep the screen";
    handler("late", TRQRPDPinErrorKind::showMessageAndLockPad);
    testsupport::drainMain();
    EXPECT_THAT(reports_, IsEmpty());
}

TEST_F(TRQRPDPinOperationVCTest, TheBiometricKeyFollowsTheStatusNoticesWhileTheScreenShows) {
    // Type 1 shows the touch image and type 2 the face image, while 0 makes the key transparent
    // and untappable. The first comes from the view model, the later ones from the notices.
    const auto pin = open(TRQRPDPinOperationType::enter, 1);
    const auto key = pin->pinPadView()->btnBiomatric();
    EXPECT_EQ(key->image(ui::ControlState::Normal)->name(), ui::Image::named("touchid")->name());
    ASSERT_TRUE(key->tap());
    testsupport::drainMain();
    EXPECT_THAT(reports_, ElementsAre(Report{std::nullopt, Action::biometricKey}));

    postBiometry(0);
    EXPECT_EQ(key->alpha(), 0);
    EXPECT_FALSE(key->tap());
    postBiometry(2);
    EXPECT_EQ(key->image(ui::ControlState::Normal), ui::Image::named("faceid", platform::Bundle::libraryBundle()));
    EXPECT_TRUE(key->isEnabled());
    EXPECT_EQ(viewModel_->biometricsType(), 1u) << "the view model keeps its type";
    postBiometry("0");
    EXPECT_EQ(key->alpha(), 0) << "a number as text counts";

    // Off the main thread the pad changes on the main queue.
    std::thread poster([this] { postBiometry(2); });
    poster.join();
    // The posting thread has finished, yet the key is still transparent from the notice before:
    // the change to type 2 waits in the main queue.
    EXPECT_EQ(key->alpha(), 0);
    testsupport::drainMain();
    EXPECT_EQ(key->alpha(), 1);

    // Called directly and not by a pop, so the pad stays at hand to show that the next notice,
    // which would set alpha to 0, has no effect.
    pin->viewWillDisappear(false);
    postBiometry(0);
    EXPECT_EQ(key->alpha(), 1) << "not observed once the screen is going";
}

TEST_F(TRQRPDPinOperationVCTest, TheScreenLeavesTheStackAtTheNextPushUnlessItsViewModelKeepsIt) {
    open(TRQRPDPinOperationType::create);
    // The stack was root and PIN screen. The push adds one and the PIN screen drops out, which
    // leaves two again.
    navigation_->showScreen(2, {});
    testsupport::drainMain();
    EXPECT_EQ(stackSize(), 2u) << "the PIN screen left";

    const auto kept = open(TRQRPDPinOperationType::create);
    // Set after the screen has opened, so the flag must be read at the next push and not on
    // opening. This PIN screen is the third on the stack; because it stays, the push makes four.
    viewModel_->setKeepInNavigationStack(true);
    EXPECT_TRUE(kept->keepInNavigationStack());
    navigation_->showScreen(2, {});
    testsupport::drainMain();
    EXPECT_EQ(stackSize(), 4u) << "the kept PIN screen stays under the next";
}

TEST_F(TRQRPDPinOperationVCTest, AScreenOpenedWithoutAViewModelCreatesAPinWithoutReporting) {
    // With no view model passed, the screen has to supply its own, and that one has no completion
    // to call.
    navigation_->showScreen(12, {});
    testsupport::drainMain();
    const auto pin = screen();
    ASSERT_TRUE(pin);
    ASSERT_TRUE(pin->viewModel());
    EXPECT_EQ(pin->viewModel()->pinOperationType(), TRQRPDPinOperationType::create);
    ASSERT_TRUE(press("1357"));
    ASSERT_TRUE(press("1357"));
    EXPECT_TRUE(pin->isConfirmingPin()) << "validated and confirmed, reported to no one";
    EXPECT_THAT(reports_, IsEmpty());
}

TEST_F(TRQRPDPinOperationVCTest, EveryPartCarriesItsIdentifier) {
    const auto pin = open(TRQRPDPinOperationType::enter);
    // Compares the objects and not their texts, so an identifier placed on the wrong view fails
    // even if that view looks the same.
    EXPECT_EQ(shopper::find(kTRQRPDAccessibilityIDPinOperationTitle), pin->lblTitle());
    EXPECT_EQ(shopper::find(kTRQRPDAccessibilityIDPinOperationError), pin->lblError());
    EXPECT_EQ(shopper::find(kTRQRPDAccessibilityIDPinOperationPasscode), pin->passcodeView());
    EXPECT_EQ(shopper::find(kTRQRPDAccessibilityIDPinOperationUsePassword), pin->btnUsePassword());
    EXPECT_EQ(shopper::find(kTRQRPDAccessibilityIDPinOperationResetPIN), pin->btnResetPin());
    EXPECT_EQ(shopper::find(kTRQRPDAccessibilityIDPinOperationPinPad), pin->pinPadView());
    EXPECT_EQ(shopper::find(keyIdentifier('7')), pin->pinPadView()->btnSeven());
}

}  // namespace
