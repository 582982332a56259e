// The view model of the recognized-checkout screen: a returning user (a
// wallet remembered on the device) confirms a checkout with biometrics
// (the long-lived token), the wallet PIN or the wallet password.
//
// It shows the stored cards of the wallet without a server call, chooses
// the local authentication, runs the biometric prompt and the key-pair work
// of that choice, opens the PIN screen (to pay, or to sign in again before
// adding a card), and sends the one checkout of a confirmation: exactly one
// credential and, while biometrics is enrolled or renewed, a new public
// key. A reply's long-lived token is saved; legal terms the user must
// accept again are checked by the server or on the device; then the reply
// goes through 3-D Secure when the wallet asks for it and on to the current
// checkout controller, which answers the merchant.
//
// Guarantees beyond the plain road:
// - a confirmation sends one checkout: while one runs, further ones are
//   ignored (logged);
// - a checkout the wallet completed (its reply names a transaction) reaches
//   the checkout controller even when the legal versions cannot be fetched
//   on the device afterwards; only the legal prompt is skipped;
// - a key pair's private key is stored only when this confirmation sent its
//   public key and the token encrypted to it was saved; the earlier key
//   stays until then;
// - "LONG_LIVE_TOKEN_ALREADY_EXPIRED" deletes the stored token record
//   before the failure is reported, so the next checkout enrols again;
// - URLs the wallet hands out (forgot password, legal documents, 3-D Secure)
//   are opened only over https;
// - no credential, token or key is logged.
//
// The screens opened from here get their view models: the PIN screen's
// completion comes back through handlePinOperationAction(), the 3-D Secure
// result through handle3DSVerificationResult(), the legal document's
// return through the completion given to performLegalContentOperation().
// The one-time passcode screen still opens by number without one; what it
// needs is kept in oneTimePasscodeHandOver().
//
// Thread safety: main queue only. Wallet replies arrive on the service
// client's queue and are handled on the main queue; callbacks given to
// other objects hold the view model weakly and do nothing once it is gone.
// The biometric prompt's completion runs on a background queue.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TRQMerchant/RPD/Security/TRQBiometric.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDBaseVM.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDLegalContentType.h"
#include "TRQMerchant/RPD/UserInterface/PinOperation/TRQRPDPinOperationVM.h"
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInVM.h"
#include "TRVCore/ServiceInfrastructure/Models/TRVServiceError.h"
#include "platform/foundation/Error.h"

class TRQRPDPaymentCardBrandInfo;
class TRQRPDWalletResponsePasswordPolicyModel;
class TRQRPDCheckoutWithPasswordRequest;
class TRQRPDCheckoutWithPasswordResponse;
class TRQRPDCheckoutWithTokenRequest;
class TRQRPDCheckoutWithTokenResponse;
class TRQRPDSignInWithPinRequest;
class TRQRPDSignInWithPinResponse;
class TRQRPDAgreementVersionDataInfo;
class TRQRPDLegalDocInfo;
class TRQRPDLegalContentVM;
class TRQRPD3DSVerificationVM;

class TRQRPDRecognizeCheckoutVM : public TRQRPDBaseVM {
public:
    using Card = TRQRPDPaymentCardBrandInfo;
    using Cards = std::vector<std::shared_ptr<TRQRPDPaymentCardBrandInfo>>;
    using LegalDocs = std::vector<std::shared_ptr<TRQRPDLegalDocInfo>>;

    // The screen's texts, looked up once at creation.
    struct Texts {
        std::string navigationTitleText;
        std::string buttonForgotPasswordTitleText;
        std::string alertCancelText;
        std::string cardDeletedAlertTitleText;
        std::string passwordPlaceholderText;
        std::string buttonConfirmTitleText;
        std::string headingLabelText;
        std::string descriptionLabelText;
        std::string noCardAlertTitleText;
        std::string noCardAlertDescriptionText;
        std::string notAcceptedCardAlertTitleText;
        std::string notAcceptedCardAlertDescriptionText;
        std::string alertOkText;
        std::string cardExpiredAlertTitleText;
        std::string segueIdentifier;
        std::string expressCheckoutTitleText;
        std::string expressCheckoutDescriptionText;
        std::string alertYesText;
        std::string alertNoText;
        std::string alertDeclineText;
        std::string alertAddCardMaxLimitTitle;
        std::string alertAddCardMaxLimitMessage;
        std::string alertErrorTitle;
        std::string okAlertButtonText;
        std::string expiredCardAlertTitleText;
        std::string communicationFailureErrorText;
    };

