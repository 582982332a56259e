// Recognized-checkout tests: the express checkout fixture with a running
// express checkout (a recording merchant delegate, the valid request), a
// remembered wallet with its settings record and stored cards, a fresh
// keychain with a scripted Touch ID prompt, and the view model on a
// scripted wallet client and a recording flow coordinator.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TRQMerchant/RPD/UserInterface/RecognizedCheckout/TRQRPDRecognizeCheckoutFeatureVM.h"
#include "tests/TRQMerchant/Checkout/ExpressCheckoutFixture.h"
#include "tests/TRQMerchant/RPD/RPDService/FakeRPDServices.h"
#include "tests/support/ScriptedAuthentication.h"

class TRQCheckout;
class TRQRPDCheckout;

namespace trqtest {

inline constexpr char kWalletId[] = "wallet-7";
inline constexpr char kInstanceId[] = "instance-3";

// What the checkout callbacks of one confirmation received, in order.
struct CheckoutReport {
    std::vector<std::string> calls;  // "success 0|1", "failure <message> <code>"
};

class RecognizeCheckoutTest : public ExpressCheckoutTest {
protected:
    RecognizeCheckoutTest();
    ~RecognizeCheckoutTest() override;

    // A server card dictionary.
    static nlohmann::json card(const std::string& id, const std::string& brand, bool expired = false,
                               bool preferred = false);
    // Stores the cards of these dictionaries for the context's wallet.
    static void storeCards(const std::vector<nlohmann::json>& cards);
    // A token record that expires in `expiryDays` (threshold in
    // `thresholdDays`), saved now.
    static void saveTokenRecord(const std::string& encryptedToken, double thresholdDays, double expiryDays);
    // Deletes the stored token record and waits until it is gone.
    static void deleteTokenRecord();
    // The token record stored now, or nothing.
    static std::optional<nlohmann::json> storedTokenRecord();

    // A new feature view model on the fake client and recording coordinator.
    std::shared_ptr<TRQRPDRecognizeCheckoutFeatureVM> makeViewModel();
    // performCheckoutWithPassword recording into `report`.
    void checkout(TRQRPDRecognizeCheckoutVM& viewModel, CheckoutReport& report,
                  std::optional<std::string> password = "secret-pass", std::optional<std::string> pin = std::nullopt,
                  std::optional<std::string> publicKey = std::nullopt, std::optional<std::string> token = std::nullopt,
                  bool express = false);
    // Runs the main queue until the fake answered and `report` holds
    // `count` calls.
    bool settle(const CheckoutReport& report, std::size_t count = 1);

    std::shared_ptr<FakeRPDServices> services_ = std::make_shared<FakeRPDServices>();
    std::shared_ptr<RecordingFlowCoordinator> coordinator_ = std::make_shared<RecordingFlowCoordinator>();
    std::shared_ptr<RecordingMerchantDelegate> delegate_ = std::make_shared<RecordingMerchantDelegate>();
    std::shared_ptr<TRQCheckout> controller_;
    std::shared_ptr<testsupport::ScriptedAuthenticationProvider> authentication_ =
        std::make_shared<testsupport::ScriptedAuthenticationProvider>();
    testsupport::ScopedAuthenticationProvider installedAuthentication_{authentication_};
};

}  // namespace trqtest
