// The add-card screen as a shopper uses it, against the sandbox wallet
// server on loopback with the real service client: typing the card through
// the fields' change hooks, choosing the billing country, Continue, the
// card stored first and preferred, the 3-D Secure step-up of a marked card,
// the camera's permission and the host's scanner filling the form.
#include "TRQMerchant/RPD/UserInterface/AddCard/TRQRPDAddCardVC.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TRQMerchant/Checkout/Models/TRQAmount.h"
#include "TRQMerchant/Checkout/Models/TRQCheckoutRequest.h"
#include "TRQMerchant/Checkout/TRQCheckout.h"
#include "TRQMerchant/Checkout/UserInterface/TRQWindow.h"
#include "TRQMerchant/Initialization/TRQConfiguration.h"
#include "TRQMerchant/RPD/Model/TRQRPDPaymentCard.h"
#include "TRQMerchant/RPD/Model/TRQRPDPaymentCardBrandInfo.h"
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/UserInterface/AddCard/TRQRPDAddCardConstants.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDNavigation.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDButton.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDInputFieldView.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDPickerView.h"
#include "TRQMerchant/RPD/UserInterface/ScanCard/TRQRPDScanCardVC.h"
#include "TRQMerchant/RPD/UserInterface/SelectPayment/TRQRPDSelectPaymentFeatureVM.h"
#include "TRQMerchant/RPD/UserInterface/SelectPayment/TRQRPDSelectPaymentVC.h"
#include "TRQMerchant/RPD/UserInterface/ThreeDS/TRQRPD3DSVerificationVC.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDCardBrandProvider.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDCountry.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDExceptionManager.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDFeatureFlags.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "platform/foundation/Text.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Device.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Toolbar.h"
#include "sandbox/WalletServer.h"
#include "tests/TRQMerchant/RPD/RPDService/WalletServiceFixture.h"
#include "tests/TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDScreenTestSupport.h"
#include "tests/TRQMerchant/RPD/UserInterface/SelectPayment/SelectPaymentFixture.h"
#include "tests/support/RunLoopHelpers.h"
#include "tests/support/ScriptedCamera.h"
#include "tests/support/ScriptedCardScanner.h"
#include "tests/support/ShopperSteps.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/TestPKI.h"

