// The registration screen's view model. A shopper without a wallet types an
// account (names, mobile number, e-mail address, password, a national ID
// where the merchant's country asks for one) and a first card; each field
// that validates replaces its part of the user detail or the card entry.
// Continue runs the enrolment:
// 1. the card is verified;
// 2. the wallet is registered together with the merchant's checkout (not
//    adding a payment method and PIN authentication off) or alone;
// 3. a 3-D Secure step-up runs when the wallet asks for one;
// 4. the new wallet, its card and its settings are stored; an earlier
//    wallet's long-lived token is deleted, and a new one is saved when the
//    wallet sends one (its biometric key stored only after the save);
// 5. it ends in the checkout controller (the reply handed over), in PIN
//    creation followed by select payment or the merchant's payment method,
//    in the payment method alone, or, after a failed 3-D Secure checkout,
//    in recognized checkout.
// Refusals come back to the form: "INVALID_MOBILE" and "INVALID_EMAIL" open
// account detected (the failure callback then gets no error), any other
// error goes to the failure callback. The typed password leaves the view
// model as soon as a reply or a failure of a wallet call arrives.
//
// Continue is taken once at a time: one pressed while the enrolment's wallet
// calls run (or after it ended in a later screen) is ignored, so two taps
// never register or pay twice; a refusal or a failed verification that
// returns to the form lets the next Continue start a new enrolment.
//
// Flows create the feature subclass; the screen makes one with init() when
// none was handed to it.
//
// Thread safety: main thread only, like the screen. Wallet replies arrive on
// the HTTP client's queue and hop to the main queue before they touch the
// card entry, the user detail, the stores or the view model; every callback
// given to the screen runs on the main queue. No log or analytics event
// carries the card number, security code, password or PIN.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TRQMerchant/RPD/UserInterface/CardEntry/TRQRPDCardEntryVM.h"
#include "TRQMerchant/RPD/UserInterface/ThreeDS/TRQRPD3DSResult.h"
#include "TRVCore/ServiceInfrastructure/Models/TRVServiceError.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Text.h"

class TRQBiometric;
class TRQRPD3DSVerificationVM;
class TRQRPDCardBrandDetails;
class TRQRPDCountry;
class TRQRPDPaymentCard;
class TRQRPDPaymentCardBrandInfo;
class TRQRPDPinOperationVM;
class TRQRPDRegisterAndCheckoutRequest;
class TRQRPDRegisterAndCheckoutResponse;
class TRQRPDRegisterPinRequest;
class TRQRPDRegisterPinResponse;
class TRQRPDRegisterWalletRequest;
class TRQRPDRegisterWalletResponse;
class TRQRPDUserDetail;
class TRQRPDVerifyCardRequest;
class TRQRPDWalletResponse;
class TRQRPDWalletServerEndPoints;

class TRQRPDRegistrationVM : public TRQRPDCardEntryVM {
public:
    using SuccessBlock = std::function<void()>;
    using FailureBlock = std::function<void(std::optional<TRVServiceError> error)>;
    using RegisterPINFailureBlock = std::function<void(const TRVServiceError& error)>;
    using LegalContentCompletion = std::function<void(bool opened)>;
    // The PIN screen's answer: the PIN (action 0) or another choice.
    using PinOperationCompletion = std::function<void(std::optional<std::string> pin, std::int64_t action)>;

    // The PIN creation the PIN screen runs for this view model: the
    // operation type (0, create) and the completion its view model is made
    // with.
    struct PendingPinOperation {
        std::int64_t pinOperationType = 0;
        PinOperationCompletion completion;
    };

    // With a user detail whose phone is a new empty one.
    static std::shared_ptr<TRQRPDRegistrationVM> init();
    // With a copy of `userDetail` (none: as init()).
    static std::shared_ptr<TRQRPDRegistrationVM> initWithUserDetail(
        const std::shared_ptr<const TRQRPDUserDetail>& userDetail);

    // --- Feature questions
    // The biometric handler's answer; false without one.
    virtual bool isBiometricsAvailable() const;
    // The merchant configuration's express checkout switch, whatever a
    // feature subclass answers to isExpressCheckoutEnabled().
    bool isExpressCheckoutEnabledByMerchant() const { return TRQRPDBaseVM::isExpressCheckoutEnabled(); }

