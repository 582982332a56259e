/*
 * Runs a shopper's enrolment as a chain of service calls: the card is verified, then the wallet is
 * registered, either together with the current checkout or on its own. A reply with a step-up URL
 * goes through 3-D Secure before the new wallet is stored; after that the flow hands the checkout
 * over, returns a payment method, or asks for a PIN. Service answers are taken on the main queue,
 * where the shared state is changed: user detail, card, merchant instance id and secure token.
 * Form checks fill that state and must run before Continue. One flag admits a single enrolment at
 * a time.
 */
#include "TRQMerchant/RPD/UserInterface/Registration/TRQRPDRegistrationVM.h"

#include <algorithm>
#include <cstdio>

#include "TRQMerchant/Analytics/TRQOmnitureManager.h"
#include "TRQMerchant/Checkout/Models/TRQAmount.h"
#include "TRQMerchant/Checkout/Models/TRQCheckoutRequest.h"
#include "TRQMerchant/Checkout/Models/TRQPaymentMethod.h"
#include "TRQMerchant/Checkout/TRQCheckout.h"
#include "TRQMerchant/Checkout/TRQCheckoutDelegate.h"
#include "TRQMerchant/Initialization/TRQConfiguration.h"
#include "TRQMerchant/RPD/Constants/TRQRPDServiceConstants.h"
#include "TRQMerchant/RPD/Model/TRQRPDAmount.h"
#include "TRQMerchant/RPD/Model/TRQRPDPairingIntegration.h"
#include "TRQMerchant/RPD/Model/TRQRPDPaymentCard.h"
#include "TRQMerchant/RPD/Model/TRQRPDPaymentCardBrandInfo.h"
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/Model/TRQRPDTransactionDetails.h"
#include "TRQMerchant/RPD/Model/TRQRPDUserDetail.h"
#include "TRQMerchant/RPD/Model/TRQRPDWallet.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentManager.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentURLResponse.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDRegisterAndCheckoutRequest.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDRegisterAndCheckoutResponse.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDRegisterPinRequest.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDRegisterPinResponse.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDRegisterWalletRequest.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDRegisterWalletResponse.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDVerifyCardRequest.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDVerifyCardResponse.h"
#include "TRQMerchant/RPD/RPDService/TRQRPDServicesProtocol.h"
#include "TRQMerchant/RPD/Security/TRQBiometricRouter.h"
#include "TRQMerchant/RPD/Security/TRQRPDBiometricEnrolment.h"
#include "TRQMerchant/RPD/Security/TRQRPDTokenManager.h"
#include "TRQMerchant/RPD/UserInterface/AccountDetected/TRQRPDAccountDetectedVM.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDFlowCoordinator.h"
#include "TRQMerchant/RPD/UserInterface/LegalContent/TRQRPDLegalContentVM.h"
#include "TRQMerchant/RPD/UserInterface/PinOperation/TRQRPDPinOperationVM.h"
#include "TRQMerchant/RPD/UserInterface/SelectPayment/TRQRPDSelectPaymentFeatureVM.h"
#include "TRQMerchant/RPD/UserInterface/ThreeDS/TRQRPD3DSVerificationVM.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDAddressProperties.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDAvailableWallet.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDCardBrandDetails.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDCardBrandProvider.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDCountry.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDNationalIDProperties.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDPhoneProperties.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDStringUtils.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"
#include "TRQMerchant/RPD/Validation/TRQRPDFieldValidation.h"
#include "TRQMerchant/RPD/Validation/TRQRPDValidationConstants.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQConstants.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "TRVCore/Analytics/TRVAnalyticsManager.h"
#include "TRVCore/Internationalization/TRVLocaleProvider.h"
#include "TRVCore/Logger/RemoteLog.h"
#include "platform/foundation/DateCalendar.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/UUID.h"
#include "platform/ui/Image.h"

namespace {

constexpr const char* kLogTag = "TRQRPDRegistrationVM";
// The PIN screen's answer that carries the PIN.
constexpr std::int64_t kPinOperationActionPinEntered = 0;
// The PIN screen's operation type that creates a PIN.
constexpr std::int64_t kPinOperationTypeCreate = 0;
// The 3-D Secure error of the user going back from the page.
constexpr const char* kPhoneCharacters = "0123456789()-";

// Each text and the key it is looked up with.
struct TextEntry {
    const char* key;
    // A pointer to a string member, not to a text: the tables below can be static and shared,
    // while each view model fills its own strings through them.
    std::string TRQRPDRegistrationVM::*field;
};

// The context may hold no wallet yet; the request then goes out without a wallet id instead of
// failing.
std::optional<std::string> walletIdOf(const TRQRPDServiceContext::Snapshot& context) {
    return context.wallet ? std::optional(context.wallet->walletId()) : std::nullopt;
}

std::optional<std::string> languageOf(const TRQRPDServiceContext::Snapshot& context) {
    return context.preferredLocale ? std::optional(context.preferredLocale->identifier()) : std::nullopt;
}

// A card the reply names; an empty card object counts as none.
std::shared_ptr<TRQRPDPaymentCardBrandInfo> cardOf(const std::shared_ptr<TRQRPDPaymentCardBrandInfo>& card) {
    // Either identifier is enough: a card with only an id or only a masked number is kept, and one
    // with neither becomes null, so callers need a single null check.
    return card && (card->cardId || card->maskedAccountNumber()) ? card : nullptr;
}

}  // namespace

// --- Construction

TRQRPDRegistrationVM::TRQRPDRegistrationVM(const std::shared_ptr<const TRQRPDUserDetail>& userDetail)
    : walletDetails_(std::make_shared<TRQRPDWalletResponse>()) {
    // The setter leaves userDetail_ non-null whatever is passed in, and the methods below
    // dereference it without a check. walletDetails_ starts as an empty response and is replaced
    // when the card verification answers.
    setUserDetail(userDetail);
}

std::shared_ptr<TRQRPDRegistrationVM> TRQRPDRegistrationVM::init() { return initWithUserDetail(nullptr); }

std::shared_ptr<TRQRPDRegistrationVM> TRQRPDRegistrationVM::initWithUserDetail(
    const std::shared_ptr<const TRQRPDUserDetail>& userDetail) {
    return make<TRQRPDRegistrationVM>(userDetail);
}

void TRQRPDRegistrationVM::setUserDetail(const std::shared_ptr<const TRQRPDUserDetail>& userDetail) {
    if (userDetail) {
        // A copy, because the form checks, the digit trimming and the password clearing all write
        // to this record; the caller's own detail must not change with them.
        userDetail_ = userDetail->copy();
        return;
    }
    // Without a detail the record starts blank but with a phone part already in place, so a reader
    // of phoneDetails() finds an object even before a number was accepted.
    userDetail_ = std::make_shared<TRQRPDUserDetail>();
    userDetail_->setPhoneDetails(std::make_shared<TRQRPDUserPhoneDetail>());
}

