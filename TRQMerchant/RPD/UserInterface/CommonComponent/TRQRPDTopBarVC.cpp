/*
 * Builds the top bar, or takes it from a scene, and connects its sign-out button to the view
 * model. A logo request runs in two steps: the download writes a file in the caches folder, then
 * the renderer draws that same file into the image view. The bar holds its image view and button
 * weakly, since the view tree owns them, so each use checks that they still exist.
 */
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDTopBarVC.h"

#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDCommonComponentConstants.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDTopBarVM.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDButton.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"
#include "TRQMerchant/SupportingComponents/Helper/TRQSVGImage.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "TRVCore/Logger/RemoteLog.h"
#include "TRVCore/ServiceInfrastructure/Managers/TRVFileManager.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

namespace {

constexpr const char* kLogTag = "TRQRPDTopBarVC";

// Both the download and the drawing step take the path from here, so they cannot disagree about
// the file.
platform::URL logoFileURL() {
    return TRVFileManager::cachesDirectoryURLPath().appendingPathComponent(kTRQRPDWalletLogoImageName);
}

}  // namespace

void TRQRPDTopBarVC::embedIn(platform::ui::ViewController& screen, Container container) {
    screen.addEmbedSegue(kTRQRPDTopBarEmbedSegue, std::move(container), [] { return create(); });
}

void TRQRPDTopBarVC::loadView() {
    if (hasViewLoader()) {
        ViewController::loadView();
        return;
    }
    // The frames are computed once from the screen width. At width 320 the button starts at 204
    // and ends at 304, which leaves 16 points on the right, the same margin as the logo has on the
    // left.
    const double width = platform::ui::Screen::main().bounds().width();
    auto bar = platform::ui::View::create({0, 0, width, 64});
    auto logo = std::make_shared<platform::ui::ImageView>();
    logo->setFrame({16, 12, 120, 40});
    logo->setAccessibilityIdentifier(kTRQRPDAccessibilityIDTopBarLogo);
    bar->addSubview(logo);
    auto signOut = TRQRPDButton::create({width - 116, 17, 100, 30});
    signOut->setAccessibilityIdentifier(kTRQRPDAccessibilityIDTopBarSignOut);
    bar->addSubview(signOut);
    setView(bar);
    setLogoImageView(logo);
    setSignOutButton(signOut);
}

void TRQRPDTopBarVC::viewDidLoad() {
    ViewController::viewDidLoad();
    UICustomization();
    // A view model set before the view loads is kept.
    if (!viewModel_) {
        viewModel_ = TRQRPDTopBarVM::init();
    }
}

void TRQRPDTopBarVC::UICustomization() {
    const auto bar = view();
    // The shadow is drawn outside the bar's bounds, so clipping would cut it off.
    bar->setClipsToBounds(false);
    bar->layer().setShadowColor(platform::ui::Color::blackColor());
    bar->layer().setShadowOffset({0, 1});
    bar->layer().setShadowOpacity(0.2);
    if (const auto button = signOutButton()) {
        button->setTitle(TRQUtils::localizedStringForKey("trq_rpd_signout_btn_title"),
                         platform::ui::ControlState::Normal);
    }
}

void TRQRPDTopBarVC::setSignOutButton(const std::shared_ptr<TRQRPDButton>& button) {
    // Null clears the reference and adds no target. Each non-null call adds a target to the button
    // it is given.
    signOutButton_ = button;
    if (button) {
        button->addTarget(sharedAs<TRQRPDTopBarVC>(), &TRQRPDTopBarVC::signOutButtonTapped,
                          platform::ui::ControlEvents::TouchUpInside);
    }
}

void TRQRPDTopBarVC::signOutButtonTapped() {
    if (viewModel_) {
        viewModel_->signOutUser();
    }
}

void TRQRPDTopBarVC::downloadBrandLogoImage(const std::optional<std::string>& urlString) {
    if (!urlString) {
        return;
    }
    const auto url = platform::URL::fromString(*urlString);
    if (!url) {
        RemoteWarnLog(kLogTag, "logo", "the logo's address is no URL; nothing downloaded");
        return;
    }
    // The callbacks hold the bar weakly, so a slow download does not keep a closed screen's bar
    // alive.
    std::weak_ptr<TRQRPDTopBarVC> weak = sharedAs<TRQRPDTopBarVC>();
    TRVFileManager::fileWithURL(
        url, logoFileURL(), std::nullopt,
        [weak](bool success) {
            // The weak pointer is locked only on the main queue, so the bar and its views are not
            // touched from the download's queue.
            platform::dispatchAsyncMain([weak, success] {
                const auto bar = weak.lock();
                if (bar && success) {
                    bar->setBrandLogoImageFromFile();
                }
            });
        },
        [](const platform::Error& error) {
            RemoteWarnLog(kLogTag, "logo", "the logo download failed: " + error.localizedDescription());
        });
}

void TRQRPDTopBarVC::setBrandLogoImageFromFile() {
    // The member keeps the renderer alive after this call returns; another call replaces it.
    trqSVGImage_ = TRQSVGImage::create();
    const auto imageView = logoImageView();
    // Without an image view the size is zero, and the callback below then has nothing to fill.
    const platform::ui::Size size = imageView ? imageView->frame().size : platform::ui::Size{};
    std::weak_ptr<TRQRPDTopBarVC> weak = sharedAs<TRQRPDTopBarVC>();
    trqSVGImage_->imageWithContentsOfURL(
        logoFileURL(), size,
        [weak](std::shared_ptr<const platform::ui::Image> image, std::optional<platform::Error> error) {
            const auto bar = weak.lock();
            // The image view is looked up again here because it may have gone, or been replaced,
            // since drawing was requested.
            const auto target = bar ? bar->logoImageView() : nullptr;
            if (!target) {
                return;
            }
            if (error || !image) {
                target->setImage(platform::ui::Image::named(kFendrelLogoImageName, TRQRPDUtils::trqBundle()));
                return;
            }
            target->setImage(std::move(image));
        });
}
