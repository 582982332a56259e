// The add-card screen's view model. A signed-in shopper types (or scans) a
// card; Continue sends it with the secure token, with the merchant's amount
// when checking out. When the wallet asks for a 3-D Secure step-up the
// verification runs first. The added card then heads the SDK context's card
// list as the preferred one and is stored on the device, and the flow goes
// on by its type: back to select payment (1) or to a new select payment
// with the same token (any other).
//
// Continue is taken once at a time: one pressed while the wallet call or
// its verification runs is ignored, so two taps never add the card twice.
//
// Thread safety: main thread only, like the screen. Wallet replies arrive
// on the HTTP client's queue and hop to the main queue before they touch
// the card entry, the context's cards or the stores; both callbacks run on
// the main queue. No log or analytics event carries the card number or
// security code.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TRQMerchant/RPD/UserInterface/AddCard/TRQRPDAddCardFlowType.h"
#include "TRQMerchant/RPD/UserInterface/CardEntry/TRQRPDCardEntryVM.h"
#include "TRVCore/ServiceInfrastructure/Models/TRVServiceError.h"
#include "platform/foundation/Error.h"

class TRQRPD3DSVerificationVM;
class TRQRPDAddCardRequest;
class TRQRPDAddCardResponse;
class TRQRPDCountry;
class TRQRPDPaymentCard;
class TRQRPDUserDetail;

class TRQRPDAddCardVM : public TRQRPDCardEntryVM {
public:
    using SuccessBlock = std::function<void()>;
    using FailureBlock = std::function<void(const TRVServiceError& error)>;
    using AddCardReply = std::shared_ptr<const TRQRPDAddCardResponse>;

    // Keeps `paymentCard` (none: a new empty one), a copy of `user` (none: a
    // new one with an empty phone) and `countries`.
    static std::shared_ptr<TRQRPDAddCardVM> initWithPaymentCard(std::shared_ptr<TRQRPDPaymentCard> paymentCard,
                                                                const std::shared_ptr<const TRQRPDUserDetail>& user,
                                                                std::vector<std::shared_ptr<TRQRPDCountry>> countries,
                                                                TRQRPDAddCardFlowType flowType,
                                                                std::optional<std::string> secureToken);
    // An empty card entry and the SDK context's supported countries.
    static std::shared_ptr<TRQRPDAddCardVM> initWithAddCardFlowType(TRQRPDAddCardFlowType flowType,
                                                                    std::optional<std::string> secureToken);
    // From select payment, without a secure token.
    static std::shared_ptr<TRQRPDAddCardVM> init();

    // Continue: adds the card. `success` once the card was stored (or its
    // verification opened), `failure` with the wallet's error; both on the
    // main queue, neither for an ignored Continue.
    void performAddCard(SuccessBlock success, FailureBlock failure);
    // The number without spaces, the billing country and the holder's name
    // go into the card entry, which the request carries.
    std::shared_ptr<TRQRPDAddCardRequest> setUpAddCardRequest();
    void process3DSVerificationWithUrl(const std::string& url, AddCardReply reply);
    // The reply's card heads the context's cards (a new list when there is
    // none) as the only preferred one; the list is stored on the device.
    // A reply without a card changes nothing.
    void processAddCardResponse(const AddCardReply& reply);
    void navigateAfterAddCard();
    // The error of a failed verification for the screen to show, unless the
    // user went back (10003).
    std::optional<platform::Error> retrieve3DSfailureError() const;
    void resetFailure3DSError() { failure3DSError_.reset(); }

    TRQRPDAddCardFlowType addCardFlowType() const { return addCardFlowType_; }
    const std::optional<std::string>& secureToken() const { return secureToken_; }
    const std::shared_ptr<TRQRPD3DSVerificationVM>& obj3DSVerificationVM() const { return obj3DSVerificationVM_; }
    // Whether a Continue's wallet call or verification runs.
    bool isAddingCard() const { return addingCard_; }

    const std::string& navigationTitleText() const { return navigationTitleText_; }
    const std::string& addCardTitleLabelText() const { return addCardTitleLabelText_; }
    const std::string& addCardDescriptionLabelText() const { return addCardDescriptionLabelText_; }
    const std::string& continueButtonText() const { return continueButtonText_; }
    const std::string& okAlertButtonText() const { return okAlertButtonText_; }
    const std::string& alertErrorTitle() const { return alertErrorTitle_; }

protected:
    friend class TRQRPDBaseVM;
    TRQRPDAddCardVM(std::shared_ptr<TRQRPDPaymentCard> paymentCard, const std::shared_ptr<const TRQRPDUserDetail>& user,
                    std::vector<std::shared_ptr<TRQRPDCountry>> countries, TRQRPDAddCardFlowType flowType,
                    std::optional<std::string> secureToken);
    void performDefaultInitialization() override;

private:
    std::weak_ptr<TRQRPDAddCardVM> weakSelf() { return std::static_pointer_cast<TRQRPDAddCardVM>(shared_from_this()); }
    void handleAddCardReply(const AddCardReply& reply);
    void finish();

    TRQRPDAddCardFlowType addCardFlowType_;
    std::optional<std::string> secureToken_;
    std::shared_ptr<TRQRPD3DSVerificationVM> obj3DSVerificationVM_;
    std::optional<platform::Error> failure3DSError_;
    bool addingCard_ = false;
    SuccessBlock successBlock_;

    std::string navigationTitleText_;
    std::string addCardTitleLabelText_;
    std::string addCardDescriptionLabelText_;
    std::string continueButtonText_;
    std::string okAlertButtonText_;
    std::string alertErrorTitle_;
};
