/*
 * Takes a sign-in from sending a passcode to opening the next screen by chaining wallet calls.
 * Requests are built from the view model's fields and a snapshot of the service context; replies
 * hop to the main queue holding the view model weakly, so one that arrives after it is gone does
 * nothing. A send records the masked recipient and isValidOTP() records the passcode; verification
 * sends the passcode, and the store step saves the recipient, so both must come first. A verified
 * sign-in is stored before anything opens, because PIN registration reads the instance id back
 * from the service context. The flag verificationTaken_ keeps this path from being entered twice.
 */
#include "TRQMerchant/RPD/UserInterface/OneTimePasscode/TRQRPDOneTimePasscodeVM.h"

#include "TRQMerchant/RPD/Model/TRQRPDPaymentCardBrandInfo.h"
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/Model/TRQRPDWallet.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentManager.h"
#include "TRQMerchant/RPD/RPDService/OTP/TRQRPDSendOTPRequest.h"
#include "TRQMerchant/RPD/RPDService/OTP/TRQRPDSendOTPResponse.h"
#include "TRQMerchant/RPD/RPDService/OTP/TRQRPDVerifyOTPRequest.h"
#include "TRQMerchant/RPD/RPDService/OTP/TRQRPDVerifyOTPResponse.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDRegisterPinRequest.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDRegisterPinResponse.h"
#include "TRQMerchant/RPD/RPDService/TRQRPDServicesProtocol.h"
#include "TRQMerchant/RPD/UserInterface/AddCard/TRQRPDAddCardVM.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDFlowCoordinator.h"
#include "TRQMerchant/RPD/UserInterface/OneTimePasscode/TRQRPDOneTimePasscodeConstants.h"
#include "TRQMerchant/RPD/UserInterface/PinOperation/TRQRPDPinOperationVM.h"
#include "TRQMerchant/RPD/UserInterface/SelectPayment/TRQRPDSelectPaymentFeatureVM.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"
#include "TRQMerchant/RPD/Validation/TRQRPDFieldValidation.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "TRVCore/Internationalization/TRVLocaleProvider.h"
#include "TRVCore/Logger/RemoteLog.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/InternalException.h"
#include "platform/foundation/Text.h"

namespace {

constexpr const char* kLogTag = "TRQRPDOneTimePasscodeVM";

// Without a locale provider the key itself is returned, so a label shows a recognisable name
// instead of staying blank.
std::string providerText(const char* key) {
    const auto provider = TRQMerchantSDKContext::context().localeProvider();
    return provider ? provider->localizedStringForKey(key) : std::string(key);
}

// Shaped like a wallet error, so a missing service client reaches the caller through the same
// failure block as a refused call.
TRVServiceError internalFailure() {
    TRVServiceError error;
    error.type = TRVServiceErrorType::TRVServiceErrorTypeConnectivity;
    error.code = kTRVServiceErrorCodeInternalFailure;
    error.message = TRQUtils::localizedStringForKey("sdk_err_internal_failure");
    return error;
}

// No remembered wallet gives nullopt, which leaves the request's wallet id unset rather than
// empty.
std::optional<std::string> walletIdOf(const TRQRPDServiceContext::Snapshot& context) {
    return context.wallet ? std::optional(context.wallet->walletId()) : std::nullopt;
}

// The passcode operations take the language alone ("en"), not the locale.
std::optional<std::string> languageCodeOf(const TRQRPDServiceContext::Snapshot& context) {
    if (!context.preferredLocale) {
        return std::nullopt;
    }
    const std::string code = context.preferredLocale->languageCode();
    // An empty language code is turned into nullopt, so requests see "no locale" and "locale
    // without a language" as the same case.
    return code.empty() ? std::nullopt : std::optional(code);
}

// A failure reported to the caller later on the main queue, as a reply would be.
void failLater(TRQRPDOneTimePasscodeVM::FailureBlock failure, TRVServiceError error) {
    // Deferring lets the caller finish its own work after the perform call before the failure
    // arrives. The block owns copies of both values because the caller's frame is gone by then.
    // Unlike the wallet replies, it does not check that the view model still exists.
    platform::dispatchAsyncMain([failure = std::move(failure), error = std::move(error)] {
        if (failure) {
            failure(error);
        }
    });
}

}  // namespace

// --- Construction

std::shared_ptr<TRQRPDOneTimePasscodeVM> TRQRPDOneTimePasscodeVM::init() {
    throw platform::InternalException("Internal Exception",
                                      "Use initWithSignInFlowType(signInFlowType, secureToken, merchantInstanceId, "
                                      "isEmail, otpLength, shouldCreatePin) to make a TRQRPDOneTimePasscodeVM");
}

