/*
 * Builds and runs the registration screen: the card entry form of its base class, extended with
 * account fields, an express checkout switch and a terms text. Loading makes sure there is a view
 * model, shapes the rows from its answers and installs the PIN failure handler. Each appearance
 * then shows a stored 3DS failure and clears the CVV. Continue stores the switch's state in the
 * view model before card verification starts, and the outcome returns through callbacks that hold
 * the screen weakly. Field clearing is posted to the main queue instead of being done in place.
 */
#include "TRQMerchant/RPD/UserInterface/Registration/TRQRPDRegistrationVC.h"

#include "TRQMerchant/Analytics/TRQOmnitureManager.h"
#include "TRQMerchant/RPD/Constants/TRQRPDServiceConstants.h"
#include "TRQMerchant/RPD/Model/TRQRPDPaymentCard.h"
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDAttributedTextView.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDButton.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDCountryInputFieldView.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDInputFieldView.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDMaskInputFieldView.h"
#include "TRQMerchant/RPD/UserInterface/PinOperation/TRQRPDPinOperationVM.h"
#include "TRQMerchant/RPD/UserInterface/Registration/TRQRPDRegistrationConstants.h"
#include "TRQMerchant/RPD/UserInterface/Registration/TRQRPDRegistrationFeatureVM.h"
#include "TRQMerchant/RPD/UserInterface/SelectPayment/TRQRPDSelectPaymentConstants.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"
#include "TRVCore/Analytics/TRVAnalyticsManager.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Switch.h"

namespace ui = platform::ui;

namespace {

constexpr double kMargin = 16;
constexpr double kFieldHeight = 70;
constexpr double kLabelHeight = 30;
constexpr double kExpressSectionHeight = 110;
constexpr double kTermsTextHeight = 60;

const TRQRPDCardEntryVC::Identifiers kIdentifiers = {
    kTRQRPDAccessibilityIDRegistrationFirstName,  kTRQRPDAccessibilityIDRegistrationLastName,
    kTRQRPDAccessibilityIDRegistrationCardNumber, kTRQRPDAccessibilityIDRegistrationExpiryDate,
    kTRQRPDAccessibilityIDRegistrationCVV,        kTRQRPDAccessibilityIDRegistrationZipCode,
    kTRQRPDAccessibilityIDRegistrationAddACard,   kTRQRPDAccessibilityIDRegistrationDescription,
    kTRQRPDAccessibilityIDRegistrationContinue,   kTRQRPDAccessibilityIDRegistrationScanCard,
};

const ui::Color kTermsGrey(kTRQRPDRegistrationTermsGrey, kTRQRPDRegistrationTermsGrey, kTRQRPDRegistrationTermsGrey, 1);

// Pins a view to the height its frame has at this moment, so the frame must be set before the
// call. There is no second item in the constraint, which makes the constant the height itself;
// collapse relies on that when it changes the constant to 0.
std::shared_ptr<ui::LayoutConstraint> heightOf(const std::shared_ptr<ui::View>& view) {
    auto height = ui::LayoutConstraint::create(view, ui::LayoutAttribute::Height, ui::LayoutRelation::Equal, nullptr,
                                               ui::LayoutAttribute::NotAnAttribute, 1, view->frame().size.height);
    view->addConstraint(height);
    return height;
}

}  // namespace

std::shared_ptr<TRQRPDRegistrationVC> TRQRPDRegistrationVC::instantiate() {
    auto screen = std::make_shared<TRQRPDRegistrationVC>();
    // The loader is stored in the screen, so it takes the controller as an argument instead of
    // capturing the shared pointer, which would make the screen own itself and never be freed. The
    // static_cast holds because this loader is only set on an object created here with that type.
    screen->setViewLoader([](ui::ViewController& controller) -> std::shared_ptr<ui::View> {
        return static_cast<TRQRPDRegistrationVC&>(controller).buildView();
    });
    return screen;
}

