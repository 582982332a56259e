/*
 * Runs the sign-in screen: it builds the views in code, fills them from the view model and turns
 * taps and edits into calls on that model. viewDidLoad makes a default view model when none was
 * handed over, because the set-up and the actions use it without a check. The end of an edit and
 * the emptying of the password both lead to validate, which decides whether Continue is on. The
 * view model answers through blocks that hold the screen weakly, so a late answer to a closed
 * screen is dropped and does not keep it alive.
 */
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInVC.h"

#include <utility>

#include "TRQMerchant/Analytics/TRQOmnitureManager.h"
#include "TRQMerchant/RPD/Constants/TRQRPDServiceConstants.h"
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/Model/TRQRPDUserDetail.h"
#include "TRQMerchant/RPD/Model/TRQRPDUserPhoneDetail.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDCommonComponentConstants.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDAttributedTextView.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDButton.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDCountryInputFieldView.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDInputFieldView.h"
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInConstants.h"
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInFeatureVM.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDStringUtils.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"
#include "TRQMerchant/RPD/Validation/TRQRPDFieldValidation.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "TRVCore/Analytics/TRVAnalyticsManager.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"

namespace ui = platform::ui;

namespace {

// The description's and the wallet-selector text's colour: 119 of 255 in
// each component, opaque.
const ui::Color kLinkTextGrey(119.0 / 255, 119.0 / 255, 119.0 / 255, 1);
constexpr double kLinkTextFontSize = 16;

// An absent text and an empty one count the same, so neither is used to prefill the input.
bool hasText(const std::optional<std::string>& text) { return text && !text->empty(); }

// The scene's layout, top to bottom: title, description, the two inputs,
// Continue, the wallet-selector text (tied under Continue by the outlet
// constraint) and the forgotten-password button.
std::shared_ptr<ui::View> loadSceneView(ui::ViewController& controller) {
    // The cast to a reference throws std::bad_cast for a controller of another class, so this
    // loader fits this screen alone.
    auto& screen = dynamic_cast<TRQRPDSignInVC&>(controller);
    const auto self = screen.sharedAs<TRQRPDSignInVC>();
    const auto bounds = ui::Screen::main().bounds();
    // Leaves a margin of 16 on both sides: a screen 390 wide gives inputs 358 wide that start at x
    // = 16.
    const double width = bounds.width() - 32;
    auto root = ui::View::create(bounds);
    root->setBackgroundColor(ui::Color::whiteColor());

    auto title = ui::Label::create({}, {16, 24, width, 30});
    auto description = TRQRPDAttributedTextView::create({16, 60, width, 60});
    auto emailOrMobile = TRQRPDCountryInputFieldView::initWithFrame({16, 130, width, 70});
    // Called by hand because the view is made in code and no nib is loaded that would do it.
    emailOrMobile->awakeFromNib();
    auto password = TRQRPDInputFieldView::initWithFrame({16, 210, width, 70});
    auto continueButton = TRQRPDButton::create({16, 300, width, 48});
    continueButton->setBackgroundColor(ui::Color::orangeColor());
    auto walletSelector = TRQRPDAttributedTextView::create({16, 356, width, 40});
    auto forgotPassword = TRQRPDButton::create({16, 404, width, 30});
    using Action = void (TRQRPDSignInVC::*)(ui::Button&);
    // The cast picks the overload that takes the sender; btnContinue without arguments is the
    // getter of the button, and btnForgotPassword is split the same way.
    continueButton->addTarget(self, static_cast<Action>(&TRQRPDSignInVC::btnContinue),
                              ui::ControlEvents::TouchUpInside);
    forgotPassword->addTarget(self, static_cast<Action>(&TRQRPDSignInVC::btnForgotPassword),
                              ui::ControlEvents::TouchUpInside);
    // The casts to View give the list one element type, which the braces need to form a range.
    for (const std::shared_ptr<ui::View>& view :
         {std::static_pointer_cast<ui::View>(title), std::static_pointer_cast<ui::View>(description),
          std::static_pointer_cast<ui::View>(emailOrMobile), std::static_pointer_cast<ui::View>(password),
          std::static_pointer_cast<ui::View>(continueButton), std::static_pointer_cast<ui::View>(walletSelector),
          std::static_pointer_cast<ui::View>(forgotPassword)}) {
        root->addSubview(view);
    }

    screen.setLblTitle(title);
    screen.setLblDescription(description);
    screen.setInputFieldEmailOrMobile(emailOrMobile);
    screen.setInputFieldPassword(password);
    screen.setBtnContinue(continueButton);
    screen.setTxtViewWalletSelecorLink(walletSelector);
    screen.setBtnForgotPassword(forgotPassword);
    // The constraint repeats the frames above: Continue ends at 300 + 48 = 348, and 8 more gives
    // the text's top of 356. Keep the two in step when moving either view. It is not switched on
    // here; setupWalletSelectorLink does that when the text is shown.
    screen.setWallwtSelectorToContinueBtnConstraint(
        ui::LayoutConstraint::create(walletSelector, ui::LayoutAttribute::Top, ui::LayoutRelation::Equal,
                                     continueButton, ui::LayoutAttribute::Bottom, 1, 8));
    return root;
}

}  // namespace

