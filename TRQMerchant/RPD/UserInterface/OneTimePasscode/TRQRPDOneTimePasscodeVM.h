// The one-time passcode screen's view model: the second factor after a
// sign-in. It has the wallet send a passcode (again, or through the other
// channel), verifies the typed one, keeps the signed-in wallet and its cards
// on the device, has the user create a PIN when PIN authentication is on and
// asked for, and opens the next screen: add card after a sign-in again to
// add a card (flow type 1), select payment otherwise.
//
// After a verified passcode, in this order: the SDK context's cards, the
// remembered wallet and its stored cards; for a new sign-in (flow type 0)
// the long-lived token goes, the instance id is the express context's and
// starts a new settings record, and the legal-content locale is the
// registered one; then, for every flow, the masked recipient of the last
// send with its channel. Only then the PIN screen or the next screen.
//
// The secure token and the instance id come from the sign-in, in memory
// only. The two passcode operations go to the endpoints the sign-in reply
// named, and only when they are https (the service client refuses anything
// else, failing locally with nothing sent). No passcode, PIN or token is
// logged.
//
// Continue is taken once at a time: a verification asked for while one runs
// (or after one succeeded) is ignored, so the wallet is never stored or the
// next screen opened twice.
//
// Thread safety: main thread only, like the screen. Wallet replies arrive on
// the HTTP client's queue and hop to the main queue before they touch the
// SDK context, the stores or the view model; every callback runs on the
// main queue. The wallet's callbacks hold the view model without owning it.
// shouldKeepInNavigationStack() may be read from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDBaseVM.h"
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInVM.h"
#include "TRVCore/ServiceInfrastructure/Models/TRVServiceError.h"

class TRQRPDPaymentCardBrandInfo;
class TRQRPDPinOperationVM;
class TRQRPDRegisterPinRequest;
class TRQRPDRegisterPinResponse;
class TRQRPDSendOTPRequest;
class TRQRPDSendOTPResponse;
class TRQRPDVerifyOTPRequest;

class TRQRPDOneTimePasscodeVM : public TRQRPDBaseVM {
public:
    using Message = std::optional<std::string>;
    using Cards = std::vector<std::shared_ptr<TRQRPDPaymentCardBrandInfo>>;
    using SuccessBlock = std::function<void()>;
    using FailureBlock = std::function<void(const TRVServiceError& error)>;
    using SendSuccessBlock = std::function<void(const std::shared_ptr<const TRQRPDSendOTPResponse>& reply)>;
    using RegisterPinSuccessBlock = std::function<void(const std::shared_ptr<const TRQRPDRegisterPinResponse>& reply)>;

    // What add card (screen 9) is opened for: a sign-in again to add a card
    // (add-card flow type 0) with the secure token of that sign-in.
    struct AddCardHandOver {
        std::int64_t addCardFlowType = 0;
        std::optional<std::string> secureToken;
    };

    // Throws platform::InternalException "Internal Exception": the view
    // model needs the sign-in's values.
    static std::shared_ptr<TRQRPDOneTimePasscodeVM> init();
    // The designated factory: the base set-up, the six values, then the
    // texts.
    static std::shared_ptr<TRQRPDOneTimePasscodeVM> initWithSignInFlowType(
        TRQRPDSignInFlowType signInFlowType, std::optional<std::string> secureToken,
        std::optional<std::string> merchantInstanceId, bool isEmail, std::uint64_t otpLength, bool shouldCreatePin);

    // descriptionText() says the code was e-mailed (or texted) to
    // `maskedRecipient`.
    void changeLabelDescription(bool isEmail, const std::optional<std::string>& maskedRecipient);
    // Any non-empty text; a valid one becomes otpValue().
    bool isValidOTP(const std::optional<std::string>& text, Message& validationErrMessage);

    // --- Wallet operations (callbacks that are given run on the main queue)
    // Sends a passcode over e-mail (`isEmail`) or text message; `resendOTP`
    // asks for a new one. Success: maskedUserName() becomes the reply's
    // recipient, then `success` gets the reply.
    void performSendOTP(bool isEmail, bool resendOTP, SendSuccessBlock success, FailureBlock failure);
    // Verifies otpValue(); on success stores the wallet (see the header
    // comment), opens the PIN screen or the next screen, then `success`.
    // Ignored while a verification runs or after one succeeded.
    void performVerifyOTP(SuccessBlock success, FailureBlock failure);
    // Opens the PIN screen; its PIN is registered and then the next screen
    // opens, a failure goes to registerPINFailureBlock().
    void performCreatePin();
    // Registers `pin` with the wallet.
    void performRegisterPin(const std::string& pin, RegisterPinSuccessBlock success, FailureBlock failure);
    // The passcode screen stays under the PIN screen (screen 12, a create
    // view model held in pinOperationVM()); each PIN it completes with is
    // registered, reaching `success` or `failure`. An absent or empty PIN
    // is not sent.
    void createPinWithSuccess(SuccessBlock success, FailureBlock failure);

    // --- Requests
    std::shared_ptr<TRQRPDSendOTPRequest> setUpSendOtpRequest(bool isEmail, bool resendOTP) const;
    std::shared_ptr<TRQRPDVerifyOTPRequest> setUpVerifyOtpRequest() const;
    std::shared_ptr<TRQRPDRegisterPinRequest> setUpRegisterPinRequestWithPin(const std::string& pin) const;

