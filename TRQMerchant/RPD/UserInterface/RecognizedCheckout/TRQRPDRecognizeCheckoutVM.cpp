/*
 * Runs the checkout of a wallet user who is already known to the app: it picks a stored card,
 * takes a password, PIN or biometric token, and sends the payment to the wallet service. A
 * password checkout passes from its reply through saving the biometric token and a check of the
 * legal terms, then goes to a 3-D Secure page or straight to the merchant's checkout. When terms
 * must be accepted first, the flow stops with the reply's secure token kept, and that token pays
 * for the later token checkout. One running flag covers both kinds of checkout, so they cannot
 * overlap. Checkout and sign-in replies hop to the main queue and hold the view model weakly.
 * Cards must be fetched before a request is built, because the request names the selected card.
 */
#include "TRQMerchant/RPD/UserInterface/RecognizedCheckout/TRQRPDRecognizeCheckoutVM.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <utility>

#include "TRQMerchant/Analytics/TRQOmnitureManager.h"
#include "TRQMerchant/Checkout/Models/TRQAmount.h"
#include "TRQMerchant/Checkout/Models/TRQCheckoutRequest.h"
#include "TRQMerchant/Checkout/TRQCheckout.h"
#include "TRQMerchant/Checkout/TRQCheckoutDelegate.h"
#include "TRQMerchant/Initialization/TRQConfiguration.h"
#include "TRQMerchant/RPD/Constants/TRQRPDServiceConstants.h"
#include "TRQMerchant/RPD/Model/TRQRPDAEMDetails.h"
#include "TRQMerchant/RPD/Model/TRQRPDAmount.h"
#include "TRQMerchant/RPD/Model/TRQRPDPairingIntegration.h"
#include "TRQMerchant/RPD/Model/TRQRPDPaymentCardBrandInfo.h"
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/RPDService/Checkout/TRQRPDCheckoutWithPasswordRequest.h"
#include "TRQMerchant/RPD/RPDService/Checkout/TRQRPDCheckoutWithPasswordResponse.h"
#include "TRQMerchant/RPD/RPDService/Checkout/TRQRPDCheckoutWithTokenRequest.h"
#include "TRQMerchant/RPD/RPDService/Checkout/TRQRPDCheckoutWithTokenResponse.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentManager.h"
#include "TRQMerchant/RPD/RPDService/SignIn/TRQRPDAgreementVersionDataInfo.h"
#include "TRQMerchant/RPD/RPDService/SignIn/TRQRPDLegalDocInfo.h"
#include "TRQMerchant/RPD/RPDService/SignIn/TRQRPDSignInWithPinRequest.h"
#include "TRQMerchant/RPD/RPDService/SignIn/TRQRPDSignInWithPinResponse.h"
#include "TRQMerchant/RPD/RPDService/SignIn/TRQRPDStepUpInfo.h"
#include "TRQMerchant/RPD/RPDService/TRQRPDServicesProtocol.h"
#include "TRQMerchant/RPD/Security/TRQBiometricRouter.h"
#include "TRQMerchant/RPD/Security/TRQRPDBiometricEnrolment.h"
#include "TRQMerchant/RPD/Security/TRQRPDTokenManager.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDFlowCoordinator.h"
#include "TRQMerchant/RPD/UserInterface/LegalContent/TRQRPDLegalContentVM.h"
#include "TRQMerchant/RPD/UserInterface/OneTimePasscode/TRQRPDOneTimePasscodeFeatureVM.h"
#include "TRQMerchant/RPD/UserInterface/PinOperation/TRQRPDPinOperationConstants.h"
#include "TRQMerchant/RPD/UserInterface/RecognizedCheckout/TRQRPDRecognizeCheckoutConstants.h"
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInFeatureVM.h"
#include "TRQMerchant/RPD/UserInterface/ThreeDS/TRQRPD3DSVerificationVM.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"
#include "TRQMerchant/RPD/Validation/TRQRPDFieldValidation.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/SupportingComponents/Persistence/TRQPaymentCardStore.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQConstants.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "TRVCore/Analytics/TRVAnalyticsManager.h"
#include "TRVCore/Logger/RemoteLog.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/URL.h"

namespace {

constexpr const char* kLogTag = "TRQRPDRecognizeCheckoutVM";

// Member of a failed checkout's additional data under which the wallet sends an array of card
// objects.
constexpr const char* kPaymentCardDataKey = "paymentCardData";
constexpr const char* kUsePinKey = "trq_rpd_checkout_use_pin";
constexpr const char* kUsePasswordKey = "trq_rpd_checkout_use_password";
constexpr const char* kConfirmKey = "trq_rpd_recognize_flow_btn_confirm_text";
constexpr const char* kConfirmFaceIdKey = "trq_rpd_recognize_flow_btn_confirm_with_faceid_text";
constexpr const char* kConfirmTouchIdKey = "trq_rpd_recognize_flow_btn_confirm_with_touchid_text";
constexpr const char* kInternalFailureKey = "sdk_err_internal_failure";

std::string providerText(std::string_view key) { return TRQUtils::localeProviderText(key); }

// A missing text and a present but zero-length one count the same, so callers need one test before
// using a wallet field.
bool isEmpty(const std::optional<std::string>& text) { return !text || text->empty(); }

// Wallet pages are opened, and wallet addresses called, only over https.
bool isHttpsURL(const std::optional<std::string>& text) {
    if (isEmpty(text)) {
        return false;
    }
    // An address without a host is refused as well, so a text that merely starts with the right
    // scheme does not pass.
    const auto url = platform::URL::fromString(*text);
    if (!url || !url->host() || url->host()->empty()) {
        return false;
    }
    std::string scheme = url->scheme();
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme == "https";
}

std::optional<std::string> localeIdentifier(const std::optional<platform::Locale>& locale) {
    return locale ? std::optional(locale->identifier()) : std::nullopt;
}

// Reports the legal versions and locale that the shared legal content manager holds at this
// moment, so a later fetch does not change a request already built.
std::shared_ptr<TRQRPDAEMDetails> aemDetails() {
    auto& legal = TRQRPDLegalContentManager::sharedManager();
    auto details = std::make_shared<TRQRPDAEMDetails>();
    details->aemPrivacyPolicyVersion = legal.privacyPolicyVersion();
    details->aemTnCVersion = legal.termsOfUseVersion();
    details->aemLocale = localeIdentifier(legal.legalContentLocale());
    return details;
}

// The merchant's running checkout request (that of the current checkout
// controller's strategy); null when none runs.
std::shared_ptr<TRQCheckoutRequest> runningCheckoutRequest() {
    const auto checkout = TRQMerchantSDKContext::context().checkout();
    const auto strategy = checkout ? checkout->checkoutStrategy() : nullptr;
    return strategy ? strategy->checkoutRequest() : nullptr;
}

// The cart, the amount and the card of the checkout.
template <class Details>
std::shared_ptr<Details> transactionDetails(const std::shared_ptr<TRQCheckoutRequest>& request,
                                            const std::shared_ptr<TRQRPDPaymentCardBrandInfo>& card) {
    // A template because the password and token requests each have their own details class with
    // the same members. Without a running request or a selected card the matching fields stay
    // empty, but an amount object is still attached.
    auto details = std::make_shared<Details>();
    auto amount = std::make_shared<TRQRPDAmount>();
    const auto merchantAmount = request ? request->amount : nullptr;
    details->cartId = request ? request->cartId : std::nullopt;
    amount->currency = merchantAmount ? merchantAmount->currencyCode() : std::nullopt;
    amount->total = merchantAmount ? merchantAmount->total() : std::nullopt;
    details->setAmount(amount);
    details->cardId = card ? card->cardId : std::nullopt;
    return details;
}

std::optional<std::string> currencyNumberOf(const std::shared_ptr<TRQCheckoutRequest>& request) {
    return request && request->amount ? request->amount->currencyNumber() : std::nullopt;
}

// A passcode length as the wallet writes it: leading blanks, then digits;
// anything else is no length (0).
std::int64_t passcodeLength(const std::optional<std::string>& text) {
    if (!text) {
        return 0;
    }
    // Skipped by hand because std::from_chars, unlike strtol, does not accept leading white space.
    // A text of blanks alone ends here as 0.
    const auto start = text->find_first_not_of(" \t");
    if (start == std::string::npos) {
        return 0;
    }
    // Parsing stops at the first character that is not a digit, so " 6" and "6 digits" both give
    // 6. A plus sign is not accepted by std::from_chars, so "+6" gives 0.
    std::int64_t length = 0;
    const auto [end, error] = std::from_chars(text->data() + start, text->data() + text->size(), length);
    // A number too large for 64 bits sets the error and gives 0, and "-4" parses but is turned
    // into 0 by the range test. The result is therefore never negative.
    return error == std::errc() && length > 0 ? length : 0;
}

}  // namespace

