// The registration screen (screen 0): a shopper without a wallet types an
// account (names, a national ID where the merchant's country asks for one,
// mobile number, e-mail address, password) and a first card on the card
// entry form, may switch express checkout on, and taps Continue, which runs
// the view model's enrolment. A terms text links to the terms of use and
// the privacy policy; registering accepts their current versions.
//
//  - The national ID takes digits into the country's mask; the mobile field
//    keeps only "0123456789()-" and is checked with its own dial-code
//    country; the password stops at the wallet's maximum length.
//  - The national-ID row collapses when the country asks for none; the
//    express-checkout section collapses when express checkout is off, or
//    when PIN authentication is on outside add-payment-method mode.
//  - A completed Continue (or one that opened account detected) empties the
//    card part and the password; a refused one only the password, with the
//    wallet's message in an alert.
//  - A refused PIN registration clears the typed PIN, then: a used-up or
//    invalid secure token back to the first express screen; a server
//    refusal a choice between creating the PIN again and going on without
//    it; no connection an error alert.
//  - Every appearance reports its page view, shows a failed 3-D Secure
//    verification once, clears the CVV and the brand logo and the
//    terms-accepted flag.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "TRQMerchant/RPD/UserInterface/CardEntry/TRQRPDCardEntryVC.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDAttributedTextViewDelegate.h"
#include "TRQMerchant/RPD/UserInterface/Registration/TRQRPDRegistrationVM.h"

class TRQRPDAttributedTextView;
class TRQRPDCountryInputFieldView;
class TRQRPDMaskInputFieldView;

namespace platform::ui {
class Button;
class LayoutConstraint;
class Switch;
}  // namespace platform::ui

class TRQRPDRegistrationVC : public TRQRPDCardEntryVC, public TRQRPDAttributedTextViewDelegate {
public:
    // The screen with its view built in code.
    static std::shared_ptr<TRQRPDRegistrationVC> instantiate();

    // A TRQRPDRegistrationVM (or its feature subclass).
    bool setScreenParameter(const std::any& params) override;
    const std::shared_ptr<TRQRPDRegistrationVM>& viewModel() const { return viewModel_; }
    void setViewModel(std::shared_ptr<TRQRPDRegistrationVM> viewModel) { viewModel_ = std::move(viewModel); }

    // The base loading; a TRQRPDRegistrationFeatureVM made with init() when
    // none was set; then setupUIConfiguration() and handlePinFailureBlock().
    void viewDidLoad() override;
    // The page view, a failed verification's alert, the back item, the CVV
    // cleared and the terms-accepted flag cleared.
    void viewWillAppear(bool animated) override;
    void setupUIConfiguration() override;
    void setupTextFieldDelegates() override;
    void configureTextFieldKeyboardStyle() override;
    void populateLocalizedStaticContents() override;
    void enableAccessibility() override;
    void setTextForTermsAndPrivacyPolicy();
    void handlePinFailureBlock();

    // --- Actions
    void clickOnContinueBtn();
    void clickOnBackButton();
    void clickOnInfoBtn();
    void verifyCard();

    // --- Delegates
    void attributedTextView(TRQRPDAttributedTextView& view, std::int64_t linkClicked) override;
    bool textFieldShouldReturn(platform::ui::TextField& field) override;
    bool shouldChangeCharactersInRange(platform::ui::TextField& field, platform::Range range,
                                       const std::string& replacement) override;

    // --- Steps
    void resetErrorLabelForAllInputField() override;
    // Each later, on the main queue.
    void resetTextForAllInputField();
    void resetTextForPasswordInputField();
    void resetTextForCVVInputField();

    // --- Alerts
    void show3DSVerificationAlert();
    void showAlertForInavlidSecureToken(const TRVServiceError& error);
    void showAlertForPinCreationFailed(const TRVServiceError& error);
    void showAlertForNoInternetConnection(const TRVServiceError& error);

