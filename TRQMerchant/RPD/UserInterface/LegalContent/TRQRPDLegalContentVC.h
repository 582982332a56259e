// The legal-content screen (screen 1): one legal document of the wallet in
// a web view, with the custom back button. Leaving (back, or the OK of the
// load-error alert) runs the view model's back action once: the screen is
// popped and the caller's callback runs.
//
// The shared activity indicator covers the screen while the document's
// first page loads; this screen's show is matched by exactly one hide,
// however the load ends: it finishes, fails before or after it began to
// arrive, is still loading after loadTimeout(), or the screen leaves (or
// goes) first. A failure, a time-out and a URL that is missing or not
// http(s) show the load-error alert ("trq_rpd_legalContent_load_error"),
// at most once. Pages followed from links load without the indicator.
//
// Thread safety: main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDAbstractVC.h"
#include "TRQMerchant/RPD/UserInterface/LegalContent/TRQRPDLegalContentVM.h"
#include "platform/ui/WebView.h"

class TRQRPDLegalContentVC : public TRQRPDAbstractVC, public platform::ui::WebNavigationDelegate {
public:
    static constexpr std::chrono::milliseconds kDefaultLoadTimeout{30000};

    static std::shared_ptr<TRQRPDLegalContentVC> create() { return std::make_shared<TRQRPDLegalContentVC>(); }
    // Hides the indicator when the screen goes while its page loads.
    ~TRQRPDLegalContentVC() override;

    // A TRQRPDLegalContentVM.
    bool setScreenParameter(const std::any& params) override;
    const std::shared_ptr<TRQRPDLegalContentVM>& viewModel() const { return viewModel_; }
    void setViewModel(std::shared_ptr<TRQRPDLegalContentVM> viewModel) { viewModel_ = std::move(viewModel); }
    const std::shared_ptr<platform::ui::WebView>& legalContentWebView() const { return legalContentWebView_; }

    // The base loading, then setupUIConfiguration().
    void viewDidLoad() override;
    // The base hooks, the custom back button, then setUpWKWebView().
    void setupUIConfiguration() override;
    // The title: the view model's navigationTitleText.
    void populateLocalizedStaticContents() override;
    // The web view's identifier, once it exists.
    void enableAccessibility() override;
    // A web view over the screen's view, this screen its navigation
    // delegate, loading the view model's URL.
    void setUpWKWebView();

    // --- Navigation delegate
    void didFinishNavigation(platform::ui::WebView& webView, const platform::ui::WebNavigation& navigation) override;
    void didFailProvisionalNavigation(platform::ui::WebView& webView, const platform::ui::WebNavigation& navigation,
                                      const platform::Error& error) override;
    void didFailNavigation(platform::ui::WebView& webView, const platform::ui::WebNavigation& navigation,
                           const platform::Error& error) override;

    // The back button's action.
    void clickOnBackButton();

    // How long the first page may load before the screen gives up on it.
    std::chrono::milliseconds loadTimeout() const { return loadTimeout_; }
    void setLoadTimeout(std::chrono::milliseconds timeout) { loadTimeout_ = timeout; }
    // Whether this screen's show of the indicator is still to be hidden.
    bool isShowingActivityIndicator() const { return indicatorShown_; }

private:
    void showActivityIndicator();
    void hideActivityIndicator();
    void loadDidFail();
    // The view model's back action, the first time only.
    void leave();

    std::shared_ptr<TRQRPDLegalContentVM> viewModel_;
    std::shared_ptr<platform::ui::WebView> legalContentWebView_;
    std::chrono::milliseconds loadTimeout_ = kDefaultLoadTimeout;
    bool indicatorShown_ = false;
    bool loadErrorShown_ = false;
    bool left_ = false;
    // Counts the first-page loads, so a late time-out of an earlier one is ignored.
    std::uint64_t loadCount_ = 0;
};
