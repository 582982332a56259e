/*
 * Splits the wallet's cards into accepted and other ones, then carries a pressed Continue to one
 * of two endings. A token checkout builds a request, sends it, and on the main queue updates the
 * card list, saves the long-lived token and either opens 3-D Secure or hands the reply to the
 * checkout controller. The add-payment-method ending stores the cards, asks for a pairing and
 * gives the merchant a payment method. Both endings share continueTaken_, which must be set before
 * any asynchronous work starts, and both read selectedCard_, so the selection has to be in place
 * before Continue. Closures that wait for an outside answer mostly hold the view model weakly and
 * do nothing once it is gone.
 */
#include "TRQMerchant/RPD/UserInterface/SelectPayment/TRQRPDSelectPaymentVM.h"

#include <algorithm>
#include <iterator>

#include "TRQMerchant/Analytics/TRQOmnitureManager.h"
#include "TRQMerchant/Checkout/Models/TRQAmount.h"
#include "TRQMerchant/Checkout/Models/TRQCheckoutRequest.h"
#include "TRQMerchant/Checkout/Models/TRQPaymentMethod.h"
#include "TRQMerchant/Checkout/TRQCheckout.h"
#include "TRQMerchant/Checkout/TRQCheckoutDelegate.h"
#include "TRQMerchant/RPD/Model/TRQRPDAmount.h"
#include "TRQMerchant/RPD/Model/TRQRPDPairingIntegration.h"
#include "TRQMerchant/RPD/Model/TRQRPDPaymentCardBrandInfo.h"
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/RPDService/Checkout/TRQRPDCheckoutWithTokenRequest.h"
#include "TRQMerchant/RPD/RPDService/Checkout/TRQRPDCheckoutWithTokenResponse.h"
#include "TRQMerchant/RPD/RPDService/Pairing/TRQRPDAuthorizePairingRequest.h"
#include "TRQMerchant/RPD/RPDService/Pairing/TRQRPDAuthorizePairingResponse.h"
#include "TRQMerchant/RPD/RPDService/TRQRPDServicesProtocol.h"
#include "TRQMerchant/RPD/Security/TRQBiometricRouter.h"
#include "TRQMerchant/RPD/Security/TRQRPDBiometricEnrolment.h"
#include "TRQMerchant/RPD/UserInterface/AddCard/TRQRPDAddCardVM.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDFlowCoordinator.h"
#include "TRQMerchant/RPD/UserInterface/RecognizedCheckout/TRQRPDRecognizeCheckoutFeatureVM.h"
#include "TRQMerchant/RPD/UserInterface/ThreeDS/TRQRPD3DSVerificationVM.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQConstants.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "TRVCore/Analytics/TRVAnalyticsManager.h"
#include "TRVCore/Internationalization/TRVLocaleProvider.h"
#include "TRVCore/Logger/RemoteLog.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/InternalException.h"
#include "platform/ui/Image.h"

namespace {

constexpr const char* kLogTag = "TRQRPDSelectPaymentVM";
// The 3-D Secure page flow of a checkout.
constexpr std::int64_t kCheckout3DSFlowType = 0;

// Each text of the screen and the key it is looked up with.
struct TextEntry {
    const char* key;
    std::string TRQRPDSelectPaymentVM::*field;
};

}  // namespace

