/*
 * Drives the checkout of a returning user, who picks a stored card and confirms by biometrics, PIN
 * or password. buildView makes the views, prepareForSegue hands the header and footer to the
 * embedded card list, and viewDidLoad connects them to the view model. localAuthType_ decides what
 * the footer shows and what confirm does; applyLocalAuthenticationType sets it on the main queue,
 * moving from biometric to PIN to password until one can be used. The checkout runs through
 * performPasswordCheckoutWithPublicKey, or through performTokenCheckout once new terms are
 * accepted. Callbacks hold the screen weakly.
 */
#include "TRQMerchant/RPD/UserInterface/RecognizedCheckout/TRQRPDRecognizeCheckoutVC.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "TRQMerchant/RPD/Constants/TRQRPDServiceConstants.h"
#include "TRQMerchant/RPD/UserInterface/CardSelector/TRQRPDCardSelectorVC.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDCommonComponentConstants.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDButton.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDInputFieldView.h"
#include "TRQMerchant/RPD/UserInterface/PinOperation/TRQRPDPinOperationVM.h"
#include "TRQMerchant/RPD/UserInterface/RecognizedCheckout/TRQRPDRecognizeCheckoutConstants.h"
#include "TRQMerchant/RPD/UserInterface/RecognizedCheckout/TRQRPDRecognizeCheckoutFeatureVM.h"
#include "TRQMerchant/RPD/UserInterface/RecognizedCheckout/TRQRPDRecognizeCheckoutVM.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"
#include "TRQMerchant/RPD/Validation/TRQRPDValidationConstants.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "TRVCore/Logger/RemoteLog.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Text.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/View.h"

namespace ui = platform::ui;

namespace {

constexpr const char* kLogTag = "TRQRPDRecognizeCheckoutVC";
// The strip at the bottom holds 16 of space, the 48 high confirm button and 16 of space again.
// buildView takes it off the card list's height, so a taller button needs a larger value here.
constexpr double kConfirmAreaHeight = 80;
constexpr double kMargin = 16;

// A list that isn't there counts as empty, so callers can add and compare sizes without a null
// check.
std::size_t sizeOf(const std::shared_ptr<TRQRPDCardSelectorVC::CardList>& list) { return list ? list->size() : 0; }

std::string text(const char* key) { return TRQUtils::localizedStringForKey(key); }

}  // namespace

// The view and the card list are made through callbacks, because the container that takes the list
// exists only after buildView has run. The casts hold because both callbacks are registered on the
// object made here.
std::shared_ptr<TRQRPDRecognizeCheckoutVC> TRQRPDRecognizeCheckoutVC::instantiate() {
    auto screen = std::make_shared<TRQRPDRecognizeCheckoutVC>();
    screen->setViewLoader([](ui::ViewController& controller) -> std::shared_ptr<ui::View> {
        return static_cast<TRQRPDRecognizeCheckoutVC&>(controller).buildView();
    });
    screen->addEmbedSegue(
        kTRQRPDRecognizedCheckoutCardListSegue,
        [](ui::ViewController& controller) {
            // The container is held weakly and comes from buildView, so this gives null until the
            // view has been built.
            return static_cast<TRQRPDRecognizeCheckoutVC&>(controller).cardListContainer_.lock();
        },
        [] { return TRQRPDCardSelectorVC::instantiate(); });
    return screen;
}

// The observer's callback holds the screen weakly, so the registration made in viewDidLoad doesn't
// keep the screen alive and is taken back here.
TRQRPDRecognizeCheckoutVC::~TRQRPDRecognizeCheckoutVC() {
    platform::NotificationCenter::defaultCenter().removeObserver(foregroundObserver_);
}

// Lays the screen out in fixed frames from the screen's bounds. At a height of 800 the card list's
// container covers 0 to 720 and the confirm button 736 to 784. The header and footer are made here
// but not added to the root: they are kept in members until prepareForSegue gives them to the card
// list.
std::shared_ptr<ui::View> TRQRPDRecognizeCheckoutVC::buildView() {
    const auto bounds = ui::Screen::main().bounds();
    const double width = bounds.size.width;
    const double height = bounds.size.height;
    auto root = ui::View::create(bounds);

    auto container = ui::View::create({0, 0, width, height - kConfirmAreaHeight});
    root->addSubview(container);
    cardListContainer_ = container;

    // The card list's header: the heading.
    selectorHeaderView_ = ui::View::create({0, 0, width, 90});
    auto title = ui::Label::create({}, {kMargin, 10, width - 2 * kMargin, 30});
    auto description = ui::Label::create({}, {kMargin, 40, width - 2 * kMargin, 40});
    description->setNumberOfLines(0);
    selectorHeaderView_->addSubview(title);
    selectorHeaderView_->addSubview(description);
    selectPaymentTitle_ = title;
    selectPaymentDescription_ = description;

    // The card list's footer: the password, the link and the express section.
    selectorFooterView_ = ui::View::create({0, 0, width, 220});
    // The footer's height of 220 is used up by the password at 10 to 80, the link at 85 to 115 and
    // the express section at 120 to 220. A change to one height moves the parts below it and the
    // footer's end.
    auto password = TRQRPDInputFieldView::initWithFrame({kMargin, 10, width - 2 * kMargin, 70});
    auto forgot = TRQRPDButton::create({kMargin, 85, width - 2 * kMargin, 30});
    auto section = ui::View::create({0, 120, width, 100});
    // The title gives up 60 of its width to the switch. At a width of 390 it ends at 16 + 298 =
    // 314, and the switch covers 323 to 374, which leaves the margin of 16 free.
    auto expressTitle = ui::Label::create({}, {kMargin, 10, width - 2 * kMargin - 60, 30});
    auto expressSwitch = ui::Switch::create();
    expressSwitch->setFrame({width - kMargin - 51, 10, 51, 31});
    auto expressDescription = ui::Label::create({}, {kMargin, 45, width - 2 * kMargin, 50});
    expressDescription->setNumberOfLines(0);
    // The element type is spelled out because the label and switch pointers differ in type and
    // have to become view pointers before one loop can take them.
    for (const std::shared_ptr<ui::View>& view :
         std::vector<std::shared_ptr<ui::View>>{expressTitle, expressSwitch, expressDescription}) {
        section->addSubview(view);
    }
    for (const std::shared_ptr<ui::View>& view : std::vector<std::shared_ptr<ui::View>>{password, forgot, section}) {
        selectorFooterView_->addSubview(view);
    }
    inputFieldPassword_ = password;
    btnForgotPassword_ = forgot;
    expressCheckoutSection_ = section;
    expressCheckoutTitle_ = expressTitle;
    expressCheckoutDescription_ = expressDescription;
    switchExpressOption_ = expressSwitch;
    forgot->addTarget(sharedAs<TRQRPDRecognizeCheckoutVC>(), &TRQRPDRecognizeCheckoutVC::btnForgotPasswordClicked,
                      ui::ControlEvents::TouchUpInside);

    auto confirm = TRQRPDButton::create({kMargin, height - kConfirmAreaHeight + 16, width - 2 * kMargin, 48});
    confirm->setBackgroundColor(ui::Color::orangeColor());
    root->addSubview(confirm);
    btnConfirm_ = confirm;
    confirm->addTarget(sharedAs<TRQRPDRecognizeCheckoutVC>(), &TRQRPDRecognizeCheckoutVC::btnConfirmClicked,
                       ui::ControlEvents::TouchUpInside);
    return root;
}