// Member pointers to private fields are formed inside a member.
void TRQRPDRegistrationVM::performDefaultInitialization() {
    TRQRPDCardEntryVM::performDefaultInitialization();
    // Built once for the whole process. A new text needs a member, a line here and its key in the
    // string source; a line in the wrong table is looked up by the other method.
    static const TextEntry kProviderTexts[] = {
        {"trq_rpd_register_title_label", &TRQRPDRegistrationVM::titleLabelText_},
        {"trq_rpd_register_description_label", &TRQRPDRegistrationVM::descriptionLabelText_},
        {"trq_rpd_registration_mobile_placeholder", &TRQRPDRegistrationVM::phonePlaceholderText_},
        {"trq_rpd_registration_email_placeholder", &TRQRPDRegistrationVM::emailPlaceholderText_},
        {"trq_rpd_registration_national_id_placeholder", &TRQRPDRegistrationVM::nationalIDPlaceholderText_},
        {"trq_rpd_registration_password_placeholder", &TRQRPDRegistrationVM::passwordPlaceholderText_},
        {"trq_rpd_registration_title", &TRQRPDRegistrationVM::navigationTitleText_},
        {"trq_rpd_select_payment_expressCheckout_title", &TRQRPDRegistrationVM::expressCheckoutTitleText_},
        {"trq_rpd_select_payment_expressCheckout_description", &TRQRPDRegistrationVM::expressCheckoutDescriptionText_},
        {"trq_rpd_account_detail_label", &TRQRPDRegistrationVM::accounDetailTitleText_},
        {"trq_rpd_card_info_label", &TRQRPDRegistrationVM::cardInfoTitleText_},
        {"trq_rpd_terms_conditions_label", &TRQRPDRegistrationVM::termsConditionsTitleText_},
        {"trq_rpd_registration_terms_conditions", &TRQRPDRegistrationVM::termsConditionsText_},
        {"trq_rpd_registration_privacy_policy", &TRQRPDRegistrationVM::privacyPolicyText_},
        {"trq_rpd_registration_tc_pp_desc", &TRQRPDRegistrationVM::termsAndPrivacyFullText_},
        {"trq_rpd_express_chackout_info_alert_description", &TRQRPDRegistrationVM::checkoutInfoDescriptionText_},
        {"trq_rpd_express_chackout_info_alert_title", &TRQRPDRegistrationVM::checkoutInfoTitleText_},
        {"trq_rpd_express_chackout_info_alert_donebutton", &TRQRPDRegistrationVM::okText_},
        {"trq_rpd_register_btn_title", &TRQRPDRegistrationVM::continueButtonText_},
        {"trq_rpd_continue_btn_title", &TRQRPDRegistrationVM::continueAlertButtonText_},
    };
    // These four fall back to the bundle's string table.
    static const TextEntry kBundleTexts[] = {
        {"trq_rpd_pin_retry", &TRQRPDRegistrationVM::retryButtonTitle_},
        {"trq_rpd_pin_retry_title", &TRQRPDRegistrationVM::retryErrorTitle_},
        {"trq_rpd_pin_lock", &TRQRPDRegistrationVM::pinLockText_},
        {"trq_rpd_alert_error_title", &TRQRPDRegistrationVM::alertErrorTitle_},
    };
    // This loop must finish before the terms sentence is composed below, since that sentence and
    // the two link texts put into it are filled here.
    for (const auto& [key, field] : kProviderTexts) {
        this->*field = text(key);
    }
    for (const auto& [key, field] : kBundleTexts) {
        this->*field = TRQUtils::localizedStringForKey(key);
    }
    // A downloaded text: only its "%@" are filled.
    termsAndPrivacyFullText_ =
        platform::text::formatObjectPlaceholders(termsAndPrivacyFullText_, {termsConditionsText_, privacyPolicyText_});

    // Created only when none is there, so a handler that was set earlier stays in use. The same
    // handler must serve key generation and the later saving of the long-lived token.
    if (!biometricHandler_) {
        biometricHandler_ = std::make_shared<TRQBiometricRouter>();
    }
}

bool TRQRPDRegistrationVM::isBiometricsAvailable() const {
    return biometricHandler_ && biometricHandler_->isBiometricsAvailable();
}

// --- Continue

void TRQRPDRegistrationVM::performVerifyCard(SuccessBlock success, FailureBlock failure) {
    // The flag is released by fail() and by a 3-D Secure verification that sends the shopper back
    // here. It stays set after a success, so a second tap cannot register a second wallet. An
    // ignored call runs neither of its blocks.
    if (continueTaken_) {
        RemoteWarnLog(kLogTag, "performVerifyCard", "an enrolment is running or done; this Continue is ignored");
        return;
    }
    continueTaken_ = true;
    // Kept as members because the outcome may arrive several service calls later, from methods
    // that never see these parameters.
    registrationSuccessBlock_ = std::move(success);
    registrationFailureBlock_ = std::move(failure);

    // Building the request also draws a new merchant instance id and clears the PIN flag, so this
    // belongs behind the guard above: run during an enrolment, it would change the id that
    // enrolment is using.
    auto request = setUpVerifyCardRequest();
    const auto services = serviceCoordinator();
    if (!services) {
        RemoteErrorLog(kLogTag, "performVerifyCard", "no wallet service client; nothing sent");
        // Posted instead of called directly, so the caller gets the refusal after this method has
        // returned, just as it would from the service.
        platform::dispatchAsyncMain([weak = weakSelf()] {
            if (const auto viewModel = weak.lock()) {
                viewModel->fail(internalFailure());
            }
        });
        return;
    }
    // Both callbacks hold the view model weakly: if the screen is gone when the card check
    // answers, the enrolment ends here and no wallet is registered.
    services->verifyCard(
        request,
        [weak = weakSelf(), request](std::shared_ptr<const TRQRPDVerifyCardResponse> reply) {
            platform::dispatchAsyncMain([weak, request, reply = std::move(reply)] {
                const auto viewModel = weak.lock();
                if (!viewModel) {
                    return;
                }
                if (!reply) {
                    viewModel->fail(internalFailure());
                    return;
                }
                // The registration sends the very card that was verified, taken from the request.
                // Both assignments must come before performRegisterUser(), whose request reads the
                // card and the verification status from these members.
                viewModel->paymentCard_ = request->paymentCardDetails();
                viewModel->walletDetails_ = reply->walletDetails;
                viewModel->performRegisterUser();
            });
        },
        [weak = weakSelf()](const TRVServiceError& error) {
            platform::dispatchAsyncMain([weak, error] {
                if (const auto viewModel = weak.lock()) {
                    // The screen empties the password field on a refusal.
                    viewModel->userDetail_->password.reset();
                    viewModel->fail(error);
                }
            });
        });
}