// Takes the error of an earlier 3-D Secure attempt, if there was one, so that the new screen can
// show it through retrieve3DSfailureError.
TRQRPDRecognizeCheckoutVM::TRQRPDRecognizeCheckoutVM(std::optional<platform::Error> failure3DSError)
    : failure3DSError_(std::move(failure3DSError)) {}

// Every asynchronous callback that needs this object starts from this pointer, so a pending reply
// does not keep a closed screen alive. shared_from_this needs an owning shared_ptr and throws
// std::bad_weak_ptr without one, so this must not be called from the constructor. The cast is
// needed because the base class hands out its own type.
std::weak_ptr<TRQRPDRecognizeCheckoutVM> TRQRPDRecognizeCheckoutVM::weakSelf() {
    return std::static_pointer_cast<TRQRPDRecognizeCheckoutVM>(shared_from_this());
}

// Must run before biometrics are used, since it creates the handler that the feature questions and
// the enrolment calls depend on. The texts are read once here, so a change of language needs
// another call.
void TRQRPDRecognizeCheckoutVM::performDefaultInitialization() {
    texts_.navigationTitleText = providerText("trq_rpd_authorize_charges_label");
    texts_.buttonForgotPasswordTitleText = providerText("trq_rpd_signin_btn_forgot_password");
    texts_.alertCancelText = providerText("trq_rpd_btn_cancel");
    texts_.cardDeletedAlertTitleText = providerText("trq_rpd_checkout_card_deleted_error");
    texts_.passwordPlaceholderText = providerText("trq_rpd_recognize_flow_password_placeholder");
    texts_.buttonConfirmTitleText = providerText(kConfirmKey);
    texts_.headingLabelText = providerText("trq_rpd_recognize_flow_text_title");
    texts_.descriptionLabelText = providerText("trq_rpd_recognize_flow_text_description");
    texts_.noCardAlertTitleText = providerText("trq_rpd_no_card_alert_title");
    texts_.noCardAlertDescriptionText = providerText("trq_rpd_no_card_alert_description");
    texts_.notAcceptedCardAlertTitleText = providerText("trq_rpd_card_not_accepted_alert_title");
    texts_.notAcceptedCardAlertDescriptionText = providerText("trq_rpd_card_not_accepted_alert_description");
    texts_.alertOkText = providerText("trq_rpd_no_card_alert_OK");
    texts_.cardExpiredAlertTitleText = providerText("trq_rpd_checkout_card_expired_error");
    texts_.segueIdentifier = kTRQRPDRecognizedCheckoutCardListSegue;
    texts_.expressCheckoutTitleText = providerText("trq_rpd_select_payment_expressCheckout_title");
    texts_.expressCheckoutDescriptionText = providerText("trq_rpd_select_payment_expressCheckout_description");
    texts_.alertYesText = providerText("trq_rpd_yes_btn_title");
    texts_.alertNoText = providerText("trq_rpd_no_btn_title");
    texts_.alertDeclineText = providerText("trq_rpd_terms_and_policy_decline_title");
    texts_.alertAddCardMaxLimitTitle = providerText("trq_rpd_addcard_max_card_limit_title");
    texts_.alertAddCardMaxLimitMessage = providerText("trq_rpd_addcard_max_card_limit_message");
    texts_.alertErrorTitle = providerText("trq_rpd_alert_error_title");
    texts_.okAlertButtonText = providerText("trq_rpd_btn_alert_ok");
    texts_.expiredCardAlertTitleText = providerText("trq_rpd_checkout_card_expired_error");
    texts_.communicationFailureErrorText = providerText("sdk_err_communication_failure");

    // Created once and kept, so a repeated initialization does not swap the handler while an
    // operation still uses it.
    if (!biometricHandler_) {
        biometricHandler_ = std::make_shared<TRQBiometricRouter>();
    }
    // The cancel button of the biometric prompt names the next way to authenticate: the PIN if
    // that feature is on, otherwise the password.
    biometricHandler_->setCancelTitle(isPinAuthenticationEnabled() ? TRQUtils::localizedStringForKey(kUsePinKey)
                                                                   : providerText(kUsePasswordKey));
    // Comes last because it asks the handler for its biometry type and replaces the plain confirm
    // title set above.
    setButtonConfirmText();
}

// --- Feature questions

bool TRQRPDRecognizeCheckoutVM::isBiometricsAvailable() const {
    return biometricHandler_ && biometricHandler_->isBiometricsAvailable();
}

bool TRQRPDRecognizeCheckoutVM::isExpressCheckoutEnabledByMerchant() const {
    return TRQRPDBaseVM::isExpressCheckoutEnabled();
}

// A missing token counts as expired, so callers need a single test to know whether biometrics have
// anything to unlock.
bool TRQRPDRecognizeCheckoutVM::isTokenExpired() const {
    const TRQRPDTokenManager manager;
    return !manager.encryptedToken() || manager.isTokenExpired();
}

// Express checkout switches biometrics off even if the device and the token would allow them. A
// true result also guarantees that the handler exists, which lets callers dereference it.
bool TRQRPDRecognizeCheckoutVM::canUseBiometric() const {
    return isBiometricsAvailable() && !isTokenExpired() && !isExpressCheckoutEnabledByMerchant();
}

// The feature being on is not enough: a user who has not created a PIN yet must not be offered
// one.
bool TRQRPDRecognizeCheckoutVM::canUsePin() const {
    return isPinAuthenticationEnabled() && TRQRPDUtils::retrieveIsPinCreated();
}

// --- Cards

std::optional<TRQRPDRecognizeCheckoutVM::Cards> TRQRPDRecognizeCheckoutVM::cardList() const {
    const auto wallet = TRQRPDServiceContext::context().wallet();
    if (!wallet) {
        return std::nullopt;
    }
    return TRQPaymentCardStore::store().getAllCardsForWallet(wallet->walletId());
}

// Splits the cards into those that can pay and those that are just shown. Both groups keep the
// order of the input, and null entries are dropped.
TRQRPDRecognizeCheckoutVM::SortedCards TRQRPDRecognizeCheckoutVM::sortCardsBasedOnValidity(
    const std::optional<Cards>& cards) {
    SortedCards sorted;
    if (!cards) {
        return sorted;
    }
    for (const auto& card : *cards) {
        if (!card) {
            continue;
        }
        // A card without an id cannot be named in a checkout; one without a
        // brand cannot be accepted. Both are listed, not offered.
        const auto& code = card->networkDetails ? card->networkDetails->code : std::nullopt;
        const bool valid = !card->expired && code && TRQRPDUtils::isCardAccepted(*code) && !isEmpty(card->cardId);
        (valid ? sorted.valid : sorted.invalid).push_back(card);
    }
    return sorted;
}