// Callbacks capture this pointer and lock it when they run, so an answer that arrives after the
// screen has gone is dropped.
std::weak_ptr<TRQRPDRecognizeCheckoutVC> TRQRPDRecognizeCheckoutVC::weakSelf() {
    return sharedAs<TRQRPDRecognizeCheckoutVC>();
}

void TRQRPDRecognizeCheckoutVC::onMain(void (TRQRPDRecognizeCheckoutVC::*step)()) {
    platform::dispatchAsyncMain([weak = weakSelf(), step] {
        if (const auto screen = weak.lock()) {
            ((*screen).*step)();
        }
    });
}

// A view model has to arrive here before the view loads: viewDidLoad makes a default one if
// viewModel_ is still empty, and the screen's callbacks are set on whichever one it finds then.
bool TRQRPDRecognizeCheckoutVC::setScreenParameter(const std::any& params) {
    return takeViewModel<TRQRPDRecognizeCheckoutVM, TRQRPDRecognizeCheckoutFeatureVM>(params, viewModel_);
}

void TRQRPDRecognizeCheckoutVC::prepareForSegue(const ui::StoryboardSegue& segue, const std::shared_ptr<void>& sender) {
    TRQRPDAbstractVC::prepareForSegue(segue, sender);
    // The segue can come before viewDidLoad has made the default view model, so the constant names
    // the segue in that case.
    const std::string identifier =
        viewModel_ ? viewModel_->texts().segueIdentifier : std::string(kTRQRPDRecognizedCheckoutCardListSegue);
    if (segue.identifier() != identifier) {
        return;
    }
    // If the destination has another type, cardSelectorVC_ is null and the screen goes on without
    // a list. Confirm then stays disabled, since isSelectedCardAccepted gives false.
    cardSelectorVC_ = std::dynamic_pointer_cast<TRQRPDCardSelectorVC>(segue.destinationViewController());
    if (!cardSelectorVC_) {
        RemoteErrorLog(kLogTag, "CardList", "the card list is no card selector");
        return;
    }
    // The footer carries the password field and the express section, so they become visible only
    // through the card list. cardSelectorCustomization also needs cardSelectorVC_, so this step
    // has to come before the set-up in viewDidLoad.
    cardSelectorVC_->setSelectorHeaderView(selectorHeaderView_);
    cardSelectorVC_->setSelectorFooterView(selectorFooterView_);
}

void TRQRPDRecognizeCheckoutVC::viewDidLoad() {
    TRQRPDAbstractVC::viewDidLoad();
    // Allows the alert about missing cards again; validateCards shows it at most once for each
    // load of the view.
    isCardValidated_ = false;
    // The set-up below uses viewModel_ without a null check, so it must exist by now.
    if (!viewModel_) {
        viewModel_ = TRQRPDRecognizeCheckoutFeatureVM::init();
    }
    setupUIConfiguration();
    foregroundObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        ui::kApplicationWillEnterForegroundNotification, nullptr, nullptr,
        [weak = weakSelf()](const platform::Notification&) {
            if (const auto screen = weak.lock()) {
                screen->applicationWillEnterForeground();
            }
        });
}

void TRQRPDRecognizeCheckoutVC::setupUIConfiguration() {
    TRQRPDAbstractVC::setupUIConfiguration();
    setupUIForFallback();
    // Starting with biometric tries the modes in turn. The change is only queued, so the steps
    // below, among them setupAuthenticationButton, are done before a mode shows or hides anything.
    setupUIForLocalAuthenticationType(TRQRPDLocalAuthType::biometric);
    if (const auto button = btnConfirm()) {
        button->setCornerRadius(kTRQRPDButtonCornerRadius);
        button->setDisabledBackgroundColor(ui::Color::lightGrayColor());
        // Confirm starts disabled and stays so until a mode, a typed password or validateCards
        // finds that the input and the selected card will do.
        button->setEnabled(false);
    }
    if (const auto section = expressCheckoutSection()) {
        section->setHidden(!viewModel_->isExpressCheckoutEnabled());
    }
    if (const auto input = inputFieldPassword()) {
        input->setInputFieldDelegate(std::static_pointer_cast<ui::TextFieldDelegate>(
            std::static_pointer_cast<TRQRPDRecognizeCheckoutVC>(shared_from_this())));
        if (const auto field = input->textField()) {
            field->setReturnKeyType(ui::ReturnKeyType::Done);
            field->setSecureTextEntry(true);
        }
    }
    setBackButtonWithAction(&TRQRPDRecognizeCheckoutVC::clickOnBackButton);
    addTapGestureToDissmissKeyboard();
    cardSelectorCustomization();
    handlePinFailureBlock();
    setBackBarButtonItem();
    // This sets the starting position only. The checkout reads the switch itself, so a change by
    // the user counts without being passed back here.
    if (const auto expressSwitch = switchExpressOption()) {
        expressSwitch->setOn(viewModel_->expressPairingToggleState());
    }
    setupAuthenticationButton();
    viewModel_->setFetchAEMVersionFailureBlock([weak = weakSelf()] {
        if (const auto screen = weak.lock()) {
            screen->showAlertWithError(text("trq_rpd_error_something_wrong"));
        }
    });
}