    // --- Outlets (not owned)
    std::shared_ptr<platform::ui::Label> lblAccountDetails() const { return lblAccountDetails_.lock(); }
    std::shared_ptr<TRQRPDMaskInputFieldView> inputFieldNationalID() const { return inputFieldNationalID_.lock(); }
    std::shared_ptr<platform::ui::LayoutConstraint> inputFieldNationalIDConstraint() const {
        return inputFieldNationalIDConstraint_.lock();
    }
    std::shared_ptr<TRQRPDCountryInputFieldView> textPhoneNumber() const { return textPhoneNumber_.lock(); }
    std::shared_ptr<TRQRPDCountryInputFieldView> textEmailAddress() const { return textEmailAddress_.lock(); }
    std::shared_ptr<TRQRPDInputFieldView> textPassword() const { return textPassword_.lock(); }
    std::shared_ptr<platform::ui::Label> lblCardInfo() const { return lblCardInfo_.lock(); }
    std::shared_ptr<platform::ui::Label> lblExpressCheckoutTitle() const { return lblExpressCheckoutTitle_.lock(); }
    std::shared_ptr<platform::ui::Label> lblExpressCheckoutDescription() const {
        return lblExpressCheckoutDescription_.lock();
    }
    std::shared_ptr<platform::ui::Switch> switchExpressOption() const { return switchExpressOption_.lock(); }
    std::shared_ptr<platform::ui::Button> btnInfo() const { return btnInfo_.lock(); }
    std::shared_ptr<platform::ui::LayoutConstraint> viewExpressCheckoutConstraint() const {
        return viewExpressCheckoutConstraint_.lock();
    }
    std::shared_ptr<platform::ui::Label> lblTermsAndConditionsTitle() const {
        return lblTermsAndConditionsTitle_.lock();
    }
    std::shared_ptr<TRQRPDAttributedTextView> lblTermsAndConditionsDescription() const {
        return lblTermsAndConditionsDescription_.lock();
    }

protected:
    std::shared_ptr<TRQRPDCardEntryVM> cardEntryViewModel() const override { return viewModel_; }
    // National ID (while required), e-mail, phone and password.
    bool validateScreenFields() override;

private:
    std::shared_ptr<platform::ui::View> buildView();
    std::weak_ptr<TRQRPDRegistrationVC> weakSelf();
    // `work` later on the main queue, while the screen lives.
    void later(std::function<void(TRQRPDRegistrationVC& screen)> work);
    // The row or section shown, or collapsed (constant 0 and hidden).
    static void collapse(const std::shared_ptr<platform::ui::View>& view,
                         const std::shared_ptr<platform::ui::LayoutConstraint>& constraint, bool collapsed);

    std::shared_ptr<TRQRPDRegistrationVM> viewModel_;
    std::weak_ptr<platform::ui::Label> lblAccountDetails_;
    std::weak_ptr<TRQRPDMaskInputFieldView> inputFieldNationalID_;
    std::weak_ptr<platform::ui::LayoutConstraint> inputFieldNationalIDConstraint_;
    std::weak_ptr<TRQRPDCountryInputFieldView> textPhoneNumber_;
    std::weak_ptr<TRQRPDCountryInputFieldView> textEmailAddress_;
    std::weak_ptr<TRQRPDInputFieldView> textPassword_;
    std::weak_ptr<platform::ui::Label> lblCardInfo_;
    std::weak_ptr<platform::ui::View> viewExpressCheckout_;
    std::weak_ptr<platform::ui::Label> lblExpressCheckoutTitle_;
    std::weak_ptr<platform::ui::Label> lblExpressCheckoutDescription_;
    std::weak_ptr<platform::ui::Switch> switchExpressOption_;
    std::weak_ptr<platform::ui::Button> btnInfo_;
    std::weak_ptr<platform::ui::LayoutConstraint> viewExpressCheckoutConstraint_;
    std::weak_ptr<platform::ui::Label> lblTermsAndConditionsTitle_;
    std::weak_ptr<TRQRPDAttributedTextView> lblTermsAndConditionsDescription_;
};
