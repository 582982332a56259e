// The sign-in screen driven as a shopper drives it, against the sandbox
// wallet server on loopback: typing into the e-mail-or-mobile and password
// fields, the messages when editing ends, Continue, the country picker, the
// legal prompt's loop, the wallet's failures, the remembered user with the
// change button and the wallet-selector link.
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInVC.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TRQMerchant/Checkout/UserInterface/TRQWindow.h"
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/Model/TRQRPDWallet.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentManager.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDNavigation.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDAttributedTextView.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDButton.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDCountryInputFieldView.h"
#include "TRQMerchant/RPD/UserInterface/LegalContent/TRQRPDLegalContentVC.h"
#include "TRQMerchant/RPD/UserInterface/OneTimePasscode/TRQRPDOneTimePasscodeConstants.h"
#include "TRQMerchant/RPD/UserInterface/OneTimePasscode/TRQRPDOneTimePasscodeVC.h"
#include "TRQMerchant/RPD/UserInterface/PinOperation/TRQRPDPinOperationConstants.h"
#include "TRQMerchant/RPD/UserInterface/PinOperation/TRQRPDPinOperationVC.h"
#include "TRQMerchant/RPD/UserInterface/SelectPayment/TRQRPDSelectPaymentVC.h"
#include "TRQMerchant/RPD/UserInterface/SelectPayment/TRQRPDSelectPaymentVM.h"
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInConstants.h"
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInFeatureVM.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDCountry.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDFeatureFlags.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/SupportingComponents/Persistence/TRQWalletPreferenceStore.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "TRVCore/Analytics/TRVAnalyticsManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TextField.h"
#include "sandbox/WalletServer.h"
#include "tests/TRQMerchant/RPD/RPDService/LegalContentCache.h"
#include "tests/TRQMerchant/RPD/RPDService/WalletServiceFixture.h"
#include "tests/TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDScreenTestSupport.h"
#include "tests/support/RunLoopHelpers.h"
#include "tests/support/ShopperSteps.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/TestPKI.h"

namespace {

namespace ui = platform::ui;
namespace shopper = testsupport::shopper;
using nlohmann::json;
using sandbox::WalletOperation;
using sandbox::WalletOutcome;

// Each identifier starts with the kind of part and ends with the name of its input field, so a
// text box and its message share an ending. They have to match what the screen assigns, since the
// look-ups below go by the whole string.
constexpr const char* kEmailField = "TextField_InputView_SignIn_EmailOrMobile";
constexpr const char* kEmailMessage = "Label_InputView_SignIn_EmailOrMobile";
constexpr const char* kPasswordField = "TextField_InputView_SignIn_Password";
constexpr const char* kPasswordMessage = "Label_InputView_SignIn_Password";
constexpr const char* kCountrySelector = "TextField_CI_InputView_SignIn_EmailOrMobile";
constexpr const char* kPencil = "ButtonRight_InputView_SignIn_EmailOrMobile";
// The text is also searched for in the recorded analytics and traces, so it should not occur there
// for any other reason.
constexpr const char* kPassword = "Secret#123";

// Expected texts come from the same string table as the screen's, so a changed wording does not
// break the tests.
std::string text(const char* key) { return TRQUtils::localizedStringForKey(key); }

// The nested pairs form a dictionary, for instance name "US" with phoneProperties holding
// countryCode "+1" and the pattern a number must match.
std::shared_ptr<TRQRPDCountry> country(const char* name, const char* dialCode, const char* pattern) {
    return TRQRPDCountry::initWithDictionary(
        {{"name", name}, {"phoneProperties", {{"countryCode", dialCode}, {"regex", pattern}}}});
}

// Keeps the analytics actions posted while it lives.
class ActionRecorder {
public:
    // The observer captures `this`, so the recorder must stay where it is for as long as it is
    // registered. The whole user info is kept as text, which lets a test search it for a value
    // under any key.
    ActionRecorder() {
        token_ = platform::NotificationCenter::defaultCenter().addObserver(
            kCoreTrackActionNotification, nullptr, nullptr,
            [this](const platform::Notification& note) { actions.push_back(note.userInfo.dump()); });
    }
    // The destructor body runs before the members go, so no notification can reach `actions` once
    // it is destroyed.
    ~ActionRecorder() { platform::NotificationCenter::defaultCenter().removeObserver(token_); }
    // A copy would hold the same token and remove the observer while the original still counts on
    // it.
    ActionRecorder(const ActionRecorder&) = delete;
    ActionRecorder& operator=(const ActionRecorder&) = delete;