// Only stores the loader; the views are built when the controller loads its view, so the outlets
// are still unset on return.
std::shared_ptr<TRQRPDSignInVC> TRQRPDSignInVC::instantiate() {
    auto screen = std::make_shared<TRQRPDSignInVC>();
    screen->setViewLoader(loadSceneView);
    return screen;
}

// The view model should arrive before viewDidLoad, or the first set-up runs against a default one.
bool TRQRPDSignInVC::setScreenParameter(const std::any& params) {
    return takeViewModel<TRQRPDSignInVM, TRQRPDSignInFeatureVM>(params, viewModel_);
}

// Without a view model there is nothing to ask, and the screen stays in the stack.
bool TRQRPDSignInVC::keepInNavigationStack() const { return !viewModel_ || viewModel_->shouldKeepInNavigationStack(); }

std::weak_ptr<TRQRPDSignInVC> TRQRPDSignInVC::weakSelf() { return sharedAs<TRQRPDSignInVC>(); }

// Null while the outlet is unset, so callers test the field; a field that is not null also proves
// that its input view exists.
std::shared_ptr<ui::TextField> TRQRPDSignInVC::emailOrMobileTextField() const {
    const auto input = inputFieldEmailOrMobile();
    return input ? input->textField() : nullptr;
}

std::shared_ptr<ui::TextField> TRQRPDSignInVC::passwordTextField() const {
    const auto input = inputFieldPassword();
    return input ? input->textField() : nullptr;
}

void TRQRPDSignInVC::setContinueEnabled(bool enabled) {
    if (const auto button = btnContinue()) {
        button->setEnabled(enabled);
    }
}

// Runs a step in a later turn of the main queue, after the current block has returned. The alerts
// rely on this to open the next one once the answer to the last has been handled. The step is
// skipped if the screen is gone by then.
void TRQRPDSignInVC::later(void (TRQRPDSignInVC::*work)()) {
    platform::dispatchAsyncMain([weak = weakSelf(), work] {
        if (const auto screen = weak.lock()) {
            ((*screen).*work)();
        }
    });
}

// --- Lifecycle and set-up

void TRQRPDSignInVC::viewDidLoad() {
    TRQRPDAbstractVC::viewDidLoad();
    // Must come before the set-up, which uses the view model without a null check.
    if (!viewModel_) {
        viewModel_ = TRQRPDSignInFeatureVM::init();
    }
    setupUIConfiguration();
}