namespace {

namespace ui = platform::ui;
namespace shopper = testsupport::shopper;
using nlohmann::json;
using sandbox::WalletOperation;

// Accessibility identifiers, by which the shopper helpers find the fields on the screen.
constexpr char kNumber[] = "TextField_InputField_AddCard_CardNumber";
constexpr char kFirstName[] = "TextField_InputField_AddCard_FirstName";
constexpr char kLastName[] = "TextField_InputField_AddCard_LastName";
constexpr char kExpiry[] = "TextField_InputField_AddCard_ExpiryDate";
constexpr char kCVV[] = "TextField_InputField_AddCard_CVV";
constexpr char kZip[] = "TextField_InputField_AddCard_ZipCode";
constexpr char kNewCard[] = "4000000000000002";

// Loads the card schema that ships in the library's resource bundle, so brands, grouping and
// lengths are the real ones. The "global" part is used when there is one, else the whole document.
// A missing file makes the parse throw.
json librarySchema() {
    std::ifstream file(testsupport::resourceBundlePath() / "TRQRPDResources.bundle" / "default-card-schema.json");
    const auto schema = json::parse(file);
    return schema.contains("global") ? schema["global"] : schema;
}

// Walks to the add-card screen as a shopper would, from the root over select payment, with a
// running wallet server behind it. This happens in the constructor, where a failed step cannot end
// the test; it leaves screen_ null instead, so tests that use this first screen assert it.
class TRQRPDAddCardScreenTest : public trqtest::WalletServiceFixture {
protected:
    // The old checkout is read in the initializer, before the body puts its own in place.
    TRQRPDAddCardScreenTest() : previousCheckout_(TRQMerchantSDKContext::context().checkout()) {
        // Leftover work runs first, so it cannot act on the application, keyboard and storyboards
        // that are reset next.
        platform::RunLoop::main().drain();
        ui::Application::shared().resetForTesting();
        ui::Keyboard::shared().resetForTesting();
        ui::Storyboard::removeAllStoryboards();
        ui::Nib::removeAllNibs();
        // Registration has to follow the removal above, which would otherwise drop these
        // storyboards again.
        TRQRPDNavigation::registerStoryboards();

        // The server is a member and therefore exists before this body, so its address is known
        // here.
        setWalletHost(wallet_.hostAndPort());
        setWalletEndpoints(wallet_.walletServerEndpoints());
        auto& sdk = TRQMerchantSDKContext::context();
        sdk.configuration()->setMerchantUserId("merchant-user");
        TRQRPDFeatureFlags::sharedInstance().setupDefaultConfiguration();
        auto& express = TRQRPDServiceContext::context();
        express.setMerchantInstanceId(std::string("instance-1"));
        express.setMerchantCheckoutId(std::string("checkout-1"));
        express.setPreferredLocale(platform::Locale("en_US"));

        auto request = std::make_shared<TRQCheckoutRequest>();
        request->amount = std::make_shared<TRQAmount>();
        request->amount->setTotal(20.0);
        request->amount->setCurrencyCode(std::string("USD"));
        request->amount->setCurrencyNumber(std::string("840"));
        // The request that adds the card carries this cart id, which the first test checks in the
        // body the server received.
        request->cartId = "cart-7";
        request->allowedCardTypes = std::set<TRQCardType>{TRQCardType(0), TRQCardType(1)};
        strategy_->setCheckoutRequest(request);
        sdk.setCheckout(TRQCheckout::initWithCheckoutType(strategy_));

        // Requires a postal code of exactly five digits; "94105", which the tests type, matches.
        country_ = TRQRPDCountry::initWithDictionary(
            {{"name", "US"},
             {"addressProperties", {{"isPostalCodeRequired", true}, {"postalCodeRegex", "^[0-9]{5}$"}}}});
        sdk.setRpdSupportedCountries({country_});
        sdk.setMerchantSupportedRPDCountry(country_);
        sdk.setUserSelectedCountry(nullptr);
        // Saved before the next line replaces it, for the destructor to put back.
        previousBrands_ = sdk.cardBrandProvider();
        sdk.setCardBrandProvider(TRQRPDCardBrandProvider::initWithDictionary(librarySchema()));
        // One stored card that is preferred, so a test can see the new card take both the first
        // place and the preference from it.
        sdk.setPaymentCards(TRQMerchantSDKContext::PaymentCards{
            TRQRPDPaymentCardBrandInfo::initWithDictionary({{"id", "card-1"},
                                                            {"maskedAccountNumber", "1111"},
                                                            {"isPreferred", true},
                                                            {"networkDetails", {{"code", "brevant"}}}})});

        sdkWindow_ = TRQWindow::create(ui::Screen::main().bounds());
        sdkWindow_->makeKeyAndVisible();
        navigation_->setUpWindow(sdkWindow_);
        navigation_->showScreen(4, {});
        // Select payment opens add card with its own token, as its add-card
        // row does.
        selectPayment_ = TRQRPDSelectPaymentFeatureVM::initWithSecureToken(wallet_.issueSecureToken());
        // Set before the screen is shown, because performAddCard opens the next screen through
        // this coordinator.
        selectPayment_->setFlowCoordinator(navigation_);
        navigation_->showScreen(2, selectPayment_);
        testsupport::drainMain();
        selectPayment_->performAddCard();
        testsupport::drainMain();
        // Null when the add-card screen did not open, which the guard below and the tests allow
        // for.
        screen_ = std::dynamic_pointer_cast<TRQRPDAddCardVC>(root()->topViewController());
        if (screen_ && screen_->viewModel()) {
            screen_->viewModel()->setFlowCoordinator(navigation_);
        }
    }
    // The order matters: queued work runs, the screens and window are dropped, what their release
    // queued runs too, and then the server stops. The shared contexts are put back last, when no
    // screen of this test can read them.
    ~TRQRPDAddCardScreenTest() override {
        testsupport::drainMain();
        screen_.reset();
        selectPayment_.reset();
        sdkWindow_.reset();
        testsupport::drainMain();
        wallet_.stop();
        auto& sdk = TRQMerchantSDKContext::context();
        sdk.setCheckout(previousCheckout_);
        sdk.setCardBrandProvider(previousBrands_);
        sdk.setRpdSupportedCountries({});
        sdk.setMerchantSupportedRPDCountry(nullptr);
        sdk.setPaymentCards(std::nullopt);
        TRQRPDFeatureFlags::sharedInstance().setupDefaultConfiguration();
        TRQRPDExceptionManager::sharedManager()->stopExceptionHandling();
        ui::Keyboard::shared().resetForTesting();
    }