// The card entry form first; under it the account fields, the card
// section's heading, the express-checkout section, the terms and Continue.
std::shared_ptr<ui::View> TRQRPDRegistrationVC::buildView() {
    auto root = std::make_shared<ui::ScrollView>(ui::Screen::main().bounds());
    buildCardEntryForm(root, 20, kIdentifiers);
    const auto continueButton = btnContinue();
    const double width = root->bounds().size.width - 2 * kMargin;
    // The form has already placed Continue, so the button's top marks where the account rows can
    // start; the button itself is moved below them at the end. The rows add up to 540: four fields
    // of 70, three labels of 30, 110 for express checkout and 60 for the terms. A button that
    // began at 500 therefore ends up at 500 + 540 + 16 = 1056. Without a button the rows start at
    // 0.
    double y = continueButton ? continueButton->frame().origin.y : 0;
    // Both helpers move y down by the height of what they add, so the order of the calls below is
    // the order of the rows on screen. A frame that uses y has to be computed after the previous
    // row is placed and before the next one, or two rows overlap.
    auto label = [&] {
        auto made = ui::Label::create({}, {kMargin, y, width, kLabelHeight});
        made->setNumberOfLines(0);
        root->addSubview(made);
        y += kLabelHeight;
        return made;
    };
    auto place = [&](const std::shared_ptr<ui::View>& view) {
        root->addSubview(view);
        y += view->frame().size.height;
    };

    lblAccountDetails_ = label();
    auto nationalID = TRQRPDMaskInputFieldView::initWithFrame({kMargin, y, width, kFieldHeight});
    place(nationalID);
    inputFieldNationalID_ = nationalID;
    inputFieldNationalIDConstraint_ = heightOf(nationalID);
    auto phone = TRQRPDCountryInputFieldView::initWithFrame({kMargin, y, width, kFieldHeight});
    // A nib loader would normally send awakeFromNib. This row is made in code, so the call is made
    // by hand, as it is for the email row.
    phone->awakeFromNib();
    place(phone);
    textPhoneNumber_ = phone;
    auto email = TRQRPDCountryInputFieldView::initWithFrame({kMargin, y, width, kFieldHeight});
    email->awakeFromNib();
    place(email);
    textEmailAddress_ = email;
    auto password = TRQRPDInputFieldView::initWithFrame({kMargin, y, width, kFieldHeight});
    place(password);
    textPassword_ = password;
    lblCardInfo_ = label();

    auto express = ui::View::create({kMargin, y, width, kExpressSectionHeight});
    // These frames are relative to the section, not to the scroll view. With a section width of
    // 288 the title spans 0 to 198, the info button 198 to 228 and the switch 237 to 288, so a
    // change to one width has to be matched in the others.
    auto expressTitle = ui::Label::create({}, {0, 0, width - 90, kLabelHeight});
    auto expressDescription = ui::Label::create({}, {0, kLabelHeight, width, kExpressSectionHeight - kLabelHeight});
    expressDescription->setNumberOfLines(0);
    auto toggle = ui::Switch::create();
    toggle->setFrame({width - 51, 0, 51, 31});
    auto info = ui::Button::create(ui::ButtonType::Custom, {width - 90, 0, 30, 30});
    info->addTarget(sharedAs<TRQRPDRegistrationVC>(), &TRQRPDRegistrationVC::clickOnInfoBtn,
                    ui::ControlEvents::TouchUpInside);
    // The casts give the braced list a single element type. The loop variable's type does not help
    // there: four different pointer types would not compile.
    for (const std::shared_ptr<ui::View>& part :
         {std::static_pointer_cast<ui::View>(expressTitle), std::static_pointer_cast<ui::View>(expressDescription),
          std::static_pointer_cast<ui::View>(toggle), std::static_pointer_cast<ui::View>(info)}) {
        express->addSubview(part);
    }
    place(express);
    viewExpressCheckout_ = express;
    viewExpressCheckoutConstraint_ = heightOf(express);
    lblExpressCheckoutTitle_ = expressTitle;
    lblExpressCheckoutDescription_ = expressDescription;
    switchExpressOption_ = toggle;
    btnInfo_ = info;

    lblTermsAndConditionsTitle_ = label();
    auto terms = TRQRPDAttributedTextView::create({kMargin, y, width, kTermsTextHeight});
    place(terms);
    lblTermsAndConditionsDescription_ = terms;

    if (continueButton) {
        auto frame = continueButton->frame();
        frame.origin.y = y + kMargin;
        continueButton->setFrame(frame);
        continueButton->addTarget(sharedAs<TRQRPDRegistrationVC>(), &TRQRPDRegistrationVC::clickOnContinueBtn,
                                  ui::ControlEvents::TouchUpInside);
    }
    return root;
}

