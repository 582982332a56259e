// The one-time passcode screen as a shopper uses it, opened through the flow
// coordinator in the SDK window above a first express screen, against the
// sandbox wallet server on loopback with the real service client: the code
// read from the wallet's outbox is typed through the field's change hook and
// submitted; PIN creation on the PIN screen; select payment with the secure
// token; wrong codes, used-up attempts, resend and the other channel, a
// refused PIN registration and endpoints that are not https.
#include "TRQMerchant/RPD/UserInterface/OneTimePasscode/TRQRPDOneTimePasscodeVC.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TRQMerchant/Checkout/UserInterface/TRQWindow.h"
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDNavigation.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDButton.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDInputFieldView.h"
#include "TRQMerchant/RPD/UserInterface/OneTimePasscode/TRQRPDOneTimePasscodeConstants.h"
#include "TRQMerchant/RPD/UserInterface/OneTimePasscode/TRQRPDOneTimePasscodeFeatureVM.h"
#include "TRQMerchant/RPD/UserInterface/PinOperation/TRQRPDPinOperationConstants.h"
#include "TRQMerchant/RPD/UserInterface/PinOperation/TRQRPDPinOperationVC.h"
#include "TRQMerchant/RPD/UserInterface/SelectPayment/TRQRPDSelectPaymentVC.h"
#include "TRQMerchant/RPD/UserInterface/SelectPayment/TRQRPDSelectPaymentVM.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDExceptionManager.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDFeatureFlags.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "TRVCore/Internationalization/TRVLocaleProvider.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/Sandbox.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"
#include "sandbox/WalletServer.h"
#include "tests/TRQMerchant/RPD/RPDService/WalletServiceFixture.h"
#include "tests/TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDScreenTestSupport.h"
#include "tests/support/RunLoopHelpers.h"
#include "tests/support/ShopperSteps.h"
#include "tests/support/TestPKI.h"

namespace {

namespace ui = platform::ui;
namespace shopper = testsupport::shopper;
using sandbox::WalletOperation;
using sandbox::WalletOutcome;

// The field and its error label share the same name and differ in the prefix, so both identifiers
// are put together from the constants.
const std::string kField =
    std::string(kTRQRPDAccessibilityIDTextFieldPrefix) + kTRQRPDAccessibilityIDOTPTextFieldPasscode;
const std::string kFieldError =
    std::string(kTRQRPDAccessibilityIDLabelPrefix) + kTRQRPDAccessibilityIDOTPTextFieldPasscode;
// Differs from the instance id stored by the fixture, so a test can tell that a completed sign-in
// has replaced the stored one.
constexpr const char* kInstance = "instance-otp";

// Turns a digit into its key's identifier: '2' - '0' is 2, which picks "Two" and gives
// "Button_Two_" and the pin pad's name. The argument must be '0' to '9', as it indexes the table
// directly.
std::string pinKey(char digit) {
    static const char* const names[] = {"Zero", "One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine"};
    return std::string("Button_") + names[digit - '0'] + "_" + kTRQRPDAccessibilityIDPinOperationPinPad;
}

// Holds the wallet, the window and the current screen for one test. The helpers act through
// accessibility identifiers as a shopper would, and wait on the main loop because the wallet's
// answers arrive later.
class TRQRPDOneTimePasscodeVCTest : public trqtest::WalletServiceFixture {
protected:
    TRQRPDOneTimePasscodeVCTest() {
        // The fixture's texts and the description's.
        platform::writeFileAtomically(
            platform::Sandbox::applicationSupport() / "Localization" / "en-US" / "en-US.json",
            platform::json::dump(nlohmann::json{{"sdk_err_internal_failure", trqtest::kWalletInternalFailureText},
                                                {"trv_err_network_not_reachable", trqtest::kWalletOfflineText},
                                                {"trq_rpd_otp_description_for_phone_or_email", "We %@ a code to %@."},
                                                {"trq_rpd_otp_emailed", "e-mailed"},
                                                {"trq_rpd_otp_texted", "texted"}}));
        // Set after the file was written, so the new provider finds these texts whenever it reads
        // them.
        TRQMerchantSDKContext::context().setLocaleProvider(std::make_shared<TRVLocaleProvider>());
        TRQRPDNavigation::registerStoryboards();
        // The host and the endpoints must point to the sandbox before a screen opens, since the
        // passcode screen sends its first code on load.
        setWalletHost(wallet_.hostAndPort());
        setWalletEndpoints(wallet_.walletServerEndpoints());
        auto& express = TRQRPDServiceContext::context();
        express.setMerchantInstanceId(std::string(kInstance));
        express.setMerchantCheckoutId(std::string("checkout-1"));
        express.setPreferredLocale(platform::Locale("en_US"));
        // An older id is stored on purpose, and the first test checks that signing in overwrites
        // it.
        TRQRPDUtils::persistMerchantInstanceId("stored-instance");
        // The token is issued by the wallet itself, so its requests are accepted unless a test
        // sets a failure.
        token_ = wallet_.issueSecureToken();

        window_ = TRQWindow::create(ui::Screen::main().bounds());
        window_->makeKeyAndVisible();
        navigation_->setUpWindow(window_);
        // The first express screen becomes the root, so a stack size of 1 later means that the
        // shopper was led back to it.
        navigation_->showScreen(4, {});
        testsupport::drainMain();
    }
    // The screen and its view model are let go first, then the window, with the main loop drained
    // after each so that queued work can finish while the server still runs. The settings reset at
    // the end are shared by the process and would otherwise reach later tests.
    ~TRQRPDOneTimePasscodeVCTest() override {
        viewModel_ = nullptr;
        screen_ = nullptr;
        testsupport::drainMain();
        window_.reset();
        testsupport::drainMain();
        wallet_.stop();
        TRQRPDFeatureFlags::sharedInstance().setPinAuthenticationEnabled(false);
        TRQMerchantSDKContext::context().setPaymentCards(std::nullopt);
        TRQRPDExceptionManager::sharedManager()->stopExceptionHandling();
    }