// Ends an attempt that may be repeated. Passing no error means the attempt stopped without a
// message to show, as when account detected has been opened.
void TRQRPDRegistrationVM::fail(std::optional<TRVServiceError> error) {
    // Released before the block runs, so a block that starts a new attempt at once is not turned
    // away by the guard.
    continueTaken_ = false;
    if (registrationFailureBlock_) {
        registrationFailureBlock_(std::move(error));
    }
}

// Reports that the registration was accepted, which can be before a 3-D Secure page, a PIN or the
// token saving is finished. continueTaken_ is left set on purpose of the guard in
// performVerifyCard().
void TRQRPDRegistrationVM::succeed() {
    if (registrationSuccessBlock_) {
        registrationSuccessBlock_();
    }
}

void TRQRPDRegistrationVM::performRegisterUser() {
    // The express switch plays no part in the choice; it reaches the
    // requests' "expressCheckoutEnabled".
    if (!isAddFendrelPaymentMethod() && !isPinAuthenticationEnabled()) {
        // Reached only when the shopper is in a checkout and no PIN is asked for: one call then
        // both creates the wallet and pays.
        registerUserAndCheckoutWithSuccess();
    } else {
        // Taken in add-payment-method mode, with PIN authentication on, or both. The wallet is
        // registered alone, and what follows is chosen in handleSuccessfullRegisterResponse().
        registerUserWithSuccess();
    }
}

void TRQRPDRegistrationVM::registerUserAndCheckoutWithSuccess() {
    // The request may be completed later, since it can wait for a biometric key pair. Until the
    // call is sent the view model is held weakly, so leaving the screen during that wait cancels
    // the registration.
    setUpRegisterAndCheckoutServiceRequestWithCompletion(
        [weak = weakSelf()](std::shared_ptr<TRQRPDRegisterAndCheckoutRequest> request, std::optional<platform::Error>) {
            const auto viewModel = weak.lock();
            if (!viewModel) {
                return;
            }
            // Looked up only now, after the possible wait, and refused through fail() so that
            // Continue works again.
            const auto services = viewModel->serviceCoordinator();
            if (!services) {
                RemoteErrorLog(kLogTag, "registerAndCheckout", "no wallet service client; nothing sent");
                viewModel->fail(internalFailure());
                return;
            }
            // The success road keeps the view model until it has run.
            services->registerAndCheckout(
                std::move(request),
                [viewModel](std::shared_ptr<const TRQRPDRegisterAndCheckoutResponse> reply) mutable {
                    // The strong reference moves along to the main queue: once the wallet has
                    // accepted the registration, its reply must be stored and handed over even if
                    // the screen has been closed.
                    platform::dispatchAsyncMain([viewModel = std::move(viewModel), reply = std::move(reply)] {
                        // The password has served its purpose; it is dropped before any further
                        // step, including a 3-D Secure page that may stay open for long.
                        viewModel->userDetail_->password.reset();
                        viewModel->handleRegisterAndCheckoutReply(reply);
                    });
                },
                [weak](const TRVServiceError& error) {
                    // Held weakly, unlike the success road: a refusal leaves nothing to store, so
                    // it is dropped when nobody is waiting for it.
                    platform::dispatchAsyncMain([weak, error] {
                        if (const auto owner = weak.lock()) {
                            owner->handleErrorForRegisteration(error);
                        }
                    });
                });
        });
}

// Decides what follows a combined registration and checkout. With a step-up URL nothing is stored
// yet; the reply travels with the verification and is processed in handle3DSResult().
void TRQRPDRegistrationVM::handleRegisterAndCheckoutReply(const CheckoutReply& reply) {
    if (!reply) {
        RemoteErrorLog(kLogTag, "registerAndCheckout", "a registration succeeded without a reply");
        handleErrorForRegisteration(internalFailure());
        return;
    }
    if (reply->stepUpUrl) {
        // A transaction id means the payment itself already exists and only needs verifying. The
        // distinction matters when verification fails: only the checkout type lets the shopper go
        // on as a returning user.
        const auto flowType =
            reply->transactionId ? TRQRPD3DSFlowType::checkout : TRQRPD3DSFlowType::registerAndCheckout;
        process3DSVerificationWithUrl(*reply->stepUpUrl, flowType, reply, nullptr);
        succeed();
        return;
    }
    // The wallet is stored first, then the biometric token is dealt with, and the checkout is
    // handed over last, from the completion. Handing over earlier could end the flow while the
    // token is still being replaced.
    processRegisterAndCheckoutResponse(reply);
    handleRPDBiometricResponse(reply,
                               [viewModel = self(), reply] { viewModel->handleSuccessfulCheckoutResponse(reply); });
    // Does not wait for the biometric completion, so the screen can be cleared before the checkout
    // receives the reply.
    succeed();
}

void TRQRPDRegistrationVM::registerUserWithSuccess() {
    // The flag is true only in add-payment-method mode. A registration made just for a PIN
    // therefore sends no pairing integration and no express checkout wish.
    auto request = setUpRegisterWalletRequestWithIntegrationModel(isAddFendrelPaymentMethod());
    const auto services = serviceCoordinator();
    if (!services) {
        RemoteErrorLog(kLogTag, "registerWallet", "no wallet service client; nothing sent");
        fail(internalFailure());
        return;
    }
    // The success callback owns the view model and the failure callback does not, for the same
    // reason as in the combined call: an accepted wallet has to be stored.
    services->registerWallet(
        std::move(request),
        [viewModel = self()](std::shared_ptr<const TRQRPDRegisterWalletResponse> reply) mutable {
            platform::dispatchAsyncMain([viewModel = std::move(viewModel), reply = std::move(reply)] {
                viewModel->userDetail_->password.reset();
                if (!reply) {
                    RemoteErrorLog(kLogTag, "registerWallet", "a registration succeeded without a reply");
                    viewModel->handleErrorForRegisteration(internalFailure());
                    return;
                }
                // Tracked as soon as the wallet accepts, before the reply is processed, so a later
                // failed verification or PIN step does not change this report.
                TRVAnalyticsManager::sharedManager().trackStateWithDictionary(
                    TRQOmnitureManager::sharedManager().registrationCompleteAction(true, std::string()));
                viewModel->handleRegisterWalletReply(reply);
            });
        },
        [weak = weakSelf()](const TRVServiceError& error) {
            platform::dispatchAsyncMain([weak, error] {
                if (const auto viewModel = weak.lock()) {
                    // The error is handled before it is tracked, so the shopper's screen does not
                    // depend on the analytics call.
                    viewModel->handleErrorForRegisteration(error);
                    TRVAnalyticsManager::sharedManager().trackStateWithDictionary(
                        TRQOmnitureManager::sharedManager().registrationCompleteAction(false, error.message));
                }
            });
        });
}