void TRQRPDSignInVC::viewWillAppear(bool animated) {
    TRQRPDAbstractVC::viewWillAppear(animated);
    TRVAnalyticsManager::sharedManager().trackStateWithDictionary(
        TRQOmnitureManager::sharedManager().getPageViews(std::string(kSignInName)));
    // A user who may change the prefilled name is put back to the returning flow each time the
    // screen appears. The flow type and the masked name are renewed before the set-up, which reads
    // the flow type to decide on the wallet-selector text. On a first appearance the set-up
    // therefore runs a second time after viewDidLoad, so its steps have to bear repeating.
    if (viewModel_ && viewModel_->isChangeButtonRequired()) {
        viewModel_->resetSignInFlowType(TRQRPDSignInFlowType::returningUserWithoutPin);
        viewModel_->setMaskedUserName(TRQRPDUtils::retrieveMaskedUserName());
        setupUIConfiguration();
    }
}

void TRQRPDSignInVC::setupUIConfiguration() {
    TRQRPDAbstractVC::setupUIConfiguration();
    if (const auto button = btnContinue()) {
        button->setCornerRadius(static_cast<double>(kTRQRPDButtonCornerRadius));
        button->setDisabledBackgroundColor(ui::Color::lightGrayColor());
    }
    // Nothing has been checked yet at this point; validate turns the button on once the entries
    // pass.
    setContinueEnabled(false);
    for (const auto& text : {lblDescription(), txtViewWalletSelecorLink()}) {
        if (text) {
            text->setLinkDelegate(sharedAs<TRQRPDSignInVC>());
        }
    }
    // Set up again on each appearance: one tap recognizer is enough.
    if (view()->gestureRecognizers().empty()) {
        addTapGestureToDissmissKeyboard();
    }
    setBackButtonWithAction(&TRQRPDSignInVC::clickOnBackButton);
    setupWalletSelectorLink();
    setBackBarButtonItem();
    // The screen holds the view model and the view model holds this block, so a strong pointer
    // here would keep both alive for good.
    viewModel_->setFetchAEMVersionFailureBlock([weak = weakSelf()] {
        if (const auto screen = weak.lock()) {
            screen->failWithMessage(TRQUtils::localizedStringForKey("trq_rpd_error_something_wrong"));
        }
    });
}

// Connects both inputs to the textField callbacks below. Without it the end of an edit would not
// reach validate, and Continue would stay off.
void TRQRPDSignInVC::setupTextFieldDelegates() {
    const std::weak_ptr<ui::TextFieldDelegate> delegate = sharedAs<TRQRPDSignInVC>();
    if (const auto input = inputFieldEmailOrMobile()) {
        input->setInputFieldDelegate(delegate);
    }
    if (const auto input = inputFieldPassword()) {
        input->setInputFieldDelegate(delegate);
    }
}

void TRQRPDSignInVC::configureTextFieldKeyboardStyle() {
    if (const auto password = passwordTextField()) {
        password->setReturnKeyType(ui::ReturnKeyType::Done);
        password->setSecureTextEntry(true);
    }
    const auto input = inputFieldEmailOrMobile();
    const auto field = emailOrMobileTextField();
    if (!input || !field) {
        return;
    }
    // Set up again on each appearance: the change hook only once.
    if (!std::exchange(changeHookInstalled_, true)) {
        field->addTarget(sharedAs<TRQRPDSignInVC>(), &TRQRPDSignInVC::textFieldDidChange,
                         ui::ControlEvents::EditingChanged);
    }
    // Starts unlocked on every run, since an earlier set-up may have locked the field for a masked
    // name.
    isUserInputEditable_ = true;
    const auto& user = viewModel_->userDetail();
    // The email wins over the phone number when the user has both, and the input's mobile mode is
    // set to match the value used.
    if (hasText(user->email)) {
        input->setIsUserInputMobile(false);
        field->setText(*user->email);
    } else if (user->phoneDetails() && hasText(user->phoneDetails()->phoneNumber)) {
        input->setIsUserInputMobile(true);
        field->setText(*user->phoneDetails()->phoneNumber);
    }
    if (hasText(viewModel_->maskedUserName()) && viewModel_->signInFlowType() != TRQRPDSignInFlowType::newSignIn) {
        field->setText(*viewModel_->maskedUserName());
        isUserInputEditable_ = false;
        field->setLeftViewMode(ui::TextFieldViewMode::Never);
        // The change button is offered when PIN authentication is on and no PIN has been created;
        // a tap on it ends in didClickedOnRightButton, which unlocks the field.
        if (viewModel_->isPinAuthenticationEnabled() && !TRQRPDUtils::retrieveIsPinCreated()) {
            input->setIsRightButtonRequired(true);
            input->setRightButtonImage(viewModel_->rightButtonImage());
        }
    }
}