    std::vector<std::string> actions;

private:
    platform::NotificationCenter::ObserverToken token_;
};

// The sandbox wallet as the wallet host, the express countries US (the
// merchant's, ten digits) and GB, a coordinator of its own over a key SDK
// window, an empty legal cache on a real client, and the analytics posted.
class SignInScreenTest : public trqtest::WalletServiceFixture {
protected:
    // The initializers read the shared countries and legal services before the body replaces them;
    // the destructor writes them back.
    SignInScreenTest()
        : previousCountries_(TRQMerchantSDKContext::context().rpdSupportedCountries()),
          previousLegalServices_(TRQRPDLegalContentManager::sharedManager().serviceCoordinator()) {
        // Work left on the main queue by an earlier test has to run before the resets, or it could
        // change the fresh state afterwards.
        testsupport::drainMain();
        ui::Application::shared().resetForTesting();
        ui::Keyboard::shared().resetForTesting();
        TRQRPDNavigation::registerStoryboards();
        setWalletHost(wallet_.hostAndPort());
        // The change (pencil) image of the library's bundle.
        std::filesystem::copy_file(testsupport::resourceBundlePath() / "ic_mode_edit.png",
                                   platform::Bundle::libraryBundle()->path() / "ic_mode_edit.png");
        // The countries are set before the context is cleared and outlast it: the country picker
        // of a later test still offers both.
        TRQMerchantSDKContext::context().setRpdSupportedCountries({us_, gb_});
        TRQMerchantSDKContext::clearContext();
        TRQRPDFeatureFlags::sharedInstance().setupDefaultConfiguration();
        TRQRPDServiceContext::context().setPreferredLocale(platform::Locale("en_US"));
        // Neither a coordinator nor cached content from an earlier test may answer a legal look-up
        // here, so both are dropped.
        TRQRPDLegalContentManager::sharedManager().setServiceCoordinator(nullptr);
        trqtest::emptyLegalContentCache();
        TRQRPDUtils::persistMerchantInstanceId(std::string("stored-instance"));
        sdkWindow_ = TRQWindow::create(ui::Screen::main().bounds());
        sdkWindow_->makeKeyAndVisible();
        // The coordinator shows its screens in this window, which is also where top() and stack()
        // look for them.
        navigation_->setUpWindow(sdkWindow_);
    }
    ~SignInScreenTest() override {
        // Callbacks still queued run first, while the window, the coordinator and the server they
        // may use exist.
        testsupport::drainMain();
        // Recorded view models hold the coordinator: let both go.
        navigation_->clearRequestedScreens();
        // The window and its screens go before the server stops, and the drain between the two
        // runs whatever their release has queued.
        sdkWindow_.reset();
        testsupport::drainMain();
        wallet_.stop();
        ui::Keyboard::shared().resetForTesting();
        trqtest::emptyLegalContentCache();
        TRQRPDLegalContentManager::sharedManager().setServiceCoordinator(previousLegalServices_);
        TRQMerchantSDKContext::context().setRpdSupportedCountries(previousCountries_);
        TRQMerchantSDKContext::clearContext();
        // One test turns this mode on in the shared service context; left on, it would hide the
        // wallet-selector link from the tests that follow.
        TRQRPDServiceContext::context().setIsAddFendrelPaymentMethod(false);
        TRQRPDFeatureFlags::sharedInstance().setupDefaultConfiguration();
    }

    std::shared_ptr<TRQRPDSignInFeatureVM> newViewModel(
        TRQRPDSignInFlowType flowType = TRQRPDSignInFlowType::newSignIn) {
        // The last argument asks for a PIN to be created, and the null user leaves the view model
        // with an empty detail.
        auto viewModel = TRQRPDSignInFeatureVM::initWithSignInFlowType(flowType, nullptr, true);
        viewModel->setFlowCoordinator(navigation_);
        return viewModel;
    }
    // Screen 4 as the new root, as the checkout opens it.
    std::shared_ptr<TRQRPDSignInVC> open(std::shared_ptr<TRQRPDSignInFeatureVM> viewModel) {
        // The view model is moved in, so a test that wants to look at it later keeps a pointer of
        // its own. The result is null when another screen came out on top, which is why the tests
        // assert it first.
        navigation_->showScreen(4, std::move(viewModel));
        testsupport::drainMain();
        return top<TRQRPDSignInVC>();
    }
    template <class T>
    std::shared_ptr<T> top() const {
        // A missing root and a top screen of another type both give null, so the tests also use
        // this to ask which screen is showing.
        const auto root = std::dynamic_pointer_cast<ui::NavigationController>(sdkWindow_->rootViewController());
        return root ? std::dynamic_pointer_cast<T>(root->topViewController()) : nullptr;
    }

