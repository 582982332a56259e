// The registration screen as a new shopper uses it, against the sandbox
// wallet server on loopback with the real service client and a flow
// coordinator of its own: typing the account and the card through the
// fields' change hooks, the collapsing rows, Continue and what it empties,
// refusals, account detected, the terms links, the camera, and the choices
// after a refused PIN.
#include "TRQMerchant/RPD/UserInterface/Registration/TRQRPDRegistrationVC.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TRQMerchant/Checkout/Models/TRQAmount.h"
#include "TRQMerchant/Checkout/Models/TRQCheckoutRequest.h"
#include "TRQMerchant/Checkout/TRQCheckout.h"
#include "TRQMerchant/Checkout/UserInterface/TRQWindow.h"
#include "TRQMerchant/Initialization/TRQConfiguration.h"
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/Model/TRQRPDUserDetail.h"
#include "TRQMerchant/RPD/Model/TRQRPDUserPhoneDetail.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentManager.h"
#include "TRQMerchant/RPD/UserInterface/AccountDetected/TRQRPDAccountDetectedVC.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDCommonComponentConstants.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDNavigation.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDAttributedTextView.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDButton.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDCountryInputFieldView.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDInputFieldView.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDMaskInputFieldView.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDPasscodeView.h"
#include "TRQMerchant/RPD/UserInterface/LegalContent/TRQRPDLegalContentVC.h"
#include "TRQMerchant/RPD/UserInterface/PinOperation/TRQRPDPinOperationConstants.h"
#include "TRQMerchant/RPD/UserInterface/PinOperation/TRQRPDPinOperationVC.h"
#include "TRQMerchant/RPD/UserInterface/Registration/TRQRPDRegistrationConstants.h"
#include "TRQMerchant/RPD/UserInterface/Registration/TRQRPDRegistrationFeatureVM.h"
#include "TRQMerchant/RPD/UserInterface/SelectPayment/TRQRPDSelectPaymentVC.h"
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInVC.h"
#include "TRQMerchant/RPD/UserInterface/ThreeDS/TRQRPD3DSVerificationHandler.h"
#include "TRQMerchant/RPD/UserInterface/ThreeDS/TRQRPD3DSVerificationVC.h"
#include "TRQMerchant/RPD/UserInterface/ThreeDS/TRQRPD3DSVerificationVM.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDAvailableWallet.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDCardBrandProvider.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDCountry.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDExceptionManager.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDFeatureFlags.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "TRVCore/Internationalization/TRVLocaleProvider.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/URL.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/WebView.h"
#include "sandbox/WalletServer.h"
#include "tests/TRQMerchant/RPD/RPDService/WalletServiceFixture.h"
#include "tests/TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDScreenTestSupport.h"
#include "tests/TRQMerchant/RPD/UserInterface/Registration/RegistrationScreenFixture.h"
#include "tests/TRQMerchant/RPD/UserInterface/SelectPayment/SelectPaymentFixture.h"
#include "tests/support/RunLoopHelpers.h"
#include "tests/support/ScriptedCamera.h"
#include "tests/support/ScriptedCardScanner.h"
#include "tests/support/ShopperSteps.h"
#include "tests/support/TestPKI.h"

