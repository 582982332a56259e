/*
 * Builds the table of scripted checkouts from small reusable pieces. Functions such as signIn(),
 * typePasscode() and typeCard() each return the steps for one screen, join() strings them
 * together, and each table row adds an entry point, a preparation, an expected end and possibly an
 * earlier visit. The table is built on first use and then stays unchanged, so the pointers and the
 * span handed out by findRoad() and shopperRoads() stay valid. Preparations change the sandbox
 * wallet, the device's biometry or a feature flag, and a row's script has to match what its
 * preparation sets up.
 */
#include "ShopperRoads.h"

#include <string>
#include <vector>

#include "ShopperAuthentication.h"
#include "TRQMerchant/RPD/UserInterface/AddCard/TRQRPDAddCardConstants.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDCustomComponentConstants.h"
#include "TRQMerchant/RPD/UserInterface/OneTimePasscode/TRQRPDOneTimePasscodeConstants.h"
#include "TRQMerchant/RPD/UserInterface/RecognizedCheckout/TRQRPDRecognizeCheckoutConstants.h"
#include "TRQMerchant/RPD/UserInterface/Registration/TRQRPDRegistrationConstants.h"
#include "TRQMerchant/RPD/UserInterface/SelectPayment/TRQRPDSelectPaymentConstants.h"
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInConstants.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDFeatureFlags.h"
#include "sandbox/WalletServer.h"

