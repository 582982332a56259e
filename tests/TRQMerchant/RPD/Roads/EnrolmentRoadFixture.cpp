/*
 * Brings a test from the shared navigation's sign-in screen to registration and records what the
 * merchant gets. The constructor wires the checkout strategy to the recording delegate and tells
 * the secret watch what the form will type; TearDown runs the scan while the fixture is still
 * whole, and the destructor then resets the shared handlers. showSignIn comes first, since
 * followRegistrationLink needs its screen and sets screen_ and viewModel_ for the steps after it.
 */
#include "tests/TRQMerchant/RPD/Roads/EnrolmentRoadFixture.h"

#include "TRQMerchant/Checkout/RPDCheckout/TRQRPDCheckout.h"
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDNavigation.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDAttributedTextView.h"
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInFeatureVM.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"

namespace trqtest {

namespace {

std::shared_ptr<TRQCheckoutDelegate> expressStrategy(const std::shared_ptr<RecordingMerchantDelegate>& merchant) {
    auto strategy = std::make_shared<TRQRPDCheckout>(TRQRPDNavigation::sharedManager());
    strategy->setMerchantDelegate(merchant);
    return strategy;
}

}  // namespace

// The base is initialized before merchant_, so the strategy gets the delegate before the move
// empties the parameter.
EnrolmentRoadFixture::EnrolmentRoadFixture(std::shared_ptr<RecordingMerchantDelegate> merchant)
    : RegistrationScreenFixture(TRQRPDNavigation::sharedManager(), expressStrategy(merchant)),
      merchant_(std::move(merchant)) {
    secretWatch_.receiveRemoteLogs();
    secretWatch_.typed(testsupport::SecretKind::typedSecret, "the password", kRegistrationScreenPassword);
    secretWatch_.typed(testsupport::SecretKind::cardNumber, "the card number", kRegistrationScreenCard);
    secretWatch_.typed(testsupport::SecretKind::securityCode, "the security code", kRegistrationScreenSecurityCode);
}

// Drained first, while the delegate's callback and the handler are still set; the contexts reset
// afterwards are shared and outlive this fixture.
EnrolmentRoadFixture::~EnrolmentRoadFixture() {
    testsupport::drainMain();
    merchant_->callback = nullptr;
    TRQMerchantSDKContext::context().setAddPaymentMethodHandler(nullptr);
    TRQRPDServiceContext::context().setMerchantAllowedCards(std::nullopt);
}

void EnrolmentRoadFixture::TearDown() { secretWatch_.expectNoSecretWritten(sandboxRoot(), trace); }

std::shared_ptr<TRQRPDSignInVC> EnrolmentRoadFixture::showSignIn() {
    navigation_->showScreen(
        4, TRQRPDSignInFeatureVM::initWithSignInFlowType(TRQRPDSignInFlowType::newSignIn, nullptr, true));
    testsupport::drainMain();
    // Null when there is no root, and also when the top screen is of another type.
    return root() ? std::dynamic_pointer_cast<TRQRPDSignInVC>(root()->topViewController()) : nullptr;
}

::testing::AssertionResult EnrolmentRoadFixture::followRegistrationLink(TRQRPDSignInVC& signIn) {
    const auto description = signIn.lblDescription();
    if (!description || !description->linkDelegate()) {
        return ::testing::AssertionFailure() << "no registration link on sign-in";
    }
    // Calls the link's delegate directly, without a touch. If registration does not open, screen_
    // may be null and viewModel_ keeps its former value.
    description->linkDelegate()->attributedTextView(*description, 0);
    screen_ = waitForTop<TRQRPDRegistrationVC>();
    if (!screen_ || !screen_->viewModel()) {
        return ::testing::AssertionFailure() << "registration did not open with a view model";
    }
    viewModel_ = screen_->viewModel();
    return ::testing::AssertionSuccess();
}

void EnrolmentRoadFixture::pressPin(const std::string& digits) {
    // Noted before the digits are pressed, so the watch knows them by the time the press can write
    // anything.
    secretWatch_.typed(testsupport::SecretKind::typedSecret, "a PIN pressed on the pad", digits);
    RegistrationScreenFixture::pressPin(digits);
}

}  // namespace trqtest
