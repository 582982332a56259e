/*
 * Turns the card entry into a wallet request and carries the answer through to the next screen.
 * performAddCard() raises addingCard_, builds the request and sends it; the reply goes to
 * handleAddCardReply(), which either finishes at once or opens a step-up verification whose result
 * finishes the work later. Both ends run processAddCardResponse() before navigateAfterAddCard().
 * addingCard_ spans the whole stretch and has to be lowered on each way out, or Continue stays
 * dead. The callbacks hold the view model weakly, so an answer that comes after it is gone is
 * dropped.
 */
#include "TRQMerchant/RPD/UserInterface/AddCard/TRQRPDAddCardVM.h"

#include "TRQMerchant/Checkout/Models/TRQAmount.h"
#include "TRQMerchant/Checkout/Models/TRQCheckoutRequest.h"
#include "TRQMerchant/Checkout/TRQCheckout.h"
#include "TRQMerchant/Checkout/TRQCheckoutDelegate.h"
#include "TRQMerchant/RPD/Model/TRQRPDAmount.h"
#include "TRQMerchant/RPD/Model/TRQRPDPaymentCard.h"
#include "TRQMerchant/RPD/Model/TRQRPDPaymentCardBrandInfo.h"
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/Model/TRQRPDUserDetail.h"
#include "TRQMerchant/RPD/Model/TRQRPDWallet.h"
#include "TRQMerchant/RPD/RPDService/AddCard/TRQRPDAddCardRequest.h"
#include "TRQMerchant/RPD/RPDService/AddCard/TRQRPDAddCardResponse.h"
#include "TRQMerchant/RPD/RPDService/TRQRPDServicesProtocol.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDFlowCoordinator.h"
#include "TRQMerchant/RPD/UserInterface/SelectPayment/TRQRPDSelectPaymentFeatureVM.h"
#include "TRQMerchant/RPD/UserInterface/SelectPayment/TRQRPDSelectPaymentVC.h"
#include "TRQMerchant/RPD/UserInterface/ThreeDS/TRQRPD3DSVerificationVM.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDCountry.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQConstants.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "TRVCore/Logger/RemoteLog.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Text.h"

namespace {

constexpr const char* kLogTag = "TRQRPDAddCardVM";
// The 3-D Secure error of the user going back from the page.

struct TextEntry {
    const char* key;
    // A pointer to member names the target without an object, so one static table can fill the
    // texts of any view model.
    std::string TRQRPDAddCardVM::*field;
};

// A card the reply names; an empty card object counts as none.
bool hasCard(const TRQRPDAddCardVM::AddCardReply& reply) {
    // A null reply and a reply with a null card end up the same here: no card.
    const auto& card = reply ? reply->paymentCardsDetails : nullptr;
    return card && (card->cardId || card->maskedAccountNumber());
}

}  // namespace

// A null card or user leaves in place what the base class holds. The card is shared with the
// caller, the user is copied, so later edits of the user stay inside this view model.
// setUpAddCardRequest() dereferences both unchecked and relies on neither being null.
TRQRPDAddCardVM::TRQRPDAddCardVM(std::shared_ptr<TRQRPDPaymentCard> paymentCard,
                                 const std::shared_ptr<const TRQRPDUserDetail>& user,
                                 std::vector<std::shared_ptr<TRQRPDCountry>> countries, TRQRPDAddCardFlowType flowType,
                                 std::optional<std::string> secureToken)
    : addCardFlowType_(flowType), secureToken_(std::move(secureToken)) {
    if (paymentCard) {
        paymentCard_ = std::move(paymentCard);
    }
    if (user) {
        userDetail_ = user->copy();
    }
    countries_ = std::move(countries);
}

// The object has to be owned by a shared_ptr, because weakSelf() calls shared_from_this(), which
// throws on an object without such an owner.
std::shared_ptr<TRQRPDAddCardVM> TRQRPDAddCardVM::initWithPaymentCard(
    std::shared_ptr<TRQRPDPaymentCard> paymentCard, const std::shared_ptr<const TRQRPDUserDetail>& user,
    std::vector<std::shared_ptr<TRQRPDCountry>> countries, TRQRPDAddCardFlowType flowType,
    std::optional<std::string> secureToken) {
    return make<TRQRPDAddCardVM>(std::move(paymentCard), user, std::move(countries), flowType, std::move(secureToken));
}

std::shared_ptr<TRQRPDAddCardVM> TRQRPDAddCardVM::initWithAddCardFlowType(TRQRPDAddCardFlowType flowType,
                                                                          std::optional<std::string> secureToken) {
    return initWithPaymentCard(nullptr, nullptr, TRQMerchantSDKContext::context().rpdSupportedCountries(), flowType,
                               std::move(secureToken));
}

std::shared_ptr<TRQRPDAddCardVM> TRQRPDAddCardVM::init() {
    return initWithAddCardFlowType(TRQRPDAddCardFlowType::fromSelectPayment, std::nullopt);
}