    // The stored cards split: valid cards can be paid with.
    struct SortedCards {
        Cards valid;
        Cards invalid;
    };

    // What the one-time passcode view model is made with (sign-in flow 1).
    struct OneTimePasscodeHandOver {
        TRQRPDSignInFlowType signInFlowType = TRQRPDSignInFlowType::signInToAddCard;
        std::optional<std::string> secureToken;
        std::optional<std::string> merchantInstanceId;
        bool isEmail = false;
        std::int64_t otpLength = 0;
        bool shouldCreatePin = false;
    };
    // The running 3-D Secure verification (flow type 0) and the checkout
    // reply handed on after it.
    struct ThreeDSHandOver {
        std::string url;
        std::int64_t flowType = 0;
        nlohmann::json responseParameters;
    };

    using BiometricsAuthenticationCompletion =
        std::function<void(bool thresholdCrossed, std::optional<std::string> decryptedToken)>;
    using RenewalCallback =
        std::function<void(std::optional<std::string> publicKey, std::function<void()> fallbackToPin)>;
    using PublicKeyCompletion = std::function<void(std::optional<std::string> publicKey)>;
    using LegalFlagCallback = std::function<void(bool legalAcceptanceRequired)>;
    // The error's message, and its code when it is "CARD_EXPIRED" or
    // "CARD_DELETED".
    using CheckoutFailure =
        std::function<void(std::optional<std::string> message, std::optional<std::string> cardReasonCode)>;
    using ServiceFailure = std::function<void(const TRVServiceError& error)>;
    using OptionalServiceFailure = std::function<void(std::optional<TRVServiceError> error)>;

    ~TRQRPDRecognizeCheckoutVM() override = default;

    const Texts& texts() const { return texts_; }

    // --- Feature questions
    // The biometric handler's answer.
    virtual bool isBiometricsAvailable() const;
    // The merchant configuration's express checkout switch alone.
    bool isExpressCheckoutEnabledByMerchant() const;
    // True without a stored token, else whether the stored record expired.
    bool isTokenExpired() const;
    bool canUseBiometric() const;
    bool canUsePin() const;

    // --- Cards
    // The cards stored for the selected wallet; none when nothing is.
    std::optional<Cards> cardList() const;
    // Valid: not expired, accepted by the merchant (brand code) and named
    // (card id); input order kept.
    static SortedCards sortCardsBasedOnValidity(const std::optional<Cards>& cards);
    // Rebuilds the lists and the selection: the first valid preferred card,
    // moved to the front, else the first valid card, else none.
    void fetchCards();
    void setSelectedPaymentCard(std::shared_ptr<Card> card) { selectedCard_ = std::move(card); }
    const std::shared_ptr<Card>& selectedCard() const { return selectedCard_; }
    const Cards& validCards() const { return validCards_; }
    const Cards& invalidCards() const { return invalidCards_; }

    // Without a policy: valid unless absent or empty (message "").
    static bool isValidPassword(const std::optional<std::string>& password,
                                const std::shared_ptr<const TRQRPDWalletResponsePasswordPolicyModel>& policy,
                                std::optional<std::string>& validationErrMessage);

    // The 3-D Secure error to show once, unless the user went back from the
    // 3-D Secure page (10003).
    std::optional<platform::Error> retrieve3DSfailureError() const;
    void resetFailure3DSError() { failure3DSError_.reset(); }
    // The 3-D Secure error held now, whatever its code.
    const std::optional<platform::Error>& failure3DSError() const { return failure3DSError_; }