    // Opens the passcode screen and waits for the first code to reach the
    // outbox (true) or an alert.
    std::shared_ptr<TRQRPDOneTimePasscodeVC> open(bool email = true, bool createPin = true,
                                                  TRQRPDSignInFlowType flowType = TRQRPDSignInFlowType::newSignIn) {
        // The 6 is the passcode length to which the field cuts its input. A PIN is created only if
        // createPin and the feature flag are both on.
        viewModel_ = TRQRPDOneTimePasscodeFeatureVM::initWithSignInFlowType(flowType, token_, std::string(kInstance),
                                                                            email, 6, createPin);
        viewModel_->setFlowCoordinator(navigation_);
        navigation_->showScreen(3, viewModel_);
        testsupport::drainMain();
        // The main loop has been drained but the first send may still be under way. Tests that
        // need the code call waitForMessages next.
        screen_ = top<TRQRPDOneTimePasscodeVC>();
        return screen_;
    }
    // Null when the top screen is of another kind, which lets tests poll this until the expected
    // screen appears.
    template <class Screen>
    std::shared_ptr<Screen> top() const {
        const auto root = std::dynamic_pointer_cast<ui::NavigationController>(window_->rootViewController());
        return root ? std::dynamic_pointer_cast<Screen>(root->topViewController()) : nullptr;
    }
    // Counts 1 for the express screen alone, 2 with the passcode screen and 3 with the PIN screen
    // above it. Without a navigation controller it is 0, which matches none of these.
    std::size_t stackSize() const {
        const auto root = std::dynamic_pointer_cast<ui::NavigationController>(window_->rootViewController());
        return root ? root->viewControllers().size() : 0;
    }
    // Returns false after 15 seconds, so an answer that does not come fails the test and does not
    // hang it.
    bool waitFor(const std::function<bool()>& condition) {
        return testsupport::waitOnMain(condition, std::chrono::seconds(15));
    }
    // A message in the outbox shows that the wallet has sent the code, but the screen may not know
    // yet. The description is filled once the send has succeeded, so waiting for it as well makes
    // sure that the answer was handled. It stays filled later, so this second wait matters for the
    // first code.
    bool waitForMessages(std::size_t count) {
        return waitFor([&] {
                   return wallet_.outbox().size() >= count && !wallet_.requests(WalletOperation::sendOTP).empty();
               }) &&
               waitFor([&] { return description() != ""; });
    }
    // Types `code`, ends editing and taps Continue; waits for the verify
    // request to be answered.
    ::testing::AssertionResult submit(const std::string& code) {
        // Counted before Continue is tapped, so an earlier verification is not taken for this one.
        const auto before = wallet_.requests(WalletOperation::verifyOTP).size();
        if (auto typed = shopper::type(kField, code); !typed) {
            return typed;
        }
        // Continue is enabled when editing ends, so this step must come before the tap.
        if (auto ended = shopper::endEditing(kField); !ended) {
            return ended;
        }
        if (auto tapped = shopper::tap(kTRQRPDAccessibilityIDOTPButtonContinue); !tapped) {
            return tapped;
        }
        // This shows that the request has arrived at the wallet. The screen may handle the answer
        // later, so callers wait for the effect they expect.
        if (!waitFor([&] { return wallet_.requests(WalletOperation::verifyOTP).size() > before; })) {
            return ::testing::AssertionFailure() << "no verification reached the wallet";
        }
        testsupport::drainMain();
        return ::testing::AssertionSuccess();
    }
    // A code the wallet refuses: waits until the refusal was handled.
    ::testing::AssertionResult submitRefused(const std::string& code) {
        if (auto submitted = submit(code); !submitted) {
            return submitted;
        }
        // The flag is raised while a verification is being dealt with and falls again after a
        // refusal. Until then another code could not be submitted.
        if (!waitFor([&] { return !viewModel_->isVerificationTaken(); })) {
            return ::testing::AssertionFailure() << "the refusal did not come back";
        }
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult pressPin(const std::string& digits) {
        // Stops at the first key that cannot be tapped and passes that failure on. Creating a PIN
        // takes two calls, one to enter it and one to confirm it.
        for (const char digit : digits) {
            if (auto tapped = shopper::tap(pinKey(digit)); !tapped) {
                return tapped;
            }
        }
        return ::testing::AssertionSuccess();
    }
    // Also while the screen is covered.
    std::string fieldText() const {
        // Goes through the held screen and not through a search by identifier. The placeholder
        // differs from an empty text, so an absent field cannot pass for one that was emptied.
        const auto input = screen_ ? screen_->textFieldPasscode() : nullptr;
        const auto field = input ? input->textField() : nullptr;
        return field ? field->text() : "<no field>";
    }
    std::string fieldError() const {
        const auto label = shopper::find<ui::Label>(kFieldError);
        return label ? label->text() : "<no label>";
    }
    // An absent label also reads as empty, so waitForMessages goes on until the label is there and
    // filled.
    std::string description() const {
        const auto label = shopper::find<ui::Label>(kTRQRPDAccessibilityIDOTPLabelDescription);
        return label ? label->text() : std::string();
    }
    std::shared_ptr<TRQRPDButton> button(const char* identifier) const {
        return shopper::find<TRQRPDButton>(identifier);
    }
    bool waitForAlert() {
        return waitFor([] { return shopper::presentedAlert() != nullptr; });
    }

    // Declared first and therefore destroyed last, after the coordinator, the window and the
    // screens that talk to it.
    sandbox::WalletServer wallet_{testsupport::testPKI().serverCredentials(),
                                  testsupport::testPKI().walletEncryption()};
    std::shared_ptr<TRQRPDNavigation> navigation_ = std::make_shared<TRQRPDNavigation>();
    std::shared_ptr<TRQWindow> window_;
    std::shared_ptr<TRQRPDOneTimePasscodeVM> viewModel_;
    std::shared_ptr<TRQRPDOneTimePasscodeVC> screen_;
    std::string token_;
};

TEST_F(TRQRPDOneTimePasscodeVCTest, TheFirstCodeTypedAndSubmittedCreatesAPinAndOpensSelectPaymentWithTheToken) {
    // The flag is off by default in these tests. It is turned on before the code is submitted, as
    // it decides whether the PIN screen follows.
    TRQRPDFeatureFlags::sharedInstance().setPinAuthenticationEnabled(true);
    // Created before the screen opens, so that it catches the page view reported on load.
    rpdtest::PageViewRecorder pages;
    const auto screen = open();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->viewModel(), viewModel_) << "the coordinator hands the view model over";
    EXPECT_EQ(description(), "") << "empty until the first send succeeds";
    ASSERT_TRUE(waitForMessages(1));
    const auto first = wallet_.outbox().front();
    EXPECT_EQ(first.channel, "EMAIL");
    EXPECT_FALSE(first.resend) << "the first code on load";
    EXPECT_EQ(pages.pages(), std::vector<std::string>{kOneTimePassCode});

