/*
 * Runs the passcode screen: it requests a passcode as soon as the view loads, filters typing down
 * to digits, enables Continue once the view model accepts the code, and turns the service's
 * answers into label texts, field errors or alerts. The view model makes the calls and holds the
 * texts and the current channel, so it must be set before the view loads. Its answers come back
 * through weak references, so a late one finds the screen gone instead of keeping it alive.
 * Failures about the secure token end in an alert or a locked field, while a wrong code can be
 * corrected in place.
 */
#include "TRQMerchant/RPD/UserInterface/OneTimePasscode/TRQRPDOneTimePasscodeVC.h"

#include "TRQMerchant/Analytics/TRQOmnitureManager.h"
#include "TRQMerchant/RPD/Constants/TRQRPDServiceConstants.h"
#include "TRQMerchant/RPD/RPDService/OTP/TRQRPDSendOTPResponse.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDCommonComponentConstants.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDButton.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDInputFieldView.h"
#include "TRQMerchant/RPD/UserInterface/OneTimePasscode/TRQRPDOneTimePasscodeConstants.h"
#include "TRQMerchant/RPD/UserInterface/OneTimePasscode/TRQRPDOneTimePasscodeFeatureVM.h"
#include "TRQMerchant/RPD/UserInterface/OneTimePasscode/TRQRPDOneTimePasscodeVM.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDStringUtils.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "TRVCore/Analytics/TRVAnalyticsManager.h"
#include "TRVCore/Logger/RemoteLog.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Text.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

namespace ui = platform::ui;

namespace {

constexpr const char* kLogTag = "TRQRPDOneTimePasscodeVC";
constexpr double kMargin = 20;

// An error without a message becomes an empty string, which then goes to the alert, the field's
// error label or the analytics event.
std::string messageOf(const TRVServiceError& error) { return error.message.value_or(""); }

void track(const nlohmann::json& event) { TRVAnalyticsManager::sharedManager().trackStateWithDictionary(event); }

// The scene's layout: heading, description, the passcode field with its
// error label, the attempts message (hidden until the wallet says the
// attempts are used up), Continue, then the two send buttons.
std::shared_ptr<ui::View> loadSceneView(ui::ViewController& controller) {
    // The cast is to a reference, so using this loader with another kind of controller throws
    // std::bad_cast instead of building a half-connected view.
    auto& screen = dynamic_cast<TRQRPDOneTimePasscodeVC&>(controller);
    const auto self = screen.sharedAs<TRQRPDOneTimePasscodeVC>();
    const auto bounds = ui::Screen::main().bounds();
    // On a screen 320 points wide this gives 280; the two send buttons then take 140 each, the
    // second starting at x = 160.
    const double width = bounds.width() - 2 * kMargin;
    auto root = ui::View::create(bounds);
    root->setBackgroundColor(ui::Color::whiteColor());

    auto title = ui::Label::create({}, {kMargin, 30, width, 30});
    auto description = ui::Label::create({}, {kMargin, 70, width, 50});
    description->setNumberOfLines(0);
    auto passcode = TRQRPDInputFieldView::initWithFrame({kMargin, 130, width, 70});
    auto attempts = ui::Label::create({}, {kMargin, 205, width, 40});
    attempts->setNumberOfLines(0);
    attempts->setTextColor(ui::Color::redColor());
    attempts->setHidden(true);
    auto continueButton = TRQRPDButton::create({kMargin, 250, width, 48});
    continueButton->setBackgroundColor(ui::Color::orangeColor());
    auto resend = TRQRPDButton::create({kMargin, 310, width / 2, 30});
    auto changeRecipient = TRQRPDButton::create({kMargin + width / 2, 310, width / 2, 30});
    // The list's element type is spelled out because labels, buttons and the input field have
    // different pointer types, from which no common type could be deduced.
    for (const std::shared_ptr<ui::View>& view : std::initializer_list<std::shared_ptr<ui::View>>{
             title, description, passcode, attempts, continueButton, resend, changeRecipient}) {
        root->addSubview(view);
    }
    // Continue is wired once here because its action does not depend on the channel; the send
    // buttons get theirs in configureSendButtons, which knows the channel.
    continueButton->addTarget(self, &TRQRPDOneTimePasscodeVC::clickOnContinueButton, ui::ControlEvents::TouchUpInside);

    // The rest of the class finds the views through the matching getters, and a view not handed
    // over here is passed over by their null checks.
    screen.setLblTitle(title);
    screen.setLblDescription(description);
    screen.setTextFieldPasscode(passcode);
    screen.setLblMaxAttemptsMessage(attempts);
    screen.setBtnContinue(continueButton);
    screen.setBtnResend(resend);
    screen.setBtnChangeRecepient(changeRecipient);
    return root;
}

}  // namespace