    // --- Authentication
    // The confirm title and the authentication image for the choice.
    void setButtonConfirmText();
    const std::optional<std::string>& imageAssetName() const { return imageAssetName_; }
    // The stored token decrypted behind the biometric prompt; completion on
    // a background queue: (threshold crossed, token), or (false, nothing)
    // when there is no token or it cannot be read. Not called at all when
    // biometrics is unavailable.
    void performBiometricsAuthentication(BiometricsAuthenticationCompletion completion);
    // A new key pair for a renewal: callback(public key, nothing), or
    // (nothing, the PIN fallback) when it cannot be made.
    void performBiometricCheckoutWithTokenRenewal(const std::optional<std::string>& token, RenewalCallback callBack);
    // A new key pair for an enrolment: completion(public key or nothing).
    void performBiometricsEnrollment(PublicKeyCompletion completion);

    // --- Screens opened from here
    // Opens the PIN screen to pay (true) or to sign in before adding a card.
    void launchPinAuthenticationWithCheckout(bool isCheckout, LegalFlagCallback successHandler);
    // The PIN screen's result: the entered PIN and the action.
    void handlePinOperationAction(const std::optional<std::string>& pin, TRQRPDPinOperationAction action);
    // After the app returns to the foreground, while the PIN screen pays:
    // the biometric key it offers now, posted as
    // kTRQRPDBiomatricStatusChangedNotification (PinOperation constants).
    void setBiomatricType();
    // Sign-in pushed onto the current stack.
    void launchSignWithSignInFlowType(TRQRPDSignInFlowType flowType, bool shouldCreatePin);
    // The wallet's forgotten-password page in the system browser (https
    // only).
    void launchForgotPasswordFlow();

    // --- Checkout
    // The screen's one entry to the checkout: the first of token, PIN and
    // password given is sent, with the public key when there is one.
    // Success: whether legal terms must be accepted again first. Ignored
    // while a checkout runs.
    void performCheckoutWithPassword(const std::optional<std::string>& password, const std::optional<std::string>& pin,
                                     const std::optional<std::string>& publicKey,
                                     const std::optional<std::string>& longLivedToken, bool isExpressPairing,
                                     LegalFlagCallback success, CheckoutFailure failure);
    // After the user accepted the legal terms: the checkout with the secure
    // token of the last reply. Ignored while a checkout runs.
    void performCheckoutWithTokenWithSuccess(std::function<void()> success, OptionalServiceFailure failure);
    // Posts the accepted legal versions; the callbacks on the main queue.
    void performUpdateTnC(std::function<void()> success, ServiceFailure failure);
    // Opens the legal document of `type` (https only; otherwise the
    // completion runs at once and nothing opens).
    void performLegalContentOperation(TRQRPDLegalContentType type, std::function<void()> completionHandler);
    // Signs in with the PIN before adding a card.
    void performSignInWithPin(const std::string& pin);
    // The one-time passcode screen after a sign-in with PIN.
    void showOTPScreen();
    // The 3-D Secure result: an error is kept for this screen (and the
    // stack popped back to it); success hands the checkout reply on.
    void handle3DSVerificationResult(const std::optional<platform::Error>& error);
    // The alert title for a card reason code.
    std::string alertTitleWithErrorCode(const std::optional<std::string>& code) const;

    // --- The three requests
    std::shared_ptr<TRQRPDCheckoutWithPasswordRequest> setupTRQRPDCheckoutRequest(
        const std::optional<std::string>& password, const std::optional<std::string>& pin,
        const std::optional<std::string>& publicKey, const std::optional<std::string>& longLivedToken,
        bool isExpressPairing) const;
    std::shared_ptr<TRQRPDCheckoutWithTokenRequest> setupTRQRPDCheckoutWithTokenRequest() const;
    std::shared_ptr<TRQRPDSignInWithPinRequest> setupTRQRPDSignInWithPinRequest(const std::string& pin) const;

    // --- Reply handling (also reached by the requests above)
    // The legal documents of a reply; URLs of earlier replies stay.
    void setLegalContentTypeWithLegalDocs(const std::optional<LegalDocs>& docs);
    // Classifies a failed checkout without PIN; answers the card reason code.
    std::optional<std::string> handleFailuerCheckoutWithPassword(const TRVServiceError& error);
    // Stores the wallet's cards of a "CARD_EXPIRED" or "CARD_DELETED" error.
    static void handleAdditionalDataForExpiredAndDeletedCard(const nlohmann::json& additionalData);

