// The bar a screen embeds as its first child (embedIn()): the wallet's
// logo and a sign-out button.
//
// The logo is loaded only when asked: downloadBrandLogoImage() fetches the
// SVG into the app's Caches folder (only when its ETag changed) and then
// setBrandLogoImageFromFile() draws that file with TRQSVGImage, the
// library's SVG renderer (librsvg, which runs no script); a file it cannot
// draw, or none, shows kFendrelLogoImageName. A failed download changes
// nothing. Sign-out forgets the remembered wallet and its cards and opens
// a new sign-in as the root (TRQRPDBaseVM::signOutUser()).
//
// Without a scene's view loader the bar builds its own view: a logo image
// view and the sign-out button, with the identifiers of
// TRQRPDCommonComponentConstants.h.
//
// Thread safety: main thread only; the download reports on the file
// manager's queues and comes back to the main queue, holding the bar
// weakly.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/ViewController.h"

class TRQRPDButton;
class TRQRPDTopBarVM;
class TRQSVGImage;
namespace platform::ui {
class ImageView;
class View;
}  // namespace platform::ui

// The identifier of the embed segue that puts the bar into a screen.
inline constexpr const char* kTRQRPDTopBarEmbedSegue = "TRQRPDTopBarEmbed";

class TRQRPDTopBarVC : public platform::ui::ViewController {
public:
    using Container = std::function<std::shared_ptr<platform::ui::View>(platform::ui::ViewController& screen)>;

    // REQUIRES: made by std::make_shared (or create()), on the main thread.
    static std::shared_ptr<TRQRPDTopBarVC> create() { return std::make_shared<TRQRPDTopBarVC>(); }
    // Makes a new bar `screen`'s child when its view loads, filling the
    // view `container` answers. Call it before the screen's view loads and
    // before any other embed segue, so that the bar is the first child.
    static void embedIn(platform::ui::ViewController& screen, Container container);

    void loadView() override;
    // The platform's, then UICustomization(), then a new TRQRPDTopBarVM when
    // the bar has none.
    void viewDidLoad() override;
    // No clipping, a black shadow (offset (0, 1), opacity 0.2), the sign-out
    // title "trq_rpd_signout_btn_title".
    void UICustomization();
    // Nothing without a URL or with one that does not parse.
    void downloadBrandLogoImage(const std::optional<std::string>& urlString);
    void setBrandLogoImageFromFile();
    // The view model's signOutUser(); nothing without a view model.
    void signOutButtonTapped();

    std::shared_ptr<platform::ui::ImageView> logoImageView() const { return logoImageView_.lock(); }
    void setLogoImageView(const std::shared_ptr<platform::ui::ImageView>& view) { logoImageView_ = view; }
    std::shared_ptr<TRQRPDButton> signOutButton() const { return signOutButton_.lock(); }
    // Also makes its tap call signOutButtonTapped().
    void setSignOutButton(const std::shared_ptr<TRQRPDButton>& button);
    const std::shared_ptr<TRQRPDTopBarVM>& viewModel() const { return viewModel_; }
    void setViewModel(std::shared_ptr<TRQRPDTopBarVM> viewModel) { viewModel_ = std::move(viewModel); }
    const std::shared_ptr<TRQSVGImage>& trqSVGImage() const { return trqSVGImage_; }

private:
    std::weak_ptr<platform::ui::ImageView> logoImageView_;
    std::weak_ptr<TRQRPDButton> signOutButton_;
    std::shared_ptr<TRQRPDTopBarVM> viewModel_;
    std::shared_ptr<TRQSVGImage> trqSVGImage_;
};
