/*
 * Lets the shopper pick a card and start the payment, with the decisions and texts left to the
 * view model and the list to an embedded card selector. buildView() makes the views,
 * prepareForSegue() connects the selector, and viewDidLoad() configures the controls. Each
 * appearance then fetches the cards again and checks whether there is one to pay with. Continue
 * copies the selected card and the switch into the view model before it starts a call, and
 * continueTaken_ blocks a second Continue or an add card from the list meanwhile. Failures come
 * back through handleCheckoutFailure().
 */
#include "TRQMerchant/RPD/UserInterface/SelectPayment/TRQRPDSelectPaymentVC.h"

#include <cstddef>
#include <vector>

#include "TRQMerchant/RPD/Constants/TRQRPDServiceConstants.h"
#include "TRQMerchant/RPD/UserInterface/CardSelector/TRQRPDCardSelectorVC.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDCommonComponentConstants.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDButton.h"
#include "TRQMerchant/RPD/UserInterface/SelectPayment/TRQRPDSelectPaymentConstants.h"
#include "TRQMerchant/RPD/UserInterface/SelectPayment/TRQRPDSelectPaymentFeatureVM.h"
#include "TRQMerchant/RPD/UserInterface/SelectPayment/TRQRPDSelectPaymentVM.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"
#include "TRQMerchant/RPD/Validation/TRQRPDValidationConstants.h"
#include "TRVCore/Logger/RemoteLog.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Switch.h"
#include "platform/ui/View.h"

namespace ui = platform::ui;

namespace {

constexpr const char* kLogTag = "TRQRPDSelectPaymentVC";
constexpr double kTopViewHeight = 20;
constexpr double kBottomViewHeight = 80;
constexpr double kMargin = 16;

// A list that was not set counts as empty, so callers need no null check of their own.
std::size_t sizeOf(const std::shared_ptr<TRQRPDCardSelectorVC::CardList>& list) { return list ? list->size() : 0; }

}  // namespace

std::shared_ptr<TRQRPDSelectPaymentVC> TRQRPDSelectPaymentVC::instantiate() {
    auto screen = std::make_shared<TRQRPDSelectPaymentVC>();
    screen->setViewLoader([](ui::ViewController& controller) -> std::shared_ptr<ui::View> {
        return static_cast<TRQRPDSelectPaymentVC&>(controller).buildView();
    });
    // The container is looked up when the segue asks for it, not when it is registered here:
    // cardListContainer_ is empty until buildView() has run.
    screen->addEmbedSegue(
        kTRQRPDSelectPaymentCardListSegue,
        [](ui::ViewController& controller) {
            return static_cast<TRQRPDSelectPaymentVC&>(controller).cardListContainer_.lock();
        },
        [] { return TRQRPDCardSelectorVC::instantiate(); });
    return screen;
}