    // --- State
    bool isCheckout() const { return isCheckout_; }
    bool isCheckoutRunning() const { return checkoutRunning_; }
    const std::optional<std::string>& secureToken() const { return secureToken_; }
    const std::optional<std::string>& otpLength() const { return otpLength_; }
    TRQRPDLegalContentType legalContentType() const { return legalContentType_; }
    const std::optional<std::string>& urlTermsOfService() const { return urlTermsOfService_; }
    const std::optional<std::string>& urlPrivacyPolicy() const { return urlPrivacyPolicy_; }
    bool cardExpiredOrDeleted() const { return cardExpiredOrDeleted_; }
    bool longLivedTokenAlreadExpired() const { return longLivedTokenAlreadExpired_; }
    // The view model of the PIN screen opened last (null before); its
    // error handler shows this flow's failures on that screen.
    const std::shared_ptr<TRQRPDPinOperationVM>& pinOperationVM() const { return pinOperationVM_; }
    const std::optional<OneTimePasscodeHandOver>& oneTimePasscodeHandOver() const { return otpHandOver_; }
    // The view model of the legal document opened last (null before).
    const std::shared_ptr<TRQRPDLegalContentVM>& legalContentVM() const { return legalContentVM_; }
    const std::optional<ThreeDSHandOver>& threeDSHandOver() const { return threeDSHandOver_; }
    // The running verification's view model; null before and after.
    const std::shared_ptr<TRQRPD3DSVerificationVM>& threeDSVerificationVM() const { return threeDSVerificationVM_; }

    const std::shared_ptr<TRQBiometric>& biometricHandler() const { return biometricHandler_; }
    void setBiometricHandler(std::shared_ptr<TRQBiometric> handler) { biometricHandler_ = std::move(handler); }

    // --- Callbacks the screen installs
    void setFallbackToCheckoutWithPassword(std::function<void()> block) {
        fallbackToCheckoutWithPassword_ = std::move(block);
    }
    void setFallbackToCheckoutWithPin(std::function<void()> block) { fallbackToCheckoutWithPin_ = std::move(block); }
    const std::function<void()>& fallbackToCheckoutWithPassword() const { return fallbackToCheckoutWithPassword_; }
    const std::function<void()>& fallbackToCheckoutWithPin() const { return fallbackToCheckoutWithPin_; }
    void setCheckoutWithPin(std::function<void(const std::string& pin)> block) { checkoutWithPin_ = std::move(block); }
    void setCheckoutWithBiomatric(std::function<void()> block) { checkoutWithBiomatric_ = std::move(block); }
    void setSignInPINFailureBlock(ServiceFailure block) { signInPINFailureBlock_ = std::move(block); }
    void setFetchAEMVersionFailureBlock(std::function<void()> block) {
        fetchAEMVersionFailureBlock_ = std::move(block);
    }

protected:
    friend class TRQRPDBaseVM;
    explicit TRQRPDRecognizeCheckoutVM(std::optional<platform::Error> failure3DSError);

    void performDefaultInitialization() override;

private:
    std::weak_ptr<TRQRPDRecognizeCheckoutVM> weakSelf();
    // The biometric key the PIN pad offers: only to pay, while biometrics
    // can confirm.
    TRQBiometryType pinPadBiometryType() const;
    // The handler whose kept private key the token save stores: only when
    // this confirmation sent its public key (the earlier key stays
    // otherwise).
    std::shared_ptr<TRQBiometric> keyHolderForSave() const;