void TRQRPDRecognizeCheckoutVC::populateLocalizedStaticContents() {
    // Without a view model there are no texts to show, so the views are left as they are. The
    // confirm title set below doesn't last: applyLocalAuthenticationType sets one for the mode in
    // use.
    if (!viewModel_) {
        return;
    }
    const auto& texts = viewModel_->texts();
    navigationItem()->setTitle(texts.navigationTitleText);
    if (const auto forgot = btnForgotPassword()) {
        forgot->setTitleWithUnderline(texts.buttonForgotPasswordTitleText, ui::Color::orangeColor());
    }
    if (const auto input = inputFieldPassword()) {
        if (const auto field = input->textField()) {
            field->setPlaceholder(texts.passwordPlaceholderText);
        }
    }
    if (const auto button = btnConfirm()) {
        button->setTitle(texts.buttonConfirmTitleText, ui::ControlState::Normal);
    }
    // The strings are held by pointer to avoid copies, which is valid because texts lives until
    // the end of this method.
    const std::pair<std::shared_ptr<ui::Label>, const std::string*> labels[] = {
        {selectPaymentTitle(), &texts.headingLabelText},
        {selectPaymentDescription(), &texts.descriptionLabelText},
        {expressCheckoutTitle(), &texts.expressCheckoutTitleText},
        {expressCheckoutDescription(), &texts.expressCheckoutDescriptionText},
    };
    for (const auto& [label, value] : labels) {
        if (label) {
            label->setText(*value);
        }
    }
}

void TRQRPDRecognizeCheckoutVC::enableAccessibility() {
    setAccessibilityIdentifiers({
        {btnForgotPassword(), kTRQRPDAccessibilityIDRecognizeForgotPassword},
        {inputFieldPassword(), kTRQRPDAccessibilityIDRecognizePassword},
        {btnConfirm(), kTRQRPDAccessibilityIDRecognizeConfirm},
        {selectPaymentTitle(), kTRQRPDAccessibilityIDRecognizeTitle},
        {selectPaymentDescription(), kTRQRPDAccessibilityIDRecognizeDescription},
        {expressCheckoutTitle(), kTRQRPDAccessibilityIDRecognizeExpressTitle},
        {expressCheckoutDescription(), kTRQRPDAccessibilityIDRecognizeExpressDescription},
    });
}

void TRQRPDRecognizeCheckoutVC::addTapGestureToDissmissKeyboard() {
    auto recognizer = ui::TapGestureRecognizer::create();
    // The touch also reaches the view under the finger. Without this, the tap that closes the
    // keyboard could keep a card or button from reacting.
    recognizer->setCancelsTouchesInView(false);
    recognizer->addTarget(sharedAs<TRQRPDAbstractVC>(), &TRQRPDAbstractVC::handleTap);
    view()->addGestureRecognizer(recognizer);
}

// --- Set-up steps

void TRQRPDRecognizeCheckoutVC::setupUIForFallback() {
    // The view model keeps the callbacks set below and the screen owns the view model, so a strong
    // pointer to the screen would form a cycle and neither would be freed.
    const auto weak = weakSelf();
    viewModel_->setFallbackToCheckoutWithPin([weak] {
        if (const auto screen = weak.lock()) {
            // Only the mode change waits for the main queue; the PIN screen is asked for at once,
            // so localAuthType_ may still hold the earlier mode at that point.
            screen->setupUIForLocalAuthenticationType(TRQRPDLocalAuthType::pin);
            screen->performSignInWithPinAuthenticationWithCheckout(true);
        }
    });
    viewModel_->setFallbackToCheckoutWithPassword([weak] {
        if (const auto screen = weak.lock()) {
            screen->setupUIForLocalAuthenticationType(TRQRPDLocalAuthType::password);
        }
    });
    viewModel_->setCheckoutWithPin([weak](const std::string& pin) {
        const auto screen = weak.lock();
        if (!screen) {
            return;
        }
        const auto& viewModel = screen->viewModel_;
        // The PIN typed for this checkout also serves to enrol biometrics again when the device
        // offers them, the stored token has expired and the merchant hasn't enabled express
        // checkout. Otherwise the PIN is sent without a new key.
        if (viewModel->isBiometricsAvailable() && viewModel->isTokenExpired() &&
            !viewModel->isExpressCheckoutEnabledByMerchant()) {
            screen->performBiometricsEnrollmentAndDoCheckout(std::nullopt, pin);
        } else {
            screen->performPasswordCheckoutWithPublicKey(std::nullopt, std::nullopt, std::nullopt, pin);
        }
    });
    viewModel_->setCheckoutWithBiomatric([weak] {
        if (const auto screen = weak.lock()) {
            screen->setupUIForLocalAuthenticationType(TRQRPDLocalAuthType::biometric);
            screen->perfromBiometricsAuthentication();
        }
    });
}

void TRQRPDRecognizeCheckoutVC::setupUIForLocalAuthenticationType(TRQRPDLocalAuthType type) {
    // Always later, so the change follows the step that asked for it.
    platform::dispatchAsyncMain([weak = weakSelf(), type] {
        // On return from setupUIForLocalAuthenticationType localAuthType_ still has its old value.
        // A step that depends on the new mode has to be queued after this one.
        if (const auto screen = weak.lock()) {
            screen->applyLocalAuthenticationType(type);
        }
    });
}

// Fits the footer, the confirm button and localAuthType_ to the mode. A mode that can't be used
// queues the next one and returns before it changes a view, so a device with neither biometrics
// nor a PIN reaches password in the third turn of the main queue. Password has no condition and
// ends the chain.
void TRQRPDRecognizeCheckoutVC::applyLocalAuthenticationType(TRQRPDLocalAuthType type) {
    localAuthType_ = type;
    const auto confirm = btnConfirm();
    const auto input = inputFieldPassword();
    const auto forgot = btnForgotPassword();
    const auto section = expressCheckoutSection();
    switch (type) {
        case TRQRPDLocalAuthType::biometric:
            if (!viewModel_->canUseBiometric()) {
                setupUIForLocalAuthenticationType(TRQRPDLocalAuthType::pin);
                return;
            }
            setFooterHidden(true);
            // Called before the title is read, so that a text it changes is the one shown.
            viewModel_->setButtonConfirmText();
            if (confirm) {
                confirm->setTitle(viewModel_->texts().buttonConfirmTitleText, ui::ControlState::Normal);
            }
            // There is no password to check in this mode, so an accepted selected card is enough
            // to confirm.
            setConfirmEnabled(isSelectedCardAccepted());
            return;
        case TRQRPDLocalAuthType::pin:
            if (!viewModel_->canUsePin()) {
                setupUIForLocalAuthenticationType(TRQRPDLocalAuthType::password);
                return;
            }
            // The express switch shares the footer with the password. The footer is therefore
            // shown with the password and its link hidden, and the password mode below makes both
            // visible again.
            if (viewModel_->isExpressCheckoutEnabled()) {
                setFooterHidden(false);
                if (section) {
                    section->setHidden(false);
                }
                if (input) {
                    input->setHidden(true);
                }
                if (forgot) {
                    forgot->setHidden(true);
                }
            } else {
                setFooterHidden(true);
            }
            setConfirmEnabled(isSelectedCardAccepted());
            if (confirm) {
                confirm->setTitle(text("trq_rpd_recognize_flow_btn_confirm_text"), ui::ControlState::Normal);
            }
            return;
        case TRQRPDLocalAuthType::password: {
            // The button in the password field leads back to biometrics or PIN, so it appears only
            // if one of them can be used. Its icon is set again because the earlier one may no
            // longer fit.
            const bool offersOther = viewModel_->canUseBiometric() || viewModel_->canUsePin();
            if (authenticationButton_) {
                authenticationButton_->setHidden(!offersOther);
                if (offersOther) {
                    setAuthenticationIcon();
                }
            }
            setFooterHidden(false);
            if (input) {
                input->setHidden(false);
            }
            if (forgot) {
                forgot->setHidden(false);
            }
            if (section) {
                section->setHidden(!viewModel_->isExpressCheckoutEnabled());
            }
            // Besides deciding on confirm, validateInputFields writes the error text under the
            // password, so entering this mode can change that text too.
            setConfirmEnabled(validateInputFields());
            if (confirm) {
                confirm->setTitle(text("trq_rpd_recognize_flow_btn_confirm_text"), ui::ControlState::Normal);
            }
            return;
        }
    }
}