void TRQRPDSignInVC::populateLocalizedStaticContents() {
    navigationItem()->setTitle(viewModel_->navigationTitleText());
    if (const auto title = lblTitle()) {
        title->setText(viewModel_->titleLabelText());
    }
    const auto showLink = [](const std::shared_ptr<TRQRPDAttributedTextView>& view, const std::string& text,
                             const std::string& link) {
        if (!view) {
            return;
        }
        // The colours are sized from the links, so the two lists match in length: the link "Sign
        // up" gives one link and one orange, an empty link gives two empty lists.
        const auto actions = getActionLinks(link);
        view->setAttributedTextWithLink(text, kLinkTextGrey, actions,
                                        std::vector<ui::Color>(actions.size(), ui::Color::orangeColor()),
                                        kLinkTextFontSize);
    };
    showLink(lblDescription(), viewModel_->descriptionLabelText(), viewModel_->descriptionLabelLinkText());
    showLink(txtViewWalletSelecorLink(), viewModel_->walletSelectorText(), viewModel_->walletSelectorLinkText());
    if (const auto button = btnContinue()) {
        button->setTitle(viewModel_->btnContinueText(), ui::ControlState::Normal);
    }
    if (const auto button = btnForgotPassword()) {
        button->setTitleWithUnderline(viewModel_->btnForgotPasswordText(), ui::Color::orangeColor());
    }
    if (const auto field = emailOrMobileTextField()) {
        field->setPlaceholder(viewModel_->emailOrMobileFieldPlaceholderText());
    }
    if (const auto field = passwordTextField()) {
        field->setPlaceholder(viewModel_->passwordeFieldPlaceholderText());
    }
    if (const auto input = inputFieldEmailOrMobile()) {
        // This delegate is separate from the text field delegate set in setupTextFieldDelegates;
        // the input needs both.
        input->setDelegate(sharedAs<TRQRPDSignInVC>());
    }
}

void TRQRPDSignInVC::enableAccessibility() {
    if (const auto title = lblTitle()) {
        title->setAccessibilityIdentifier(kTRQRPDAccessibilityIDSignInLabelSignInTitle);
    }
    if (const auto description = lblDescription()) {
        description->setAccessibilityIdentifier(kTRQRPDAccessibilityIDSignInLabelDescription);
    }
    if (const auto text = txtViewWalletSelecorLink()) {
        text->setAccessibilityIdentifier(kTRQRPDAccessibilityIDSignInTextViewWalletSelectorDescription);
    }
    if (const auto button = btnContinue()) {
        button->setAccessibilityIdentifier(kTRQRPDAccessibilityIDSignInButtonContinue);
    }
    if (const auto button = btnForgotPassword()) {
        button->setAccessibilityIdentifier(kTRQRPDAccessibilityIDSignInButtonForgotPassword);
    }
    if (const auto input = inputFieldPassword()) {
        input->setAccessibilityIdentifier(kTRQRPDAccessibilityIDSignInTextFieldPassword);
    }
    if (const auto input = inputFieldEmailOrMobile()) {
        input->setAccessibilityIdentifier(kTRQRPDAccessibilityIDSignInTextFieldEmailOrPhone);
    }
}