// Reloads both groups and chooses the selection afresh, so a choice made earlier by the user is
// lost. With no valid card the selection stays null, and a request built then carries no card id.
void TRQRPDRecognizeCheckoutVM::fetchCards() {
    auto sorted = sortCardsBasedOnValidity(cardList());
    validCards_ = std::move(sorted.valid);
    invalidCards_ = std::move(sorted.invalid);
    selectedCard_.reset();
    // The search covers valid cards only, so a preferred card that has expired is not selected and
    // the first valid card takes its place.
    const auto preferred =
        std::find_if(validCards_.begin(), validCards_.end(), [](const auto& card) { return card->isPreferred; });
    if (preferred != validCards_.end()) {
        // Moves the preferred card to the front: A, B (preferred), C becomes B, A, C with B
        // selected. The pointer is copied before the erase, because the iterator no longer refers
        // to that card afterwards.
        auto card = *preferred;
        validCards_.erase(preferred);
        validCards_.insert(validCards_.begin(), card);
        selectedCard_ = std::move(card);
    } else if (!validCards_.empty()) {
        selectedCard_ = validCards_.front();
    }
}

bool TRQRPDRecognizeCheckoutVM::isValidPassword(
    const std::optional<std::string>& password,
    const std::shared_ptr<const TRQRPDWalletResponsePasswordPolicyModel>& policy,
    std::optional<std::string>& validationErrMessage) {
    return TRQRPDFieldValidation::isValidPassword(password, policy, validationErrMessage);
}

// A user who stepped back out of the 3-D Secure page has not met a failure, so that code yields no
// error. Reading does not clear the stored error, so repeated calls give the same answer.
std::optional<platform::Error> TRQRPDRecognizeCheckoutVM::retrieve3DSfailureError() const {
    if (failure3DSError_ && failure3DSError_->code() != static_cast<std::int64_t>(TRQErrorCode::ThreeDSBackAction)) {
        return failure3DSError_;
    }
    return std::nullopt;
}

// --- Authentication

void TRQRPDRecognizeCheckoutVM::setButtonConfirmText() {
    if (canUseBiometric()) {
        switch (biometricHandler_->biometricsType()) {
            case TRQBiometryType::Face:
                texts_.buttonConfirmTitleText = TRQUtils::localizedStringForKey(kConfirmFaceIdKey);
                imageAssetName_ = "faceid";
                return;
            case TRQBiometryType::Fingerprint:
                texts_.buttonConfirmTitleText = TRQUtils::localizedStringForKey(kConfirmTouchIdKey);
                imageAssetName_ = "touchid";
                return;
            // The handler may report a type other than face or fingerprint even though biometrics
            // passed the test above. The button then falls back to the neutral title with the PIN
            // image.
            default:
                texts_.buttonConfirmTitleText = TRQUtils::localizedStringForKey(kConfirmKey);
                imageAssetName_ = "pin";
                return;
        }
    }
    // Only the image tells the PIN case from the password case, as the title is the same in both.
    imageAssetName_ = canUsePin() ? std::optional<std::string>("pin") : std::nullopt;
    texts_.buttonConfirmTitleText = TRQUtils::localizedStringForKey(kConfirmKey);
}

// Unlocks the stored token with the biometric key. The completion gets the decrypted token and a
// flag saying that its renewal threshold is crossed; no token means that authentication failed. If
// biometrics are unavailable the method returns without calling the completion, so callers should
// ask isBiometricsAvailable first.
void TRQRPDRecognizeCheckoutVM::performBiometricsAuthentication(BiometricsAuthenticationCompletion completion) {
    const TRQRPDTokenManager manager;
    // Read before the work is queued, so the flag and the token passed on both describe the state
    // at the time of the call.
    const bool thresholdCrossed = manager.isTokenThresholdLimitCrossed();
    if (!isBiometricsAvailable() || !completion) {
        return;
    }
    // The work leaves the calling thread, and nothing here brings the completion back to the main
    // queue, so a caller that touches the screen must switch itself. The handler is captured by
    // shared pointer and outlives this view model if need be.
    platform::DispatchQueue::global()->async([handler = biometricHandler_, token = manager.encryptedToken(),
                                              thresholdCrossed, completion = std::move(completion)] {
        if (!token) {
            completion(false, std::nullopt);
            return;
        }
        handler->decryptLongLivedToken(token, [thresholdCrossed, completion](std::optional<std::string> decrypted,
                                                                             std::optional<platform::Error> error) {
            // The threshold flag is reported as false whenever there is no token, so a failure is
            // never mistaken for a request to renew.
            if (error || !decrypted) {
                completion(false, std::nullopt);
                return;
            }
            completion(thresholdCrossed, std::move(decrypted));
        });
    });
}

// Makes a new key pair for a checkout that also renews the token. The callback gets either the
// public key and no fallback, or no key and the PIN checkout to run instead, so it never has to
// look for the fallback itself.
void TRQRPDRecognizeCheckoutVM::performBiometricCheckoutWithTokenRenewal(const std::optional<std::string>&,
                                                                         RenewalCallback callBack) {
    TRQRPDBiometricEnrolment::generatePublicKey(
        biometricHandler_, [weak = weakSelf(), callBack = std::move(callBack)](std::optional<std::string> publicKey) {
            const auto self = weak.lock();
            if (!self || !callBack) {
                return;
            }
            if (publicKey) {
                callBack(std::move(publicKey), nullptr);
            } else {
                callBack(std::nullopt, self->fallbackToCheckoutWithPin_);
            }
        });
}

// Holds no reference to this object, so unlike the renewal above the completion runs even if the
// view model is gone by then. An empty result means that no key was made.
void TRQRPDRecognizeCheckoutVM::performBiometricsEnrollment(PublicKeyCompletion completion) {
    TRQRPDBiometricEnrolment::generatePublicKey(
        biometricHandler_, [completion = std::move(completion)](std::optional<std::string> publicKey) {
            if (completion) {
                completion(std::move(publicKey));
            }
        });
}

// --- Screens opened from here

TRQBiometryType TRQRPDRecognizeCheckoutVM::pinPadBiometryType() const {
    if (isCheckout_ && isBiometricsAvailable() && !isTokenExpired() && !isExpressCheckoutEnabledByMerchant()) {
        return biometricHandler_->biometricsType();
    }
    return TRQBiometryType::None;
}

// The handler is given to the token save only if this confirmation sent a public key. A token in a
// reply to a confirmation without a key does not belong to a key pair made for it.
std::shared_ptr<TRQBiometric> TRQRPDRecognizeCheckoutVM::keyHolderForSave() const {
    return keyPairSentThisConfirmation_ ? biometricHandler_ : nullptr;
}

// Opens the PIN pad for one of two uses: paying, or signing in to add a card. The success handler
// belongs to the sign-in; a PIN checkout reports through the callbacks passed to
// performCheckoutWithPassword.
void TRQRPDRecognizeCheckoutVM::launchPinAuthenticationWithCheckout(bool isCheckout, LegalFlagCallback successHandler) {
    // Set before the pad is built, because pinPadBiometryType reads it below and
    // handlePinOperationAction uses it to route each choice.
    isCheckout_ = isCheckout;
    signInWithPinSuccessBlock_ = std::move(successHandler);
    // The PIN screen's choices come back on the main queue; it does not
    // keep this view model.
    pinOperationVM_ = TRQRPDPinOperationVM::initWithPinOperationType(
        TRQRPDPinOperationType::enter,
        [weak = weakSelf()](const std::optional<std::string>& pin, TRQRPDPinOperationAction action) {
            if (const auto self = weak.lock()) {
                self->handlePinOperationAction(pin, action);
            }
        });
    pinOperationVM_->setBiometricsType(static_cast<unsigned>(pinPadBiometryType()));
    if (const auto& coordinator = flowCoordinator()) {
        coordinator->showScreen(static_cast<std::int64_t>(TRQRPDScreenType::pin), pinOperationVM_);
    }
}