std::weak_ptr<TRQRPDRegistrationVC> TRQRPDRegistrationVC::weakSelf() { return sharedAs<TRQRPDRegistrationVC>(); }

void TRQRPDRegistrationVC::later(std::function<void(TRQRPDRegistrationVC& screen)> work) {
    // The screen may be gone by the time the main queue gets to this, so only a weak reference
    // travels with the work, and the lock keeps the screen alive while the work runs. Work
    // receives the screen as a parameter so that callers need not capture this. They cannot count
    // on the change being made when later returns.
    platform::dispatchAsyncMain([weak = weakSelf(), work = std::move(work)] {
        if (const auto screen = weak.lock()) {
            work(*screen);
        }
    });
}

bool TRQRPDRegistrationVC::setScreenParameter(const std::any& params) {
    return takeViewModel<TRQRPDRegistrationVM, TRQRPDRegistrationFeatureVM>(params, viewModel_);
}

// --- Loading and set-up

void TRQRPDRegistrationVC::viewDidLoad() {
    TRQRPDAbstractVC::viewDidLoad();
    // A view model given through setScreenParameter is kept; this fallback starts one without user
    // detail. It has to come before the two calls below: with a null view model the first would
    // leave the optional rows unconfigured and the second would install no PIN failure handler.
    if (!viewModel_) {
        viewModel_ = TRQRPDRegistrationFeatureVM::init();
    }
    setupUIConfiguration();
    handlePinFailureBlock();
}

void TRQRPDRegistrationVC::setupUIConfiguration() {
    TRQRPDAbstractVC::setupUIConfiguration();
    setupCardEntryForm([this] { setBackButtonWithAction(&TRQRPDRegistrationVC::clickOnBackButton); });
    if (const auto field = fieldOf(textPassword())) {
        field->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    }
    if (const auto field = inputFieldNationalID() ? inputFieldNationalID()->textField() : nullptr) {
        field->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    }
    if (const auto info = btnInfo()) {
        info->setImage(ui::Image::named(kTRQRPDCheckoutInfoButtonIcon, TRQRPDUtils::trqBundle()),
                       ui::ControlState::Normal);
    }
    if (!viewModel_) {
        return;
    }
    // The express section shows when express checkout is enabled and either PIN authentication is
    // off or a payment method is being added. With express and PIN both on, for example, the
    // context decides: false collapses the section, true keeps it. With PIN off the context is not
    // consulted.
    const bool expressCollapsed =
        !viewModel_->isExpressCheckoutEnabled() ||
        (viewModel_->isPinAuthenticationEnabled() && !TRQRPDServiceContext::context().isAddFendrelPaymentMethod());
    collapse(viewExpressCheckout_.lock(), viewExpressCheckoutConstraint(), expressCollapsed);
    collapse(inputFieldNationalID(), inputFieldNationalIDConstraint(), !viewModel_->isNationalIDRequired());
    if (const auto nationalID = inputFieldNationalID()) {
        if (const auto field = nationalID->textField()) {
            field->setFormat(viewModel_->nationalIDFormat());
        }
    }
    // This is done for a collapsed section too. clickOnContinueBtn reads the switch whether or not
    // it is visible, so the value set here is then the one it passes on.
    if (const auto toggle = switchExpressOption()) {
        toggle->setOn(viewModel_->expressPairingToggleState());
    }
}

