// What the registration tests share, on top of the select-payment fixture's
// stores, contexts, checkout request, recording coordinator and strategy and
// scripted biometric handler: a merchant country ("US", dial code "+1",
// ten-digit numbers, postal code required) as the express and billing
// country, a configured wallet whose password policy allows 8 to 12
// characters, a card-brand schema with the library's brands, the current
// legal versions "3.0" and "2.1", and a form filled as a shopper would.
// Everything is put back afterwards.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TRQMerchant/RPD/UserInterface/Registration/TRQRPDRegistrationVM.h"
#include "tests/TRQMerchant/RPD/RPDService/FakeRPDServices.h"
#include "tests/TRQMerchant/RPD/UserInterface/SelectPayment/SelectPaymentFixture.h"

class TRQRPDCardBrandProvider;
class TRQRPDCountry;

namespace trqtest {

// The terms text with two placeholders and a printf directive that must stay.
inline constexpr char kRegistrationTermsFormat[] = "I accept the %@ and the %@ (%d%%)";
inline constexpr char kRegistrationCardNumber[] = "4111 1111 1111 1111";

// What the screen's Continue callbacks received, in order.
struct RegistrationCallbacks {
    std::vector<std::string> calls;
    std::optional<TRVServiceError> error;
    bool onMain = true;
    // Hand-offs to the checkout controller seen when the success callback ran.
    std::size_t handOffsAtSuccess = 0;
};

class RegistrationFixture : public SelectPaymentFixture {
protected:
    RegistrationFixture();
    ~RegistrationFixture() override;

    // A feature view model with the recording coordinator, `services` (the
    // fake by default) and the scripted handler.
    std::shared_ptr<TRQRPDRegistrationVM> makeRegistration(std::shared_ptr<TRQRPDServicesProtocol> services = nullptr);
    // The form as a shopper fills it: Jane Doe, (555) 010-1234, jane.doe@example.com,
    // "Secret12!", the card number, 12/30, 123, postal code 94105, billing
    // country US. Every check must pass.
    static void fillForm(TRQRPDRegistrationVM& viewModel);
    // Continue with the switch as given; the callbacks record into callbacks_.
    void pressContinue(TRQRPDRegistrationVM& viewModel, bool express = false);
    // Drives the main queue until a Continue callback came.
    bool waitForCallback();

    // The replies the wallet sends.
    static nlohmann::json verifyCardReply();
    static nlohmann::json registerWalletReply(const nlohmann::json& changes = nlohmann::json::object());
    static nlohmann::json registerAndCheckoutReply(const nlohmann::json& changes = nlohmann::json::object());
    // Every operation of an enrolment answers its normal reply.
    void answerEnrolment();
    // A new current checkout holding the merchant's request (a hand-off
    // resets the controller), then a new fake client, view model and
    // callbacks: one enrolment of a table of cases.
    void startOver();
    // Adding the wallet as a payment method: no checkout request, brevant
    // accepted by the express context.
    void addPaymentMethodMode();

    std::shared_ptr<FakeRPDServices> services_ = std::make_shared<FakeRPDServices>();
    std::shared_ptr<TRQRPDCountry> country_;
    RegistrationCallbacks callbacks_;

private:
    std::shared_ptr<TRQRPDCardBrandProvider> previousBrands_;
    std::shared_ptr<TRQRPDServicesProtocol> previousLegalServices_;
};

}  // namespace trqtest