namespace {

namespace ui = platform::ui;
namespace shopper = testsupport::shopper;
using nlohmann::json;
using sandbox::WalletOperation;
using sandbox::WalletOutcome;

using namespace trqtest::registrationfield;
// The field shows this number grouped, "4111 1111 1111 1111", while the request must carry these
// sixteen digits without spaces.
constexpr const char* kCard = trqtest::kRegistrationScreenCard;

// Registration opens above a sign-in screen.
class RegistrationScreenTest : public trqtest::RegistrationScreenFixture {
protected:
    // The base fixture's constructor has finished by now, so navigation_ is set. The screen
    // underneath matters to later steps: the tests that call popViewController between cases need
    // something to return to, and the Back button test ends on it.
    RegistrationScreenTest() {
        navigation_->showScreen(4, {});
        testsupport::drainMain();
    }
};

// With PIN authentication off, the wallet is registered and the purchase paid in one
// registerAndCheckout request. The test first tries the limits of two fields, then enrols once,
// then compares what was sent with what the form still shows.
TEST_F(RegistrationScreenTest, ANewShopperRegistersAndPaysOnceAndOnlyTheCardAndPasswordAreEmptied) {
    rpdtest::PageViewRecorder pageViews;
    ASSERT_TRUE(open());
    EXPECT_EQ(pageViews.pages(), std::vector<std::string>{kAccountRegistrationName});
    EXPECT_FALSE(continueEnabled());
    EXPECT_TRUE(screen_->inputFieldNationalID()->isHidden()) << "the country asks for no national ID";
    EXPECT_EQ(screen_->inputFieldNationalIDConstraint()->constant(), 0);
    EXPECT_TRUE(screen_->textPassword()->textField()->isSecureTextEntry());
    EXPECT_TRUE(screen_->textPhoneNumber()->isUserInputMobile());
    EXPECT_FALSE(screen_->textEmailAddress()->isUserInputMobile());

    // Letters, emoji and a paste of them leave the mobile number as it was.
    ASSERT_TRUE(shopper::type(kPhone, "55a5\U0001F600"));
    // Characters are filtered one by one: of "55a5" and the emoji, the a and the emoji are dropped
    // and the three fives stay.
    EXPECT_EQ(text(kPhone), "555");
    (void)screen_->textPhoneNumber()->textField()->paste("x-01(0)");
    // A paste is filtered like typing but keeps the punctuation of a phone number: the x goes,
    // "-01(0)" is appended to "555".
    EXPECT_EQ(text(kPhone), "555-01(0)");
    // Emptied here because fillForm types its own number later and would otherwise add to
    // "555-01(0)".
    screen_->textPhoneNumber()->textField()->setText(std::string());
    // The password stops at the policy's 12 characters.
    ASSERT_TRUE(shopper::type(kPassword, "Secret12!abcdef"));
    // "Secret12!abcdef" has 15 characters. The first 12 stay and "def" is cut off, so the limit
    // shortens the input instead of refusing it.
    EXPECT_EQ(text(kPassword), "Secret12!abc");
    screen_->textPassword()->textField()->setText(std::string());

    // From here on the form holds valid values only, which is why Continue, disabled on the empty
    // form above, has to be enabled next.
    fillForm();
    // Continue only says yes or no, so the error labels of four fields are printed on failure to
    // show which one held it back.
    ASSERT_TRUE(continueEnabled()) << error(kNumber) << "|" << error(kPhone) << "|" << error(kEmail) << "|"
                                   << error(kPassword);
    ASSERT_TRUE(shopper::tap(kTRQRPDAccessibilityIDRegistrationContinue));
    // A second tap while the enrolment runs registers and pays nothing more.
    (void)shopper::tap(kTRQRPDAccessibilityIDRegistrationContinue);
    // The strategy's response is the last step of the enrolment, so waiting for it covers card
    // verification, registration and payment. The drain after it runs work still queued on the
    // main loop, so that a second response caused by the extra tap would be counted below.
    ASSERT_TRUE(testsupport::waitOnMain([&] { return !strategy_->responses.empty(); }, std::chrono::seconds(15)));
    testsupport::drainMain();
    EXPECT_EQ(wallet_.requests(WalletOperation::verifyCard).size(), 1u);
    ASSERT_EQ(wallet_.requests(WalletOperation::registerAndCheckout).size(), 1u);
    // registerWallet belongs to the road with a PIN, where paying comes later. A request here
    // would mean that the wrong road was taken.
    EXPECT_TRUE(wallet_.requests(WalletOperation::registerWallet).empty());
    EXPECT_EQ(strategy_->responses.size(), 1u);
    const auto sent = wallet_.lastRequest(WalletOperation::registerAndCheckout);
    ASSERT_TRUE(sent && sent->body);
    // Bound as const, so operator[] cannot add a key that is absent. Each key read below has to be
    // in the request already, including the national ID, which is expected as an explicit null.
    const json& body = *sent->body;
    EXPECT_EQ(body["userDetails"]["firstName"], "Ada");
    EXPECT_EQ(body["userDetails"]["email"], "ada.new@example.com");
    EXPECT_EQ(body["userDetails"]["password"], "Secret12!");
    // The separators are for the screen only: "555-010-7777" is sent as "5550107777", and the
    // field itself still shows the dashes afterwards.
    EXPECT_EQ(body["userDetails"]["phoneDetails"]["phoneNumber"], "5550107777");
    EXPECT_EQ(body["paymentCardDetails"]["accountNumber"], kCard);
    EXPECT_EQ(body["paymentCardDetails"]["postalCode"], "94105");
    EXPECT_TRUE(body["nationalId"].is_null());
    EXPECT_EQ(body["expressCheckoutEnabled"], false);
    // This is one of the two current legal versions the fixture sets up, so the request records
    // the terms in force when the shopper registered.
    EXPECT_EQ(body["acceptedTermsOfUseVersion"], "3.0");

    for (const auto& emptied : {kNumber, kExpiry, kCVV, kPassword}) {
        EXPECT_EQ(text(emptied), "") << emptied;
    }
    // The billing country is emptied together with the card. Without a country the postal code row
    // is hidden again, although 94105 was typed into it before.
    EXPECT_EQ(screen_->inputFieldCountry()->textField()->text(), "");
    EXPECT_TRUE(screen_->inputFieldZipCode()->isHidden());
    EXPECT_FALSE(screen_->inputFieldCardNumber()->textField()->leftView()) << "no brand logo";
    EXPECT_EQ(text(kFirstName), "Ada");
    EXPECT_EQ(text(kLastName), "Lovelace");
    EXPECT_EQ(text(kEmail), "ada.new@example.com");
    EXPECT_EQ(text(kPhone), "555-010-7777");
    // The form is incomplete again once the card and the password are gone, so the shopper cannot
    // send it twice by tapping Continue later.
    EXPECT_FALSE(continueEnabled());
}

// The expected values follow one rule: the section collapses when express checkout is off, or when
// PIN authentication is on and no payment method is being added. The switch follows the merchant's
// express setting alone, so in the second case it is on although its row is collapsed.
TEST_F(RegistrationScreenTest, TheExpressSectionCollapsesAsTheFeaturesSay) {
    const struct {
        const char* name;
        bool expressEnabled, pin, addPaymentMethod;
        bool collapsed, switchOn;
    } cases[] = {
        {"express on, PIN off", true, false, false, false, true},
        {"express on, PIN on, checkout", true, true, false, true, true},
        {"express on, PIN on, adding a payment method", true, true, true, false, true},
        {"express off", false, false, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Configuration, flags and service context are set before open(), because the new screen
        // takes its layout from them. Express pairing is on in every case, so the differences come
        // from the other three settings.
        TRQMerchantSDKContext::context().configuration()->setExpressCheckoutEnabled(c.expressEnabled);
        TRQRPDFeatureFlags::sharedInstance().setExpressPairingEnabled(true);
        TRQRPDFeatureFlags::sharedInstance().setPinAuthenticationEnabled(c.pin);
        TRQRPDServiceContext::context().setIsAddFendrelPaymentMethod(c.addPaymentMethod);
        ASSERT_TRUE(open());
        // A height constraint of 0 is how the row collapses. Comparing it with the expected flag
        // covers both directions: a collapsed case needs 0, an open one needs something else.
        EXPECT_EQ(screen_->viewExpressCheckoutConstraint()->constant() == 0, c.collapsed);
        EXPECT_EQ(screen_->switchExpressOption()->superview()->isHidden(), c.collapsed);
        EXPECT_EQ(screen_->switchExpressOption()->isOn(), c.switchOn);
        // The tap must fail when the section is collapsed, since the info button cannot be reached
        // then. Otherwise it opens the explanation checked below.
        EXPECT_EQ(shopper::tap(kTRQRPDAccessibilityIDRegistrationInfo), !c.collapsed);
        if (!c.collapsed) {
            const auto alert = shopper::presentedAlert();
            ASSERT_TRUE(alert);
            EXPECT_EQ(alert->message(), viewModel_->checkoutInfoDescriptionText());
            EXPECT_EQ(rpdtest::alertTitles(*screen_), std::vector<std::string>{viewModel_->okText()});
            ASSERT_TRUE(shopper::tapAlertAction(viewModel_->okText()));
        }
        // Takes this case's form off the stack, so that the next open() starts above the sign-in
        // screen again with a new view model.
        navigation_->popViewController();
        testsupport::drainMain();
    }
}

// The merchant setting stays on throughout and the switch starts on, so the false in the request
// can only come from the shopper's tap. Reading the setting instead of the switch would make this
// test fail.
TEST_F(RegistrationScreenTest, TheSwitchIsSentWithContinue) {
    TRQMerchantSDKContext::context().configuration()->setExpressCheckoutEnabled(true);
    TRQRPDFeatureFlags::sharedInstance().setExpressPairingEnabled(true);
    ASSERT_TRUE(open());
    ASSERT_TRUE(screen_->switchExpressOption()->isOn());
    fillForm();
    ASSERT_TRUE(screen_->switchExpressOption()->tap()) << "switched off by the shopper";
    ASSERT_TRUE(shopper::tap(kTRQRPDAccessibilityIDRegistrationContinue));
    ASSERT_TRUE(testsupport::waitOnMain([&] { return !strategy_->responses.empty(); }, std::chrono::seconds(15)));
    const auto sent = wallet_.lastRequest(WalletOperation::registerAndCheckout);
    ASSERT_TRUE(sent && sent->body);
    EXPECT_EQ((*sent->body)["expressCheckoutEnabled"], false);
}

// The 27 characters are far beyond the fixture's limit of 12. A maximum of 0, a negative one or
// none at all must count as no limit. Taken literally, 0 would leave the shopper unable to type a
// password.
TEST_F(RegistrationScreenTest, APasswordPolicyWithoutAUsableMaximumLimitsNothing) {
    const std::string longPassword = "Secret12!Secret12!Secret12!";
    const struct {
        const char* name;
        nlohmann::json policy;
    } cases[] = {
        {"maximum 0", {{"minPasswordLength", 8}, {"maxPasswordLength", 0}}},
        {"negative maximum", {{"minPasswordLength", 8}, {"maxPasswordLength", -3}}},
        {"no maximum", {{"minPasswordLength", 8}}},
        {"no policy", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json wallet = {{"walletId", "101"}};
        // For the null policy the key is left out altogether, so the wallet has no policy at all,
        // which is a different case from a policy without a maximum.
        if (!c.policy.is_null()) {
            wallet["passwordPolicy"] = c.policy;
        }
        // Replaces the fixture's wallet, and with it the policy of 8 to 12 characters. It has to
        // happen before open() so that the new screen works with this policy.
        TRQMerchantSDKContext::context().setFendrelAvailableWallet(TRQRPDAvailableWallet::initWithDictionary(wallet));
        ASSERT_TRUE(open());
        ASSERT_TRUE(shopper::type(kPassword, longPassword));
        EXPECT_EQ(text(kPassword), longPassword) << "every character kept";
        ASSERT_TRUE(shopper::endEditing(kPassword));
        navigation_->popViewController();
        testsupport::drainMain();
    }
}

// The same number passes with the fixture's US rules, so the refusal here comes only from having
// no pattern to check it against. A number that cannot be checked is not accepted, but what the
// shopper typed is not thrown away either.
TEST_F(RegistrationScreenTest, AMobileNumberWithoutAPatternToCheckItIsRefusedWithAMessageAndKept) {
    const auto withoutRules = TRQRPDCountry::initWithDictionary({{"name", "US"}});
    const struct {
        const char* name;
        TRQMerchantSDKContext::Countries countries;
        std::shared_ptr<TRQRPDCountry> merchantCountry;
    } cases[] = {
        {"a country without phone rules", {withoutRules}, withoutRules},
        {"no country at all", {}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both the list and the merchant's own country are replaced. Changing only one would leave
        // the fixture's US rules within reach through the other.
        TRQMerchantSDKContext::context().setRpdSupportedCountries(c.countries);
        TRQMerchantSDKContext::context().setMerchantSupportedRPDCountry(c.merchantCountry);
        ASSERT_TRUE(open());
        ASSERT_TRUE(shopper::type(kPhone, "555-010-7777"));
        ASSERT_TRUE(shopper::endEditing(kPhone));
        // The text has to survive the failed check, so that the shopper sees what the message is
        // about and can correct it.
        EXPECT_EQ(text(kPhone), "555-010-7777");
        EXPECT_EQ(error(kPhone), TRQUtils::localizedStringForKey("trq_rpd_phone_number_not_valid"));
        EXPECT_FALSE(continueEnabled());
        navigation_->popViewController();
        testsupport::drainMain();
    }
}

// One value takes three forms here: "12a3456789" is typed, the a is dropped and the mask shows
// "123-45-6789", and the request carries "123456789".
TEST_F(RegistrationScreenTest, ARequiredNationalIDIsMaskedCheckedAndSentAsDigits) {
    // The countries must be replaced before open(), since the screen decides from them whether the
    // national ID row is shown and required.
    setCountries(true);
    ASSERT_TRUE(open());
    EXPECT_FALSE(screen_->inputFieldNationalID()->isHidden());
    EXPECT_GT(screen_->inputFieldNationalIDConstraint()->constant(), 0);
    fillForm();
    // fillForm leaves the national ID out, so every other field is complete and the empty one
    // alone keeps Continue disabled.
    EXPECT_FALSE(continueEnabled()) << "an empty national ID";

    ASSERT_TRUE(shopper::type(kNationalID, "12a3456789"));
    testsupport::drainMain();
    EXPECT_EQ(text(kNationalID), "123-45-6789");
    // Return on the last name goes to the shown national ID, then to the phone.
    ASSERT_TRUE(screen_->textFieldShouldReturn(*screen_->inputFieldLastName()->textField()));
    EXPECT_TRUE(screen_->inputFieldNationalID()->textField()->isFirstResponder());
    ASSERT_TRUE(screen_->textFieldShouldReturn(*screen_->inputFieldNationalID()->textField()));
    EXPECT_TRUE(screen_->textPhoneNumber()->textField()->isFirstResponder());
    // Return has moved the focus from the national ID to the phone. Ending the phone's editing too
    // leaves neither field in the middle of an edit when Continue is checked.
    ASSERT_TRUE(shopper::endEditing(kPhone));
    ASSERT_TRUE(continueEnabled()) << error(kNationalID);

    ASSERT_TRUE(shopper::tap(kTRQRPDAccessibilityIDRegistrationContinue));
    ASSERT_TRUE(testsupport::waitOnMain([&] { return !strategy_->responses.empty(); }, std::chrono::seconds(15)));
    const auto sent = wallet_.lastRequest(WalletOperation::registerAndCheckout);
    ASSERT_TRUE(sent && sent->body);
    EXPECT_EQ((*sent->body)["nationalId"], "123456789");
    testsupport::drainMain();
    // Unlike the card and the password, the national ID stays with the account details when
    // Continue empties the form, and it keeps its mask.
    EXPECT_EQ(text(kNationalID), "123-45-6789") << "kept after Continue";
}

// Billing country and phone country are separate values. The first half changes one and shows that
// the other stays. The second half follows the Return key through the form, where the last name
// leads straight to the phone because no national ID is asked for.
TEST_F(RegistrationScreenTest, ThePhoneIsCheckedWithItsOwnCountryAndReturnSkipsTheCollapsedRow) {
    ASSERT_TRUE(open());
    // Another billing country: the phone keeps the merchant's dial code.
    ASSERT_TRUE(screen_->inputFieldCountry()->textField()->becomeFirstResponder());
    // Rows count from 0, so row 1 is the second of the merchant's countries, GB. Spinning alone
    // does not finish the choice; chooseCountry does that after the drain.
    screen_->pickerViewInputCountry()->spinToRow(1, 0);
    testsupport::drainMain();
    ASSERT_TRUE(chooseCountry());
    EXPECT_EQ(viewModel_->selectedCountry(), gb_);
    EXPECT_EQ(screen_->textPhoneNumber()->selectedCountry(), us_);
    ASSERT_TRUE(shopper::type(kPhone, "555-010-7777"));
    ASSERT_TRUE(shopper::endEditing(kPhone));
    // The number is valid by the US rules and is accepted although GB is the billing country. The
    // stored code "US+1" joins the country's name and its dial code.
    EXPECT_EQ(error(kPhone), "");
    EXPECT_EQ(viewModel_->userDetail()->phoneDetails()->countryCode, "US+1");

    const struct {
        std::shared_ptr<ui::TextField> from;
        std::shared_ptr<ui::TextField> to;
    } steps[] = {
        {screen_->inputFieldFirstName()->textField(), screen_->inputFieldLastName()->textField()},
        {screen_->inputFieldLastName()->textField(), screen_->textPhoneNumber()->textField()},
        {screen_->textPhoneNumber()->textField(), screen_->textEmailAddress()->textField()},
        {screen_->textEmailAddress()->textField(), screen_->textPassword()->textField()},
        {screen_->textPassword()->textField(), screen_->inputFieldCardNumber()->textField()},
    };
    // Each step focuses its own starting field first, so one wrong jump does not make the steps
    // after it fail as well.
    for (const auto& step : steps) {
        ASSERT_TRUE(step.from->becomeFirstResponder());
        EXPECT_TRUE(screen_->textFieldShouldReturn(*step.from));
        EXPECT_TRUE(step.to->isFirstResponder()) << step.to->accessibilityIdentifier();
    }
}

// Verification comes first in the enrolment, so a declined card ends it before anything is
// registered or paid. The form stays filled in apart from the password, and the shopper can try
// again without typing the card a second time.
TEST_F(RegistrationScreenTest, ARefusalShowsTheWalletsMessageAndEmptiesOnlyThePassword) {
    wallet_.setOutcome(WalletOperation::verifyCard, WalletOutcome::failure("CARD_DECLINED", "The card was declined."));
    ASSERT_TRUE(open());
    fillForm();
    ASSERT_TRUE(continueEnabled());
    ASSERT_TRUE(shopper::tap(kTRQRPDAccessibilityIDRegistrationContinue));
    ASSERT_TRUE(testsupport::waitOnMain([] { return shopper::presentedAlert() != nullptr; }, std::chrono::seconds(15)));
    testsupport::drainMain();
    const auto alert = shopper::presentedAlert();
    EXPECT_EQ(alert->message(), "The card was declined.");
    EXPECT_EQ(text(kPassword), "");
    EXPECT_FALSE(continueEnabled());
    // The spaces are the field's grouping of the card number, kept together with the number
    // itself.
    EXPECT_EQ(text(kNumber), "4111 1111 1111 1111");
    EXPECT_EQ(text(kCVV), "123");
    EXPECT_EQ(text(kEmail), "ada.new@example.com");
    EXPECT_TRUE(strategy_->responses.empty());
    // The alert lies over the form and has to be closed before the second attempt. Its first
    // action is used, whatever its title.
    ASSERT_TRUE(shopper::tapAlertAction(rpdtest::alertTitles(*screen_).front()));

    // The corrected form starts a new enrolment.
    wallet_.setOutcome(WalletOperation::verifyCard, WalletOutcome::success());
    // Only the password is typed again. That this is enough to enable Continue proves the other
    // fields kept values that still count as valid.
    ASSERT_TRUE(shopper::type(kPassword, "Secret12!"));
    ASSERT_TRUE(shopper::endEditing(kPassword));
    ASSERT_TRUE(continueEnabled());
    ASSERT_TRUE(shopper::tap(kTRQRPDAccessibilityIDRegistrationContinue));
    ASSERT_TRUE(testsupport::waitOnMain([&] { return !strategy_->responses.empty(); }, std::chrono::seconds(15)));
}

// An address the wallet already knows is not handled as an error: the shopper is led to another
// screen and sees no alert. On the way back the account details are still there, while card
// number, security code and password are gone.
TEST_F(RegistrationScreenTest, AKnownAddressOpensAccountDetectedAndBackShowsTheAccountWithoutTheCard) {
    ASSERT_TRUE(open());
    fillForm("jane.doe@example.com");
    ASSERT_TRUE(shopper::tap(kTRQRPDAccessibilityIDRegistrationContinue));
    ASSERT_TRUE(waitForTop<TRQRPDAccountDetectedVC>());
    testsupport::drainMain();
    EXPECT_FALSE(shopper::presentedAlert()) << "no alert";

    navigation_->popViewController();
    ASSERT_TRUE(waitForTop<TRQRPDRegistrationVC>());
    testsupport::drainMain();
    EXPECT_EQ(text(kFirstName), "Ada");
    EXPECT_EQ(text(kEmail), "jane.doe@example.com");
    EXPECT_EQ(text(kPhone), "555-010-7777");
    EXPECT_EQ(text(kNumber), "");
    EXPECT_EQ(text(kCVV), "");
    EXPECT_EQ(text(kPassword), "");
    EXPECT_FALSE(continueEnabled());
}

// The text is drawn as one view, so a link is found by where the touch lands. termsPoint gives the
// place of a part's first character, and "accept" is included as plain text that must open
// nothing.
TEST_F(RegistrationScreenTest, TheTermsLinksOpenTheirDocuments) {
    ASSERT_TRUE(open());
    const auto terms =
        shopper::find<TRQRPDAttributedTextView>(kTRQRPDAccessibilityIDRegistrationTermsPrivacyDescription);
    ASSERT_TRUE(terms);
    // Both placeholders of the fixture's text are filled with the link titles, and the taps below
    // look for those same titles.
    EXPECT_EQ(terms->text(), "I accept the Terms of Use and the Privacy Policy");
    const struct {
        const char* part;
        bool opens;
    } taps[] = {{"accept", false}, {"Terms of Use", true}, {"Privacy Policy", true}};
    // Taken before the first tap, as the stack size that a touch on plain text must leave
    // unchanged.
    std::size_t screens = root()->viewControllers().size();
    for (const auto& tap : taps) {
        SCOPED_TRACE(tap.part);
        ASSERT_TRUE(terms->simulateTouch(termsPoint(tap.part)));
        if (tap.opens) {
            ASSERT_TRUE(waitForTop<TRQRPDLegalContentVC>());
            navigation_->popViewController();
            ASSERT_TRUE(waitForTop<TRQRPDRegistrationVC>());
        } else {
            // The condition is never true, so this simply runs the main loop for 300 milliseconds.
            // A screen opened with a delay would be on the stack by then and change the count.
            testsupport::waitOnMain([] { return false; }, std::chrono::milliseconds(300));
            EXPECT_EQ(root()->viewControllers().size(), screens);
        }
    }
}

// Access is already denied when the scan button is tapped, so asking the system again is
// pointless. The screen explains the situation and offers the settings instead, and the prompt
// count of 0 confirms that nothing was asked.
TEST_F(RegistrationScreenTest, ADeniedCameraOffersTheSettingsAppAndTheBackButtonReturnsToSignIn) {
    testsupport::ScopedCardScanner scanner;
    auto camera =
        std::make_shared<testsupport::ScriptedCameraAuthorizationProvider>(platform::AVAuthorizationStatus::denied);
    // Both scoped objects are named locals, so they last until the test ends. As unnamed
    // temporaries they would be gone before the tap on the scan button.
    testsupport::ScopedCameraAuthorizationProvider installed(camera);
    ASSERT_TRUE(open());
    ASSERT_TRUE(shopper::tap(kTRQRPDAccessibilityIDRegistrationScanCard));
    testsupport::drainMain();
    const auto alert = shopper::presentedAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), viewModel_->messageForCameraAccessAlert());
    ASSERT_TRUE(shopper::tapAlertAction(viewModel_->btnTextForSettingsAccess()));
    const auto& opened = ui::Application::shared().openURLRequests();
    // The size is asserted, not just expected, because the next line reads the first element.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].url.absoluteString(), ui::kApplicationOpenSettingsURLString);
    EXPECT_EQ(camera->promptCount(), 0);

    ASSERT_TRUE(shopper::tap(kTRQRPDAccessibilityIDButtonBack));
    ASSERT_TRUE(waitForTop<TRQRPDSignInVC>());
}

// Two ways of leaving the 3-D Secure screen without a verified card. A refusal by the bank must be
// reported on the form, while going back is the shopper's own choice and needs no message. Neither
// may go on to creating a PIN, even though PIN authentication is on.
TEST_F(RegistrationScreenTest, AFailedVerificationShowsOnceWhenTheFormShowsAgainAndGoingBackShowsNothing) {
    TRQRPDFeatureFlags::sharedInstance().setPinAuthenticationEnabled(true);
    // Marking the card for step-up makes Continue lead to the 3-D Secure screen instead of passing
    // verification directly.
    wallet_.updateAccount([](sandbox::WalletAccount& account) { account.stepUpCards.insert(kCard); });
    const struct {
        const char* name;
        const char* page;  // none: the 3-D Secure screen's back button
        bool alert;
    } cases[] = {
        {"the bank refuses", "/wallet/3dsAuthenticationCompletion.jsp?success=false", true},
        {"the shopper goes back", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(open());
        fillForm();
        ASSERT_TRUE(continueEnabled());
        ASSERT_TRUE(shopper::tap(kTRQRPDAccessibilityIDRegistrationContinue));
        const auto verification = waitForTop<TRQRPD3DSVerificationVC>();
        ASSERT_TRUE(verification);
        const auto handler = verification->viewModel()->obj3DSVerificationHandler();
        ASSERT_TRUE(handler && handler->webView());
        const auto web = handler->webView();
        // The first page must have finished loading, with a status code, before the test navigates
        // on or goes back. Otherwise the end of that load could get mixed up with the step under
        // test.
        ASSERT_TRUE(testsupport::waitOnMain([&] { return !web->isLoading() && web->statusCode(); }));
        if (c.page) {
            // The bank's answer arrives as a navigation to the completion page, and success=false
            // in its query marks the refusal.
            web->simulateNavigation(*platform::URL::fromString(wallet_.baseURL() + c.page));
        } else {
            ASSERT_TRUE(verification->navigationItem()->leftBarButtonItems().back()->tap());
        }
        ASSERT_TRUE(waitForTop<TRQRPDRegistrationVC>());
        testsupport::drainMain();
        const auto alert = shopper::presentedAlert();
        EXPECT_EQ(alert != nullptr, c.alert);
        if (alert) {
            EXPECT_EQ(alert->alertTitle(), TRQUtils::localizedStringForKey("trq_rpd_alert_error_title"));
            ASSERT_TRUE(shopper::tapAlertAction(alert->actionTitles().front()));
        }
        EXPECT_FALSE(viewModel_->retrieve3DSfailureError()) << "shown once, or never for going back";
        EXPECT_EQ(text(kCVV), "") << "every appearance empties the code";
        EXPECT_TRUE(wallet_.requests(WalletOperation::registerPin).empty()) << "no PIN without a verified card";
    }
}

// --- PIN authentication on: the wallet is registered, then a PIN created.

class RegistrationPinTest : public RegistrationScreenTest {
protected:
    // Runs after the fixture's constructor, which starts every test with PIN authentication off,
    // so this setting is the one that lasts. It also comes before open(), as the flags must.
    RegistrationPinTest() { TRQRPDFeatureFlags::sharedInstance().setPinAuthenticationEnabled(true); }

    // The form, Continue, and the PIN typed and confirmed.
    void registerWithPin(const std::string& pin) {
        // The PIN is pressed twice, once to choose it and once to confirm it; the wallet is
        // registered before the PIN screen shows. A failed ASSERT here leaves only this helper,
        // not the test that called it.
        ASSERT_TRUE(open());
        fillForm();
        ASSERT_TRUE(shopper::tap(kTRQRPDAccessibilityIDRegistrationContinue));
        ASSERT_TRUE(waitForTop<TRQRPDPinOperationVC>());
        testsupport::drainMain();
        pressPin(pin);
        pressPin(pin);
    }
    std::size_t typedDigits() const {
        const auto pin = std::dynamic_pointer_cast<TRQRPDPinOperationVC>(root()->topViewController());
        // 99 stands for "not on the PIN screen". Returning 0 there would look like a cleared PIN
        // and let the check for 0 digits pass on the wrong screen.
        return pin ? pin->passcodeView()->passcode().size() : 99;
    }
};

// With a PIN the enrolment is split: registerWallet creates the account, registerPin follows, and
// paying is left to the next screen. That is why no registerAndCheckout request may appear.
TEST_F(RegistrationPinTest, ACreatedPinLeadsToSelectPaymentWithTheRegistrationsToken) {
    registerWithPin("2468");
    ASSERT_TRUE(waitForTop<TRQRPDSelectPaymentVC>());
    EXPECT_EQ(wallet_.registeredPin(), "2468");
    EXPECT_EQ(wallet_.requests(WalletOperation::registerWallet).size(), 1u);
    EXPECT_TRUE(wallet_.requests(WalletOperation::registerAndCheckout).empty());
    const auto selectPayment = std::dynamic_pointer_cast<TRQRPDSelectPaymentVC>(root()->topViewController());
    ASSERT_TRUE(selectPayment->viewModel());
    // The token issued at registration has to be handed on unchanged, because select payment
    // continues the same session without a new sign-in.
    EXPECT_EQ(selectPayment->viewModel()->secureToken(), viewModel_->secureToken());
}

// By the time a PIN is refused the wallet exists already, so the shopper is not sent back to the
// form. Retry asks for a PIN again, and going on leaves the account without one.
TEST_F(RegistrationPinTest, ARefusedPinOffersRetryOrGoingOnWithoutIt) {
    // Two refusals are queued because the test sends a PIN twice, first 2468 and then 1357. The
    // request count of 2 below confirms that both were used.
    wallet_.enqueueOutcome(WalletOperation::registerPin, WalletOutcome::failure("INVALID_PIN", "The PIN is weak."));
    wallet_.enqueueOutcome(WalletOperation::registerPin, WalletOutcome::failure("INVALID_PIN", "The PIN is weak."));
    registerWithPin("2468");
    ASSERT_TRUE(testsupport::waitOnMain([] { return shopper::presentedAlert() != nullptr; }, std::chrono::seconds(15)));
    testsupport::drainMain();
    auto alert = shopper::presentedAlert();
    EXPECT_EQ(alert->alertTitle(), viewModel_->retryErrorTitle());
    EXPECT_EQ(alert->message(), viewModel_->pinLockText());
    EXPECT_EQ(alert->actionTitles(),
              (std::vector<std::string>{viewModel_->retryButtonTitle(), viewModel_->continueAlertButtonText()}));
    EXPECT_EQ(typedDigits(), 0u) << "the typed PIN is cleared";

    // Retry: creation starts again on the PIN screen.
    ASSERT_TRUE(shopper::tapAlertAction(viewModel_->retryButtonTitle()));
    testsupport::drainMain();
    ASSERT_TRUE(std::dynamic_pointer_cast<TRQRPDPinOperationVC>(root()->topViewController()));
    // A different PIN is chosen and confirmed from the start, which works only if nothing of the
    // first one is left in the entry.
    pressPin("1357");
    pressPin("1357");
    ASSERT_TRUE(testsupport::waitOnMain([] { return shopper::presentedAlert() != nullptr; }, std::chrono::seconds(15)));
    EXPECT_EQ(wallet_.requests(WalletOperation::registerPin).size(), 2u);

    // Going on without a PIN: select payment.
    ASSERT_TRUE(shopper::tapAlertAction(viewModel_->continueAlertButtonText()));
    ASSERT_TRUE(waitForTop<TRQRPDSelectPaymentVC>());
    // Both attempts were refused, so the server must hold no PIN. Going on may not store the last
    // one typed.
    EXPECT_FALSE(wallet_.registeredPin());
}

// Two failures that, unlike a refused PIN, offer no choice between Retry and going on. An invalid
// token ends the enrolment and clears the stack down to its first screen. A lost connection brings
// up the general error alert with a single action.
TEST_F(RegistrationPinTest, AnInvalidTokenReturnsToTheFirstScreenAndNoConnectionIsAnError) {
    wallet_.enqueueOutcome(WalletOperation::registerPin,
                           WalletOutcome::failure("INVALID_SECURE_TOKEN", "The secure token is not valid."));
    registerWithPin("2468");
    ASSERT_TRUE(testsupport::waitOnMain([] { return shopper::presentedAlert() != nullptr; }, std::chrono::seconds(15)));
    testsupport::drainMain();
    EXPECT_EQ(shopper::presentedAlert()->message(), "The secure token is not valid.");
    EXPECT_EQ(rpdtest::alertTitles(*screen_), std::vector<std::string>{viewModel_->okText()});
    ASSERT_TRUE(shopper::tapAlertAction(viewModel_->okText()));
    testsupport::drainMain();
    EXPECT_EQ(root()->viewControllers().size(), 1u) << "back to the first express screen";

    // The server drops the connection instead of answering, so there is no wallet message to show.
    // The whole enrolment runs again because the first half left the form.
    wallet_.enqueueOutcome(WalletOperation::registerPin, WalletOutcome::resetConnection());
    registerWithPin("2468");
    ASSERT_TRUE(testsupport::waitOnMain([] { return shopper::presentedAlert() != nullptr; }, std::chrono::seconds(15)));
    testsupport::drainMain();
    // The general error title, not retryErrorTitle, tells this alert from the one for a refused
    // PIN.
    EXPECT_EQ(shopper::presentedAlert()->alertTitle(), TRQUtils::localizedStringForKey("trq_rpd_alert_error_title"));
    EXPECT_EQ(rpdtest::alertTitles(*screen_).size(), 1u);
}

}  // namespace
