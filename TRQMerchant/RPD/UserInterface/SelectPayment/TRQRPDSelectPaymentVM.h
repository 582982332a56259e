// The select-payment screen's view model. A signed-in wallet user arrives
// with the secure token of the last wallet reply; the view model splits the
// wallet's cards (the SDK context's card list, whose card objects it shares)
// into those the merchant accepts and the others, picks the preferred
// accepted card, opens add card, and on Continue ends the express flow:
// - checking out: a token checkout (with a new device public key when the
//   device enrols for biometric checkout), the paid card made the preferred
//   one and stored, a long-lived token saved with its key, then 3-D Secure
//   when the wallet asks for it, else the reply handed to the checkout
//   controller;
// - adding the wallet as the merchant's payment method: the accepted cards
//   stored, a pairing authorization, and a TRQPaymentMethod for the
//   merchant's pending completion (with the pairing transaction id when the
//   wallet gave one), then back to the merchant app.
// Continue is taken once at a time: a Continue while the previous one's
// wallet call runs is ignored, and after a successful ending every later
// one is, so one tap never pays or pairs twice.
//
// Flows create the feature subclass with initWithSecureToken().
//
// Thread safety: main thread only, like the screen. Wallet replies arrive on
// the HTTP client's queue and hop to the main queue before they touch the
// card list, the stores or the view model; callbacks given to the screen run
// on the main queue.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDBaseVM.h"
#include "TRVCore/ServiceInfrastructure/Models/TRVServiceError.h"
#include "platform/foundation/Error.h"

class TRQBiometric;
class TRQRPDAuthorizePairingRequest;
class TRQRPDCheckoutWithTokenRequest;
class TRQRPDCheckoutWithTokenResponse;
class TRQRPDPaymentCardBrandInfo;
class TRQRPD3DSVerificationVM;

class TRQRPDSelectPaymentVM : public TRQRPDBaseVM {
public:
    using Card = std::shared_ptr<TRQRPDPaymentCardBrandInfo>;
    using Cards = std::vector<Card>;
    using CheckoutSuccess = std::function<void(std::shared_ptr<const TRQRPDCheckoutWithTokenResponse> reply)>;
    using CheckoutFailure = std::function<void(const TRVServiceError& error)>;
    // The outcome of a 3-D Secure verification: its error, none on success.
    using ThreeDSResultHandler = std::function<void(std::optional<platform::Error> error)>;

    // The cards the merchant accepts and the others, each in list order.
    struct CardSplit {
        Cards valid;
        Cards invalid;
    };

    // The 3-D Secure verification a token checkout waits for: the values
    // the verification screen's view model is made with.
    struct Pending3DSVerification {
        std::string checkout3DSUrl;
        std::int64_t flowType3DS = 0;
        ThreeDSResultHandler handle3DSResult;
    };

    // Not allowed: throws platform::InternalException "Internal Exception".
    static std::shared_ptr<TRQRPDSelectPaymentVM> init();
    static std::shared_ptr<TRQRPDSelectPaymentVM> initWithSecureToken(std::string secureToken);

    // --- Cards
    // Rebuilds the accepted and other cards and the selection from the SDK
    // context's cards: the first accepted card marked preferred is selected
    // and moved to the front of the accepted cards; no selection without one.
    void performFetchCards();
    // Accepted: not expired and of a brand the merchant accepts (the running
    // checkout request's card types, else the express context's). Cards
    // without a brand are not accepted; empty entries are skipped.
    static CardSplit sortCardsBasedOnValidity(const Cards& cards);
    void setSelectedPaymentCard(Card card) { selectedCard_ = std::move(card); }
    void switchExpressEnabled(bool enabled) { switchExpressEnabled_ = enabled; }

    // --- Actions
    // Opens add card (from select payment) with this view model's token.
    void performAddCard();
    // The token checkout; `success` (optional) after the hand-off or the
    // start of 3-D Secure, `failure` with the wallet's error. Both on the
    // main queue, neither for an ignored Continue.
    void performCheckout(CheckoutSuccess success, CheckoutFailure failure);
    // The add-payment-method ending with the accepted cards in the order the
    // card selector shows them.
    void performAddFendrelPaymentMethodWithLocalWalletDetails(const Cards& cards);
    // Pops to the first express screen.
    void performBackAction() override;

    // --- Questions
    // The merchant configuration's express checkout switch, whatever a
    // feature subclass answers to isExpressCheckoutEnabled().
    bool isExpressCheckoutEnabledByMerchant() const { return TRQRPDBaseVM::isExpressCheckoutEnabled(); }
    // The biometric handler's answer; false without one.
    virtual bool isBiometricsAvailable() const;

    // --- State
    const std::string& secureToken() const { return secureToken_; }
    const Card& selectedCard() const { return selectedCard_; }
    const Cards& validCards() const { return validCards_; }
    const Cards& invalidCards() const { return invalidCards_; }
    bool isSwitchExpressEnabled() const { return switchExpressEnabled_; }
    const std::shared_ptr<TRQBiometric>& biometricHandler() const { return biometricHandler_; }
    // Another handler for the key pair and its storage (a new
    // TRQBiometricRouter is made at construction).
    void setBiometricHandler(std::shared_ptr<TRQBiometric> handler) { biometricHandler_ = std::move(handler); }
    // The verification opened for the last step-up, until its result.
    const std::optional<Pending3DSVerification>& pending3DSVerification() const { return pending3DSVerification_; }
    // The verification screen's view model while it runs (screen 10 is
    // opened with it); null before and after.
    const std::shared_ptr<TRQRPD3DSVerificationVM>& obj3DSVerificationVM() const { return obj3DSVerificationVM_; }
    // The error of a failed verification, which recognized checkout opens
    // with.
    const std::optional<platform::Error>& recognizeCheckout3DSError() const { return recognizeCheckout3DSError_; }