// Member pointers to private fields are formed inside a member.
void TRQRPDSelectPaymentVM::performDefaultInitialization() {
    // The table holds member pointers, not addresses in one object, so a single static copy serves
    // all instances. A new text needs both a string member and a row here; a member without a row
    // stays empty.
    static const TextEntry kTexts[] = {
        {"trq_rpd_select_payment_bar_title", &TRQRPDSelectPaymentVM::navigationTitleText_},
        {"trq_rpd_select_payment_title", &TRQRPDSelectPaymentVM::selectPaymentTitleText_},
        {"trq_rpd_select_payment_description", &TRQRPDSelectPaymentVM::selectPaymentDescriptionText_},
        {"trq_rpd_select_payment_expressCheckout_title", &TRQRPDSelectPaymentVM::expressCheckoutTitleText_},
        {"trq_rpd_select_payment_expressCheckout_description", &TRQRPDSelectPaymentVM::expressCheckoutDescriptionText_},
        {"sdk_err_communication_failure", &TRQRPDSelectPaymentVM::communicationFailureErrorText_},
        {"trq_rpd_continue_btn_title", &TRQRPDSelectPaymentVM::continueButtonText_},
        {"trq_rpd_no_card_alert_OK", &TRQRPDSelectPaymentVM::addCardAlertButtonText_},
        {"trq_rpd_btn_cancel", &TRQRPDSelectPaymentVM::cancelAlertButtonText_},
        {"trq_rpd_alert_error_title", &TRQRPDSelectPaymentVM::alertErrorTitle_},
        {"trq_rpd_btn_alert_ok", &TRQRPDSelectPaymentVM::okAlertButtonText_},
        {"trq_rpd_checkout_card_expired_error", &TRQRPDSelectPaymentVM::expiredCardAlertTitleText_},
        {"trq_rpd_no_card_alert_title", &TRQRPDSelectPaymentVM::noCardAlertTitleText_},
        {"trq_rpd_no_card_alert_description", &TRQRPDSelectPaymentVM::noCardAlertDescriptionText_},
        {"trq_rpd_card_not_accepted_alert_title", &TRQRPDSelectPaymentVM::noValidCardAlertTitleText_},
        {"trq_rpd_card_not_accepted_alert_description", &TRQRPDSelectPaymentVM::noValidCardAlertDescriptionText_},
        {"trq_rpd_express_chackout_info_alert_title", &TRQRPDSelectPaymentVM::expressCheckoutInfoAlertTitleText_},
        {"trq_rpd_express_chackout_info_alert_description",
         &TRQRPDSelectPaymentVM::expressCheckoutInfoAlertDescriptionText_},
        {"trq_rpd_express_chackout_info_alert_donebutton", &TRQRPDSelectPaymentVM::doneAlertButtonText_},
        {"trq_rpd_addcard_max_card_limit_title", &TRQRPDSelectPaymentVM::alertAddCardMaxLimitTitle_},
        {"trq_rpd_addcard_max_card_limit_message", &TRQRPDSelectPaymentVM::alertAddCardMaxLimitMessage_},
    };
    const auto provider = TRQMerchantSDKContext::context().localeProvider();
    // Without a locale provider the key itself becomes the text, so a label shows for example
    // "trq_rpd_continue_btn_title" rather than nothing.
    for (const auto& [key, field] : kTexts) {
        this->*field = provider ? provider->localizedStringForKey(key) : std::string(key);
    }
    // A handler that is already set is kept, so running this again does not replace the one that
    // key generation and token storage work with.
    if (!biometricHandler_) {
        biometricHandler_ = std::make_shared<TRQBiometricRouter>();
    }
}

std::shared_ptr<TRQRPDSelectPaymentVM> TRQRPDSelectPaymentVM::init() {
    throw platform::InternalException("Internal Exception",
                                      "Do not make a select-payment view model with init(): use initWithSecureToken()");
}

// Creation goes through the base's make() because the constructor is protected, and the object
// must be owned by a shared_ptr: self() and weakSelf() call shared_from_this(), which throws on an
// object that has no such owner.
std::shared_ptr<TRQRPDSelectPaymentVM> TRQRPDSelectPaymentVM::initWithSecureToken(std::string secureToken) {
    return make<TRQRPDSelectPaymentVM>(std::move(secureToken));
}

// --- Cards

TRQRPDSelectPaymentVM::CardSplit TRQRPDSelectPaymentVM::sortCardsBasedOnValidity(const Cards& cards) {
    // Walks the list once and appends to one side or the other, so the relative order survives.
    // The entries are shared pointers: both halves point at the caller's card objects, and a
    // change to a card's flags is seen through either list.
    CardSplit split;
    for (const auto& card : cards) {
        if (!card) {
            continue;
        }
        // The conditional yields a temporary optional, which the const reference keeps alive to
        // the end of the loop body. Missing network details and a missing code both end up as no
        // brand.
        const auto& brand = card->networkDetails ? card->networkDetails->code : std::nullopt;
        // The order of the tests matters: `brand` is dereferenced last, after it is known to hold
        // a value. An expired card is refused without asking about its brand.
        const bool accepted = !card->expired && brand && TRQRPDUtils::isCardAccepted(*brand);
        (accepted ? split.valid : split.invalid).push_back(card);
    }
    return split;
}

