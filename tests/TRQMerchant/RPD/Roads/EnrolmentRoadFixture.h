// The enrolment roads start where a new shopper starts: on the sign-in
// screen that the shared flow coordinator shows in the SDK window, over the
// sandbox wallet server, with the express checkout strategy of the current
// checkout reporting to a recording merchant delegate. The registration
// fixture's settings apply; its coordinator is the shared one. The
// add-payment-method handler and the accepted cards are put back too.
//
// After each test the secret scan reads everything the road wrote
// (RoadSecretWatch); it knows the form's password, card and code, and the
// PINs pressed.
#pragma once

#include <memory>
#include <string>

#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInVC.h"
#include "tests/TRQMerchant/Checkout/CheckoutFixture.h"
#include "tests/TRQMerchant/RPD/Roads/RoadSecretWatch.h"
#include "tests/TRQMerchant/RPD/UserInterface/Registration/RegistrationScreenFixture.h"

namespace trqtest {

class EnrolmentRoadFixture : public RegistrationScreenFixture {
protected:
    explicit EnrolmentRoadFixture(
        std::shared_ptr<RecordingMerchantDelegate> merchant = std::make_shared<RecordingMerchantDelegate>());
    ~EnrolmentRoadFixture() override;
    void TearDown() override;

    // A new shopper's sign-in as the root of the express stack; null when it
    // did not show.
    std::shared_ptr<TRQRPDSignInVC> showSignIn();
    // The sign-in's link to registration, then the registration screen on
    // top (screen_ and viewModel_ are set); false when it did not open.
    ::testing::AssertionResult followRegistrationLink(TRQRPDSignInVC& signIn);
    // Digits on the PIN screen's pad, noted for the scan.
    void pressPin(const std::string& digits);

    std::shared_ptr<RecordingMerchantDelegate> merchant_;
    RoadSecretWatch secretWatch_{wallet_};
};

}  // namespace trqtest