    void handleCheckoutWithPasswordFailure(const TRVServiceError& error, bool pinGiven);
    void handleCheckourWithPasswordResponse(const std::shared_ptr<const TRQRPDCheckoutWithPasswordResponse>& reply);
    // After the token save: the server's or the device's legal check, then
    // the hand-off.
    void continueCheckoutAfterTokenSave(const std::shared_ptr<const TRQRPDCheckoutWithPasswordResponse>& reply);
    // Step-up or hand-off, then success(false); a step-up that cannot be
    // used ends in the failure callback instead.
    void handOffCheckout(const std::shared_ptr<const TRQRPDCheckoutWithPasswordResponse>& reply);
    // End the running checkout with the screen's success or failure
    // callback (each given up once called).
    void finishCheckout(bool legalAcceptanceRequired);
    void failCheckout(std::optional<std::string> message, std::optional<std::string> code);
    void handleCheckoutWithTokenResponse(const std::shared_ptr<const TRQRPDCheckoutWithTokenResponse>& reply);
    // Ends the token checkout: success without an error, else failure.
    void finishTokenCheckout(const std::optional<TRVServiceError>& error);
    // The device's version check; `completion(required)` when the versions
    // were fetched, `fetchFailed()` otherwise.
    void storeLocaleAndCheckTnCAccepanceRequired(const std::shared_ptr<const TRQRPDAgreementVersionDataInfo>& agreement,
                                                 const std::optional<LegalDocs>& legalDocs,
                                                 std::function<void(bool required)> completion,
                                                 std::function<void()> fetchFailed);
    // A failed version fetch ends the road: the secure token goes.
    void handleVersionFetchFailure();
    // A step-up URL to 3-D Secure, none to the hand-off. False when the URL
    // cannot be used (not https): nothing is handed on.
    bool handleCheckoutStepupResponseUrl(const std::optional<std::string>& stepUpUrl,
                                         const nlohmann::json& responseParameters);
    void process3DSVerificationWithUrl(const std::string& url, const nlohmann::json& responseParameters);
    static void handleSuccessfulCheckoutResponse(const nlohmann::json& responseParameters);
    void handleSignInWithPinResponse(const std::shared_ptr<const TRQRPDSignInWithPinResponse>& reply);
    // Claims the one running checkout; false (logged) while one runs.
    bool beginCheckout(const char* operation);
    // The message shown when a step-up URL cannot be used.
    std::string unusableStepUpMessage() const;
    TRVServiceError unusableStepUpError() const;

    Texts texts_;
    std::optional<std::string> imageAssetName_;
    std::shared_ptr<Card> selectedCard_;
    Cards validCards_;
    Cards invalidCards_;
    std::shared_ptr<TRQBiometric> biometricHandler_;
    std::shared_ptr<TRQRPDPinOperationVM> pinOperationVM_;
    bool isCheckout_ = false;
    std::optional<platform::Error> failure3DSError_;
    std::optional<ThreeDSHandOver> threeDSHandOver_;
    std::shared_ptr<TRQRPD3DSVerificationVM> threeDSVerificationVM_;
    std::optional<OneTimePasscodeHandOver> otpHandOver_;
    std::shared_ptr<TRQRPDLegalContentVM> legalContentVM_;
    std::optional<std::string> secureToken_;
    std::optional<std::string> otpLength_;
    TRQRPDLegalContentType legalContentType_ = TRQRPDLegalContentType::termsAndConditions;
    std::optional<std::string> urlTermsOfService_;
    std::optional<std::string> urlPrivacyPolicy_;
    bool cardExpiredOrDeleted_ = false;
    bool longLivedTokenAlreadExpired_ = false;
    LegalFlagCallback signInWithPinSuccessBlock_;
    // One checkout at a time; whether its request carried a new public key.
    bool checkoutRunning_ = false;
    bool keyPairSentThisConfirmation_ = false;
    // The running checkout's callbacks from the screen.
    LegalFlagCallback checkoutSuccess_;
    CheckoutFailure checkoutFailure_;
    std::function<void()> tokenCheckoutSuccess_;
    OptionalServiceFailure tokenCheckoutFailure_;

    std::function<void()> fallbackToCheckoutWithPassword_;
    std::function<void()> fallbackToCheckoutWithPin_;
    std::function<void(const std::string& pin)> checkoutWithPin_;
    std::function<void()> checkoutWithBiomatric_;
    ServiceFailure signInPINFailureBlock_;
    std::function<void()> fetchAEMVersionFailureBlock_;
};