    // --- Endings
    // The passcode screen leaves the stack at the next push; add card for
    // flow type 1 with an add-card view model of flow type 0 and the secure
    // token (see addCardHandOver()), select payment with the secure token
    // otherwise.
    void showNextResponsiveScreen();
    // Select payment for every flow type.
    void gotoSelectPaymentMethod();
    // What a verified passcode keeps (see the header comment).
    void storeWalletDetailsWithPaymentCards(const std::optional<Cards>& cards);

    // --- State
    TRQRPDSignInFlowType signInFlowType() const { return signInFlowType_; }
    const std::optional<std::string>& secureToken() const { return secureToken_; }
    const std::optional<std::string>& merchantInstanceId() const { return merchantInstanceId_; }
    // The current channel: true e-mail, false text message.
    bool isEmail() const { return isEmail_; }
    void setIsEmail(bool isEmail) { isEmail_ = isEmail; }
    std::uint64_t otpLength() const { return otpLength_; }
    bool shouldCreatePin() const { return shouldCreatePin_; }
    const std::optional<std::string>& otpValue() const { return otpValue_; }
    const std::optional<std::string>& maskedUserName() const { return maskedUserName_; }
    // The PIN screen's view model while a PIN is being created.
    const std::shared_ptr<TRQRPDPinOperationVM>& pinOperationVM() const { return pinOperationVM_; }
    const FailureBlock& registerPINFailureBlock() const { return registerPINFailureBlock_; }
    void setRegisterPINFailureBlock(FailureBlock block) { registerPINFailureBlock_ = std::move(block); }
    // The screen's keepInNavigationStack(): false at creation, true while
    // the PIN screen is above it, false again once the next screen opens.
    bool shouldKeepInNavigationStack() const { return shouldKeepInNavigationStack_.load(); }
    void setShouldKeepInNavigationStack(bool keep) { shouldKeepInNavigationStack_.store(keep); }
    const std::string& descriptionText() const { return descriptionText_; }
    // What the last opening of add card was for; none before.
    const std::optional<AddCardHandOver>& addCardHandOver() const { return addCardHandOver_; }
    // Whether a verification runs or has succeeded.
    bool isVerificationTaken() const { return verificationTaken_; }

    // --- Texts, looked up once at creation
    const std::string& navigationTitleText() const { return texts_.navigationTitleText; }
    const std::string& continueButtonText() const { return texts_.continueButtonText; }
    const std::string& textMeAgainButtonText() const { return texts_.textMeAgainButtonText; }
    const std::string& emailMeAgainButtonText() const { return texts_.emailMeAgainButtonText; }
    const std::string& textMeInsteadButtonText() const { return texts_.textMeInsteadButtonText; }
    const std::string& emailMeInsteadButtonText() const { return texts_.emailMeInsteadButtonText; }
    const std::string& otpTextFieldPlaceholderText() const { return texts_.otpTextFieldPlaceholderText; }
    const std::string& maxAttamptText() const { return texts_.maxAttamptText; }
    const std::string& titleText() const { return texts_.titleText; }
    const std::string& otpAttemptLimitAlertTitleText() const { return texts_.otpAttemptLimitAlertTitleText; }
    const std::string& retryButtonTitle() const { return texts_.retryButtonTitle; }
    const std::string& pinLockText() const { return texts_.pinLockText; }
    const std::string& retryErrorTitle() const { return texts_.retryErrorTitle; }
    const std::string& okAlertButtonText() const { return texts_.okAlertButtonText; }
    const std::string& alertErrorTitle() const { return texts_.alertErrorTitle; }

protected:
    friend class TRQRPDBaseVM;
    TRQRPDOneTimePasscodeVM(TRQRPDSignInFlowType signInFlowType, std::optional<std::string> secureToken,
                            std::optional<std::string> merchantInstanceId, bool isEmail, std::uint64_t otpLength,
                            bool shouldCreatePin);

    // Loads the texts.
    void performDefaultInitialization() override;

private:
    struct Texts {
        std::string navigationTitleText;
        std::string continueButtonText;
        std::string textMeAgainButtonText;
        std::string emailMeAgainButtonText;
        std::string textMeInsteadButtonText;
        std::string emailMeInsteadButtonText;
        std::string otpTextFieldPlaceholderText;
        std::string maxAttamptText;
        std::string titleText;
        std::string otpAttemptLimitAlertTitleText;
        std::string retryButtonTitle;
        std::string pinLockText;
        std::string retryErrorTitle;
        std::string okAlertButtonText;
        std::string alertErrorTitle;
    };

    std::weak_ptr<TRQRPDOneTimePasscodeVM> weakSelf();
    // A verified passcode's work on the main queue, in order.
    void handleVerifiedPasscode(const std::optional<Cards>& cards, const SuccessBlock& success);

    TRQRPDSignInFlowType signInFlowType_;
    std::optional<std::string> secureToken_;
    std::optional<std::string> merchantInstanceId_;
    bool isEmail_;
    std::uint64_t otpLength_;
    bool shouldCreatePin_;
    std::optional<std::string> otpValue_;
    std::optional<std::string> maskedUserName_;
    std::shared_ptr<TRQRPDPinOperationVM> pinOperationVM_;
    FailureBlock registerPINFailureBlock_;
    std::atomic<bool> shouldKeepInNavigationStack_{false};
    std::string descriptionText_;
    std::optional<AddCardHandOver> addCardHandOver_;
    bool verificationTaken_ = false;
    Texts texts_;
};