void TRQRPDSelectPaymentVM::performFetchCards() {
    // A context without a card list counts as an empty one, which leaves both lists empty and
    // nothing selected.
    auto split = sortCardsBasedOnValidity(TRQMerchantSDKContext::context().paymentCards().value_or(Cards{}));
    validCards_ = std::move(split.valid);
    invalidCards_ = std::move(split.invalid);
    // The old selection is dropped first, so a card picked before a refresh does not outlive it.
    // If the list has no accepted preferred card, the selection stays null until
    // setSelectedPaymentCard() is called.
    selectedCard_ = nullptr;
    const auto preferred =
        std::find_if(validCards_.begin(), validCards_.end(), [](const Card& card) { return card->isPreferred; });
    if (preferred != validCards_.end()) {
        // The card is copied before the rotation, because afterwards `preferred` points at a
        // different one. With accepted cards A, B, C and B preferred, the rotation covers just A
        // and B and gives B, A, C; position 1 then holds A, and C has not moved.
        selectedCard_ = *preferred;
        std::rotate(validCards_.begin(), preferred, std::next(preferred));
    }
}

// --- Actions

void TRQRPDSelectPaymentVM::performAddCard() {
    // The add-card view model gets the same secure token, so the token this view model was made
    // with carries on there. Without a flow coordinator the call does nothing.
    if (flowCoordinator()) {
        flowCoordinator()->showScreen(
            static_cast<std::int64_t>(TRQRPDScreenType::addCard),
            TRQRPDAddCardVM::initWithAddCardFlowType(TRQRPDAddCardFlowType::fromSelectPayment, secureToken_));
    }
}

void TRQRPDSelectPaymentVM::performBackAction() {
    if (flowCoordinator()) {
        flowCoordinator()->popToRootViewController();
    }
}

// A missing handler answers false, which makes the token checkout go out without a public key
// instead of failing.
bool TRQRPDSelectPaymentVM::isBiometricsAvailable() const {
    return biometricHandler_ && biometricHandler_->isBiometricsAvailable();
}

// --- Token checkout

void TRQRPDSelectPaymentVM::performCheckout(CheckoutSuccess success, CheckoutFailure failure) {
    // The flag is tested and set in one go on the main thread, ahead of building the request.
    // Building may wait for a key pair, and a second tap in that time must already find the flag
    // set.
    if (continueTaken_) {
        RemoteWarnLog(kLogTag, "performCheckout", "a checkout is running or done; this Continue is ignored");
        return;
    }
    continueTaken_ = true;
    performCheckoutWithSuccess(std::move(success), std::move(failure));
}

void TRQRPDSelectPaymentVM::performCheckoutWithSuccess(CheckoutSuccess success, CheckoutFailure failure) {
    // The request arrives through a callback because a key pair may have to be made first. The
    // closure holds the view model weakly during that wait; if it is gone by then, nothing is
    // sent.
    getCheckoutWithTokenRequestWithCompletion(
        [weak = weakSelf(), success = std::move(success),
         failure = std::move(failure)](std::shared_ptr<TRQRPDCheckoutWithTokenRequest> request) mutable {
            auto viewModel = weak.lock();
            if (!viewModel) {
                return;
            }
            const auto services = viewModel->serviceCoordinator();
            // Nothing was sent, so the flag is cleared and a later Continue can try again. Neither
            // callback runs on this path.
            if (!services) {
                RemoteErrorLog(kLogTag, "performCheckout", "no wallet service client; nothing sent");
                viewModel->continueTaken_ = false;
                return;
            }
            // The success road keeps the view model until the hand-off or
            // the start of 3-D Secure. What the replies carry moves on to the
            // main queue, so the view model and the screen's callbacks are
            // let go there, never on the client's queue.
            services->checkoutWithToken(
                std::move(request),
                [viewModel, success, failure](std::shared_ptr<const TRQRPDCheckoutWithTokenResponse> reply) mutable {
                    // The captures are moved out of the client's closure, which is why it is
                    // mutable and good for a single call. A plain copy would leave a second
                    // reference behind, and the view model's last release could then happen on the
                    // client's queue.
                    platform::dispatchAsyncMain([viewModel = std::move(viewModel), success = std::move(success),
                                                 failure = std::move(failure), reply = std::move(reply)] {
                        viewModel->handleCheckoutWithTokenReply(reply, success, failure);
                    });
                },
                [weak, failure](const TRVServiceError& error) mutable {
                    // Unlike the success closure, this one does not keep the view model alive:
                    // after a failure there is no payment to hand over, so a screen that has gone
                    // needs no report.
                    platform::dispatchAsyncMain([weak, failure = std::move(failure), error] {
                        const auto owner = weak.lock();
                        if (!owner) {
                            return;
                        }
                        // Cleared before `failure` runs, so that a new Continue is already
                        // possible from within the callback or from the alert it shows.
                        owner->continueTaken_ = false;
                        if (failure) {
                            failure(error);
                        }
                    });
                });
            // Tracked right after the request is handed to the client, without waiting for the
            // answer, so it counts checkouts begun and not checkouts paid.
            TRVAnalyticsManager::sharedManager().trackStateWithDictionary(
                TRQOmnitureManager::sharedManager().checkoutInitiated(true, std::nullopt));
        });
}