    std::string fieldText(const char* identifier) const {
        const auto field = shopper::find<ui::TextField>(identifier);
        // A field that is not found reads "<no field>" and not "", so a check for an emptied field
        // cannot pass because the field is gone.
        return field ? field->text() : "<no field>";
    }
    std::string message(const char* identifier) const {
        const auto label = shopper::find<ui::Label>(identifier);
        return label ? label->text() : "<no label>";
    }
    bool continueEnabled() const {
        const auto button = shopper::find<TRQRPDButton>(kTRQRPDAccessibilityIDSignInButtonContinue);
        return button && button->isEnabled();
    }
    // The shopper types the address (or number) and the password and taps
    // outside the fields.
    void typeCredentials(const std::string& user, const std::string& password = kPassword) {
        // Typing into the password field ends the editing of the first one, and endEditing ends
        // that of the second, so both inputs have been checked on return. Text is added to what a
        // field already holds; a test that calls this again clears the address first.
        ASSERT_TRUE(shopper::type(kEmailField, user));
        ASSERT_TRUE(shopper::type(kPasswordField, password));
        ASSERT_TRUE(shopper::endEditing(kPasswordField));
    }
    // Lets answers in flight arrive and the main queue settle.
    static void settle() {
        // The condition is never true, so this waits the full 300 ms. Checks that something did
        // not happen, or happened only once, need that time for a late answer to show up.
        testsupport::waitOnMain([] { return false; }, std::chrono::milliseconds(300));
        testsupport::drainMain();
    }
    // The scenes of the express stack, bottom first.
    std::vector<std::string> stack() const {
        return rpdtest::sceneStack(
            std::dynamic_pointer_cast<ui::NavigationController>(sdkWindow_->rootViewController()).get());
    }
    // How often the passcode screen (screen 3) is on the stack.
    long passcodeScreens() const {
        // The whole stack is counted and not just its top, so a passcode screen opened twice is
        // noticed.
        const auto scenes = stack();
        return std::count(scenes.begin(), scenes.end(), std::string("TRQRPDOneTimePasscodeVC"));
    }
    bool webCheckoutRequested() const {
        // This reads the requests the coordinator recorded, not the stack, so a request for screen
        // 5 counts whatever the window shows.
        const auto screens = navigation_->requestedScreens();
        return std::any_of(screens.begin(), screens.end(), [](const auto& each) { return each.screen == 5; });
    }
    // Taps Continue and waits for the wallet's answer and what follows it.
    bool continueAndWait(const TRQRPDSignInVC& screen) {
        // A disabled or missing button gives false at once. Otherwise the wait relies on the tap
        // having marked the sign-in as in progress, and the result is false if the mark is still
        // there after ten seconds.
        if (!shopper::tap(kTRQRPDAccessibilityIDSignInButtonContinue)) {
            return false;
        }
        const bool answered = testsupport::waitOnMain([&] { return !screen.viewModel()->isSignInInProgress(); },
                                                      std::chrono::seconds(10));
        settle();
        return answered;
    }