std::shared_ptr<TRQRPDOneTimePasscodeVC> TRQRPDOneTimePasscodeVC::instantiate() {
    auto screen = std::make_shared<TRQRPDOneTimePasscodeVC>();
    screen->setViewLoader(loadSceneView);
    return screen;
}

bool TRQRPDOneTimePasscodeVC::setScreenParameter(const std::any& params) {
    // A std::any gives back its value only as the exact type stored, so a pointer to the derived
    // view model has to be named beside a pointer to its base.
    return takeViewModel<TRQRPDOneTimePasscodeVM, TRQRPDOneTimePasscodeFeatureVM>(params, viewModel_);
}

bool TRQRPDOneTimePasscodeVC::keepInNavigationStack() const {
    return viewModel_ && viewModel_->shouldKeepInNavigationStack();
}

// --- Lifecycle and set-up

void TRQRPDOneTimePasscodeVC::viewDidLoad() {
    TRQRPDAbstractVC::viewDidLoad();
    // The views are prepared before the first send, whose reply writes to the description label
    // and may rewire the send buttons.
    setupUIConfiguration();
    if (!viewModel_) {
        RemoteWarnLog(kLogTag, "viewDidLoad", "no view model; no passcode is sent");
        return;
    }
    // The first passcode goes over the channel the view model was created with; the null sender
    // marks it as a first send and not a resend.
    if (viewModel_->isEmail()) {
        clickOnSendEmailOTPAgain(nullptr);
    } else {
        clickOnSendTextOTPAgain(nullptr);
    }
    handlePinFailureBlock();
}

void TRQRPDOneTimePasscodeVC::viewWillAppear(bool animated) {
    TRQRPDAbstractVC::viewWillAppear(animated);
    // Counted on every appearance, so coming back to this screen from one above it is a new page
    // view.
    track(TRQOmnitureManager::sharedManager().getPageViews(std::string(kOneTimePassCode)));
}

void TRQRPDOneTimePasscodeVC::setupUIConfiguration() {
    TRQRPDAbstractVC::setupUIConfiguration();
    if (const auto button = btnContinue()) {
        button->setCornerRadius(kTRQRPDButtonCornerRadius);
        button->setDisabledBackgroundColor(ui::Color::lightGrayColor());
        // Continue starts disabled, and textFieldDidEndEditing is the one place that can enable
        // it, after the code has passed validation.
        button->setEnabled(false);
    }
    if (const auto field = passcodeTextField()) {
        field->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    }
    // Validation waits for editing to end and a number pad has no return key, so a tap outside the
    // field is how the shopper gets Continue enabled.
    addTapGestureToDissmissKeyboard();
    setBackButtonWithAction(&TRQRPDOneTimePasscodeVC::clickOnBackButton);
    setBackBarButtonItem();
}

void TRQRPDOneTimePasscodeVC::setupTextFieldDelegates() {
    // The digit filter and the validation below are delegate calls; without this link the field
    // would accept any text and Continue would stay disabled.
    if (const auto field = textFieldPasscode()) {
        std::shared_ptr<ui::TextFieldDelegate> delegate = sharedAs<TRQRPDOneTimePasscodeVC>();
        field->setInputFieldDelegate(delegate);
    }
}

void TRQRPDOneTimePasscodeVC::configureTextFieldKeyboardStyle() {
    if (const auto field = passcodeTextField()) {
        field->setKeyboardType(ui::KeyboardType::NumberPad);
    }
}

void TRQRPDOneTimePasscodeVC::populateLocalizedStaticContents() {
    if (!viewModel_) {
        return;
    }
    navigationItem()->setTitle(viewModel_->navigationTitleText());
    if (const auto button = btnContinue()) {
        button->setTitle(viewModel_->continueButtonText(), ui::ControlState::Normal);
    }
    configureSendButtons();
    // The attempts message gets its text while its label is still hidden, so handleSendOTPError
    // has only to reveal it.
    const std::pair<std::shared_ptr<ui::Label>, const std::string*> texts[] = {
        {lblTitle(), &viewModel_->titleText()},
        {lblDescription(), &viewModel_->descriptionText()},
        {lblMaxAttemptsMessage(), &viewModel_->maxAttamptText()},
    };
    for (const auto& [label, text] : texts) {
        if (label) {
            label->setText(*text);
        }
    }
    if (const auto field = passcodeTextField()) {
        field->setPlaceholder(viewModel_->otpTextFieldPlaceholderText());
    }
}