void TRQRPDRegistrationVM::handleRegisterWalletReply(const WalletReply& reply) {
    // Kept before anything else happens, because both the PIN registration and the select-payment
    // screen take the token from this member and not from the reply.
    secureToken_ = reply->secureToken;
    if (!secureToken_) {
        RemoteWarnLog(kLogTag, "registerWallet", "the wallet sent no secure token");
    }
    // The card has reached the wallet and is no longer needed here. The storing step uses the
    // brand information in the reply, not this card.
    resetCardDetails();
    if (reply->stepUpUrl) {
        process3DSVerificationWithUrl(*reply->stepUpUrl, TRQRPD3DSFlowType::registerWallet, nullptr, reply);
    } else {
        // Storing comes before navigation: the next screen may be the PIN screen or the merchant's
        // app, and the context must already describe the new wallet by then.
        processRegisterWalletResponse(reply);
        handleSuccessfullRegisterResponse(reply);
    }
    succeed();
}

// Shared end of a refused registration for both calls. An account that already exists is turned
// into a sign-in, while other errors go to the screen as they are.
void TRQRPDRegistrationVM::handleErrorForRegisteration(const TRVServiceError& error) {
    userDetail_->password.reset();
    const auto& code = error.code;
    // Only the value the wallet recognised is passed on. For a known mobile number the new detail
    // has the phone and no e-mail; for a known e-mail it has the e-mail and no phone.
    if (code == kMobileAlreadyExist || code == kEmailAlreadyExist) {
        auto detected = std::make_shared<TRQRPDUserDetail>();
        if (code == kMobileAlreadyExist) {
            detected->setPhoneDetails(userDetail_->phoneDetails());
        } else {
            detected->email = userDetail_->email;
        }
        // Account detected opens with its own view model of that detail,
        // which its sign-in starts from.
        accountDetectedUserDetail_ = std::move(detected);
        if (flowCoordinator()) {
            auto accountDetected = TRQRPDAccountDetectedVM::initWithUserDetail(accountDetectedUserDetail_);
            // The coordinator is set before the view model is moved into showScreen(), after which
            // this method no longer has it.
            accountDetected->setFlowCoordinator(flowCoordinator());
            flowCoordinator()->showScreen(static_cast<std::int64_t>(TRQRPDScreenType::accountDetected),
                                          std::move(accountDetected));
        }
        resetCardDetails();
        // No error is passed, since the shopper already sees the next screen; the call is still
        // needed to release the Continue guard.
        fail(std::nullopt);
        return;
    }
    fail(error);
}

// --- 3-D Secure

void TRQRPDRegistrationVM::process3DSVerificationWithUrl(const std::string& url, TRQRPD3DSFlowType flowType,
                                                         CheckoutReply checkout, WalletReply wallet) {
    // The view model keeps the verification, which does not keep the view
    // model. The result is taken on a later main-queue turn, once the
    // verification that delivers it has returned.
    obj3DSVerificationVM_ = TRQRPD3DSVerificationVM::initWithCheckout3DSUrl(
        url, flowType,
        [weak = weakSelf(), checkout = std::move(checkout),
         wallet = std::move(wallet)](const std::shared_ptr<TRQRPD3DSResult>& result) {
            platform::dispatchAsyncMain([weak, checkout, wallet, result] {
                if (const auto viewModel = weak.lock()) {
                    viewModel->handle3DSResult(result, checkout, wallet);
                }
            });
        });
    // Must precede showScreen(). The same coordinator is read back from the verification when a
    // failed one has to be closed.
    obj3DSVerificationVM_->setFlowCoordinator(flowCoordinator());
    if (flowCoordinator()) {
        flowCoordinator()->showScreen(static_cast<std::int64_t>(TRQRPDScreenType::threeDSVerification),
                                      obj3DSVerificationVM_);
    }
}

// Takes the end of a verification. The callers pass one reply and null for the other, and that
// tells which registration is to be completed.
void TRQRPDRegistrationVM::handle3DSResult(const std::shared_ptr<TRQRPD3DSResult>& result,
                                           const CheckoutReply& checkout, const WalletReply& wallet) {
    // The local reference keeps the verification alive to the end of this method, while the member
    // is emptied first, so a screen opened from here does not find a finished verification.
    const auto verification = std::move(obj3DSVerificationVM_);
    obj3DSVerificationVM_ = nullptr;
    const std::optional<platform::Error> error = result ? result->error : std::nullopt;
    // A missing result counts as a failure too, but then there is no error to keep and no flow
    // type to look at, so it goes to the common failure road below.
    if (!result || error) {
        if (result && checkout && result->trqRPD3DSFlowType == TRQRPD3DSFlowType::checkout &&
            !isPinAuthenticationEnabled()) {
            // The wallet exists and the shopper goes on as a returning user.
            processRegisterAndCheckoutResponse(checkout);
            // The error is put in place before the screen opens, and both wait until the token
            // work is done. continueTaken_ stays set, as this wallet must not be registered again.
            handleRPDBiometricResponse(checkout, [viewModel = self(), error] {
                // Recognized checkout opens as the new root with
                // recognizeCheckout3DSError_.
                viewModel->recognizeCheckout3DSError_ = error;
                if (viewModel->flowCoordinator()) {
                    viewModel->flowCoordinator()->showScreen(
                        static_cast<std::int64_t>(TRQRPDScreenType::recognizedCheckout), {});
                }
            });
            return;
        }
        // Set before the pop, because returning to the registration screen makes it appear again,
        // and that is when it asks for the error.
        failure3DSError_ = error;
        // Nothing was stored on this road, so the shopper may correct the card and tap Continue
        // again.
        continueTaken_ = false;
        // The verification's own coordinator is preferred, as it is the one that showed the page;
        // the view model's is used when there is no verification left.
        const auto coordinator = verification ? verification->flowCoordinator() : flowCoordinator();
        if (coordinator) {
            coordinator->popViewController();
        }
        return;
    }
    // Which registration ran decides the ending: a checkout the wallet has
    // charged is always handed over.
    if (checkout) {
        processRegisterAndCheckout3DSResponse(result, checkout);
    } else if (wallet) {
        processRegisterWallet3DSResponse(result, wallet);
    }
}

