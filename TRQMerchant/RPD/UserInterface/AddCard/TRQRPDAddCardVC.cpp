/*
 * Runs the add-card screen on top of the shared card-entry form. The base class builds and resets
 * the form, while this class wires the continue button, supplies titles and identifiers and sends
 * the card through the view model. The outcome comes back in two callbacks, which record analytics
 * and then clear the form or show an alert. A 3-D Secure failure kept by the view model is shown
 * when the screen appears.
 */
#include "TRQMerchant/RPD/UserInterface/AddCard/TRQRPDAddCardVC.h"

#include "TRQMerchant/Analytics/TRQOmnitureManager.h"
#include "TRQMerchant/RPD/Constants/TRQRPDServiceConstants.h"
#include "TRQMerchant/RPD/UserInterface/AddCard/TRQRPDAddCardConstants.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDButton.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDInputFieldView.h"
#include "TRVCore/Analytics/TRVAnalyticsManager.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"

namespace ui = platform::ui;

namespace {

// The values are matched by position to the members of Identifiers. They all have the same type,
// so swapping two would still compile and give two controls each other's identifier.
const TRQRPDCardEntryVC::Identifiers kIdentifiers = {
    kTRQRPDAccessibilityIDAddCardFirstName,  kTRQRPDAccessibilityIDAddCardLastName,
    kTRQRPDAccessibilityIDAddCardCardNumber, kTRQRPDAccessibilityIDAddCardExpiryDate,
    kTRQRPDAccessibilityIDAddCardCVV,        kTRQRPDAccessibilityIDAddCardZipCode,
    kTRQRPDAccessibilityIDAddCardAddACard,   kTRQRPDAccessibilityIDAddCardDescription,
    kTRQRPDAccessibilityIDAddCardContinue,   kTRQRPDAccessibilityIDAddCardScanCard,
};

}  // namespace

std::shared_ptr<TRQRPDAddCardVC> TRQRPDAddCardVC::instantiate() {
    auto screen = std::make_shared<TRQRPDAddCardVC>();
    // Building waits until the view is loaded, when a shared pointer already owns the screen;
    // buildView() needs that for sharedAs().
    screen->setViewLoader([](ui::ViewController& controller) -> std::shared_ptr<ui::View> {
        return static_cast<TRQRPDAddCardVC&>(controller).buildView();
    });
    return screen;
}

std::shared_ptr<ui::View> TRQRPDAddCardVC::buildView() {
    auto root = std::make_shared<ui::ScrollView>(ui::Screen::main().bounds());
    buildCardEntryForm(root, 20, kIdentifiers);
    // The button comes from buildCardEntryForm(), so its target can only be added after that call.
    if (const auto button = btnContinue()) {
        button->addTarget(sharedAs<TRQRPDAddCardVC>(), &TRQRPDAddCardVC::clickOnContinueBtn,
                          ui::ControlEvents::TouchUpInside);
    }
    return root;
}

bool TRQRPDAddCardVC::setScreenParameter(const std::any& params) {
    return takeViewModel<TRQRPDAddCardVM>(params, viewModel_);
}

void TRQRPDAddCardVC::viewDidLoad() {
    TRQRPDAbstractVC::viewDidLoad();
    // Without a view model passed in, the screen makes a default one instead of staying blank.
    // This comes before setupUIConfiguration() so that the texts have a source.
    if (!viewModel_) {
        viewModel_ = TRQRPDAddCardVM::init();
    }
    setupUIConfiguration();
}

void TRQRPDAddCardVC::viewWillAppear(bool animated) {
    TRQRPDAbstractVC::viewWillAppear(animated);
    // Without a view model this is false and the page is recorded as "Add Card".
    const bool signedInAgain = viewModel_ && viewModel_->addCardFlowType() == TRQRPDAddCardFlowType::signInAgain;
    TRVAnalyticsManager::sharedManager().trackStateWithDictionary(
        TRQOmnitureManager::sharedManager().getPageViews(signedInAgain ? kEnterCardName : kAddCard));
    show3DSVerificationAlert();
}

