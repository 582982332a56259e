// Where a shopper's whole express road starts: the SDK set up as a merchant
// app sets it up, against the sandbox wallet server on loopback. The library
// bundle names that server as its wallet host and pins the test PKI, the
// test CA is trusted, the configuration is a merchant's ("Sandbox Merchant",
// "US", "en_US", a merchant user id, express checkout off unless a test
// turns it on) in an initialized SDK context, the express country "US"
// supports the merchant's locale, the feature flags are the defaults with
// PIN authentication on, the legal-content versions come from the wallet,
// and the biometric prompt is scripted. The merchant's own window is key;
// the roads run on the process's flow coordinator
// (TRQRPDNavigation::sharedManager()) in the library's SDK window, as the
// wallet button and the add-payment-method entry open it.
//
// The steps a shopper takes on the way (sign in, type the code from the
// wallet's outbox, create a PIN, pass or fail the 3-D Secure page) are
// helpers that drive the screens through their accessibility identifiers.
//
// After each test the secret scan reads everything the road wrote
// (RoadSecretWatch): the helpers note what they type.
//
// Everything process-wide is put back afterwards: the SDK context's state,
// checkout, cards and completion, the express context, the flags, the
// countries, the legal cache and client, the windows and the coordinator's
// records (a built screen's view model holds the coordinator).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TRQMerchant/Checkout/Models/TRQCheckoutResponse.h"
#include "TRQMerchant/Checkout/Models/TRQPaymentMethod.h"
#include "TRQMerchant/Checkout/UserInterface/TRQWindowManager.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "platform/foundation/URL.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "sandbox/WalletServer.h"
#include "tests/TRQMerchant/Checkout/CheckoutFixture.h"
#include "tests/TRQMerchant/RPD/RPDService/WalletServiceFixture.h"
#include "tests/TRQMerchant/RPD/Roads/RoadSecretWatch.h"
#include "tests/support/ScriptedAuthentication.h"
#include "tests/support/TestPKI.h"

class TRQFendrelButton;
class TRQRPDAddCardVC;
class TRQRPDServicesProtocol;
class TRQRPD3DSVerificationVC;
namespace platform::ui {
class WebView;
}

namespace trqtest {

// The merchant's delegate of a road: it answers the request callback with
// its request at once (RecordingMerchantDelegate), answers an
// add-payment-method request with brevant and tesmo cards and the checkout
// id "sandbox-checkout", and notes whether every call came on the main
// queue.
class RoadMerchantDelegate : public RecordingMerchantDelegate {
public:
    void didFinishCheckout(std::shared_ptr<TRQCheckoutResponse> response) override;
    void didReceiveCheckoutError(const platform::Error& error) override;
    void didGetAddPaymentMethodRequest(AddPaymentMethodRequestCallback callback) override;

    int addPaymentMethodRequests = 0;
    bool callbacksOnMain = true;
};

// What the merchant's add-payment-method completion heard.
struct PaymentMethodOutcome {
    std::shared_ptr<TRQPaymentMethod> paymentMethod;
    std::optional<platform::Error> error;
    bool onMain = false;
};

class ExpressRoadTest : public WalletServiceFixture {
protected:
    static constexpr const char* kMerchantUserId = "merchant-user-7";
    static constexpr const char* kShopperPassword = "Secret#123";

    ExpressRoadTest();
    ~ExpressRoadTest() override;
    void TearDown() override;

    // The merchant's request: 25.40 USD (currency number 840), brevant and
    // tesmo cards accepted, cart "cart-1001", checkout "sandbox-checkout".
    static std::shared_ptr<TRQCheckoutRequest> merchantRequest();

    // --- The merchant's side
    // The wallet button from the facade, placed in the merchant's window;
    // the shopper taps it (by its accessibility identifier). False when
    // there is no button or it takes no tap.
    ::testing::AssertionResult tapWalletButton();
    // The merchant asks for the wallet as a payment method; the completion
    // is recorded in paymentMethods_.
    void addPaymentMethod();