// Routes each choice of the PIN pad by the purpose it was opened for. A missing PIN is passed on
// as an empty text, and a handler that was not set is skipped.
void TRQRPDRecognizeCheckoutVM::handlePinOperationAction(const std::optional<std::string>& pin,
                                                         TRQRPDPinOperationAction action) {
    switch (action) {
        case TRQRPDPinOperationAction::pinEntered:
            if (isCheckout_) {
                if (checkoutWithPin_) {
                    checkoutWithPin_(pin.value_or(""));
                }
            } else {
                performSignInWithPin(pin.value_or(""));
            }
            return;
        case TRQRPDPinOperationAction::usePassword:
            if (isCheckout_) {
                // The PIN pad is closed before the password checkout is asked for, so that the
                // fallback starts from the checkout screen beneath it.
                performBackAction();
                if (fallbackToCheckoutWithPassword_) {
                    fallbackToCheckoutWithPassword_();
                }
            } else {
                // Signing in by password also offers to create a PIN, but only to a user who has
                // none. The reset case below asks for one regardless.
                launchSignWithSignInFlowType(TRQRPDSignInFlowType::signInToAddCard,
                                             !TRQRPDUtils::retrieveIsPinCreated());
            }
            return;
        case TRQRPDPinOperationAction::resetPin:
            launchSignWithSignInFlowType(
                isCheckout_ ? TRQRPDSignInFlowType::returningUserWithoutPin : TRQRPDSignInFlowType::signInToAddCard,
                true);
            return;
        case TRQRPDPinOperationAction::biometricKey:
            // Biometrics replace the PIN pad, so it goes away before the biometric checkout
            // begins.
            performBackAction();
            if (checkoutWithBiomatric_) {
                checkoutWithBiomatric_();
            }
            return;
    }
    // Reached only for a value outside the enumeration, as every case above returns. Leaving out a
    // default label lets the compiler point out a newly added action.
    RemoteWarnLog(kLogTag, "pinAction",
                  "unknown PIN screen action " + std::to_string(static_cast<std::int64_t>(action)));
}

// Call this when the biometric state may have changed while the PIN pad is open. It updates the
// pad's view model first and then posts the notification, so an observer that reads the view model
// sees the new type. Without a pad opened for checkout it does nothing.
void TRQRPDRecognizeCheckoutVM::setBiomatricType() {
    if (!isCheckout_ || !pinOperationVM_) {
        return;
    }
    const auto type = pinPadBiometryType();
    pinOperationVM_->setBiometricsType(static_cast<unsigned>(type));
    platform::NotificationCenter::defaultCenter().post(kTRQRPDBiomatricStatusChangedNotification, nullptr,
                                                       {{kTRQRPDBiomatricType, static_cast<std::int64_t>(type)}});
}

void TRQRPDRecognizeCheckoutVM::launchSignWithSignInFlowType(TRQRPDSignInFlowType flowType, bool shouldCreatePin) {
    auto signIn = TRQRPDSignInFeatureVM::initWithSignInFlowType(flowType, nullptr, shouldCreatePin);
    // Set before the screen is shown. The view model is not kept here: it is moved to the
    // coordinator.
    signIn->setIsPushInNavigationController(true);
    if (const auto& coordinator = flowCoordinator()) {
        coordinator->showScreen(static_cast<std::int64_t>(TRQRPDScreenType::signIn), std::move(signIn));
    }
}

void TRQRPDRecognizeCheckoutVM::launchForgotPasswordFlow() {
    // Tracked before the address is checked, so the event counts taps on the button and not pages
    // opened.
    TRVAnalyticsManager::sharedManager().trackStateWithDictionary(TRQOmnitureManager::sharedManager().forgotPassword());
    const auto endPoints = TRQRPDServiceContext::context().walletServerEndPoints();
    const auto url = endPoints ? endPoints->forgotPasswordUrl() : std::nullopt;
    if (!isHttpsURL(url)) {
        RemoteWarnLog(kLogTag, "forgotPassword", "no https forgotten-password page; nothing opened");
        return;
    }
    if (const auto& coordinator = flowCoordinator()) {
        coordinator->showScreen(static_cast<std::int64_t>(TRQRPDScreenType::systemBrowser),
                                std::make_shared<std::string>(*url));
    }
}

// --- Requests

std::shared_ptr<TRQRPDCheckoutWithPasswordRequest> TRQRPDRecognizeCheckoutVM::setupTRQRPDCheckoutRequest(
    const std::optional<std::string>& password, const std::optional<std::string>& pin,
    const std::optional<std::string>& publicKey, const std::optional<std::string>& longLivedToken,
    bool isExpressPairing) const {
    // All context fields are taken from one snapshot, so that a change of the context halfway
    // through cannot mix old and new values in one request.
    const auto context = TRQRPDServiceContext::context().snapshot();
    const auto request = runningCheckoutRequest();
    auto checkout = std::make_shared<TRQRPDCheckoutWithPasswordRequest>();
    checkout->walletId = context.wallet ? std::optional(context.wallet->walletId()) : std::nullopt;
    checkout->merchantAppInstanceId = context.merchantInstanceId;
    checkout->merchantCheckoutIdentifier = context.merchantCheckoutId;
    checkout->termsAndConditionsAccepted = context.isTermsAndConditionsAccepted;
    checkout->preferredLanguage = localeIdentifier(context.preferredLocale);
    checkout->extensionPoint = nlohmann::json::object();
    checkout->setTransactionDetails(
        transactionDetails<TRQRPDCheckoutWithPasswordTransactionDetails>(request, selectedCard_));
    checkout->merchantName = context.merchantName;
    checkout->merchantCountryCode = context.merchantCountryCode;
    checkout->currencyNumber = currencyNumberOf(request);
    checkout->supress3ds = request && request->suppress3DS;
    checkout->setAemDetails(aemDetails());
    // The public key goes along with whichever credential is used and does not replace it. It is
    // what makes this checkout enrol or renew biometrics.
    if (publicKey) {
        checkout->publicKey = publicKey;
    }
    // Exactly one credential is sent: the token wins over the PIN, and the PIN over the password.
    // With a token and a PIN both given, the PIN is left out. Without any of them an empty
    // password is sent. performCheckoutWithPassword repeats this order to decide who hears of a
    // failure.
    if (longLivedToken) {
        checkout->longLivedToken = longLivedToken;
    } else if (pin) {
        checkout->pin = pin;
    } else {
        checkout->password = password.value_or("");
    }
    // The flag needs both the merchant's setting and the caller's wish, while the pairing model
    // follows the setting alone. With express checkout on and no pairing asked for, the request
    // says false but still carries the model.
    const bool express = isExpressCheckoutEnabled();
    checkout->expressCheckoutEnabled = express && isExpressPairing;
    if (express) {
        checkout->setPairingIntegrationModel(std::make_shared<TRQRPDPairingIntegration>());
    }
    return checkout;
}