void TRQRPDSelectPaymentVM::getCheckoutWithTokenRequestWithCompletion(
    std::function<void(std::shared_ptr<TRQRPDCheckoutWithTokenRequest> request)> completion) {
    // The context is read once as a snapshot, and the merchant, wallet and locale values below all
    // come from that one reading.
    const auto context = TRQRPDServiceContext::context().snapshot();
    const auto checkout = TRQMerchantSDKContext::context().checkout();
    // Each step down to the merchant's amount may be missing. A gap does not stop the request: the
    // currency, total and cart id are left unset, and 3-D Secure suppression is sent as false.
    const auto strategy = checkout ? checkout->checkoutStrategy() : nullptr;
    const auto checkoutRequest = strategy ? strategy->checkoutRequest() : nullptr;
    const auto merchantAmount = checkoutRequest ? checkoutRequest->amount : nullptr;

    auto request = std::make_shared<TRQRPDCheckoutWithTokenRequest>();
    request->merchantAppInstanceId = context.merchantInstanceId;
    request->merchantCheckoutIdentifier = context.merchantCheckoutId;
    request->secureToken = secureToken_;
    request->merchantName = context.merchantName;
    request->merchantCountryCode = context.merchantCountryCode;
    request->currencyNumber = merchantAmount ? merchantAmount->currencyNumber() : std::nullopt;
    request->supress3ds = checkoutRequest && checkoutRequest->suppress3DS;

    auto details = std::make_shared<TRQRPDCheckoutWithTokenTransactionDetails>();
    // The card travels as its id alone. With no selection the field is unset; nothing here refuses
    // such a request, so the caller has to see to it that a card is selected.
    details->cardId = selectedCard_ ? selectedCard_->cardId : std::nullopt;
    auto amount = std::make_shared<TRQRPDAmount>();
    amount->currency = merchantAmount ? merchantAmount->currencyCode() : std::nullopt;
    amount->total = merchantAmount ? merchantAmount->total() : std::nullopt;
    details->setAmount(amount);
    details->cartId = checkoutRequest ? checkoutRequest->cartId : std::nullopt;
    request->setTransactionDetails(details);

    // Asks the overridable question, so a feature subclass can change the answer. The pairing
    // integration is attached on this answer alone, whatever the position of the shopper's switch.
    const bool express = isExpressCheckoutEnabled();
    if (express) {
        request->setPairingIntegrationModel(std::make_shared<TRQRPDPairingIntegration>());
    }
    // The switch counts only where express checkout is offered. If it was left on while express is
    // disabled, the request still says false.
    request->expressCheckoutEnabled = express && switchExpressEnabled_;
    request->walletId = context.wallet ? std::optional(context.wallet->walletId()) : std::nullopt;
    request->preferredLanguage =
        context.preferredLocale ? std::optional(context.preferredLocale->identifier()) : std::nullopt;

    // A key pair is made only when the merchant's own configuration has express checkout off and
    // the device has biometrics. This deliberately asks isExpressCheckoutEnabledByMerchant() and
    // not the overridable question used above, so a subclass's answer does not decide the
    // enrolment. In the other cases the completion runs at once, within this call.
    if (isExpressCheckoutEnabledByMerchant() || !isBiometricsAvailable()) {
        completion(std::move(request));
        return;
    }
    TRQRPDBiometricEnrolment::generatePublicKey(
        biometricHandler_, [request, completion = std::move(completion)](std::optional<std::string> publicKey) {
            // The key is optional: when none could be made the request goes out without it, so a
            // failed enrolment does not block the payment. The request is shared with this
            // closure, so the fields filled in above are still there.
            request->publicKey = std::move(publicKey);
            completion(request);
        });
}