    // Members are destroyed in reverse order, so the server, declared first here, outlives the
    // coordinator and the recorders below.
    sandbox::WalletServer wallet_{testsupport::testPKI().serverCredentials(),
                                  testsupport::testPKI().walletEncryption()};
    std::shared_ptr<TRQRPDCountry> us_ = country("US", "+1", "^[0-9]{10}$");
    // A GB number has ten digits as well but must start with 7: "5550101234" fits the US pattern
    // and fails this one on its first digit.
    std::shared_ptr<TRQRPDCountry> gb_ = country("GB", "+44", "^7[0-9]{9}$");
    std::shared_ptr<TRQRPDNavigation> navigation_ = std::make_shared<TRQRPDNavigation>();
    std::shared_ptr<TRQWindow> sdkWindow_;
    // Both recorders are members, so they listen before the constructor body runs and go on until
    // the destructor body has finished.
    rpdtest::PageViewRecorder pageViews_;
    ActionRecorder actions_;

private:
    TRQMerchantSDKContext::Countries previousCountries_;
    std::shared_ptr<TRQRPDServicesProtocol> previousLegalServices_;
};

TEST_F(SignInScreenTest, TheScreenShowsItsTextsAndContinueWaitsForValidInput) {
    const auto screen = open(newViewModel());
    ASSERT_TRUE(screen);
    EXPECT_EQ(pageViews_.pages(), std::vector<std::string>{kSignInName});
    EXPECT_EQ(screen->navigationItem()->title(), text("trq_rpd_welcome_title"));
    EXPECT_EQ(shopper::find<ui::Label>(kTRQRPDAccessibilityIDSignInLabelSignInTitle)->text(),
              text("trq_rpd_signin_title"));
    EXPECT_EQ(shopper::find<ui::TextField>(kEmailField)->placeholder(), text("trq_rpd_welcome_textfield_placeholder"));
    EXPECT_TRUE(shopper::find<ui::TextField>(kPasswordField)->isSecureTextEntry());
    EXPECT_FALSE(continueEnabled());
    EXPECT_FALSE(shopper::tap(kTRQRPDAccessibilityIDSignInButtonContinue)) << "disabled";

    // The blanks stay while the shopper types and go when editing ends. The address is incomplete
    // on purpose, so that its message appears as soon as the password field takes over.
    ASSERT_TRUE(shopper::type(kEmailField, "  jane.doe@"));
    EXPECT_EQ(message(kEmailMessage), "") << "no message while typing";
    ASSERT_TRUE(shopper::type(kPasswordField, kPassword));  // ends the address's editing
    EXPECT_EQ(fieldText(kEmailField), "jane.doe@") << "trimmed";
    EXPECT_NE(message(kEmailMessage), "");
    ASSERT_TRUE(shopper::endEditing(kPasswordField));
    // The password is valid by now, so it is the address alone that holds Continue back.
    EXPECT_FALSE(continueEnabled());

    ASSERT_TRUE(shopper::type(kEmailField, "example.com  "));
    EXPECT_FALSE(continueEnabled()) << "editing again disables Continue";
    ASSERT_TRUE(shopper::endEditing(kEmailField));
    EXPECT_EQ(fieldText(kEmailField), "jane.doe@example.com");
    EXPECT_EQ(message(kEmailMessage), "");
    EXPECT_EQ(message(kPasswordMessage), "");
    EXPECT_TRUE(continueEnabled());
    EXPECT_FALSE(screen->inputFieldEmailOrMobile()->isUserInputMobile());
}

TEST_F(SignInScreenTest, ADoubleTapOnContinueSignsInOnceAndAsksForThePasscodeScreenOnce) {
    const auto screen = open(newViewModel());
    ASSERT_TRUE(screen);
    typeCredentials("jane.doe@example.com");
    ASSERT_TRUE(continueEnabled());
    ASSERT_TRUE(shopper::tap(kTRQRPDAccessibilityIDSignInButtonContinue));
    // The button takes the second tap too, so the single request counted below is not owed to a
    // disabled button.
    ASSERT_TRUE(shopper::tap(kTRQRPDAccessibilityIDSignInButtonContinue)) << "still enabled while the call runs";
    // The wait ends at the first passcode screen; the settling after it gives a second one time to
    // appear before they are counted.
    ASSERT_TRUE(testsupport::waitOnMain([&] { return passcodeScreens() > 0; }, std::chrono::seconds(10)));
    settle();

    EXPECT_EQ(wallet_.requests(WalletOperation::signIn).size(), 1u);
    EXPECT_EQ(passcodeScreens(), 1);
    EXPECT_EQ(stack().front(), kTRQRPDSignInIdentifier) << "the root stays under it";
    // The passcode screen now covers this one.
    EXPECT_EQ(screen->inputFieldPassword()->textField()->text(), "") << "emptied after the answer";
    // Asked through the screen's own pointers, since the sign-in screen is no longer the one on
    // top.
    EXPECT_FALSE(screen->btnContinue()->isEnabled());
    EXPECT_FALSE(shopper::presentedAlert());

    // Without this check the loop below would pass on an empty list and prove nothing about the
    // password.
    ASSERT_FALSE(actions_.actions.empty());
    for (const auto& action : actions_.actions) {
        EXPECT_EQ(action.find(kPassword), std::string::npos) << action;
    }
    for (const auto& event : trace.events()) {
        EXPECT_EQ(event.information.dump().find(kPassword), std::string::npos);
    }
}

TEST_F(SignInScreenTest, DigitsSwitchToMobileModeAndTheNumberIsCheckedForTheCountryChosenInThePicker) {
    const auto screen = open(newViewModel());
    ASSERT_TRUE(screen);
    const auto field = screen->inputFieldEmailOrMobile();
    // The mode follows each change of the text: "555" is a number, "555+" is not, and deleting the
    // plus sign makes it one again. The next seven digits complete "5550101234".
    ASSERT_TRUE(shopper::type(kEmailField, "555"));
    EXPECT_TRUE(field->isUserInputMobile()) << "while typing";
    ASSERT_TRUE(shopper::type(kEmailField, "+"));
    EXPECT_FALSE(field->isUserInputMobile()) << "a plus sign is not a number";
    ASSERT_TRUE(shopper::find<ui::TextField>(kEmailField)->tapDeleteKey());
    ASSERT_TRUE(shopper::type(kEmailField, "0101234"));
    EXPECT_TRUE(field->isUserInputMobile());

    // The shopper opens the selector, turns the picker to GB and taps Done.
    ASSERT_TRUE(shopper::tap(kCountrySelector));
    // The rows follow the order in which the fixture set the countries, so row 1 is GB and row 0
    // is US.
    ASSERT_TRUE(field->pickerView()->spinToRow(1, 0));
    ASSERT_TRUE(field->toolbar()->viewForItem(1)->simulateTouch());
    testsupport::drainMain();
    // The pointers are compared: the field hands out the very country object that the context was
    // given.
    EXPECT_EQ(field->selectedCountry(), gb_);
    ASSERT_TRUE(shopper::type(kPasswordField, kPassword));
    ASSERT_TRUE(shopper::endEditing(kPasswordField));
    EXPECT_NE(message(kEmailMessage), "") << "not a GB number";
    EXPECT_FALSE(continueEnabled());

    ASSERT_TRUE(shopper::tap(kCountrySelector));
    ASSERT_TRUE(field->pickerView()->spinToRow(0, 0));
    ASSERT_TRUE(field->toolbar()->viewForItem(1)->simulateTouch());
    testsupport::drainMain();
    // The result is dropped on purpose, as it does not matter here whether the address field was
    // still being edited.
    ASSERT_TRUE(shopper::endEditing(kEmailField) || true);
    // Typing nothing moves the editing to the password field and leaves its text alone, so
    // "Secret#123" is still there for Continue.
    ASSERT_TRUE(shopper::type(kPasswordField, ""));
    ASSERT_TRUE(shopper::endEditing(kPasswordField));
    EXPECT_EQ(message(kEmailMessage), "");
    ASSERT_TRUE(continueEnabled());

    ASSERT_TRUE(continueAndWait(*screen));
    ASSERT_EQ(passcodeScreens(), 1);
    const auto sent = wallet_.lastRequest(WalletOperation::signIn);
    ASSERT_TRUE(sent && sent->body);
    const auto& user = (*sent->body)["userDetails"];
    // A number replaces the e-mail address in the request instead of joining it. The country code
    // is sent as name and dial code together, so "US" and "+1" become "US+1".
    EXPECT_FALSE(user.contains("email"));
    EXPECT_EQ(user["phoneDetails"]["phoneNumber"], "5550101234");
    EXPECT_EQ(user["phoneDetails"]["countryCode"], "US+1");
    EXPECT_EQ(TRQMerchantSDKContext::context().userSelectedCountry(), us_) << "remembered for the next screens";
}

TEST_F(SignInScreenTest, WithoutAMerchantCountryAnAddressWorksAndANumberGetsItsMessage) {
    // This takes away the fixture's countries before the screen opens, so there is no pattern a
    // number could be checked against.
    TRQMerchantSDKContext::context().setRpdSupportedCountries({});
    TRQMerchantSDKContext::clearContext();
    const auto screen = open(newViewModel());
    ASSERT_TRUE(screen);
    // The same number is accepted in the test above for the US; here only the missing country
    // makes it fail.
    typeCredentials("5550101234");
    EXPECT_NE(message(kEmailMessage), "");
    EXPECT_FALSE(continueEnabled());
    // Anything pasted: spaces, other scripts, signs.
    for (const char* pasted : {" \t ", "\xE2\x80\x8B", "(555) 010-1234",
                               "jane\xC2\xA0"
                               "doe@example.com"}) {
        // The last text is written as two literals because a hex escape takes in every hex digit
        // after it, and the "d" of "doe" is one.
        SCOPED_TRACE(pasted);
        // Cleared directly, because typing would only add to the text of the round before.
        shopper::find<ui::TextField>(kEmailField)->setText("");
        ASSERT_TRUE(shopper::type(kEmailField, pasted));
        ASSERT_TRUE(shopper::endEditing(kEmailField));
        EXPECT_FALSE(continueEnabled());
    }
    shopper::find<ui::TextField>(kEmailField)->setText("");
    ASSERT_TRUE(shopper::type(kEmailField, "jane.doe@example.com"));
    ASSERT_TRUE(shopper::endEditing(kEmailField));
    EXPECT_EQ(message(kEmailMessage), "");
    // The password typed at the start still counts, as a rejected address does not empty it.
    EXPECT_TRUE(continueEnabled());
}

TEST_F(SignInScreenTest, AWalletFailureShowsTheWalletsMessageExceptForALockedAccount) {
    const struct {
        const char* code;
        bool alert;
    } cases[] = {{"AUTH_INVALID_CREDENTIALS", true}, {"AUTH_ACCOUNT_LOCKED", false}, {"RPD_SERVER_ERROR", true}};
    const auto screen = open(newViewModel());
    ASSERT_TRUE(screen);
    // All the rounds use one screen, which also shows that a shopper can try again after each
    // failure.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // One outcome is queued for the one request this round sends, so the next round starts
        // with its own.
        wallet_.enqueueOutcome(WalletOperation::signIn, WalletOutcome::failure(c.code, "The wallet says no."));
        shopper::find<ui::TextField>(kEmailField)->setText("");
        typeCredentials("jane.doe@example.com");
        ASSERT_TRUE(continueEnabled());
        ASSERT_TRUE(shopper::tap(kTRQRPDAccessibilityIDSignInButtonContinue));
        ASSERT_TRUE(testsupport::waitOnMain([&] { return !screen->viewModel()->isSignInInProgress(); },
                                            std::chrono::seconds(10)));
        settle();
        EXPECT_EQ(fieldText(kPasswordField), "");
        EXPECT_FALSE(continueEnabled());
        const auto alert = shopper::presentedAlert();
        if (c.alert) {
            ASSERT_TRUE(alert);
            EXPECT_EQ(alert->alertTitle(), text("trq_rpd_alert_error_title"));
            EXPECT_EQ(alert->message(), "The wallet says no.");
            ASSERT_TRUE(shopper::tapAlertAction(text("trq_rpd_btn_alert_ok")));
        } else {
            // A locked account may bring up an alert of another kind, so only the wallet's text is
            // ruled out. An alert that is there gets closed, or it would still be showing in the
            // next round.
            EXPECT_FALSE(alert && alert->message() == "The wallet says no.") << "the account notice speaks instead";
            if (alert) {
                ASSERT_TRUE(shopper::tapAlertAction(alert->actionTitles().front()));
            }
        }
        EXPECT_EQ(passcodeScreens(), 0);
    }
}

