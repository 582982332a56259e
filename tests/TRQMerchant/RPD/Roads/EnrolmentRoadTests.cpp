// A new shopper's enrolment, whole, as the shopper goes: from the sign-in
// screen of the shared flow coordinator to registration, the account and a
// first card typed (or scanned), Continue, and on to what the merchant
// receives: the checkout's response, the wallet as its payment method, or,
// for an address that already has a wallet, account detected and a sign-in
// with that address.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TRQMerchant/Checkout/Models/TRQCheckoutResponse.h"
#include "TRQMerchant/Checkout/Models/TRQPaymentMethod.h"
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/UserInterface/AccountDetected/TRQRPDAccountDetectedConstants.h"
#include "TRQMerchant/RPD/UserInterface/AccountDetected/TRQRPDAccountDetectedVC.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDNavigation.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDCountryInputFieldView.h"
#include "TRQMerchant/RPD/UserInterface/PinOperation/TRQRPDPinOperationVC.h"
#include "TRQMerchant/RPD/UserInterface/ScanCard/TRQRPDScanCardVC.h"
#include "TRQMerchant/RPD/UserInterface/SelectPayment/TRQRPDSelectPaymentConstants.h"
#include "TRQMerchant/RPD/UserInterface/SelectPayment/TRQRPDSelectPaymentVC.h"
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInConstants.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDFeatureFlags.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQConstants.h"
#include "TRVCore/Analytics/TRVAnalyticsManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Text.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/TextField.h"
#include "tests/TRQMerchant/RPD/Roads/EnrolmentRoadFixture.h"
#include "tests/support/RunLoopHelpers.h"
#include "tests/support/ScriptedCamera.h"
#include "tests/support/ScriptedCardScanner.h"
#include "tests/support/ShopperSteps.h"