void TRQRPDOneTimePasscodeVC::enableAccessibility() {
    setAccessibilityIdentifiers({
        {textFieldPasscode(), kTRQRPDAccessibilityIDOTPTextFieldPasscode},
        {lblTitle(), kTRQRPDAccessibilityIDOTPLabelTitle},
        {lblDescription(), kTRQRPDAccessibilityIDOTPLabelDescription},
        {btnContinue(), kTRQRPDAccessibilityIDOTPButtonContinue},
        {btnResend(), kTRQRPDAccessibilityIDOTPButtonResendPasscode},
        {btnChangeRecepient(), kTRQRPDAccessibilityIDOTPButtonSendCodeToEmail},
        {lblMaxAttemptsMessage(), kTRQRPDAccessibilityIDOTPLabelMaxAttempts},
    });
}

// --- Send buttons

void TRQRPDOneTimePasscodeVC::updateUIForOTPOption() {
    // The old actions must go before configureSendButtons adds new ones; otherwise a button would
    // keep the action of its former channel and one tap would send over both.
    for (const auto& button : {btnResend(), btnChangeRecepient()}) {
        if (button) {
            button->removeTarget(nullptr, ui::ControlEvents::AllEvents);
        }
    }
    configureSendButtons();
}

void TRQRPDOneTimePasscodeVC::configureSendButtons() {
    if (!viewModel_) {
        return;
    }
    const bool email = viewModel_->isEmail();
    // The buttons belong to this screen's view, so a strong reference in their actions would form
    // a cycle and keep the screen alive.
    std::weak_ptr<TRQRPDOneTimePasscodeVC> weak = sharedAs<TRQRPDOneTimePasscodeVC>();
    // Each button sends over its own channel: again over the current one,
    // instead over the other.
    const auto configure = [&](const std::shared_ptr<TRQRPDButton>& button, const std::string& title, bool byEmail) {
        if (!button) {
            return;
        }
        button->setTitleWithUnderline(title, ui::Color::orangeColor());
        button->addAction(
            [weak, byEmail](ui::Control& sender) {
                if (const auto screen = weak.lock()) {
                    if (byEmail) {
                        screen->clickOnSendEmailOTPAgain(&sender);
                    } else {
                        screen->clickOnSendTextOTPAgain(&sender);
                    }
                }
            },
            ui::ControlEvents::TouchUpInside);
    };
    // With email current, the first button reads "email me again" and sends by email, and the
    // second reads "text me instead" and sends by text; with text current, both titles and
    // channels swap.
    configure(btnResend(), email ? viewModel_->emailMeAgainButtonText() : viewModel_->textMeAgainButtonText(), email);
    configure(btnChangeRecepient(),
              email ? viewModel_->textMeInsteadButtonText() : viewModel_->emailMeInsteadButtonText(), !email);
}

// --- Actions

void TRQRPDOneTimePasscodeVC::clickOnBackButton() {
    if (viewModel_) {
        viewModel_->performBackAction();
    }
}

// The sender serves only to tell a tap from the automatic first send: a button passes itself and
// counts as a resend, while viewDidLoad passes null.
void TRQRPDOneTimePasscodeVC::clickOnSendEmailOTPAgain(const ui::Control* sender) { sendOTP(true, sender != nullptr); }

void TRQRPDOneTimePasscodeVC::clickOnSendTextOTPAgain(const ui::Control* sender) { sendOTP(false, sender != nullptr); }