    std::shared_ptr<ui::NavigationController> root() const {
        return std::dynamic_pointer_cast<ui::NavigationController>(sdkWindow_->rootViewController());
    }
    std::string text(const char* identifier) const {
        const auto field = shopper::find<ui::TextField>(identifier);
        return field ? field->text() : "<none>";
    }
    // A screen without the button counts as disabled instead of dereferencing null.
    bool continueEnabled() const { return screen_->btnContinue() && screen_->btnContinue()->isEnabled(); }
    // The billing country as a shopper picks it: the field, then Done above
    // the picker.
    ::testing::AssertionResult chooseCountry() {
        // Confirms the row on which the picker stands, the first one unless a test has spun it.
        // The toolbar holds two items and Done is the last. The main queue is drained after the
        // focus and again after the tap, so the choice has reached the form when this returns.
        const auto country = screen_->inputFieldCountry()->textField();
        if (!country->becomeFirstResponder()) {
            return ::testing::AssertionFailure() << "the country field does not take the focus";
        }
        testsupport::drainMain();
        const auto toolbar = std::dynamic_pointer_cast<ui::Toolbar>(country->inputAccessoryView());
        if (!toolbar || toolbar->items().size() != 2 || !toolbar->items().back()->tap()) {
            return ::testing::AssertionFailure() << "no Done above the picker";
        }
        testsupport::drainMain();
        return ::testing::AssertionSuccess();
    }
    // Names, number, country, expiry, code and postal code, as typed.
    void fillForm(const std::string& number = kNewCard) {
        // A failed assertion here ends this helper and not the test, so callers go on to assert
        // that Continue is enabled.
        ASSERT_TRUE(shopper::type(kFirstName, "Jane"));
        ASSERT_TRUE(shopper::type(kLastName, "Doe"));
        ASSERT_TRUE(shopper::type(kNumber, number));
        // Comes before the postal code, whose field stays hidden until a country that needs one is
        // chosen.
        ASSERT_TRUE(chooseCountry());
        ASSERT_TRUE(shopper::type(kExpiry, "1230"));
        ASSERT_TRUE(shopper::type(kCVV, "123"));
        ASSERT_TRUE(shopper::type(kZip, "94105"));
        // Leaving the last field ends its editing, after which Continue is expected to follow the
        // whole form.
        ASSERT_TRUE(shopper::endEditing(kZip));
    }
    // Another add-card screen on top, opened with `viewModel`.
    bool openAddCard(const std::shared_ptr<TRQRPDAddCardVM>& viewModel) {
        // The earlier screen stays on the stack below, and screen_ moves to the new one. The
        // result is true just when the new top screen holds this very view model, which rules out
        // the old screen.
        viewModel->setFlowCoordinator(navigation_);
        navigation_->showScreen(9, viewModel);
        testsupport::drainMain();
        screen_ = std::dynamic_pointer_cast<TRQRPDAddCardVC>(root()->topViewController());
        return screen_ && screen_->viewModel() == viewModel;
    }
    template <class Screen>
    bool waitForTop() {
        // The reply arrives over loopback and the screen changes later on the main queue, so one
        // drain is not enough; this waits up to fifteen seconds.
        return testsupport::waitOnMain(
            [&] { return std::dynamic_pointer_cast<Screen>(root()->topViewController()) != nullptr; },
            std::chrono::seconds(15));
    }