void TRQRPDRegistrationVM::processRegisterAndCheckout3DSResponse(const std::shared_ptr<TRQRPD3DSResult>& result,
                                                                 const CheckoutReply& reply) {
    // The reply is shared and const, so a copy takes the changes. Ids from the verification
    // replace those in the reply, and an id the verification does not bring leaves the reply's
    // value standing.
    auto verified = std::make_shared<TRQRPDRegisterAndCheckoutResponse>(*reply);
    if (result->pairingTransactionID) {
        verified->pairingTransactionId = result->pairingTransactionID;
    }
    if (result->transactionId) {
        verified->transactionId = result->transactionId;
    }
    processRegisterAndCheckoutResponse(verified);
    // From here the road is the same as for a reply without step-up: token first, then the
    // hand-over, with the corrected ids in the dictionary the checkout gets.
    handleRPDBiometricResponse(
        verified, [viewModel = self(), verified] { viewModel->handleSuccessfulCheckoutResponse(verified); });
}

void TRQRPDRegistrationVM::processRegisterWallet3DSResponse(const std::shared_ptr<TRQRPD3DSResult>& result,
                                                            const WalletReply& reply) {
    // As in the checkout case, but only the pairing id can change: this registration made no
    // payment. The copy is also what response_ keeps, so a PIN step that follows works with the
    // verified ids.
    auto verified = std::make_shared<TRQRPDRegisterWalletResponse>(*reply);
    if (result->pairingTransactionID) {
        verified->pairingTransactionId = result->pairingTransactionID;
    }
    processRegisterWalletResponse(verified);
    handleSuccessfullRegisterResponse(verified);
}

// --- Storing the new wallet

void TRQRPDRegistrationVM::storeNewWallet(const std::shared_ptr<TRQRPDWalletServerEndPoints>& endpoints,
                                          const std::shared_ptr<TRQRPDPaymentCardBrandInfo>& card) {
    // The endpoints are written into the wallet the context already holds; with no wallet there
    // they are not kept.
    if (const auto wallet = TRQRPDServiceContext::context().wallet()) {
        wallet->setWalletServerEndPoints(endpoints);
    }
    TRQMerchantSDKContext::PaymentCards cards;
    if (const auto registered = cardOf(card)) {
        cards.push_back(registered);
    }
    // Replaces the whole list, also when the reply named no card. The list is then empty, and
    // cards of an earlier wallet cannot appear under the new one.
    TRQMerchantSDKContext::context().setPaymentCards(std::move(cards));
    storeCardsAndWalletDetails();
    // The settings record this makes is the one the next two change.
    TRQRPDServiceContext::context().setMerchantInstanceId(merchantInstanceId_);
    // The id drawn in setUpVerifyCardRequest(), which the wallet received in the register request.
    // A different value here would no longer match what the wallet was told.
    TRQRPDUtils::persistMerchantInstanceId(merchantInstanceId_);
    // Only the masked form of the e-mail address is written, so the full address does not come to
    // rest in the settings.
    TRQRPDUtils::persistMaskedUserName(TRQRPDUtils::maksedEmail(userDetail_->email.value_or("")), true);
    // Normally false at this point: the verify request cleared it and a PIN is registered only
    // after storing. performRegisterPin() writes true later, so storing the wallet after the PIN
    // step would need care.
    TRQRPDUtils::persistIsPinCreated(isPinCreated_);
}

void TRQRPDRegistrationVM::processRegisterAndCheckoutResponse(const CheckoutReply& reply) {
    storeNewWallet(reply->walletServerEndpoints, reply->paymentCardsDetails);
}

void TRQRPDRegistrationVM::processRegisterWalletResponse(const WalletReply& reply) {
    // This reply names its card field differently from the checkout reply; the shared storing
    // method takes the parts so that it need not know either type.
    storeNewWallet(reply->walletServerEndpoints, reply->paymentCardBrandDetails);
    // No long-lived token of an earlier wallet survives.
    TRQRPDUtils::deleteBiometricTokenData();
}

// Settles the long-lived token and then runs the completion. Without a usable token in the reply
// the completion runs before this method returns; otherwise it comes later, on the main queue.
void TRQRPDRegistrationVM::handleRPDBiometricResponse(const CheckoutReply& reply, std::function<void()> completion) {
    const auto block = reply->rpdBiometricResponse;
    // A missing block, a missing token and an empty one are treated alike: there is nothing to
    // save, so the registration goes on without biometrics.
    if (!block || !block->encryptedLongLivedToken || block->encryptedLongLivedToken->empty()) {
        // No long-lived token of an earlier wallet survives.
        TRQRPDUtils::deleteBiometricTokenData();
        completion();
        return;
    }
    // The earlier token's removal ends before the new one is written, so it
    // cannot remove the new one.
    TRQRPDTokenManager().deleteToken([block, handler = biometricHandler_,
                                      completion = std::move(completion)](const std::optional<platform::Error>&) {
        // The removal's result is ignored, since the new token is to be written in either case.
        // The captures keep the reply block and the handler alive until saving is done.
        platform::dispatchAsyncMain(
            [block, handler, completion] { TRQRPDBiometricEnrolment::saveLongLivedToken(block, handler, completion); });
    });
}

void TRQRPDRegistrationVM::handleSuccessfulCheckoutResponse(const CheckoutReply& reply) {
    const auto checkout = TRQMerchantSDKContext::context().checkout();
    if (!checkout) {
        RemoteErrorLog(kLogTag, "handOff", "no current checkout to hand the wallet's reply to");
        return;
    }
    // The first argument stays null, as there is no error to report; the merchant's checkout
    // receives the reply as a dictionary.
    checkout->handleCheckoutResponse(nullptr, reply->dictionaryRepresentation());
}

// --- Finishing a registration without checkout

void TRQRPDRegistrationVM::handleSuccessfullRegisterResponse(const WalletReply& reply) {
    // Kept so that gotoNextScreen() can continue later without a reply in hand, for instance when
    // the shopper goes on after a refused PIN registration.
    response_ = reply;
    // The PIN is asked first. With both PIN and add-payment-method mode on, the payment method is
    // delivered only after the PIN step, by gotoNextScreenWithRegisterResponse().
    if (isPinAuthenticationEnabled()) {
        performCreatePinWithRegisterResponse(reply);
    } else if (isAddFendrelPaymentMethod()) {
        setPaymentMethodWithResponse(reply);
        backToMerchantApp();
    } else {
        RemoteWarnLog(kLogTag, "registerWallet", "neither a PIN nor a payment method follows the registration");
    }
}