// Puts the button for biometrics or PIN at the right end of the password field. It starts hidden;
// the password mode shows it when there is another way to confirm.
void TRQRPDRecognizeCheckoutVC::setupAuthenticationButton() {
    authenticationButton_ = ui::Button::create(ui::ButtonType::Custom);
    setAuthenticationIcon();
    if (const auto input = inputFieldPassword()) {
        if (const auto field = input->textField()) {
            field->setRightView(authenticationButton_);
            field->setRightViewMode(ui::TextFieldViewMode::Always);
        }
    }
    authenticationButton_->setHidden(true);
    authenticationButton_->addTarget(sharedAs<TRQRPDRecognizeCheckoutVC>(),
                                     &TRQRPDRecognizeCheckoutVC::performConfirmWithFingerprint,
                                     ui::ControlEvents::TouchUpInside);
}

void TRQRPDRecognizeCheckoutVC::setAuthenticationIcon() {
    viewModel_->setButtonConfirmText();
    if (!authenticationButton_) {
        return;
    }
    const auto& name = viewModel_->imageAssetName();
    // Without a name or a matching image the button gets a null image, and the field's right view
    // keeps the size it had. Otherwise the right view takes the size of the image.
    const auto image = name ? ui::Image::named(*name, TRQRPDUtils::trqBundle()) : nullptr;
    authenticationButton_->setImage(image, ui::ControlState::Normal);
    authenticationButton_->sizeToFit();
    if (!image) {
        return;
    }
    if (const auto input = inputFieldPassword()) {
        if (const auto field = input->textField()) {
            field->setRightViewWidth(image->size().width);
            field->setRightViewHeight(image->size().height);
        }
    }
}

void TRQRPDRecognizeCheckoutVC::cardSelectorCustomization() {
    if (!cardSelectorVC_) {
        return;
    }
    const auto weak = weakSelf();
    cardSelectorVC_->setAddCardBlock([weak] {
        if (const auto screen = weak.lock()) {
            screen->addCardFromCardList();
        }
    });
    // Shadow and separator go together: a hidden separator gives the footer an opacity of 0, a
    // visible one 0.2.
    cardSelectorVC_->setShouldHideSeparator([weak](bool hide) {
        const auto screen = weak.lock();
        if (screen && screen->selectorFooterView_) {
            screen->selectorFooterView_->layer().setShadowOpacity(hide ? 0
                                                                       : kTRQRPDRecognizedCheckoutFooterShadowOpacity);
        }
    });
}

// --- Appearance

void TRQRPDRecognizeCheckoutVC::viewWillAppear(bool animated) {
    TRQRPDAbstractVC::viewWillAppear(animated);
    // The cards come first because the later steps depend on them: validateCards counts what the
    // card list now shows, and setupUIForFingerprint asks the view model for the cards just
    // fetched.
    updateUIForCardSelector();
    validateCards();
    show3DSVerificationAlert();
    setupUIForFingerprint();
}

void TRQRPDRecognizeCheckoutVC::updateUIForCardSelector() {
    if (!cardSelectorVC_) {
        return;
    }
    // Fetching before showing matters after a failure as well: the handlers for expired or deleted
    // cards call this method so that the list follows what is stored now.
    viewModel_->fetchCards();
    // The card objects are the stored ones.
    cardSelectorVC_->showCards(viewModel_->validCards(), viewModel_->invalidCards(), viewModel_->selectedCard());
}

void TRQRPDRecognizeCheckoutVC::validateCards() {
    // With accepted cards present, only the password mode needs a check here; for biometrics and
    // PIN, applyLocalAuthenticationType sets the confirm button.
    if (cardSelectorVC_ && sizeOf(cardSelectorVC_->cardList()) > 0) {
        if (localAuthType_ == TRQRPDLocalAuthType::password) {
            setConfirmEnabled(validateInputFields());
        }
        if (const auto input = inputFieldPassword()) {
            if (const auto label = input->errorLabel()) {
                // The check just made may have written an error for a password nobody has typed
                // yet. It is cleared here so that the screen doesn't open with an error, while the
                // confirm button keeps the result.
                label->setText("");
            }
        }
    } else {
        setConfirmEnabled(false);
        // The offer to add a card comes once, so a user who cancelled it isn't asked again on
        // coming back to the screen. Confirm is disabled each time all the same.
        if (!isCardValidated_) {
            const auto& texts = viewModel_->texts();
            const bool notAccepted = cardSelectorVC_ && sizeOf(cardSelectorVC_->notAcceptedCardList()) > 0;
            // Its OK adds a card without the card-limit check.
            showAlertWithMessage(
                notAccepted ? texts.notAcceptedCardAlertDescriptionText : texts.noCardAlertDescriptionText,
                notAccepted ? texts.notAcceptedCardAlertTitleText : texts.noCardAlertTitleText, texts.alertOkText,
                [weak = weakSelf()] {
                    if (const auto screen = weak.lock()) {
                        screen->startAddingCard(false);
                    }
                },
                texts.alertCancelText, nullptr);
        }
    }
    // This is set even if cards were found, so a list that becomes empty later brings no alert
    // until the view is loaded again.
    isCardValidated_ = true;
}