std::shared_ptr<TRQRPDOneTimePasscodeVM> TRQRPDOneTimePasscodeVM::initWithSignInFlowType(
    TRQRPDSignInFlowType signInFlowType, std::optional<std::string> secureToken,
    std::optional<std::string> merchantInstanceId, bool isEmail, std::uint64_t otpLength, bool shouldCreatePin) {
    // The constructor is protected and the base is a friend, so creation goes through the base's
    // make. The object has to be owned by a shared_ptr, since weakSelf() depends on it.
    return make<TRQRPDOneTimePasscodeVM>(signInFlowType, std::move(secureToken), std::move(merchantInstanceId), isEmail,
                                         otpLength, shouldCreatePin);
}

// Sets the sign-in's values only; the texts are still empty here and are filled by
// performDefaultInitialization().
TRQRPDOneTimePasscodeVM::TRQRPDOneTimePasscodeVM(TRQRPDSignInFlowType signInFlowType,
                                                 std::optional<std::string> secureToken,
                                                 std::optional<std::string> merchantInstanceId, bool isEmail,
                                                 std::uint64_t otpLength, bool shouldCreatePin)
    : signInFlowType_(signInFlowType),
      secureToken_(std::move(secureToken)),
      merchantInstanceId_(std::move(merchantInstanceId)),
      isEmail_(isEmail),
      otpLength_(otpLength),
      shouldCreatePin_(shouldCreatePin) {}

// Member pointers to private fields are formed inside a member.
void TRQRPDOneTimePasscodeVM::performDefaultInitialization() {
    // One row ties a text key to the field that receives it, so a new text needs a field in Texts
    // and a row here.
    struct Entry {
        const char* key;
        std::string Texts::*field;
        bool bundleFallback;  // TRQUtils: the bundle's table when the provider has no text
    };
    // Built once and shared by all instances: the rows hold keys and member pointers, no looked-up
    // text, so a view model created later still gets texts from the provider of that moment.
    static const Entry kTexts[] = {
        {"trq_rpd_otp_title", &Texts::navigationTitleText, false},
        {"trq_rpd_continue_btn_title", &Texts::continueButtonText, false},
        {"trq_rpd_otp_btn_text_me_again", &Texts::textMeAgainButtonText, false},
        {"trq_rpd_otp_btn_email_me_again", &Texts::emailMeAgainButtonText, false},
        {"trq_rpd_otp_btn_text_me_instead", &Texts::textMeInsteadButtonText, false},
        {"trq_rpd_otp_btn_email_me_instead", &Texts::emailMeInsteadButtonText, false},
        {"trq_rpd_otp_textfield_placeholder", &Texts::otpTextFieldPlaceholderText, false},
        {"trq_rpd_otp_attempts_ui_message", &Texts::maxAttamptText, false},
        {"trq_rpd_otp_heading_title", &Texts::titleText, false},
        {"trq_rpd_otp_attempts_limit_title", &Texts::otpAttemptLimitAlertTitleText, false},
        {"trq_rpd_pin_retry", &Texts::retryButtonTitle, true},
        {"trq_rpd_pin_lock", &Texts::pinLockText, true},
        {"trq_rpd_pin_retry_title", &Texts::retryErrorTitle, true},
        {"trq_rpd_btn_alert_ok", &Texts::okAlertButtonText, false},
        {"trq_rpd_alert_error_title", &Texts::alertErrorTitle, false},
    };
    for (const auto& [key, field, bundleFallback] : kTexts) {
        // For example, "trq_rpd_otp_title" has false and is read from the provider into
        // navigationTitleText, while "trq_rpd_pin_lock" has true and goes through TRQUtils into
        // pinLockText.
        texts_.*field = bundleFallback ? TRQUtils::localizedStringForKey(key) : providerText(key);
    }
}

// The base's shared pointer is cast down so callbacks can reach this class's members. It cannot be
// used during construction, when no shared_ptr owns the object yet.
std::weak_ptr<TRQRPDOneTimePasscodeVM> TRQRPDOneTimePasscodeVM::weakSelf() {
    return std::static_pointer_cast<TRQRPDOneTimePasscodeVM>(shared_from_this());
}