    // --- Screen actions
    void switchExpressEnabled(bool enabled) { switchExpressEnabled_ = enabled; }
    // Continue. `success` once the registration was sent and its reply
    // handled (or handed to 3-D Secure); `failure` with the error of a
    // refusal, or with none once account detected was opened. Both on the
    // main queue; neither for an ignored Continue.
    void performVerifyCard(SuccessBlock success, FailureBlock failure);
    // Opens the terms (0) or the privacy policy (any other index); `completion`
    // (optional) on the main queue: true once the document screen was asked
    // for, false without an address.
    void performLegalContentOperation(std::int64_t linkIndex, LegalContentCompletion completion);
    // The error of a failed verification for the form to show, unless the
    // user went back (10003).
    std::optional<platform::Error> retrieve3DSfailureError() const;
    void resetFailure3DSError() { failure3DSError_.reset(); }
    // Goes on without a PIN: select payment, or the payment method in
    // add-payment-method mode. Nothing before a registration ended.
    void gotoNextScreen();
    void setRegisterPINFailureBlock(RegisterPINFailureBlock block) { registerPINFailureBlock_ = std::move(block); }

    // --- Form: the card entry's checks come from TRQRPDCardEntryVM; these
    // store their value in the user detail or the view model.
    bool isValidEmail(const std::optional<std::string>& text, Message& message);
    // Checked with `country`'s phone rules; stores the number with the
    // country's code followed by its dial code.
    bool isValidPhoneNumber(const std::optional<std::string>& text, const std::shared_ptr<TRQRPDCountry>& country,
                            Message& message);
    // Checked with the configured wallet's password policy.
    bool isValidPassword(const std::optional<std::string>& text, Message& message);
    // Checked with the merchant's express country's pattern; stores the
    // digits only.
    bool isValidNationalID(const std::optional<std::string>& text, Message& message);
    // The mask of the national-ID field.
    std::optional<std::string> nationalIDFormat() const;
    // The phone field's text after the edit, keeping only "0123456789()-".
    static std::string inputFieldPhoneNumber(std::string_view text, platform::Range range,
                                             std::string_view replacement);
    // Whether the password field takes the edit: not longer than the
    // policy's maximum when that is at least 1.
    bool inputFieldPassword(std::string_view text, platform::Range range, std::string_view replacement) const;
    // A new empty card entry and the empty password.
    void resetCardDetails();

    // --- Requests
    // Makes the card entry's number digits only and its country the billing
    // country's, starts a new enrolment (instance id, PIN not created), and
    // answers the verify-card request for that card.
    std::shared_ptr<TRQRPDVerifyCardRequest> setUpVerifyCardRequest();
    // Express checkout and its pairing block only with `integrationModel`.
    std::shared_ptr<TRQRPDRegisterWalletRequest> setUpRegisterWalletRequestWithIntegrationModel(bool integrationModel);
    // Completes once with the request (and no error): at once, or after the
    // device key pair when this registration enrols for biometric checkout.
    void setUpRegisterAndCheckoutServiceRequestWithCompletion(
        std::function<void(std::shared_ptr<TRQRPDRegisterAndCheckoutRequest> request,
                           std::optional<platform::Error> error)>
            completion);
    std::shared_ptr<TRQRPDRegisterPinRequest> setUpRegisterPinRequestWithPin(const std::string& pin) const;