// --- Actions

void TRQRPDSignInVC::clickOnBackButton() { viewModel_->performBackAction(); }

void TRQRPDSignInVC::btnForgotPassword(ui::Button& /*sender*/) {
    TRVAnalyticsManager::sharedManager().trackActionWithDictionary(
        TRQOmnitureManager::sharedManager().siteClickForgotPasswordAction());
    viewModel_->performForgotPassword();
}

// Starts one sign-in at a time and handles its outcome in two blocks. Both report the result to
// analytics and empty the password, so a further try needs it typed again.
void TRQRPDSignInVC::btnContinue(ui::Button& /*sender*/) {
    if (viewModel_->isSignInInProgress()) {
        // The running sign-in answers for this tap too.
        return;
    }
    const auto weak = weakSelf();
    viewModel_->performSignIn(
        [weak](bool legalAcceptanceRequired) {
            const auto screen = weak.lock();
            if (!screen) {
                return;
            }
            TRVAnalyticsManager::sharedManager().trackActionWithDictionary(
                TRQOmnitureManager::sharedManager().loginSubmitAction(true, std::string()));
            // The country is passed on before the legal alert is queued, so the view model already
            // has it when the later steps run.
            if (const auto input = screen->inputFieldEmailOrMobile()) {
                screen->viewModel_->updateUserSelectedCountry(input->selectedCountry());
            }
            screen->resetTextForAllInputField();
            if (const auto field = screen->emailOrMobileTextField()) {
                field->setUserInteractionEnabled(true);
            }
            // Queued after the reset above, so the password is emptied and Continue is updated
            // before the alert opens.
            if (legalAcceptanceRequired) {
                screen->later(&TRQRPDSignInVC::showLegalContentAlert);
            }
        },
        [weak](const TRVServiceError& error) {
            const auto screen = weak.lock();
            if (!screen) {
                return;
            }
            // The message is optional: analytics gets it as it is, while the alert below falls
            // back to an empty text.
            TRVAnalyticsManager::sharedManager().trackActionWithDictionary(
                TRQOmnitureManager::sharedManager().loginSubmitAction(false, error.message));
            screen->resetTextForAllInputField();
            if (error.code != kTRQRPDServiceAccountLocked) {
                // The locked account's notice is shown by the service layer.
                screen->showAlertWithError(error.message.value_or(""));
            }
        });
}

// --- Delegates

void TRQRPDSignInVC::didClickedOnRightButton(TRQRPDCountryInputFieldView& field) {
    if (const auto text = field.textField()) {
        text->setText("");
    }
    field.setIsRightButtonRequired(false);
    field.setIsUserInputMobile(false);
    isUserInputEditable_ = true;
    viewModel_->resetSignInFlowType(TRQRPDSignInFlowType::newSignIn);
    resetTextForAllInputField();
}

// Tells the two texts apart by address. The link's number is not needed, because getActionLinks
// gives a text at most one link.
void TRQRPDSignInVC::attributedTextView(TRQRPDAttributedTextView& view, std::int64_t /*linkClicked*/) {
    if (&view == txtViewWalletSelecorLink().get()) {
        if (viewModel_->isAppToWebCheckoutEnabled()) {
            viewModel_->performWalletSelectionInWeb();
        } else {
            showAlertWithError(TRQUtils::localizedStringForKey("sdk_err_for_feature_toggle"));
        }
    } else if (&view == lblDescription().get()) {
        if (const auto field = emailOrMobileTextField()) {
            field->setUserInteractionEnabled(true);
        }
        viewModel_->performNavigateToRegistration();
    }
    // Runs whichever link was tapped, so no typed password is left behind when the user leaves for
    // the web or for registration.
    resetTextForAllInputField();
}