// The channel phrase is passed first and the recipient second, and this order has to match the
// placeholders in the text. A missing recipient is filled in as an empty string.
void TRQRPDOneTimePasscodeVM::changeLabelDescription(bool isEmail, const std::optional<std::string>& maskedRecipient) {
    // A downloaded text: only its "%@" are filled.
    descriptionText_ = platform::text::formatObjectPlaceholders(
        providerText("trq_rpd_otp_description_for_phone_or_email"),
        {providerText(isEmail ? "trq_rpd_otp_emailed" : "trq_rpd_otp_texted"), maskedRecipient.value_or("")});
}

bool TRQRPDOneTimePasscodeVM::isValidOTP(const std::optional<std::string>& text, Message& validationErrMessage) {
    const bool valid =
        TRQRPDFieldValidation::isValidOTP(text, static_cast<std::int64_t>(otpLength_), validationErrMessage);
    if (valid) {
        // Written only when the check passes. If "1234" was accepted and an empty text is then
        // rejected, otpValue_ is still "1234", so a caller must stop on false and not go on to
        // verify.
        otpValue_ = text;
    }
    return valid;
}

// --- Sending

std::shared_ptr<TRQRPDSendOTPRequest> TRQRPDOneTimePasscodeVM::setUpSendOtpRequest(bool isEmail, bool resendOTP) const {
    // One snapshot serves the whole request, so the wallet id and the language come from the same
    // state of the context.
    const auto context = TRQRPDServiceContext::context().snapshot();
    auto request = std::make_shared<TRQRPDSendOTPRequest>();
    request->merchantAppInstanceId = merchantInstanceId_;
    request->secureToken = secureToken_;
    request->walletId = walletIdOf(context);
    request->resendOtp = resendOTP;
    // The channel follows the argument, not isEmail_. The store step later saves isEmail_ beside
    // the recipient, so whoever switches channel must also call setIsEmail().
    request->channel = std::string(isEmail ? kTRQRPDOTPChannelEmail : kTRQRPDOTPChannelSMS);
    request->preferredLanguage = languageCodeOf(context);
    return request;
}

void TRQRPDOneTimePasscodeVM::performSendOTP(bool isEmail, bool resendOTP, SendSuccessBlock success,
                                             FailureBlock failure) {
    const auto services = serviceCoordinator();
    if (!services) {
        RemoteErrorLog(kLogTag, "sendOTP", "no wallet service client; nothing sent");
        failLater(std::move(failure), internalFailure());
        return;
    }
    services->sendOTP(
        setUpSendOtpRequest(isEmail, resendOTP),
        [weak = weakSelf(), success = std::move(success)](std::shared_ptr<const TRQRPDSendOTPResponse> reply) {
            platform::dispatchAsyncMain([weak, success, reply = std::move(reply)] {
                const auto viewModel = weak.lock();
                if (!viewModel || !success) {
                    return;
                }
                // Set before the success block runs, so that block can already read
                // maskedUserName(). A null reply clears the previous recipient.
                viewModel->maskedUserName_ = reply ? reply->maskedRecipient : std::nullopt;
                success(reply);
            });
        },
        [weak = weakSelf(), failure = std::move(failure)](const TRVServiceError& error) {
            // The error is copied into the block because the reference is only good for the
            // duration of the client's callback.
            platform::dispatchAsyncMain([weak, failure, error] {
                if (weak.lock() && failure) {
                    failure(error);
                }
            });
        });
}

// --- Verifying

std::shared_ptr<TRQRPDVerifyOTPRequest> TRQRPDOneTimePasscodeVM::setUpVerifyOtpRequest() const {
    const auto context = TRQRPDServiceContext::context().snapshot();
    auto request = std::make_shared<TRQRPDVerifyOTPRequest>();
    request->otpValue = otpValue_;
    request->merchantCheckoutIdentifier = context.merchantCheckoutId;
    // Taken from the sign-in and not from the context: for a new sign-in the context receives this
    // id only after the passcode has been verified.
    request->merchantAppInstanceId = merchantInstanceId_;
    request->secureToken = secureToken_;
    request->walletId = walletIdOf(context);
    request->preferredLanguage = languageCodeOf(context);
    return request;
}

