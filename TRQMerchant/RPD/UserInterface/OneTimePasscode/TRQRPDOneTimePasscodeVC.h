// Screen 3, the one-time passcode: sends the first code as it loads (over
// its view model's channel), says where the code went, takes the code's
// digits, sends it again or over the other channel, and submits it. Every
// wallet call is its view model's; the screen reacts to their failures by
// the wallet's code:
//  - verifying: "RPD_AUTHCODE_RETRY_COUNT_EXCEEDED" and
//    "SECURE_TOKEN_USAGE_EXCEED" lock the input (field and both send
//    buttons disabled, the attempts message hidden) under an alert whose OK
//    returns to the first express screen; "INVALID_SECURE_TOKEN" an error
//    alert leading there too; "INVALID_AUTHCODE_LOGIN_2FA" the wrong-code
//    text under the field; anything else the error's message there;
//  - sending: "SECURE_TOKEN_USAGE_EXCEED" shows the attempts message and
//    locks the input; "INVALID_SECURE_TOKEN" as above; anything else an
//    error alert;
//  - registering the PIN the view model asked for: the PIN screen clears
//    its PIN, then a used-up or invalid token leads back as above, a
//    connection failure (type 3) shows an error alert, and anything else
//    offers to retry the PIN or to continue to select payment without one.
//
// The field takes digits only: an edit holding anything else changes
// nothing, and an insertion is cut to the passcode's length. Continue is
// enabled when editing ends with a valid code, and disabled again by a new
// edit or the clear button.
//
// The scene (instantiate(), storyboard "TRQRPDOneTimePasscode", identifier
// "TRQRPDOneTimePasscodeVC") lays the screen out and connects the outlets
// and Continue's action; the send buttons get theirs in code.
//
// Thread safety: main thread only; the view model calls back on the main
// queue.
#pragma once

#include <any>
#include <memory>
#include <optional>
#include <string>

#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDAbstractVC.h"
#include "TRQMerchant/RPD/UserInterface/PinOperation/TRQRPDPinOperationVM.h"
#include "TRVCore/ServiceInfrastructure/Models/TRVServiceError.h"
#include "platform/ui/TextField.h"

class TRQRPDButton;
class TRQRPDInputFieldView;
class TRQRPDOneTimePasscodeVM;
namespace platform::ui {
class Control;
class Label;
}  // namespace platform::ui

class TRQRPDOneTimePasscodeVC : public TRQRPDAbstractVC, public platform::ui::TextFieldDelegate {
public:
    // The storyboard scene's screen, its view built when it loads.
    static std::shared_ptr<TRQRPDOneTimePasscodeVC> instantiate();

    // REQUIRES: made by std::make_shared, on the main thread. Without the
    // scene's view loader the view is empty and has no outlets.
    TRQRPDOneTimePasscodeVC() = default;

    // A TRQRPDOneTimePasscodeVM or its feature subclass.
    bool setScreenParameter(const std::any& params) override;
    // The view model's answer; false without one.
    bool keepInNavigationStack() const override;
    const std::shared_ptr<TRQRPDOneTimePasscodeVM>& viewModel() const { return viewModel_; }
    void setViewModel(std::shared_ptr<TRQRPDOneTimePasscodeVM> viewModel) { viewModel_ = std::move(viewModel); }

    // --- Lifecycle and set-up
    // The base's, setupUIConfiguration(), the first code over the view
    // model's channel, then handlePinFailureBlock(). Without a view model
    // nothing is sent.
    void viewDidLoad() override;
    // The base's, then the page view.
    void viewWillAppear(bool animated) override;
    // The base's hooks, then Continue (disabled), the clear button, the tap
    // that ends editing and the back buttons.
    void setupUIConfiguration() override;
    void setupTextFieldDelegates() override;
    void configureTextFieldKeyboardStyle() override;
    void populateLocalizedStaticContents() override;
    void enableAccessibility() override;

    // --- Actions
    void clickOnBackButton();
    void clickOnContinueButton();
    // A send over e-mail (text message): a new code when `sender` is
    // given (a button), the first one otherwise.
    void clickOnSendEmailOTPAgain(const platform::ui::Control* sender);
    void clickOnSendTextOTPAgain(const platform::ui::Control* sender);