void TRQRPDAddCardVM::performDefaultInitialization() {
    TRQRPDCardEntryVM::performDefaultInitialization();
    static const TextEntry kTexts[] = {
        {"trq_rpd_addcard_title", &TRQRPDAddCardVM::navigationTitleText_},
        {"trq_rpd_addcard_lbl_addcardtitle", &TRQRPDAddCardVM::addCardTitleLabelText_},
        {"trq_rpd_addcard_lbl_addcarddescription", &TRQRPDAddCardVM::addCardDescriptionLabelText_},
        {"trq_rpd_continue_btn_title", &TRQRPDAddCardVM::continueButtonText_},
        {"trq_rpd_btn_alert_ok", &TRQRPDAddCardVM::okAlertButtonText_},
        {"trq_rpd_alert_error_title", &TRQRPDAddCardVM::alertErrorTitle_},
    };
    for (const auto& [key, field] : kTexts) {
        this->*field = text(key);
    }
}

// --- Continue

void TRQRPDAddCardVM::performAddCard(SuccessBlock success, FailureBlock failure) {
    if (addingCard_) {
        RemoteWarnLog(kLogTag, "performAddCard", "a card is being added; this Continue is ignored");
        return;
    }
    // Raised before anything is sent. It falls again in the fail closure below, in
    // handleAddCardReply() when no step-up is asked for, or when the verification reports its
    // result.
    addingCard_ = true;
    successBlock_ = std::move(success);
    // Each road ends by this: the screen learns of the refusal and the next
    // Continue may start again.
    auto fail = [weak = weakSelf(), failure = std::move(failure)](const TRVServiceError& error) {
        // When the view model is gone the failure callback is not called either.
        const auto viewModel = weak.lock();
        if (!viewModel) {
            return;
        }
        // Lowered before the callback runs, so a callback that starts another Continue is not
        // turned away by the guard.
        viewModel->addingCard_ = false;
        if (failure) {
            failure(error);
        }
    };

    auto request = setUpAddCardRequest();
    const auto services = serviceCoordinator();
    if (!services) {
        RemoteErrorLog(kLogTag, "performAddCard", "no wallet service client; nothing sent");
        // Dispatched even though the failure is known already: the callback then runs after
        // performAddCard() has returned, as it does for a failure from the wallet.
        platform::dispatchAsyncMain([fail] { fail(internalFailure()); });
        return;
    }
    services->addCard(
        std::move(request),
        [weak = weakSelf(), fail](AddCardReply reply) {
            platform::dispatchAsyncMain([weak, fail, reply = std::move(reply)] {
                const auto viewModel = weak.lock();
                if (!viewModel) {
                    return;
                }
                // Checked before the step-up address is looked at, so a reply that asks for
                // verification but names no card is a failure as well.
                if (!hasCard(reply)) {
                    RemoteErrorLog(kLogTag, "addCard", "the wallet answered without the added card");
                    fail(internalFailure());
                    return;
                }
                viewModel->handleAddCardReply(reply);
            });
        },
        [fail](const TRVServiceError& error) { platform::dispatchAsyncMain([fail, error] { fail(error); }); });
}

void TRQRPDAddCardVM::handleAddCardReply(const AddCardReply& reply) {
    // With a step-up, addingCard_ stays raised until the verification answers; without one the
    // card is stored first, so that the list is up to date when the flow moves on.
    if (reply->stepUpUrl) {
        process3DSVerificationWithUrl(*reply->stepUpUrl, reply);
    } else {
        processAddCardResponse(reply);
        navigateAfterAddCard();
        addingCard_ = false;
    }
    // The screen empties the form also while a verification has only just
    // started.
    if (const auto success = std::move(successBlock_)) {
        // The block was moved out of the member before this call, so a Continue started from
        // inside it can set its own block without destroying the one that is running.
        success();
    }
}

// Writes into paymentCard_ itself before copying it, so calling this changes the card entry. The
// cleaning can be repeated on the same entry with the same result.
std::shared_ptr<TRQRPDAddCardRequest> TRQRPDAddCardVM::setUpAddCardRequest() {
    if (paymentCard_->accountNumber) {
        // "1234 5678" becomes "12345678": the form shows the number in groups, the request carries
        // it without spaces.
        paymentCard_->accountNumber = platform::text::replacingOccurrences(*paymentCard_->accountNumber, " ", "");
    }
    // With no country selected, a country left in the entry from before is cleared.
    paymentCard_->country = selectedCountry_ ? selectedCountry_->name() : std::nullopt;
    // The holder's name comes from the user detail, not from the card: "Ana" and "Lee" give "Ana
    // Lee".
    paymentCard_->cardholderName = userDetail_->firstName.value_or("") + " " + userDetail_->lastName.value_or("");

    // One snapshot serves all the fields below, so they come from the same state of the service
    // context.
    const auto context = TRQRPDServiceContext::context().snapshot();
    auto request = std::make_shared<TRQRPDAddCardRequest>();
    // A copy: the form may write the card entry again while the request
    // is on its way on the HTTP client's queue.
    request->setPaymentCardDetails(std::make_shared<TRQRPDPaymentCard>(*paymentCard_));
    request->preferredLanguage =
        context.preferredLocale ? std::optional(context.preferredLocale->identifier()) : std::nullopt;
    request->walletId = context.wallet ? std::optional(context.wallet->walletId()) : std::nullopt;
    request->secureToken = secureToken_;
    request->merchantAppInstanceId = context.merchantInstanceId;
    // Amount, checkout identifier and cart belong to a purchase; they stay unset when a payment
    // method is added on its own. The cart is also left out when there is no current checkout
    // request.
    if (!context.isAddFendrelPaymentMethod) {
        const auto checkoutRequest = currentCheckoutRequest();
        request->setAmount(walletAmount(checkoutRequest));
        request->merchantCheckoutIdentifier = context.merchantCheckoutId;
        request->cartId = checkoutRequest ? checkoutRequest->cartId : std::nullopt;
    }
    return request;
}