// The second step of a checkout that paused for the legal terms. It is authorized by the secure
// token of the earlier reply, so it carries no password, PIN or public key, and it makes sense
// only after a reply has set that token.
std::shared_ptr<TRQRPDCheckoutWithTokenRequest> TRQRPDRecognizeCheckoutVM::setupTRQRPDCheckoutWithTokenRequest() const {
    const auto context = TRQRPDServiceContext::context().snapshot();
    const auto request = runningCheckoutRequest();
    auto checkout = std::make_shared<TRQRPDCheckoutWithTokenRequest>();
    checkout->merchantAppInstanceId = context.merchantInstanceId;
    checkout->merchantCheckoutIdentifier = context.merchantCheckoutId;
    checkout->walletId = context.wallet ? std::optional(context.wallet->walletId()) : std::nullopt;
    checkout->preferredLanguage = localeIdentifier(context.preferredLocale);
    checkout->merchantCountryCode = context.merchantCountryCode;
    checkout->merchantName = context.merchantName;
    checkout->currencyNumber = currencyNumberOf(request);
    checkout->supress3ds = request && request->suppress3DS;
    checkout->secureToken = secureToken_;
    checkout->setTransactionDetails(
        transactionDetails<TRQRPDCheckoutWithTokenTransactionDetails>(request, selectedCard_));
    checkout->expressCheckoutEnabled = false;
    return checkout;
}

std::shared_ptr<TRQRPDSignInWithPinRequest> TRQRPDRecognizeCheckoutVM::setupTRQRPDSignInWithPinRequest(
    const std::string& pin) const {
    const auto context = TRQRPDServiceContext::context().snapshot();
    auto signIn = std::make_shared<TRQRPDSignInWithPinRequest>();
    signIn->setAemDetails(aemDetails());
    signIn->termsAndConditionsAccepted = context.isTermsAndConditionsAccepted;
    signIn->pin = pin;
    signIn->merchantCheckoutIdentifier = context.merchantCheckoutId;
    signIn->preferredLanguage = localeIdentifier(context.preferredLocale);
    signIn->merchantAppInstanceId = context.merchantInstanceId;
    signIn->walletId = context.wallet ? std::optional(context.wallet->walletId()) : std::nullopt;
    return signIn;
}

// --- Checkout with password

bool TRQRPDRecognizeCheckoutVM::beginCheckout(const char* operation) {
    if (checkoutRunning_) {
        // A second confirmation would be a second charge.
        RemoteWarnLog(kLogTag, operation, "a checkout is already running; this one is ignored");
        return false;
    }
    checkoutRunning_ = true;
    return true;
}

void TRQRPDRecognizeCheckoutVM::performCheckoutWithPassword(const std::optional<std::string>& password,
                                                            const std::optional<std::string>& pin,
                                                            const std::optional<std::string>& publicKey,
                                                            const std::optional<std::string>& longLivedToken,
                                                            bool isExpressPairing, LegalFlagCallback success,
                                                            CheckoutFailure failure) {
    // The order of the two tests matters: without a service the flag is never raised, so a later
    // attempt is not blocked. In both early exits neither callback is called.
    const auto services = serviceCoordinator();
    if (!services || !beginCheckout("checkoutWithPassword")) {
        return;
    }
    // The screen's callbacks stay here, on the main queue; the wallet's
    // callbacks hold only a weak reference.
    checkoutSuccess_ = std::move(success);
    checkoutFailure_ = std::move(failure);
    // Remembered until the next password checkout, because the token checkout that may follow the
    // legal prompt saves its biometric reply by the same answer.
    keyPairSentThisConfirmation_ = publicKey.has_value();
    // True only if the request really uses the PIN. With a token present the PIN is not sent, so a
    // failure must not be shown on the PIN pad.
    const bool pinGiven = !longLivedToken && pin;
    const auto weak = weakSelf();
    services->checkoutWithPassword(
        setupTRQRPDCheckoutRequest(password, pin, publicKey, longLivedToken, isExpressPairing),
        [weak](std::shared_ptr<const TRQRPDCheckoutWithPasswordResponse> reply) {
            platform::dispatchAsyncMain([weak, reply = std::move(reply)] {
                if (const auto self = weak.lock()) {
                    self->handleCheckourWithPasswordResponse(reply);
                }
            });
        },
        [weak, pinGiven](const TRVServiceError& error) {
            // The error is copied into the task, since the reference received from the service
            // need not live until the main queue gets to it.
            platform::dispatchAsyncMain([weak, pinGiven, error] {
                if (const auto self = weak.lock()) {
                    self->handleCheckoutWithPasswordFailure(error, pinGiven);
                }
            });
        });
}

// Clears the flag and takes both callbacks out before calling one, so the callback runs at most
// once and may itself start the next checkout. The argument tells the screen whether the user must
// accept legal terms before the payment can go on.
void TRQRPDRecognizeCheckoutVM::finishCheckout(bool legalAcceptanceRequired) {
    checkoutRunning_ = false;
    auto success = std::exchange(checkoutSuccess_, nullptr);
    checkoutFailure_ = nullptr;
    if (success) {
        success(legalAcceptanceRequired);
    }
}

// The counterpart of finishCheckout with the same order: state first, callback last. The code is
// filled in only for an expired or deleted card.
void TRQRPDRecognizeCheckoutVM::failCheckout(std::optional<std::string> message, std::optional<std::string> code) {
    checkoutRunning_ = false;
    auto failure = std::exchange(checkoutFailure_, nullptr);
    checkoutSuccess_ = nullptr;
    if (failure) {
        failure(std::move(message), std::move(code));
    }
}

void TRQRPDRecognizeCheckoutVM::handleCheckoutWithPasswordFailure(const TRVServiceError& error, bool pinGiven) {
    TRVAnalyticsManager::sharedManager().trackStateWithDictionary(
        TRQOmnitureManager::sharedManager().checkoutInitiated(false, error.message));
    // These two failures bring an up-to-date card list. It is stored before any callback runs, and
    // for a PIN checkout as well.
    const bool cardFailure =
        error.code == kRPDCardExpiredErrorReasonCode || error.code == kRPDCardDeletedErrorReasonCode;
    if (cardFailure) {
        handleAdditionalDataForExpiredAndDeletedCard(error.additionalData);
    }
    // A PIN failure belongs to the PIN pad, which is still open, so it goes to
    // signInPINFailureBlock_ and the checkout callbacks are dropped. The flag is cleared first so
    // that the user can enter the PIN again.
    if (pinGiven) {
        checkoutRunning_ = false;
        checkoutSuccess_ = nullptr;
        checkoutFailure_ = nullptr;
        if (signInPINFailureBlock_) {
            signInPINFailureBlock_(error);
        }
        return;
    }
    auto code = handleFailuerCheckoutWithPassword(error);
    if (!longLivedTokenAlreadExpired_) {
        failCheckout(error.message, std::move(code));
        return;
    }
    // The token the wallet no longer takes goes too, so the next PIN or
    // password checkout enrols again; the screen hears of the failure once
    // it is gone.
    TRQRPDBiometricEnrolment::deleteLongLivedToken([weak = weakSelf(), message = error.message] {
        if (const auto self = weak.lock()) {
            self->failCheckout(message, std::nullopt);
        }
    });
}

// Sorts a failure into one of three kinds: card expired or deleted, token expired, or anything
// else. Both flags are reset first, so they describe the latest failure and are never set
// together. A code is returned just for the card kind.
std::optional<std::string> TRQRPDRecognizeCheckoutVM::handleFailuerCheckoutWithPassword(const TRVServiceError& error) {
    longLivedTokenAlreadExpired_ = false;
    cardExpiredOrDeleted_ = false;
    if (error.code == kRPDCardExpiredErrorReasonCode || error.code == kRPDCardDeletedErrorReasonCode) {
        cardExpiredOrDeleted_ = true;
        return error.code;
    }
    if (error.code == kTRQRPDServiceLongLivedTokenAlreadyExpired) {
        longLivedTokenAlreadExpired_ = true;
    }
    return std::nullopt;
}