void TRQRPDSelectPaymentVM::handleCheckoutWithTokenReply(const Reply& reply, const CheckoutSuccess& success,
                                                         const CheckoutFailure& failure) {
    if (!reply) {
        // The client always hands a reply; without one nothing is paid for.
        TRVServiceError error;
        error.type = TRVServiceErrorType::TRVServiceErrorTypeConnectivity;
        error.code = kTRVServiceErrorCodeInternalFailure;
        error.message = TRQUtils::localizedStringForKey("sdk_err_internal_failure");
        RemoteErrorLog(kLogTag, "performCheckout", "a token checkout succeeded without a reply");
        // Cleared here as on an ordinary failure, so the shopper can press Continue again after
        // the error is shown.
        continueTaken_ = false;
        if (failure) {
            failure(error);
        }
        return;
    }
    // The card list is updated as soon as the reply is in, before the token is saved or 3-D Secure
    // opens. A verification that fails later therefore does not undo the new preferred card.
    processCheckoutWithTokenResponse();
    // The rest waits for the token to be saved. The closure takes self() and not a weak reference,
    // because a paid checkout must still reach the merchant if the screen is released in the
    // meantime.
    handleRPDBiometricResponse(reply, [viewModel = self(), reply, success] {
        auto parameters = reply->dictionaryRepresentation();
        // With a step-up pending, the reply's parameters are parked with the verification and
        // handed over once it succeeds. Otherwise they go to the checkout controller now.
        if (reply->stepupPending) {
            viewModel->process3DSVerificationWithUrl(reply->stepUpUrl.value_or(""), std::move(parameters));
        } else {
            viewModel->handleSuccessfulCheckoutResponse(parameters);
        }
        // Also runs when 3-D Secure was merely opened, so `success` does not mean that the
        // verification has passed.
        if (success) {
            success(reply);
        }
    });
}

void TRQRPDSelectPaymentVM::processCheckoutWithTokenResponse() {
    auto& sdk = TRQMerchantSDKContext::context();
    auto cards = sdk.paymentCards();
    if (cards) {
        // The card object paid with, else the first card of its id: one
        // card is preferred even when ids repeat.
        auto paid = std::find(cards->begin(), cards->end(), selectedCard_);
        if (!selectedCard_ || paid == cards->end()) {
            const auto& id = selectedCard_ ? selectedCard_->cardId : std::nullopt;
            // A card without an id matches nothing here: `id` must hold a value, otherwise two
            // cards that both lack one would be taken for the same card.
            paid = std::find_if(cards->begin(), cards->end(),
                                [&](const Card& card) { return id && card && card->cardId == id; });
        }
        // Must come before the rotation, while `paid` still points at the paid card. The flags are
        // written to the card objects themselves. If the paid card is not in the list, all flags
        // are cleared and the order is left as it was.
        for (const auto& card : *cards) {
            if (card) {
                card->isPreferred = paid != cards->end() && card == *paid;
            }
        }
        if (paid != cards->end()) {
            // Moves the paid card to the front and keeps the others in order: paying with C out of
            // A, B, C gives C, A, B.
            std::rotate(cards->begin(), paid, std::next(paid));
            sdk.setPaymentCards(std::move(cards));
        }
    }
    // Comes after the context has the reordered list, so that the new order is in place when the
    // cards are stored.
    storeCardsAndWalletDetails();
}

// The flow goes on in `completion`: the hand-off or 3-D Secure starts when the enrolment helper
// calls it, not when this method returns.
void TRQRPDSelectPaymentVM::handleRPDBiometricResponse(const Reply& reply, std::function<void()> completion) {
    TRQRPDBiometricEnrolment::saveLongLivedToken(reply->rpdBiometricResponse, biometricHandler_, std::move(completion));
}