    // --- State
    // Stores a copy.
    void setUserDetail(const std::shared_ptr<const TRQRPDUserDetail>& userDetail);
    const std::shared_ptr<const TRQRPDWalletResponse>& walletDetails() const { return walletDetails_; }
    const std::optional<std::string>& nationalID() const { return nationalID_; }
    const std::optional<std::string>& merchantInstanceId() const { return merchantInstanceId_; }
    bool isPinCreated() const { return isPinCreated_; }
    const std::optional<std::string>& credentialId() const { return credentialId_; }
    const std::optional<std::string>& pin() const { return pin_; }
    const std::optional<std::string>& secureToken() const { return secureToken_; }
    const std::shared_ptr<const TRQRPDRegisterWalletResponse>& response() const { return response_; }
    bool isSwitchExpressEnabled() const { return switchExpressEnabled_; }
    const std::shared_ptr<TRQRPD3DSVerificationVM>& obj3DSVerificationVM() const { return obj3DSVerificationVM_; }
    const std::shared_ptr<TRQBiometric>& biometricHandler() const { return biometricHandler_; }
    // Another handler for the key pair and its storage (a new
    // TRQBiometricRouter is made at construction).
    void setBiometricHandler(std::shared_ptr<TRQBiometric> handler) { biometricHandler_ = std::move(handler); }
    // The PIN creation opened last, until the PIN screen's view model takes
    // it over.
    const std::optional<PendingPinOperation>& pinOperation() const { return pinOperation_; }
    // The PIN screen's view model while a PIN is created; PIN failures are
    // reported through its error handler.
    const std::shared_ptr<TRQRPDPinOperationVM>& pinOperationVM() const { return pinOperationVM_; }
    // Who account detected opens for: the phone or the e-mail address that
    // already has a wallet.
    const std::shared_ptr<TRQRPDUserDetail>& accountDetectedUserDetail() const { return accountDetectedUserDetail_; }
    // The error of a failed 3-D Secure checkout, which recognized checkout
    // opens with.
    const std::optional<platform::Error>& recognizeCheckout3DSError() const { return recognizeCheckout3DSError_; }

    // --- Texts, looked up once at construction
    const std::string& titleLabelText() const { return titleLabelText_; }
    const std::string& descriptionLabelText() const { return descriptionLabelText_; }
    const std::string& phonePlaceholderText() const { return phonePlaceholderText_; }
    const std::string& emailPlaceholderText() const { return emailPlaceholderText_; }
    const std::string& nationalIDPlaceholderText() const { return nationalIDPlaceholderText_; }
    const std::string& passwordPlaceholderText() const { return passwordPlaceholderText_; }
    const std::string& navigationTitleText() const { return navigationTitleText_; }
    const std::string& expressCheckoutTitleText() const { return expressCheckoutTitleText_; }
    const std::string& expressCheckoutDescriptionText() const { return expressCheckoutDescriptionText_; }
    const std::string& accounDetailTitleText() const { return accounDetailTitleText_; }
    const std::string& cardInfoTitleText() const { return cardInfoTitleText_; }
    const std::string& termsConditionsTitleText() const { return termsConditionsTitleText_; }
    const std::string& termsConditionsText() const { return termsConditionsText_; }
    const std::string& privacyPolicyText() const { return privacyPolicyText_; }
    const std::string& termsAndPrivacyFullText() const { return termsAndPrivacyFullText_; }
    const std::string& checkoutInfoDescriptionText() const { return checkoutInfoDescriptionText_; }
    const std::string& checkoutInfoTitleText() const { return checkoutInfoTitleText_; }
    const std::string& okText() const { return okText_; }
    const std::string& continueButtonText() const { return continueButtonText_; }
    const std::string& continueAlertButtonText() const { return continueAlertButtonText_; }
    const std::string& retryButtonTitle() const { return retryButtonTitle_; }
    const std::string& retryErrorTitle() const { return retryErrorTitle_; }
    const std::string& pinLockText() const { return pinLockText_; }
    const std::string& alertErrorTitle() const { return alertErrorTitle_; }

protected:
    friend class TRQRPDBaseVM;
    explicit TRQRPDRegistrationVM(const std::shared_ptr<const TRQRPDUserDetail>& userDetail);
    // Loads the texts, takes the country chosen at sign-in as the billing
    // country and makes the biometric handler when none is set.
    void performDefaultInitialization() override;

private:
    using CheckoutReply = std::shared_ptr<const TRQRPDRegisterAndCheckoutResponse>;
    using WalletReply = std::shared_ptr<const TRQRPDRegisterWalletResponse>;

    std::shared_ptr<TRQRPDRegistrationVM> self() {
        return std::static_pointer_cast<TRQRPDRegistrationVM>(shared_from_this());
    }
    std::weak_ptr<TRQRPDRegistrationVM> weakSelf() { return self(); }