void TRQRPDOneTimePasscodeVM::performVerifyOTP(SuccessBlock success, FailureBlock failure) {
    // An ignored call runs neither block, so a caller must not wait for one to end a busy state.
    if (verificationTaken_) {
        RemoteWarnLog(kLogTag, "verifyOTP", "a verification runs or succeeded; this one is ignored");
        return;
    }
    const auto services = serviceCoordinator();
    // Checked before the flag is set, so a missing client does not block a later attempt.
    if (!services) {
        RemoteErrorLog(kLogTag, "verifyOTP", "no wallet service client; nothing sent");
        failLater(std::move(failure), internalFailure());
        return;
    }
    // Set before the request leaves, which closes the gap between a first tap and its reply. A
    // plain bool is enough because it is read and written on the main thread.
    verificationTaken_ = true;
    services->verifyOTP(
        setUpVerifyOtpRequest(),
        [weak = weakSelf(), success = std::move(success)](std::shared_ptr<const TRQRPDVerifyOTPResponse> reply) {
            // The stores, the SDK context and the next screen are touched
            // on the main queue only.
            platform::dispatchAsyncMain([weak, success, reply = std::move(reply)] {
                if (const auto viewModel = weak.lock()) {
                    // The flag stays set from here on, as success ends this view model's
                    // verifying. A null reply is handled as a verification that brought no cards.
                    viewModel->handleVerifiedPasscode(reply ? reply->paymentCardsDetails : std::nullopt, success);
                }
            });
        },
        [weak = weakSelf(), failure = std::move(failure)](const TRVServiceError& error) {
            platform::dispatchAsyncMain([weak, failure, error] {
                const auto viewModel = weak.lock();
                if (!viewModel) {
                    return;
                }
                // Cleared before the failure block runs, so the block may start another
                // verification at once.
                viewModel->verificationTaken_ = false;
                if (failure) {
                    failure(error);
                }
            });
        });
}

void TRQRPDOneTimePasscodeVM::handleVerifiedPasscode(const std::optional<Cards>& cards, const SuccessBlock& success) {
    // Must precede both branches: the PIN request reads the instance id that this step puts into
    // the service context.
    storeWalletDetailsWithPaymentCards(cards);
    // Both conditions are needed. With PIN authentication on but shouldCreatePin_ false, for
    // instance, the next screen opens directly.
    if (isPinAuthenticationEnabled() && shouldCreatePin_) {
        performCreatePin();
    } else {
        showNextResponsiveScreen();
    }
    // After the next screen was asked for: the screen's reset follows it.
    if (success) {
        success();
    }
}

void TRQRPDOneTimePasscodeVM::storeWalletDetailsWithPaymentCards(const std::optional<Cards>& cards) {
    // The cards go into the SDK context first, because the store step after it takes no arguments
    // and so has to find its data already in place.
    TRQMerchantSDKContext::context().setPaymentCards(cards);
    storeCardsAndWalletDetails();
    // A sign-in again to add a card skips this block, keeping the device's biometric token,
    // instance id and registered locale, and goes straight to the masked recipient.
    if (signInFlowType_ == TRQRPDSignInFlowType::newSignIn) {
        TRQRPDUtils::deleteBiometricTokenData();
        TRQRPDServiceContext::context().setMerchantInstanceId(merchantInstanceId_);
        // Starts a new settings record, so it goes before the other settings.
        TRQRPDUtils::persistMerchantInstanceId(merchantInstanceId_);
        TRQRPDUtils::persistUserRegisteredLocale(TRQRPDLegalContentManager::sharedManager().legalContentLocale());
    }
    // Comes last so that it lands in the record a new sign-in has just started. It is nullopt when
    // no send has succeeded.
    TRQRPDUtils::persistMaskedUserName(maskedUserName_, isEmail_);
}

// --- PIN creation

void TRQRPDOneTimePasscodeVM::performCreatePin() {
    createPinWithSuccess(
        [weak = weakSelf()] {
            if (const auto viewModel = weak.lock()) {
                // The PIN view model is released only once the wallet has accepted the PIN. After
                // a failure it is kept, so the PIN screen can complete again with another PIN.
                viewModel->pinOperationVM_ = nullptr;
                // Recorded after the wallet's acceptance, so the device does not claim a PIN that
                // was never registered.
                TRQRPDUtils::persistIsPinCreated(true);
                viewModel->showNextResponsiveScreen();
            }
        },
        [weak = weakSelf()](const TRVServiceError& error) {
            const auto viewModel = weak.lock();
            if (viewModel && viewModel->registerPINFailureBlock_) {
                // The error is handed on and nothing else changes: no next screen opens, and the
                // handler decides between a retry and leaving.
                viewModel->registerPINFailureBlock_(error);
            }
        });
}