// Folds a row away or restores it. The open height is read from the frame, which must therefore
// still have the height it was built with, 70 for the national ID and 110 for express checkout. A
// missing constraint does not stop the row from being hidden.
void TRQRPDRegistrationVC::collapse(const std::shared_ptr<ui::View>& view,
                                    const std::shared_ptr<ui::LayoutConstraint>& constraint, bool collapsed) {
    if (!view) {
        return;
    }
    if (constraint) {
        constraint->setConstant(collapsed ? 0 : view->frame().size.height);
    }
    // Without a layout engine a row of height 0 still shows: it is hidden too.
    view->setHidden(collapsed);
}

void TRQRPDRegistrationVC::setupTextFieldDelegates() {
    setupCardEntryTextFieldDelegates();
    // The inputs are given a weak reference because the screen's view tree holds them in turn; a
    // strong one could keep screen and fields alive together. The two country fields are cast
    // below so that the list has one element type.
    const std::weak_ptr<ui::TextFieldDelegate> self = sharedAs<TRQRPDRegistrationVC>();
    for (const auto& input : {std::static_pointer_cast<TRQRPDInputFieldView>(textPhoneNumber()),
                              std::static_pointer_cast<TRQRPDInputFieldView>(textEmailAddress()), textPassword()}) {
        if (input) {
            input->setInputFieldDelegate(self);
        }
    }
    if (const auto nationalID = inputFieldNationalID()) {
        nationalID->setInputFieldDelegate(self);
    }
    if (const auto terms = lblTermsAndConditionsDescription()) {
        terms->setLinkDelegate(
            std::static_pointer_cast<TRQRPDAttributedTextViewDelegate>(sharedAs<TRQRPDRegistrationVC>()));
    }
}

void TRQRPDRegistrationVC::configureTextFieldKeyboardStyle() {
    configureCardEntryKeyboardStyle();
    if (const auto phone = textPhoneNumber()) {
        // Phone and email use the same view class, so this flag is what tells them apart: true
        // here, false for the email row.
        phone->setIsUserInputMobile(true);
        if (const auto field = phone->textField()) {
            field->setKeyboardType(ui::KeyboardType::NumberPad);
            field->setReturnKeyType(ui::ReturnKeyType::Next);
        }
    }
    if (const auto email = textEmailAddress()) {
        email->setIsUserInputMobile(false);
        if (const auto field = email->textField()) {
            field->setKeyboardType(ui::KeyboardType::EmailAddress);
            field->setReturnKeyType(ui::ReturnKeyType::Next);
        }
    }
    if (const auto field = fieldOf(textPassword())) {
        // The password shows Next although it is the last account field, because
        // textFieldShouldReturn carries on from it to the card number.
        field->setReturnKeyType(ui::ReturnKeyType::Next);
        field->setSecureTextEntry(true);
    }
    if (const auto nationalID = inputFieldNationalID()) {
        if (const auto field = nationalID->textField()) {
            field->setReturnKeyType(ui::ReturnKeyType::Next);
        }
    }
}

void TRQRPDRegistrationVC::populateLocalizedStaticContents() {
    // Without a view model no text is set at all, not even the card form's placeholders, since
    // this check comes before them.
    if (!viewModel_) {
        return;
    }
    populateCardEntryPlaceholders();
    if (const auto field = fieldOf(textPhoneNumber())) {
        field->setPlaceholder(viewModel_->phonePlaceholderText());
    }
    if (const auto field = fieldOf(textEmailAddress())) {
        field->setPlaceholder(viewModel_->emailPlaceholderText());
    }
    if (const auto nationalID = inputFieldNationalID()) {
        if (const auto field = nationalID->textField()) {
            field->setPlaceholder(viewModel_->nationalIDPlaceholderText());
        }
    }
    if (const auto field = fieldOf(textPassword())) {
        field->setPlaceholder(viewModel_->passwordPlaceholderText());
    }
    if (const auto button = btnContinue()) {
        button->setTitle(viewModel_->continueButtonText(), ui::ControlState::Normal);
    }
    navigationItem()->setTitle(viewModel_->navigationTitleText());
    // The texts are all fetched while this table is built, even for a label that turns out to be
    // null; the loop then passes over the missing labels.
    const std::pair<std::shared_ptr<ui::Label>, std::string> texts[] = {
        {lblAddACard(), viewModel_->titleLabelText()},
        {lblDescription(), viewModel_->descriptionLabelText()},
        {lblExpressCheckoutTitle(), viewModel_->expressCheckoutTitleText()},
        {lblExpressCheckoutDescription(), viewModel_->expressCheckoutDescriptionText()},
        {lblAccountDetails(), viewModel_->accounDetailTitleText()},
        {lblCardInfo(), viewModel_->cardInfoTitleText()},
        {lblTermsAndConditionsTitle(), viewModel_->termsConditionsTitleText()},
    };
    for (const auto& [label, text] : texts) {
        if (label) {
            label->setText(text);
        }
    }
    setTextForTermsAndPrivacyPolicy();
}