    // The enrolment's steps, in order.
    void performRegisterUser();
    void registerUserAndCheckoutWithSuccess();
    void registerUserWithSuccess();
    void handleRegisterAndCheckoutReply(const CheckoutReply& reply);
    void handleRegisterWalletReply(const WalletReply& reply);
    // A refusal back to the form; on the main queue.
    void handleErrorForRegisteration(const TRVServiceError& error);
    // The enrolment ends back on the form.
    void fail(std::optional<TRVServiceError> error);
    void succeed();
    void process3DSVerificationWithUrl(const std::string& url, TRQRPD3DSFlowType flowType, CheckoutReply checkout,
                                       WalletReply wallet);
    void handle3DSResult(const std::shared_ptr<TRQRPD3DSResult>& result, const CheckoutReply& checkout,
                         const WalletReply& wallet);
    void processRegisterAndCheckout3DSResponse(const std::shared_ptr<TRQRPD3DSResult>& result,
                                               const CheckoutReply& reply);
    void processRegisterWallet3DSResponse(const std::shared_ptr<TRQRPD3DSResult>& result, const WalletReply& reply);
    // Keeps the new wallet: its endpoints, its card, the settings record.
    void storeNewWallet(const std::shared_ptr<TRQRPDWalletServerEndPoints>& endpoints,
                        const std::shared_ptr<TRQRPDPaymentCardBrandInfo>& card);
    void processRegisterAndCheckoutResponse(const CheckoutReply& reply);
    void processRegisterWalletResponse(const WalletReply& reply);
    // The earlier wallet's token goes; a token in the reply is saved after
    // that, then `completion` on the main queue (at once without one).
    void handleRPDBiometricResponse(const CheckoutReply& reply, std::function<void()> completion);
    void handleSuccessfulCheckoutResponse(const CheckoutReply& reply);
    void handleSuccessfullRegisterResponse(const WalletReply& reply);
    void performCreatePinWithRegisterResponse(const WalletReply& reply);
    void performRegisterPin(const std::string& pin, const WalletReply& reply);
    void gotoNextScreenWithRegisterResponse(const WalletReply& reply);
    void gotoSelectPaymentMethod();
    void setPaymentMethodWithResponse(const WalletReply& reply);

    std::shared_ptr<const TRQRPDWalletResponse> walletDetails_;
    std::optional<std::string> nationalID_;
    std::optional<std::string> merchantInstanceId_;
    bool isPinCreated_ = false;
    std::optional<std::string> credentialId_;
    std::optional<std::string> pin_;
    std::optional<std::string> secureToken_;
    WalletReply response_;
    bool switchExpressEnabled_ = false;
    std::shared_ptr<TRQRPD3DSVerificationVM> obj3DSVerificationVM_;
    std::optional<platform::Error> failure3DSError_;
    std::optional<PendingPinOperation> pinOperation_;
    std::shared_ptr<TRQRPDPinOperationVM> pinOperationVM_;
    std::shared_ptr<TRQRPDUserDetail> accountDetectedUserDetail_;
    std::optional<platform::Error> recognizeCheckout3DSError_;
    std::shared_ptr<TRQBiometric> biometricHandler_;
    SuccessBlock registrationSuccessBlock_;
    FailureBlock registrationFailureBlock_;
    RegisterPINFailureBlock registerPINFailureBlock_;
    // A Continue's enrolment runs, or ended beyond the form.
    bool continueTaken_ = false;

    std::string titleLabelText_;
    std::string descriptionLabelText_;
    std::string phonePlaceholderText_;
    std::string emailPlaceholderText_;
    std::string nationalIDPlaceholderText_;
    std::string passwordPlaceholderText_;
    std::string navigationTitleText_;
    std::string expressCheckoutTitleText_;
    std::string expressCheckoutDescriptionText_;
    std::string accounDetailTitleText_;
    std::string cardInfoTitleText_;
    std::string termsConditionsTitleText_;
    std::string termsConditionsText_;
    std::string privacyPolicyText_;
    std::string termsAndPrivacyFullText_;
    std::string checkoutInfoDescriptionText_;
    std::string checkoutInfoTitleText_;
    std::string okText_;
    std::string continueButtonText_;
    std::string continueAlertButtonText_;
    std::string retryButtonTitle_;
    std::string retryErrorTitle_;
    std::string pinLockText_;
    std::string alertErrorTitle_;
};