void TRQRPDSignInVC::textFieldDidBeginEditing(ui::TextField& field) {
    // Continue stays off during typing, and validate decides again when the edit ends.
    setContinueEnabled(false);
    // A locked field cannot get here, since textFieldShouldBeginEditing refuses it. A left view
    // that is still hidden is thus left over from a masked name that has since been cleared, and
    // it is brought back for the new entry.
    if (&field == emailOrMobileTextField().get() && field.leftViewMode() == ui::TextFieldViewMode::Never) {
        field.setLeftViewMode(ui::TextFieldViewMode::Always);
    }
}

void TRQRPDSignInVC::textFieldDidEndEditing(ui::TextField& /*field*/) { validate(); }

// Refuses one case, the user name field while it holds a masked name; the password can be edited
// in both states.
bool TRQRPDSignInVC::textFieldShouldBeginEditing(ui::TextField& field) {
    return &field != emailOrMobileTextField().get() || isUserInputEditable_;
}

bool TRQRPDSignInVC::textFieldShouldReturn(ui::TextField& field) {
    // Giving up the focus ends the edit, which leads through textFieldDidEndEditing to validate.
    field.resignFirstResponder();
    return true;
}

bool TRQRPDSignInVC::textFieldShouldClear(ui::TextField& /*field*/) {
    // The cleared field no longer holds what was validated, so the earlier result must not keep
    // Continue on.
    setContinueEnabled(false);
    return true;
}

void TRQRPDSignInVC::textFieldDidChange(ui::TextField& field) {
    if (const auto input = inputFieldEmailOrMobile()) {
        // Switches between mobile and email mode as the user types. Empty text is settled first
        // and counts as not mobile, without asking isPhoneInput.
        input->setIsUserInputMobile(!field.text().empty() && TRQRPDFieldValidation::isPhoneInput(field.text()));
    }
}

// --- Steps

void TRQRPDSignInVC::validate() {
    // Old messages go first, because the code below writes a label only on failure and would leave
    // a stale one under a corrected field.
    resetErrorLabelForAllInputField();
    // Starts as true so that a locked name, which is not checked, leaves the decision to the
    // password.
    bool userValid = true;
    const auto input = inputFieldEmailOrMobile();
    if (const auto field = emailOrMobileTextField()) {
        const auto text = TRQRPDStringUtils::trimmedText(field->text());
        field->setText(text);
        // A masked name is not a real email or number, so checking it could block a returning user
        // who cannot edit it.
        if (isUserInputEditable_) {
            TRQRPDSignInVM::Message message;
            userValid = TRQRPDFieldValidation::isPhoneInput(text)
                            ? viewModel_->isValidPhoneNumber(text, input->selectedCountry(), message)
                            : viewModel_->isValidEmail(text, message);
            if (!userValid) {
                if (const auto label = input->errorLabel()) {
                    label->setText(message.value_or(""));
                }
            }
        }
    }
    // Starts as false, the opposite of the user name: without a password field Continue stays off.
    bool passwordValid = false;
    if (const auto field = passwordTextField()) {
        TRQRPDSignInVM::Message message;
        // The password is passed untrimmed, as spaces may be part of it.
        passwordValid = viewModel_->isValidPassword(field->text(), message);
        if (!passwordValid) {
            if (const auto label = inputFieldPassword()->errorLabel()) {
                label->setText(message.value_or(""));
            }
        }
    }
    setContinueEnabled(userValid && passwordValid);
}

// Despite the plural name it empties the password alone. The work is queued, so code right after
// the call still finds the old text; validate runs in the same turn as the emptying, so Continue
// cannot stay on for a password that is gone.
void TRQRPDSignInVC::resetTextForAllInputField() {
    platform::dispatchAsyncMain([weak = weakSelf()] {
        if (const auto screen = weak.lock()) {
            if (const auto field = screen->passwordTextField()) {
                field->setText("");
            }
            screen->validate();
        }
    });
}