void TRQRPDRegistrationVC::enableAccessibility() {
    enableCardEntryAccessibility();
    setAccessibilityIdentifiers({
        {textPhoneNumber(), kTRQRPDAccessibilityIDRegistrationPhoneNumber},
        {textEmailAddress(), kTRQRPDAccessibilityIDRegistrationEmail},
        {textPassword(), kTRQRPDAccessibilityIDRegistrationPassword},
        {inputFieldNationalID(), kTRQRPDAccessibilityIDRegistrationNationalID},
        {btnInfo(), kTRQRPDAccessibilityIDRegistrationInfo},
        {lblTermsAndConditionsDescription(), kTRQRPDAccessibilityIDRegistrationTermsPrivacyDescription},
    });
}

void TRQRPDRegistrationVC::setTextForTermsAndPrivacyPolicy() {
    const auto terms = lblTermsAndConditionsDescription();
    if (!terms || !viewModel_) {
        return;
    }
    // Both links get the same grey as the running text, so colour does not set them apart. A tap
    // comes back to attributedTextView as a number, not as one of these phrases.
    terms->setAttributedTextWithLink(viewModel_->termsAndPrivacyFullText(), kTermsGrey,
                                     {viewModel_->termsConditionsText(), viewModel_->privacyPolicyText()},
                                     {kTermsGrey, kTermsGrey}, kTRQRPDRegistrationTermsFontSize);
}

void TRQRPDRegistrationVC::handlePinFailureBlock() {
    if (!viewModel_) {
        return;
    }
    // The view model stores this block and the screen owns the view model, so a strong capture
    // would close a cycle. The block also does nothing if the screen has since lost its view
    // model.
    viewModel_->setRegisterPINFailureBlock([weak = weakSelf()](const TRVServiceError& error) {
        const auto screen = weak.lock();
        if (!screen || !screen->viewModel_) {
            return;
        }
        const std::string message = error.message.value_or("");
        // The PIN screen is told to clear its entry before any alert is chosen, whatever the kind
        // of error. Both the PIN view model and its handler may be absent, in which case only the
        // alert follows.
        if (const auto& pinScreen = screen->viewModel_->pinOperationVM()) {
            if (const auto handler = pinScreen->pinOperationErrorHandler()) {
                handler(message, TRQRPDPinErrorKind::clearPin);
            }
        }
        // The code is checked before the type: an expired or invalid token gets the token alert
        // even if the error is also typed as a connectivity failure. Of the rest, only
        // connectivity errors get the plain alert; all others offer a retry of the PIN creation.
        const auto code = error.code.value_or("");
        if (code == kTRQRPDServiceTokenExpired || code == kTRQRPDServiceTokenInvalid) {
            screen->showAlertForInavlidSecureToken(error);
        } else if (error.type != TRVServiceErrorType::TRVServiceErrorTypeConnectivity) {
            screen->showAlertForPinCreationFailed(error);
        } else {
            screen->showAlertForNoInternetConnection(error);
        }
    });
}

void TRQRPDRegistrationVC::viewWillAppear(bool animated) {
    TRQRPDAbstractVC::viewWillAppear(animated);
    TRVAnalyticsManager::sharedManager().trackStateWithDictionary(
        TRQOmnitureManager::sharedManager().getPageViews(kAccountRegistrationName));
    // All of this runs again each time the user comes back, not just on the first showing. A 3DS
    // failure stored in the meantime is reported, the CVV has to be typed again with Continue
    // disabled, and the terms state returns to false.
    show3DSVerificationAlert();
    setBackBarButtonItem();
    resetTextForCVVInputField();
    if (viewModel_) {
        viewModel_->setTermsAndConditions(false);
    }
}