void TRQRPDRegistrationVM::performCreatePinWithRegisterResponse(const WalletReply& reply) {
    // The PIN screen keeps the completion, which does not keep the view
    // model.
    pinOperation_ = PendingPinOperation{
        kPinOperationTypeCreate, [weak = weakSelf(), reply](std::optional<std::string> pin, std::int64_t action) {
            const auto viewModel = weak.lock();
            // Another action or an answer without a PIN ends here quietly: the wallet stays
            // registered and stored, with no PIN, and no navigation starts from this place.
            if (!viewModel || action != kPinOperationActionPinEntered || !pin) {
                return;
            }
            viewModel->pin_ = pin;
            viewModel->performRegisterPin(*pin, reply);
        }};
    // The PIN screen opens with its own view model, which takes the
    // completion; the registration keeps it to report PIN failures to.
    pinOperationVM_ = TRQRPDPinOperationVM::initWithPinOperationType(
        TRQRPDPinOperationType::create, [completion = pinOperation_->completion](const std::optional<std::string>& pin,
                                                                                 TRQRPDPinOperationAction action) {
            // The stored completion takes the action as a plain integer, so the enum is converted
            // here and compared with kPinOperationActionPinEntered above.
            completion(pin, static_cast<std::int64_t>(action));
        });
    pinOperationVM_->setFlowCoordinator(flowCoordinator());
    if (flowCoordinator()) {
        flowCoordinator()->showScreen(static_cast<std::int64_t>(TRQRPDScreenType::pin), pinOperationVM_);
    }
}

// Sends the PIN for a wallet that is already registered. Failures therefore go to
// registerPINFailureBlock_ and not to fail(), which would open Continue for a second registration.
void TRQRPDRegistrationVM::performRegisterPin(const std::string& pin, const WalletReply& reply) {
    const auto services = serviceCoordinator();
    if (!services) {
        RemoteErrorLog(kLogTag, "registerPin", "no wallet service client; nothing sent");
        if (registerPINFailureBlock_) {
            registerPINFailureBlock_(internalFailure());
        }
        return;
    }
    services->registerPin(
        setUpRegisterPinRequestWithPin(pin),
        [viewModel = self(), reply](std::shared_ptr<const TRQRPDRegisterPinResponse> answer) mutable {
            platform::dispatchAsyncMain([viewModel = std::move(viewModel), reply, answer = std::move(answer)] {
                viewModel->credentialId_ = answer ? answer->credentialId : std::nullopt;
                // The member and the stored setting are changed together, before navigation, so
                // the next screen finds the PIN recorded.
                viewModel->isPinCreated_ = true;
                TRQRPDUtils::persistIsPinCreated(true);
                viewModel->gotoNextScreenWithRegisterResponse(reply);
            });
        },
        [weak = weakSelf()](const TRVServiceError& error) {
            platform::dispatchAsyncMain([weak, error] {
                const auto viewModel = weak.lock();
                // The block is looked up when the error arrives, so one that was set or replaced
                // while the call was running is the one that is used.
                if (viewModel && viewModel->registerPINFailureBlock_) {
                    viewModel->registerPINFailureBlock_(error);
                }
            });
        });
}

// Goes on after a registration without a new PIN answer. It relies on response_, so it does
// nothing until handleSuccessfullRegisterResponse() has run.
void TRQRPDRegistrationVM::gotoNextScreen() {
    if (!response_) {
        RemoteWarnLog(kLogTag, "gotoNextScreen", "no registration to go on from");
        return;
    }
    gotoNextScreenWithRegisterResponse(response_);
}

void TRQRPDRegistrationVM::gotoNextScreenWithRegisterResponse(const WalletReply& reply) {
    // In add-payment-method mode the merchant must receive the method before its app comes back to
    // the front, hence the order of the two calls.
    if (isAddFendrelPaymentMethod()) {
        setPaymentMethodWithResponse(reply);
        backToMerchantApp();
    } else {
        gotoSelectPaymentMethod();
    }
}

void TRQRPDRegistrationVM::gotoSelectPaymentMethod() {
    auto selectPayment = TRQRPDSelectPaymentFeatureVM::initWithSecureToken(secureToken_.value_or(""));
    if (flowCoordinator()) {
        flowCoordinator()->showScreen(static_cast<std::int64_t>(TRQRPDScreenType::selectPayment),
                                      std::move(selectPayment));
    }
}

// Describes the new wallet as a payment method for the merchant. Name, id and logo are fixed; only
// the masked number and the pairing id come from the reply, and both may be absent.
void TRQRPDRegistrationVM::setPaymentMethodWithResponse(const WalletReply& reply) {
    const auto card = reply ? cardOf(reply->paymentCardBrandDetails) : nullptr;
    auto paymentMethod = std::make_shared<TRQPaymentMethod>();
    paymentMethod->setPaymentMethodName(std::string(kFendrel));
    paymentMethod->setPaymentMethodID(std::string(kDefaultWalletIdentifier));
    paymentMethod->setPaymentMethodLogo(
        platform::ui::Image::named(kPaymentMethodFendrelLogoImageName, TRQRPDUtils::trqBundle()));
    paymentMethod->setPaymentMethodLastFourDigits(card ? card->maskedAccountNumber() : std::nullopt);
    paymentMethod->setPairingTransactionID(reply ? reply->pairingTransactionId : std::nullopt);
    // The merchant's handler is the only receiver. The second argument is its error slot, empty
    // here because the method was created.
    if (const auto handler = TRQMerchantSDKContext::context().addPaymentMethodHandler()) {
        handler(std::move(paymentMethod), std::nullopt);
    } else {
        RemoteWarnLog(kLogTag, "addPaymentMethod", "no pending add-payment-method completion; the method is dropped");
    }
}

// --- Legal documents and 3-D Secure errors

