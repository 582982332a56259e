// What the select-payment tests share: a coordinator and a checkout strategy
// that record what reaches them, a biometric handler a test scripts, and a
// fixture with the stores and keychain of a fresh sandbox, known texts, a
// merchant configuration (express checkout off), the express context of a
// signed-in wallet "W-1", and a current checkout controller whose strategy
// holds the merchant's request (12.34 USD, cart "cart-1", brevant and tesmo
// accepted). Everything is put back afterwards.
#pragma once

#include <any>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TRQMerchant/Checkout/TRQCheckoutDelegate.h"
#include "TRQMerchant/RPD/Security/TRQBiometric.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDFlowCoordinator.h"
#include "TRQMerchant/RPD/UserInterface/SelectPayment/TRQRPDSelectPaymentVM.h"
#include "platform/foundation/RunLoop.h"
#include "tests/TRQMerchant/SupportingComponents/Persistence/PersistenceFixture.h"

class TRQCheckout;
class TRQCheckoutRequest;
class TRQConfiguration;
class TRQRPDWallet;

namespace trqtest {

inline constexpr char kSelectPaymentTitleText[] = "Choose a card";
inline constexpr char kSelectPaymentInternalFailureText[] = "Something went wrong";

// A token checkout reply of the wallet, with `changes` merged in.
inline nlohmann::json checkoutReply(const nlohmann::json& changes = nlohmann::json::object()) {
    nlohmann::json reply = {{"transactionId", "TX-1"},
                            {"checkoutResourceUrl", "https://wallet.example/checkout/TX-1"},
                            {"pairingTransactionId", "PAIR-1"},
                            {"stepupPending", false}};
    reply.merge_patch(changes);
    return reply;
}

// Records each request; main thread only, like the coordinator.
class RecordingCoordinator : public TRQRPDFlowCoordinator {
public:
    void setUpWindow(const std::shared_ptr<TRQWindow>&) override { calls.push_back("setUpWindow"); }
    void showScreen(std::int64_t screen, std::any params) override {
        calls.push_back("show " + std::to_string(screen));
        shownParams.push_back(std::move(params));
    }
    void popToViewController(ScreenMatcher) override { calls.push_back("popTo"); }
    void popViewController() override { calls.push_back("pop"); }
    void popToRootViewController() override { calls.push_back("popToRoot"); }

    std::vector<std::string> calls;
    std::vector<std::any> shownParams;
};

// The express strategy's place: records the result values handed to it.
class RecordingStrategy : public TRQCheckoutDelegate {
public:
    void handleCheckoutRequest() override {}
    void handleCheckoutResponse(nlohmann::json responseParameters) override {
        responses.push_back(std::move(responseParameters));
        onMain = onMain && platform::RunLoop::isMainThread();
    }

    std::vector<nlohmann::json> responses;
    bool onMain = true;
};

// A biometric handler whose device and key pair the test decides. Any
// thread may call it.
class ScriptedBiometric : public TRQBiometric {
public:
    void performBiometricAuthentication(PromptCompletion completion) override {
        completion(TRVBiometricPromptResult::Failed);
    }
    // Answers the scripted public key, or an error when there is none.
    void generateKeyPairWithCompletion(const KeyPairCompletion& completion) override;
    void base64EncodedASN1FromattedPublicKey(const std::string&, const TextCompletion& completion) override {
        completion(std::nullopt, std::nullopt);
    }
    void storeToKeyChain(const std::string&, const std::optional<platform::Bytes>&,
                         const ErrorCompletion& completion) override {
        completion(std::nullopt);
    }
    void deleteStoreKeyChain(const std::string&, ErrorCompletion completion) override { completion(std::nullopt); }
    void evaluateBiometricAvailableWithCompletion(AvailabilityCompletion completion) override { completion(available); }
    bool isBiometricsAvailable() override { return available; }
    TRQBiometryType biometricsType() override {
        return available ? TRQBiometryType::Fingerprint : TRQBiometryType::None;
    }
    void decryptLongLivedToken(const std::optional<std::string>&, TextCompletion completion) override {
        completion(std::nullopt, std::nullopt);
    }
    void storePrivateKey() override;
    std::optional<std::string> cancelTitle() const override { return std::nullopt; }
    void setCancelTitle(std::optional<std::string>) override {}

    int keyPairs() const { return keyPairs_; }
    int storedKeys() const { return storedKeys_; }

    std::atomic<bool> available{true};
    std::optional<std::string> publicKey = std::string("UFVCTElDLUtFWQ==");

private:
    std::atomic<int> keyPairs_{0};
    std::atomic<int> storedKeys_{0};
};

class SelectPaymentFixture : public PersistenceFixture {
protected:
    SelectPaymentFixture();
    // With these texts of the locale provider besides the fixture's own.
    explicit SelectPaymentFixture(const nlohmann::json& providerTexts);
    ~SelectPaymentFixture() override;

    // A wallet card as the server describes it.
    static TRQRPDSelectPaymentVM::Card walletCard(const std::string& id, const std::string& brand,
                                                  bool preferred = false, bool expired = false);
    // The SDK context's cards become `cards`.
    static void setContextCards(const TRQRPDSelectPaymentVM::Cards& cards);
    // "id*" for each preferred card, "id" for the others.
    static std::vector<std::string> idsOf(const TRQRPDSelectPaymentVM::Cards& cards);
    static std::vector<std::string> contextIds();

    // A feature view model with the token "ST-1", the recording coordinator
    // and the scripted handler.
    std::shared_ptr<TRQRPDSelectPaymentVM> makeViewModel(const std::shared_ptr<TRQRPDServicesProtocol>& services);

    std::shared_ptr<TRQConfiguration> configuration_;
    std::shared_ptr<TRQCheckoutRequest> request_;
    std::shared_ptr<RecordingStrategy> strategy_ = std::make_shared<RecordingStrategy>();
    std::shared_ptr<TRQCheckout> checkout_;
    std::shared_ptr<RecordingCoordinator> coordinator_ = std::make_shared<RecordingCoordinator>();
    std::shared_ptr<ScriptedBiometric> biometric_ = std::make_shared<ScriptedBiometric>();

private:
    std::shared_ptr<TRQConfiguration> previousConfiguration_;
    std::shared_ptr<TRQRPDWallet> previousWallet_;
    std::shared_ptr<TRQCheckout> previousCheckout_;
};

}  // namespace trqtest