namespace merchanthost {

namespace {

using Step = ShopperStep;

// The sandbox wallet's shopper, and the PIN the new shopper creates.
constexpr const char* kShopperEmail = "jane.doe@example.com";
constexpr const char* kShopperPassword = "Secret#123";
// kCreatePin sets this PIN, and "returning-pin" and "add-card" type it again after an earlier
// "new-shopper" visit. They share the constant so that the later visit matches the first.
constexpr const char* kShopperPin = "1357";
// The sandbox wallet's preferred card, which card choice selects.
constexpr const char* kPreferredCard = "card-1";

// Text fields are found under the common prefix followed by their own name, while buttons are used
// in the scripts without it. Passing a button's identifier through here would name a view that the
// script never finds.
std::string textField(const char* identifier) {
    return std::string(kTRQRPDAccessibilityIDTextFieldPrefix) + identifier;
}

// The steps one after another.
ShopperScript join(std::initializer_list<ShopperScript> parts) {
    // Copies the parts in order, so the shared constants kCreatePin and kChooseCard can appear in
    // several roads. For "new-shopper" the parts have 5, 4, 3, 2 and 2 steps, which gives a script
    // of 16.
    ShopperScript script;
    for (const auto& part : parts) {
        script.insert(script.end(), part.begin(), part.end());
    }
    return script;
}

// On the sign-in screen: the address and password typed, Continue.
ShopperScript signIn(const char* password = kShopperPassword) {
    // Kept in a variable because two steps need the same field: the one that types the password
    // and the one that ends editing before Continue is tapped.
    const auto passwordField = textField(kTRQRPDAccessibilityIDSignInTextFieldPassword);
    return {Step::screen("TRQRPDSignInVC"),
            Step::type(textField(kTRQRPDAccessibilityIDSignInTextFieldEmailOrPhone), kShopperEmail),
            Step::type(passwordField, password), Step::endEditing(passwordField),
            Step::tap(kTRQRPDAccessibilityIDSignInButtonContinue)};
}

const std::string kPasscodeField = textField(kTRQRPDAccessibilityIDOTPTextFieldPasscode);

// On the passcode screen: `code` (the wallet's own when empty), Continue.
ShopperScript typePasscode(const std::string& code = {}) {
    // An empty code selects the step that reads the passcode from the wallet's outbox while the
    // script plays, since the code does not exist yet when the table is built. A given code is
    // typed literally, as "wrong-passcode" does with "000000".
    return {Step::screen("TRQRPDOneTimePasscodeVC"),
            code.empty() ? Step::typePasscode(kPasscodeField) : Step::type(kPasscodeField, code),
            Step::endEditing(kPasscodeField), Step::tap(kTRQRPDAccessibilityIDOTPButtonContinue)};
}

// On the PIN screen: the new PIN, then again to confirm it.
const ShopperScript kCreatePin = {Step::screen("TRQRPDPinOperationVC"), Step::pin(kShopperPin), Step::pin(kShopperPin)};

// On card choice: the selected (preferred) card, Continue.
const ShopperScript kChooseCard = {Step::screen("TRQRPDSelectPaymentVC"),
                                   Step::tap(kTRQRPDAccessibilityIDSelectPaymentContinueButton)};

// From sign-in's "Sign up" link, a new shopper's account and first card
// typed on registration, then Continue.
// The fields of a card form, as one screen names them.
struct CardForm {
    // These are bare identifiers without the text field prefix; typeCard() adds it to the six
    // fields and uses continueButton as it is. All seven members have the same type, so an
    // initializer in the wrong order still compiles and types into the wrong fields.
    const char* firstName;
    const char* lastName;
    const char* number;
    const char* expiry;
    const char* securityCode;
    const char* postalCode;
    const char* continueButton;
};

// On a card form: the holder's name, the card `number` expiring 12/30, the
// country the picker shows, the code and the postal code, then Continue.
ShopperScript typeCard(const CardForm& form, const char* firstName, const char* lastName, const char* number) {
    // Gives nine steps. The expiry goes in as the four digits 1230, without a slash. Choosing the
    // country works on the card form on top rather than on an identifier, so this sequence has to
    // run while that form is the shown screen. Editing ends on the postal code because it is the
    // last field typed into.
    return {Step::type(textField(form.firstName), firstName),
            Step::type(textField(form.lastName), lastName),
            Step::type(textField(form.number), number),
            Step::chooseCountry(),
            Step::type(textField(form.expiry), "1230"),
            Step::type(textField(form.securityCode), "123"),
            Step::type(textField(form.postalCode), "94105"),
            Step::endEditing(textField(form.postalCode)),
            Step::tap(form.continueButton)};
}

// From sign-in's "Sign up" link, a new shopper's account and first card
// typed on registration, then Continue.
ShopperScript registerWithACard() {
    // Listed in the order of CardForm's members: first name, last name, number, expiry, security
    // code, postal code, button.
    static constexpr CardForm kRegistrationForm = {
        kTRQRPDAccessibilityIDRegistrationFirstName,  kTRQRPDAccessibilityIDRegistrationLastName,
        kTRQRPDAccessibilityIDRegistrationCardNumber, kTRQRPDAccessibilityIDRegistrationExpiryDate,
        kTRQRPDAccessibilityIDRegistrationCVV,        kTRQRPDAccessibilityIDRegistrationZipCode,
        kTRQRPDAccessibilityIDRegistrationContinue};
    // Seven steps lead to the card part: wait for sign-in, follow the link inside its text, wait
    // for registration, then fill the four account fields. With the nine from typeCard() the
    // script has 16 steps. The second wait keeps the typing from starting before registration is
    // on top.
    return join(
        {{Step::screen("TRQRPDSignInVC"), Step::tapWords(kTRQRPDAccessibilityIDSignInLabelDescription, "Sign up"),
          Step::screen("TRQRPDRegistrationVC"),
          Step::type(textField(kTRQRPDAccessibilityIDRegistrationPhoneNumber), "4155550123"),
          Step::type(textField(kTRQRPDAccessibilityIDRegistrationEmail), "ada.new@example.com"),
          Step::type(textField(kTRQRPDAccessibilityIDRegistrationPassword), "Newpass#42"),
          Step::type(textField(kTRQRPDAccessibilityIDRegistrationNationalID), "123456789")},
         typeCard(kRegistrationForm, "Ada", "Lovelace", "4111111111111111")});
}

// On add card, reached from recognized checkout: a new card, then Continue.
ShopperScript addACard() {
    // Same member order as the registration form, with this screen's own identifiers, so that
    // typeCard() serves both screens.
    static constexpr CardForm kAddCardForm = {
        kTRQRPDAccessibilityIDAddCardFirstName,  kTRQRPDAccessibilityIDAddCardLastName,
        kTRQRPDAccessibilityIDAddCardCardNumber, kTRQRPDAccessibilityIDAddCardExpiryDate,
        kTRQRPDAccessibilityIDAddCardCVV,        kTRQRPDAccessibilityIDAddCardZipCode,
        kTRQRPDAccessibilityIDAddCardContinue};
    // Waits for the screen first, because typeCard() itself checks no screen. The result has ten
    // steps.
    return join({{Step::screen("TRQRPDAddCardVC")}, typeCard(kAddCardForm, "Jane", "Doe", "4000000000000002")});
}

// Waits for the verification screen, then follows the page's pass or fail link. It belongs in
// scripts whose preparation makes the wallet ask for 3-D Secure; elsewhere the wait would run out.
ShopperScript stepUp(bool pass) { return {Step::screen("TRQRPD3DSVerificationVC"), Step::stepUp(pass)}; }

// The wallet asks for 3-D Secure when the preferred card pays.
void stepUpThePreferredCard(RoadSettings& settings) {
    // Assigns the whole set, so cards put there before are dropped and the preferred one alone
    // remains. Roads prepared this way need a stepUp() part after kChooseCard.
    settings.wallet.updateAccount([](sandbox::WalletAccount& account) { account.stepUpCards = {kPreferredCard}; });
}

// A returning shopper's preferred card pays without 3-D Secure; the device
// offers biometry or not.
std::function<void(RoadSettings&)> returningOnADevice(bool biometry) {
    // The flag is captured by value because the returned function runs long after this call has
    // ended. Clearing stepUpCards matters since the "new-shopper" preparation fills it, and the
    // scripts using this preparation contain no step for the 3-D Secure page.
    return [biometry](RoadSettings& settings) {
        settings.wallet.updateAccount([](sandbox::WalletAccount& account) { account.stepUpCards.clear(); });
        settings.authentication.setBiometryEnrolled(biometry);
    };
}

// Built inside the function on the first call rather than at namespace scope, and never changed
// afterwards. The string views in the rows point at literals, which live as long as the program.
const std::vector<Road>& roads() {
    // A null prepare is an empty std::function, and calling one throws, so a caller has to test it
    // first. An earlierVisit must equal another row's flag: "returning-password" names
    // "first-visit-without-pin", because its shopper must not have a PIN. That visit switches PIN
    // authentication off on a shared instance, and no row switches it back on. Rows without a
    // description belong at the end, after the listed ones.
    static const std::vector<Road> table = {
        {"new-shopper",
         "express checkout from the wallet button: sign-in, passcode, a new PIN, card choice, 3-D Secure",
         RoadEntry::walletButton,
         stepUpThePreferredCard,
         join({signIn(), typePasscode(), kCreatePin, kChooseCard, stepUp(true)}),
         RoadEnd::checkoutFinished,
         {}},
        {"returning-biometrics",
         "a returning shopper pays on recognized checkout behind the biometric prompt",
         RoadEntry::walletButton,
         returningOnADevice(true),
         {Step::screen("TRQRPDRecognizeCheckoutVC"), Step::biometric(true),
          Step::tap(kTRQRPDAccessibilityIDRecognizeConfirm)},
         RoadEnd::checkoutFinished,
         "new-shopper"},
        {"returning-pin",
         "a returning shopper on a device without biometry pays with the PIN",
         RoadEntry::walletButton,
         returningOnADevice(false),
         {Step::screen("TRQRPDRecognizeCheckoutVC"), Step::tap(kTRQRPDAccessibilityIDRecognizeConfirm),
          Step::screen("TRQRPDPinOperationVC"), Step::pin(kShopperPin)},
         RoadEnd::checkoutFinished,
         "new-shopper"},
        {"returning-password",
         "a returning shopper without PIN or biometry pays with the password",
         RoadEntry::walletButton,
         returningOnADevice(false),
         {Step::screen("TRQRPDRecognizeCheckoutVC"),
          Step::type(textField(kTRQRPDAccessibilityIDRecognizePassword), kShopperPassword),
          Step::tap(kTRQRPDAccessibilityIDRecognizeConfirm)},
         RoadEnd::checkoutFinished,
         "first-visit-without-pin"},
        {"registration",
         "a new shopper signs up with a first card on registration, creates a PIN and pays on card choice",
         RoadEntry::walletButton,
         nullptr,
         join({registerWithACard(), kCreatePin, kChooseCard}),
         RoadEnd::checkoutFinished,
         {}},
        {"add-card",
         "a returning shopper adds a card from recognized checkout (PIN, passcode, card form) and pays with it",
         RoadEntry::walletButton, returningOnADevice(true),
         join({{Step::screen("TRQRPDRecognizeCheckoutVC"), Step::tapRow(0, 0), Step::tapRow(2, 0),
                Step::screen("TRQRPDPinOperationVC"), Step::pin(kShopperPin)},
               typePasscode(),
               addACard(),
               kChooseCard}),
         RoadEnd::checkoutFinished, "new-shopper"},
        {"add-payment-method",
         "the merchant adds the wallet as its payment method: sign-in, passcode, PIN, card",
         RoadEntry::addPaymentMethod,
         nullptr,
         join({signIn(), typePasscode(), kCreatePin, kChooseCard}),
         RoadEnd::paymentMethodAdded,
         {}},
        {"wrong-passcode",
         "the shopper types a wrong passcode and is told so on the passcode screen",
         RoadEntry::walletButton,
         nullptr,
         join({signIn(),
               typePasscode("000000"),
               {Step::message(std::string(kTRQRPDAccessibilityIDLabelPrefix) +
                              kTRQRPDAccessibilityIDOTPTextFieldPasscode)}}),
         RoadEnd::shopperStays,
         {}},
        {"locked-account",
         "the wallet answers the sign-in with a locked account; the shopper stays on sign-in",
         RoadEntry::walletButton,
         [](RoadSettings& settings) {
             // Queued during preparation, so that it is in place before the script's sign-in. The
             // script then answers an alert and checks that the sign-in screen is on top again,
             // which is what tells a refused sign-in from one that moved on to the passcode.
             settings.wallet.enqueueOutcome(sandbox::WalletOperation::signIn,
                                            sandbox::WalletOutcome::failure(sandbox::walletreason::kAccountLocked,
                                                                            "The account is locked.", nullptr, 423));
         },
         join({signIn(), {Step::alert(), Step::screen("TRQRPDSignInVC")}}),
         RoadEnd::shopperStays,
         {}},
        {"declined-step-up",
         "the shopper fails the bank's 3-D Secure page and is told so on recognized checkout",
         RoadEntry::walletButton,
         stepUpThePreferredCard,
         join({signIn(),
               typePasscode(),
               kCreatePin,
               kChooseCard,
               stepUp(false),
               {Step::screen("AlertController"), Step::alert(), Step::screen("TRQRPDRecognizeCheckoutVC")}}),
         RoadEnd::shopperStays,
         {}},
        // An earlier visit only: a new shopper's checkout with PIN
        // authentication switched off, so that no PIN is created.
        {"first-visit-without-pin",
         "",
         RoadEntry::walletButton,
         [](RoadSettings&) { TRQRPDFeatureFlags::sharedInstance().setPinAuthenticationEnabled(false); },
         join({signIn(), typePasscode(), kChooseCard}),
         RoadEnd::checkoutFinished,
         {}},
    };
    return table;
}

}  // namespace

// A view of the static table, not a copy; it includes the unlisted rows, which a caller filters
// with isListed().
std::span<const Road> shopperRoads() { return roads(); }

// Compares whole flags and returns the first match, so flags have to be unique. Unlisted roads are
// found too, which is how an earlierVisit can be resolved. An empty flag gives null, as no row has
// one.
const Road* findRoad(std::string_view flag) {
    for (const auto& road : roads()) {
        if (road.flag == flag) {
            return &road;
        }
    }
    return nullptr;
}

// An empty description is the mark of a road that exists to be another road's earlier visit.
// Giving such a row a description would list it.
bool isListed(const Road& road) { return !road.description.empty(); }

}  // namespace merchanthost