// Asks for a passcode over the given channel but leaves the view model's channel alone until the
// send succeeds, so a failed switch keeps the buttons and description as they were.
void TRQRPDOneTimePasscodeVC::sendOTP(bool email, bool resend) {
    if (!viewModel_) {
        return;
    }
    std::weak_ptr<TRQRPDOneTimePasscodeVC> weak = sharedAs<TRQRPDOneTimePasscodeVC>();
    viewModel_->performSendOTP(
        email, resend,
        [weak, email](const std::shared_ptr<const TRQRPDSendOTPResponse>& reply) {
            const auto screen = weak.lock();
            if (!screen || !screen->viewModel_) {
                return;
            }
            auto& viewModel = *screen->viewModel_;
            // The reply may be null, in which case the description is made without a masked
            // recipient. This has to precede the label update below, which reads the new
            // description.
            viewModel.changeLabelDescription(email, reply ? reply->maskedRecipient : std::nullopt);
            // If email was current and a text was requested, isEmail goes from true to false and
            // the buttons are rebuilt for text. A resend over the same channel skips this and
            // keeps the existing actions.
            if (viewModel.isEmail() != email) {
                viewModel.setIsEmail(email);
                screen->updateUIForOTPOption();
            }
            if (const auto label = screen->lblDescription()) {
                label->setText(viewModel.descriptionText());
            }
            track(TRQOmnitureManager::sharedManager().getOneTimePassCode(true, std::nullopt));
        },
        [weak](const TRVServiceError& error) {
            if (const auto screen = weak.lock()) {
                screen->handleSendOTPError(error);
            }
        });
}

void TRQRPDOneTimePasscodeVC::clickOnContinueButton() {
    if (!viewModel_) {
        return;
    }
    std::weak_ptr<TRQRPDOneTimePasscodeVC> weak = sharedAs<TRQRPDOneTimePasscodeVC>();
    // The code is not passed along: this screen hands the field's text to the view model only in
    // validateInputField, which runs when editing ends. That is why Continue must stay disabled
    // while the field is being edited.
    viewModel_->performVerifyOTP(
        [weak] {
            // Tracked before the screen is looked up, so the submission is recorded even when the
            // screen has gone by the time the answer arrives.
            track(TRQOmnitureManager::sharedManager().OTPSubmit(true, std::nullopt));
            if (const auto screen = weak.lock()) {
                screen->resetTextForAllInputField();
            }
        },
        [weak](const TRVServiceError& error) {
            track(TRQOmnitureManager::sharedManager().OTPSubmit(false, messageOf(error)));
            const auto screen = weak.lock();
            if (!screen) {
                return;
            }
            // The code decides how final the failure is. Used-up retries or an expired token lock
            // the field, an invalid token raises an alert, and a wrong passcode only puts a local
            // text under the field. An error with no code takes the last branch and shows its own
            // message there.
            const auto code = error.code.value_or("");
            if (code == kTRQRPDServiceAuthcodeRetryCountExpired || code == kTRQRPDServiceTokenExpired) {
                screen->handleOTPLimitExceed(error);
            } else if (code == kTRQRPDServiceTokenInvalid) {
                screen->showAlertForInavlidSecureToken(error);
            } else if (code == kTRQRPDServiceInvalidAuthcode) {
                screen->showFieldError(TRQUtils::localizedStringForKey("trq_rpd_err_invalid_otp"));
            } else {
                screen->showFieldError(messageOf(error));
            }
        });
}

// --- The passcode field

std::shared_ptr<ui::TextField> TRQRPDOneTimePasscodeVC::passcodeTextField() const {
    const auto input = textFieldPasscode();
    return input ? input->textField() : nullptr;
}

// Starting to edit clears the last error and disables Continue, so a code accepted earlier cannot
// be submitted while it is being changed.
bool TRQRPDOneTimePasscodeVC::textFieldShouldBeginEditing(ui::TextField& /*field*/) {
    resetErrorLabelForAllInputField();
    return true;
}

void TRQRPDOneTimePasscodeVC::textFieldDidEndEditing(ui::TextField& /*field*/) {
    // validateInputField disables Continue itself before checking, so the button is enabled again
    // only by a valid result.
    setContinueEnabled(validateInputField());
}

// Applies the edit by hand and returns false for the passcode field; returning true after setText
// would let the field apply the same edit a second time. Other fields are left to their default
// handling.
bool TRQRPDOneTimePasscodeVC::shouldChangeCharactersInRange(ui::TextField& field, platform::Range range,
                                                            const std::string& text) {
    if (&field != passcodeTextField().get()) {
        return true;
    }
    // A locked field takes nothing, even while it still has the keyboard.
    if (!field.isEnabled() || !TRQRPDStringUtils::isNumeric(text)) {
        return false;
    }
    // The range counts UTF-16 units, hence the 16-suffixed helpers; characters that are not
    // decimal digits are dropped after the edit has been merged in.
    std::string edited = platform::text::decimalDigits(platform::text::replacing16(field.text(), range, text));
    const std::uint64_t length = viewModel_ ? viewModel_->otpLength() : 0;
    // With a length of 6, inserting "678" after "12345" gives "12345678", which is cut to
    // "123456". Without a view model the length is 0, so inserted text is cut to nothing.
    if (platform::text::length16(edited) >= length && range.length == 0) {
        edited = platform::text::substring16(edited, {0, static_cast<std::size_t>(length)});
    }
    field.setText(std::move(edited));
    return false;
}

