// The enrolment roads start where a new shopper starts: on the sign-in
// screen that the shared flow coordinator shows in the SDK window, over the
// sandbox wallet server, with the express checkout strategy of the current
// checkout reporting to a recording merchant delegate. The registration
// fixture's settings apply; its coordinator is the shared one. The
// add-payment-method handler and the accepted cards are put back too.
#pragma once

#include <memory>

#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInVC.h"
#include "tests/TRQMerchant/Checkout/CheckoutFixture.h"
#include "tests/TRQMerchant/RPD/UserInterface/Registration/RegistrationScreenFixture.h"

namespace trqtest {

class EnrolmentRoadFixture : public RegistrationScreenFixture {
protected:
    explicit EnrolmentRoadFixture(
        std::shared_ptr<RecordingMerchantDelegate> merchant = std::make_shared<RecordingMerchantDelegate>());
    ~EnrolmentRoadFixture() override;

    // A new shopper's sign-in as the root of the express stack; null when it
    // did not show.
    std::shared_ptr<TRQRPDSignInVC> showSignIn();
    // The sign-in's link to registration, then the registration screen on
    // top (screen_ and viewModel_ are set); false when it did not open.
    ::testing::AssertionResult followRegistrationLink(TRQRPDSignInVC& signIn);

    std::shared_ptr<RecordingMerchantDelegate> merchant_;
};

}  // namespace trqtest