    // --- The passcode field's delegate
    bool textFieldShouldBeginEditing(platform::ui::TextField& field) override;
    void textFieldDidEndEditing(platform::ui::TextField& field) override;
    // Digits only, cut to the passcode length; the screen applies the edit
    // itself and answers false.
    bool shouldChangeCharactersInRange(platform::ui::TextField& field, platform::Range range,
                                       const std::string& text) override;
    bool textFieldShouldClear(platform::ui::TextField& field) override;

    // --- Steps
    // Installs the view model's PIN registration failure handler.
    void handlePinFailureBlock();
    // The view model's check of the field's text; its message under the
    // field when it fails.
    bool validateInputField();
    // Empties the field and disables Continue, later on the main queue.
    void resetTextForAllInputField();
    // Empties the error label and disables Continue, at once.
    void resetErrorLabelForAllInputField();
    // The lock: only back and the alerts remain.
    void disablePasswordField();
    void handleOTPLimitExceed(const TRVServiceError& error);
    void handleSendOTPError(const TRVServiceError& error);
    // Removes the send buttons' actions and gives them the titles and
    // actions of the view model's channel.
    void updateUIForOTPOption();
    void showAlertForInavlidSecureToken(const TRVServiceError& error);
    void showAlertForPinCreationFailed(const TRVServiceError& error);
    void showAlertForNoInternetConnection(const TRVServiceError& error);

    // --- Outlets (not owned)
    std::shared_ptr<platform::ui::Label> lblTitle() const { return lblTitle_.lock(); }
    void setLblTitle(const std::shared_ptr<platform::ui::Label>& label) { lblTitle_ = label; }
    std::shared_ptr<platform::ui::Label> lblDescription() const { return lblDescription_.lock(); }
    void setLblDescription(const std::shared_ptr<platform::ui::Label>& label) { lblDescription_ = label; }
    std::shared_ptr<platform::ui::Label> lblMaxAttemptsMessage() const { return lblMaxAttemptsMessage_.lock(); }
    void setLblMaxAttemptsMessage(const std::shared_ptr<platform::ui::Label>& label) { lblMaxAttemptsMessage_ = label; }
    std::shared_ptr<TRQRPDInputFieldView> textFieldPasscode() const { return textFieldPasscode_.lock(); }
    void setTextFieldPasscode(const std::shared_ptr<TRQRPDInputFieldView>& field) { textFieldPasscode_ = field; }
    std::shared_ptr<TRQRPDButton> btnContinue() const { return btnContinue_.lock(); }
    void setBtnContinue(const std::shared_ptr<TRQRPDButton>& button) { btnContinue_ = button; }
    std::shared_ptr<TRQRPDButton> btnResend() const { return btnResend_.lock(); }
    void setBtnResend(const std::shared_ptr<TRQRPDButton>& button) { btnResend_ = button; }
    std::shared_ptr<TRQRPDButton> btnChangeRecepient() const { return btnChangeRecepient_.lock(); }
    void setBtnChangeRecepient(const std::shared_ptr<TRQRPDButton>& button) { btnChangeRecepient_ = button; }

private:
    // A send over `email`, a new code when `resend`.
    void sendOTP(bool email, bool resend);
    // Gives the send buttons the titles and actions of the current channel,
    // keeping actions they already have.
    void configureSendButtons();
    void setContinueEnabled(bool enabled);
    void showFieldError(const std::string& message);
    // The text field inside the passcode field.
    std::shared_ptr<platform::ui::TextField> passcodeTextField() const;
    // An alert button's action: `action` of the view model, held weakly.
    Callback viewModelAction(void (TRQRPDOneTimePasscodeVM::*action)()) const;
    // The PIN screen's error handler with the error's message and `kind`.
    void reportToPinScreen(const TRVServiceError& error, TRQRPDPinErrorKind kind) const;

    std::shared_ptr<TRQRPDOneTimePasscodeVM> viewModel_;

    std::weak_ptr<platform::ui::Label> lblTitle_;
    std::weak_ptr<platform::ui::Label> lblDescription_;
    std::weak_ptr<platform::ui::Label> lblMaxAttemptsMessage_;
    std::weak_ptr<TRQRPDInputFieldView> textFieldPasscode_;
    std::weak_ptr<TRQRPDButton> btnContinue_;
    std::weak_ptr<TRQRPDButton> btnResend_;
    std::weak_ptr<TRQRPDButton> btnChangeRecepient_;
};