void TRQRPDSelectPaymentVM::process3DSVerificationWithUrl(const std::string& url, nlohmann::json responseParameters) {
    // The result comes back to the main queue; it does not keep the view
    // model, which keeps the verification.
    pending3DSVerification_ = Pending3DSVerification{
        url, kCheckout3DSFlowType,
        [weak = weakSelf(), parameters = std::move(responseParameters)](std::optional<platform::Error> error) {
            platform::dispatchAsyncMain([weak, parameters, error = std::move(error)] {
                if (const auto viewModel = weak.lock()) {
                    viewModel->handle3DSResult(error, parameters);
                }
            });
        }};
    // `p` refers into the optional just filled, so it is good only until the reset in
    // handle3DSResult(). The closure below therefore copies the handler instead of keeping the
    // reference.
    const auto& p = *pending3DSVerification();
    obj3DSVerificationVM_ = TRQRPD3DSVerificationVM::initWithCheckout3DSUrl(
        p.checkout3DSUrl, static_cast<TRQRPD3DSFlowType>(p.flowType3DS),
        [handle = p.handle3DSResult](const std::shared_ptr<TRQRPD3DSResult>& result) {
            // A verification always ends with a result; none would be no success.
            handle(result ? result->error
                          : TRQUtils::errorObjectWithDomain(
                                TRQMerchantErrorDomain, TRQErrorCode::MandatoryValueMissing,
                                TRQUtils::localizedStringForKey("sdk_err_communication_failure")));
        });
    // The pending entry and the verification's view model are both in place before the screen
    // opens, because handle3DSResult() ignores a result that finds no pending entry.
    if (flowCoordinator()) {
        flowCoordinator()->showScreen(static_cast<std::int64_t>(TRQRPDScreenType::threeDSVerification),
                                      obj3DSVerificationVM_);
    }
}

void TRQRPDSelectPaymentVM::handle3DSResult(const std::optional<platform::Error>& error,
                                            const nlohmann::json& responseParameters) {
    if (!pending3DSVerification_) {
        // One verification gives one outcome: a repeated result would hand
        // the reply off twice.
        RemoteWarnLog(kLogTag, "3DS", "a verification result came with none pending; ignored");
        return;
    }
    if (error) {
        // Recognized checkout opens as the new root with the error, which it
        // shows unless the shopper went back.
        recognizeCheckout3DSError_ = error;
        // The reply's parameters are not handed to the checkout controller on this road; the error
        // goes to recognized checkout instead.
        if (flowCoordinator()) {
            auto recognized = TRQRPDRecognizeCheckoutFeatureVM::initWith3DSError(error);
            recognized->setFlowCoordinator(flowCoordinator());
            flowCoordinator()->showScreen(static_cast<std::int64_t>(TRQRPDScreenType::recognizedCheckout),
                                          std::move(recognized));
        }
    } else {
        handleSuccessfulCheckoutResponse(responseParameters);
    }
    // Ends the one verification that was pending. The error and parameters in use here belong to
    // the queued closure, so the reset does not destroy them.
    pending3DSVerification_.reset();
    obj3DSVerificationVM_ = nullptr;
}

// Both roads of a paid checkout end here: directly after the token is saved, or after a
// verification without an error. The checkout is looked up at this moment, since it may have ended
// while the shopper was verifying.
void TRQRPDSelectPaymentVM::handleSuccessfulCheckoutResponse(const nlohmann::json& responseParameters) {
    const auto checkout = TRQMerchantSDKContext::context().checkout();
    if (!checkout) {
        RemoteErrorLog(kLogTag, "handOff", "no current checkout to hand the wallet's reply to");
        return;
    }
    checkout->handleCheckoutResponse(nullptr, responseParameters);
}

// --- Add-payment-method ending