void TRQRPDRecognizeCheckoutVC::show3DSVerificationAlert() {
    // The error is shown after validateCards has run and is then reset, so returning to the screen
    // doesn't show it twice.
    if (const auto error = viewModel_->retrieve3DSfailureError()) {
        showAlertWithMessage(error->localizedDescription(), text("trq_rpd_alert_error_title"));
        viewModel_->resetFailure3DSError();
    }
}

void TRQRPDRecognizeCheckoutVC::setupUIForFingerprint() {
    if (const auto input = inputFieldPassword()) {
        if (const auto field = input->textField()) {
            // Works on the password field alone: with no valid card to pay with, there is nothing
            // a password could confirm, so it can't be edited.
            field->setUserInteractionEnabled(!viewModel_->validCards().empty());
        }
    }
}

// --- Input

bool TRQRPDRecognizeCheckoutVC::isSelectedCardAccepted() const {
    if (!cardSelectorVC_ || !cardSelectorVC_->cardList() || !cardSelectorVC_->selectedCard()) {
        return false;
    }
    const auto& list = *cardSelectorVC_->cardList();
    // The selected card is looked up in the accepted list itself. This relies on the list and the
    // selection sharing the stored card objects, so a card selected among those not accepted isn't
    // found.
    return std::find(list.begin(), list.end(), cardSelectorVC_->selectedCard()) != list.end();
}

std::string TRQRPDRecognizeCheckoutVC::passwordText() const {
    const auto input = inputFieldPassword();
    const auto field = input ? input->textField() : nullptr;
    return field ? field->text() : std::string();
}

// Checks and reports in one step: the error text is rewritten on each call and is cleared for a
// valid password. The text speaks of the password only, so a valid password with a card that isn't
// accepted gives false and no message.
bool TRQRPDRecognizeCheckoutVC::validateInputFields() {
    std::optional<std::string> message;
    const bool valid = TRQRPDRecognizeCheckoutVM::isValidPassword(passwordText(), nullptr, message);
    const auto input = inputFieldPassword();
    const auto label = input ? input->errorLabel() : nullptr;
    if (label) {
        label->setText(valid ? std::string() : message.value_or(""));
    }
    return valid && isSelectedCardAccepted();
}

void TRQRPDRecognizeCheckoutVC::resetTextForAllInputField() {
    // Needs two turns of the main queue. The first empties the password and disables confirm; the
    // second applies the mode read in the first, and in biometric or PIN mode an accepted card
    // enables confirm again.
    platform::dispatchAsyncMain([weak = weakSelf()] {
        const auto screen = weak.lock();
        if (!screen) {
            return;
        }
        if (const auto input = screen->inputFieldPassword()) {
            if (const auto field = input->textField()) {
                field->setText("");
            }
        }
        screen->setConfirmEnabled(false);
        screen->setupUIForLocalAuthenticationType(screen->localAuthType_);
    });
}

void TRQRPDRecognizeCheckoutVC::resetErrorTextForAllInputField() {
    if (const auto input = inputFieldPassword()) {
        if (const auto label = input->errorLabel()) {
            label->setText("");
        }
    }
    setConfirmEnabled(false);
}

void TRQRPDRecognizeCheckoutVC::setConfirmEnabled(bool enabled) {
    if (const auto button = btnConfirm()) {
        button->setEnabled(enabled);
    }
}

void TRQRPDRecognizeCheckoutVC::setFooterHidden(bool hidden) {
    if (selectorFooterView_) {
        selectorFooterView_->setHidden(hidden);
    }
}

bool TRQRPDRecognizeCheckoutVC::textFieldShouldBeginEditing(ui::TextField&) {
    // Starting to edit removes the old error and disables confirm. From then on each change to the
    // text decides about the button in shouldChangeCharactersInRange.
    resetErrorTextForAllInputField();
    return true;
}

// Leaving the field runs the check that also shows the error; while typing, only the confirm
// button changes.
void TRQRPDRecognizeCheckoutVC::textFieldDidEndEditing(ui::TextField&) { setConfirmEnabled(validateInputFields()); }

bool TRQRPDRecognizeCheckoutVC::textFieldShouldReturn(ui::TextField& field) {
    field.resignFirstResponder();
    return true;
}

bool TRQRPDRecognizeCheckoutVC::shouldChangeCharactersInRange(ui::TextField& field, platform::Range range,
                                                              const std::string& replacement) {
    // Checked on the text the change gives, so confirm follows each key.
    std::optional<std::string> message;
    // The field keeps its old text until this method has returned, so the new text is put together
    // here. Typing "d" after "abc" is checked as "abcd", not "abc".
    const auto next = platform::text::replacing16(field.text(), range, replacement);
    const bool valid = TRQRPDRecognizeCheckoutVM::isValidPassword(next, nullptr, message);
    setConfirmEnabled(valid && isSelectedCardAccepted());
    // The change is let through even if the password isn't valid yet, because a valid one is
    // reached by way of shorter texts.
    return true;
}

// --- Actions

bool TRQRPDRecognizeCheckoutVC::mayStartConfirmation(const char* action) const {
    if (viewModel_->isCheckoutRunning()) {
        // A second confirmation would be a second charge.
        RemoteWarnLog(kLogTag, action, "a checkout runs; this tap is ignored");
        return false;
    }
    return true;
}

// Picks the checkout by the mode, and the first match wins. Biometric mode with a token that
// hasn't expired opens the prompt, and PIN mode opens the PIN screen. What remains sends the
// password, along with a new key if biometrics are available, the token has expired and the
// merchant hasn't enabled express checkout.
void TRQRPDRecognizeCheckoutVC::btnConfirmClicked() {
    if (!mayStartConfirmation("confirm")) {
        return;
    }
    // The card is handed over before the ways part, because none of the calls below passes it on.
    if (cardSelectorVC_) {
        viewModel_->setSelectedPaymentCard(cardSelectorVC_->selectedCard());
    }
    const auto& viewModel = *viewModel_;
    if (localAuthType_ == TRQRPDLocalAuthType::biometric && !viewModel.isTokenExpired() &&
        viewModel.isBiometricsAvailable() && !viewModel.isExpressCheckoutEnabledByMerchant()) {
        perfromBiometricsAuthentication();
        return;
    }
    if (localAuthType_ == TRQRPDLocalAuthType::pin) {
        performSignInWithPinAuthenticationWithCheckout(true);
        return;
    }
    // This is the same test as in the PIN callback of setupUIForFallback. The two should change
    // together, so that enrolment doesn't depend on whether a password or a PIN was given.
    if (viewModel.isBiometricsAvailable() && viewModel.isTokenExpired() &&
        !viewModel.isExpressCheckoutEnabledByMerchant()) {
        performBiometricsEnrollmentAndDoCheckout(passwordText(), std::nullopt);
        return;
    }
    performPasswordCheckoutWithPublicKey(std::nullopt, std::nullopt, passwordText(), std::nullopt);
}

