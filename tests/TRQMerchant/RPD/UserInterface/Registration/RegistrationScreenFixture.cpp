/*
 * Runs the registration screen in a window, with a shopper's typing and taps as input and a test
 * wallet server as the other end. The constructor resets the shared UI state, fills the SDK
 * contexts and hands a window to the navigation. A test then calls open, which puts the screen on
 * top and stores it in screen_; the steps and queries that follow work on that screen. The
 * destructor takes down the screen and window before it stops the server and clears the contexts.
 */
#include "tests/TRQMerchant/RPD/UserInterface/Registration/RegistrationScreenFixture.h"

#include <set>

#include <nlohmann/json.hpp>

#include "TRQMerchant/Checkout/Models/TRQAmount.h"
#include "TRQMerchant/Checkout/Models/TRQCheckoutRequest.h"
#include "TRQMerchant/Checkout/TRQCheckout.h"
#include "TRQMerchant/Checkout/UserInterface/TRQWindow.h"
#include "TRQMerchant/Initialization/TRQConfiguration.h"
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentManager.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDNavigation.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDAttributedTextView.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDButton.h"
#include "TRQMerchant/RPD/UserInterface/PinOperation/TRQRPDPinOperationConstants.h"
#include "TRQMerchant/RPD/UserInterface/Registration/TRQRPDRegistrationFeatureVM.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDAvailableWallet.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDCardBrandProvider.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDCountry.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDExceptionManager.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDFeatureFlags.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRVCore/Internationalization/TRVLocaleProvider.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextMeasurer.h"
#include "tests/TRQMerchant/RPD/UserInterface/CardEntry/CardEntrySteps.h"
#include "tests/support/ShopperSteps.h"