// Creates the view tree and fills the outlets that the later setup methods read. The header and
// footer are not added to the root; they are kept in members until prepareForSegue() gives them to
// the card selector.
std::shared_ptr<ui::View> TRQRPDSelectPaymentVC::buildView() {
    const auto bounds = ui::Screen::main().bounds();
    const double width = bounds.size.width;
    const double height = bounds.size.height;
    auto root = ui::View::create(bounds);

    auto top = ui::View::create({0, 0, width, kTopViewHeight});
    root->addSubview(top);
    topView_ = top;

    // The list takes the height the two bars leave: on a screen 667 high it starts at 20 and is
    // 567 high, ending at 587 where the bottom bar begins.
    auto container = ui::View::create({0, kTopViewHeight, width, height - kTopViewHeight - kBottomViewHeight});
    root->addSubview(container);
    cardListContainer_ = container;

    // The card list's header: the screen's title and description.
    selectorHeaderView_ = ui::View::create({0, 0, width, 90});
    auto title = ui::Label::create({}, {kMargin, 10, width - 2 * kMargin, 30});
    auto description = ui::Label::create({}, {kMargin, 40, width - 2 * kMargin, 40});
    description->setNumberOfLines(0);
    selectorHeaderView_->addSubview(title);
    selectorHeaderView_->addSubview(description);
    selectPaymentTitle_ = title;
    selectPaymentDescription_ = description;

    // The card list's footer: the express-checkout section.
    selectorFooterView_ = ui::View::create({0, 0, width, 110});
    auto section = ui::View::create({0, 0, width, 110});
    // The title gives up 100 points for the two controls to its right. At a width of 375 it runs
    // from 16 to 259, the information button from 264 to 294 and the switch from 308 to 359, which
    // leaves the right margin of 16.
    auto expressTitle = ui::Label::create({}, {kMargin, 10, width - 2 * kMargin - 100, 30});
    auto info = ui::Button::create(ui::ButtonType::Custom, {width - kMargin - 95, 10, 30, 30});
    auto expressSwitch = ui::Switch::create();
    expressSwitch->setFrame({width - kMargin - 51, 10, 51, 31});
    auto expressDescription = ui::Label::create({}, {kMargin, 50, width - 2 * kMargin, 50});
    expressDescription->setNumberOfLines(0);
    for (const std::shared_ptr<ui::View>& view :
         std::vector<std::shared_ptr<ui::View>>{expressTitle, info, expressSwitch, expressDescription}) {
        section->addSubview(view);
    }
    selectorFooterView_->addSubview(section);
    expressCheckoutSection_ = section;
    expressCheckoutTitle_ = expressTitle;
    expressCheckoutDescription_ = expressDescription;
    switchExpressOption_ = expressSwitch;
    btnInfo_ = info;
    // Needs a shared_ptr owner for this screen, which instantiate() provides by making it with
    // make_shared before the loader can run.
    info->addTarget(sharedAs<TRQRPDSelectPaymentVC>(), &TRQRPDSelectPaymentVC::clickOnInfoBtn,
                    ui::ControlEvents::TouchUpInside);

    auto bottom = ui::View::create({0, height - kBottomViewHeight, width, kBottomViewHeight});
    auto button = TRQRPDButton::create({kMargin, 16, width - 2 * kMargin, 48});
    button->setBackgroundColor(ui::Color::orangeColor());
    bottom->addSubview(button);
    root->addSubview(bottom);
    bottomView_ = bottom;
    continueButton_ = button;
    return root;
}

bool TRQRPDSelectPaymentVC::setScreenParameter(const std::any& params) {
    return takeViewModel<TRQRPDSelectPaymentVM, TRQRPDSelectPaymentFeatureVM>(params, viewModel_);
}

void TRQRPDSelectPaymentVC::prepareForSegue(const ui::StoryboardSegue& segue, const std::shared_ptr<void>& sender) {
    TRQRPDAbstractVC::prepareForSegue(segue, sender);
    if (segue.identifier() != kTRQRPDSelectPaymentCardListSegue) {
        return;
    }
    // The selector is kept because the later card and payment steps work through it. If the cast
    // fails it stays null: no cards are shown, validateCards() counts none and leaves Continue
    // disabled, and a tap on Continue returns early.
    cardSelectorVC_ = std::dynamic_pointer_cast<TRQRPDCardSelectorVC>(segue.destinationViewController());
    if (!cardSelectorVC_) {
        RemoteErrorLog(kLogTag, "CardList", "the card list is no card selector");
        return;
    }
    cardSelectorVC_->setSelectorHeaderView(selectorHeaderView_);
    // The footer is decided once, when the segue runs, so the view model must have been set by
    // then. Without a view model, or with express checkout off, the selector gets the header
    // alone.
    if (viewModel_ && viewModel_->isExpressCheckoutEnabled()) {
        cardSelectorVC_->setSelectorFooterView(selectorFooterView_);
    }
}

void TRQRPDSelectPaymentVC::viewDidLoad() {
    TRQRPDAbstractVC::viewDidLoad();
    // Cleared with each load of the view, so that validateCards() may show its missing-card alert
    // once for this load.
    isCardValidated_ = false;
    setupUIConfiguration();
}