TEST_F(SignInScreenTest, TheLegalPromptComesBackAfterADocumentAndAfterNoAndAcceptingUpdatesTheTerms) {
    // The wallet is told that the shopper accepted terms "2.0", while "3.0" is current, as the
    // last check shows. That gap is what brings up the prompt after a sign-in that otherwise
    // succeeds.
    wallet_.setAcceptedLegalVersions("2.0", "2.1");
    const auto screen = open(newViewModel());
    ASSERT_TRUE(screen);
    typeCredentials("jane.doe@example.com");
    ASSERT_TRUE(continueAndWait(*screen));
    const auto terms = text("trq_rpd_legalContent_termsConditions_title");
    auto alert = shopper::presentedAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle(), text("trq_rpd_new_terms_conditions_title"));
    EXPECT_EQ(passcodeScreens(), 0) << "the terms first";

    // The document opens on screen 1; back there brings the prompt back.
    ASSERT_TRUE(shopper::tapAlertAction(terms));
    ASSERT_TRUE(testsupport::waitOnMain([&] { return top<TRQRPDLegalContentVC>() != nullptr; }));
    top<TRQRPDLegalContentVC>()->clickOnBackButton();
    // Both conditions are needed, since the sign-in screen can be back on top before its prompt
    // is.
    ASSERT_TRUE(testsupport::waitOnMain([&] { return top<TRQRPDSignInVC>() && shopper::presentedAlert(); }));
    EXPECT_EQ(shopper::presentedAlert()->alertTitle(), text("trq_rpd_new_terms_conditions_title"));

    // Declining asks again; No brings the prompt back.
    ASSERT_TRUE(shopper::tapAlertAction(text("trq_rpd_decline_btn_title")));
    testsupport::drainMain();
    ASSERT_TRUE(shopper::presentedAlert());
    EXPECT_EQ(shopper::presentedAlert()->alertTitle(), text("trq_rpd_terms_and_policy_decline_title"));
    ASSERT_TRUE(shopper::tapAlertAction(text("trq_rpd_no_btn_title")));
    testsupport::drainMain();
    ASSERT_TRUE(shopper::presentedAlert());
    EXPECT_EQ(shopper::presentedAlert()->alertTitle(), text("trq_rpd_new_terms_conditions_title"));

    // Declining for good leaves the shopper on the screen.
    ASSERT_TRUE(shopper::tapAlertAction(text("trq_rpd_decline_btn_title")));
    testsupport::drainMain();
    ASSERT_TRUE(shopper::tapAlertAction(text("trq_rpd_yes_btn_title")));
    // The checks that follow are about things that must not happen, so late answers get their time
    // first.
    settle();
    EXPECT_FALSE(shopper::presentedAlert());
    // It is the same screen object as at the start, not a newly opened one.
    EXPECT_EQ(top<TRQRPDSignInVC>(), screen);
    EXPECT_EQ(fieldText(kPasswordField), "");
    EXPECT_TRUE(wallet_.acceptedLegalUpdates().empty());
    EXPECT_EQ(passcodeScreens(), 0);

    // Signing in again and accepting posts the current versions.
    ASSERT_TRUE(shopper::type(kPasswordField, kPassword));
    // Only the password was typed again: declining emptied it but left the address, so the form is
    // valid once more.
    ASSERT_TRUE(shopper::endEditing(kPasswordField));
    ASSERT_TRUE(continueAndWait(*screen));
    ASSERT_TRUE(shopper::presentedAlert());
    ASSERT_TRUE(shopper::tapAlertAction(text("trq_rpd_accept_btnTitle")));
    ASSERT_TRUE(testsupport::waitOnMain([&] { return passcodeScreens() == 1; }, std::chrono::seconds(10)));
    // Exactly one update: reading the document and declining twice posted nothing.
    ASSERT_EQ(wallet_.acceptedLegalUpdates().size(), 1u);
    EXPECT_EQ(wallet_.acceptedLegalUpdates()[0]["acceptedTermsOfUseVersion"], "3.0");
}

