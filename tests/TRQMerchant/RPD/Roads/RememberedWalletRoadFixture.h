// Whole roads of a returning shopper, started where a merchant starts them:
// the wallet button (TRQFendrelButton) in the merchant's own window, with
// the sandbox wallet server on loopback as the wallet host. The wallet is
// remembered the way the library remembers it (a verified passcode of a
// sign-in stores the wallet, its cards as the server sent them, the app
// instance id), a PIN is registered through the library, and a long-lived
// token comes from an earlier checkout whose reply carried it. Biometrics is
// a scripted Touch ID prompt.
//
// After each test the secret scan reads everything the road wrote
// (RoadSecretWatch): the helpers note what they type.
//
// Everything the fixture changes is put back: the SDK state and window, the
// legal-content cache and client, the feature flags, the keychain, the
// process's express coordinator's records, crash capture.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TRQMerchant/Checkout/UserInterface/TRQWindowManager.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "sandbox/WalletServer.h"
#include "tests/TRQMerchant/Checkout/CheckoutFixture.h"
#include "tests/TRQMerchant/RPD/RPDService/WalletServiceFixture.h"
#include "tests/TRQMerchant/RPD/Roads/RoadSecretWatch.h"
#include "tests/support/ScriptedAuthentication.h"
#include "tests/support/TestPKI.h"

class TRQFendrelButton;
class TRQRPDRecognizeCheckoutVC;
class TRQRPDButton;
class TRQRPDServicesProtocol;

namespace trqtest {

inline constexpr char kRoadPassword[] = "Secret#123";
inline constexpr char kRoadPin[] = "2468";

// The merchant of the roads: every result, and whether it came on the main
// queue.
class RoadMerchant : public RecordingMerchantDelegate {
public:
    void didFinishCheckout(std::shared_ptr<TRQCheckoutResponse> response) override;
    void didReceiveCheckoutError(const platform::Error& error) override;

    // One entry per callback of either kind, in order.
    std::vector<bool> onMain;
};

class RememberedWalletRoadTest : public WalletServiceFixture {
protected:
    RememberedWalletRoadTest();
    ~RememberedWalletRoadTest() override;
    void TearDown() override;

    // --- What an earlier visit left on the device
    // A sign-in's passcode verified by the library's passcode view model:
    // the wallet with its endpoints, the server's cards, the instance id.
    void rememberWallet();
    // The shopper's PIN registered with the wallet by the library and
    // marked created on this device, with PIN authentication on.
    void createPin();
    // An earlier road from the wallet button paid by password (enrolling
    // biometrics): the long-lived token of its reply is stored.
    ::testing::AssertionResult payEarlierByPassword();
    // The stored long-lived token deleted, as the library deletes one the
    // wallet no longer takes.
    static void forgetToken();

    // --- The road
    // The shopper taps the merchant's wallet button; screen 6 at the root
    // of the SDK window, once it shows (null when it does not).
    std::shared_ptr<TRQRPDRecognizeCheckoutVC> tapWalletButton();
    // Types the password into screen 6's field, one key at a time.
    ::testing::AssertionResult typePassword(const std::string& password = kRoadPassword);
    static ::testing::AssertionResult tapConfirm();
    // Taps the digits on the PIN screen's pad.
    ::testing::AssertionResult enterPin(const std::string& pin);
    // Runs the main queue until `done` (true) or ten seconds have passed.
    static bool settle(const std::function<bool()>& done);
    // Lets answers in flight arrive, where a test expects nothing more.
    static void letAnswersArrive();
    // Until the merchant heard `count` results in all.
    bool waitForMerchant(std::size_t count);

    // --- What the shopper and the wallet see
    // The top screen of the SDK window's express stack, as a T.
    template <class T>
    std::shared_ptr<T> top() const {
        return std::dynamic_pointer_cast<T>(topScreen());
    }
    std::shared_ptr<platform::ui::ViewController> topScreen() const;
    std::shared_ptr<platform::ui::NavigationController> expressStack() const;
    static std::shared_ptr<TRQRPDButton> confirmButton();
    // The presented alert's title; "no alert" without one.
    static std::string alertTitle();
    static std::string alertMessage();
    // The text of the PIN screen's message line; "no PIN screen" without it.
    static std::string pinScreenMessage();
    // The checkouts with password the wallet received, oldest first.
    std::vector<sandbox::WalletRequest> passwordCheckouts() const;
    // The credential and key members the checkout `request` carried, in
    // the order "longLivedToken", "pin", "password", "publicKey".
    static std::vector<std::string> credentialsOf(const sandbox::WalletRequest& request);
    // The transaction id of the merchant's result `index`.
    std::string transactionOf(std::size_t index) const;
    // The files under the app sandbox whose bytes hold `secret` (logs,
    // settings, stores, keychain items), relative to its root.
    static std::vector<std::string> filesHolding(const std::string& secret);
    // Whether a long-lived token is stored now.
    static bool tokenStored();

    std::unique_ptr<sandbox::WalletServer> wallet_ = std::make_unique<sandbox::WalletServer>(
        testsupport::testPKI().serverCredentials(), testsupport::testPKI().walletEncryption());
    RoadSecretWatch secretWatch_{*wallet_};
    std::shared_ptr<RoadMerchant> merchant_ = std::make_shared<RoadMerchant>();
    std::shared_ptr<testsupport::ScriptedAuthenticationProvider> authentication_ =
        std::make_shared<testsupport::ScriptedAuthenticationProvider>();
    testsupport::ScopedAuthenticationProvider installedAuthentication_{authentication_};
    std::shared_ptr<platform::ui::Window> hostWindow_;
    std::shared_ptr<TRQFendrelButton> button_;

private:
    std::shared_ptr<TRQRPDServicesProtocol> previousLegalServices_;
    TRQSDKInitializationState previousState_;
};

}  // namespace trqtest