void TRQRPDSelectPaymentVC::setupUIConfiguration() {
    TRQRPDAbstractVC::setupUIConfiguration();
    setBackButtonWithAction(&TRQRPDSelectPaymentVC::clickOnBackButton);
    setBackBarButtonItem();

    if (const auto button = continueButton()) {
        button->setCornerRadius(kTRQRPDButtonCornerRadius);
        button->setDisabledBackgroundColor(ui::Color::lightGrayColor());
        // Disabled until validateCards() has found a card in the selector, so a tap before the
        // list is filled cannot start a payment.
        button->setEnabled(false);
        button->addTarget(sharedAs<TRQRPDSelectPaymentVC>(), &TRQRPDSelectPaymentVC::continueButtonPressed,
                          ui::ControlEvents::TouchUpInside);
    }
    if (const auto info = btnInfo()) {
        info->setImage(ui::Image::named(kTRQRPDCheckoutInfoButtonIcon, TRQRPDUtils::trqBundle()),
                       ui::ControlState::Normal);
    }
    if (const auto top = topView()) {
        // The container was added to the root after the top view, so the top view has to be raised
        // to lie above the card list.
        view()->bringSubviewToFront(top);
    }
    if (const auto bottom = bottomView()) {
        // The shadow falls outside the bar, one point upwards, and would be cut off if the bar
        // clipped to its bounds.
        bottom->setClipsToBounds(false);
        bottom->layer().setShadowColor(ui::Color::blackColor());
        bottom->layer().setShadowOffset({0, -1});
        bottom->layer().setShadowOpacity(kTRQRPDSelectPaymentBottomShadowOpacity);
    }
    // The same question decides the footer in prepareForSegue(). Here it hides the section itself,
    // which also covers a screen that has no view model.
    const bool express = viewModel_ && viewModel_->isExpressCheckoutEnabled();
    if (const auto section = expressCheckoutSection()) {
        section->setHidden(!express);
    }
    if (const auto expressSwitch = switchExpressOption()) {
        // Sets the starting position only. The shopper's change stays in the switch until Continue
        // passes it to the view model.
        expressSwitch->setOn(viewModel_ && viewModel_->expressPairingToggleState());
    }
}

void TRQRPDSelectPaymentVC::populateLocalizedStaticContents() {
    if (!viewModel_) {
        return;
    }
    navigationItem()->setTitle(viewModel_->navigationTitleText());
    // The array pairs each label with a pointer to the view model's own string, so no text is
    // copied before it is set. A label whose outlet is empty is passed over.
    const std::pair<std::shared_ptr<ui::Label>, const std::string*> texts[] = {
        {selectPaymentTitle(), &viewModel_->selectPaymentTitleText()},
        {selectPaymentDescription(), &viewModel_->selectPaymentDescriptionText()},
        {expressCheckoutTitle(), &viewModel_->expressCheckoutTitleText()},
        {expressCheckoutDescription(), &viewModel_->expressCheckoutDescriptionText()},
    };
    for (const auto& [label, text] : texts) {
        if (label) {
            label->setText(*text);
        }
    }
    if (const auto button = continueButton()) {
        button->setTitle(viewModel_->continueButtonText(), ui::ControlState::Normal);
    }
}

void TRQRPDSelectPaymentVC::enableAccessibility() {
    setAccessibilityIdentifiers({
        {selectPaymentTitle(), kTRQRPDAccessibilityIDSelectPaymentTitle},
        {selectPaymentDescription(), kTRQRPDAccessibilityIDSelectPaymentDescription},
        {expressCheckoutTitle(), kTRQRPDAccessibilityIDSelectPaymentCheckoutTitle},
        {expressCheckoutDescription(), kTRQRPDAccessibilityIDSelectPaymentCheckoutDescription},
        {continueButton(), kTRQRPDAccessibilityIDSelectPaymentContinueButton},
        {btnInfo(), kTRQRPDAccessibilityIDSelectPaymentInfoButton},
    });
}

// The order matters: validateCards() counts the lists held by the selector, so the selector must
// be given the fetched cards first. Both steps run again at each appearance, which brings in a
// card added on a later screen.
void TRQRPDSelectPaymentVC::viewWillAppear(bool animated) {
    TRQRPDAbstractVC::viewWillAppear(animated);
    cardSelectorCustomization();
    validateCards();
}

