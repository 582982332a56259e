// A returning shopper's whole roads from the merchant's wallet button to the
// merchant's didFinishCheckout, on the headless screens against the sandbox
// wallet server: paying by biometrics (with the token renewed past its
// threshold), by PIN on the pad or by the typed password, a cancelled
// prompt and the PIN screen's ways out, the merchant's express checkout,
// legal terms to accept again, 3-D Secure, the wallet's reasoned refusals,
// legal versions that cannot be fetched, and adding a card after a PIN
// sign-in through to paying with it.
#include <algorithm>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TRQMerchant/Checkout/Models/TRQCheckoutResponse.h"
#include "TRQMerchant/Checkout/UserInterface/TRQWindow.h"
#include "TRQMerchant/Checkout/UserInterface/TRQWindowManager.h"
#include "TRQMerchant/Initialization/TRQConfiguration.h"
#include "TRQMerchant/RPD/Model/TRQRPDPaymentCardBrandInfo.h"
#include "TRQMerchant/RPD/UserInterface/AddCard/TRQRPDAddCardConstants.h"
#include "TRQMerchant/RPD/UserInterface/AddCard/TRQRPDAddCardVC.h"
#include "TRQMerchant/RPD/UserInterface/AddCard/TRQRPDAddCardVM.h"
#include "TRQMerchant/RPD/UserInterface/CardSelector/TRQRPDCardSelectorVC.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDButton.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDCustomComponentConstants.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDInputFieldView.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDPinPadView.h"
#include "TRQMerchant/RPD/UserInterface/LegalContent/TRQRPDLegalContentVC.h"
#include "TRQMerchant/RPD/UserInterface/OneTimePasscode/TRQRPDOneTimePasscodeConstants.h"
#include "TRQMerchant/RPD/UserInterface/OneTimePasscode/TRQRPDOneTimePasscodeVC.h"
#include "TRQMerchant/RPD/UserInterface/OneTimePasscode/TRQRPDOneTimePasscodeVM.h"
#include "TRQMerchant/RPD/UserInterface/PinOperation/TRQRPDPinOperationConstants.h"
#include "TRQMerchant/RPD/UserInterface/PinOperation/TRQRPDPinOperationVC.h"
#include "TRQMerchant/RPD/UserInterface/PinOperation/TRQRPDPinOperationVM.h"
#include "TRQMerchant/RPD/UserInterface/RecognizedCheckout/TRQRPDRecognizeCheckoutConstants.h"
#include "TRQMerchant/RPD/UserInterface/RecognizedCheckout/TRQRPDRecognizeCheckoutFeatureVM.h"
#include "TRQMerchant/RPD/UserInterface/RecognizedCheckout/TRQRPDRecognizeCheckoutVC.h"
#include "TRQMerchant/RPD/UserInterface/SelectPayment/TRQRPDSelectPaymentConstants.h"
#include "TRQMerchant/RPD/UserInterface/SelectPayment/TRQRPDSelectPaymentVC.h"
#include "TRQMerchant/RPD/UserInterface/ThreeDS/TRQRPD3DSVerificationHandler.h"
#include "TRQMerchant/RPD/UserInterface/ThreeDS/TRQRPD3DSVerificationVC.h"
#include "TRQMerchant/RPD/UserInterface/ThreeDS/TRQRPD3DSVerificationVM.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDCardBrandProvider.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDCountry.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDFeatureFlags.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "platform/foundation/URL.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/WebView.h"
#include "sandbox/WalletBrowser.h"
#include "sandbox/WalletServer.h"
#include "tests/TRQMerchant/RPD/Roads/RememberedWalletRoadFixture.h"
#include "tests/support/RunLoopHelpers.h"
#include "tests/support/ShopperSteps.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/TestPKI.h"

namespace {

using sandbox::WalletOperation;
using sandbox::WalletServer;
using Answer = testsupport::ScriptedAuthenticationProvider::Answer;
using Credentials = std::vector<std::string>;
namespace shopper = testsupport::shopper;

// Expected titles and messages go through the library's own string table, so the tests compare
// keys' texts rather than fixed wording. Texts the wallet server sends are compared literally
// instead.
std::string text(const char* key) { return TRQUtils::localizedStringForKey(key); }

// What the card form needs while it lives: the merchant's express country
// (US, with a five-digit postal code) and the library's card schema. Put
// back afterwards.
class CardFormSettings {
public:
    // The brand provider is saved in the initializer list, before the body replaces it. The schema
    // is parsed before the first setter runs, so a missing or malformed file throws while the SDK
    // settings are still untouched.
    CardFormSettings() : previousBrands_(TRQMerchantSDKContext::context().cardBrandProvider()) {
        std::ifstream file(testsupport::resourceBundlePath() / "TRQRPDResources.bundle" / "default-card-schema.json");
        const auto schema = nlohmann::json::parse(file);
        auto& sdk = TRQMerchantSDKContext::context();
        const auto us = TRQRPDCountry::initWithDictionary(
            {{"name", "US"},
             {"supportedLocales", {"en_US"}},
             {"addressProperties", {{"isPostalCodeRequired", true}, {"postalCodeRegex", "^[0-9]{5}$"}}}});
        // The same country object is both the single supported country and the merchant's own. The
        // shopper's choice is cleared, so the form starts without one.
        sdk.setRpdSupportedCountries({us});
        sdk.setMerchantSupportedRPDCountry(us);
        sdk.setUserSelectedCountry(nullptr);
        // The schema file may hold the brands under "global" or at its top level; both shapes are
        // accepted.
        sdk.setCardBrandProvider(
            TRQRPDCardBrandProvider::initWithDictionary(schema.contains("global") ? schema["global"] : schema));
    }
    // The earlier brand provider comes back, while the countries are emptied rather than restored,
    // as their earlier values are not kept. The object has to outlive the card form that reads
    // these settings.
    ~CardFormSettings() {
        auto& sdk = TRQMerchantSDKContext::context();
        sdk.setCardBrandProvider(previousBrands_);
        sdk.setRpdSupportedCountries({});
        sdk.setMerchantSupportedRPDCountry(nullptr);
        sdk.setUserSelectedCountry(nullptr);
    }
    // A copy would run the destructor a second time and reset the settings while a form still uses
    // them.
    CardFormSettings(const CardFormSettings&) = delete;
    CardFormSettings& operator=(const CardFormSettings&) = delete;

private:
    std::shared_ptr<TRQRPDCardBrandProvider> previousBrands_;
};

// The shopper fills the card form: names, number, the billing country (the
// field, then Done above its picker), expiry, code and postal code; `watch`
// notes the number and the code.
::testing::AssertionResult fillCardForm(trqtest::RoadSecretWatch& watch, TRQRPDAddCardVC& screen,
                                        const std::string& number) {
    // Number and code are noted before anything is typed, so the scan after the test looks for
    // them even if the form is abandoned halfway.
    constexpr const char* kSecurityCode = "123";
    watch.typed(testsupport::SecretKind::cardNumber, "the typed card number", number);
    watch.typed(testsupport::SecretKind::securityCode, "the security code", kSecurityCode);
    const auto field = [](const char* name) { return std::string("TextField_InputField_AddCard_") + name; };
    // `std::pair` deduces `const char*` for both members, which gives the elements of the list one
    // common type. The first field that refuses its text ends the helper with that field's own
    // failure.
    for (const auto& [name, value] : {std::pair{"FirstName", "Jane"}, std::pair{"LastName", "Doe"}}) {
        if (auto typed = shopper::type(field(name), value); !typed) {
            return typed;
        }
    }
    if (auto typed = shopper::type(field("CardNumber"), number); !typed) {
        return typed;
    }
    // The country is picked, not typed: focusing its field brings up the picker, and Done in the
    // bar above it takes the row the picker shows.
    const auto country = screen.inputFieldCountry()->textField();
    if (!country->becomeFirstResponder()) {
        return ::testing::AssertionFailure() << "the country field does not take the focus";
    }
    testsupport::drainMain();
    // Done is taken to be the last item of the bar. A missing bar, an empty one and a tap that is
    // refused all give the same failure; the checks run in this order so that `back()` is not
    // called on an empty list.
    const auto toolbar = std::dynamic_pointer_cast<platform::ui::Toolbar>(country->inputAccessoryView());
    if (!toolbar || toolbar->items().empty() || !toolbar->items().back()->tap()) {
        return ::testing::AssertionFailure() << "no Done above the picker";
    }
    testsupport::drainMain();
    // The postal code has five digits to match the pattern `CardFormSettings` sets for the
    // country, so that object must be alive when this runs.
    for (const auto& [name, value] :
         {std::pair{"ExpiryDate", "1230"}, std::pair{"CVV", kSecurityCode}, std::pair{"ZipCode", "94105"}}) {
        if (auto typed = shopper::type(field(name), value); !typed) {
            return typed;
        }
    }
    // Typing leaves the focus in the last field, so editing is ended there explicitly, as when a
    // shopper leaves the form.
    return shopper::endEditing(field("ZipCode"));
}

class RememberedWalletRoad : public trqtest::RememberedWalletRoadTest {
protected:
    // Every test of this class starts with the wallet, its cards and the app instance id on the
    // device, and with neither a PIN nor a token. A fatal failure in here keeps googletest from
    // running the test body.
    RememberedWalletRoad() { rememberWallet(); }