namespace trqtest {

namespace {

namespace ui = platform::ui;
namespace shopper = testsupport::shopper;
using nlohmann::json;

// The two countries differ only in name and dial code. Both take a five-digit postal code, so
// "94105" is well formed for GB too.
json country(const std::string& code, const std::string& dialCode, bool nationalIDRequired) {
    return {{"name", code},
            {"phoneProperties", {{"countryCode", dialCode}, {"regex", "^[0-9-]{10,12}$"}}},
            {"addressProperties", {{"isPostalCodeRequired", true}, {"postalCodeRegex", "^[0-9]{5}$"}}},
            {"expressPairingToggleState", true},
            {"nationalIDProperties",
             {{"isNationalIDRequired", nationalIDRequired},
              {"nationalIDRegex", "^[0-9]{3}-[0-9]{2}-[0-9]{4}$"},
              {"nationalIDFormat", "ddd-dd-dddd"}}}};
}

}  // namespace

// Both arguments may be null. A null navigation is replaced by a plain TRQRPDNavigation, and a
// null strategy by the fixture's own strategy_.
RegistrationScreenFixture::RegistrationScreenFixture(std::shared_ptr<TRQRPDNavigation> navigation,
                                                     std::shared_ptr<TRQCheckoutDelegate> strategy)
    : navigation_(navigation ? std::move(navigation) : std::make_shared<TRQRPDNavigation>()),
      previousCheckout_(TRQMerchantSDKContext::context().checkout()) {
    // Work left on the main queue runs before the resets, so that it cannot touch the UI state
    // once that has been cleaned.
    platform::RunLoop::main().drain();
    ui::Application::shared().resetForTesting();
    ui::Keyboard::shared().resetForTesting();
    // Everything is removed first and the storyboards are registered after that; the reverse order
    // would delete the ones just added.
    ui::Storyboard::removeAllStoryboards();
    ui::Nib::removeAllNibs();
    TRQRPDNavigation::registerStoryboards();
    // The terms text with its two links, and the client's error texts.
    platform::writeFileAtomically(
        platform::Sandbox::applicationSupport() / "Localization" / "en-US" / "en-US.json",
        platform::json::dump(json{{"sdk_err_internal_failure", kWalletInternalFailureText},
                                  {"trv_err_network_not_reachable", kWalletOfflineText},
                                  {"trq_rpd_registration_tc_pp_desc", kRegistrationScreenTermsText},
                                  {"trq_rpd_registration_terms_conditions", "Terms of Use"},
                                  {"trq_rpd_registration_privacy_policy", "Privacy Policy"}}));
    auto& sdk = TRQMerchantSDKContext::context();
    // Created once the text file is on disk, so the texts are there whenever the provider reads
    // them.
    sdk.setLocaleProvider(std::make_shared<TRVLocaleProvider>());

    // Host and endpoints are taken from the server object, so requests reach the instance this
    // fixture owns.
    setWalletHost(wallet_.hostAndPort());
    setWalletEndpoints(wallet_.walletServerEndpoints());
    sdk.configuration()->setMerchantUserId("merchant-user");
    sdk.configuration()->setExpressCheckoutEnabled(false);
    // The defaults are loaded first because they would overwrite the two switches set below.
    TRQRPDFeatureFlags::sharedInstance().setupDefaultConfiguration();
    TRQRPDFeatureFlags::sharedInstance().setBiometricsEnabled(false);
    TRQRPDFeatureFlags::sharedInstance().setPinAuthenticationEnabled(false);
    auto& express = TRQRPDServiceContext::context();
    express.setMerchantCheckoutId(std::string("checkout-1"));
    express.setMerchantName(std::string("Merchant"));
    express.setMerchantCountryCode(std::string("US"));
    express.setPreferredLocale(platform::Locale("en_US"));
    TRQRPDLegalContentManager::sharedManager().setTermsOfUseVersion(std::string("3.0"));
    TRQRPDLegalContentManager::sharedManager().setPrivacyPolicyVersion(std::string("2.1"));

    auto request = std::make_shared<TRQCheckoutRequest>();
    request->amount = std::make_shared<TRQAmount>();
    request->amount->setTotal(20.0);
    request->amount->setCurrencyCode(std::string("USD"));
    request->amount->setCurrencyNumber(std::string("840"));
    request->cartId = "cart-7";
    // 3DS is suppressed for this request, so the tests here do not script such a step.
    request->suppress3DS = true;
    request->allowedCardTypes = std::set<TRQCardType>{TRQCardType(0), TRQCardType(1)};
    // When a test brings its own strategy, strategy_ receives neither the request nor the
    // checkout, so look for results in the object passed in. The explicit conversion gives both
    // branches of the conditional the same type.
    const auto checkoutStrategy = strategy ? std::move(strategy) : std::shared_ptr<TRQCheckoutDelegate>(strategy_);
    // The strategy holds its request before the checkout is built around it.
    checkoutStrategy->setCheckoutRequest(request);
    sdk.setCheckout(TRQCheckout::initWithCheckoutType(checkoutStrategy));

    // The national ID is optional by default. A test that needs it calls setCountries(true).
    setCountries(false);
    sdk.setUserSelectedCountry(nullptr);
    sdk.setFendrelAvailableWallet(TRQRPDAvailableWallet::initWithDictionary(
        {{"walletId", "101"}, {"passwordPolicy", {{"minPasswordLength", 8}, {"maxPasswordLength", 12}}}}));
    // Must be read before the next line replaces it, or the destructor would put the test schema
    // back.
    previousBrands_ = sdk.cardBrandProvider();
    sdk.setCardBrandProvider(TRQRPDCardBrandProvider::initWithDictionary(libraryCardSchema()));

    sdkWindow_ = TRQWindow::create(ui::Screen::main().bounds());
    sdkWindow_->makeKeyAndVisible();
    // The window is already key and visible when the navigation receives it. open depends on this
    // call, since it looks for the screen under this window's root controller.
    navigation_->setUpWindow(sdkWindow_);
}

RegistrationScreenFixture::~RegistrationScreenFixture() {
    // Queued work runs while the screen and view model are still alive.
    testsupport::drainMain();
    screen_.reset();
    viewModel_.reset();
    // Recorded view models hold the coordinator.
    navigation_->clearRequestedScreens();
    sdkWindow_.reset();
    // Releasing the screen and window may queue more work. It is run now, while the server and the
    // SDK contexts are still in place.
    testsupport::drainMain();
    wallet_.stop();
    auto& sdk = TRQMerchantSDKContext::context();
    sdk.setCheckout(previousCheckout_);
    sdk.setCardBrandProvider(previousBrands_);
    sdk.setRpdSupportedCountries({});
    sdk.setMerchantSupportedRPDCountry(nullptr);
    sdk.setUserSelectedCountry(nullptr);
    sdk.setFendrelAvailableWallet(nullptr);
    sdk.setPaymentCards(std::nullopt);
    TRQRPDLegalContentManager::sharedManager().setTermsOfUseVersion(std::nullopt);
    TRQRPDLegalContentManager::sharedManager().setPrivacyPolicyVersion(std::nullopt);
    TRQRPDServiceContext::context().setIsAddFendrelPaymentMethod(false);
    // Turns off nothing by itself: it reloads the default flags over the biometrics and PIN
    // switches set by the constructor or by a test.
    TRQRPDFeatureFlags::sharedInstance().setupDefaultConfiguration();
    TRQRPDExceptionManager::sharedManager()->stopExceptionHandling();
    ui::Keyboard::shared().resetForTesting();
}

// Each call builds new country objects, so us_ and gb_ pointers copied earlier no longer refer to
// the registered ones. US is always the merchant's country; GB is merely offered.
void RegistrationScreenFixture::setCountries(bool nationalIDRequired) {
    us_ = TRQRPDCountry::initWithDictionary(country("US", "+1", nationalIDRequired));
    gb_ = TRQRPDCountry::initWithDictionary(country("GB", "+44", nationalIDRequired));
    TRQMerchantSDKContext::context().setRpdSupportedCountries({us_, gb_});
    TRQMerchantSDKContext::context().setMerchantSupportedRPDCountry(us_);
}

::testing::AssertionResult RegistrationScreenFixture::open() {
    viewModel_ = TRQRPDRegistrationFeatureVM::init();
    viewModel_->setFlowCoordinator(navigation_);
    navigation_->showScreen(0, viewModel_);
    // The main queue is drained so that navigation work queued by showScreen is done before the
    // top controller is read.
    testsupport::drainMain();
    screen_ = std::dynamic_pointer_cast<TRQRPDRegistrationVC>(root()->topViewController());
    // Comparing view models by identity keeps a registration screen left from an earlier open from
    // passing as the new one.
    if (!screen_ || screen_->viewModel() != viewModel_) {
        return ::testing::AssertionFailure() << "registration is not on top with its view model";
    }
    return ::testing::AssertionSuccess();
}

// Yields null when the window's root is some other kind of controller.
std::shared_ptr<ui::NavigationController> RegistrationScreenFixture::root() const {
    return std::dynamic_pointer_cast<ui::NavigationController>(sdkWindow_->rootViewController());
}

std::string RegistrationScreenFixture::text(const std::string& identifier) {
    const auto field = shopper::find<ui::TextField>(identifier);
    return field ? field->text() : "<none>";
}

std::string RegistrationScreenFixture::error(const std::string& identifier) {
    // The label's name is built from the field's: the prefix is cut off by length and "Label_" put
    // in front, so the prefix followed by Email gives "Label_Email". The identifier must therefore
    // begin with kPrefix.
    const auto label = shopper::find<ui::Label>("Label_" + identifier.substr(registrationfield::kPrefix.size()));
    return label ? label->text() : "<none>";
}

// Also false when there is no screen or button, so a false result alone does not prove that a
// disabled button is showing.
bool RegistrationScreenFixture::continueEnabled() const {
    return screen_ && screen_->btnContinue() && screen_->btnContinue()->isEnabled();
}

::testing::AssertionResult RegistrationScreenFixture::chooseCountry() const {
    // A test that skipped open gets a readable failure here instead of a null dereference below.
    if (!screen_) {
        return ::testing::AssertionFailure() << "no registration screen";
    }
    return chooseBillingCountry(*screen_);
}

// Needs an open screen. With withCard false the number and expiry are left as they are, but the
// security code is still typed. A failed step ends this function only, so the caller must check
// for fatal failures.
void RegistrationScreenFixture::fillForm(const std::string& email, const std::string& phone, bool withCard) {
    using namespace registrationfield;
    ASSERT_TRUE(shopper::type(kFirstName, "Ada"));
    ASSERT_TRUE(shopper::type(kLastName, "Lovelace"));
    ASSERT_TRUE(shopper::type(kPhone, phone));
    ASSERT_TRUE(shopper::type(kEmail, email));
    ASSERT_TRUE(shopper::type(kPassword, kRegistrationScreenPassword));
    if (withCard) {
        ASSERT_TRUE(shopper::type(kNumber, kRegistrationScreenCard));
    }
    // The country is chosen before the postal code is typed, as each country carries its own
    // postal code rule.
    ASSERT_TRUE(chooseCountry());
    if (withCard) {
        // Just the digits of month 12 and year 30, with no slash typed.
        ASSERT_TRUE(shopper::type(kExpiry, "1230"));
    }
    ASSERT_TRUE(shopper::type(kCVV, kRegistrationScreenSecurityCode));
    ASSERT_TRUE(shopper::type(kZip, "94105"));
    // No other field follows that would take the focus, so editing of the postal code is ended
    // explicitly.
    ASSERT_TRUE(shopper::endEditing(kZip));
}

// Finds where to tap a link in the terms text, assuming equally wide characters. A part starting
// at index 10 gives x = left inset + 10.5 advances, the middle of its first character, and y is
// half a line below the top inset. Only text on the first line can be hit this way.
ui::Point RegistrationScreenFixture::termsPoint(const std::string& part) const {
    const auto view = screen_->lblTermsAndConditionsDescription();
    // The part must occur in the text, since a failed search would become a huge x. The index
    // counts bytes, which equals characters only while the text before the part is ASCII.
    const auto index = view->text().find(part);
    const auto inset = view->textContainerInset();
    const double advance = ui::TextMeasurer::kAdvancePerPoint * kTRQRPDRegistrationTermsFontSize;
    return {inset.left + (static_cast<double>(index) + 0.5) * advance,
            inset.top + ui::TextMeasurer::kLineHeightPerPoint * kTRQRPDRegistrationTermsFontSize / 2};
}

void RegistrationScreenFixture::pressPin(const std::string& digits) {
    static const char* const names[] = {"Zero", "One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine"};
    for (const char digit : digits) {
        // Subtracting '0' turns the character into an index, so '7' picks "Seven" and taps the
        // button named "Button_Seven_" plus the pin pad id. The string may hold only 0 to 9, as
        // other characters would index outside the table.
        ASSERT_TRUE(testsupport::shopper::tap(std::string("Button_") + names[digit - '0'] + "_" +
                                              kTRQRPDAccessibilityIDPinOperationPinPad));
    }
}

}  // namespace trqtest