    const auto continueButton = button(kTRQRPDAccessibilityIDOTPButtonContinue);
    ASSERT_TRUE(continueButton);
    EXPECT_FALSE(continueButton->isEnabled());
    ASSERT_TRUE(shopper::type(kField, first.code));
    EXPECT_EQ(fieldText(), first.code);
    EXPECT_FALSE(continueButton->isEnabled()) << "until editing ends";
    ASSERT_TRUE(submit(first.code));

    ASSERT_TRUE(waitFor([&] { return top<TRQRPDPinOperationVC>() != nullptr; })) << "the PIN screen opens";
    EXPECT_EQ(stackSize(), 3u) << "the passcode screen stays under the PIN screen";
    EXPECT_TRUE(waitFor([&] { return fieldText() == ""; })) << "the field is emptied after the verification";
    // The first four digits enter the PIN and the second four confirm it.
    ASSERT_TRUE(pressPin("2580"));
    ASSERT_TRUE(pressPin("2580"));
    ASSERT_TRUE(waitFor([&] { return top<TRQRPDSelectPaymentVC>() != nullptr; })) << "select payment opens";
    const auto selectPayment = top<TRQRPDSelectPaymentVC>();
    ASSERT_TRUE(selectPayment->viewModel());
    EXPECT_EQ(selectPayment->viewModel()->secureToken(), token_);
    // The stack shrinks from 3 to 2: the express screen and select payment. Going back from there
    // cannot return to a used passcode.
    EXPECT_EQ(stackSize(), 2u) << "the passcode and PIN screens left at the push";
    EXPECT_EQ(wallet_.registeredPin(), "2580");
    EXPECT_TRUE(TRQRPDUtils::retrieveIsPinCreated());
    // The id given to the view model has replaced "stored-instance" from the set-up.
    EXPECT_EQ(TRQRPDUtils::retrieveMerchantInstanceId(), kInstance);
    EXPECT_EQ(TRQRPDUtils::retrieveMaskedUserName(), wallet_.account().maskedRecipient(true));
    const auto cards = TRQMerchantSDKContext::context().paymentCards();
    ASSERT_TRUE(cards);
    EXPECT_EQ(cards->size(), wallet_.account().cards.size());

