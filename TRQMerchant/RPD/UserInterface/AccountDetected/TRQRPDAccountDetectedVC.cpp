/*
 * Builds the account-detected screen in code and fills it from its view model. instantiate()
 * installs a loader that creates the controls and hands them to the outlets; viewDidLoad() then
 * styles them and sets up the back button. Texts come from the view model, and both taps are
 * passed on to it. The outlets are weak, so each use locks them and skips a control that is gone.
 */
#include "TRQMerchant/RPD/UserInterface/AccountDetected/TRQRPDAccountDetectedVC.h"

#include <string>

#include "TRQMerchant/Analytics/TRQOmnitureManager.h"
#include "TRQMerchant/RPD/UserInterface/AccountDetected/TRQRPDAccountDetectedConstants.h"
#include "TRQMerchant/RPD/UserInterface/AccountDetected/TRQRPDAccountDetectedVM.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDCommonComponentConstants.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDButton.h"
#include "TRVCore/Analytics/TRVAnalyticsManager.h"
#include "TRVCore/Logger/RemoteLog.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"

namespace ui = platform::ui;

namespace {

constexpr const char* kLogTag = "TRQRPDAccountDetectedVC";

// Scales the components from 0-255 to the 0-1 range that Color takes: 252, 90 and 95 become about
// 0.99, 0.35 and 0.37. The division is done in double because the white constant is an integer and
// the alpha is already on the 0-1 scale.
ui::Color addressColor() {
    constexpr auto white = static_cast<double>(kTRQRPDAttributedTextWhiteColor);
    return ui::Color(
        kTRQRPDAttributedAccountDetectedTextRedColor / white, kTRQRPDAttributedAccountDetectedTextGreenColor / white,
        kTRQRPDAttributedAccountDetectedTextBlueColor / white, static_cast<double>(kTRQRPDAttributedTextAlpha));
}

}  // namespace

std::shared_ptr<TRQRPDAccountDetectedVC> TRQRPDAccountDetectedVC::instantiate() {
    auto screen = std::make_shared<TRQRPDAccountDetectedVC>();
    // The loader captures nothing and gets the controller as an argument, so the screen does not
    // hold a reference to itself through its own loader.
    screen->setViewLoader([](ui::ViewController& controller) -> std::shared_ptr<ui::View> {
        auto& detected = static_cast<TRQRPDAccountDetectedVC&>(controller);
        const auto bounds = ui::Screen::main().bounds();
        auto root = ui::View::create(bounds);
        // Each control keeps a margin of 16 on both sides: on a screen 390 wide it is 358 wide.
        // Vertically the title covers 24 to 54, the description 64 to 144 and the button 160 to
        // 208, so a taller description needs the button moved too.
        auto title = ui::Label::create({}, ui::Rect(16, 24, bounds.width() - 32, 30));
        auto description = ui::Label::create({}, ui::Rect(16, 64, bounds.width() - 32, 80));
        // Zero means no limit on the number of lines, so a long message wraps instead of being cut
        // after the first.
        description->setNumberOfLines(0);
        auto signIn = TRQRPDButton::create(ui::Rect(16, 160, bounds.width() - 32, 48));
        signIn->setBackgroundColor(ui::Color::orangeColor());
        signIn->addTarget(detected.sharedAs<TRQRPDAccountDetectedVC>(), &TRQRPDAccountDetectedVC::clickOnSignInButton,
                          ui::ControlEvents::TouchUpInside);
        // The casts give the list one element type, which a braced list in a range-for needs.
        // Adding the views to the root is also what keeps them alive: the outlets set below are
        // weak and the local pointers end with the loader.
        for (const std::shared_ptr<ui::View>& view :
             {std::static_pointer_cast<ui::View>(title), std::static_pointer_cast<ui::View>(description),
              std::static_pointer_cast<ui::View>(signIn)}) {
            root->addSubview(view);
        }
        detected.setLblTitle(title);
        detected.setLblDescription(description);
        detected.setBtnSignIn(signIn);
        return root;
    });
    return screen;
}

// Has to be called before the view loads, since viewDidLoad() checks for the view model once and
// logs its absence.
bool TRQRPDAccountDetectedVC::setScreenParameter(const std::any& params) {
    return takeViewModel<TRQRPDAccountDetectedVM>(params, viewModel_);
}

void TRQRPDAccountDetectedVC::viewDidLoad() {
    TRQRPDAbstractVC::viewDidLoad();
    if (!viewModel_) {
        // The view model's plain factory refuses; a blank screen the
        // shopper can leave is better than a crash.
        RemoteErrorLog(kLogTag, "load", "no view model was given; the screen stays blank");
    }
    // Runs without a view model too, because it installs the back button that lets the shopper
    // leave the blank screen.
    setupUIConfiguration();
}

void TRQRPDAccountDetectedVC::viewWillAppear(bool animated) {
    TRQRPDAbstractVC::viewWillAppear(animated);
    TRVAnalyticsManager::sharedManager().trackStateWithDictionary(
        TRQOmnitureManager::sharedManager().getPageViews(std::string(kDetectionDirectName)));
}

void TRQRPDAccountDetectedVC::setupUIConfiguration() {
    TRQRPDAbstractVC::setupUIConfiguration();
    if (const auto button = btnSignIn()) {
        button->setCornerRadius(static_cast<double>(kTRQRPDButtonCornerRadius));
        button->setDisabledBackgroundColor(ui::Color::lightGrayColor());
    }
    setBackButtonWithAction(&TRQRPDAccountDetectedVC::clickOnBackButton);
    setBackBarButtonItem();
}

void TRQRPDAccountDetectedVC::populateLocalizedStaticContents() {
    if (!viewModel_) {
        return;
    }
    navigationItem()->setTitle(viewModel_->navigationTitleText());
    if (const auto title = lblTitle()) {
        title->setText(viewModel_->headingLabelText());
    }
    if (const auto button = btnSignIn()) {
        button->setTitle(viewModel_->buttonSignInTitleText(), ui::ControlState::Normal);
    }
    if (const auto description = lblDescription()) {
        ui::AttributedString text(viewModel_->descriptionLabelText());
        const auto range = viewModel_->rangeForEmailOrMobile();
        // The view model's text and range have separate setters, so the range is checked against
        // the text before use. A range from 10 to 25 is coloured in a text of length 40 but
        // ignored in one of length 20; an empty range means there is no address to mark. In either
        // case the text itself is still shown.
        if (range.length > 0 && range.end() <= text.length()) {
            text.addAttribute(ui::kForegroundColorAttributeName, addressColor(), range);
        }
        description->setAttributedText(std::move(text));
    }
}

void TRQRPDAccountDetectedVC::enableAccessibility() {
    if (const auto title = lblTitle()) {
        title->setAccessibilityIdentifier(kTRQRPDAccessibilityIDAccountDetectTitle);
    }
    if (const auto description = lblDescription()) {
        description->setAccessibilityIdentifier(kTRQRPDAccessibilityIDAccountDetectDescription);
    }
    if (const auto button = btnSignIn()) {
        button->setAccessibilityIdentifier(kTRQRPDAccessibilityIDAccountDetectSignIn);
    }
}

void TRQRPDAccountDetectedVC::clickOnSignInButton() {
    if (viewModel_) {
        viewModel_->performSignIn();
    }
}

void TRQRPDAccountDetectedVC::clickOnBackButton() {
    // The view model decides where back leads. The direct pop is for a screen without one, and
    // with no navigation controller either the tap does nothing.
    if (viewModel_) {
        viewModel_->performBackAction();
    } else if (const auto navigation = navigationController()) {
        navigation->popViewController(true);
    }
}