    // Declared ahead of the window, view model and screen, and so destroyed after them.
    sandbox::WalletServer wallet_{testsupport::testPKI().serverCredentials(),
                                  testsupport::testPKI().walletEncryption()};
    std::shared_ptr<trqtest::RecordingStrategy> strategy_ = std::make_shared<trqtest::RecordingStrategy>();
    std::shared_ptr<TRQRPDNavigation> navigation_ = std::make_shared<TRQRPDNavigation>();
    std::shared_ptr<TRQWindow> sdkWindow_;
    std::shared_ptr<TRQRPDCountry> country_;
    std::shared_ptr<TRQRPDSelectPaymentVM> selectPayment_;
    std::shared_ptr<TRQRPDAddCardVC> screen_;

private:
    std::shared_ptr<TRQCheckout> previousCheckout_;
    std::shared_ptr<TRQRPDCardBrandProvider> previousBrands_;
};

TEST_F(TRQRPDAddCardScreenTest, TheTypedCardIsGroupedBrandedAddedFirstAndPreferredAndSelectPaymentShowsAgain) {
    ASSERT_TRUE(screen_) << "select payment opened the add-card screen";
    EXPECT_EQ(screen_->viewModel()->addCardFlowType(), TRQRPDAddCardFlowType::fromSelectPayment);
    EXPECT_TRUE(screen_->inputFieldZipCode()->isHidden()) << "no postal code before a country";
    EXPECT_FALSE(continueEnabled());

    // Typing adds to what the field holds: five digits show no logo, and the sixth, making
    // "400000", does.
    ASSERT_TRUE(shopper::type(kNumber, "40000"));
    EXPECT_FALSE(screen_->inputFieldCardNumber()->textField()->leftView()) << "five digits: no brand";
    ASSERT_TRUE(shopper::type(kNumber, "0"));
    EXPECT_TRUE(screen_->inputFieldCardNumber()->textField()->leftView()) << "the brand's logo";
    // A letter, a slash, a space, an accented letter and an emoji are dropped, so the field still
    // holds six digits. The ten typed next make sixteen, shown in groups of four.
    ASSERT_TRUE(shopper::type(kNumber, "a/ \u00e9\U0001F600"));
    ASSERT_TRUE(shopper::type(kNumber, "0000000002"));
    EXPECT_EQ(text(kNumber), "4000 0000 0000 0002");
    // Sixteen digits and eleven pasted would be 27; the field keeps 19. The digits are counted
    // without the grouping spaces.
    ASSERT_TRUE(screen_->inputFieldCardNumber()->textField()->paste("99999999999"));
    EXPECT_EQ(platform::text::decimalDigits(text(kNumber)).size(), 19u) << "cut at the brand's longest length";
    // Empties the field, as the typing helper would add to the long number.
    screen_->inputFieldCardNumber()->textField()->setText(std::string());
    ASSERT_TRUE(shopper::type(kFirstName, "Jane"));
    ASSERT_TRUE(shopper::type(kLastName, "Doe"));
    ASSERT_TRUE(shopper::type(kNumber, kNewCard));
    ASSERT_TRUE(chooseCountry());
    EXPECT_EQ(text("TextField_InputField_AddCard_ExpiryDate"), "");
    EXPECT_FALSE(screen_->inputFieldZipCode()->isHidden()) << "the country asks for a postal code";
    ASSERT_TRUE(shopper::type(kExpiry, "1"));
    EXPECT_EQ(text(kExpiry), "1");
    // The second digit completes the month and brings the slash with it, so the shopper types
    // "1230" and sees "12/30".
    ASSERT_TRUE(shopper::type(kExpiry, "2"));
    EXPECT_EQ(text(kExpiry), "12/");
    ASSERT_TRUE(shopper::type(kExpiry, "30"));
    EXPECT_EQ(text(kExpiry), "12/30");
    // The focus moves without a tap once the expiry is complete, and likewise after a code of
    // three digits.
    EXPECT_TRUE(screen_->inputFieldCVV()->textField()->isFirstResponder()) << "a complete expiry moves on";
    ASSERT_TRUE(shopper::type(kCVV, "123"));
    EXPECT_TRUE(screen_->inputFieldZipCode()->textField()->isFirstResponder()) << "a complete code moves on";
    ASSERT_TRUE(shopper::type(kZip, "94105"));
    ASSERT_TRUE(shopper::endEditing(kZip));
    ASSERT_TRUE(continueEnabled()) << screen_->inputFieldCardNumber()->errorLabel()->text();

    ASSERT_TRUE(shopper::tap(kTRQRPDAccessibilityIDAddCardContinue));
    // A second tap while the call runs (or after the form emptied) adds nothing.
    (void)shopper::tap(kTRQRPDAccessibilityIDAddCardContinue);
    ASSERT_TRUE(waitForTop<TRQRPDSelectPaymentVC>());
    // Counts what reached the server, which the list of cards alone would not show: two taps, one
    // request.
    EXPECT_EQ(wallet_.requests(WalletOperation::addCard).size(), 1u) << "one card added";
    const auto sent = wallet_.lastRequest(WalletOperation::addCard);
    ASSERT_TRUE(sent && sent->body);
    // The number goes out without its grouping spaces, the two names are joined by one space, and
    // the typed year "30" is sent as "2030".
    EXPECT_EQ((*sent->body)["paymentCardDetails"]["accountNumber"], kNewCard);
    EXPECT_EQ((*sent->body)["paymentCardDetails"]["cardholderName"], "Jane Doe");
    EXPECT_EQ((*sent->body)["paymentCardDetails"]["expiryYear"], "2030");
    EXPECT_EQ((*sent->body)["cartId"], "cart-7");
    const auto cards = TRQMerchantSDKContext::context().paymentCards();
    ASSERT_TRUE(cards);
    ASSERT_EQ(cards->size(), 2u);
    // The new card is at the front and preferred, and the old one has lost the preference, so one
    // preferred card is left. The id differs from "card-1", which shows that the list was not just
    // reordered.
    EXPECT_TRUE((*cards)[0]->isPreferred);
    EXPECT_NE((*cards)[0]->cardId, "card-1");
    EXPECT_FALSE((*cards)[1]->isPreferred);
}

TEST_F(TRQRPDAddCardScreenTest, AMarkedCardStepsUpFirstAndTheFormEmpties) {
    ASSERT_TRUE(screen_);
    // The account is changed before the card is sent. The entry is the number without spaces, as
    // it appears in the request.
    wallet_.updateAccount([](sandbox::WalletAccount& account) { account.stepUpCards.insert(kNewCard); });
    fillForm();
    ASSERT_TRUE(continueEnabled());
    ASSERT_TRUE(shopper::tap(kTRQRPDAccessibilityIDAddCardContinue));
    ASSERT_TRUE(waitForTop<TRQRPD3DSVerificationVC>());
    testsupport::drainMain();
    // screen_ still points at the add-card screen, which now lies below the verification. Its card
    // data must not remain there while the shopper verifies.
    EXPECT_EQ(screen_->inputFieldCardNumber()->textField()->text(), "") << "the screen below is emptied";
    EXPECT_EQ(screen_->inputFieldFirstName()->textField()->text(), "");
    EXPECT_FALSE(continueEnabled());
    const auto cards = TRQMerchantSDKContext::context().paymentCards();
    ASSERT_TRUE(cards);
    // Just the card from the set-up is listed: asking for the verification has not stored the new
    // one.
    EXPECT_EQ(cards->size(), 1u) << "stored only once verified";
}

TEST_F(TRQRPDAddCardScreenTest, ARefusedTokenKeepsTheCardAndItsAlertReturnsToTheFirstScreen) {
    // Starts after the fixture has opened its screens, so it records the page view of the screen
    // opened next and no earlier ones.
    rpdtest::PageViewRecorder pageViews;
    // The server did not issue this token, so the form itself is valid and the refusal comes with
    // the reply.
    ASSERT_TRUE(openAddCard(
        TRQRPDAddCardVM::initWithAddCardFlowType(TRQRPDAddCardFlowType::signInAgain, std::string("not-issued"))));
    EXPECT_EQ(pageViews.pages(), std::vector<std::string>{kEnterCardName});
    fillForm();
    ASSERT_TRUE(continueEnabled());
    ASSERT_TRUE(shopper::tap(kTRQRPDAccessibilityIDAddCardContinue));
    // The alert depends on the server's answer, so the test has to wait for it.
    ASSERT_TRUE(testsupport::waitOnMain([] { return shopper::presentedAlert() != nullptr; }, std::chrono::seconds(15)));
    const auto alert = shopper::presentedAlert();
    const auto& viewModel = *screen_->viewModel();
    EXPECT_EQ(alert->alertTitle(), viewModel.alertErrorTitle());
    // The message is the server's own text, while the title and the button come from the view
    // model.
    EXPECT_EQ(alert->message(), "The secure token is not valid.");
    EXPECT_EQ(rpdtest::alertTitles(*screen_), std::vector<std::string>{viewModel.okAlertButtonText()});
    // Unlike the step-up, a refusal keeps the form filled and Continue enabled.
    EXPECT_EQ(text(kNumber), "4000 0000 0000 0002") << "the typed card stays";
    EXPECT_TRUE(continueEnabled());
    ASSERT_TRUE(shopper::tapAlertAction(viewModel.okAlertButtonText()));
    testsupport::drainMain();
    // One entry is left, so the alert removed both add-card screens and select payment, not just
    // the top screen.
    EXPECT_EQ(root()->viewControllers().size(), 1u) << "back to the first express screen";
}

TEST_F(TRQRPDAddCardScreenTest, ACountryWithoutPostalCodeHidesTheFieldAndDropsThePostalCode) {
    // Without address properties no postal code is required.
    const auto canada = TRQRPDCountry::initWithDictionary({{"name", "CA"}});
    // Both countries are set before the new screen opens, and its picker then offers two rows.
    TRQMerchantSDKContext::context().setRpdSupportedCountries({country_, canada});
    ASSERT_TRUE(openAddCard(TRQRPDAddCardVM::init()));
    fillForm();
    ASSERT_TRUE(continueEnabled());
    EXPECT_EQ(screen_->viewModel()->paymentCard()->postalCode, "94105");
    // With the postal code shown, the code field's trailing constant equals the view's width; once
    // it is hidden the constant returns to its default, checked below.
    EXPECT_EQ(screen_->inputFieldCVVTrailingConstant(), screen_->view()->bounds().size.width);

    ASSERT_TRUE(screen_->inputFieldCountry()->textField()->becomeFirstResponder());
    testsupport::drainMain();
    ASSERT_EQ(screen_->pickerViewInputCountry()->dataArray().size(), 2u);
    // Rows count from zero, so row 1 is Canada. Spinning selects it in the picker, and Done in
    // chooseCountry then applies it to the form.
    screen_->pickerViewInputCountry()->spinToRow(1, 0);
    testsupport::drainMain();
    EXPECT_EQ(screen_->selectedPickerValue(), canada);
    ASSERT_TRUE(chooseCountry());
    EXPECT_EQ(text("TextField_InputField_AddCard_CVV"), "123");
    // The field shows the country's display name, not the code "CA" from the dictionary.
    EXPECT_EQ(screen_->inputFieldCountry()->textField()->text(), "Canada");
    EXPECT_TRUE(screen_->inputFieldZipCode()->isHidden());
    EXPECT_EQ(screen_->inputFieldZipCode()->textField()->text(), "");
    // Absent, not merely empty: a code typed for the earlier country must not be sent with this
    // one.
    EXPECT_FALSE(screen_->viewModel()->paymentCard()->postalCode);
    EXPECT_EQ(screen_->inputFieldCVVTrailingConstant(), kInputFieldCVVTrailingConstant);
    EXPECT_TRUE(continueEnabled()) << "the hidden postal code is not checked";
}

TEST_F(TRQRPDAddCardScreenTest, ADeniedCameraOffersTheSettingsApp) {
    // Both the scanner and the camera provider are scoped to this test, so later tests start
    // without them.
    testsupport::ScopedCardScanner scanner;
    auto camera =
        std::make_shared<testsupport::ScriptedCameraAuthorizationProvider>(platform::AVAuthorizationStatus::denied);
    testsupport::ScopedCameraAuthorizationProvider installed(camera);
    // The camera button is placed when the screen is set up.
    ASSERT_TRUE(openAddCard(TRQRPDAddCardVM::init()));
    ASSERT_TRUE(shopper::tap(kTRQRPDAccessibilityIDAddCardScanCard));
    testsupport::drainMain();
    const auto& viewModel = *screen_->viewModel();
    const auto alert = shopper::presentedAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), viewModel.messageForCameraAccessAlert());
    ASSERT_TRUE(shopper::tapAlertAction(viewModel.btnTextForSettingsAccess()));
    const auto& opened = ui::Application::shared().openURLRequests();
    // Exactly one address is opened, and it is the one of the settings app.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].url.absoluteString(), ui::kApplicationOpenSettingsURLString);
    // Access was denied earlier, so the shopper is sent to the settings without another system
    // prompt.
    EXPECT_EQ(camera->promptCount(), 0);
}