    // --- The screens
    // The express stack of the SDK window, bottom first (empty without one).
    static platform::ui::NavigationController::Stack expressStack();
    template <class T>
    static std::shared_ptr<T> top() {
        const auto stack = expressStack();
        return stack.empty() ? nullptr : std::dynamic_pointer_cast<T>(stack.back());
    }
    // Runs the main queue until the express stack's top screen is a T.
    template <class T>
    static std::shared_ptr<T> waitForTop(std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
        std::shared_ptr<T> found;
        waitOnMainFor([&] { return (found = top<T>()) != nullptr; }, timeout);
        return found;
    }
    // How many screens of the stack are a T.
    template <class T>
    static std::size_t screensOf() {
        std::size_t count = 0;
        for (const auto& screen : expressStack()) {
            count += std::dynamic_pointer_cast<T>(screen) ? 1 : 0;
        }
        return count;
    }
    // Lets answers in flight arrive and the main queue settle.
    static void settle(std::chrono::milliseconds pause = std::chrono::milliseconds(300));

    // --- The shopper's steps, each ending where the next one starts
    // On the sign-in screen: the address and password typed, Continue, up to
    // the passcode screen.
    ::testing::AssertionResult signIn(const std::string& user = "jane.doe@example.com",
                                      const std::string& password = kShopperPassword);
    // On the passcode screen: the code the wallet sent last, typed, Continue.
    ::testing::AssertionResult typeCodeFromOutbox();
    // On the PIN screen: `pin` typed on the pad twice.
    ::testing::AssertionResult createPin(const std::string& pin = "1357");
    // On the add-card screen: Jane Doe's card `number` with expiry 12/30, the
    // country the picker shows and `securityCode` typed, then Continue.
    ::testing::AssertionResult typeNewCard(const TRQRPDAddCardVC& screen, const std::string& number,
                                           const std::string& securityCode);
    // On the 3-D Secure screen: once the wallet's step-up page has loaded,
    // the shopper follows its pass (or fail) link (followStepUpLink).
    ::testing::AssertionResult answerStepUp(bool pass);
    // The web view of the 3-D Secure screen on top once its page has
    // loaded; null when there is none or the page does not load.
    static std::shared_ptr<platform::ui::WebView> loadedStepUpPage();
    // The pass (or fail) link of the step-up page `web` shows; nothing when
    // the page has none.
    static std::optional<platform::URL> stepUpLink(const platform::ui::WebView& web, bool pass);
    // The shopper follows `link` in `web`: the web view is asked about the
    // link, then about the page the wallet redirects it to.
    static ::testing::AssertionResult followStepUpLink(platform::ui::WebView& web, const platform::URL& link);
    // On the 3-D Secure screen: its back button.
    ::testing::AssertionResult leaveStepUp();

    sandbox::WalletServer wallet_{testsupport::testPKI().serverCredentials(),
                                  testsupport::testPKI().walletEncryption()};
    RoadSecretWatch secretWatch_{wallet_};
    std::shared_ptr<testsupport::ScriptedAuthenticationProvider> authentication_ =
        std::make_shared<testsupport::ScriptedAuthenticationProvider>();
    std::shared_ptr<RoadMerchantDelegate> delegate_ = std::make_shared<RoadMerchantDelegate>();
    std::shared_ptr<TRQConfiguration> configuration_;
    std::shared_ptr<platform::ui::Window> hostWindow_;
    std::shared_ptr<TRQFendrelButton> button_;
    std::vector<PaymentMethodOutcome> paymentMethods_;

private:
    static void waitOnMainFor(const std::function<bool()>& predicate, std::chrono::milliseconds timeout);

    testsupport::ScopedAuthenticationProvider installedAuthentication_{authentication_};
    TRQMerchantSDKContext::Countries previousCountries_;
    TRQSDKInitializationState previousState_;
    std::shared_ptr<TRQRPDServicesProtocol> previousLegalServices_;
};

// Runs this test program again in a new process for the one test `test`
// ("Suite.Name") with the environment variables `variables` added; true
// when it exited with status 0.
::testing::AssertionResult runTestInNewProcess(const std::string& test,
                                               const std::map<std::string, std::string>& variables);

}  // namespace trqtest
