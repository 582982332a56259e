/*
 * Puts the step-up page on screen and leaves its whole course to the view model.
 * setScreenParameter() or setViewModel() has to supply the view model before the view loads,
 * because viewDidLoad() starts the verification only if one is there and does not try again. The
 * title and the back button likewise do nothing without it.
 */
#include "TRQMerchant/RPD/UserInterface/ThreeDS/TRQRPD3DSVerificationVC.h"

#include "TRQMerchant/RPD/UserInterface/ThreeDS/TRQRPD3DSVerificationVM.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

namespace ui = platform::ui;

std::shared_ptr<TRQRPD3DSVerificationVC> TRQRPD3DSVerificationVC::instantiate() {
    auto screen = std::make_shared<TRQRPD3DSVerificationVC>();
    // The loader gets the controller as an argument; capturing `screen` in it would make the
    // screen own itself through its own loader.
    screen->setViewLoader([](ui::ViewController& controller) -> std::shared_ptr<ui::View> {
        auto root = ui::View::create(ui::Screen::main().bounds());
        auto container = ui::View::create(root->bounds());
        root->addSubview(container);
        // The screen keeps only a weak reference, so the container lives through the view tree it
        // was just added to.
        static_cast<TRQRPD3DSVerificationVC&>(controller).setContainerView(container);
        return root;
    });
    return screen;
}

bool TRQRPD3DSVerificationVC::setScreenParameter(const std::any& params) {
    return takeViewModel<TRQRPD3DSVerificationVM>(params, viewModel_);
}

void TRQRPD3DSVerificationVC::viewDidLoad() {
    TRQRPDAbstractVC::viewDidLoad();
    setupUIConfiguration();
    if (viewModel_) {
        viewModel_->initiate3DSWithContainer(containerView());
    }
}

void TRQRPD3DSVerificationVC::setupUIConfiguration() {
    TRQRPDAbstractVC::setupUIConfiguration();
    setBackButtonWithAction(&TRQRPD3DSVerificationVC::clickOnBackButton);
    setBackBarButtonItem();
}

void TRQRPD3DSVerificationVC::populateLocalizedStaticContents() {
    if (viewModel_) {
        navigationItem()->setTitle(viewModel_->navigationTitleText());
    }
}

void TRQRPD3DSVerificationVC::clickOnBackButton() {
    if (viewModel_) {
        viewModel_->performBackAction();
    }
}