    // The merchant heard exactly one more result, a finished checkout on the
    // main queue, naming the cart and a transaction of this wallet server.
    ::testing::AssertionResult merchantPaid(std::size_t before) {
        // `before` is the callback count taken before the shopper confirmed. With 2 earlier
        // results the wait is for 3, and a fourth that comes in the extra moment fails the check.
        if (!waitForMerchant(before + 1) || merchant_->onMain.size() != before + 1) {
            return ::testing::AssertionFailure() << merchant_->onMain.size() - before << " results, not one";
        }
        // `errors` covers the whole test, so this helper also fails if the merchant heard of an
        // error in an earlier round.
        if (!merchant_->errors.empty() || merchant_->finished.size() != before + 1) {
            return ::testing::AssertionFailure() << "the merchant heard of an error";
        }
        if (!merchant_->onMain.back()) {
            return ::testing::AssertionFailure() << "didFinishCheckout came off the main queue";
        }
        const auto& response = *merchant_->finished.back();
        const std::string transaction = response.transactionId.value_or("");
        // `rfind` with position 0 tests for a prefix. The resource URL must be the server's base
        // URL, its checkout path, a slash and this same transaction id, which ties the result to
        // the sandbox wallet of this test.
        if (transaction.rfind("TX", 0) != 0 ||
            response.checkoutResourceURL !=
                wallet_->baseURL() + std::string(WalletServer::kCheckoutPath) + "/" + transaction) {
            return ::testing::AssertionFailure() << "not the wallet's transaction: " << response.description();
        }
        if (response.cartId != "cart-1" || response.responseType != 1) {
            return ::testing::AssertionFailure() << response.description();
        }
        return ::testing::AssertionSuccess();
    }
    // Counts callbacks of both kinds, the same measure `waitForMerchant` uses, so its value can be
    // passed on as `before`.
    std::size_t heard() const { return merchant_->onMain.size(); }
    // The shopper confirms in the screen's mode: the PIN on the pad the
    // confirm button opens, or the typed password.
    ::testing::AssertionResult confirmBy(bool pin) {
        // The two modes need opposite orders. With a PIN the confirm button opens the pad, so it
        // is tapped first; with a password the button stays disabled until something is typed, so
        // it is tapped last. The first step that fails is returned.
        if (pin) {
            auto tapped = tapConfirm();
            return tapped ? enterPin(trqtest::kRoadPin) : tapped;
        }
        auto typed = typePassword();
        return typed ? tapConfirm() : typed;
    }
    // The shopper opens the card list and taps the card `id`.
    static ::testing::AssertionResult chooseCard(TRQRPDRecognizeCheckoutVC& screen, const std::string& id) {
        // When the card is chosen already the list is left collapsed. Otherwise the first tap on
        // row 0 opens it and the second picks the card.
        auto& selector = *screen.cardSelectorVC();
        if (selector.selectedCard() && selector.selectedCard()->cardId == id) {
            return ::testing::AssertionSuccess();
        }
        const auto table = selector.tableView();
        if (!table->tapRow({0, 0})) {
            return ::testing::AssertionFailure() << "the card list does not open";
        }
        // The card's position in the list is its row in section 0: with "card-1" and "card-2"
        // listed, "card-2" is row 1. Cards that are not accepted are kept in another list, so
        // asking for one of them fails here.
        const auto listed = ids(selector.cardList());
        const auto row = std::find(listed.begin(), listed.end(), id);
        if (row == listed.end() || !table->tapRow({0, static_cast<std::size_t>(row - listed.begin())})) {
            return ::testing::AssertionFailure() << "no card " << id << " to tap";
        }
        testsupport::drainMain();
        // The selection is read back after the drain, so a tap that was taken but changed nothing
        // is reported too.
        if (!selector.selectedCard() || selector.selectedCard()->cardId != id) {
            return ::testing::AssertionFailure() << id << " is not chosen";
        }
        return ::testing::AssertionSuccess();
    }
    static std::vector<std::string> ids(const std::shared_ptr<TRQRPDCardSelectorVC::CardList>& cards) {
        // Cards without an id and null cards still get an entry, so a position in the result
        // equals the position in the card list, which `chooseCard` relies on.
        std::vector<std::string> result;
        // The conditional yields a temporary copy in both cases, and the loop keeps it alive until
        // it ends. A null list gives an empty result.
        for (const auto& card : cards ? *cards : TRQRPDCardSelectorVC::CardList{}) {
            result.push_back(card ? card->cardId.value_or("-") : "null");
        }
        return result;
    }
    // The last checkout with password's member `key`.
    std::string lastSent(const char* key) const {
        // "not sent" stands for no checkout, no body and no such member alike. The member must be
        // a string, as `get` throws for another type.
        const auto checkouts = passwordCheckouts();
        if (checkouts.empty() || !checkouts.back().body || !checkouts.back().body->contains(key)) {
            return "not sent";
        }
        return (*checkouts.back().body)[key].get<std::string>();
    }
};

// --- Paying

TEST_F(RememberedWalletRoad, ThePasswordOrThePinPaysAndEnrolsBiometricsWhereItCan) {
    // `sent` lists the credentials in the order `credentialsOf` returns them. A public key is
    // expected exactly where biometrics is on, since it is what the wallet encrypts a new token
    // to.
    struct Case {
        const char* label;
        bool pin;
        bool biometrics;
        Credentials sent;
    };
    // Password cases first: with a PIN created the screen opens in PIN mode.
    const std::vector<Case> cases = {
        {"password, enrolling", false, true, {"password", "publicKey"}},
        {"password, no biometrics", false, false, {"password"}},
        {"PIN on the pad, enrolling", true, true, {"pin", "publicKey"}},
        {"PIN on the pad, no biometrics", true, false, {"pin"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TRQRPDFeatureFlags::sharedInstance().setBiometricsEnabled(c.biometrics);
        // The PIN is created once, in the first PIN case, and the second one reuses it. It cannot
        // be undone for a later password case, hence the order of the list.
        if (c.pin && !TRQRPDUtils::retrieveIsPinCreated()) {
            createPin();
        }
        // The enrolling case before may have left a token, and with one stored screen 6 could open
        // in biometric mode instead of the mode under test.
        forgetToken();
        const auto before = heard();
        auto screen = tapWalletButton();
        ASSERT_TRUE(screen);
        // The mode is checked before anything is tapped, because the steps below differ: a confirm
        // tap opens the pad in one mode and pays in the other.
        ASSERT_EQ(screen->localAuthType(), c.pin ? TRQRPDLocalAuthType::pin : TRQRPDLocalAuthType::password);
        ASSERT_TRUE(confirmButton());
        if (c.pin) {
            EXPECT_TRUE(screen->selectorFooterView()->isHidden()) << "no password field in PIN mode";
            ASSERT_TRUE(tapConfirm());
            ASSERT_TRUE(top<TRQRPDPinOperationVC>()) << "the PIN screen opens to pay";
            ASSERT_TRUE(enterPin(trqtest::kRoadPin));
        } else {
            EXPECT_FALSE(confirmButton()->isEnabled()) << "no password yet";
            ASSERT_TRUE(typePassword());
            ASSERT_TRUE(confirmButton()->isEnabled());
            ASSERT_TRUE(tapConfirm());
        }
        ASSERT_TRUE(merchantPaid(before));
        ASSERT_FALSE(passwordCheckouts().empty());
        EXPECT_EQ(credentialsOf(passwordCheckouts().back()), c.sent);
        EXPECT_EQ(lastSent("walletId"), WalletServer::kWalletId);
        EXPECT_EQ((*passwordCheckouts().back().body)["transactionDetails"]["cardId"], "card-1") << "the preferred card";
        // A token is kept when the request carried a public key, which is the case when biometrics
        // is on. The next line checks that the library then sees the token as usable as well.
        EXPECT_EQ(tokenStored(), c.biometrics) << "the reply's token is kept when a key was sent";
        EXPECT_EQ(TRQRPDRecognizeCheckoutFeatureVM::init()->canUseBiometric(), c.biometrics);
        // The window may still exist after the checkout; it must just not be the key window any
        // more.
        EXPECT_FALSE(TRQWindowManager::sharedManager().merchantSDKWindow() &&
                     TRQWindowManager::sharedManager().merchantSDKWindow()->isKeyWindow())
            << "the express screens leave with the checkout";
        // Nothing keeps the finished road's screens and view models alive.
        const std::weak_ptr<TRQRPDRecognizeCheckoutVC> screenLeft = screen;
        const std::weak_ptr<TRQRPDRecognizeCheckoutVM> viewModelLeft = screen->viewModel();
        // In a password case there may be no PIN view model; a weak pointer made from null counts
        // as expired, so the same check serves both modes.
        const std::weak_ptr<TRQRPDPinOperationVM> pinLeft = screen->viewModel()->pinOperationVM();
        // The local pointer is itself an owner and has to go before the check. Other owners may be
        // released by work on the main queue, so the check waits instead of looking once.
        screen.reset();
        EXPECT_TRUE(settle([&] { return screenLeft.expired() && viewModelLeft.expired() && pinLeft.expired(); }))
            << "screen " << screenLeft.use_count() << ", view model " << viewModelLeft.use_count() << ", PIN "
            << pinLeft.use_count();
    }
    // Counted over all rounds: four cases give four requests, so a confirmation sent twice in any
    // round shows here.
    EXPECT_EQ(passwordCheckouts().size(), cases.size()) << "one checkout per confirmation";
    for (const auto& event : trace.events()) {
        const std::string logged = event.information.dump();
        EXPECT_EQ(logged.find(trqtest::kRoadPassword), std::string::npos) << "no password in a log";
        // The PIN is searched with its quotes, as a JSON string value. Bare, its four digits could
        // turn up by chance inside a longer number such as 124680.
        EXPECT_EQ(logged.find("\"" + std::string(trqtest::kRoadPin) + "\""), std::string::npos) << "no PIN in a log";
    }
    // Checks the search itself first: the remembered cards are on disk, so a walk that reads
    // nothing fails here rather than letting the next line pass on an empty list.
    ASSERT_FALSE(filesHolding("card-2").empty()) << "the scan reads the stored cards";
    EXPECT_EQ(filesHolding(trqtest::kRoadPassword), std::vector<std::string>{}) << "the password is kept nowhere";
}

// The token an earlier checkout left decrypts behind the prompt and is sent
// alone; past its renewal threshold a new key goes with it, and the token
// the wallet then encrypts to that key is the one the next checkout sends.
TEST_F(RememberedWalletRoad, BiometricsPaysWithTheStoredTokenAndRenewsItPastTheThreshold) {
    // `thresholdDays` is a string because the account holds it as one. With "0" the token is due
    // for renewal at once; with "25" a token a moment old is not.
    struct Case {
        const char* label;
        const char* thresholdDays;
        Credentials sent;
    };
    const std::vector<Case> cases = {
        {"within the threshold", "25", {"longLivedToken"}},
        {"past the threshold", "0", {"longLivedToken", "publicKey"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The round before ended with a token stored, and `payEarlierByPassword` needs screen 6 in
        // password mode.
        forgetToken();
        // The threshold has to be set before the earlier checkout, whose token is then judged by
        // it. It is put back to "25" right after, so a token renewed in this round is not due
        // again at the next checkout. In the "0" case the expected sequence is token with key,
        // then token alone.
        wallet_->updateAccount([&](sandbox::WalletAccount& account) { account.thresholdDays = c.thresholdDays; });
        ASSERT_TRUE(payEarlierByPassword());
        wallet_->updateAccount([](sandbox::WalletAccount& account) { account.thresholdDays = "25"; });

        const auto before = heard();
        // The prompts are counted from here, as earlier rounds have left theirs in the list.
        const auto prompts = authentication_->requests().size();
        const auto screen = tapWalletButton();
        ASSERT_TRUE(screen);
        ASSERT_EQ(screen->localAuthType(), TRQRPDLocalAuthType::biometric);
        EXPECT_TRUE(screen->selectorFooterView()->isHidden());
        EXPECT_EQ(confirmButton()->title(platform::ui::ControlState::Normal),
                  text("trq_rpd_recognize_flow_btn_confirm_with_touchid_text"));
        // The answer must be scripted before the tap that raises the prompt.
        authentication_->script({Answer::approve});
        ASSERT_TRUE(tapConfirm());
        ASSERT_TRUE(merchantPaid(before));
        EXPECT_EQ(authentication_->requests().size(), prompts + 1) << "one prompt";
        EXPECT_EQ(credentialsOf(passwordCheckouts().back()), c.sent);
        // Kept to compare with what the next checkout sends: the same token when it was within its
        // threshold, another one when it was renewed.
        const std::string sentToken = lastSent("longLivedToken");

        // The next checkout decrypts what the last reply left.
        const auto next = heard();
        // This second road is what proves the renewal: the wallet must accept a token that the
        // device decrypted from the reply of the first one.
        ASSERT_TRUE(tapWalletButton());
        authentication_->script({Answer::approve});
        ASSERT_TRUE(tapConfirm());
        ASSERT_TRUE(merchantPaid(next));
        EXPECT_EQ(credentialsOf(passwordCheckouts().back()), Credentials{"longLivedToken"});
        // Two members mean that a public key went along, so the wallet issued a new token.
        if (c.sent.size() == 2) {
            EXPECT_NE(lastSent("longLivedToken"), sentToken) << "the renewed token";
        } else {
            EXPECT_EQ(lastSent("longLivedToken"), sentToken);
        }
        for (const auto& event : trace.events()) {
            EXPECT_EQ(event.information.dump().find(sentToken), std::string::npos) << "no token in a log";
        }
        // The device keeps the token in encrypted form, so the value the wallet received must not
        // be found in a file.
        EXPECT_EQ(filesHolding(sentToken), std::vector<std::string>{}) << "the decrypted token is kept nowhere";
    }
}

// A prompt the shopper cancels sends nothing: with a PIN created the PIN
// screen opens to pay, without one screen 6 asks for the password.
TEST_F(RememberedWalletRoad, ACancelledPromptFallsToThePinOrThePasswordWhichPays) {
    // Paid before the loop, while no PIN exists. The one token serves both rounds, because a
    // cancelled prompt and a payment by other means leave it stored.
    ASSERT_TRUE(payEarlierByPassword());
    for (const bool pin : {false, true}) {
        SCOPED_TRACE(pin ? "with a PIN" : "without a PIN");
        if (pin) {
            createPin();
        }
        const auto before = heard();
        // The count is taken after the earlier checkout, so that one does not pass for a request
        // sent by the cancelled prompt.
        const auto checkouts = passwordCheckouts().size();
        const auto screen = tapWalletButton();
        ASSERT_TRUE(screen);
        ASSERT_EQ(screen->localAuthType(), TRQRPDLocalAuthType::biometric);
        authentication_->script({Answer::cancel});
        ASSERT_TRUE(tapConfirm());
        const auto fallback = pin ? TRQRPDLocalAuthType::pin : TRQRPDLocalAuthType::password;
        // The change of mode follows the prompt's answer and may come through the main queue, so
        // the test waits for it. Without a PIN the screen stays and shows its password field; with
        // one the pad opens above it.
        ASSERT_TRUE(settle([&] { return screen->localAuthType() == fallback; }));
        EXPECT_EQ(top<TRQRPDPinOperationVC>() != nullptr, pin) << "the PIN screen opens to pay";
        EXPECT_EQ(screen->selectorFooterView()->isHidden(), pin) << "the password field shows without a PIN";
        EXPECT_EQ(passwordCheckouts().size(), checkouts) << "nothing sent for a cancelled prompt";
        EXPECT_EQ(heard(), before);

        if (pin) {
            ASSERT_TRUE(enterPin(trqtest::kRoadPin));
        } else {
            ASSERT_TRUE(typePassword());
            ASSERT_TRUE(tapConfirm());
        }
        ASSERT_TRUE(merchantPaid(before));
        // No public key is expected although biometrics is on: the stored token still works, so
        // there is nothing to enrol. Contrast the road with a dead token, where the key goes
        // along.
        EXPECT_EQ(credentialsOf(passwordCheckouts().back()), Credentials{pin ? "pin" : "password"})
            << "the token stays usable: no new key";
        EXPECT_TRUE(tokenStored());
    }
}

// The shopper turns biometrics off in the settings while screen 6 waits in
// biometric mode: back in the app it asks for the PIN (the password without
// one), which pays without a new key.
TEST_F(RememberedWalletRoad, BiometricsSwitchedOffWhileAwayMovesScreenSixToPinOrPassword) {
    ASSERT_TRUE(payEarlierByPassword());
    for (const bool pin : {false, true}) {
        SCOPED_TRACE(pin ? "with a PIN" : "without a PIN");
        if (pin) {
            createPin();
        }
        // The round before left biometry switched off; it has to be on before the button is
        // tapped, or screen 6 would not open in biometric mode.
        auto device = authentication_->state();
        device.biometryEnrolled = true;
        authentication_->setState(device);
        const auto before = heard();
        const auto screen = tapWalletButton();
        ASSERT_TRUE(screen);
        ASSERT_EQ(screen->localAuthType(), TRQRPDLocalAuthType::biometric);

        // The setting changes between leaving the app and coming back, so the screen must look at
        // the device again on its return instead of keeping the mode it opened with.
        platform::ui::Application::shared().simulateEnterBackground();
        device.biometryEnrolled = false;
        authentication_->setState(device);
        platform::ui::Application::shared().simulateEnterForeground();
        const auto fallback = pin ? TRQRPDLocalAuthType::pin : TRQRPDLocalAuthType::password;
        ASSERT_TRUE(settle([&] { return screen->localAuthType() == fallback; }));
        EXPECT_EQ(screen->selectorFooterView()->isHidden(), pin);

        // The fallback is used to the end: the same screen object that opened for biometrics has
        // to take the PIN or the password and pay.
        ASSERT_TRUE(confirmBy(pin));
        ASSERT_TRUE(merchantPaid(before));
        EXPECT_EQ(credentialsOf(passwordCheckouts().back()), Credentials{pin ? "pin" : "password"});
        // Holds for the whole test: the earlier checkout was paid by password, and in both rounds
        // the mode changed before anybody tapped confirm.
        EXPECT_TRUE(authentication_->requests().empty()) << "no prompt was shown";
    }
}

// With express checkout enabled by the merchant the stored token is not
// offered; the password pays, and the express switch as the shopper leaves
// it goes with the pairing block.
TEST_F(RememberedWalletRoad, WithTheMerchantsExpressCheckoutThePasswordPaysWithTheSwitchAsSet) {
    // Comes before express checkout is switched on, since with it on no token would be enrolled.
    // The token has to exist for the mode check below to mean something.
    ASSERT_TRUE(payEarlierByPassword());
    // The pairing block names the merchant's user.
    TRQMerchantSDKContext::context().configuration()->setMerchantUserId("merchant-user-7");
    TRQMerchantSDKContext::context().configuration()->setExpressCheckoutEnabled(true);
    for (const bool switchOn : {false, true}) {
        SCOPED_TRACE(switchOn ? "switch on" : "switch off");
        const auto before = heard();
        const auto screen = tapWalletButton();
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->localAuthType(), TRQRPDLocalAuthType::password) << "no biometrics with express checkout";
        EXPECT_FALSE(screen->expressCheckoutSection()->isHidden());
        const auto express = screen->switchExpressOption();
        ASSERT_TRUE(express);
        EXPECT_FALSE(express->isOn()) << "off unless the merchant's country says otherwise";
        if (switchOn) {
            // A new screen 6 starts with the switch off in both rounds, so a single tap turns it
            // on.
            ASSERT_TRUE(express->tap());
            testsupport::drainMain();
        }
        ASSERT_TRUE(confirmBy(false));
        ASSERT_TRUE(merchantPaid(before));
        // An absent body becomes an empty object, so the checks below fail with a message instead
        // of reading an empty optional.
        const auto sent = passwordCheckouts().back().body.value_or(nlohmann::json::object());
        EXPECT_EQ(credentialsOf(passwordCheckouts().back()), Credentials{"password"}) << "no new key";
        // The default is the opposite of the expected value, so a missing member fails. With the
        // switch on, a request without the member reads as false and does not equal true.
        EXPECT_EQ(sent.value("expressCheckoutEnabled", !switchOn), switchOn);
        EXPECT_TRUE(sent.contains("pairingIntegrationModel") && sent["pairingIntegrationModel"].is_object());
        const auto pairing = merchant_->finished.back()->pairingTransactionID;
        ASSERT_TRUE(pairing);
        EXPECT_EQ(pairing->rfind("PAIR", 0), 0u) << "the wallet's pairing reaches the merchant";
    }
    EXPECT_TRUE(tokenStored()) << "the earlier token stays";
}

// --- Legal terms to accept again

// Terms newer than the shopper accepted, found by the wallet or by the
// device: the prompt, then either the acceptance and the checkout with the
// reply's secure token, or a decline that leaves the shopper on screen 6.
TEST_F(RememberedWalletRoad, TermsToAcceptAgainByEitherCheckArePaidWhenAcceptedAndStopWhenDeclined) {
    TRQRPDFeatureFlags::sharedInstance().setBiometricsEnabled(false);
    struct Case {
        const char* label;
        bool serverChecks;
        bool accept;
    };
    const std::vector<Case> cases = {
        {"the wallet's check, accepted", true, true},
        {"the wallet's check, declined", true, false},
        {"the device's check, accepted", false, true},
        {"the device's check, declined", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Set again in each round, because a round that accepts the terms may leave a newer
        // version on the account. The second field decides whether the wallet itself objects or
        // leaves the check to the device.
        wallet_->updateAccount([&](sandbox::WalletAccount& account) {
            account.acceptedTermsOfUse = "1.0";
            account.serverChecksLegalVersions = c.serverChecks;
        });
        const auto before = heard();
        // Acceptances and token checkouts add up over the rounds, so each round compares with its
        // own starting counts.
        const auto updates = wallet_->acceptedLegalUpdates().size();
        const auto tokenCheckouts = wallet_->requests(WalletOperation::checkoutWithToken).size();
        const auto screen = tapWalletButton();
        ASSERT_TRUE(screen);
        ASSERT_TRUE(typePassword());
        ASSERT_TRUE(tapConfirm());
        // Either check leads to the same prompt, so one path of assertions serves both sides.
        ASSERT_TRUE(settle([] { return shopper::presentedAlert() != nullptr; }));
        EXPECT_EQ(alertTitle(), text("trq_rpd_new_terms_conditions_title"));
        EXPECT_EQ(heard(), before) << "nothing paid before the terms";

        if (c.accept) {
            ASSERT_TRUE(shopper::tapAlertAction(text("trq_rpd_accept_btnTitle")));
            ASSERT_TRUE(merchantPaid(before));
            ASSERT_EQ(wallet_->acceptedLegalUpdates().size(), updates + 1);
            EXPECT_EQ(wallet_->acceptedLegalUpdates().back()["acceptedTermsOfUseVersion"], "3.0");
            // The payment that follows an acceptance goes through the token operation, not through
            // a second checkout with the password. Hence this list must grow by one, and the card
            // must still be the one chosen before the prompt.
            const auto paid = wallet_->requests(WalletOperation::checkoutWithToken);
            ASSERT_EQ(paid.size(), tokenCheckouts + 1);
            EXPECT_FALSE(paid.back().body->value("secureToken", std::string()).empty());
            EXPECT_EQ((*paid.back().body)["transactionDetails"]["cardId"], "card-1");
        } else {
            // Declining takes two answers: the first raises a question whether the shopper is
            // sure, and Yes there closes it.
            ASSERT_TRUE(shopper::tapAlertAction(text("trq_rpd_decline_btn_title")));
            testsupport::drainMain();
            EXPECT_EQ(alertTitle(), text("trq_rpd_terms_and_policy_decline_title"));
            ASSERT_TRUE(shopper::tapAlertAction(text("trq_rpd_yes_btn_title")));
            // Nothing more is expected, so there is no condition to wait for. Time is given
            // instead for a wrong request or callback to show up.
            letAnswersArrive();
            EXPECT_EQ(alertTitle(), "no alert");
            // Compares the object, not just the type: a new screen 6 in its place would fail.
            EXPECT_EQ(top<TRQRPDRecognizeCheckoutVC>(), screen) << "the shopper stays on screen 6";
            EXPECT_EQ(shopper::find<platform::ui::TextField>(std::string("TextField_") +
                                                             kTRQRPDAccessibilityIDRecognizePassword)
                          ->text(),
                      "");
            EXPECT_EQ(heard(), before);
            EXPECT_EQ(wallet_->acceptedLegalUpdates().size(), updates);
            EXPECT_EQ(wallet_->requests(WalletOperation::checkoutWithToken).size(), tokenCheckouts);
            // The shopper goes back to the merchant, who hears nothing.
            screen->clickOnBackButton();
            letAnswersArrive();
            EXPECT_EQ(heard(), before);
        }
    }
}

// On the PIN road the prompt shows above the PIN screen: a document opens
// above it and comes back to the prompt, a decline asked about again is
// taken back, and accepting pays with the reply's secure token.
TEST_F(RememberedWalletRoad, TermsOnThePinRoadKeepThePinScreenUnderTheirDocumentAndAcceptingPays) {
    TRQRPDFeatureFlags::sharedInstance().setBiometricsEnabled(false);
    createPin();
    // One account setting is enough to bring up the prompt; which side finds the old version is
    // covered by the test before, on the password road.
    wallet_->updateAccount([](sandbox::WalletAccount& account) { account.acceptedTermsOfUse = "1.0"; });
    const auto screen = tapWalletButton();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(confirmBy(true));
    ASSERT_TRUE(settle([] { return shopper::presentedAlert() != nullptr; }));
    // The pointer is kept so that the checks after the document can tell the same PIN screen from
    // a newly made one.
    const auto pinScreen = top<TRQRPDPinOperationVC>();
    ASSERT_TRUE(pinScreen) << "the prompt shows above the PIN screen";
    EXPECT_EQ(alertTitle(), text("trq_rpd_new_terms_conditions_title"));

    ASSERT_TRUE(shopper::tapAlertAction(text("trq_rpd_legalContent_termsConditions_title")));
    ASSERT_TRUE(settle([&] { return top<TRQRPDLegalContentVC>() != nullptr; }));
    const auto stack = expressStack()->viewControllers();
    // Screen 6 at the root, the PIN screen above it and the document on top make three.
    ASSERT_EQ(stack.size(), 3u);
    EXPECT_EQ(stack[0], screen);
    EXPECT_EQ(stack[1], pinScreen) << "the PIN screen stays under the document";
    top<TRQRPDLegalContentVC>()->clickOnBackButton();
    // Both conditions are needed: the document has to leave the stack and the prompt has to come
    // back, and the two need not happen in the same turn of the queue.
    ASSERT_TRUE(settle([&] { return top<TRQRPDPinOperationVC>() == pinScreen && shopper::presentedAlert(); }));
    EXPECT_EQ(alertTitle(), text("trq_rpd_new_terms_conditions_title"));

    ASSERT_TRUE(shopper::tapAlertAction(text("trq_rpd_decline_btn_title")));
    testsupport::drainMain();
    EXPECT_EQ(alertTitle(), text("trq_rpd_terms_and_policy_decline_title"));
    // No withdraws the decline, so the first prompt must return and nothing may have been sent or
    // paid by then.
    ASSERT_TRUE(shopper::tapAlertAction(text("trq_rpd_no_btn_title")));
    ASSERT_TRUE(settle([] { return shopper::presentedAlert() != nullptr; }));
    EXPECT_EQ(alertTitle(), text("trq_rpd_new_terms_conditions_title")) << "asked again";
    EXPECT_EQ(heard(), 0u);
    EXPECT_TRUE(wallet_->acceptedLegalUpdates().empty());

    ASSERT_TRUE(shopper::tapAlertAction(text("trq_rpd_accept_btnTitle")));
    ASSERT_TRUE(merchantPaid(0));
    ASSERT_EQ(wallet_->acceptedLegalUpdates().size(), 1u);
    EXPECT_EQ(wallet_->requests(WalletOperation::checkoutWithToken).size(), 1u);
    // The last request with a credential is the one that was stopped by the terms. The payment
    // itself went through the token operation, so the PIN was typed once.
    EXPECT_EQ(credentialsOf(passwordCheckouts().back()), Credentials{"pin"});
}

// --- 3-D Secure

// A payment the wallet steps up: screen 10 shows the wallet's page, the
// shopper follows its confirm or decline link, and the wallet's outcome page
// ends the verification.
TEST_F(RememberedWalletRoad, AStepUpPassedPaysAndAFailedOneIsShownOnceOnScreenSix) {
    TRQRPDFeatureFlags::sharedInstance().setBiometricsEnabled(false);
    // Only "card-1" is stepped up, so "card-2" gives a way to pay after a verification that did
    // not finish.
    wallet_->updateAccount([](sandbox::WalletAccount& account) { account.stepUpCards = {"card-1"}; });
    // Trusts the test authority, whose certificate the sandbox server's own one is expected to
    // chain to.
    sandbox::WalletBrowser browser(testsupport::testPKI().caPEM());
    // The numbers serve as labels in the trace of a failed round.
    enum class Ending { pass = 0, fail = 1, back = 2 };
    for (const auto ending : {Ending::pass, Ending::fail, Ending::back}) {
        SCOPED_TRACE(static_cast<int>(ending));
        const auto before = heard();
        const auto screen = tapWalletButton();
        ASSERT_TRUE(screen);
        // The card paid with last is offered first: the shopper picks the
        // one the wallet steps up.
        ASSERT_TRUE(chooseCard(*screen, "card-1"));
        ASSERT_TRUE(typePassword());
        ASSERT_TRUE(tapConfirm());
        ASSERT_TRUE(settle([&] { return top<TRQRPD3DSVerificationVC>() != nullptr; }));
        const auto verification = top<TRQRPD3DSVerificationVC>();
        ASSERT_TRUE(verification->viewModel() && verification->viewModel()->obj3DSVerificationHandler());
        const auto web = verification->viewModel()->obj3DSVerificationHandler()->webView();
        ASSERT_TRUE(web);
        // Finished loading is not enough, since a view that has not started is not loading either.
        // A status code shows that an answer came.
        ASSERT_TRUE(settle([&] { return !web->isLoading() && web->statusCode(); }));
        ASSERT_EQ(web->statusCode(), 200) << "the wallet's step-up page";
        // Read before any navigation, as the view's URL changes with it. The links and the
        // transaction id are taken from this address.
        const std::string page = web->url()->absoluteString();
        EXPECT_EQ(heard(), before) << "nothing handed on during the verification";

        if (ending == Ending::back) {
            const auto& items = verification->navigationItem()->leftBarButtonItems();
            ASSERT_FALSE(items.empty());
            ASSERT_TRUE(items.back()->tap());
        } else {
            // The shopper follows a link; the wallet redirects to its outcome.
            const std::string link = WalletServer::stepUpChoiceURL(page, ending == Ending::pass);
            // The browser makes the real request, so the wallet records the choice and answers
            // with its redirect. The headless web view is then told of the same two steps, link
            // and outcome, because the verification screen listens to its navigation.
            const auto outcome = browser.open(link);
            ASSERT_TRUE(outcome);
            web->simulateNavigation(*platform::URL::fromString(link));
            web->simulateNavigation(*platform::URL::fromString(*outcome));
        }
        if (ending == Ending::pass) {
            ASSERT_TRUE(merchantPaid(before));
            // Ties the payment to this page: the transaction reported last must be the one named
            // in the page's address.
            EXPECT_NE(page.find("transactionId=" + transactionOf(merchant_->finished.size() - 1)), std::string::npos)
                << "the stepped-up transaction";
            // A passed verification has paid, and screen 6 is gone; the rest of the loop is about
            // coming back to it.
            continue;
        }
        // Both a failed and an abandoned verification must return to the same screen 6, from which
        // the shopper can still pay.
        ASSERT_TRUE(settle([&] { return top<TRQRPDRecognizeCheckoutVC>() == screen; }));
        if (ending == Ending::fail) {
            // A refusal is told to the shopper, whereas going back was the shopper's own choice
            // and is checked below to show no alert.
            EXPECT_EQ(alertTitle(), text("trq_rpd_alert_error_title"));
            EXPECT_FALSE(alertMessage().empty());
            ASSERT_TRUE(shopper::tapAlertAction(text("trq_rpd_btn_alert_ok")));
            testsupport::drainMain();
        }
        EXPECT_EQ(alertTitle(), "no alert") << "shown once, and not at all for going back";
        // The next appearance of screen 6 shows nothing either.
        screen->viewWillAppear(false);
        testsupport::drainMain();
        EXPECT_EQ(alertTitle(), "no alert");
        letAnswersArrive();
        EXPECT_EQ(heard(), before) << "an unfinished verification pays nothing";

        // The shopper picks the card the wallet does not step up and pays.
        ASSERT_TRUE(chooseCard(*screen, "card-2"));
        ASSERT_TRUE(typePassword());
        ASSERT_TRUE(tapConfirm());
        // `before` is still the count from the start of the round, so this also proves that the
        // unfinished verification reported nothing.
        ASSERT_TRUE(merchantPaid(before));
        EXPECT_EQ((*passwordCheckouts().back().body)["transactionDetails"]["cardId"], "card-2");
    }
}

// --- The wallet's reasoned refusals

// The wallet refuses a card it no longer holds as the device does: its card
// list replaces the stored one, screen 6 shows it, and the shopper pays with
// the card it now offers.
TEST_F(RememberedWalletRoad, ACardTheWalletRefusesRefreshesTheCardListAndTheNextCardPays) {
    // Keeps screen 6 in password or PIN mode, and keeps a token from one round out of the next.
    TRQRPDFeatureFlags::sharedInstance().setBiometricsEnabled(false);
    struct Case {
        const char* label;
        bool pin;
        bool deleted;  // else expired
    };
    const std::vector<Case> cases = {
        {"expired, by password", false, false},
        {"deleted, by password", false, true},
        {"expired, by PIN", true, false},
    };
    const auto defaultCards = wallet_->cards();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The device remembers the cards as the wallet held them; then the
        // wallet's first card changes.
        wallet_->setCards(defaultCards);
        rememberWallet();
        // The PIN case stands last, as a created PIN would open screen 6 in PIN mode for the
        // password cases too.
        if (c.pin && !TRQRPDUtils::retrieveIsPinCreated()) {
            createPin();
        }
        auto cards = defaultCards;
        if (c.deleted) {
            cards.erase(cards.begin());
        } else {
            cards.front().expired = true;
        }
        wallet_->setCards(cards);

        const auto before = heard();
        const auto screen = tapWalletButton();
        ASSERT_TRUE(screen);
        // Shows that the device still offers the card from its stored list, although the wallet
        // has already changed it.
        ASSERT_EQ(screen->cardSelectorVC()->selectedCard()->cardId, "card-1");
        ASSERT_TRUE(confirmBy(c.pin));
        ASSERT_TRUE(settle([] { return shopper::presentedAlert() != nullptr; }));
        EXPECT_EQ(alertTitle(),
                  text(c.deleted ? "trq_rpd_checkout_card_deleted_error" : "trq_rpd_checkout_card_expired_error"));
        EXPECT_EQ(alertMessage(), c.deleted ? "The card is no longer in the wallet." : "The card has expired.");
        ASSERT_TRUE(shopper::tapAlertAction(text("trq_rpd_btn_alert_ok")));
        // With a PIN the refusal arrives while the pad is on top, so the wait covers its removal;
        // by password the condition holds at once.
        ASSERT_TRUE(settle([&] { return top<TRQRPDRecognizeCheckoutVC>() == screen; })) << "the PIN screen goes";

        const auto& selector = *screen->cardSelectorVC();
        EXPECT_EQ(ids(selector.cardList()), std::vector<std::string>{"card-2"}) << "the wallet's list";
        // A deleted card is gone from both lists. An expired one is still in the wallet but cannot
        // pay, so it joins "card-3" among the cards that are not accepted.
        const std::vector<std::string> stillListed =
            c.deleted ? std::vector<std::string>{"card-3"} : std::vector<std::string>{"card-1", "card-3"};
        EXPECT_EQ(ids(selector.notAcceptedCardList()), stillListed);
        ASSERT_TRUE(selector.selectedCard());
        EXPECT_EQ(selector.selectedCard()->cardId, "card-2");
        EXPECT_EQ(heard(), before);

        // The credential is entered a second time, with the newly selected card. `before` dates
        // from the start of the round, so the refusal must not have reached the merchant.
        ASSERT_TRUE(confirmBy(c.pin));
        ASSERT_TRUE(merchantPaid(before));
        EXPECT_EQ((*passwordCheckouts().back().body)["transactionDetails"]["cardId"], "card-2");
    }
}

// Three wrong PINs in a row, all on one PIN screen: the wallet's message changes from incorrect to
// locked with the third, and from then on the pad must refuse keys on the device.
TEST_F(RememberedWalletRoad, AWrongPinIsToldOnThePinScreenUntilTheWalletLocksThePad) {
    TRQRPDFeatureFlags::sharedInstance().setBiometricsEnabled(false);
    createPin();
    const auto screen = tapWalletButton();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(tapConfirm());
    ASSERT_TRUE(top<TRQRPDPinOperationVC>());
    const auto pinScreen = top<TRQRPDPinOperationVC>();
    struct Try {
        const char* message;
    };
    const std::vector<Try> tries = {{"The PIN is not correct."}, {"The PIN is not correct."}, {"The PIN is locked."}};
    for (std::size_t i = 0; i < tries.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(enterPin("1357"));
        // The count is needed besides the message, because the first two messages are alike: on
        // the second try the text of the first is still showing, and the count of 2 tells that the
        // new PIN went out.
        ASSERT_TRUE(settle([&] {
            return passwordCheckouts().size() == i + 1 && pinScreenMessage() == tries[i].message;
        })) << pinScreenMessage();
        EXPECT_EQ(top<TRQRPDPinOperationVC>(), pinScreen) << "told on the PIN screen";
        EXPECT_EQ(alertTitle(), "no alert");
        EXPECT_EQ(credentialsOf(passwordCheckouts().back()), Credentials{"pin"});
    }
    // Even the right PIN is refused, as the first key tap fails and `enterPin` stops there. The
    // unchanged request count below confirms that nothing was sent.
    EXPECT_FALSE(enterPin(trqtest::kRoadPin)) << "the locked pad takes no key";
    letAnswersArrive();
    EXPECT_EQ(passwordCheckouts().size(), tries.size());
    EXPECT_EQ(heard(), 0u);
}

// A token the wallet no longer takes: the shopper is told, screen 6 switches
// to PIN (to the password without one), and the checkout that follows
// enrols biometrics again.
TEST_F(RememberedWalletRoad, ADeadTokenSwitchesToPinOrPasswordWhosePaymentEnrolsAgain) {
    for (const bool pin : {false, true}) {
        SCOPED_TRACE(pin ? "with a PIN" : "without a PIN");
        // A round ends by enrolling a new token, which has to go before the next earlier checkout
        // can be paid by password. That checkout also precedes `createPin`, for the same reason.
        forgetToken();
        ASSERT_TRUE(payEarlierByPassword());
        if (pin) {
            createPin();
        }
        // Changes the wallet alone. The device still holds its token and believes it usable, so
        // screen 6 opens in biometric mode and the refusal comes after the prompt.
        wallet_->expireLongLivedTokens();
        const auto before = heard();
        const auto screen = tapWalletButton();
        ASSERT_TRUE(screen);
        ASSERT_EQ(screen->localAuthType(), TRQRPDLocalAuthType::biometric);
        authentication_->script({Answer::approve});
        ASSERT_TRUE(tapConfirm());
        ASSERT_TRUE(settle([] { return shopper::presentedAlert() != nullptr; }));
        EXPECT_EQ(alertTitle(), text("trq_rpd_alert_error_title"));
        EXPECT_EQ(alertMessage(), "The long-lived token has expired.");
        EXPECT_EQ(screen->localAuthType(), pin ? TRQRPDLocalAuthType::pin : TRQRPDLocalAuthType::password);
        // Deleting the token is what makes the next checkout enrol again: with no usable token a
        // new public key goes with the PIN or password.
        EXPECT_FALSE(tokenStored()) << "the dead token is gone";
        EXPECT_EQ(heard(), before);
        ASSERT_TRUE(shopper::tapAlertAction(text("trq_rpd_btn_alert_ok")));

        ASSERT_TRUE(confirmBy(pin));
        ASSERT_TRUE(merchantPaid(before));
        // The outer parentheses keep the comma between the braces from being read as a separator
        // of macro arguments.
        EXPECT_EQ(credentialsOf(passwordCheckouts().back()), (Credentials{pin ? "pin" : "password", "publicKey"}));
        EXPECT_TRUE(tokenStored());
    }
}

// The PIN screen's ways out while it pays: the password (the PIN screen
// goes and screen 6 asks for it) and, with a usable token, the biometric
// key (the PIN screen goes and the prompt pays).
TEST_F(RememberedWalletRoad, ThePinScreenHandsOverToThePasswordOrToBiometrics) {
    // Token first, then PIN: the helper needs password mode. With both in place the PIN screen has
    // two ways out to offer.
    ASSERT_TRUE(payEarlierByPassword());
    createPin();
    for (const bool biometricKey : {false, true}) {
        SCOPED_TRACE(biometricKey ? "the biometric key" : "use the password");
        const auto before = heard();
        const auto screen = tapWalletButton();
        ASSERT_TRUE(screen);
        ASSERT_EQ(screen->localAuthType(), TRQRPDLocalAuthType::biometric);
        // A cancelled prompt brings the PIN screen, which offers the key.
        authentication_->script({Answer::cancel});
        ASSERT_TRUE(tapConfirm());
        ASSERT_TRUE(settle([&] { return top<TRQRPDPinOperationVC>() != nullptr; }));
        const auto pad = top<TRQRPDPinOperationVC>()->pinPadView();
        ASSERT_TRUE(pad && pad->btnBiomatric());
        EXPECT_FALSE(pad->btnBiomatric()->isHidden()) << "the token is usable";
        if (biometricKey) {
            // A second answer is scripted, since the cancelled one belonged to the first prompt.
            authentication_->script({Answer::approve});
            ASSERT_TRUE(pad->btnBiomatric()->tap());
            ASSERT_TRUE(merchantPaid(before));
            // The token goes alone: it is within its threshold, and no PIN was entered.
            EXPECT_EQ(credentialsOf(passwordCheckouts().back()), Credentials{"longLivedToken"});
            continue;
        }
        ASSERT_TRUE(shopper::tap(kTRQRPDAccessibilityIDPinOperationUsePassword));
        // Waits for the PIN screen to leave and for the mode to change, as the password can be
        // typed only once both have happened.
        ASSERT_TRUE(settle([&] {
            return top<TRQRPDRecognizeCheckoutVC>() == screen &&
                   screen->localAuthType() == TRQRPDLocalAuthType::password;
        }));
        EXPECT_FALSE(screen->authenticationButton()->isHidden()) << "the way back to biometrics";
        ASSERT_TRUE(confirmBy(false));
        ASSERT_TRUE(merchantPaid(before));
        // The token stays stored after this payment, so the second round opens in biometric mode
        // again.
        EXPECT_EQ(credentialsOf(passwordCheckouts().back()), Credentials{"password"});
    }
}

// --- Legal versions that cannot be fetched

TEST_F(RememberedWalletRoad, APaymentTheWalletCompletedReachesTheMerchantThoughTheLegalFetchFails) {
    TRQRPDFeatureFlags::sharedInstance().setBiometricsEnabled(false);
    // The shopper's language is not the merchant's: the device fetches its
    // versions after the reply, and that fails.
    wallet_->updateAccount([](sandbox::WalletAccount& account) { account.language = "fr_FR"; });
    const auto screen = tapWalletButton();
    ASSERT_TRUE(screen);
    // Opening screen 6 fetches versions of its own. The count is therefore taken, and the failure
    // set, after the screen is up; set earlier, the failure would hit the opening instead.
    const auto lookUps = wallet_->requests(WalletOperation::legalContentVersion).size();
    wallet_->setOutcome(WalletOperation::legalContentVersion,
                        sandbox::WalletOutcome::failure("RPD_SERVER_ERROR", "No versions."));
    ASSERT_TRUE(typePassword());
    ASSERT_TRUE(tapConfirm());
    // The wallet has already taken the payment when the fetch fails, so the merchant must be told
    // of the success regardless.
    ASSERT_TRUE(merchantPaid(0));
    // Without this check the test would also pass if the device made no fetch at all.
    EXPECT_GT(wallet_->requests(WalletOperation::legalContentVersion).size(), lookUps) << "the fetch was tried";
    EXPECT_EQ(alertTitle(), "no alert");
}

// The opposite case to the one above: the accepted terms are out of date, so the payment is held
// up until the versions are known, and a failed fetch must stop it with an alert instead of a
// result.
TEST_F(RememberedWalletRoad, AFailedLegalFetchBeforeThePaymentIsToldAndTheNextConfirmationPays) {
    TRQRPDFeatureFlags::sharedInstance().setBiometricsEnabled(false);
    wallet_->updateAccount([](sandbox::WalletAccount& account) {
        account.language = "fr_FR";
        account.acceptedTermsOfUse = "1.0";
    });
    const auto screen = tapWalletButton();
    ASSERT_TRUE(screen);
    // Set after screen 6 has opened, because opening it needs the versions as well.
    wallet_->setOutcome(WalletOperation::legalContentVersion,
                        sandbox::WalletOutcome::failure("RPD_SERVER_ERROR", "No versions."));
    ASSERT_TRUE(typePassword());
    ASSERT_TRUE(tapConfirm());
    ASSERT_TRUE(settle([] { return shopper::presentedAlert() != nullptr; }));
    EXPECT_EQ(alertTitle(), text("trq_rpd_alert_error_title"));
    EXPECT_EQ(alertMessage(), text("trq_rpd_error_something_wrong"));
    EXPECT_EQ(heard(), 0u);
    ASSERT_TRUE(shopper::tapAlertAction(text("trq_rpd_btn_alert_ok")));

    // The versions come back and the shopper confirms again.
    wallet_->setOutcome(WalletOperation::legalContentVersion, sandbox::WalletOutcome::success());
    // With the current version accepted the second confirmation is not held up by a terms prompt,
    // and the road can end in a payment.
    wallet_->updateAccount([](sandbox::WalletAccount& account) { account.acceptedTermsOfUse = "3.0"; });
    ASSERT_TRUE(confirmButton()->isEnabled()) << "the typed password stays";
    // Confirms without typing again, which works because the failure left the password in its
    // field.
    ASSERT_TRUE(tapConfirm());
    ASSERT_TRUE(merchantPaid(0));
    // Both confirmations reached the wallet, but the merchant heard of one payment.
    EXPECT_EQ(passwordCheckouts().size(), 2u);
}

// On the add-card road the device's check after the PIN sign-in cannot
// fetch the versions: the shopper is told, the PIN screen is cleared for a
// new try, and the next PIN goes on to the passcode screen.
TEST_F(RememberedWalletRoad, AFailedLegalFetchAfterThePinSignInIsToldAndTheNextPinGoesOn) {
    createPin();
    wallet_->updateAccount([](sandbox::WalletAccount& account) { account.language = "fr_FR"; });
    const auto screen = tapWalletButton();
    ASSERT_TRUE(screen);
    // The failure starts once screen 6 is open, so it meets the check that follows the PIN
    // sign-in.
    wallet_->setOutcome(WalletOperation::legalContentVersion,
                        sandbox::WalletOutcome::failure("RPD_SERVER_ERROR", "No versions."));
    const auto cards = screen->cardSelectorVC()->tableView();
    ASSERT_TRUE(cards->tapRow({0, 0}));
    // A tap takes a section and a row. The add-card row is the first of section 2, so its address
    // does not depend on how many cards section 0 lists.
    ASSERT_TRUE(cards->tapRow({2, 0}));
    testsupport::drainMain();
    const auto pinScreen = top<TRQRPDPinOperationVC>();
    ASSERT_TRUE(pinScreen);
    ASSERT_TRUE(enterPin(trqtest::kRoadPin));
    ASSERT_TRUE(settle([] { return shopper::presentedAlert() != nullptr; }));
    EXPECT_EQ(alertMessage(), text("trq_rpd_error_something_wrong"));
    EXPECT_EQ(top<TRQRPDPinOperationVC>(), pinScreen) << "the shopper stays on the PIN screen";
    // The sign-in itself succeeded, but its token must not be left for a later step when the terms
    // could not be checked.
    EXPECT_FALSE(screen->viewModel()->secureToken()) << "the sign-in's token goes";
    ASSERT_TRUE(shopper::tapAlertAction(text("trq_rpd_btn_alert_ok")));

    wallet_->setOutcome(WalletOperation::legalContentVersion, sandbox::WalletOutcome::success());
    // Works only if the digits of the first try were cleared; otherwise the four new ones would be
    // added to a full entry.
    ASSERT_TRUE(enterPin(trqtest::kRoadPin)) << "the pad takes a new PIN";
    ASSERT_TRUE(settle([&] { return top<TRQRPDOneTimePasscodeVC>() != nullptr; }));
    // Each PIN entry makes its own sign-in. The passcode screen must carry the token of the second
    // one, which is also what screen 6 now holds.
    EXPECT_EQ(wallet_->requests(WalletOperation::signInWithPin).size(), 2u);
    ASSERT_TRUE(top<TRQRPDOneTimePasscodeVC>()->viewModel());
    EXPECT_EQ(top<TRQRPDOneTimePasscodeVC>()->viewModel()->secureToken(), screen->viewModel()->secureToken());
    EXPECT_EQ(heard(), 0u);
}

// --- Adding a card

// The add-card row of screen 6 with a PIN created: the PIN screen signs in
// (terms to accept again are prompted on the way), the passcode goes out by
// text message for the sign-in's token, the code the shopper reads opens
// the add-card screen with that token, and the card added with it is paid
// with on the card choice that follows.
TEST_F(RememberedWalletRoad, AddingACardSignsInWithThePinGoesThroughThePasscodeAndPaysWithTheNewCard) {
    // Declared outside the loop, so the country and the card schema stay in place for both rounds
    // and are reset after the last form is gone.
    const CardFormSettings billing;
    createPin();
    // The round without due terms comes first, which is why the count of accepted updates can be
    // compared with plain 0 and 1 further down.
    for (const bool termsDue : {false, true}) {
        SCOPED_TRACE(termsDue ? "terms to accept again" : "terms accepted");
        wallet_->updateAccount(
            [&](sandbox::WalletAccount& account) { account.acceptedTermsOfUse = termsDue ? "1.0" : "3.0"; });
        // Sign-ins and sent passcodes add up over the two rounds, so the checks compare with the
        // counts taken here.
        const auto signIns = wallet_->requests(WalletOperation::signInWithPin).size();
        const auto passcodesSent = wallet_->outbox().size();
        const auto screen = tapWalletButton();
        ASSERT_TRUE(screen);
        // The collapsed list shows the chosen card; a tap opens every card
        // and the add-card row.
        const auto cards = screen->cardSelectorVC()->tableView();
        // The first tap opens the list, and the add-card row is tapped after it. In the second
        // round the list is longer by the card added in the first, but that row keeps its address.
        ASSERT_TRUE(cards->tapRow({0, 0}));
        testsupport::drainMain();
        ASSERT_TRUE(cards->tapRow({2, 0})) << "the add-card row";
        testsupport::drainMain();
        ASSERT_TRUE(top<TRQRPDPinOperationVC>()) << "the PIN screen signs in first";
        // The same PIN screen also serves to pay, so the view model must know that this visit is a
        // sign-in; otherwise the PIN would start a checkout.
        EXPECT_FALSE(screen->viewModel()->isCheckout());
        EXPECT_EQ(screen->viewModel()->pinOperationVM()->biometricsType(), 0u) << "no biometric key to add a card";
        ASSERT_TRUE(enterPin(trqtest::kRoadPin));
        if (termsDue) {
            ASSERT_TRUE(settle([] { return shopper::presentedAlert() != nullptr; }));
            EXPECT_EQ(alertTitle(), text("trq_rpd_new_terms_conditions_title"));
            EXPECT_FALSE(top<TRQRPDOneTimePasscodeVC>()) << "the terms first";
            ASSERT_TRUE(shopper::tapAlertAction(text("trq_rpd_accept_btnTitle")));
        }
        // Reached in both rounds, directly or after the acceptance, so everything from here on is
        // common to them.
        ASSERT_TRUE(settle([&] { return top<TRQRPDOneTimePasscodeVC>() != nullptr; }));
        const auto sent = wallet_->requests(WalletOperation::signInWithPin);
        ASSERT_EQ(sent.size(), signIns + 1);
        EXPECT_EQ((*sent.back().body)["pin"], trqtest::kRoadPin);
        EXPECT_EQ((*sent.back().body)["walletId"], WalletServer::kWalletId);
        EXPECT_EQ(wallet_->acceptedLegalUpdates().size(), termsDue ? 1u : 0u);

        const auto passcode = top<TRQRPDOneTimePasscodeVC>()->viewModel();
        ASSERT_TRUE(passcode);
        EXPECT_EQ(passcode->signInFlowType(), TRQRPDSignInFlowType::signInToAddCard);
        EXPECT_FALSE(passcode->isEmail());
        EXPECT_EQ(passcode->otpLength(), 6u);
        ASSERT_TRUE(passcode->secureToken());
        // The message is sent by a request of the passcode screen and may arrive after that screen
        // shows, so the outbox is waited for.
        ASSERT_TRUE(settle([&] { return wallet_->outbox().size() == passcodesSent + 1; }));
        const auto message = wallet_->outbox().back();
        EXPECT_EQ(message.channel, "SMS");
        EXPECT_EQ(message.recipient, wallet_->account().mobile);
        // One token must run through the whole chain. It is compared here for the text message,
        // then for the add-card screen, the added card and the final payment.
        EXPECT_EQ((*wallet_->requests(WalletOperation::sendOTP).back().body)["secureToken"], *passcode->secureToken());

        const std::string codeField =
            std::string(kTRQRPDAccessibilityIDTextFieldPrefix) + kTRQRPDAccessibilityIDOTPTextFieldPasscode;
        // The code is taken from the message in the wallet's outbox, as a shopper would read it,
        // and not from the server's internals.
        ASSERT_TRUE(shopper::type(codeField, message.code));
        ASSERT_TRUE(shopper::endEditing(codeField));
        ASSERT_TRUE(shopper::tap(kTRQRPDAccessibilityIDOTPButtonContinue));
        ASSERT_TRUE(settle([&] { return top<TRQRPDAddCardVC>() != nullptr; }));
        const auto addCard = top<TRQRPDAddCardVC>()->viewModel();
        ASSERT_TRUE(addCard);
        EXPECT_EQ(addCard->addCardFlowType(), TRQRPDAddCardFlowType::signInAgain);
        EXPECT_EQ(addCard->secureToken(), passcode->secureToken()) << "the PIN sign-in's token";
        EXPECT_EQ(expressStack()->viewControllers().front(), screen) << "screen 6 stays the root";
        // Entering the PIN must not have paid. Both this list and the merchant's count have to be
        // empty still, in the second round too.
        EXPECT_TRUE(passwordCheckouts().empty()) << "no checkout on the way to a card";
        EXPECT_EQ(heard(), 0u);

        // The card added with the sign-in's token becomes the one to pay
        // with on the card choice that follows.
        const std::string number = termsDue ? "4000000000000010" : "4000000000000002";
        ASSERT_TRUE(fillCardForm(secretWatch_, *top<TRQRPDAddCardVC>(), number));
        ASSERT_TRUE(shopper::tap(kTRQRPDAccessibilityIDAddCardContinue));
        ASSERT_TRUE(settle([&] { return top<TRQRPDSelectPaymentVC>() != nullptr; }));
        const auto added = wallet_->requests(WalletOperation::addCard);
        ASSERT_FALSE(added.empty());
        EXPECT_EQ((*added.back().body)["secureToken"], *passcode->secureToken());
        EXPECT_EQ((*added.back().body)["paymentCardDetails"]["accountNumber"], number);
        // The wallet appends a new card, so the last one is the card just added. Its id is made by
        // the server and is read back rather than assumed.
        const auto newCard = wallet_->cards().back().id;
        const auto choice = top<TRQRPDSelectPaymentVC>();
        ASSERT_TRUE(choice->cardSelectorVC() && choice->cardSelectorVC()->selectedCard());
        EXPECT_EQ(choice->cardSelectorVC()->selectedCard()->cardId, newCard) << "the added card, preferred";
        ASSERT_TRUE(shopper::tap(kTRQRPDAccessibilityIDSelectPaymentContinueButton));
        // Counts from 0 in both rounds, because the merchant's records are emptied at the end of
        // each.
        ASSERT_TRUE(merchantPaid(0));
        const auto paid = wallet_->requests(WalletOperation::checkoutWithToken);
        ASSERT_FALSE(paid.empty());
        EXPECT_EQ((*paid.back().body)["transactionDetails"]["cardId"], newCard);
        EXPECT_EQ((*paid.back().body)["secureToken"], *passcode->secureToken()) << "the PIN sign-in's token";
        EXPECT_TRUE(passwordCheckouts().empty());
        // Both records are emptied together, as `merchantPaid` compares each of them with the same
        // `before`. Left as they were, the second round would fail its check that nothing was
        // heard.
        merchant_->finished.clear();
        merchant_->onMain.clear();
    }
}

}  // namespace
