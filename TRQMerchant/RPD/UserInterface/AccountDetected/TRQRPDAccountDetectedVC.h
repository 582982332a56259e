// Screen 11: tells a shopper who is registering that the e-mail address or
// mobile number they typed already belongs to a wallet, with that address
// in red inside the description, and offers to sign in with it instead.
// Sign-in is pushed above this screen, which stays below it; the back
// button returns to registration. The page view is recorded each time the
// screen appears.
//
// The flow coordinator gives it its TRQRPDAccountDetectedVM as the
// showScreen() parameter. Without one the screen stays blank (logged), its
// sign-in does nothing and its back button still pops it.
//
// Thread-safety: main thread only.
#pragma once

#include <any>
#include <memory>

#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDAbstractVC.h"

class TRQRPDAccountDetectedVM;
class TRQRPDButton;
namespace platform::ui {
class Label;
}

class TRQRPDAccountDetectedVC : public TRQRPDAbstractVC {
public:
    // The scene of storyboard "TRQRPDAccountDetected": the heading, the
    // description and the sign-in button, whose tap is
    // clickOnSignInButton().
    static std::shared_ptr<TRQRPDAccountDetectedVC> instantiate();

    // A TRQRPDAccountDetectedVM.
    bool setScreenParameter(const std::any& params) override;
    const std::shared_ptr<TRQRPDAccountDetectedVM>& viewModel() const { return viewModel_; }
    void setViewModel(std::shared_ptr<TRQRPDAccountDetectedVM> viewModel) { viewModel_ = std::move(viewModel); }

    // Outlets (not owned).
    std::shared_ptr<platform::ui::Label> lblTitle() const { return lblTitle_.lock(); }
    void setLblTitle(const std::shared_ptr<platform::ui::Label>& label) { lblTitle_ = label; }
    std::shared_ptr<platform::ui::Label> lblDescription() const { return lblDescription_.lock(); }
    void setLblDescription(const std::shared_ptr<platform::ui::Label>& label) { lblDescription_ = label; }
    std::shared_ptr<TRQRPDButton> btnSignIn() const { return btnSignIn_.lock(); }
    void setBtnSignIn(const std::shared_ptr<TRQRPDButton>& button) { btnSignIn_ = button; }

    // The base's, then setupUIConfiguration().
    void viewDidLoad() override;
    // The base's, then the page view.
    void viewWillAppear(bool animated) override;
    // The base hooks, the sign-in button's look, the custom back button
    // and the back item.
    void setupUIConfiguration() override;
    // The title, heading, button title and the description with the
    // address in red.
    void populateLocalizedStaticContents() override;
    void enableAccessibility() override;

    void clickOnSignInButton();
    void clickOnBackButton();

private:
    std::shared_ptr<TRQRPDAccountDetectedVM> viewModel_;
    std::weak_ptr<platform::ui::Label> lblTitle_;
    std::weak_ptr<platform::ui::Label> lblDescription_;
    std::weak_ptr<TRQRPDButton> btnSignIn_;
};