void TRQRPDRecognizeCheckoutVM::handleAdditionalDataForExpiredAndDeletedCard(const nlohmann::json& additionalData) {
    if (!additionalData.is_object()) {
        return;
    }
    // Looks only at an array with at least one entry. Any other shape leaves the stored cards
    // untouched.
    const auto found = additionalData.find(kPaymentCardDataKey);
    if (found == additionalData.end() || !found->is_array() || found->empty()) {
        return;
    }
    Cards cards;
    for (const auto& entry : *found) {
        // Entries that are not objects are skipped one by one: an array of an object, a text and
        // another object still yields two cards.
        if (entry.is_object()) {
            cards.push_back(TRQRPDPaymentCardBrandInfo::initWithDictionary(entry));
        }
    }
    if (cards.empty()) {
        // Nothing readable: the stored cards stay.
        RemoteWarnLog(kLogTag, "cardFailure", "the wallet's card list holds no card; the stored cards stay");
        return;
    }
    TRQRPDUtils::storePaymentCards(cards);
}

// Any code other than the expired one, a missing code included, gives the title for a deleted
// card, so ask only after a card failure.
std::string TRQRPDRecognizeCheckoutVM::alertTitleWithErrorCode(const std::optional<std::string>& code) const {
    return code == kRPDCardExpiredErrorReasonCode ? texts_.cardExpiredAlertTitleText : texts_.cardDeletedAlertTitleText;
}

// --- Checkout reply

void TRQRPDRecognizeCheckoutVM::handleCheckourWithPasswordResponse(
    const std::shared_ptr<const TRQRPDCheckoutWithPasswordResponse>& given) {
    // A missing reply is replaced by an empty one, so the steps that follow can read its fields
    // without testing the pointer each time.
    const auto reply = given ? given : std::make_shared<const TRQRPDCheckoutWithPasswordResponse>();
    // Kept before anything else, because the legal update and the token checkout both send it.
    secureToken_ = reply->secureToken;
    // The checkout goes on only from the save's callback. The screen is therefore not told of
    // success, and no 3-D Secure page opens, while the token is still being stored.
    TRQRPDBiometricEnrolment::saveLongLivedToken(reply->rpdBiometricResponse, keyHolderForSave(),
                                                 [weak = weakSelf(), reply] {
                                                     if (const auto self = weak.lock()) {
                                                         self->continueCheckoutAfterTokenSave(reply);
                                                     }
                                                 });
}

// Decides whether the user must accept legal terms first. If the reply says that the versions were
// already checked, its document list gives the answer: documents mean a prompt, none means go on.
// Otherwise the accepted versions are compared in the app, which needs a fetch and can fail.
void TRQRPDRecognizeCheckoutVM::continueCheckoutAfterTokenSave(
    const std::shared_ptr<const TRQRPDCheckoutWithPasswordResponse>& reply) {
    const auto& agreement = reply->agreementVersionData;
    if (agreement && agreement->isVersionCheckPerformed) {
        if (reply->legalDoc && !reply->legalDoc->empty()) {
            setLegalContentTypeWithLegalDocs(reply->legalDoc);
            // The payment pauses here. The screen asks for acceptance, then calls performUpdateTnC
            // and performCheckoutWithTokenWithSuccess, both of which use the token kept above.
            finishCheckout(true);
        } else {
            handOffCheckout(reply);
        }
        return;
    }
    const auto weak = weakSelf();
    storeLocaleAndCheckTnCAccepanceRequired(
        agreement, reply->legalDoc,
        [weak, reply](bool required) {
            const auto self = weak.lock();
            if (!self) {
                return;
            }
            if (required) {
                self->finishCheckout(true);
            } else {
                self->handOffCheckout(reply);
            }
        },
        [weak, reply] {
            const auto self = weak.lock();
            if (!self) {
                return;
            }
            // Without a transaction id no payment has been completed, so stopping is possible. The
            // checkout callbacks are dropped, and the failure goes through
            // fetchAEMVersionFailureBlock_ instead.
            if (isEmpty(reply->transactionId)) {
                self->checkoutRunning_ = false;
                self->checkoutSuccess_ = nullptr;
                self->checkoutFailure_ = nullptr;
                self->handleVersionFetchFailure();
                return;
            }
            // The wallet completed the payment, so the merchant must hear of
            // it: only the legal prompt is skipped.
            RemoteWarnLog(kLogTag, "legalCheck",
                          "legal versions unavailable after a completed checkout; handed on without the legal prompt");
            self->handOffCheckout(reply);
        });
}

void TRQRPDRecognizeCheckoutVM::handOffCheckout(
    const std::shared_ptr<const TRQRPDCheckoutWithPasswordResponse>& reply) {
    // Success here means that the reply was passed on or that the 3-D Secure page was opened. In
    // the second case the payment is not settled yet, and its outcome arrives later in
    // handle3DSVerificationResult.
    if (handleCheckoutStepupResponseUrl(reply->stepUpUrl, reply->dictionaryRepresentation())) {
        finishCheckout(false);
    } else {
        failCheckout(unusableStepUpMessage(), std::nullopt);
    }
}

// Keeps the address of each known document for performLegalContentOperation and derives which
// prompt to show. Null entries and unknown types are ignored.
void TRQRPDRecognizeCheckoutVM::setLegalContentTypeWithLegalDocs(const std::optional<LegalDocs>& docs) {
    if (docs) {
        for (const auto& doc : *docs) {
            if (!doc) {
                continue;
            }
            if (doc->type == kTRQRPDLegalContentTermsOfService) {
                legalContentType_ = TRQRPDLegalContentType::termsAndConditions;
                urlTermsOfService_ = doc->url;
            } else if (doc->type == kTRQRPDLegalContentPrivacyPolicy) {
                legalContentType_ = TRQRPDLegalContentType::privacyPolicy;
                urlPrivacyPolicy_ = doc->url;
            }
        }
    }
    // Decided after the loop, since inside it the type follows whichever document came last. With
    // both addresses held, one prompt covers both documents.
    if (urlTermsOfService_ && urlPrivacyPolicy_) {
        legalContentType_ = TRQRPDLegalContentType::both;
    }
}

// Compares the versions that the user accepted with the current ones for the user's locale.
// Exactly one of the two callbacks is called, unless this view model is gone by the time the fetch
// ends, in which case neither is.
void TRQRPDRecognizeCheckoutVM::storeLocaleAndCheckTnCAccepanceRequired(
    const std::shared_ptr<const TRQRPDAgreementVersionDataInfo>& agreement, const std::optional<LegalDocs>& legalDocs,
    std::function<void(bool required)> completion, std::function<void()> fetchFailed) {
    setLegalContentTypeWithLegalDocs(legalDocs.value_or(LegalDocs{}));
    std::optional<platform::Locale> locale;
    const auto language = agreement ? agreement->userPrefferedLanguage : std::nullopt;
    if (!isEmpty(language)) {
        locale = platform::Locale(*language);
        // Stored only when the wallet named a language, so that an empty reply does not erase the
        // locale known from before.
        TRQRPDUtils::persistUserRegisteredLocale(locale);
    } else {
        // No language from the wallet: the one registered earlier stays and
        // the versions are fetched for it (else the merchant's locale).
        locale = TRQRPDUtils::retrieveUserRegisteredLocale();
        if (!locale) {
            const auto configuration = TRQMerchantSDKContext::context().configuration();
            locale = configuration ? configuration->locale() : std::nullopt;
        }
    }
    // Copied out as values, because the comparison runs after the fetch, when the reply may
    // already have been released.
    const auto acceptedTnC = agreement ? agreement->userAcceptedVersionTNC : std::nullopt;
    const auto acceptedPrivacy = agreement ? agreement->userAcceptedVersionPrivacyPolicy : std::nullopt;
    TRQRPDLegalContentManager::fetchAEMVersionForLocale(
        locale.value_or(platform::Locale("")), true,
        [weak = weakSelf(), acceptedTnC, acceptedPrivacy, completion = std::move(completion),
         fetchFailed = std::move(fetchFailed)](bool success, std::optional<platform::Error> error) {
            const auto self = weak.lock();
            if (!self) {
                return;
            }
            // Either sign of trouble counts as a failure. Comparing against versions that were not
            // fetched could skip a prompt that is due.
            if (!success || error) {
                fetchFailed();
                return;
            }
            const bool termsRequired =
                TRQRPDLegalContentManager::tncAcceptanceRequiredVersion(acceptedTnC.value_or(""));
            const bool privacyRequired =
                TRQRPDLegalContentManager::ppAcceptanceRequiredVersion(acceptedPrivacy.value_or(""));
            // Terms and privacy policy are judged separately and then combined: both due gives
            // both, one due gives that one. With neither due the type is left as it was and the
            // answer is false.
            if (termsRequired) {
                self->legalContentType_ =
                    privacyRequired ? TRQRPDLegalContentType::both : TRQRPDLegalContentType::termsAndConditions;
                completion(true);
                return;
            }
            if (privacyRequired) {
                self->legalContentType_ = TRQRPDLegalContentType::privacyPolicy;
            }
            completion(privacyRequired);
        });
}