void TRQRPDOneTimePasscodeVM::createPinWithSuccess(SuccessBlock success, FailureBlock failure) {
    // Set before the PIN screen is pushed, since the flag decides whether the passcode screen
    // stays beneath it.
    setShouldKeepInNavigationStack(true);
    // The PIN view model is this one's; its completion holds this one weakly.
    pinOperationVM_ = TRQRPDPinOperationVM::initWithPinOperationType(
        TRQRPDPinOperationType::create, [weak = weakSelf(), success = std::move(success), failure = std::move(failure)](
                                            const std::optional<std::string>& pin, TRQRPDPinOperationAction) {
            const auto viewModel = weak.lock();
            if (!viewModel) {
                return;
            }
            if (!pin || pin->empty()) {
                RemoteWarnLog(kLogTag, "createPin", "the PIN screen completed without a PIN; nothing registered");
                return;
            }
            // This can run several times, once for each completed PIN, so the blocks are copied
            // rather than moved. The success block is called without a check and must not be
            // empty.
            viewModel->performRegisterPin(
                *pin, [success](const std::shared_ptr<const TRQRPDRegisterPinResponse>&) { success(); }, failure);
        });
    // Given before the screen is shown, so the PIN view model has its coordinator from the start.
    pinOperationVM_->setFlowCoordinator(flowCoordinator());
    if (const auto& coordinator = flowCoordinator()) {
        coordinator->showScreen(static_cast<std::int64_t>(TRQRPDScreenType::pin), pinOperationVM_);
    }
}

std::shared_ptr<TRQRPDRegisterPinRequest> TRQRPDOneTimePasscodeVM::setUpRegisterPinRequestWithPin(
    const std::string& pin) const {
    const auto context = TRQRPDServiceContext::context().snapshot();
    auto request = std::make_shared<TRQRPDRegisterPinRequest>();
    request->pin = pin;
    request->secureToken = secureToken_;
    request->walletId = walletIdOf(context);
    // Read from the context, unlike the passcode requests. For a new sign-in the store step has
    // put the sign-in's id there by now.
    request->merchantAppInstanceId = context.merchantInstanceId;
    return request;
}

// The PIN goes into the request and is not kept in a field here, so another attempt needs it
// passed in again.
void TRQRPDOneTimePasscodeVM::performRegisterPin(const std::string& pin, RegisterPinSuccessBlock success,
                                                 FailureBlock failure) {
    const auto services = serviceCoordinator();
    if (!services) {
        RemoteErrorLog(kLogTag, "registerPin", "no wallet service client; nothing sent");
        failLater(std::move(failure), internalFailure());
        return;
    }
    services->registerPin(
        setUpRegisterPinRequestWithPin(pin),
        [weak = weakSelf(), success = std::move(success)](std::shared_ptr<const TRQRPDRegisterPinResponse> reply) {
            platform::dispatchAsyncMain([weak, success, reply = std::move(reply)] {
                if (weak.lock() && success) {
                    success(reply);
                }
            });
        },
        [weak = weakSelf(), failure = std::move(failure)](const TRVServiceError& error) {
            platform::dispatchAsyncMain([weak, failure, error] {
                if (weak.lock() && failure) {
                    failure(error);
                }
            });
        });
}

// --- Endings

void TRQRPDOneTimePasscodeVM::showNextResponsiveScreen() {
    // Only signInToAddCard goes on to add card; a new sign-in, for example, leaves for select
    // payment here.
    if (signInFlowType_ != TRQRPDSignInFlowType::signInToAddCard) {
        gotoSelectPaymentMethod();
        return;
    }
    // Cleared before the push, undoing what createPinWithSuccess() set, so the passcode screen
    // does not remain under the new one.
    setShouldKeepInNavigationStack(false);
    // Recorded even when no coordinator is there to show the screen. The 0 is the add-card flow
    // type for signing in again.
    addCardHandOver_ = AddCardHandOver{0, secureToken_};
    // Without the sign-in's token the card could not be added.
    auto addCard = TRQRPDAddCardVM::initWithAddCardFlowType(TRQRPDAddCardFlowType::signInAgain, secureToken_);
    if (const auto& coordinator = flowCoordinator()) {
        coordinator->showScreen(static_cast<std::int64_t>(TRQRPDScreenType::addCard), std::move(addCard));
    }
}

void TRQRPDOneTimePasscodeVM::gotoSelectPaymentMethod() {
    // The passcode screen (and the PIN screen) leave at the push.
    setShouldKeepInNavigationStack(false);
    // The factory takes a plain string, so an absent token is passed as an empty one.
    auto selectPayment = TRQRPDSelectPaymentFeatureVM::initWithSecureToken(secureToken_.value_or(""));
    if (const auto& coordinator = flowCoordinator()) {
        coordinator->showScreen(static_cast<std::int64_t>(TRQRPDScreenType::selectPayment), std::move(selectPayment));
    }
}
