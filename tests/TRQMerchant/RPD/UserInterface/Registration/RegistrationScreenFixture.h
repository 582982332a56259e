// What the registration screen's tests and the enrolment roads share: the
// sandbox wallet server as the wallet host (real service client), texts with
// the terms links, the merchant's countries US (+1) and GB (+44) with a
// postal code and, when asked, a national ID, a wallet whose password policy
// allows 8 to 12 characters, the library's card brands, the current legal
// versions "3.0" and "2.1", a merchant checkout of 20.00 USD (cart "cart-7",
// 3-D Secure suppressed) whose strategy the test gives or a recording one,
// and a key SDK window set up on the flow coordinator the test gives or a
// new one. Express checkout, PIN authentication and biometrics start off.
// Everything is put back afterwards.
//
// Steps a shopper takes on the registration screen are helpers: the whole
// form of a new shopper, the billing country, where a part of the terms
// text is drawn.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "TRQMerchant/RPD/UserInterface/Registration/TRQRPDRegistrationConstants.h"
#include "TRQMerchant/RPD/UserInterface/Registration/TRQRPDRegistrationVC.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/NavigationController.h"
#include "sandbox/WalletServer.h"
#include "tests/TRQMerchant/RPD/RPDService/WalletServiceFixture.h"
#include "tests/TRQMerchant/RPD/UserInterface/SelectPayment/SelectPaymentFixture.h"
#include "tests/support/RunLoopHelpers.h"
#include "tests/support/TestPKI.h"

class TRQCheckout;
class TRQCheckoutDelegate;
class TRQRPDCardBrandProvider;
class TRQRPDCountry;
class TRQRPDNavigation;
class TRQWindow;

namespace trqtest {

// The text fields of the registration screen, by accessibility identifier.
namespace registrationfield {
inline const std::string kPrefix = "TextField_";
inline const std::string kFirstName = kPrefix + kTRQRPDAccessibilityIDRegistrationFirstName;
inline const std::string kLastName = kPrefix + kTRQRPDAccessibilityIDRegistrationLastName;
inline const std::string kNumber = kPrefix + kTRQRPDAccessibilityIDRegistrationCardNumber;
inline const std::string kExpiry = kPrefix + kTRQRPDAccessibilityIDRegistrationExpiryDate;
inline const std::string kCVV = kPrefix + kTRQRPDAccessibilityIDRegistrationCVV;
inline const std::string kZip = kPrefix + kTRQRPDAccessibilityIDRegistrationZipCode;
inline const std::string kPhone = kPrefix + kTRQRPDAccessibilityIDRegistrationPhoneNumber;
inline const std::string kEmail = kPrefix + kTRQRPDAccessibilityIDRegistrationEmail;
inline const std::string kPassword = kPrefix + kTRQRPDAccessibilityIDRegistrationPassword;
inline const std::string kNationalID = kPrefix + kTRQRPDAccessibilityIDRegistrationNationalID;
}  // namespace registrationfield

inline constexpr char kRegistrationScreenCard[] = "4111111111111111";
inline constexpr char kRegistrationScreenTermsText[] = "I accept the %@ and the %@";
// The password and security code fillForm types.
inline constexpr char kRegistrationScreenPassword[] = "Secret12!";
inline constexpr char kRegistrationScreenSecurityCode[] = "123";

class RegistrationScreenFixture : public WalletServiceFixture {
protected:
    explicit RegistrationScreenFixture(std::shared_ptr<TRQRPDNavigation> navigation = nullptr,
                                       std::shared_ptr<TRQCheckoutDelegate> strategy = nullptr);
    ~RegistrationScreenFixture() override;

    // The merchant's countries anew, with or without a national ID.
    void setCountries(bool nationalIDRequired);
    // A registration view model on this coordinator, opened as screen 0;
    // true when its screen is on top with it.
    ::testing::AssertionResult open();

    std::shared_ptr<platform::ui::NavigationController> root() const;
    // The screen on top, once it is a Screen (within 15 seconds).
    template <class Screen>
    std::shared_ptr<Screen> waitForTop() {
        std::shared_ptr<Screen> top;
        testsupport::waitOnMain(
            [&] {
                top = root() ? std::dynamic_pointer_cast<Screen>(root()->topViewController()) : nullptr;
                return top != nullptr;
            },
            std::chrono::seconds(15));
        return top;
    }
    // The text of the text field, and of its error label.
    static std::string text(const std::string& identifier);
    static std::string error(const std::string& identifier);
    bool continueEnabled() const;
    // The billing country on screen_.
    ::testing::AssertionResult chooseCountry() const;
    // Names, mobile, e-mail, password, card, country, expiry, code and postal
    // code, typed; the postal code's editing ends last. Card number and
    // expiry are left out with `withCard` false.
    void fillForm(const std::string& email = "ada.new@example.com", const std::string& phone = "555-010-7777",
                  bool withCard = true);
    // Where the middle of the first character of `part` of the terms text
    // is drawn, in the terms view (one line of 13-point text).
    platform::ui::Point termsPoint(const std::string& part) const;
    // Digits on the PIN screen's pad.
    static void pressPin(const std::string& digits);

    sandbox::WalletServer wallet_{testsupport::testPKI().serverCredentials(),
                                  testsupport::testPKI().walletEncryption()};
    std::shared_ptr<RecordingStrategy> strategy_ = std::make_shared<RecordingStrategy>();
    std::shared_ptr<TRQRPDNavigation> navigation_;
    std::shared_ptr<TRQWindow> sdkWindow_;
    std::shared_ptr<TRQRPDCountry> us_;
    std::shared_ptr<TRQRPDCountry> gb_;
    std::shared_ptr<TRQRPDRegistrationVM> viewModel_;
    std::shared_ptr<TRQRPDRegistrationVC> screen_;

private:
    std::shared_ptr<TRQCheckout> previousCheckout_;
    std::shared_ptr<TRQRPDCardBrandProvider> previousBrands_;
};

}  // namespace trqtest
