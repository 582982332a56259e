// Screen 4: express sign-in. A title, a description whose link opens
// registration, one field for an e-mail address or a mobile number (it
// switches to mobile mode while the shopper types a number), the password,
// Continue, the forgotten-password button and, in wallet-selector markets,
// a link to choose another wallet in the web checkout.
//
// Continue is enabled only while both inputs are valid; they are checked
// when an editing ends. Continue runs the view model's sign-in; a tap while
// one runs does nothing. After any answer the password is emptied. Changed
// legal terms are prompted for until they are accepted or the shopper
// declines for good; a document opened from the prompt brings the prompt
// back. A wallet error shows the wallet's message, except a locked account,
// whose notice the service layer shows.
//
// A remembered user (flows 1 and 2 with a masked user name) sees the masked
// name, which cannot be edited and is not checked; with PIN authentication
// on and no PIN ever created the field shows the change (pencil) button,
// which turns the screen into a new sign-in and wipes the remembered wallet.
//
// The flow coordinator gives it a TRQRPDSignInVM (usually the feature
// subclass) as the showScreen() parameter; without one the screen makes a
// plain feature view model when its view loads.
//
// Nothing the shopper types reaches a log or an analytics event: the events
// carry only the success flag and the wallet's message.
//
// Thread-safety: main thread only; the view model calls back on the main
// queue.
#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDAbstractVC.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDAttributedTextViewDelegate.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDCountryInputFieldViewDelegate.h"
#include "platform/ui/TextField.h"

class TRQRPDAttributedTextView;
class TRQRPDButton;
class TRQRPDCountryInputFieldView;
class TRQRPDInputFieldView;
class TRQRPDSignInVM;
namespace platform::ui {
class Button;
class Label;
class LayoutConstraint;
}  // namespace platform::ui