TEST_F(SignInScreenTest, AFailedAcceptanceEmptiesThePasswordAndShowsTheWalletsMessage) {
    wallet_.setAcceptedLegalVersions("2.0", "2.1");
    // Only the update of the terms fails. The sign-in itself goes through, so the prompt comes up
    // and can be accepted.
    wallet_.setOutcome(WalletOperation::updateTnC, WalletOutcome::failure("RPD_SERVER_ERROR", "Not accepted."));
    const auto screen = open(newViewModel());
    ASSERT_TRUE(screen);
    typeCredentials("jane.doe@example.com");
    ASSERT_TRUE(continueAndWait(*screen));
    ASSERT_TRUE(shopper::tapAlertAction(text("trq_rpd_accept_btnTitle")));
    // The wait looks at the message, because the legal prompt is an alert too and its presence
    // alone would say nothing about the failure.
    ASSERT_TRUE(testsupport::waitOnMain(
        [&] { return shopper::presentedAlert() && shopper::presentedAlert()->message() == "Not accepted."; },
        std::chrono::seconds(10)));
    EXPECT_EQ(fieldText(kPasswordField), "");
    EXPECT_EQ(passcodeScreens(), 0);
}

TEST_F(SignInScreenTest, TheRememberedUserSeesTheMaskedNameAndThePencilStartsANewSignIn) {
    auto wallet = std::make_shared<TRQRPDWallet>();
    wallet->setWalletId(std::string("101"));
    // A stored wallet, a masked name and no PIN together make a remembered user. With PIN
    // authentication switched on, the screen then picks the flow for a returning user without one.
    TRQWalletPreferenceStore::store().storeOnly(wallet, "101");
    TRQRPDUtils::persistMerchantInstanceId(std::string("stored-instance"));
    TRQRPDUtils::persistMaskedUserName("ja******@example.com", true);
    TRQRPDUtils::persistIsPinCreated(false);
    TRQRPDFeatureFlags::sharedInstance().setPinAuthenticationEnabled(true);
    // The view model starts as a new sign-in, so the flow type read below can only come from the
    // screen's appearing.
    const auto viewModel = newViewModel(TRQRPDSignInFlowType::newSignIn);
    const auto screen = open(viewModel);
    ASSERT_TRUE(screen);
    EXPECT_EQ(viewModel->signInFlowType(), TRQRPDSignInFlowType::returningUserWithoutPin) << "set when it appears";
    EXPECT_EQ(fieldText(kEmailField), "ja******@example.com");
    EXPECT_FALSE(screen->isUserInputEditable());
    EXPECT_FALSE(shopper::type(kEmailField, "x")) << "the masked name cannot be edited";
    ASSERT_TRUE(shopper::find(kPencil));
    EXPECT_TRUE(screen->inputFieldEmailOrMobile()->rightButtonImage()) << "the pencil image of the bundle";

    ASSERT_TRUE(shopper::type(kPasswordField, kPassword));
    ASSERT_TRUE(shopper::endEditing(kPasswordField));
    // The masked name is not checked as an address; a valid password is enough while the name is
    // locked.
    EXPECT_TRUE(continueEnabled()) << "the password alone";

    // The change button forgets the user altogether: the stored wallet, the masked name and the
    // typed password go, and the flow type returns to a new sign-in. After that both fields have
    // to be filled in.
    ASSERT_TRUE(shopper::tap(kPencil));
    testsupport::drainMain();
    EXPECT_EQ(fieldText(kEmailField), "");
    EXPECT_TRUE(screen->isUserInputEditable());
    EXPECT_FALSE(screen->inputFieldEmailOrMobile()->isRightButtonRequired());
    EXPECT_EQ(viewModel->signInFlowType(), TRQRPDSignInFlowType::newSignIn);
    EXPECT_FALSE(TRQWalletPreferenceStore::store().getFirstWallet()) << "the remembered wallet is wiped";
    EXPECT_EQ(fieldText(kPasswordField), "");
    EXPECT_FALSE(continueEnabled());
    typeCredentials("jane.doe@example.com");
    EXPECT_TRUE(continueEnabled());
}