namespace {

namespace shopper = testsupport::shopper;
using sandbox::WalletOperation;
using namespace trqtest::registrationfield;

// Adds the last step shared by the tests that pay straight from registration.
class EnrolmentRoadTest : public trqtest::EnrolmentRoadFixture {
protected:
    // Continue, then the merchant's answer.
    bool continueToMerchant() {
        // A failed tap returns false without waiting. True means only that the merchant heard
        // something: an error ends the wait too, so that a refused payment does not take the full
        // 15 seconds. Callers still have to check that finished has one entry.
        return shopper::tap(kTRQRPDAccessibilityIDRegistrationContinue) &&
               testsupport::waitOnMain([&] { return !merchant_->finished.empty() || !merchant_->errors.empty(); },
                                       std::chrono::seconds(15));
    }
};

// The shortest road: form, Continue, paid. Account, card and payment travel in a single
// registerAndCheckout request, and the card then turns up in the SDK context.
TEST_F(EnrolmentRoadTest, ATypedFirstCardRegistersAndPaysToTheMerchant) {
    const auto signIn = showSignIn();
    ASSERT_TRUE(signIn);
    ASSERT_TRUE(followRegistrationLink(*signIn));
    EXPECT_EQ(viewModel_->flowCoordinator(), navigation_) << "the shared coordinator";
    fillForm();
    ASSERT_TRUE(continueEnabled());
    ASSERT_TRUE(continueToMerchant());
    // Lets anything still queued run before the counts are read, so that a second response to the
    // merchant would show.
    testsupport::drainMain();
    ASSERT_EQ(merchant_->finished.size(), 1u);
    EXPECT_TRUE(merchant_->errors.empty());
    EXPECT_EQ(wallet_.requests(WalletOperation::registerAndCheckout).size(), 1u);
    const auto cards = TRQMerchantSDKContext::context().paymentCards();
    ASSERT_TRUE(cards);
    EXPECT_EQ(cards->size(), 1u) << "the new wallet's card is kept";
}

// The card comes from the scanner instead of the keyboard. Scanner and camera permission are
// scripted and installed by scoped objects, which cover the whole road from sign-in to payment.
TEST_F(EnrolmentRoadTest, AScannedFirstCardAfterTheCameraPromptRegistersAndPays) {
    testsupport::ScopedCardScanner scanner;
    auto camera = std::make_shared<testsupport::ScriptedCameraAuthorizationProvider>();
    // One answer is scripted, for the one prompt that the count below expects.
    camera->script({testsupport::ScriptedCameraAuthorizationProvider::Answer::grant});
    testsupport::ScopedCameraAuthorizationProvider installed(camera);
    const auto signIn = showSignIn();
    ASSERT_TRUE(signIn);
    ASSERT_TRUE(followRegistrationLink(*signIn));
    // The last argument leaves the card fields empty, which is why Continue has to be disabled
    // here although the account part is filled in.
    fillForm("ada.new@example.com", "555-010-7777", false);
    EXPECT_FALSE(continueEnabled()) << "no card yet";

    ASSERT_TRUE(shopper::tap(kTRQRPDAccessibilityIDRegistrationScanCard));
    ASSERT_TRUE(waitForTop<TRQRPDScanCardVC>());
    EXPECT_EQ(camera->promptCount(), 1);
    // The scanner is checked only after the scan screen is on top, since the next line
    // dereferences it.
    ASSERT_TRUE(scanner.latest());
    scanner.latest()->scan(std::string(trqtest::kRegistrationScreenCard), 12, 2030);
    ASSERT_TRUE(waitForTop<TRQRPDRegistrationVC>());
    testsupport::drainMain();
    // The scan delivers plain digits and a four-digit year; the form shows the number in groups of
    // four and 2030 as "30". The request checked at the end has to carry the plain number and the
    // full year again.
    EXPECT_EQ(text(kNumber), "4111 1111 1111 1111");
    EXPECT_EQ(text(kExpiry), "12/30");
    // Coming back empties the security code, as every appearance does.
    EXPECT_EQ(text(kCVV), "");
    ASSERT_TRUE(shopper::type(kCVV, trqtest::kRegistrationScreenSecurityCode));
    // A complete code moves on to the postal code, which is left last.
    ASSERT_TRUE(shopper::endEditing(kZip));
    ASSERT_TRUE(continueEnabled()) << "the scanned card with its code";

    ASSERT_TRUE(continueToMerchant());
    ASSERT_EQ(merchant_->finished.size(), 1u);
    const auto sent = wallet_.lastRequest(WalletOperation::registerAndCheckout);
    // Checks both the request and its body, since either may be absent and the lines below
    // dereference them.
    ASSERT_TRUE(sent && sent->body);
    EXPECT_EQ((*sent->body)["paymentCardDetails"]["accountNumber"], trqtest::kRegistrationScreenCard);
    EXPECT_EQ((*sent->body)["paymentCardDetails"]["expiryYear"], "2030");
}

// With PIN authentication on, Continue on registration no longer pays. The road runs through the
// PIN screen to select payment, and the merchant hears of it only after a second Continue there.
TEST_F(EnrolmentRoadTest, WithPinAuthenticationTheWalletGetsAPinAndTheShopperPaysOnSelectPayment) {
    TRQRPDFeatureFlags::sharedInstance().setPinAuthenticationEnabled(true);
    const auto signIn = showSignIn();
    ASSERT_TRUE(signIn);
    ASSERT_TRUE(followRegistrationLink(*signIn));
    fillForm();
    ASSERT_TRUE(shopper::tap(kTRQRPDAccessibilityIDRegistrationContinue));
    ASSERT_TRUE(waitForTop<TRQRPDPinOperationVC>());
    testsupport::drainMain();
    // Checked before any digit is pressed: reaching the PIN screen must not have sent the combined
    // register-and-pay request.
    EXPECT_TRUE(wallet_.requests(WalletOperation::registerAndCheckout).empty()) << "registered without paying";
    // The same digits go in twice, and select payment is looked for only after both. The fixture's
    // pressPin also notes them for the secret scan.
    pressPin("2468");
    pressPin("2468");
    const auto selectPayment = waitForTop<TRQRPDSelectPaymentVC>();
    ASSERT_TRUE(selectPayment);
    EXPECT_EQ(wallet_.registeredPin(), "2468");
    EXPECT_TRUE(TRQRPDUtils::retrieveIsPinCreated());
    ASSERT_TRUE(selectPayment->viewModel());
    // viewModel_ is still the registration's, kept by the fixture, so this shows that select
    // payment carries on with the token registration obtained and not with a new one.
    EXPECT_EQ(selectPayment->viewModel()->secureToken(), viewModel_->secureToken());
    testsupport::drainMain();

    ASSERT_TRUE(shopper::tap(kTRQRPDAccessibilityIDSelectPaymentContinueButton));
    // Waits for a response or an error, whichever comes first; the two checks below tell them
    // apart.
    ASSERT_TRUE(testsupport::waitOnMain([&] { return !merchant_->finished.empty() || !merchant_->errors.empty(); },
                                        std::chrono::seconds(15)));
    EXPECT_EQ(merchant_->finished.size(), 1u);
    EXPECT_TRUE(merchant_->errors.empty());
}

// Here the road ends in the add-payment-method handler instead of the merchant delegate. The
// wallet is registered without a checkout, which the request counts at the end prove from both
// sides: one registerWallet, no registerAndCheckout.
TEST_F(EnrolmentRoadTest, AddingAPaymentMethodEndsInTheWalletsPaymentMethod) {
    std::vector<std::shared_ptr<TRQPaymentMethod>> methods;
    TRQMerchantSDKContext::context().setAddPaymentMethodHandler(
        [&methods](std::shared_ptr<TRQPaymentMethod> method, std::optional<platform::Error> error) {
            EXPECT_FALSE(error);
            // Pushed even when the method is null, so a failure ends the wait below as well; the
            // check on methods[0] then catches it.
            methods.push_back(std::move(method));
        });
    auto& express = TRQRPDServiceContext::context();
    // Set before sign-in is shown, so the whole road runs as an addition. The fixture's destructor
    // takes back the handler and the allowed cards.
    express.setIsAddFendrelPaymentMethod(true);
    express.setMerchantAllowedCards(TRQRPDServiceContext::CardTypes{TRQCardType(0)});
    const auto signIn = showSignIn();
    ASSERT_TRUE(signIn);
    ASSERT_TRUE(followRegistrationLink(*signIn));
    fillForm();
    ASSERT_TRUE(continueEnabled());
    ASSERT_TRUE(shopper::tap(kTRQRPDAccessibilityIDRegistrationContinue));
    ASSERT_TRUE(testsupport::waitOnMain([&] { return !methods.empty(); }, std::chrono::seconds(15)));
    ASSERT_EQ(methods.size(), 1u);
    ASSERT_TRUE(methods[0]);
    EXPECT_EQ(methods[0]->paymentMethodName(), kFendrel);
    EXPECT_EQ(methods[0]->paymentMethodID(), kDefaultWalletIdentifier);
    EXPECT_TRUE(methods[0]->paymentMethodLastFourDigits()) << "the registered card";
    EXPECT_EQ(wallet_.requests(WalletOperation::registerWallet).size(), 1u);
    EXPECT_TRUE(wallet_.requests(WalletOperation::registerAndCheckout).empty());
    EXPECT_TRUE(merchant_->finished.empty()) << "no checkout";
}

// Each case has one known and one new value: first the address is known and the number new, then
// the other way round. The new sign-in has to be filled with the known one, whichever it is.
TEST_F(EnrolmentRoadTest, AKnownAddressOrNumberLeadsThroughAccountDetectedToSignInWithIt) {
    const struct {
        const char* email;
        const char* phone;
        const char* signInWith;
    } cases[] = {
        {"jane.doe@example.com", "555-010-7777", "jane.doe@example.com"},
        {"ada.new@example.com", "555-010-1234", "5550101234"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signInWith);
        // Each pass starts over with a sign-in of its own, on top of whatever the pass before left
        // behind.
        const auto signIn = showSignIn();
        ASSERT_TRUE(signIn);
        ASSERT_TRUE(followRegistrationLink(*signIn));
        fillForm(c.email, c.phone);
        ASSERT_TRUE(shopper::tap(kTRQRPDAccessibilityIDRegistrationContinue));
        ASSERT_TRUE(waitForTop<TRQRPDAccountDetectedVC>());
        testsupport::drainMain();
        ASSERT_TRUE(shopper::tap(kTRQRPDAccessibilityIDAccountDetectSignIn));
        const auto again = waitForTop<TRQRPDSignInVC>();
        ASSERT_TRUE(again);
        // Both screens have the same type, so waitForTop alone could not tell the new sign-in from
        // the one this pass started with.
        EXPECT_NE(again, signIn) << "a sign-in pushed above account detected";
        testsupport::drainMain();
        const auto input = again->inputFieldEmailOrMobile();
        const auto field = input ? input->textField() : nullptr;
        ASSERT_TRUE(field);
        const std::string shown = field->text();
        EXPECT_EQ(shown.find('@') == std::string::npos ? platform::text::decimalDigits(shown) : shown, c.signInWith);
    }
    EXPECT_TRUE(merchant_->finished.empty());
}

// Collects the analytics notifications and logger events of one long road, with a refused card, a
// second try and a PIN, and searches their text for each secret. The refusal is there so that the
// error path is searched too.
TEST_F(EnrolmentRoadTest, NoCardNumberPasswordOrPinReachesALogOrAnAnalyticsEvent) {
    auto& analytics = TRVAnalyticsManager::sharedManager();
    // Switched on before the road starts, so that there are events to search.
    analytics.setEnableAnalytics(true);
    std::vector<std::string> posted;
    auto& center = platform::NotificationCenter::defaultCenter();
    std::vector<platform::NotificationCenter::ObserverToken> tokens;
    for (const char* name : {kCoreTrackActionNotification, kCoreTrackStateNotification}) {
        // The payload is turned into text at once, so the search covers keys and nested values
        // alike, whatever the event's structure.
        tokens.push_back(center.addObserver(name, nullptr, nullptr, [&posted](const platform::Notification& note) {
            posted.push_back(note.userInfo.dump());
        }));
    }
    TRQRPDFeatureFlags::sharedInstance().setPinAuthenticationEnabled(true);
    // A refused card first, then the enrolment with a PIN.
    wallet_.enqueueOutcome(WalletOperation::verifyCard,
                           sandbox::WalletOutcome::failure("CARD_DECLINED", "The card was declined."));
    const auto signIn = showSignIn();
    ASSERT_TRUE(signIn);
    ASSERT_TRUE(followRegistrationLink(*signIn));
    fillForm();
    ASSERT_TRUE(shopper::tap(kTRQRPDAccessibilityIDRegistrationContinue));
    // The refusal shows as an alert, which has to be closed before the form can be used again.
    ASSERT_TRUE(testsupport::waitOnMain([] { return shopper::presentedAlert() != nullptr; }, std::chrono::seconds(15)));
    ASSERT_TRUE(shopper::tapAlertAction(shopper::presentedAlert()->actionTitles().front()));
    // Only the password is typed again before the second Continue; the card fields are left as
    // they are after the refusal.
    ASSERT_TRUE(shopper::type(kPassword, trqtest::kRegistrationScreenPassword));
    ASSERT_TRUE(shopper::endEditing(kPassword));
    ASSERT_TRUE(shopper::tap(kTRQRPDAccessibilityIDRegistrationContinue));
    ASSERT_TRUE(waitForTop<TRQRPDPinOperationVC>());
    testsupport::drainMain();
    // The PIN goes in twice, as on the plain PIN road, so that both entries fall within the time
    // the observers listen.
    pressPin("2468");
    pressPin("2468");
    ASSERT_TRUE(waitForTop<TRQRPDSelectPaymentVC>());
    testsupport::drainMain();
    // Removed before posted is read, as the observers hold a reference to this local list and
    // would go on adding to it.
    for (const auto& token : tokens) {
        center.removeObserver(token);
    }
    analytics.setEnableAnalytics(false);

    std::vector<std::string> seen = posted;
    // Adds the logger's events to the analytics texts, so one search covers both sources.
    for (const auto& event : trace.events()) {
        seen.push_back(event.information.dump());
    }
    // An empty list would pass the search without proving anything. It is posted that is checked,
    // not seen, since logger events alone could fill the latter.
    ASSERT_FALSE(posted.empty()) << "analytics were posted";
    for (const auto& text : seen) {
        // The card is searched for in two forms, because the plain digits do not match a text that
        // has them in groups of four. The PIN is searched for with its JSON quotes: bare 2468
        // would also match inside an unrelated number such as 12468, while the quoted form matches
        // a string value that is exactly the PIN.
        for (const std::string& secret :
             {std::string(trqtest::kRegistrationScreenCard), std::string("4111 1111 1111 1111"),
              std::string("Secret12!"), std::string("\"2468\"")}) {
            // An expectation and not an assertion, so one run lists every text that holds a
            // secret.
            EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << text;
        }
    }
}

}  // namespace
