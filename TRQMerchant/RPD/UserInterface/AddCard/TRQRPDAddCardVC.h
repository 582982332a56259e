// The add-card screen (screen 9): the card entry form under a heading and
// a description, and Continue, which adds the card through the view model.
// A success (or a verification that has just opened) empties the form; a
// refusal keeps what was typed and shows the wallet's message, or, for a
// used-up or invalid secure token, an alert whose button returns to the
// first express screen. Each appearance reports its page view and shows a
// failed 3-D Secure verification once.
//
// Thread safety: main thread only.
#pragma once

#include <memory>

#include "TRQMerchant/RPD/UserInterface/AddCard/TRQRPDAddCardVM.h"
#include "TRQMerchant/RPD/UserInterface/CardEntry/TRQRPDCardEntryVC.h"

class TRQRPDAddCardVC : public TRQRPDCardEntryVC {
public:
    // The screen with its view built in code.
    static std::shared_ptr<TRQRPDAddCardVC> instantiate();

    // A TRQRPDAddCardVM.
    bool setScreenParameter(const std::any& params) override;
    const std::shared_ptr<TRQRPDAddCardVM>& viewModel() const { return viewModel_; }
    void setViewModel(std::shared_ptr<TRQRPDAddCardVM> viewModel) { viewModel_ = std::move(viewModel); }

    // The base loading; a view model made with init() when none was set;
    // then setupUIConfiguration().
    void viewDidLoad() override;
    // The page view ("Enter Card" for flow type 0, "Add Card" otherwise),
    // then a failed verification's alert.
    void viewWillAppear(bool animated) override;
    void setupUIConfiguration() override;
    void setupTextFieldDelegates() override { setupCardEntryTextFieldDelegates(); }
    void configureTextFieldKeyboardStyle() override { configureCardEntryKeyboardStyle(); }
    void populateLocalizedStaticContents() override;
    void enableAccessibility() override { enableCardEntryAccessibility(); }

    void clickOnContinueBtn();
    void addCard();
    void clickOnBackButton();
    // Later, on the main queue: the form emptied.
    void resetTextForAllInputField();
    void show3DSVerificationAlert();
    void showAlertForInavlidSecureToken(const TRVServiceError& error);
    // The expiry field becomes first responder.
    void inputAccessoryDonePressed();

protected:
    std::shared_ptr<TRQRPDCardEntryVM> cardEntryViewModel() const override { return viewModel_; }

private:
    std::shared_ptr<platform::ui::View> buildView();

    std::shared_ptr<TRQRPDAddCardVM> viewModel_;
};