void TRQRPDSelectPaymentVM::performAddFendrelPaymentMethodWithLocalWalletDetails(const Cards& cards) {
    if (continueTaken_) {
        RemoteWarnLog(kLogTag, "addPaymentMethod", "a pairing is running or done; this Continue is ignored");
        return;
    }
    // No later step of this ending clears the flag: an authorized and a refused pairing both lead
    // back to the merchant app, so there is no retry from this screen.
    continueTaken_ = true;
    Cards accepted;
    // Drops empty entries only. Whether the merchant accepts a card is not checked again, so the
    // caller must pass accepted cards in the order they are to be stored.
    std::copy_if(cards.begin(), cards.end(), std::back_inserter(accepted), [](const Card& card) { return card; });
    // Set before storing, as in the token checkout, so that the context holds the new list when
    // the cards are stored.
    TRQMerchantSDKContext::context().setPaymentCards(std::move(accepted));
    storeCardsAndWalletDetails();
    performAuthorizePairingWithToken(secureToken_);
}

// The parameter is unnamed because authorizePairingRequest() reads secureToken_, which is also
// what the caller passes.
void TRQRPDSelectPaymentVM::performAuthorizePairingWithToken(const std::string&) {
    const auto services = serviceCoordinator();
    if (!services) {
        RemoteErrorLog(kLogTag, "addPaymentMethod", "no wallet service client; no pairing authorized");
        // Without a client the ending still completes: the merchant gets the method with no
        // pairing transaction id and the shopper goes back. No queue hop is needed, as this runs
        // on the caller's main thread.
        createPaymentMethodHandler(std::nullopt);
        backToMerchantApp();
        return;
    }
    // Authorized or not, the merchant gets the payment method; only the
    // pairing transaction id depends on the wallet's answer.
    auto finish = [weak = weakSelf()](std::optional<std::string> pairingTransactionId) {
        platform::dispatchAsyncMain([weak, pairingTransactionId = std::move(pairingTransactionId)] {
            if (const auto viewModel = weak.lock()) {
                viewModel->createPaymentMethodHandler(pairingTransactionId);
                viewModel->backToMerchantApp();
            }
        });
    };
    services->authorizePairing(
        authorizePairingRequest(),
        [finish](std::shared_ptr<const TRQRPDAuthorizePairingResponse> reply) {
            // A missing reply is treated like one without a transaction id.
            finish(reply ? reply->pairingTransactionId : std::nullopt);
        },
        [finish](const TRVServiceError& error) {
            RemoteWarnLog(kLogTag, "addPaymentMethod",
                          "pairing not authorized (" + error.code.value_or("no code") +
                              "); the payment method goes without a pairing transaction id");
            finish(std::nullopt);
        });
}

std::shared_ptr<TRQRPDAuthorizePairingRequest> TRQRPDSelectPaymentVM::authorizePairingRequest() const {
    const auto context = TRQRPDServiceContext::context().snapshot();
    auto request = std::make_shared<TRQRPDAuthorizePairingRequest>();
    request->merchantAppInstanceId = context.merchantInstanceId;
    request->secureToken = secureToken_;
    request->walletId = context.wallet ? std::optional(context.wallet->walletId()) : std::nullopt;
    request->merchantCheckoutIdentifier = context.merchantCheckoutId;
    request->preferredLanguage =
        context.preferredLocale ? std::optional(context.preferredLocale->identifier()) : std::nullopt;
    // Attached unconditionally, whereas the token checkout adds it only with express checkout
    // enabled: here the pairing is the purpose of the call.
    request->setPairingIntegrationModel(std::make_shared<TRQRPDPairingIntegration>());
    return request;
}

void TRQRPDSelectPaymentVM::createPaymentMethodHandler(const std::optional<std::string>& pairingTransactionId) {
    auto paymentMethod = std::make_shared<TRQPaymentMethod>(std::string(kDefaultWalletIdentifier));
    paymentMethod->setPaymentMethodName(std::string(kFendrel));
    paymentMethod->setPairingTransactionID(pairingTransactionId);
    paymentMethod->setPaymentMethodLogo(
        platform::ui::Image::named(kPaymentMethodFendrelLogoImageName, TRQRPDUtils::trqBundle()));
    paymentMethod->setPaymentMethodLastFourDigits(selectedCard_ ? selectedCard_->maskedAccountNumber() : std::nullopt);
    // With no handler waiting, the method is logged and dropped; the callers still go on to return
    // to the merchant app.
    if (const auto handler = TRQMerchantSDKContext::context().addPaymentMethodHandler()) {
        handler(std::move(paymentMethod), std::nullopt);
    } else {
        RemoteWarnLog(kLogTag, "addPaymentMethod", "no pending add-payment-method completion; the method is dropped");
    }
}