void TRQRPDRecognizeCheckoutVC::btnForgotPasswordClicked() { viewModel_->launchForgotPasswordFlow(); }

void TRQRPDRecognizeCheckoutVC::clickOnBackButton() { viewModel_->backToMerchantApp(); }

void TRQRPDRecognizeCheckoutVC::performConfirmWithFingerprint() {
    if (!mayStartConfirmation("authenticationButton")) {
        return;
    }
    if (cardSelectorVC_) {
        viewModel_->setSelectedPaymentCard(cardSelectorVC_->selectedCard());
    }
    // This way of confirming doesn't use the password, so a half-typed one is dropped. The
    // biometric checkout reads passwordText() later and then finds it empty.
    if (const auto input = inputFieldPassword()) {
        if (const auto field = input->textField()) {
            field->setText("");
        }
    }
    setConfirmEnabled(false);
    if (!viewModel_->isTokenExpired() && viewModel_->isBiometricsAvailable() &&
        !viewModel_->isExpressCheckoutEnabledByMerchant()) {
        perfromBiometricsAuthentication();
    } else {
        performSignInWithPinAuthenticationWithCheckout(true);
    }
}

void TRQRPDRecognizeCheckoutVC::applicationWillEnterForeground() {
    // Biometrics or the PIN may have changed while the app was away, so the mode is applied again.
    // That is only queued: setBiomatricType runs first, although it is written second.
    setupUIForLocalAuthenticationType(localAuthType_);
    viewModel_->setBiomatricType();
}

// --- Adding a card

void TRQRPDRecognizeCheckoutVC::addCardFromCardList() {
    if (!cardSelectorVC_) {
        return;
    }
    // Cards the merchant doesn't accept count towards the limit too: 3 accepted and 2 others make
    // 5. At the limit an alert takes the place of the add-card flow.
    const auto total = sizeOf(cardSelectorVC_->cardList()) + sizeOf(cardSelectorVC_->notAcceptedCardList());
    if (total >= static_cast<std::size_t>(kTotalCardsLimit)) {
        const auto& texts = viewModel_->texts();
        showAlertWithMessage(texts.alertAddCardMaxLimitMessage, texts.alertAddCardMaxLimitTitle);
        return;
    }
    startAddingCard(true);
}

void TRQRPDRecognizeCheckoutVC::startAddingCard(bool resetInput) {
    // With PIN authentication on, the user goes through the PIN screen, and false says that no
    // checkout follows. resetInput matters only for the sign-in flow below.
    if (viewModel_->isPinAuthenticationEnabled()) {
        performSignInWithPinAuthenticationWithCheckout(false);
        return;
    }
    if (resetInput) {
        resetTextForAllInputField();
    }
    // The second argument is true when no PIN has been created on this device yet.
    viewModel_->launchSignWithSignInFlowType(TRQRPDSignInFlowType::signInToAddCard,
                                             !TRQRPDUtils::retrieveIsPinCreated());
}

// --- Biometrics

void TRQRPDRecognizeCheckoutVC::perfromBiometricsAuthentication() {
    viewModel_->performBiometricsAuthentication([weak = weakSelf()](bool thresholdCrossed,
                                                                    std::optional<std::string> token) {
        // The prompt answers on a background queue.
        platform::dispatchAsyncMain([weak, thresholdCrossed, token = std::move(token)] {
            const auto screen = weak.lock();
            if (!screen) {
                return;
            }
            const auto& viewModel = screen->viewModel_;
            // A token past its threshold is still used for this checkout, but a new key goes with
            // it so that the token is renewed. Before the threshold the token is sent without a
            // key.
            if (token && thresholdCrossed) {
                screen->performBiometricCheckoutWithTokenRenewal(*token);
            } else if (token) {
                screen->performPasswordCheckoutWithPublicKey(std::nullopt, token, screen->passwordText(), std::nullopt);
            } else {
                // Cancelled, failed or nothing stored: PIN, else password.
                const auto& fallback = viewModel->isPinAuthenticationEnabled()
                                           ? viewModel->fallbackToCheckoutWithPin()
                                           : viewModel->fallbackToCheckoutWithPassword();
                // The two callbacks come from setupUIForFallback and act differently: the PIN one
                // opens the PIN screen at once, while the password one changes the mode and waits
                // for the user to type and confirm.
                if (fallback) {
                    fallback();
                }
            }
        });
    });
}

void TRQRPDRecognizeCheckoutVC::performBiometricCheckoutWithTokenRenewal(const std::string& token) {
    viewModel_->performBiometricCheckoutWithTokenRenewal(
        token, [weak = weakSelf(), token](std::optional<std::string> publicKey, std::function<void()> fallback) {
            const auto screen = weak.lock();
            if (!screen) {
                return;
            }
            // The fallback is looked at first: if there is one, the renewal failed and no checkout
            // starts from here. Otherwise a new public key is sent with the current token, and an
            // answer with neither ends without a further step.
            if (fallback) {
                platform::dispatchAsyncMain([weak, fallback = std::move(fallback)] {
                    if (const auto current = weak.lock()) {
                        current->reportIntenalBiometricFailure(fallback);
                    }
                });
                return;
            }
            if (publicKey) {
                screen->performPasswordCheckoutWithPublicKey(std::move(publicKey), token, screen->passwordText(),
                                                             std::nullopt);
            }
        });
}

void TRQRPDRecognizeCheckoutVC::reportIntenalBiometricFailure(std::function<void()> fallback) {
    // The fallback is the handler of the OK button, so the change to another way of confirming
    // waits until the user has seen the message.
    showAlertWithMessage(TRQUtils::localeProviderText("trq_rpd_biometric_internal_failure"),
                         TRQUtils::localeProviderText("trq_rpd_alert_error_title"),
                         TRQUtils::localeProviderText("trq_rpd_btn_alert_ok"), std::move(fallback), std::string(),
                         nullptr);
}

