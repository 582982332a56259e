// Screen 10: the 3-D Secure step-up page in a web view that fills the
// screen's container, under the title of its view model. Once the view has
// loaded the view model starts the verification in the container; the
// back button hands the view model the user's going back. The screen never
// closes itself: the view model's caller removes or replaces it.
//
// The flow coordinator gives it its TRQRPD3DSVerificationVM as the
// showScreen() parameter.
//
// Thread-safety: main thread only.
#pragma once

#include <any>
#include <memory>

#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDAbstractVC.h"

class TRQRPD3DSVerificationVM;

class TRQRPD3DSVerificationVC : public TRQRPDAbstractVC {
public:
    // The scene of storyboard "TRQRPD3DSVerification": a view holding the
    // container (outlet containerView) on all four edges.
    static std::shared_ptr<TRQRPD3DSVerificationVC> instantiate();

    const std::shared_ptr<TRQRPD3DSVerificationVM>& viewModel() const { return viewModel_; }
    void setViewModel(std::shared_ptr<TRQRPD3DSVerificationVM> viewModel) { viewModel_ = std::move(viewModel); }
    bool setScreenParameter(const std::any& params) override;

    std::shared_ptr<platform::ui::View> containerView() const { return containerView_.lock(); }
    void setContainerView(const std::shared_ptr<platform::ui::View>& view) { containerView_ = view; }

    // The base's, then setupUIConfiguration(), then the verification starts
    // in the container.
    void viewDidLoad() override;
    // The base's steps, then the custom back button and the back item.
    void setupUIConfiguration() override;
    // The navigation title is the view model's.
    void populateLocalizedStaticContents() override;
    void clickOnBackButton();

private:
    std::shared_ptr<TRQRPD3DSVerificationVM> viewModel_;
    std::weak_ptr<platform::ui::View> containerView_;
};