void TRQRPDRegistrationVM::performLegalContentOperation(std::int64_t linkIndex, LegalContentCompletion completion) {
    const auto configuration = TRQMerchantSDKContext::context().configuration();
    const auto locale = configuration ? configuration->locale() : std::nullopt;
    // Wraps the completion, which may be empty, so the roads below can answer without checking it
    // each time.
    auto answer = [completion](bool opened) {
        if (completion) {
            completion(opened);
        }
    };
    if (!locale) {
        RemoteWarnLog(kLogTag, "legalContent", "no merchant locale; no document opens");
        // Answered on a later turn, so the caller never gets its completion from inside this call.
        platform::dispatchAsyncMain([answer] { answer(false); });
        return;
    }
    // Index 0 is the terms of use; another index means the privacy notice. The same index is cast
    // to the legal screen's type below, so the link order and that enum have to agree.
    const auto category =
        linkIndex == 0 ? TRQRPDLegalContentCategory::termsOfUse : TRQRPDLegalContentCategory::privacyNotice;
    TRQRPDLegalContentManager::getLegalContentURLForLocale(
        *locale, category,
        [weak = weakSelf(), linkIndex, answer](std::shared_ptr<const TRQRPDLegalContentURLResponse> reply) {
            platform::dispatchAsyncMain([weak, linkIndex, answer, reply = std::move(reply)] {
                const auto viewModel = weak.lock();
                // The completion is called even when the view model is gone, so a caller waiting
                // with a busy state can end it.
                if (!viewModel || !reply) {
                    answer(false);
                    return;
                }
                auto url = reply->urlString ? platform::URL::fromString(*reply->urlString) : std::nullopt;
                auto legal = TRQRPDLegalContentVM::initWithURL(std::move(url),
                                                               static_cast<TRQRPDLegalContentType>(linkIndex), nullptr);
                if (viewModel->flowCoordinator()) {
                    viewModel->flowCoordinator()->showScreen(static_cast<std::int64_t>(TRQRPDScreenType::legalContent),
                                                             std::move(legal));
                }
                answer(true);
            });
        });
}

std::optional<platform::Error> TRQRPDRegistrationVM::retrieve3DSfailureError() const {
    // The shopper's own step back is no failure to report, so that code is filtered out here while
    // the stored error stays as it is. Nothing is returned when no verification failed.
    if (failure3DSError_ && failure3DSError_->code() != static_cast<std::int64_t>(TRQErrorCode::ThreeDSBackAction)) {
        return failure3DSError_;
    }
    return std::nullopt;
}

// --- Form

bool TRQRPDRegistrationVM::isValidEmail(const std::optional<std::string>& text, Message& message) {
    const bool valid = TRQRPDFieldValidation::isValidEmail(text, message);
    // Only an accepted address is stored. After a refusal the earlier value remains, so the
    // registration must not start until this check has passed for the current text.
    if (valid) {
        userDetail_->email = text;
    }
    return valid;
}

bool TRQRPDRegistrationVM::isValidPhoneNumber(const std::optional<std::string>& text,
                                              const std::shared_ptr<TRQRPDCountry>& country, Message& message) {
    // A country without phone properties gives the validator neither a pattern nor a leading-zero
    // rule; the decision is then the validator's alone.
    const auto properties = country ? country->phoneProperties() : nullptr;
    const bool valid = TRQRPDFieldValidation::isValidPhoneNumber(
        text, properties ? properties->regex() : std::nullopt,
        properties ? properties->allowLeadingZeroInternational() : std::nullopt, message);
    if (valid) {
        auto phone = std::make_shared<TRQRPDUserPhoneDetail>();
        phone->phoneNumber = text;
        // Name and dial code are joined without a separator: a country named US with code 1 gives
        // US1. A part that is missing adds nothing.
        phone->countryCode = country->name().value_or("") + (properties ? properties->countryCode().value_or("") : "");
        userDetail_->setPhoneDetails(phone);
    }
    return valid;
}

bool TRQRPDRegistrationVM::isValidPassword(const std::optional<std::string>& text, Message& message) {
    // The rules are read from the wallet at each check, so a policy that changes while the form is
    // open applies to the next check.
    const auto wallet = TRQMerchantSDKContext::context().fendrelAvailableWallet();
    const bool valid =
        TRQRPDFieldValidation::isValidPassword(text, wallet ? wallet->passwordPolicy() : nullptr, message);
    if (valid) {
        userDetail_->password = text;
    }
    return valid;
}

bool TRQRPDRegistrationVM::isValidNationalID(const std::optional<std::string>& text, Message& message) {
    // An empty field is refused before the pattern is looked at, with an empty message instead of
    // the validator's text.
    if (!text || text->empty()) {
        message = std::string();
        return false;
    }
    const auto country = TRQMerchantSDKContext::context().merchantSupportedRPDCountry();
    const auto properties = country ? country->nationalIDProperties() : nullptr;
    const bool valid = TRQRPDFieldValidation::isValidNationalID(
        text, properties ? properties->nationalIDRegex() : std::nullopt, message);
    if (valid) {
        // The check sees the text with its mask, but only the digits are kept for the request:
        // 123-45 is stored as 12345.
        nationalID_ = platform::text::decimalDigits(*text);
    }
    return valid;
}

// The mask comes from the merchant's supported country, the same source isValidNationalID() takes
// its pattern from, so what is typed and what is checked follow one country.
std::optional<std::string> TRQRPDRegistrationVM::nationalIDFormat() const {
    const auto country = TRQMerchantSDKContext::context().merchantSupportedRPDCountry();
    const auto properties = country ? country->nationalIDProperties() : nullptr;
    return properties ? properties->nationalIDFormat() : std::nullopt;
}

std::string TRQRPDRegistrationVM::inputFieldPhoneNumber(std::string_view text, platform::Range range,
                                                        std::string_view replacement) {
    // The range counts UTF-16 units, as the text field reports it, while the string is UTF-8; a
    // plain byte replace would cut in the wrong place after a non-ASCII character.
    std::string edited = platform::text::replacing16(text, range, replacement);
    const std::string_view kept = kPhoneCharacters;
    // The whole result is filtered, not just the replacement. Inserting " 12-x" at the end of 555
    // gives "555 12-x" and then 55512-. A non-ASCII character disappears entirely, since none of
    // its bytes is in the list.
    edited.erase(
        std::remove_if(edited.begin(), edited.end(), [&](char c) { return kept.find(c) == std::string_view::npos; }),
        edited.end());
    return edited;
}

bool TRQRPDRegistrationVM::inputFieldPassword(std::string_view text, platform::Range range,
                                              std::string_view replacement) const {
    const auto wallet = TRQMerchantSDKContext::context().fendrelAvailableWallet();
    const auto policy = wallet ? wallet->passwordPolicy() : nullptr;
    const std::int64_t maximum = policy ? policy->maxPasswordLength.value_or(0) : 0;
    // No wallet, no policy, no maximum or a maximum below 1 all mean that no limit applies.
    // Without this check a missing value would count as 0 and block typing.
    if (maximum < 1) {
        return true;
    }
    const std::string edited = platform::text::replacing16(text, range, replacement);
    // The edited text is measured, so replacing a selection works at the limit. With a maximum of
    // 20, pasting two characters after 19 gives 21 and is refused; pasting them over two selected
    // ones is allowed.
    return platform::text::length16(edited) <= static_cast<std::uint64_t>(maximum);
}

void TRQRPDRegistrationVM::resetCardDetails() {
    // A new card object instead of emptied fields: whoever still holds the old object keeps the
    // values it had.
    paymentCard_ = std::make_shared<TRQRPDPaymentCard>();
    userDetail_->password = std::string();
}