void TRQRPDRecognizeCheckoutVC::performBiometricsEnrollmentAndDoCheckout(std::optional<std::string> password,
                                                                         std::optional<std::string> pin) {
    // Callers give either a password or a PIN, and whichever it is waits in the callback until the
    // key is there. If no key arrives, the checkout is made all the same, just without enrolment.
    viewModel_->performBiometricsEnrollment(
        [weak = weakSelf(), password = std::move(password), pin = std::move(pin)](std::optional<std::string> key) {
            if (const auto screen = weak.lock()) {
                screen->performPasswordCheckoutWithPublicKey(std::move(key), std::nullopt, password, pin);
            }
        });
}

// --- PIN

void TRQRPDRecognizeCheckoutVC::performSignInWithPinAuthenticationWithCheckout(bool isCheckout) {
    // Only the need to accept terms is dealt with here. A PIN typed for a checkout comes back
    // through the callback set with setCheckoutWithPin, and failures through handlePinFailure.
    viewModel_->launchPinAuthenticationWithCheckout(isCheckout, [weak = weakSelf()](bool legalAcceptanceRequired) {
        if (!legalAcceptanceRequired) {
            return;
        }
        platform::dispatchAsyncMain([weak] {
            if (const auto screen = weak.lock()) {
                // The value true makes acceptance continue to the OTP screen, see updateTnC. Terms
                // that come up during a checkout are shown by
                // performPasswordCheckoutWithPublicKey, with false.
                screen->showLegalContentAlert(true);
            }
        });
    });
}

void TRQRPDRecognizeCheckoutVC::handlePinFailureBlock() {
    viewModel_->setSignInPINFailureBlock([weak = weakSelf()](const TRVServiceError& error) {
        if (const auto screen = weak.lock()) {
            screen->handlePinFailure(error);
        }
    });
}

void TRQRPDRecognizeCheckoutVC::reportToPinScreen(const std::string& message, TRQRPDPinErrorKind kind) const {
    // Without a PIN view model or an error handler the report is dropped, so callers need not know
    // whether a PIN was used.
    const auto& pinViewModel = viewModel_->pinOperationVM();
    const auto handler = pinViewModel ? pinViewModel->pinOperationErrorHandler() : nullptr;
    if (handler) {
        handler(message, kind);
    }
}

void TRQRPDRecognizeCheckoutVC::setPinScreenKeptInStack(bool keep) const {
    // showLegalContentAlert sets this before a document opens and takes it back when the user
    // accepts or declines.
    if (const auto& pinViewModel = viewModel_->pinOperationVM()) {
        pinViewModel->setKeepInNavigationStack(keep);
    }
}

void TRQRPDRecognizeCheckoutVC::handlePinFailure(const TRVServiceError& error) {
    resetTextForAllInputField();
    const std::string message = error.message.value_or("");
    // The typed PIN is cleared for all errors before the code is looked at. The branches below
    // then choose where the message appears: in an alert or on the PIN screen, where a locked
    // account also locks the pad.
    reportToPinScreen(message, TRQRPDPinErrorKind::clearPin);
    const std::string code = error.code.value_or("");
    if (code == kRPDCardExpiredErrorReasonCode || code == kRPDCardDeletedErrorReasonCode) {
        showAlertWithMessage(
            message, viewModel_->alertTitleWithErrorCode(code), text("trq_rpd_btn_alert_ok"),
            [weak = weakSelf()] {
                if (const auto screen = weak.lock()) {
                    // The card list is fetched again only after OK, once the user is led back to
                    // it, so the alert can still refer to the card that failed.
                    screen->viewModel_->performBackAction();
                    screen->updateUIForCardSelector();
                }
            },
            std::string(), nullptr);
    } else if (code == kTRQRPDServiceIncorrectPin) {
        reportToPinScreen(message, TRQRPDPinErrorKind::showMessage);
    } else if (code == kTRQRPDServiceAccountLockedByPin) {
        reportToPinScreen(message, TRQRPDPinErrorKind::showMessageAndLockPad);
    } else {
        showAlertWithError(message);
    }
}

// --- Checkout

void TRQRPDRecognizeCheckoutVC::performPasswordCheckoutWithPublicKey(std::optional<std::string> publicKey,
                                                                     std::optional<std::string> longLivedToken,
                                                                     std::optional<std::string> password,
                                                                     std::optional<std::string> pin) {
    // The shared way to a checkout, whatever was used to confirm: a password, a PIN or a
    // long-lived token. A public key comes along for enrolment or renewal, and a renewal carries
    // both key and token. The express switch is read at this moment, and a missing switch counts
    // as off.
    const auto expressSwitch = switchExpressOption();
    const auto weak = weakSelf();
    viewModel_->performCheckoutWithPassword(
        password, pin, publicKey, longLivedToken, expressSwitch && expressSwitch->isOn(),
        [weak](bool legalAcceptanceRequired) {
            platform::dispatchAsyncMain([weak, legalAcceptanceRequired] {
                const auto screen = weak.lock();
                if (!screen) {
                    return;
                }
                if (legalAcceptanceRequired) {
                    // The checkout has stopped at the terms and isn't over. The password stays in
                    // its field in case the user goes on, and confirm is disabled so that the
                    // checkout isn't started a second time beside the alert.
                    screen->setConfirmEnabled(false);
                    screen->showLegalContentAlert(false);
                } else {
                    screen->resetTextForAllInputField();
                    screen->setupUIForFingerprint();
                }
            });
        },
        [weak](std::optional<std::string> message, std::optional<std::string> code) {
            platform::dispatchAsyncMain([weak, message = std::move(message), code = std::move(code)] {
                if (const auto screen = weak.lock()) {
                    screen->handleCheckoutFailure(message, code);
                }
            });
        });
}

void TRQRPDRecognizeCheckoutVC::handleCheckoutFailure(const std::optional<std::string>& message,
                                                      const std::optional<std::string>& code) {
    resetTextForAllInputField();
    setupUIForFingerprint();
    // The view model's own findings about the failure are asked, not the code; a problem with the
    // card goes before an expired token.
    if (viewModel_->cardExpiredOrDeleted()) {
        updateUIForCardSelector();
        showAlertWithMessage(message.value_or(""), viewModel_->alertTitleWithErrorCode(code));
    } else if (viewModel_->longLivedTokenAlreadExpired()) {
        // Moving away from biometrics makes the user confirm by PIN or password next time, and
        // those are the ways that can enrol a new key.
        forceUserToReenrollTheBiometricInSubsequentCheckout();
        showAlertWithError(message.value_or(""));
    } else {
        showAlertWithError(message.value_or(""));
    }
}