TEST_F(SignInScreenTest, TheWalletSelectorLinkOpensTheWebCheckoutOnlyWhereItIsOffered) {
    TRQMerchantSDKContext::context().setRpdSupportedCountries(
        {TRQRPDCountry::initWithDictionary({{"name", "US"},
                                            {"supportedLocales", {"en_US"}},
                                            {"countryCapabilities", {"WALLET_SELECTOR"}},
                                            {"phoneProperties", {{"countryCode", "+1"}, {"regex", "^[0-9]{10}$"}}}})});
    TRQMerchantSDKContext::clearContext();
    // This has to hold for the whole test: in a market without the selector, the hidden links at
    // the end would prove nothing.
    ASSERT_TRUE(TRQMerchantSDKContext::context().isWalletSelectorMarket());

    auto& flags = TRQRPDFeatureFlags::sharedInstance();
    // The flag does not hide the link. It decides what a tap does: an alert while it is off, the
    // web checkout once it is on.
    flags.setAppToWebCheckoutEnabled(false);
    auto viewModel = newViewModel();
    auto screen = open(viewModel);
    ASSERT_TRUE(screen);
    auto link = shopper::find<TRQRPDAttributedTextView>(kTRQRPDAccessibilityIDSignInTextViewWalletSelectorDescription);
    ASSERT_TRUE(link);
    EXPECT_FALSE(link->isHidden());
    // The constraint goes with the link: it is active while the link shows and inactive when the
    // link is hidden, as checked further down.
    EXPECT_TRUE(screen->wallwtSelectorToContinueBtnConstraint()->isActive());
    // The text view reports a tap on its link to its delegate.
    link->linkDelegate()->attributedTextView(*link, 0);
    testsupport::drainMain();
    ASSERT_TRUE(shopper::presentedAlert());
    EXPECT_EQ(shopper::presentedAlert()->message(), text("sdk_err_for_feature_toggle"));
    ASSERT_TRUE(shopper::tapAlertAction(text("trq_rpd_btn_alert_ok")));
    EXPECT_FALSE(webCheckoutRequested());

    // The screen is not opened again, so the second tap shows that the flag is read at the time of
    // the tap.
    flags.setAppToWebCheckoutEnabled(true);
    link->linkDelegate()->attributedTextView(*link, 0);
    testsupport::drainMain();
    ASSERT_TRUE(webCheckoutRequested());
    EXPECT_TRUE(viewModel->lookingForAdditionalWallet());

    // Hidden for a sign-in to add a card and in add-payment-method mode.
    screen = open(newViewModel(TRQRPDSignInFlowType::signInToAddCard));
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->txtViewWalletSelecorLink()->isHidden());
    EXPECT_FALSE(screen->wallwtSelectorToContinueBtnConstraint()->isActive());
    TRQRPDServiceContext::context().setIsAddFendrelPaymentMethod(true);
    // The flow type is a plain new sign-in again, so only the add-payment-method mode can be what
    // hides the link here.
    screen = open(newViewModel());
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->txtViewWalletSelecorLink()->isHidden());
}

TEST_F(SignInScreenTest, TheDescriptionLinkOpensRegistration) {
    const auto screen = open(newViewModel());
    ASSERT_TRUE(screen);
    const auto description = screen->lblDescription();
    ASSERT_TRUE(description);
    EXPECT_EQ(description->text(), text("trq_rpd_signin_label_description"));
    // The link is followed by calling the delegate, which is how the text view itself reports a
    // tap.
    description->linkDelegate()->attributedTextView(*description, 0);
    testsupport::drainMain();
    // Registration is pushed over the sign-in screen, which stays below it for the way back.
    EXPECT_EQ(stack(), (std::vector<std::string>{kTRQRPDSignInIdentifier, "TRQRPDRegistrationVC"}));
}