void TRQRPDSignInVC::resetErrorLabelForAllInputField() {
    if (const auto input = inputFieldEmailOrMobile(); input && input->errorLabel()) {
        input->errorLabel()->setText("");
    }
    if (const auto input = inputFieldPassword(); input && input->errorLabel()) {
        input->errorLabel()->setText("");
    }
}

void TRQRPDSignInVC::setupWalletSelectorLink() {
    // All three conditions must hold. In a wallet-selector market, for instance, the text is still
    // hidden when the user signs in to add a card.
    const bool shown = TRQMerchantSDKContext::context().isWalletSelectorMarket() &&
                       !TRQRPDServiceContext::context().isAddFendrelPaymentMethod() &&
                       viewModel_->signInFlowType() != TRQRPDSignInFlowType::signInToAddCard;
    if (const auto text = txtViewWalletSelecorLink()) {
        text->setHidden(!shown);
    }
    // The constraint is switched together with the text, so a hidden text is not tied under
    // Continue. It is left alone unless both of its views exist, as it cannot be applied without
    // them.
    if (wallwtSelectorToContinueBtnConstraint_ && wallwtSelectorToContinueBtnConstraint_->firstItem() &&
        wallwtSelectorToContinueBtnConstraint_->secondItem()) {
        wallwtSelectorToContinueBtnConstraint_->setActive(shown);
    }
}

std::vector<std::string> TRQRPDSignInVC::getActionLinks(const std::string& text) {
    return text.empty() ? std::vector<std::string>{} : std::vector<std::string>{text};
}

// Asks the user to accept the legal texts and keeps returning to the question until it is settled.
// Opening a document brings the alert back when the view model calls its block, declining asks for
// confirmation first, and accepting goes on to updateTnC.
void TRQRPDSignInVC::showLegalContentAlert() {
    const auto weak = weakSelf();
    showAlertWithlegalContent(
        viewModel_->legalContentType(),
        [weak](TRQRPDLegalContentType document) {
            if (const auto screen = weak.lock()) {
                screen->viewModel_->performLegalContentOperation(document, [weak] {
                    if (const auto back = weak.lock()) {
                        back->later(&TRQRPDSignInVC::showLegalContentAlert);
                    }
                });
            }
        },
        [weak] {
            const auto screen = weak.lock();
            if (!screen) {
                return;
            }
            // The yes answer has no block, so a confirmed decline ends here with the user still on
            // this screen; no goes back to the legal alert.
            screen->showAlertWithMessage("", screen->viewModel_->alertDeclineText(), screen->viewModel_->alertYesText(),
                                         nullptr, screen->viewModel_->alertNoText(), [weak] {
                                             if (const auto again = weak.lock()) {
                                                 again->later(&TRQRPDSignInVC::showLegalContentAlert);
                                             }
                                         });
        },
        [weak] {
            if (const auto screen = weak.lock()) {
                screen->updateTnC();
            }
        });
}

// Sends the acceptance and moves to the OTP screen only once it has succeeded; a failure leaves
// the user here with an emptied password and the error.
void TRQRPDSignInVC::updateTnC() {
    const auto weak = weakSelf();
    viewModel_->performUpdateTnC(
        [weak] {
            if (const auto screen = weak.lock()) {
                screen->viewModel_->showOTPScreen();
            }
        },
        [weak](const TRVServiceError& error) {
            if (const auto screen = weak.lock()) {
                screen->failWithMessage(error.message.value_or(""));
            }
        });
}

// Unlike resetTextForAllInputField this empties the password at once, so Continue is already
// updated when the alert appears. It touches views directly and must be called on the main thread.
void TRQRPDSignInVC::failWithMessage(const std::string& message) {
    if (const auto field = passwordTextField()) {
        field->setText("");
    }
    // Continue follows the emptied password.
    validate();
    showAlertWithError(message);
}