void TRQRPDRecognizeCheckoutVC::forceUserToReenrollTheBiometricInSubsequentCheckout() {
    // The extra turn of the queue is needed after resetTextForAllInputField, whose first step
    // queues the old mode again. The order becomes reset, this step, old mode, PIN, so PIN is
    // applied last. Without this turn, PIN would be applied before the old mode and be
    // overwritten.
    platform::dispatchAsyncMain([weak = weakSelf()] {
        if (const auto screen = weak.lock()) {
            screen->setupUIForLocalAuthenticationType(TRQRPDLocalAuthType::pin);
        }
    });
}

// --- Legal terms

void TRQRPDRecognizeCheckoutVC::showLegalContentAlert(bool isAddCard) {
    const auto weak = weakSelf();
    // Shows the same alert once more, after a document has been opened or when the user answers No
    // to declining. It is queued so that the handler that asked for it can finish first.
    const auto again = [weak, isAddCard] {
        platform::dispatchAsyncMain([weak, isAddCard] {
            if (const auto screen = weak.lock()) {
                screen->showLegalContentAlert(isAddCard);
            }
        });
    };
    showAlertWithlegalContent(
        viewModel_->legalContentType(),
        [weak, again](TRQRPDLegalContentType type) {
            const auto screen = weak.lock();
            if (!screen) {
                return;
            }
            // The PIN screen stays under the document.
            screen->setPinScreenKeptInStack(true);
            screen->viewModel_->performLegalContentOperation(type, again);
        },
        [weak, again] {
            const auto screen = weak.lock();
            if (!screen) {
                return;
            }
            // The PIN screen was kept only for the time a document lies above it, so declining
            // takes that back before the question is asked.
            screen->setPinScreenKeptInStack(false);
            const auto& texts = screen->viewModel_->texts();
            // Yes gives up the attempt: the password and the typed PIN are cleared and nothing
            // more is sent. No leads back to the terms, so the alert ends only with acceptance or
            // a confirmed refusal.
            screen->showAlertWithMessage(
                "", texts.alertDeclineText, texts.alertYesText,
                [weak] {
                    if (const auto declining = weak.lock()) {
                        declining->resetTextForAllInputField();
                        declining->reportToPinScreen("", TRQRPDPinErrorKind::clearPin);
                    }
                },
                texts.alertNoText, again);
        },
        [weak, isAddCard] {
            if (const auto screen = weak.lock()) {
                screen->setPinScreenKeptInStack(false);
                screen->updateTnC(isAddCard);
            }
        });
}

void TRQRPDRecognizeCheckoutVC::updateTnC(bool isAddCard) {
    const auto weak = weakSelf();
    viewModel_->performUpdateTnC(
        [weak, isAddCard] {
            const auto screen = weak.lock();
            if (!screen) {
                return;
            }
            // Once the acceptance is recorded, the interrupted step goes on: adding a card
            // continues at the OTP screen, and a checkout continues with the token, so neither
            // password nor PIN is asked for again.
            if (isAddCard) {
                screen->viewModel_->showOTPScreen();
            } else {
                screen->performTokenCheckout();
            }
        },
        [weak](const TRVServiceError& error) {
            if (const auto screen = weak.lock()) {
                // Kind 0: the PIN screen clears the typed PIN and shows nothing.
                screen->reportToPinScreen("", static_cast<TRQRPDPinErrorKind>(0));
                screen->showAlertWithError(error.message.value_or(""));
            }
        });
}

void TRQRPDRecognizeCheckoutVC::performTokenCheckout() {
    const auto weak = weakSelf();
    // Finishes a checkout that had stopped at the terms. Success clears the input and applies the
    // mode again; both outcomes are moved to the main queue before they touch a view.
    viewModel_->performCheckoutWithTokenWithSuccess(
        [weak] {
            platform::dispatchAsyncMain([weak] {
                if (const auto screen = weak.lock()) {
                    screen->resetTextForAllInputField();
                    screen->setupUIForFingerprint();
                }
            });
        },
        [weak](std::optional<TRVServiceError> error) {
            platform::dispatchAsyncMain([weak, error = std::move(error)] {
                if (const auto screen = weak.lock()) {
                    screen->handleTokenCheckoutFailure(error);
                }
            });
        });
}

void TRQRPDRecognizeCheckoutVC::handleTokenCheckoutFailure(const std::optional<TRVServiceError>& error) {
    resetTextForAllInputField();
    setupUIForFingerprint();
    const auto& texts = viewModel_->texts();
    // A failure without an error carries no message or code to choose by, so it is shown as a
    // communication failure.
    if (!error) {
        showAlertWithError(texts.communicationFailureErrorText);
        return;
    }
    const std::string message = error->message.value_or("");
    const std::string code = error->code.value_or("");
    if (code == kRPDCardExpiredErrorReasonCode) {
        showAlertWithMessage(message, texts.expiredCardAlertTitleText);
    } else if (code == kTRQRPDServiceTokenExpired || code == kTRQRPDServiceTokenInvalid) {
        showAlertForInavlidSecureToken(message);
    } else if (code == kTRQRPDServiceWalletNotFound) {
        showAlertForAccountDeleted(message);
    } else {
        showAlertWithError(message);
    }
}

void TRQRPDRecognizeCheckoutVC::showAlertForInavlidSecureToken(const std::string& message) {
    // A token that has expired or isn't valid can't be put right on this screen, so OK hands over
    // to the view model.
    showAlertWithViewModelAction(message, &TRQRPDRecognizeCheckoutVM::handleInavlidSecureToken);
}

void TRQRPDRecognizeCheckoutVC::showAlertForAccountDeleted(const std::string& message) {
    showAlertWithViewModelAction(message, &TRQRPDRecognizeCheckoutVM::signOutUser);
}

void TRQRPDRecognizeCheckoutVC::showAlertWithViewModelAction(const std::string& message,
                                                             void (TRQRPDBaseVM::*action)()) {
    const auto& texts = viewModel_->texts();
    // The callback holds the view model and not the screen, so OK still works if the screen has
    // gone while the view model lives on. Both actions have to be members of TRQRPDBaseVM, because
    // a pointer to a member of a derived class doesn't convert to one of its base.
    std::weak_ptr<TRQRPDRecognizeCheckoutVM> weak = viewModel_;
    showAlertWithMessage(
        message, texts.alertErrorTitle, texts.okAlertButtonText,
        [weak, action] {
            if (const auto viewModel = weak.lock()) {
                ((*viewModel).*action)();
            }
        },
        std::string(), nullptr);
}