bool TRQRPDOneTimePasscodeVC::textFieldShouldClear(ui::TextField& /*field*/) {
    setContinueEnabled(false);
    return true;
}

bool TRQRPDOneTimePasscodeVC::validateInputField() {
    // The earlier error is cleared first, so a code that now passes leaves no stale message
    // behind.
    resetErrorLabelForAllInputField();
    if (!viewModel_) {
        return false;
    }
    const auto field = passcodeTextField();
    std::optional<std::string> message;
    // A missing field is passed as no value, which the view model can tell from an empty text. An
    // invalid result without a message leaves the error label empty and Continue disabled.
    const bool valid = viewModel_->isValidOTP(field ? std::optional(field->text()) : std::nullopt, message);
    if (!valid && message) {
        showFieldError(*message);
    }
    return valid;
}

// The clearing is queued on the main queue, so a caller still sees the old text when this returns.
// The queued step also disables Continue, after whatever the current call does to it.
void TRQRPDOneTimePasscodeVC::resetTextForAllInputField() {
    std::weak_ptr<TRQRPDOneTimePasscodeVC> weak = sharedAs<TRQRPDOneTimePasscodeVC>();
    platform::dispatchAsyncMain([weak] {
        const auto screen = weak.lock();
        if (!screen) {
            return;
        }
        if (const auto field = screen->passcodeTextField()) {
            field->setText({});
        }
        screen->setContinueEnabled(false);
    });
}

void TRQRPDOneTimePasscodeVC::resetErrorLabelForAllInputField() {
    showFieldError({});
    setContinueEnabled(false);
}

void TRQRPDOneTimePasscodeVC::setContinueEnabled(bool enabled) {
    if (const auto button = btnContinue()) {
        button->setEnabled(enabled);
    }
}

// An empty message is how the error is removed; the label is not hidden or shown separately.
void TRQRPDOneTimePasscodeVC::showFieldError(const std::string& message) {
    const auto input = textFieldPasscode();
    if (const auto label = input ? input->errorLabel() : nullptr) {
        label->setText(message);
    }
}

// --- Failures

void TRQRPDOneTimePasscodeVC::disablePasswordField() {
    // Locks passcode entry and both send buttons; Continue follows when the queued reset runs.
    // Nothing in this class enables the field or the send buttons again, so for this screen the
    // lock is final.
    showFieldError({});
    resetTextForAllInputField();
    if (const auto field = passcodeTextField()) {
        field->setEnabled(false);
    }
    for (const auto& button : {btnResend(), btnChangeRecepient()}) {
        if (button) {
            button->setEnabled(false);
        }
    }
}

// Ends the passcode attempts after a failed check. The service's message goes into an alert whose
// OK runs the view model's invalid-token step, whereas an expired token on sending reveals the
// attempts label and raises no alert. viewModel_ must be set, as it is when its own failure
// callback leads here.
void TRQRPDOneTimePasscodeVC::handleOTPLimitExceed(const TRVServiceError& error) {
    if (const auto label = lblMaxAttemptsMessage()) {
        label->setHidden(true);
    }
    disablePasswordField();
    showAlertWithMessage(messageOf(error), viewModel_->otpAttemptLimitAlertTitleText(), viewModel_->okAlertButtonText(),
                         viewModelAction(&TRQRPDOneTimePasscodeVM::handleInavlidSecureToken), std::string(), nullptr);
}

void TRQRPDOneTimePasscodeVC::handleSendOTPError(const TRVServiceError& error) {
    track(TRQOmnitureManager::sharedManager().getOneTimePassCode(false, messageOf(error)));
    // An expired token locks the screen and an invalid one leads to the alert that leaves it.
    // Other failures are only reported, and the send buttons stay as they were, so the shopper can
    // try again.
    const auto code = error.code.value_or("");
    if (code == kTRQRPDServiceTokenExpired) {
        if (const auto label = lblMaxAttemptsMessage()) {
            label->setHidden(false);
        }
        disablePasswordField();
    } else if (code == kTRQRPDServiceTokenInvalid) {
        showAlertForInavlidSecureToken(error);
    } else {
        showAlertWithError(messageOf(error));
    }
}