// --- Actions

void TRQRPDRegistrationVC::clickOnContinueBtn() {
    if (!viewModel_) {
        return;
    }
    const auto toggle = switchExpressOption();
    // The choice has to be stored before verifyCard, which passes nothing about the switch to the
    // view model. A missing switch counts as off.
    viewModel_->switchExpressEnabled(toggle && toggle->isOn());
    verifyCard();
}

void TRQRPDRegistrationVC::verifyCard() {
    if (!viewModel_) {
        return;
    }
    const auto weak = weakSelf();
    // Verification can end in three ways: success, failure with an error, and the failure callback
    // without an error, which clears the form like a success but sends no event and shows no
    // alert. The analytics calls do not depend on the weak screen, so an outcome is recorded even
    // when the screen has gone.
    viewModel_->performVerifyCard(
        [weak] {
            TRVAnalyticsManager::sharedManager().trackActionWithDictionary(
                TRQOmnitureManager::sharedManager().verifyCardAction(true, ""));
            if (const auto screen = weak.lock()) {
                screen->resetTextForAllInputField();
            }
        },
        [weak](std::optional<TRVServiceError> error) {
            const auto screen = weak.lock();
            if (!error) {
                // Account detected opened.
                if (screen) {
                    screen->resetTextForAllInputField();
                }
                return;
            }
            // The wallet's message names no card detail.
            TRVAnalyticsManager::sharedManager().trackActionWithDictionary(
                TRQOmnitureManager::sharedManager().verifyCardAction(false, error->message.value_or("")));
            if (screen) {
                // Only the password is cleared after an error, which leaves the card and account
                // entries in place for another try.
                screen->resetTextForPasswordInputField();
                screen->showAlertWithError(error->message.value_or(""));
            }
        });
}

void TRQRPDRegistrationVC::clickOnBackButton() {
    if (viewModel_) {
        viewModel_->performBackAction();
    }
}

void TRQRPDRegistrationVC::clickOnInfoBtn() {
    if (!viewModel_) {
        return;
    }
    showAlertWithMessage(viewModel_->checkoutInfoDescriptionText(), viewModel_->checkoutInfoTitleText(),
                         viewModel_->okText(), nullptr, std::string(), nullptr);
}

// --- Delegates

void TRQRPDRegistrationVC::attributedTextView(TRQRPDAttributedTextView& /*view*/, std::int64_t linkClicked) {
    // The empty callback drops the result, as nothing on this screen waits for the legal content.
    if (viewModel_) {
        viewModel_->performLegalContentOperation(linkClicked, [](bool) {});
    }
}

bool TRQRPDRegistrationVC::textFieldShouldReturn(ui::TextField& field) {
    // Editing ends first, since doing so after the focus moves would close the keyboard on the new
    // field. The path is first name, last name, national ID, phone, email, password and then back
    // up to the card number, which is not the order on screen. Fields outside this chain get no
    // successor, so their keyboard just closes.
    if (view()) {
        view()->endEditing(true);
    }
    const bool nationalIDRequired = viewModel_ && viewModel_->isNationalIDRequired();
    const auto nationalID = inputFieldNationalID() ? inputFieldNationalID()->textField() : nullptr;
    std::shared_ptr<ui::TextField> next;
    if (isField(field, std::weak_ptr<TRQRPDInputFieldView>(inputFieldFirstName()))) {
        next = fieldOf(inputFieldLastName());
    } else if (isField(field, std::weak_ptr<TRQRPDInputFieldView>(inputFieldLastName()))) {
        // The national ID is skipped when it is not required: its row is collapsed then, and the
        // focus would land in a hidden field.
        next = nationalIDRequired && nationalID ? std::static_pointer_cast<ui::TextField>(nationalID)
                                                : fieldOf(textPhoneNumber());
    } else if (nationalID && nationalID.get() == &field) {
        next = fieldOf(textPhoneNumber());
    } else if (isField(field, std::weak_ptr<TRQRPDInputFieldView>(textPhoneNumber()))) {
        next = fieldOf(textEmailAddress());
    } else if (isField(field, std::weak_ptr<TRQRPDInputFieldView>(textEmailAddress()))) {
        next = fieldOf(textPassword());
    } else if (isField(field, std::weak_ptr<TRQRPDInputFieldView>(textPassword()))) {
        next = fieldOf(inputFieldCardNumber());
    }
    if (next) {
        next->becomeFirstResponder();
    }
    return true;
}