// --- 3-D Secure

void TRQRPDAddCardVM::process3DSVerificationWithUrl(const std::string& url, AddCardReply reply) {
    // The view model keeps the verification, which does not keep the view
    // model. The result is taken on a later main-queue turn.
    obj3DSVerificationVM_ = TRQRPD3DSVerificationVM::initWithCheckout3DSUrl(
        url, TRQRPD3DSFlowType::addCard,
        [weak = weakSelf(), reply = std::move(reply)](const std::shared_ptr<TRQRPD3DSResult>& result) {
            platform::dispatchAsyncMain([weak, reply, result] {
                const auto viewModel = weak.lock();
                if (!viewModel) {
                    return;
                }
                // Moved to a local so the verification outlives the member until this block ends;
                // its coordinator is still needed below to leave the page.
                const auto verification = std::move(viewModel->obj3DSVerificationVM_);
                viewModel->obj3DSVerificationVM_ = nullptr;
                viewModel->addingCard_ = false;
                // A missing result is treated as a failure too and gets an error made here, so
                // that the screen has something to show.
                if (!result || result->error) {
                    viewModel->failure3DSError_ =
                        result ? result->error : platform::Error("com.fendrel.trqmerchant.3DS", 10000);
                    const auto coordinator = verification ? verification->flowCoordinator() : nullptr;
                    if (coordinator) {
                        coordinator->popViewController();
                    }
                    // No failure callback on this road: the error waits in failure3DSError_ until
                    // the screen asks for it through retrieve3DSfailureError().
                    return;
                }
                viewModel->processAddCardResponse(reply);
                viewModel->navigateAfterAddCard();
            });
        });
    // Set before the page is shown, because the result handler pops the page through this same
    // coordinator.
    obj3DSVerificationVM_->setFlowCoordinator(flowCoordinator());
    if (flowCoordinator()) {
        flowCoordinator()->showScreen(static_cast<std::int64_t>(TRQRPDScreenType::threeDSVerification),
                                      obj3DSVerificationVM_);
    }
}

std::optional<platform::Error> TRQRPDAddCardVM::retrieve3DSfailureError() const {
    // An error from going back stays stored but is not reported; resetFailure3DSError() is what
    // clears it.
    if (failure3DSError_ && failure3DSError_->code() != static_cast<std::int64_t>(TRQErrorCode::ThreeDSBackAction)) {
        return failure3DSError_;
    }
    return std::nullopt;
}

// --- After the card was added

void TRQRPDAddCardVM::processAddCardResponse(const AddCardReply& reply) {
    if (!hasCard(reply)) {
        return;
    }
    auto& context = TRQMerchantSDKContext::context();
    // A context without a list starts one with the added card.
    auto cards = context.paymentCards().value_or(TRQMerchantSDKContext::PaymentCards{});
    for (const auto& card : cards) {
        if (card) {
            card->isPreferred = false;
        }
    }
    const auto& added = reply->paymentCardsDetails;
    added->isPreferred = true;
    cards.insert(cards.begin(), added);
    // The context and the device store get the same list; changing one without the other would
    // make them disagree.
    context.setPaymentCards(cards);
    TRQRPDUtils::storePaymentCards(cards);
}

void TRQRPDAddCardVM::navigateAfterAddCard() {
    const auto coordinator = flowCoordinator();
    // Without a coordinator the card remains added and stored; only the move to the next screen is
    // left out.
    if (!coordinator) {
        return;
    }
    if (addCardFlowType_ == TRQRPDAddCardFlowType::fromSelectPayment) {
        // Goes back to the select-payment screen already on the stack, whereas the other flow
        // types open a new one below.
        coordinator->popToViewControllerOfClass<TRQRPDSelectPaymentVC>();
        return;
    }
    coordinator->showScreen(static_cast<std::int64_t>(TRQRPDScreenType::selectPayment),
                            TRQRPDSelectPaymentFeatureVM::initWithSecureToken(secureToken_.value_or("")));
}