    // --- Texts, looked up once at construction
    const std::string& navigationTitleText() const { return navigationTitleText_; }
    const std::string& selectPaymentTitleText() const { return selectPaymentTitleText_; }
    const std::string& selectPaymentDescriptionText() const { return selectPaymentDescriptionText_; }
    const std::string& expressCheckoutTitleText() const { return expressCheckoutTitleText_; }
    const std::string& expressCheckoutDescriptionText() const { return expressCheckoutDescriptionText_; }
    const std::string& communicationFailureErrorText() const { return communicationFailureErrorText_; }
    const std::string& continueButtonText() const { return continueButtonText_; }
    const std::string& addCardAlertButtonText() const { return addCardAlertButtonText_; }
    const std::string& cancelAlertButtonText() const { return cancelAlertButtonText_; }
    const std::string& alertErrorTitle() const { return alertErrorTitle_; }
    const std::string& okAlertButtonText() const { return okAlertButtonText_; }
    const std::string& expiredCardAlertTitleText() const { return expiredCardAlertTitleText_; }
    const std::string& noCardAlertTitleText() const { return noCardAlertTitleText_; }
    const std::string& noCardAlertDescriptionText() const { return noCardAlertDescriptionText_; }
    const std::string& noValidCardAlertTitleText() const { return noValidCardAlertTitleText_; }
    const std::string& noValidCardAlertDescriptionText() const { return noValidCardAlertDescriptionText_; }
    const std::string& expressCheckoutInfoAlertTitleText() const { return expressCheckoutInfoAlertTitleText_; }
    const std::string& expressCheckoutInfoAlertDescriptionText() const {
        return expressCheckoutInfoAlertDescriptionText_;
    }
    const std::string& doneAlertButtonText() const { return doneAlertButtonText_; }
    const std::string& alertAddCardMaxLimitTitle() const { return alertAddCardMaxLimitTitle_; }
    const std::string& alertAddCardMaxLimitMessage() const { return alertAddCardMaxLimitMessage_; }

protected:
    friend class TRQRPDBaseVM;
    explicit TRQRPDSelectPaymentVM(std::string secureToken) : secureToken_(std::move(secureToken)) {}
    // Loads the texts and makes the biometric handler when none is set.
    void performDefaultInitialization() override;

private:
    using Reply = std::shared_ptr<const TRQRPDCheckoutWithTokenResponse>;

    std::shared_ptr<TRQRPDSelectPaymentVM> self() {
        return std::static_pointer_cast<TRQRPDSelectPaymentVM>(shared_from_this());
    }
    std::weak_ptr<TRQRPDSelectPaymentVM> weakSelf() { return self(); }

    // The token checkout's steps, in order.
    void performCheckoutWithSuccess(CheckoutSuccess success, CheckoutFailure failure);
    // Builds the request; with an enrolment, after the key pair. Completes
    // on the main queue.
    void getCheckoutWithTokenRequestWithCompletion(
        std::function<void(std::shared_ptr<TRQRPDCheckoutWithTokenRequest> request)> completion);
    // The reply on the main queue: preference, token, then 3-D Secure or
    // the hand-off, then `success`.
    // Without a reply, `failure` with an internal failure.
    void handleCheckoutWithTokenReply(const Reply& reply, const CheckoutSuccess& success,
                                      const CheckoutFailure& failure);
    // The paid card becomes the only preferred one, first in the list; the
    // wallet and the cards are stored.
    void processCheckoutWithTokenResponse();
    void handleRPDBiometricResponse(const Reply& reply, std::function<void()> completion);
    void process3DSVerificationWithUrl(const std::string& url, nlohmann::json responseParameters);
    void handle3DSResult(const std::optional<platform::Error>& error, const nlohmann::json& responseParameters);
    void handleSuccessfulCheckoutResponse(const nlohmann::json& responseParameters);

    // The add-payment-method ending's steps.
    void performAuthorizePairingWithToken(const std::string& token);
    std::shared_ptr<TRQRPDAuthorizePairingRequest> authorizePairingRequest() const;
    void createPaymentMethodHandler(const std::optional<std::string>& pairingTransactionId);

    std::string secureToken_;
    Card selectedCard_;
    Cards validCards_;
    Cards invalidCards_;
    bool switchExpressEnabled_ = false;
    std::shared_ptr<TRQBiometric> biometricHandler_;
    std::optional<Pending3DSVerification> pending3DSVerification_;
    std::shared_ptr<TRQRPD3DSVerificationVM> obj3DSVerificationVM_;
    std::optional<platform::Error> recognizeCheckout3DSError_;
    // A Continue's wallet call runs; after a successful ending it stays set.
    bool continueTaken_ = false;

    std::string navigationTitleText_;
    std::string selectPaymentTitleText_;
    std::string selectPaymentDescriptionText_;
    std::string expressCheckoutTitleText_;
    std::string expressCheckoutDescriptionText_;
    std::string communicationFailureErrorText_;
    std::string continueButtonText_;
    std::string addCardAlertButtonText_;
    std::string cancelAlertButtonText_;
    std::string alertErrorTitle_;
    std::string okAlertButtonText_;
    std::string expiredCardAlertTitleText_;
    std::string noCardAlertTitleText_;
    std::string noCardAlertDescriptionText_;
    std::string noValidCardAlertTitleText_;
    std::string noValidCardAlertDescriptionText_;
    std::string expressCheckoutInfoAlertTitleText_;
    std::string expressCheckoutInfoAlertDescriptionText_;
    std::string doneAlertButtonText_;
    std::string alertAddCardMaxLimitTitle_;
    std::string alertAddCardMaxLimitMessage_;
};
