/*
 * Checks the screen that tells a shopper an address is already registered, first through its view
 * model and then as shown by the real navigation over an SDK window. A user detail goes into the
 * view model, which fills the message and gives the address's range; the screen colours that range
 * and leads on to sign-in. The message text is fixed when the fixture is constructed, so tests of
 * another message derive a fixture of their own. Screen changes run on the main queue, which is
 * why the tests drain it before they look at the stack.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TRQMerchant/Checkout/UserInterface/TRQWindow.h"
#include "TRQMerchant/RPD/Model/TRQRPDUserDetail.h"
#include "TRQMerchant/RPD/UserInterface/AccountDetected/TRQRPDAccountDetectedConstants.h"
#include "TRQMerchant/RPD/UserInterface/AccountDetected/TRQRPDAccountDetectedVC.h"
#include "TRQMerchant/RPD/UserInterface/AccountDetected/TRQRPDAccountDetectedVM.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDCommonComponentConstants.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDNavigation.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDButton.h"
#include "TRQMerchant/RPD/UserInterface/Registration/TRQRPDRegistrationConstants.h"
#include "TRQMerchant/RPD/UserInterface/Registration/TRQRPDRegistrationVC.h"
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInConstants.h"
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInFeatureVM.h"
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInVC.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDFeatureFlags.h"
#include "platform/foundation/InternalException.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewQuery.h"
#include "tests/TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDScreenTestSupport.h"
#include "tests/TRQMerchant/TRQTextsFixture.h"
#include "tests/support/RunLoopHelpers.h"

namespace {

namespace ui = platform::ui;

// The downloaded message: the address first, then what kind of address it
// is, after a character of two UTF-16 units.
constexpr const char* kMessage = "\xF0\x9F\x91\x8B %@ is already registered. Sign in with this %@.";

// Without a message the key is left out altogether, which differs from an empty text: the view
// model then shows the key itself.
nlohmann::json textsWith(std::optional<std::string> message) {
    nlohmann::json texts = {{"trq_rpd_account_detected_title", "Account found"},
                            {"trq_rpd_account_detected_desc_title", "You already have a wallet"},
                            {"trq_rpd_selecting_label_signin", "Sign in"},
                            {"trq_rpd_account_detected_email", "e-mail address"},
                            {"trq_rpd_account_detected_phone", "mobile number"}};
    if (message) {
        texts["trq_rpd_account_detected_message"] = *message;
    }
    return texts;
}

// No number leaves the phone details unset, while an empty number creates details that hold an
// empty string. The table below covers both, as "no phone" and "neither".
std::shared_ptr<TRQRPDUserDetail> user(std::optional<std::string> email, std::optional<std::string> number) {
    auto detail = std::make_shared<TRQRPDUserDetail>();
    detail->email = std::move(email);
    if (number) {
        detail->setPhoneDetails(nlohmann::json{{"countryCode", "+44"}, {"phoneNumber", *number}});
    }
    return detail;
}

// Texts the screen shows, a coordinator of its own over an SDK window with
// sign-in and registration below the screen, and recorded page views.
class AccountDetectedTest : public trqtest::TRQTextsFixture {
protected:
    // The base fixture takes its texts in its constructor, so the message has to be handed over
    // here and cannot be changed in SetUp.
    explicit AccountDetectedTest(std::optional<std::string> message = std::string(kMessage))
        : TRQTextsFixture(textsWith(std::move(message)), nlohmann::json::object()) {}

    void SetUp() override {
        TRQTextsFixture::SetUp();
        // Work left on the main queue runs before the application is reset, so it cannot touch the
        // new window.
        testsupport::drainMain();
        ui::Application::shared().resetForTesting();
        // The sign-in root asks for no remembered wallet (no store here).
        TRQRPDFeatureFlags::sharedInstance().setupDefaultConfiguration();
        TRQRPDNavigation::registerStoryboards();
        sdkWindow = TRQWindow::create(ui::Screen::main().bounds());
        sdkWindow->makeKeyAndVisible();
        // The coordinator is given its window last, once that window exists and is visible. The
        // tests show screens after this point.
        navigation->setUpWindow(sdkWindow);
    }
    void TearDown() override {
        // Queued screen changes run while the window still exists.
        testsupport::drainMain();
        sdkWindow.reset();
        TRQTextsFixture::TearDown();
    }

    // Sign-in is opened through this coordinator, so the view model gets the same one that shows
    // the screen. A null detail is accepted and becomes an empty one.
    std::shared_ptr<TRQRPDAccountDetectedVM> viewModelFor(const std::shared_ptr<TRQRPDUserDetail>& detail) {
        auto viewModel = TRQRPDAccountDetectedVM::initWithUserDetail(detail);
        viewModel->setFlowCoordinator(navigation);
        return viewModel;
    }
    // Registration opens the screen above itself.
    std::shared_ptr<TRQRPDAccountDetectedVC> open(std::any viewModel) {
        // The order of the three calls makes the stack: sign-in at the root, registration above
        // it, then the screen under test.
        navigation->showScreen(4, {});
        navigation->showScreen(0, {});
        navigation->showScreen(11, std::move(viewModel));
        testsupport::drainMain();
        // Null when another kind of screen is on top, so callers assert the result before using
        // it.
        return std::dynamic_pointer_cast<TRQRPDAccountDetectedVC>(root()->topViewController());
    }
    std::shared_ptr<ui::NavigationController> root() const {
        return std::dynamic_pointer_cast<ui::NavigationController>(sdkWindow->rootViewController());
    }
    // The scene identifiers of the stack, bottom first.
    std::vector<std::string> stack() const { return rpdtest::sceneStack(root().get()); }
    template <class T>
    std::shared_ptr<T> find(const char* identifier) const {
        // Searches the window and not one screen, so the result depends on what the window holds
        // at that moment.
        return ui::findView<T>(sdkWindow, identifier);
    }
    // The parts of the description shown in the address's red.
    std::vector<std::string> redParts() const {
        // Collects the text of the runs that carry a foreground colour. A missing label also gives
        // an empty list, so a test that expects no red checks the label first.
        std::vector<std::string> parts;
        const auto label = find<ui::Label>(kTRQRPDAccessibilityIDAccountDetectDescription);
        if (!label) {
            return parts;
        }
        const auto text = label->attributedText();
        for (const auto& run : text.runs()) {
            const auto colour = run.attributes.find(ui::kForegroundColorAttributeName);
            if (colour != run.attributes.end()) {
                // Another colour fails the test but its text is still collected, so the caller's
                // comparison shows which part was coloured.
                EXPECT_EQ(std::get<ui::Color>(colour->second), ui::Color(252.0 / 255, 90.0 / 255, 95.0 / 255, 1));
                // Run ranges count UTF-16 units, not bytes, so the text has to be cut with the
                // UTF-16 helper.
                parts.push_back(platform::text::substring16(text.string(), run.range));
            }
        }
        return parts;
    }

    std::shared_ptr<TRQWindow> sdkWindow;
    std::shared_ptr<TRQRPDNavigation> navigation = std::make_shared<TRQRPDNavigation>();
    // Created with the fixture, before a test opens its first screen, so the sign-in page at the
    // root is recorded too.
    rpdtest::PageViewRecorder pageViews;
};

using Stack = std::vector<std::string>;

TEST_F(AccountDetectedTest, TheDescriptionNamesTheEmailAddressElseTheNumberAsStored) {
    const struct {
        const char* name;
        std::optional<std::string> email;
        std::optional<std::string> number;
        std::string description;
        platform::Range range;
    } cases[] = {
        {"e-mail",
         "jane@example.com",
         std::nullopt,
         "\xF0\x9F\x91\x8B jane@example.com is already registered. Sign in with this e-mail address.",
         {3, 16}},
        {"both: the e-mail",
         "jane@example.com",
         "7700900123",
         "\xF0\x9F\x91\x8B jane@example.com is already registered. Sign in with this e-mail address.",
         {3, 16}},
        {"number without its dial code",
         std::nullopt,
         "7700900123",
         "\xF0\x9F\x91\x8B 7700900123 is already registered. Sign in with this mobile number.",
         {3, 10}},
        {"an empty e-mail: the number",
         std::string(),
         "7700900123",
         "\xF0\x9F\x91\x8B 7700900123 is already registered. Sign in with this mobile number.",
         {3, 10}},
        {"the address also in the words: the first one",
         "this",
         std::nullopt,
         "\xF0\x9F\x91\x8B this is already registered. Sign in with this e-mail address.",
         {3, 4}},
        {"a placeholder in the address stays as typed",
         "%@%d@example.com",
         std::nullopt,
         "\xF0\x9F\x91\x8B %@%d@example.com is already registered. Sign in with this e-mail address.",
         {3, 16}},
        {"neither", std::string(), std::string(), "", {0, 0}},
        {"no phone", std::nullopt, std::nullopt, "", {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto viewModel = viewModelFor(user(c.email, c.number));
        EXPECT_EQ(viewModel->navigationTitleText(), "Account found");
        EXPECT_EQ(viewModel->headingLabelText(), "You already have a wallet");
        EXPECT_EQ(viewModel->buttonSignInTitleText(), "Sign in");
        // With neither address nor number the description is empty and the range is {0, 0},
        // instead of a sentence with a gap.
        EXPECT_EQ(viewModel->descriptionLabelText(), c.description);
        EXPECT_EQ(viewModel->rangeForEmailOrMobile(), c.range);
    }
}

TEST_F(AccountDetectedTest, TheViewModelKeepsACopyAndRefusesThePlainFactory) {
    const auto detail = user("jane@example.com", "7700900123");
    const auto viewModel = viewModelFor(detail);
    // Changes a field of the detail and one of its nested phone details. A copy that shared the
    // phone object would pass the e-mail check and fail the number check.
    detail->email = "someone@else.com";
    detail->phoneDetails()->phoneNumber = "1";
    EXPECT_EQ(viewModel->userDetail()->email, "jane@example.com");
    EXPECT_EQ(viewModel->userDetail()->phoneDetails()->phoneNumber, "7700900123");
    EXPECT_TRUE(viewModelFor(nullptr)->userDetail()) << "no detail: an empty one";
    try {
        // The call must throw; FAIL is reached if it returns. The reason has to name the factory
        // to use instead.
        TRQRPDAccountDetectedVM::init();
        FAIL() << "the plain factory is refused";
    } catch (const platform::InternalException& exception) {
        EXPECT_EQ(exception.name(), "Internal Exception");
        EXPECT_NE(exception.reason().find("initWithUserDetail"), std::string::npos);
    }
}

TEST_F(AccountDetectedTest, TheScreenShowsTheAddressInRedAndSignInIsPushedAboveIt) {
    const auto viewModel = viewModelFor(user("jane@example.com", "7700900123"));
    const auto screen = open(viewModel);
    ASSERT_TRUE(screen);
    // Compares pointers: the screen works on the view model it was opened with, not on a copy.
    EXPECT_EQ(screen->viewModel(), viewModel);
    EXPECT_EQ(stack(), (Stack{"TRQRPDSignInVC", "TRQRPDRegistrationVC", kTRQRPDAccountDetectedIdentifier}));
    EXPECT_EQ(screen->navigationItem()->title(), "Account found");
    const auto title = find<ui::Label>(kTRQRPDAccessibilityIDAccountDetectTitle);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "You already have a wallet");
    const auto description = find<ui::Label>(kTRQRPDAccessibilityIDAccountDetectDescription);
    ASSERT_TRUE(description);
    EXPECT_EQ(description->text(), viewModel->descriptionLabelText());
    // Exactly one coloured run, holding the address. The number is not shown, because the e-mail
    // goes first when both are known.
    EXPECT_EQ(redParts(), std::vector<std::string>{"jane@example.com"});
    const auto signIn = find<TRQRPDButton>(kTRQRPDAccessibilityIDAccountDetectSignIn);
    ASSERT_TRUE(signIn);
    EXPECT_EQ(signIn->title(ui::ControlState::Normal), "Sign in");
    EXPECT_EQ(signIn->cornerRadius(), static_cast<double>(kTRQRPDButtonCornerRadius));
    EXPECT_EQ(signIn->disabledBackgroundColor(), ui::Color::lightGrayColor());
    EXPECT_EQ(pageViews.pages(),
              (std::vector<std::string>{kSignInName, kAccountRegistrationName, kDetectionDirectName}))
        << "the sign-in at the root showed first";

    ASSERT_TRUE(signIn->tap());
    // Three entries right after the tap: the push is merely queued. Reading the stack for the new
    // screen before draining would miss it.
    EXPECT_EQ(stack().size(), 3u) << "sign-in opens later, on the main queue";
    testsupport::drainMain();
    ASSERT_EQ(stack(),
              (Stack{"TRQRPDSignInVC", "TRQRPDRegistrationVC", kTRQRPDAccountDetectedIdentifier, "TRQRPDSignInVC"}))
        << "pushed, with this screen kept below";
    // The stack holds two sign-in screens now, so the pushed one is taken from the top and not
    // searched for by name.
    const auto pushed = std::dynamic_pointer_cast<TRQRPDSignInVC>(root()->topViewController());
    ASSERT_TRUE(pushed);
    const auto signInVM = std::dynamic_pointer_cast<TRQRPDSignInFeatureVM>(pushed->viewModel());
    ASSERT_TRUE(signInVM);
    // The pushed sign-in is a new one that also creates a PIN, and it knows it was pushed, unlike
    // a screen that replaces the stack.
    EXPECT_EQ(signInVM->signInFlowType(), TRQRPDSignInFlowType::newSignIn);
    EXPECT_TRUE(signInVM->shouldCreatePin());
    EXPECT_TRUE(signInVM->isPushInNavigationController());
    EXPECT_EQ(signInVM->userDetails()->email, "jane@example.com");
    EXPECT_EQ(signInVM->userDetails()->phoneDetails()->phoneNumber, "7700900123");
    // The values are equal but the objects differ, so what the shopper edits in sign-in does not
    // change the detail shown here.
    EXPECT_NE(signInVM->userDetails(), viewModel->userDetail()) << "sign-in fills a detail of its own";

    // Back from sign-in shows this screen again, and records it again.
    root()->popViewController(true);
    // The same screen object comes back; it was kept below and not built again.
    EXPECT_EQ(root()->topViewController(), screen);
    EXPECT_EQ(pageViews.pages(), (std::vector<std::string>{kSignInName, kAccountRegistrationName, kDetectionDirectName,
                                                           kSignInName, kDetectionDirectName}));
}

TEST_F(AccountDetectedTest, ItsBackButtonReturnsToRegistration) {
    // Has a number and no e-mail, so this test also covers the red part for a phone number.
    const auto screen = open(viewModelFor(user(std::nullopt, "7700900123")));
    ASSERT_TRUE(screen);
    EXPECT_EQ(redParts(), std::vector<std::string>{"7700900123"});
    const auto& items = screen->navigationItem()->leftBarButtonItems();
    // Guards back() below, which is undefined on an empty vector.
    ASSERT_FALSE(items.empty());
    // The back button is the last of the left items; a spacer or other item may come before it.
    ASSERT_TRUE(items.back()->tap());
    testsupport::drainMain();
    EXPECT_EQ(stack(), (Stack{"TRQRPDSignInVC", "TRQRPDRegistrationVC"}));
}

TEST_F(AccountDetectedTest, WithoutAViewModelTheScreenIsBlankAndCanBeLeft) {
    // The empty braces make an empty std::any, so the screen opens with no view model at all.
    const auto screen = open({});
    ASSERT_TRUE(screen) << "no crash";
    const auto description = find<ui::Label>(kTRQRPDAccessibilityIDAccountDetectDescription);
    ASSERT_TRUE(description);
    EXPECT_EQ(description->text(), "");
    const auto signIn = find<TRQRPDButton>(kTRQRPDAccessibilityIDAccountDetectSignIn);
    ASSERT_TRUE(signIn);
    // The result of the tap does not matter here; what counts is that the stack stays at three.
    signIn->tap();
    testsupport::drainMain();
    EXPECT_EQ(stack().size(), 3u) << "nothing to sign in with";
    ASSERT_TRUE(screen->navigationItem()->leftBarButtonItems().back()->tap());
    testsupport::drainMain();
    EXPECT_EQ(stack(), (Stack{"TRQRPDSignInVC", "TRQRPDRegistrationVC"}));
}

// The message text missing: its key shows, without placeholders.
class AccountDetectedWithoutMessageTest : public AccountDetectedTest {
protected:
    AccountDetectedWithoutMessageTest() : AccountDetectedTest(std::nullopt) {}
};

TEST_F(AccountDetectedWithoutMessageTest, AMessageWithoutPlaceholdersIsShownUnhighlighted) {
    // The text is the bare key, so the address has no place in it. The range is then {0, 0}, and
    // no part of the label may be coloured.
    const auto viewModel = viewModelFor(user("jane@example.com", std::nullopt));
    EXPECT_EQ(viewModel->descriptionLabelText(), "trq_rpd_account_detected_message");
    EXPECT_EQ(viewModel->rangeForEmailOrMobile(), (platform::Range{0, 0}));
    ASSERT_TRUE(open(viewModel));
    const auto description = find<ui::Label>(kTRQRPDAccessibilityIDAccountDetectDescription);
    // Needed before redParts, whose empty result would otherwise also fit a label that was not
    // found.
    ASSERT_TRUE(description);
    EXPECT_EQ(description->text(), "trq_rpd_account_detected_message");
    EXPECT_TRUE(redParts().empty());
}

// A downloaded message with printf directives of its own.
class AccountDetectedFormatTest : public AccountDetectedTest {
protected:
    AccountDetectedFormatTest() : AccountDetectedTest(std::string("%s%n%d %1$@ %@ %% %@ %@")) {}
};

TEST_F(AccountDetectedFormatTest, OnlyItsObjectPlaceholdersAreFilledInOrder) {
    const auto viewModel = viewModelFor(user("jane@example.com", std::nullopt));
    // The first plain %@ takes the address and the second the kind of address. The third has no
    // value left and becomes empty, which leaves the space at the end. "%%" becomes one "%", while
    // %s, %n, %d and %1$@ stay as they are, so downloaded text cannot make the formatter read
    // arguments that were not passed.
    EXPECT_EQ(viewModel->descriptionLabelText(), "%s%n%d %1$@ jane@example.com % e-mail address ");
    // Before the address stand "%s%n%d" with 6 units, a space, "%1$@" with 4 and another space, so
    // it starts at 12.
    EXPECT_EQ(viewModel->rangeForEmailOrMobile(), (platform::Range{12, 16}));
}

}  // namespace