void TRQRPDSelectPaymentVC::cardSelectorCustomization() {
    if (!viewModel_ || !cardSelectorVC_) {
        return;
    }
    // The lists are read as soon as this call returns, with no callback in between, so the fetch
    // has to come before showCards().
    viewModel_->performFetchCards();
    // The card objects are the SDK context's.
    cardSelectorVC_->showCards(viewModel_->validCards(), viewModel_->invalidCards(), viewModel_->selectedCard());

    // The screen owns the selector and the selector is given these blocks. A strong pointer to the
    // screen in them would close a circle and keep both alive, so the blocks hold a weak one and
    // do nothing once the screen is gone.
    std::weak_ptr<TRQRPDSelectPaymentVC> weak = sharedAs<TRQRPDSelectPaymentVC>();
    cardSelectorVC_->setAddCardBlock([weak] {
        if (const auto screen = weak.lock()) {
            screen->addCardFromCardList();
        }
    });
    cardSelectorVC_->setShouldHideSeparator([weak](bool hide) {
        if (const auto screen = weak.lock()) {
            screen->setBottomSeparatorHidden(hide);
        }
    });
}

// Enables Continue only when the selector has an accepted card, and otherwise tells the shopper
// why, at most once per load of the view. With no accepted card and two that are not accepted, the
// alert uses the no-valid-card texts; with both lists empty, it uses the no-card texts.
void TRQRPDSelectPaymentVC::validateCards() {
    const bool hasCards = cardSelectorVC_ && sizeOf(cardSelectorVC_->cardList()) > 0;
    if (const auto button = continueButton()) {
        button->setEnabled(hasCards);
    }
    if (!hasCards && !isCardValidated_ && viewModel_) {
        const bool notAccepted = cardSelectorVC_ && sizeOf(cardSelectorVC_->notAcceptedCardList()) > 0;
        // Its OK opens add card without the card-limit check.
        showAlertWithMessage(
            notAccepted ? viewModel_->noValidCardAlertDescriptionText() : viewModel_->noCardAlertDescriptionText(),
            notAccepted ? viewModel_->noValidCardAlertTitleText() : viewModel_->noCardAlertTitleText(),
            viewModel_->addCardAlertButtonText(), viewModelAction(&TRQRPDSelectPaymentVM::performAddCard),
            viewModel_->cancelAlertButtonText(), nullptr);
    }
    // Set even when cards were found. If a later appearance finds the list empty, Continue is
    // disabled but no alert comes up.
    isCardValidated_ = true;
}

void TRQRPDSelectPaymentVC::setBottomSeparatorHidden(bool hide) {
    if (const auto bottom = bottomView()) {
        // Only the shadow changes; the bar and its button stay visible. Showing it again restores
        // the opacity that setupUIConfiguration() set.
        bottom->layer().setShadowOpacity(hide ? 0 : kTRQRPDSelectPaymentBottomShadowOpacity);
    }
}

void TRQRPDSelectPaymentVC::clickOnBackButton() {
    if (viewModel_) {
        viewModel_->backToMerchantApp();
    }
}

void TRQRPDSelectPaymentVC::clickOnInfoBtn() {
    if (!viewModel_) {
        return;
    }
    showAlertWithMessage(viewModel_->expressCheckoutInfoAlertDescriptionText(),
                         viewModel_->expressCheckoutInfoAlertTitleText(), viewModel_->doneAlertButtonText(), nullptr,
                         std::string(), nullptr);
}

void TRQRPDSelectPaymentVC::addCardFromCardList() {
    if (!viewModel_ || !cardSelectorVC_) {
        return;
    }
    if (continueTaken_) {
        // Add card over a running payment would let the reply end the flow under it.
        RemoteWarnLog(kLogTag, "addCard", "a Continue's call runs; add card is not opened");
        return;
    }
    // Cards that are not accepted count towards the limit too, and reaching it is enough. If the
    // limit were 5, three accepted cards and two others would already bring up the alert instead
    // of the add-card screen.
    const auto total = sizeOf(cardSelectorVC_->cardList()) + sizeOf(cardSelectorVC_->notAcceptedCardList());
    if (total >= static_cast<std::size_t>(kTotalCardsLimit)) {
        showAlertWithMessage(viewModel_->alertAddCardMaxLimitMessage(), viewModel_->alertAddCardMaxLimitTitle());
        return;
    }
    viewModel_->performAddCard();
}