void TRQRPDOneTimePasscodeVC::showAlertForInavlidSecureToken(const TRVServiceError& error) {
    showAlertWithMessage(messageOf(error), viewModel_->alertErrorTitle(), viewModel_->okAlertButtonText(),
                         viewModelAction(&TRQRPDOneTimePasscodeVM::handleInavlidSecureToken), std::string(), nullptr);
}

void TRQRPDOneTimePasscodeVC::handlePinFailureBlock() {
    if (!viewModel_) {
        return;
    }
    // The view model stores this block and the screen owns the view model, so capturing the screen
    // strongly would make the two keep each other alive.
    std::weak_ptr<TRQRPDOneTimePasscodeVC> weak = sharedAs<TRQRPDOneTimePasscodeVC>();
    viewModel_->setRegisterPINFailureBlock([weak](const TRVServiceError& error) {
        const auto screen = weak.lock();
        if (!screen) {
            return;
        }
        // The PIN screen is told to clear its entry before the failure is sorted, so this happens
        // whichever alert follows.
        screen->reportToPinScreen(error, TRQRPDPinErrorKind::clearPin);
        const auto code = error.code.value_or("");
        // The token codes are tested before the error type, so an error carrying one of them gets
        // the token alert even if its type is connectivity.
        if (code == kTRQRPDServiceTokenExpired || code == kTRQRPDServiceTokenInvalid) {
            screen->showAlertForInavlidSecureToken(error);
        } else if (error.type != TRVServiceErrorType::TRVServiceErrorTypeConnectivity) {
            screen->showAlertForPinCreationFailed(error);
        } else {
            screen->showAlertForNoInternetConnection(error);
        }
    });
}

// Offers two ways on: the continue button runs gotoSelectPaymentMethod, and the retry button asks
// the PIN screen to start again. The alert shows the view model's own text; the service's message
// goes only to the PIN screen.
void TRQRPDOneTimePasscodeVC::showAlertForPinCreationFailed(const TRVServiceError& error) {
    std::weak_ptr<TRQRPDOneTimePasscodeVC> weak = sharedAs<TRQRPDOneTimePasscodeVC>();
    showAlertWithMessage(viewModel_->pinLockText(), viewModel_->retryErrorTitle(), viewModel_->continueButtonText(),
                         viewModelAction(&TRQRPDOneTimePasscodeVM::gotoSelectPaymentMethod),
                         viewModel_->retryButtonTitle(), [weak, error] {
                             if (const auto screen = weak.lock()) {
                                 screen->reportToPinScreen(error, TRQRPDPinErrorKind::restartPinCreation);
                             }
                         });
}

void TRQRPDOneTimePasscodeVC::showAlertForNoInternetConnection(const TRVServiceError& error) {
    showAlertWithError(messageOf(error));
}

void TRQRPDOneTimePasscodeVC::reportToPinScreen(const TRVServiceError& error, TRQRPDPinErrorKind kind) const {
    // Both the PIN view model and its handler can be absent, for instance when no PIN screen has
    // registered one; the failure is then logged and the caller carries on with its alert.
    const auto pin = viewModel_ ? viewModel_->pinOperationVM() : nullptr;
    const auto handler = pin ? pin->pinOperationErrorHandler() : nullptr;
    if (!handler) {
        RemoteWarnLog(kLogTag, "registerPin", "no PIN screen to report the failure to");
        return;
    }
    handler(messageOf(error), kind);
}

// Wraps a view model method as an alert callback. It holds the view model weakly and not the
// screen, so a tap still works if the screen has gone but the view model lives on, and does
// nothing once the view model is gone or if there was none.
TRQRPDAbstractVC::Callback TRQRPDOneTimePasscodeVC::viewModelAction(void (TRQRPDOneTimePasscodeVM::*action)()) const {
    std::weak_ptr<TRQRPDOneTimePasscodeVM> weak = viewModel_;
    return [weak, action] {
        if (const auto viewModel = weak.lock()) {
            ((*viewModel).*action)();
        }
    };
}