// Ends a sign-in or a checkout whose legal check could not be made. The secure token and the
// passcode length are forgotten, so no later step continues from a reply whose terms were not
// checked, and the user has to authenticate again.
void TRQRPDRecognizeCheckoutVM::handleVersionFetchFailure() {
    secureToken_.reset();
    otpLength_.reset();
    if (pinOperationVM_) {
        // The entered digits are cleared on a pad that may still be open, with an empty message
        // because the failure itself is reported below.
        if (const auto clear = pinOperationVM_->pinOperationErrorHandler()) {
            clear("", TRQRPDPinErrorKind::clearPin);
        }
    }
    if (fetchAEMVersionFailureBlock_) {
        fetchAEMVersionFailureBlock_();
    }
}

// Returns false only if the wallet asks for a 3-D Secure page that cannot be opened. In that case
// nothing is handed to the merchant, and the caller must report the failure.
bool TRQRPDRecognizeCheckoutVM::handleCheckoutStepupResponseUrl(const std::optional<std::string>& stepUpUrl,
                                                                const nlohmann::json& responseParameters) {
    if (isEmpty(stepUpUrl)) {
        handleSuccessfulCheckoutResponse(responseParameters);
        return true;
    }
    if (!isHttpsURL(stepUpUrl)) {
        RemoteErrorLog(kLogTag, "stepUp", "the 3-D Secure page is not an https page; the checkout stops here");
        return false;
    }
    process3DSVerificationWithUrl(*stepUpUrl, responseParameters);
    return true;
}

std::string TRQRPDRecognizeCheckoutVM::unusableStepUpMessage() const {
    return TRQUtils::localizedStringForKey(kInternalFailureKey);
}

// The token checkout reports whole service errors where the password checkout reports a message,
// so the same text is wrapped in one here.
TRVServiceError TRQRPDRecognizeCheckoutVM::unusableStepUpError() const {
    TRVServiceError error;
    error.code = kTRQRPDServiceInternalError;
    error.type = TRVServiceErrorType::TRVServiceErrorTypeConnectivity;
    error.message = unusableStepUpMessage();
    return error;
}

void TRQRPDRecognizeCheckoutVM::process3DSVerificationWithUrl(const std::string& url,
                                                              const nlohmann::json& responseParameters) {
    // The checkout reply waits here until the verification ends, since the merchant must not get
    // it earlier. It is filled before the view model is built, which reads the flow type from it.
    threeDSHandOver_ = ThreeDSHandOver{url, 0, responseParameters};
    // The result comes back on the main queue; the verification does not
    // keep this view model, which keeps the verification.
    threeDSVerificationVM_ = TRQRPD3DSVerificationVM::initWithCheckout3DSUrl(
        url, static_cast<TRQRPD3DSFlowType>(threeDSHandOver_->flowType),
        [weak = weakSelf()](const std::shared_ptr<TRQRPD3DSResult>& result) {
            const auto self = weak.lock();
            if (!self) {
                return;
            }
            // A verification always ends with a result; none is no success.
            self->handle3DSVerificationResult(
                result ? result->error
                       : TRQUtils::errorObjectWithDomain(
                             TRQMerchantErrorDomain, TRQErrorCode::MandatoryValueMissing,
                             TRQUtils::localizedStringForKey("sdk_err_communication_failure")));
        });
    // The view model is stored before it is shown, so a result that arrives at once finds the
    // hand-over in place.
    if (const auto& coordinator = flowCoordinator()) {
        coordinator->showScreen(static_cast<std::int64_t>(TRQRPDScreenType::threeDSVerification),
                                threeDSVerificationVM_);
    }
}

void TRQRPDRecognizeCheckoutVM::handle3DSVerificationResult(const std::optional<platform::Error>& error) {
    // The hand-over doubles as the sign that a verification is running. The first result clears
    // it, so a repeated one ends here and the merchant is not handed the same checkout twice.
    if (!threeDSHandOver_) {
        RemoteWarnLog(kLogTag, "3DSResult", "no 3-D Secure verification is running; the result is dropped");
        return;
    }
    // Taken out before the reset below, which destroys the hand-over and the reply in it.
    const auto parameters = std::move(threeDSHandOver_->responseParameters);
    threeDSHandOver_.reset();
    threeDSVerificationVM_ = nullptr;
    if (error) {
        // The error is kept for retrieve3DSfailureError, and the return to the first screen lets
        // the user try again. The waiting reply is discarded, so the merchant does not get it as a
        // success.
        failure3DSError_ = error;
        if (const auto& coordinator = flowCoordinator()) {
            coordinator->popToRootViewController();
        }
        return;
    }
    handleSuccessfulCheckoutResponse(parameters);
}

void TRQRPDRecognizeCheckoutVM::handleSuccessfulCheckoutResponse(const nlohmann::json& responseParameters) {
    const auto checkout = TRQMerchantSDKContext::context().checkout();
    if (!checkout) {
        RemoteErrorLog(kLogTag, "handOff", "no current checkout to hand the reply to");
        return;
    }
    // Anything but a JSON object is replaced by an empty one, so the merchant's checkout always
    // receives an object.
    checkout->handleCheckoutResponse(nullptr,
                                     responseParameters.is_object() ? responseParameters : nlohmann::json::object());
}

// --- Legal terms and the token checkout

void TRQRPDRecognizeCheckoutVM::performUpdateTnC(std::function<void()> success, ServiceFailure failure) {
    const auto weak = weakSelf();
    TRQRPDLegalContentManager::updateTnCWithSecureToken(
        secureToken_, TRQRPDServiceContext::context().merchantInstanceId(),
        [weak, success = std::move(success)] {
            if (weak.lock() && success) {
                success();
            }
        },
        [weak, failure = std::move(failure)](const TRVServiceError& error) {
            if (weak.lock() && failure) {
                failure(error);
            }
        });
}

// Continues a payment once the legal terms are accepted. The password checkout has lowered the
// running flag by then, so this one raises it again. Without a service, or with a checkout already
// running, it returns without calling either callback.
void TRQRPDRecognizeCheckoutVM::performCheckoutWithTokenWithSuccess(std::function<void()> success,
                                                                    OptionalServiceFailure failure) {
    const auto services = serviceCoordinator();
    if (!services || !beginCheckout("checkoutWithToken")) {
        return;
    }
    tokenCheckoutSuccess_ = std::move(success);
    tokenCheckoutFailure_ = std::move(failure);
    const auto weak = weakSelf();
    services->checkoutWithToken(
        setupTRQRPDCheckoutWithTokenRequest(),
        [weak](std::shared_ptr<const TRQRPDCheckoutWithTokenResponse> reply) {
            platform::dispatchAsyncMain([weak, reply = std::move(reply)] {
                if (const auto self = weak.lock()) {
                    self->handleCheckoutWithTokenResponse(reply);
                }
            });
        },
        [weak](const TRVServiceError& error) {
            platform::dispatchAsyncMain([weak, error] {
                if (const auto self = weak.lock()) {
                    self->finishTokenCheckout(error);
                }
            });
        });
}