TEST_F(TRQRPDAddCardScreenTest, WithoutAScannerThereIsNoCameraButton) {
    // The fixture opened this screen with no scanner installed, so the field has no button on its
    // right and the tap finds nothing.
    ASSERT_TRUE(screen_);
    EXPECT_FALSE(screen_->inputFieldCardNumber()->textField()->rightView());
    EXPECT_FALSE(shopper::tap(kTRQRPDAccessibilityIDAddCardScanCard));
}

TEST_F(TRQRPDAddCardScreenTest, AScannedCardFillsTheFormWhichIsValidatedAgain) {
    testsupport::ScopedCardScanner scanner;
    auto camera = std::make_shared<testsupport::ScriptedCameraAuthorizationProvider>();
    // One scripted answer is enough for the six scans below: after the grant the provider is not
    // asked again.
    camera->script({testsupport::ScriptedCameraAuthorizationProvider::Answer::grant});
    testsupport::ScopedCameraAuthorizationProvider installed(camera);
    ASSERT_TRUE(openAddCard(TRQRPDAddCardVM::initWithAddCardFlowType(TRQRPDAddCardFlowType::fromSelectPayment,
                                                                     wallet_.issueSecureToken())));
    // Fills in everything but the number and the expiry, so the scan alone decides whether
    // Continue becomes enabled.
    ASSERT_TRUE(shopper::type(kFirstName, "Jane"));
    ASSERT_TRUE(shopper::type(kLastName, "Doe"));
    ASSERT_TRUE(chooseCountry());
    ASSERT_TRUE(shopper::type(kCVV, "123"));
    ASSERT_TRUE(shopper::type(kZip, "94105"));
    ASSERT_TRUE(shopper::endEditing(kZip));
    EXPECT_FALSE(continueEnabled()) << "no number yet";

    struct Case {
        std::optional<std::string> number;
        // 64 bits wide, because one case passes the year 123456789031, which does not fit in 32.
        std::int64_t month, year;
        std::string shownNumber, shownExpiry;
        bool valid;
    };
    // The cases share one form, so a scan has to replace what the one before left. Months 13 and 0
    // clear the "03/30" of the first case instead of keeping it, and Continue is disabled. The
    // year 123456789031 is shown by its last two digits, giving "07/31". "1234" arrives with a
    // valid expiry and is still refused, being too short.
    const Case cases[] = {
        {std::string(kNewCard), 3, 2030, "4000 0000 0000 0002", "03/30", true},
        {std::string(kNewCard), 13, 30, "4000 0000 0000 0002", "", false},
        {std::string(kNewCard), 0, 0, "4000 0000 0000 0002", "", false},
        {std::string("4000000000000002"), 7, 123456789031, "4000 0000 0000 0002", "07/31", true},
        {std::string("1234"), 7, 2031, "1234", "07/31", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shownNumber + " " + std::to_string(c.month) + "/" + std::to_string(c.year));
        ASSERT_TRUE(shopper::tap(kTRQRPDAccessibilityIDAddCardScanCard));
        // The scan screen opens after the permission is answered, so the test waits for it before
        // it uses the scanner.
        ASSERT_TRUE(waitForTop<TRQRPDScanCardVC>());
        ASSERT_TRUE(scanner.latest());
        scanner.latest()->scan(c.number, c.month, c.year);
        ASSERT_TRUE(waitForTop<TRQRPDAddCardVC>());
        testsupport::drainMain();
        EXPECT_EQ(text(kNumber), c.shownNumber);
        EXPECT_EQ(text(kExpiry), c.shownExpiry);
        EXPECT_EQ(continueEnabled(), c.valid) << "Continue follows the scanned card";
    }
    EXPECT_EQ(camera->promptCount(), 1) << "asked once, then authorized";

    // A scan without a number changes nothing.
    ASSERT_TRUE(shopper::tap(kTRQRPDAccessibilityIDAddCardScanCard));
    ASSERT_TRUE(waitForTop<TRQRPDScanCardVC>());
    // The month and year are valid but come without a number, so they are ignored too, and the
    // "1234" of the last case remains.
    scanner.latest()->scan(std::nullopt, 3, 2030);
    ASSERT_TRUE(waitForTop<TRQRPDAddCardVC>());
    EXPECT_EQ(text(kNumber), "1234");
}

}  // namespace