// --- Requests

std::shared_ptr<TRQRPDVerifyCardRequest> TRQRPDRegistrationVM::setUpVerifyCardRequest() {
    // The entry form groups the number with spaces and the service gets it without: "1234 5678"
    // becomes 12345678. The member itself is changed, so the later register request sends the same
    // form.
    if (paymentCard_->accountNumber) {
        paymentCard_->accountNumber = platform::text::replacingOccurrences(*paymentCard_->accountNumber, " ", "");
    }
    paymentCard_->country = selectedCountry_ ? selectedCountry_->name() : std::nullopt;
    // One id for each attempt, drawn here at its first step. The register request, the PIN request
    // and the stored settings all reuse it, so it must not be drawn again in between.
    merchantInstanceId_ = platform::UUID::random().uuidString();
    // A repeated attempt must not inherit the PIN state of an earlier one, because
    // storeNewWallet() writes this flag to the settings.
    isPinCreated_ = false;

    // A single snapshot serves the whole request, so its wallet and language belong to the same
    // moment.
    const auto context = TRQRPDServiceContext::context().snapshot();
    auto request = std::make_shared<TRQRPDVerifyCardRequest>();
    request->setPaymentCardDetails(paymentCard_);
    request->preferredLanguage = languageOf(context);
    request->walletId = walletIdOf(context);
    return request;
}

// Builds the register request for both roads; the combined call wraps it. The flag says whether
// express checkout and pairing may be asked for at all.
std::shared_ptr<TRQRPDRegisterWalletRequest> TRQRPDRegistrationVM::setUpRegisterWalletRequestWithIntegrationModel(
    bool integrationModel) {
    const auto context = TRQRPDServiceContext::context().snapshot();
    const auto& legal = TRQRPDLegalContentManager::sharedManager();
    auto request = std::make_shared<TRQRPDRegisterWalletRequest>();
    // The request sends digits; what it sends is a copy, so clearing the
    // password here later leaves what was sent alone.
    userDetail_->trimPhoneNumberToDigits();
    // The copy is taken after the trimming above, which changes the member too, so the phone
    // number is in digits in both.
    request->setUserDetails(userDetail_->copy());
    request->setPaymentCardDetails(paymentCard_);
    request->cardVerificationStatus = walletDetails_ ? walletDetails_->cardVerificationStatus : std::nullopt;
    // Set only by an accepted national ID, so it is absent where the form never asked for one.
    request->nationalId = nationalID_;
    request->credentialId = credentialId_;
    // Two conditions with different effects. With express available and the switch off, the
    // request still carries the pairing integration but sends expressCheckoutEnabled as false;
    // with express unavailable it has neither, whatever the switch says.
    const bool express = integrationModel && isExpressCheckoutEnabled();
    request->expressCheckoutEnabled = express && switchExpressEnabled_;
    if (express) {
        request->setPairingIntegrationModel(std::make_shared<TRQRPDPairingIntegration>());
    }
    request->merchantAppInstanceId = merchantInstanceId_;
    request->merchantName = context.merchantName;
    request->merchantUserId = context.merchantUserId;
    request->walletId = walletIdOf(context);
    request->merchantCheckoutIdentifier = context.merchantCheckoutId;
    request->preferredLanguage = languageOf(context);
    // Registering accepts the current versions; the screen shows both
    // documents as links.
    request->acceptedTermsOfUseVersion = legal.termsOfUseVersion();
    request->acceptedPrivacyPolicyVersion = legal.privacyPolicyVersion();
    request->amount = walletAmount(currentCheckoutRequest());
    request->extensionPoint = nullptr;
    return request;
}

// Builds the combined request and gives it to the completion, either before returning or after a
// key pair was made. Callers must not count on one or the other.
void TRQRPDRegistrationVM::setUpRegisterAndCheckoutServiceRequestWithCompletion(
    std::function<void(std::shared_ptr<TRQRPDRegisterAndCheckoutRequest> request, std::optional<platform::Error> error)>
        completion) {
    const auto context = TRQRPDServiceContext::context().snapshot();
    const auto checkoutRequest = currentCheckoutRequest();
    auto request = std::make_shared<TRQRPDRegisterAndCheckoutRequest>();
    // Always with the integration flag on, since this road is part of a checkout; whether express
    // is really used is still decided inside.
    request->setRegisterWalletRequest(setUpRegisterWalletRequestWithIntegrationModel(true));

    auto details = std::make_shared<TRQRPDTransactionDetails>();
    details->cartId = checkoutRequest ? checkoutRequest->cartId : std::nullopt;
    const auto amount = walletAmount(checkoutRequest);
    // The transaction details get an amount object in any case, an empty one when there is no
    // checkout request to take it from.
    details->setAmount(amount ? amount : std::make_shared<TRQRPDAmount>());
    request->setTransactionDetails(details);

    request->merchantName = context.merchantName;
    request->merchantCountryCode = context.merchantCountryCode;
    request->currencyNumber =
        checkoutRequest && checkoutRequest->amount ? checkoutRequest->amount->currencyNumber() : std::nullopt;
    // Without a checkout request the value is false, so 3-D Secure is not suppressed unless the
    // merchant asked for it.
    request->supress3ds = checkoutRequest && checkoutRequest->suppress3DS;

    // A key is useful only if the wallet may answer with a long-lived token to protect by
    // biometrics. With express checkout enabled by the merchant, or no biometrics on the device,
    // the request goes out at once without a key.
    if (isExpressCheckoutEnabledByMerchant() || !isBiometricsAvailable()) {
        completion(std::move(request), std::nullopt);
        return;
    }
    // The handler keeps the private key until a long-lived token was saved.
    TRQRPDBiometricEnrolment::generatePublicKey(
        biometricHandler_, [request, completion = std::move(completion)](std::optional<std::string> publicKey) {
            // The key may be missing when generation failed. The registration still goes on,
            // without a public key, and no error is passed.
            request->publicKey = std::move(publicKey);
            completion(request, std::nullopt);
        });
}

std::shared_ptr<TRQRPDRegisterPinRequest> TRQRPDRegistrationVM::setUpRegisterPinRequestWithPin(
    const std::string& pin) const {
    const auto context = TRQRPDServiceContext::context().snapshot();
    auto request = std::make_shared<TRQRPDRegisterPinRequest>();
    request->pin = pin;
    // The token from the register reply ties the PIN to the wallet just created, so this request
    // makes sense only after handleRegisterWalletReply().
    request->secureToken = secureToken_;
    request->walletId = walletIdOf(context);
    request->merchantAppInstanceId = merchantInstanceId_;
    return request;
}