bool TRQRPDRegistrationVC::shouldChangeCharactersInRange(ui::TextField& field, platform::Range range,
                                                         const std::string& replacement) {
    const auto nationalID = inputFieldNationalID() ? inputFieldNationalID()->textField() : nullptr;
    if (nationalID && nationalID.get() == &field) {
        return nationalID->shouldChangeCharactersInRange(range, replacement);
    }
    if (isField(field, std::weak_ptr<TRQRPDInputFieldView>(textPhoneNumber()))) {
        // The new text is written here in full, edit included, so false must be returned; with
        // true the typed characters would be inserted a second time.
        field.setText(TRQRPDRegistrationVM::inputFieldPhoneNumber(field.text(), range, replacement));
        return false;
    }
    if (isField(field, std::weak_ptr<TRQRPDInputFieldView>(textPassword()))) {
        // The view model only judges the edit and the field applies it. Without a view model every
        // password edit is refused.
        return viewModel_ && viewModel_->inputFieldPassword(field.text(), range, replacement);
    }
    return TRQRPDCardEntryVC::shouldChangeCharactersInRange(field, range, replacement);
}

// --- Validation

bool TRQRPDRegistrationVC::validateScreenFields() {
    if (!viewModel_) {
        return false;
    }
    // A missing field yields no value, which the validators can tell apart from a field that is
    // there but empty.
    auto textOf = [](const std::shared_ptr<ui::TextField>& field) -> std::optional<std::string> {
        return field ? std::optional(field->text()) : std::nullopt;
    };
    // The results are combined with &=, not &&, so every check runs and each wrong field gets its
    // message in one pass. A bad email with a good phone number gives true & false & true = false,
    // and the password is still checked. No card field is looked at here.
    bool valid = true;
    TRQRPDCardEntryVM::Message message;
    if (viewModel_->isNationalIDRequired()) {
        const auto nationalID = inputFieldNationalID();
        const auto field = nationalID ? nationalID->textField() : nullptr;
        const bool passed = viewModel_->isValidNationalID(textOf(field), message);
        if (!passed && nationalID && nationalID->errorLabel()) {
            nationalID->errorLabel()->setText(message.value_or(""));
        }
        valid &= passed;
    }
    // The message is shared by all the checks, so it is emptied before each one; otherwise the
    // text of an earlier failure could appear under a later field.
    message.reset();
    valid &= show(textEmailAddress(), viewModel_->isValidEmail(textOf(fieldOf(textEmailAddress())), message), message);
    message.reset();
    const auto phone = textPhoneNumber();
    valid &= show(
        phone,
        viewModel_->isValidPhoneNumber(textOf(fieldOf(phone)), phone ? phone->selectedCountry() : nullptr, message),
        message);
    message.reset();
    valid &= show(textPassword(), viewModel_->isValidPassword(textOf(fieldOf(textPassword())), message), message);
    return valid;
}

void TRQRPDRegistrationVC::resetErrorLabelForAllInputField() {
    TRQRPDCardEntryVC::resetErrorLabelForAllInputField();
    const std::shared_ptr<ui::Label> labels[] = {
        textPhoneNumber() ? textPhoneNumber()->errorLabel() : nullptr,
        textEmailAddress() ? textEmailAddress()->errorLabel() : nullptr,
        textPassword() ? textPassword()->errorLabel() : nullptr,
        inputFieldNationalID() ? inputFieldNationalID()->errorLabel() : nullptr,
    };
    for (const auto& label : labels) {
        if (label) {
            label->setText(std::string());
        }
    }
}