// Hands the shopper's choice to the view model and then takes one of two ways: adding the payment
// method with the listed cards, or a checkout with a failure callback. The button's enabled state
// is not relied on for repeated taps; continueTaken_ does that.
void TRQRPDSelectPaymentVC::continueButtonPressed() {
    if (!viewModel_ || !cardSelectorVC_) {
        return;
    }
    if (continueTaken_) {
        // The call runs with the card and switch of the first tap; a second
        // tap must not change them under it.
        RemoteWarnLog(kLogTag, "continue", "a Continue's call runs or ended the flow; this tap is ignored");
        return;
    }
    // Set before the view model is touched, so that a tap arriving during the calls below is
    // already ignored. The checkout's failure callback clears it again.
    continueTaken_ = true;
    viewModel_->setSelectedPaymentCard(cardSelectorVC_->selectedCard());
    // The switch is passed on before the two ways part, so both run with the shopper's setting. If
    // the switch is missing, the view model keeps the state it had.
    if (const auto expressSwitch = switchExpressOption()) {
        viewModel_->switchExpressEnabled(expressSwitch->isOn());
    }
    if (viewModel_->isAddFendrelPaymentMethod()) {
        const auto& cards = cardSelectorVC_->cardList();
        // A list that was not set is passed as an empty one, since dereferencing a null pointer
        // here would be undefined behaviour.
        viewModel_->performAddFendrelPaymentMethodWithLocalWalletDetails(cards ? *cards
                                                                               : TRQRPDCardSelectorVC::CardList{});
        return;
    }
    // The reply may come after the screen has been released. The weak pointer keeps the call from
    // prolonging the screen's life, and a late failure is then dropped without an alert.
    std::weak_ptr<TRQRPDSelectPaymentVC> weak = sharedAs<TRQRPDSelectPaymentVC>();
    viewModel_->performCheckout(nullptr, [weak](const TRVServiceError& error) {
        if (const auto screen = weak.lock()) {
            // Cleared before the alert is shown, so that the shopper can try Continue again or add
            // another card afterwards.
            screen->continueTaken_ = false;
            screen->handleCheckoutFailure(error);
        }
    });
}

// Chooses the alert by the error's code. An expired card gets its own title, an expired or invalid
// token gets an alert whose OK runs a view model action, and other codes get the general error
// alert. An error without a code is compared as an empty string.
void TRQRPDSelectPaymentVC::handleCheckoutFailure(const TRVServiceError& error) {
    const auto code = error.code.value_or("");
    if (code == kRPDCardExpiredErrorReasonCode) {
        showAlertWithMessage(messageOf(error), viewModel_->expiredCardAlertTitleText());
    } else if (code == kTRQRPDServiceTokenExpired || code == kTRQRPDServiceTokenInvalid) {
        showAlertForInavlidSecureToken(messageOf(error));
    } else {
        showAlertWithError(messageOf(error));
    }
}

// Uses viewModel_ without a check, so it must be set. continueButtonPressed() has made sure of
// that before it starts the checkout that can lead here.
void TRQRPDSelectPaymentVC::showAlertForInavlidSecureToken(const std::string& message) {
    showAlertWithMessage(message, viewModel_->alertErrorTitle(), viewModel_->okAlertButtonText(),
                         viewModelAction(&TRQRPDSelectPaymentVM::handleInavlidSecureToken), std::string(), nullptr);
}

// Wraps a view model method as an alert callback. An alert can outlive the view model, so the
// callback holds it weakly and locks it just for the call; if it is gone, or was not set to begin
// with, the button does nothing more.
TRQRPDAbstractVC::Callback TRQRPDSelectPaymentVC::viewModelAction(void (TRQRPDSelectPaymentVM::*action)()) const {
    std::weak_ptr<TRQRPDSelectPaymentVM> weak = viewModel_;
    return [weak, action] {
        if (const auto viewModel = weak.lock()) {
            ((*viewModel).*action)();
        }
    };
}

// Picks the text in three steps. A message such as "Card declined" is returned as it is, a missing
// or empty one is replaced by the view model's communication-failure text, and without a view
// model the result is an empty string.
std::string TRQRPDSelectPaymentVC::messageOf(const TRVServiceError& error) const {
    if (error.message && !error.message->empty()) {
        return *error.message;
    }
    return viewModel_ ? viewModel_->communicationFailureErrorText() : std::string();
}