class TRQRPDSignInVC : public TRQRPDAbstractVC,
                       public platform::ui::TextFieldDelegate,
                       public TRQRPDAttributedTextViewDelegate,
                       public TRQRPDCountryInputFieldViewDelegate {
public:
    // The scene of storyboard "TRQRPDSignIn": the title, the description,
    // the e-mail-or-mobile and password inputs, Continue, the
    // forgotten-password button and the wallet-selector text, connected
    // to the outlets and the two button actions.
    static std::shared_ptr<TRQRPDSignInVC> instantiate();

    // A TRQRPDSignInVM or TRQRPDSignInFeatureVM.
    bool setScreenParameter(const std::any& params) override;
    // The view model's answer; true without one.
    bool keepInNavigationStack() const override;
    const std::shared_ptr<TRQRPDSignInVM>& viewModel() const { return viewModel_; }
    void setViewModel(std::shared_ptr<TRQRPDSignInVM> viewModel) { viewModel_ = std::move(viewModel); }

    // --- Outlets (not owned)
    std::shared_ptr<platform::ui::Label> lblTitle() const { return lblTitle_.lock(); }
    void setLblTitle(const std::shared_ptr<platform::ui::Label>& label) { lblTitle_ = label; }
    std::shared_ptr<TRQRPDAttributedTextView> lblDescription() const { return lblDescription_.lock(); }
    void setLblDescription(const std::shared_ptr<TRQRPDAttributedTextView>& view) { lblDescription_ = view; }
    std::shared_ptr<TRQRPDAttributedTextView> txtViewWalletSelecorLink() const {
        return txtViewWalletSelecorLink_.lock();
    }
    void setTxtViewWalletSelecorLink(const std::shared_ptr<TRQRPDAttributedTextView>& view) {
        txtViewWalletSelecorLink_ = view;
    }
    std::shared_ptr<TRQRPDCountryInputFieldView> inputFieldEmailOrMobile() const {
        return inputFieldEmailOrMobile_.lock();
    }
    void setInputFieldEmailOrMobile(const std::shared_ptr<TRQRPDCountryInputFieldView>& view) {
        inputFieldEmailOrMobile_ = view;
    }
    std::shared_ptr<TRQRPDInputFieldView> inputFieldPassword() const { return inputFieldPassword_.lock(); }
    void setInputFieldPassword(const std::shared_ptr<TRQRPDInputFieldView>& view) { inputFieldPassword_ = view; }
    std::shared_ptr<TRQRPDButton> btnContinue() const { return btnContinue_.lock(); }
    void setBtnContinue(const std::shared_ptr<TRQRPDButton>& button) { btnContinue_ = button; }
    std::shared_ptr<TRQRPDButton> btnForgotPassword() const { return btnForgotPassword_.lock(); }
    void setBtnForgotPassword(const std::shared_ptr<TRQRPDButton>& button) { btnForgotPassword_ = button; }
    // Held here: while inactive it belongs to no view.
    const std::shared_ptr<platform::ui::LayoutConstraint>& wallwtSelectorToContinueBtnConstraint() const {
        return wallwtSelectorToContinueBtnConstraint_;
    }
    void setWallwtSelectorToContinueBtnConstraint(std::shared_ptr<platform::ui::LayoutConstraint> constraint) {
        wallwtSelectorToContinueBtnConstraint_ = std::move(constraint);
    }
    // False while the remembered masked user name is shown.
    bool isUserInputEditable() const { return isUserInputEditable_; }

    // --- Lifecycle and set-up
    // The base's; a plain feature view model when none was given; then
    // setupUIConfiguration().
    void viewDidLoad() override;
    // The base's; the page view; a remembered wallet without a PIN puts the
    // view model back to flow 2 with the remembered masked name and sets
    // the screen up again.
    void viewWillAppear(bool animated) override;
    // The base hooks, then Continue's look (disabled), the link delegates,
    // the tap that ends editing, the back buttons, the wallet-selector link
    // and the legal-fetch failure.
    void setupUIConfiguration() override;
    void setupTextFieldDelegates() override;
    // Password: Done key, secure entry. The e-mail-or-mobile field shows
    // the typed user, or the remembered masked name (with the pencil when
    // needed).
    void configureTextFieldKeyboardStyle() override;
    void populateLocalizedStaticContents() override;
    void enableAccessibility() override;

    // --- Actions (the button outlets' names, with the sender)
    void clickOnBackButton();
    void btnForgotPassword(platform::ui::Button& sender);
    void btnContinue(platform::ui::Button& sender);

    // --- Delegates
    void didClickedOnRightButton(TRQRPDCountryInputFieldView& field) override;
    void attributedTextView(TRQRPDAttributedTextView& view, std::int64_t linkClicked) override;
    void textFieldDidBeginEditing(platform::ui::TextField& field) override;
    void textFieldDidEndEditing(platform::ui::TextField& field) override;
    bool textFieldShouldBeginEditing(platform::ui::TextField& field) override;
    bool textFieldShouldReturn(platform::ui::TextField& field) override;
    bool textFieldShouldClear(platform::ui::TextField& field) override;
    // Every edit of the e-mail-or-mobile text: mobile mode exactly while
    // the text is a non-empty number.
    void textFieldDidChange(platform::ui::TextField& field);

    // --- Steps
    // Trims the e-mail-or-mobile text, checks both inputs (the first only
    // while editable), shows the messages and enables Continue when both
    // passed.
    void validate();
    // Later, on the main queue: the password emptied, then validate().
    void resetTextForAllInputField();
    void resetErrorLabelForAllInputField();
    void setupWalletSelectorLink();
    // Empty for an empty text, else the text alone.
    static std::vector<std::string> getActionLinks(const std::string& text);
    void showLegalContentAlert();
    void updateTnC();

private:
    std::weak_ptr<TRQRPDSignInVC> weakSelf();
    std::shared_ptr<platform::ui::TextField> emailOrMobileTextField() const;
    std::shared_ptr<platform::ui::TextField> passwordTextField() const;
    void setContinueEnabled(bool enabled);
    // The password field emptied and an error alert with `message`.
    void failWithMessage(const std::string& message);
    // `work` on the main queue later, while the screen lives.
    void later(void (TRQRPDSignInVC::*work)());

    std::shared_ptr<TRQRPDSignInVM> viewModel_;
    bool isUserInputEditable_ = true;
    bool changeHookInstalled_ = false;
    std::weak_ptr<platform::ui::Label> lblTitle_;
    std::weak_ptr<TRQRPDAttributedTextView> lblDescription_;
    std::weak_ptr<TRQRPDAttributedTextView> txtViewWalletSelecorLink_;
    std::weak_ptr<TRQRPDCountryInputFieldView> inputFieldEmailOrMobile_;
    std::weak_ptr<TRQRPDInputFieldView> inputFieldPassword_;
    std::weak_ptr<TRQRPDButton> btnContinue_;
    std::weak_ptr<TRQRPDButton> btnForgotPassword_;
    std::shared_ptr<platform::ui::LayoutConstraint> wallwtSelectorToContinueBtnConstraint_;
};