// --- Resets

void TRQRPDRegistrationVC::resetTextForAllInputField() {
    // Clears the card data and the password but leaves the names, national ID, phone and email as
    // typed. The logo and the postal code requirement are reset along with the card fields, and
    // Continue is disabled because its form is no longer filled in.
    later([](TRQRPDRegistrationVC& screen) {
        screen.setBrandLogo(std::nullopt);
        for (const auto& input :
             {screen.inputFieldCardNumber(), screen.inputFieldCountry(), screen.inputFieldExpiryDate(),
              screen.inputFieldCVV(), screen.inputFieldZipCode(), screen.textPassword()}) {
            if (const auto field = fieldOf(input)) {
                field->setText(std::string());
            }
        }
        if (const auto button = screen.btnContinue()) {
            button->setEnabled(false);
        }
        screen.setRequiredPostalCode(false);
    });
}

void TRQRPDRegistrationVC::resetTextForPasswordInputField() {
    later([](TRQRPDRegistrationVC& screen) {
        if (const auto field = fieldOf(screen.textPassword())) {
            field->setText(std::string());
        }
        if (const auto button = screen.btnContinue()) {
            button->setEnabled(false);
        }
    });
}

void TRQRPDRegistrationVC::resetTextForCVVInputField() {
    // The card number and expiry date stay, so a returning user has only the CVV to type again
    // before the form is complete, as far as this reset is concerned.
    later([](TRQRPDRegistrationVC& screen) {
        screen.setBrandLogo(std::nullopt);
        if (const auto field = fieldOf(screen.inputFieldCVV())) {
            field->setText(std::string());
        }
        if (const auto button = screen.btnContinue()) {
            button->setEnabled(false);
        }
    });
}

// --- Alerts

void TRQRPDRegistrationVC::show3DSVerificationAlert() {
    if (!viewModel_) {
        return;
    }
    if (const auto error = viewModel_->retrieve3DSfailureError()) {
        showVerificationError(error);
        // Reset after showing, so that the next appearance does not report the same failure again.
        viewModel_->resetFailure3DSError();
    }
}

void TRQRPDRegistrationVC::showAlertForInavlidSecureToken(const TRVServiceError& error) {
    if (viewModel_) {
        showInvalidSecureTokenAlert(error.message.value_or(""), viewModel_->alertErrorTitle(), viewModel_->okText());
    }
}

void TRQRPDRegistrationVC::showAlertForPinCreationFailed(const TRVServiceError& error) {
    if (!viewModel_) {
        return;
    }
    // The alert's actions hold the view model weakly and do not touch the screen. Continue goes on
    // to the next screen without another PIN attempt, while retry asks the PIN screen to start
    // over. The message is copied into the retry action because the error reference may no longer
    // be valid when the user taps.
    const std::weak_ptr<TRQRPDRegistrationVM> weak = viewModel_;
    showAlertWithMessage(
        viewModel_->pinLockText(), viewModel_->retryErrorTitle(), viewModel_->continueAlertButtonText(),
        [weak] {
            if (const auto held = weak.lock()) {
                held->gotoNextScreen();
            }
        },
        viewModel_->retryButtonTitle(),
        [weak, message = error.message.value_or("")] {
            // Retry does nothing if the view model has gone, if it has no PIN view model or if no
            // handler is set; each step is checked before the next one is used.
            const auto held = weak.lock();
            const auto pinScreen = held ? held->pinOperationVM() : nullptr;
            if (const auto handler = pinScreen ? pinScreen->pinOperationErrorHandler() : nullptr) {
                handler(message, TRQRPDPinErrorKind::restartPinCreation);
            }
        });
}

void TRQRPDRegistrationVC::showAlertForNoInternetConnection(const TRVServiceError& error) {
    // No retry is offered here. When this is reached from the PIN failure block, the PIN screen
    // has already been given the same message with clearPin.
    showAlertWithError(error.message.value_or(""));
}