void TRQRPDAddCardVC::setupUIConfiguration() {
    TRQRPDAbstractVC::setupUIConfiguration();
    // The lambda holds a plain pointer to this screen, so it must not be called after the screen
    // is gone.
    setupCardEntryForm([this] { setBackButtonWithAction(&TRQRPDAddCardVC::clickOnBackButton); });
    setBackBarButtonItem();
}

void TRQRPDAddCardVC::populateLocalizedStaticContents() {
    if (!viewModel_) {
        return;
    }
    if (const auto button = btnContinue()) {
        button->setTitle(viewModel_->continueButtonText(), ui::ControlState::Normal);
    }
    navigationItem()->setTitle(viewModel_->navigationTitleText());
    populateCardEntryPlaceholders();
    if (const auto label = lblAddACard()) {
        label->setText(viewModel_->addCardTitleLabelText());
    }
    if (const auto label = lblDescription()) {
        label->setText(viewModel_->addCardDescriptionLabelText());
    }
}

void TRQRPDAddCardVC::clickOnContinueBtn() { addCard(); }

void TRQRPDAddCardVC::addCard() {
    if (!viewModel_) {
        return;
    }
    // The callbacks hold the screen weakly, so a request still running does not keep a closed
    // screen alive.
    std::weak_ptr<TRQRPDAddCardVC> weak = sharedAs<TRQRPDAddCardVC>();
    viewModel_->performAddCard(
        [weak] {
            // Recorded before the screen is looked up, so the result is counted even if the
            // shopper has left. The failure callback keeps the same order.
            TRVAnalyticsManager::sharedManager().trackActionWithDictionary(
                TRQOmnitureManager::sharedManager().addCardAction(true, ""));
            if (const auto screen = weak.lock()) {
                screen->resetTextForAllInputField();
            }
        },
        [weak](const TRVServiceError& error) {
            // The wallet's message names no card detail.
            TRVAnalyticsManager::sharedManager().trackActionWithDictionary(
                TRQOmnitureManager::sharedManager().addCardAction(false, error.message.value_or("")));
            const auto screen = weak.lock();
            if (!screen) {
                return;
            }
            const auto code = error.code.value_or("");
            // An expired or invalid secure token gets its own alert, with title and button text
            // from the view model. Other errors show just their message.
            if (code == kTRQRPDServiceTokenExpired || code == kTRQRPDServiceTokenInvalid) {
                screen->showAlertForInavlidSecureToken(error);
            } else {
                screen->showAlertWithError(error.message.value_or(""));
            }
        });
}

void TRQRPDAddCardVC::clickOnBackButton() {
    if (viewModel_) {
        viewModel_->performBackAction();
    }
}

void TRQRPDAddCardVC::resetTextForAllInputField() {
    // Controls may only be changed on the main thread, so the reset is queued there whatever
    // thread the caller is on. It runs later, so the screen is held weakly and checked again.
    platform::dispatchAsyncMain([weak = std::weak_ptr<TRQRPDAddCardVC>(sharedAs<TRQRPDAddCardVC>())] {
        if (const auto screen = weak.lock()) {
            screen->resetCardEntryForm();
        }
    });
}

void TRQRPDAddCardVC::show3DSVerificationAlert() {
    if (!viewModel_) {
        return;
    }
    if (const auto error = viewModel_->retrieve3DSfailureError()) {
        showVerificationError(error);
        // Cleared once shown, so the next appearance does not repeat the same failure.
        viewModel_->resetFailure3DSError();
    }
}

void TRQRPDAddCardVC::showAlertForInavlidSecureToken(const TRVServiceError& error) {
    if (viewModel_) {
        showInvalidSecureTokenAlert(error.message.value_or(""), viewModel_->alertErrorTitle(),
                                    viewModel_->okAlertButtonText());
    }
}

// Done does not close the keyboard here: it moves the focus to the expiry date field. If that
// field or its text field is missing, the focus stays where it is.
void TRQRPDAddCardVC::inputAccessoryDonePressed() {
    if (const auto input = inputFieldExpiryDate()) {
        if (const auto field = input->textField()) {
            field->becomeFirstResponder();
        }
    }
}