// Takes the same steps as the password reply but without the legal check, which is already behind
// the user. The token is saved first, and only then is the reply handed on or the 3-D Secure page
// opened.
void TRQRPDRecognizeCheckoutVM::handleCheckoutWithTokenResponse(
    const std::shared_ptr<const TRQRPDCheckoutWithTokenResponse>& given) {
    const auto reply = given ? given : std::make_shared<const TRQRPDCheckoutWithTokenResponse>();
    TRQRPDBiometricEnrolment::saveLongLivedToken(
        reply->rpdBiometricResponse, keyHolderForSave(), [weak = weakSelf(), reply] {
            const auto self = weak.lock();
            if (!self) {
                return;
            }
            if (self->handleCheckoutStepupResponseUrl(reply->stepUpUrl, reply->dictionaryRepresentation())) {
                self->finishTokenCheckout(std::nullopt);
            } else {
                self->finishTokenCheckout(self->unusableStepUpError());
            }
        });
}

// No error means success. Both callbacks are taken out before one is called, so a callback may
// start another checkout, and neither can fire twice.
void TRQRPDRecognizeCheckoutVM::finishTokenCheckout(const std::optional<TRVServiceError>& error) {
    checkoutRunning_ = false;
    auto success = std::exchange(tokenCheckoutSuccess_, nullptr);
    auto failure = std::exchange(tokenCheckoutFailure_, nullptr);
    if (!error) {
        if (success) {
            success();
        }
    } else if (failure) {
        failure(error);
    }
}

void TRQRPDRecognizeCheckoutVM::performLegalContentOperation(TRQRPDLegalContentType type,
                                                             std::function<void()> completionHandler) {
    // Stays empty for a type that covers both documents and for a document whose address is
    // unknown. The screen then opens without an address and is given the type alone.
    std::optional<std::string> url;
    if (type == TRQRPDLegalContentType::termsAndConditions) {
        url = urlTermsOfService_;
    } else if (type == TRQRPDLegalContentType::privacyPolicy) {
        url = urlPrivacyPolicy_;
    }
    if (url && !isHttpsURL(url)) {
        RemoteWarnLog(kLogTag, "legalDocument", "the legal document is not an https page; nothing opened");
        // The caller waits for the handler in order to go on, so it is called even though no
        // screen was opened.
        if (completionHandler) {
            completionHandler();
        }
        return;
    }
    legalContentVM_ = TRQRPDLegalContentVM::initWithURL(url ? platform::URL::fromString(*url) : std::nullopt, type,
                                                        std::move(completionHandler));
    if (const auto& coordinator = flowCoordinator()) {
        coordinator->showScreen(static_cast<std::int64_t>(TRQRPDScreenType::legalContent), legalContentVM_);
    }
}

// --- Sign-in with PIN before adding a card

void TRQRPDRecognizeCheckoutVM::performSignInWithPin(const std::string& pin) {
    const auto services = serviceCoordinator();
    if (!services) {
        return;
    }
    const auto weak = weakSelf();
    services->signInWithPin(
        setupTRQRPDSignInWithPinRequest(pin),
        [weak](std::shared_ptr<const TRQRPDSignInWithPinResponse> reply) {
            platform::dispatchAsyncMain([weak, reply] {
                if (const auto self = weak.lock()) {
                    self->handleSignInWithPinResponse(reply);
                }
            });
        },
        [weak](const TRVServiceError& error) {
            platform::dispatchAsyncMain([weak, error] {
                const auto self = weak.lock();
                if (self && self->signInPINFailureBlock_) {
                    self->signInPINFailureBlock_(error);
                }
            });
        });
}

void TRQRPDRecognizeCheckoutVM::handleSignInWithPinResponse(
    const std::shared_ptr<const TRQRPDSignInWithPinResponse>& reply) {
    if (!reply) {
        return;
    }
    // The service layer calls these endpoints only over https.
    if (const auto wallet = TRQRPDServiceContext::context().wallet()) {
        wallet->setWalletServerEndPoints(reply->walletServerEndpoints);
    }
    // Token and passcode length are stored before the legal check, because showOTPScreen reads
    // them from the members, possibly only after a fetch.
    secureToken_ = reply->secureToken;
    otpLength_ = reply->stepUp ? reply->stepUp->length : std::nullopt;
    // Answers whether legal terms must be accepted. It holds the view model weakly and can be
    // copied into the later callback without keeping the screen alive.
    const auto report = [weak = weakSelf()](bool required) {
        const auto self = weak.lock();
        if (self && self->signInWithPinSuccessBlock_) {
            self->signInWithPinSuccessBlock_(required);
        }
    };
    const auto& agreement = reply->agreementVersionData;
    if (agreement && agreement->isVersionCheckPerformed) {
        if (reply->legalDoc && !reply->legalDoc->empty()) {
            setLegalContentTypeWithLegalDocs(reply->legalDoc);
            // With terms still due, the passcode screen is not opened here. The true answer leaves
            // that step to the screen, which has to get the acceptance first.
            report(true);
        } else {
            showOTPScreen();
            report(false);
        }
        return;
    }
    storeLocaleAndCheckTnCAccepanceRequired(
        agreement, reply->legalDoc,
        [weak = weakSelf(), report](bool required) {
            const auto self = weak.lock();
            if (!self) {
                return;
            }
            // The same order as above: the passcode screen comes first, then the answer, so a
            // handler told false finds that screen already requested.
            if (!required) {
                self->showOTPScreen();
            }
            report(required);
        },
        [weak = weakSelf()] {
            if (const auto self = weak.lock()) {
                self->handleVersionFetchFailure();
            }
        });
}

// Opens the passcode entry that completes the sign-in for adding a card. Call it only after a
// sign-in reply, since it uses the stored secure token and length, and once no legal terms are
// due.
void TRQRPDRecognizeCheckoutVM::showOTPScreen() {
    OneTimePasscodeHandOver handOver;
    handOver.signInFlowType = TRQRPDSignInFlowType::signInToAddCard;
    handOver.secureToken = secureToken_;
    handOver.merchantInstanceId = TRQRPDServiceContext::context().merchantInstanceId();
    handOver.isEmail = false;
    // A missing or unreadable length becomes 0 and the screen still opens. For example, "6" gives
    // 6 and "six" gives 0.
    handOver.otpLength = passcodeLength(otpLength_);
    handOver.shouldCreatePin = !TRQRPDUtils::retrieveIsPinCreated();
    // The cast to an unsigned type comes after the clamp at 0, because a negative number such as
    // -1 would otherwise turn into a huge length.
    auto viewModel = TRQRPDOneTimePasscodeFeatureVM::initWithSignInFlowType(
        handOver.signInFlowType, handOver.secureToken, handOver.merchantInstanceId, handOver.isEmail,
        static_cast<std::uint64_t>(std::max<std::int64_t>(handOver.otpLength, 0)), handOver.shouldCreatePin);
    // Stored only after the view model has been built, since the move empties the local copy whose
    // fields are read just above.
    otpHandOver_ = std::move(handOver);
    if (const auto& coordinator = flowCoordinator()) {
        coordinator->showScreen(static_cast<std::int64_t>(TRQRPDScreenType::oneTimePasscode), std::move(viewModel));
    }
}