TEST_F(SignInScreenTest, TheForgottenPasswordButtonOpensTheWalletsPageInTheBrowser) {
    // The wallet's page address comes from these endpoints, so they are set before the screen
    // opens.
    setWalletEndpoints(wallet_.walletServerEndpoints());
    const auto screen = open(newViewModel());
    ASSERT_TRUE(screen);
    const auto title = screen->btnForgotPassword()->attributedTitle(ui::ControlState::Normal);
    ASSERT_TRUE(title) << "underlined";
    EXPECT_EQ(title->string(), text("trq_rpd_signin_btn_forgot_password"));
    // Opening the screen may post actions of its own, so only the difference made by the tap is
    // checked.
    const auto actionsBefore = actions_.actions.size();
    ASSERT_TRUE(shopper::tap(kTRQRPDAccessibilityIDSignInButtonForgotPassword));
    testsupport::drainMain();
    EXPECT_EQ(actions_.actions.size(), actionsBefore + 1) << "the click is tracked";
    const auto opened = ui::Application::shared().openURLRequests();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].url.absoluteString(), wallet_.walletServerEndpoints().value("forgotPasswordUrl", ""));
}

// The whole road of a new shopper, on the process's own coordinator as the
// checkout uses it: sign-in, the code from the wallet's outbox, a PIN created
// after one mistyped confirmation, and card choice with the sign-in's token.
TEST_F(SignInScreenTest, ANewShopperSignsInTypesTheCodeCreatesAPinAndReachesCardChoice) {
    TRQRPDFeatureFlags::sharedInstance().setPinAuthenticationEnabled(true);
    const auto& coordinator = TRQRPDNavigation::sharedManager();
    // The shared coordinator gets the fixture's window in place of navigation_, so top() still
    // sees every screen it opens.
    coordinator->setUpWindow(sdkWindow_);
    // newViewModel is not used here because it would tie the view model to navigation_.
    const auto viewModel =
        TRQRPDSignInFeatureVM::initWithSignInFlowType(TRQRPDSignInFlowType::newSignIn, nullptr, true);
    coordinator->showScreen(4, viewModel);
    testsupport::drainMain();
    const auto signIn = top<TRQRPDSignInVC>();
    ASSERT_TRUE(signIn);

    typeCredentials("jane.doe@example.com");
    ASSERT_TRUE(continueAndWait(*signIn));
    ASSERT_TRUE(
        testsupport::waitOnMain([&] { return top<TRQRPDOneTimePasscodeVC>() != nullptr; }, std::chrono::seconds(10)));
    // The passcode screen and the message are waited for separately, as either may come first.
    ASSERT_TRUE(testsupport::waitOnMain([&] { return !wallet_.outbox().empty(); }, std::chrono::seconds(10)));
    const auto mail = wallet_.outbox().back();
    EXPECT_EQ(mail.channel, "EMAIL");
    EXPECT_EQ(mail.recipient, "jane.doe@example.com");

    const std::string codeField =
        std::string(kTRQRPDAccessibilityIDTextFieldPrefix) + kTRQRPDAccessibilityIDOTPTextFieldPasscode;
    // The code is known only from the wallet's message, so it is read from there and typed as the
    // shopper would.
    ASSERT_TRUE(shopper::type(codeField, mail.code));
    ASSERT_TRUE(shopper::endEditing(codeField));
    ASSERT_TRUE(shopper::tap(kTRQRPDAccessibilityIDOTPButtonContinue));
    ASSERT_TRUE(
        testsupport::waitOnMain([&] { return top<TRQRPDPinOperationVC>() != nullptr; }, std::chrono::seconds(10)));

    // A digit picks its name by its distance from '0': '7' gives index 7 and the button
    // "Button_Seven_" followed by the pad's identifier. The texts must hold digits only, or the
    // index leaves the table.
    const auto press = [](const std::string& digits) {
        static const char* const names[] = {"Zero", "One", "Two",   "Three", "Four",
                                            "Five", "Six", "Seven", "Eight", "Nine"};
        for (const char digit : digits) {
            ASSERT_TRUE(shopper::tap(std::string("Button_") + names[digit - '0'] + "_" +
                                     kTRQRPDAccessibilityIDPinOperationPinPad));
        }
    };
    press("1357");
    press("1358");  // the confirmation does not match
    // Checked before the right confirmation is typed, since after that a request is expected.
    EXPECT_TRUE(wallet_.requests(WalletOperation::registerPin).empty()) << "a mismatch registers nothing";
    // One more entry is enough: the first "1357" was kept through the mismatch, and only its
    // confirmation is asked for again.
    press("1357");
    ASSERT_TRUE(
        testsupport::waitOnMain([&] { return top<TRQRPDSelectPaymentVC>() != nullptr; }, std::chrono::seconds(10)));
    const auto cardChoice = top<TRQRPDSelectPaymentVC>();
    ASSERT_TRUE(cardChoice->viewModel());
    // Checked first, because two missing tokens would compare equal on the next line.
    ASSERT_TRUE(viewModel->secureToken());
    EXPECT_EQ(cardChoice->viewModel()->secureToken(), viewModel->secureToken()) << "the sign-in's token";
    EXPECT_EQ(wallet_.registeredPin(), "1357");
    EXPECT_TRUE(TRQRPDUtils::retrieveIsPinCreated());
    const auto cards = TRQMerchantSDKContext::context().paymentCards();
    ASSERT_TRUE(cards);
    // The number of cards is compared with the sandbox account, which shows that its cards reached
    // the shared context by the time card choice opens.
    EXPECT_EQ(cards->size(), wallet_.account().cards.size());
}

}  // namespace