    // The remote log heard of the calls, of no passcode, PIN or token.
    const auto events = trace.events();
    // Without this check the loop below would also pass if no event had been recorded at all.
    EXPECT_FALSE(events.empty());
    for (const auto& event : events) {
        const std::string text = event.information.dump();
        // The whole event is searched as text, so a secret is found under any key and at any
        // depth.
        for (const std::string& secret : {first.code, std::string("2580"), token_}) {
            EXPECT_EQ(text.find(secret), std::string::npos) << text;
        }
    }
}

TEST_F(TRQRPDOneTimePasscodeVCTest, WithoutPinAuthenticationSelectPaymentFollowsAtOnce) {
    // createPin is true by default here, but the feature flag is off. That is enough to skip the
    // PIN screen and its registration.
    open();
    ASSERT_TRUE(waitForMessages(1));
    ASSERT_TRUE(submit(*wallet_.lastPasscode()));
    ASSERT_TRUE(waitFor([&] { return top<TRQRPDSelectPaymentVC>() != nullptr; }));
    EXPECT_TRUE(wallet_.requests(WalletOperation::registerPin).empty());
}

TEST_F(TRQRPDOneTimePasscodeVCTest, AWrongCodeShowsTheWrongCodeTextAndUsedUpAttemptsLockTheInputAndLeadBack) {
    const auto screen = open();
    ASSERT_TRUE(waitForMessages(1));
    // The first refusal leaves the field and the resend button usable, and shows its text under
    // the field instead of in an alert.
    ASSERT_TRUE(submitRefused("000000"));
    ASSERT_TRUE(waitFor([&] { return fieldError() != ""; }));
    EXPECT_EQ(fieldError(), TRQUtils::localizedStringForKey("trq_rpd_err_invalid_otp"));
    EXPECT_TRUE(shopper::find<ui::TextField>(kField)->isEnabled());
    EXPECT_TRUE(button(kTRQRPDAccessibilityIDOTPButtonResendPasscode)->isEnabled());
    EXPECT_EQ(shopper::presentedAlert(), nullptr);

    // The wallet takes three wrong codes for one sent; the third voids it.
    ASSERT_TRUE(submitRefused("000000"));
    ASSERT_TRUE(submitRefused("000000"));
    ASSERT_TRUE(waitForAlert());
    const auto alert = shopper::presentedAlert();
    EXPECT_EQ(alert->alertTitle(), viewModel_->otpAttemptLimitAlertTitleText());
    EXPECT_EQ(alert->message(), "Too many wrong passcodes.");
    // Everything that could start another attempt is locked: the field, both send buttons and
    // Continue. The attempts label stays hidden because the alert already gives the message.
    EXPECT_FALSE(shopper::find<ui::TextField>(kField)->isEnabled());
    EXPECT_FALSE(button(kTRQRPDAccessibilityIDOTPButtonResendPasscode)->isEnabled());
    EXPECT_FALSE(button(kTRQRPDAccessibilityIDOTPButtonSendCodeToEmail)->isEnabled());
    EXPECT_FALSE(button(kTRQRPDAccessibilityIDOTPButtonContinue)->isEnabled());
    EXPECT_TRUE(shopper::find<ui::Label>(kTRQRPDAccessibilityIDOTPLabelMaxAttempts)->isHidden());
    EXPECT_EQ(fieldText(), "");
    EXPECT_FALSE(shopper::type(kField, "1")) << "a locked field takes nothing";

    // The shopper leaves by confirming the alert, which takes the stack from 2 back to 1.
    ASSERT_TRUE(shopper::tapAlertAction(viewModel_->okAlertButtonText()));
    ASSERT_TRUE(waitFor([&] { return stackSize() == 1; })) << "back to the first express screen";
}

TEST_F(TRQRPDOneTimePasscodeVCTest, ResendKeepsTheChannelAndTheOtherChannelSwapsTheButtons) {
    open();
    ASSERT_TRUE(waitForMessages(1));
    const std::string emailed = description();
    // The two placeholders are filled in order, first with the way of sending and then with the
    // masked recipient.
    EXPECT_EQ(emailed, "We e-mailed a code to " + wallet_.account().maskedRecipient(true) + ".");
    // Both buttons are held through the change of channel, so the later checks show that the same
    // buttons were given new titles.
    const auto resend = button(kTRQRPDAccessibilityIDOTPButtonResendPasscode);
    const auto other = button(kTRQRPDAccessibilityIDOTPButtonSendCodeToEmail);
    EXPECT_EQ(resend->displayedTitle(), viewModel_->emailMeAgainButtonText());
    EXPECT_EQ(other->displayedTitle(), viewModel_->textMeInsteadButtonText());

    ASSERT_TRUE(shopper::tap(kTRQRPDAccessibilityIDOTPButtonResendPasscode));
    ASSERT_TRUE(waitFor([&] { return wallet_.outbox().size() == 2; }));
    testsupport::drainMain();
    EXPECT_EQ(description(), emailed);
    EXPECT_EQ(resend->displayedTitle(), viewModel_->emailMeAgainButtonText()) << "the same channel changes no button";

    ASSERT_TRUE(shopper::tap(kTRQRPDAccessibilityIDOTPButtonSendCodeToEmail));
    // The channel changes once the send has succeeded, so this also waits for the wallet's answer.
    ASSERT_TRUE(waitFor([&] { return !viewModel_->isEmail(); }));
    EXPECT_EQ(description(), "We texted a code to " + wallet_.account().maskedRecipient(false) + ".");
    EXPECT_EQ(resend->displayedTitle(), viewModel_->textMeAgainButtonText());
    EXPECT_EQ(other->displayedTitle(), viewModel_->emailMeInsteadButtonText());
    ASSERT_TRUE(shopper::tap(kTRQRPDAccessibilityIDOTPButtonResendPasscode));
    // Four messages by now: the one on load, a resend, the switch to text and a resend there.
    ASSERT_TRUE(waitFor([&] { return wallet_.outbox().size() == 4; }));
    // If the action of the old channel were still attached, one tap would send two codes.
    EXPECT_EQ(resend->actionCount(ui::ControlEvents::TouchUpInside), 1u) << "the old actions went";

    std::vector<std::pair<std::string, bool>> sent;
    for (const auto& message : wallet_.outbox()) {
        sent.emplace_back(message.channel, message.resend);
    }
    // Only the code sent on load is not marked as a resend. The first text message is marked too,
    // although its channel is new.
    EXPECT_EQ(sent, (std::vector<std::pair<std::string, bool>>{
                        {"EMAIL", false}, {"EMAIL", true}, {"SMS", true}, {"SMS", true}}));

    // Takes the newest code from the outbox, the one sent last by text.
    ASSERT_TRUE(submit(wallet_.outbox().back().code));
    ASSERT_TRUE(waitFor([&] { return top<TRQRPDSelectPaymentVC>() != nullptr; }));
    EXPECT_FALSE(TRQRPDUtils::retrieveIsEmail()) << "the channel of the last successful send";
    EXPECT_EQ(TRQRPDUtils::retrieveMaskedUserName(), wallet_.account().maskedRecipient(false));
}

TEST_F(TRQRPDOneTimePasscodeVCTest, ARefusedPinRegistrationOffersToRetryOrToContinueWithoutAPin) {
    TRQRPDFeatureFlags::sharedInstance().setPinAuthenticationEnabled(true);
    // This outcome is set, not queued, so it holds for both registrations in this test.
    wallet_.setOutcome(WalletOperation::registerPin, WalletOutcome::failure("PIN_REJECTED", std::string("No PIN.")));
    // The flow that signs in to add a card is chosen to show that giving up on the PIN still leads
    // to select payment.
    open(true, true, TRQRPDSignInFlowType::signInToAddCard);
    ASSERT_TRUE(waitForMessages(1));
    ASSERT_TRUE(submit(*wallet_.lastPasscode()));
    ASSERT_TRUE(waitFor([&] { return top<TRQRPDPinOperationVC>() != nullptr; }));
    // Held across the retry, so the check below looks at the same PIN screen.
    const auto pin = top<TRQRPDPinOperationVC>();
    ASSERT_TRUE(pressPin("2580"));
    ASSERT_TRUE(pressPin("2580"));
    ASSERT_TRUE(waitForAlert());
    auto alert = shopper::presentedAlert();
    EXPECT_EQ(alert->alertTitle(), viewModel_->retryErrorTitle());
    EXPECT_EQ(alert->message(), viewModel_->pinLockText());
    EXPECT_EQ(alert->actionTitles(),
              (std::vector<std::string>{viewModel_->retryButtonTitle(), viewModel_->continueButtonText()}));

    ASSERT_TRUE(shopper::tapAlertAction(viewModel_->retryButtonTitle()));
    testsupport::drainMain();
    // The screen is back at the first entry, so a full pair of entries is needed again. A
    // different PIN is used to show that the old one is not kept.
    EXPECT_FALSE(pin->isConfirmingPin()) << "PIN creation starts over";
    ASSERT_TRUE(pressPin("1357"));
    ASSERT_TRUE(pressPin("1357"));
    ASSERT_TRUE(waitForAlert());
    ASSERT_TRUE(shopper::tapAlertAction(viewModel_->continueButtonText()));
    ASSERT_TRUE(waitFor([&] { return top<TRQRPDSelectPaymentVC>() != nullptr; })) << "select payment, not add card";
    // One request for each completed pair of entries, and none for choosing to continue without a
    // PIN.
    EXPECT_EQ(wallet_.requests(WalletOperation::registerPin).size(), 2u);
    EXPECT_FALSE(TRQRPDUtils::retrieveIsPinCreated());
}

TEST_F(TRQRPDOneTimePasscodeVCTest, PasscodeEndpointsThatAreNotHttpsAreNeverCalled) {
    wallet_.updateAccount([](sandbox::WalletAccount& account) { account.secureEndpoints = false; });
    // The endpoints were handed over in the constructor, so they must be handed over again after
    // the account has changed.
    setWalletEndpoints(wallet_.walletServerEndpoints());
    open();
    ASSERT_TRUE(waitForAlert()) << "the send fails locally";
    // The alert alone could also come from a refusal by the wallet. That no request was recorded
    // shows that the call was stopped before it was sent.
    EXPECT_TRUE(wallet_.requests(WalletOperation::sendOTP).empty());
    EXPECT_TRUE(wallet_.outbox().empty());
    EXPECT_EQ(description(), "") << "stays empty after a failed first send";
}

TEST_F(TRQRPDOneTimePasscodeVCTest, TheFieldTakesDigitsOnlyCutToThePasscodeLength) {
    const auto screen = open();
    ASSERT_TRUE(screen);
    const auto field = shopper::find<ui::TextField>(kField);
    ASSERT_TRUE(field);
    ASSERT_TRUE(shopper::type(kField, "12"));
    // The last one, "3a", starts with a valid digit. It is refused as a whole, so the field does
    // not pick the digits out of a mixed edit.
    for (const char* refused : {"a", " ", "-", "3a"}) {
        SCOPED_TRACE(refused);
        field->insertText(refused);
        EXPECT_EQ(field->text(), "12") << "the whole edit is refused";
    }
    // "12" and the seven pasted digits make nine, and the text is cut after the sixth: "123456".
    field->paste("3456789");
    EXPECT_EQ(field->text(), "123456") << "an insertion keeps the first six digits";
    // Selects "12" at the start. Replacing it with "99" gives "99" and "3456", six digits again,
    // so the last ones are kept.
    field->setSelectedRange({0, 2});
    field->insertText("99");
    EXPECT_EQ(field->text(), "993456") << "a replaced selection is not cut";
    // Deleting is allowed and takes away the last digit: "993456" becomes "99345".
    field->deleteBackward();
    EXPECT_EQ(field->text(), "99345");
    // Locked while it still has the keyboard: nothing more goes in.
    ASSERT_TRUE(field->isFirstResponder());
    // The lock refuses input at once, but the text is emptied on a later turn of the main loop.
    // Hence "99345" is still read before the drain and an empty text after it.
    screen->disablePasswordField();
    field->insertText("1");
    EXPECT_EQ(field->text(), "99345");
    testsupport::drainMain();
    EXPECT_EQ(field->text(), "") << "the lock empties the field";

    // Each element has its own identifier.
    for (const char* identifier :
         {kTRQRPDAccessibilityIDOTPLabelTitle, kTRQRPDAccessibilityIDOTPLabelDescription,
          kTRQRPDAccessibilityIDOTPButtonContinue, kTRQRPDAccessibilityIDOTPButtonResendPasscode,
          kTRQRPDAccessibilityIDOTPButtonSendCodeToEmail, kTRQRPDAccessibilityIDOTPLabelMaxAttempts}) {
        EXPECT_TRUE(shopper::find(identifier)) << identifier;
    }
    // The two send buttons must be separate views, since the tests and the screen address them by
    // identifier.
    EXPECT_NE(button(kTRQRPDAccessibilityIDOTPButtonResendPasscode),
              button(kTRQRPDAccessibilityIDOTPButtonSendCodeToEmail));
}

TEST_F(TRQRPDOneTimePasscodeVCTest, SendFailuresReactByTheWalletsCode) {
    // A used-up token shows the attempts message and locks, with no alert.
    wallet_.enqueueOutcome(WalletOperation::sendOTP,
                           WalletOutcome::failure("SECURE_TOKEN_USAGE_EXCEED", std::string("Used up.")));
    // The failure is queued before the screen opens, because the first send goes out on load.
    open();
    ASSERT_TRUE(waitFor([&] { return !wallet_.requests(WalletOperation::sendOTP).empty(); }));
    ASSERT_TRUE(
        waitFor([&] { return !shopper::find<ui::Label>(kTRQRPDAccessibilityIDOTPLabelMaxAttempts)->isHidden(); }));
    EXPECT_FALSE(button(kTRQRPDAccessibilityIDOTPButtonResendPasscode)->isEnabled());
    EXPECT_FALSE(shopper::find<ui::TextField>(kField)->isEnabled());
    // Drains the main loop so that an alert still queued would be up before its absence is
    // checked.
    testsupport::drainMain();
    EXPECT_EQ(shopper::presentedAlert(), nullptr);
}

TEST_F(TRQRPDOneTimePasscodeVCTest, AnInvalidTokenOnSendLeadsBackAndAnyOtherErrorOnlyTellsTheShopper) {
    // Queued outcomes are used in order: this one answers the send on load, the next one answers
    // the resend.
    wallet_.enqueueOutcome(WalletOperation::sendOTP, WalletOutcome::failure("SOMETHING_ELSE", std::string("Not now.")));
    wallet_.enqueueOutcome(WalletOperation::sendOTP,
                           WalletOutcome::failure("INVALID_SECURE_TOKEN", std::string("Token gone.")));
    open();
    ASSERT_TRUE(waitForAlert());
    EXPECT_EQ(shopper::presentedAlert()->message(), "Not now.");
    ASSERT_TRUE(shopper::tapAlertAction(TRQUtils::localizedStringForKey("trq_rpd_btn_alert_ok")));
    testsupport::drainMain();
    // An unknown error code leaves the shopper on the passcode screen with resend still enabled,
    // which the second half of the test needs.
    EXPECT_EQ(stackSize(), 2u) << "the shopper stays";
    EXPECT_TRUE(button(kTRQRPDAccessibilityIDOTPButtonResendPasscode)->isEnabled());

    ASSERT_TRUE(shopper::tap(kTRQRPDAccessibilityIDOTPButtonResendPasscode));
    ASSERT_TRUE(waitForAlert());
    EXPECT_EQ(shopper::presentedAlert()->alertTitle(), viewModel_->alertErrorTitle());
    EXPECT_EQ(shopper::presentedAlert()->message(), "Token gone.");
    // An invalid token cannot be used any further, so confirming this alert pops back to the
    // express screen, unlike the one before.
    ASSERT_TRUE(shopper::tapAlertAction(viewModel_->okAlertButtonText()));
    ASSERT_TRUE(waitFor([&] { return stackSize() == 1; }));
}

TEST_F(TRQRPDOneTimePasscodeVCTest, VerificationFailuresShowTheMessageOrLeadBackWithAnInvalidToken) {
    // Both submissions below use the code that was really sent, so the refusals come from these
    // queued outcomes and not from a wrong code.
    wallet_.enqueueOutcome(WalletOperation::verifyOTP,
                           WalletOutcome::failure("SOMETHING_ELSE", std::string("Try again later.")));
    wallet_.enqueueOutcome(WalletOperation::verifyOTP,
                           WalletOutcome::failure("INVALID_SECURE_TOKEN", std::string("Token gone.")));
    open();
    ASSERT_TRUE(waitForMessages(1));
    ASSERT_TRUE(submitRefused(*wallet_.lastPasscode()));
    // The wallet's own message is shown here, whereas a wrong code gets the localized text.
    EXPECT_EQ(fieldError(), "Try again later.") << "under the field";
    EXPECT_EQ(shopper::presentedAlert(), nullptr);

    // The field takes the code again after the first failure, and this time the refusal raises an
    // alert that leads back.
    ASSERT_TRUE(submitRefused(*wallet_.lastPasscode()));
    ASSERT_TRUE(waitForAlert());
    EXPECT_EQ(shopper::presentedAlert()->alertTitle(), viewModel_->alertErrorTitle());
    EXPECT_EQ(shopper::presentedAlert()->message(), "Token gone.");
    ASSERT_TRUE(shopper::tapAlertAction(viewModel_->okAlertButtonText()));
    ASSERT_TRUE(waitFor([&] { return stackSize() == 1; }));
}

TEST_F(TRQRPDOneTimePasscodeVCTest, APinRegistrationWithAUsedUpTokenLeadsBackAndWithoutAConnectionOnlyTellsTheShopper) {
    TRQRPDFeatureFlags::sharedInstance().setPinAuthenticationEnabled(true);
    // The first registration loses its connection and the second is refused because the token is
    // used up, in that order.
    wallet_.enqueueOutcome(WalletOperation::registerPin, WalletOutcome::resetConnection());
    wallet_.enqueueOutcome(WalletOperation::registerPin,
                           WalletOutcome::failure("SECURE_TOKEN_USAGE_EXCEED", std::string("Used up.")));
    open();
    ASSERT_TRUE(waitForMessages(1));
    ASSERT_TRUE(submit(*wallet_.lastPasscode()));
    ASSERT_TRUE(waitFor([&] { return top<TRQRPDPinOperationVC>() != nullptr; }));
    ASSERT_TRUE(pressPin("2580"));
    ASSERT_TRUE(pressPin("2580"));
    ASSERT_TRUE(waitForAlert());
    EXPECT_EQ(shopper::presentedAlert()->alertTitle(), TRQUtils::localizedStringForKey("trq_rpd_alert_error_title"))
        << "no connection: an error alert";
    ASSERT_TRUE(shopper::tapAlertAction(TRQUtils::localizedStringForKey("trq_rpd_btn_alert_ok")));
    testsupport::drainMain();
    // A lost connection says nothing about the token, so the shopper can try again on the same PIN
    // screen.
    EXPECT_TRUE(top<TRQRPDPinOperationVC>()) << "the PIN screen stays";

    // The PIN has to be entered and confirmed once more before the second registration is sent.
    ASSERT_TRUE(pressPin("2580"));
    ASSERT_TRUE(pressPin("2580"));
    ASSERT_TRUE(waitForAlert());
    EXPECT_EQ(shopper::presentedAlert()->message(), "Used up.");
    ASSERT_TRUE(shopper::tapAlertAction(viewModel_->okAlertButtonText()));
    // From the PIN screen this drops two screens at once, from a stack of 3 to 1.
    ASSERT_TRUE(waitFor([&] { return stackSize() == 1; })) << "back to the first express screen";
    // Neither registration succeeded, so no PIN may be remembered as created.
    EXPECT_FALSE(TRQRPDUtils::retrieveIsPinCreated());
}

}  // namespace
