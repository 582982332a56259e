// Screen 2, select payment: the signed-in shopper picks the card to pay with
// (or to link, when the wallet is added as the merchant's payment method)
// in the embedded card selector, may turn express checkout for this
// merchant on or off, may add a card, and presses Continue. Every decision
// is its view model's.
//
// Each appearance (also when add card pops back) refreshes the selector
// from the SDK context's cards and enables Continue only with an accepted
// card; the first check alone may show the no-card alert, whose OK opens
// add card. The add-card row refuses a 21st card with the limit alert.
// A failed token checkout shows, by the wallet's code: "CARD_EXPIRED" under
// the expired-card title; "SECURE_TOKEN_USAGE_EXCEED" and
// "INVALID_SECURE_TOKEN" an alert whose OK returns to the first express
// screen; anything else the error's message (the communication-failure
// text when there is none).
//
// Continue is taken once at a time: while its wallet call runs (and after
// it succeeded) further taps and the add-card row do nothing, so the card
// and switch sent stay the ones the call was made with.
//
// The flow coordinator gives it its TRQRPDSelectPaymentVM (usually the
// feature subclass) as the showScreen() parameter.
//
// Thread-safety: main thread only.
#pragma once

#include <any>
#include <memory>
#include <optional>
#include <string>

#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDAbstractVC.h"
#include "TRVCore/ServiceInfrastructure/Models/TRVServiceError.h"

class TRQRPDButton;
class TRQRPDCardSelectorVC;
class TRQRPDSelectPaymentVM;
namespace platform::ui {
class Button;
class Label;
class Switch;
class View;
}  // namespace platform::ui

class TRQRPDSelectPaymentVC : public TRQRPDAbstractVC {
public:
    // The scene of storyboard "TRQRPDSelectPayment": the top view, the card
    // list (embed segue "CardList") with the title and description as its
    // header and the express-checkout section as its footer, and the bottom
    // bar holding Continue.
    static std::shared_ptr<TRQRPDSelectPaymentVC> instantiate();

    // A TRQRPDSelectPaymentVM or its feature subclass.
    bool setScreenParameter(const std::any& params) override;
    const std::shared_ptr<TRQRPDSelectPaymentVM>& viewModel() const { return viewModel_; }
    void setViewModel(std::shared_ptr<TRQRPDSelectPaymentVM> viewModel) { viewModel_ = std::move(viewModel); }
    const std::shared_ptr<TRQRPDCardSelectorVC>& cardSelectorVC() const { return cardSelectorVC_; }
    // Whether the first card check has run.
    bool isCardValidated() const { return isCardValidated_; }

    // --- Screen hooks, in the order they run
    // "CardList": keeps the selector, gives it the header view and, when
    // express checkout is enabled, the footer view.
    void prepareForSegue(const platform::ui::StoryboardSegue& segue, const std::shared_ptr<void>& sender) override;
    // The base's, then isCardValidated false, then setupUIConfiguration().
    void viewDidLoad() override;
    // The base's steps, then the back buttons, Continue, the info button,
    // the bottom bar's shadow, the express section and the switch.
    void setupUIConfiguration() override;
    void populateLocalizedStaticContents() override;
    void enableAccessibility() override;
    // The base's, then cardSelectorCustomization(), then validateCards().
    void viewWillAppear(bool animated) override;
    // The view model's cards into the selector, and its two callbacks.
    void cardSelectorCustomization();
    // Continue only with accepted cards; the no-card alert at the first
    // check only.
    void validateCards();

    // --- Actions
    // Back to the merchant app.
    void clickOnBackButton();
    void clickOnInfoBtn();
    void continueButtonPressed();
    // The selector's add-card row: add card, or the limit alert at 20 cards.
    void addCardFromCardList();

    // --- Outlets (not owned, except the header and footer views, which are
    // the scene's own until the selector takes them)
    std::shared_ptr<platform::ui::View> topView() const { return topView_.lock(); }
    const std::shared_ptr<platform::ui::View>& selectorHeaderView() const { return selectorHeaderView_; }
    const std::shared_ptr<platform::ui::View>& selectorFooterView() const { return selectorFooterView_; }
    std::shared_ptr<platform::ui::View> expressCheckoutSection() const { return expressCheckoutSection_.lock(); }
    std::shared_ptr<platform::ui::Switch> switchExpressOption() const { return switchExpressOption_.lock(); }
    std::shared_ptr<platform::ui::Button> btnInfo() const { return btnInfo_.lock(); }
    std::shared_ptr<platform::ui::View> bottomView() const { return bottomView_.lock(); }
    std::shared_ptr<TRQRPDButton> continueButton() const { return continueButton_.lock(); }
    std::shared_ptr<platform::ui::Label> selectPaymentTitle() const { return selectPaymentTitle_.lock(); }
    std::shared_ptr<platform::ui::Label> selectPaymentDescription() const { return selectPaymentDescription_.lock(); }
    std::shared_ptr<platform::ui::Label> expressCheckoutTitle() const { return expressCheckoutTitle_.lock(); }
    std::shared_ptr<platform::ui::Label> expressCheckoutDescription() const {
        return expressCheckoutDescription_.lock();
    }

private:
    // Builds the scene's views and connects the outlets.
    std::shared_ptr<platform::ui::View> buildView();
    void setBottomSeparatorHidden(bool hide);
    // The token checkout's failure, on the main queue.
    void handleCheckoutFailure(const TRVServiceError& error);
    void showAlertForInavlidSecureToken(const std::string& message);
    // An alert button's action: `action` of the view model, held weakly.
    Callback viewModelAction(void (TRQRPDSelectPaymentVM::*action)()) const;
    // The error's message, or the communication-failure text without one.
    std::string messageOf(const TRVServiceError& error) const;

    std::shared_ptr<TRQRPDSelectPaymentVM> viewModel_;
    std::shared_ptr<TRQRPDCardSelectorVC> cardSelectorVC_;
    bool isCardValidated_ = false;
    // A Continue's wallet call runs, or ended the flow.
    bool continueTaken_ = false;

    std::weak_ptr<platform::ui::View> topView_;
    std::shared_ptr<platform::ui::View> selectorHeaderView_;
    std::shared_ptr<platform::ui::View> selectorFooterView_;
    std::weak_ptr<platform::ui::View> cardListContainer_;
    std::weak_ptr<platform::ui::View> expressCheckoutSection_;
    std::weak_ptr<platform::ui::Switch> switchExpressOption_;
    std::weak_ptr<platform::ui::Button> btnInfo_;
    std::weak_ptr<platform::ui::View> bottomView_;
    std::weak_ptr<TRQRPDButton> continueButton_;
    std::weak_ptr<platform::ui::Label> selectPaymentTitle_;
    std::weak_ptr<platform::ui::Label> selectPaymentDescription_;
    std::weak_ptr<platform::ui::Label> expressCheckoutTitle_;
    std::weak_ptr<platform::ui::Label> expressCheckoutDescription_;
};
