/*
 * Loads one document into a web view and brings the load to an end by success, failure or timeout,
 * with the shared activity indicator shown meanwhile. The view model has to be set before
 * viewDidLoad, because the set-up reads the address from it and starts the load at once. One flag
 * pairs each showing of the indicator with one hiding, another limits the screen to one error
 * alert, and a third lets it be left only once.
 */
#include "TRQMerchant/RPD/UserInterface/LegalContent/TRQRPDLegalContentVC.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "TRQMerchant/RPD/UserInterface/LegalContent/TRQRPDLegalContentConstants.h"
#include "TRQMerchant/SupportingComponents/ActivityIndicator/TRQActivityIndicator.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "TRVCore/Logger/RemoteLog.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/View.h"

namespace {

constexpr const char* kLogTag = "TRQRPDLegalContentVC";

std::string text(const char* key) { return TRQUtils::localizedStringForKey(key); }

bool isWebPage(const std::optional<platform::URL>& url) {
    if (!url) {
        return false;
    }
    std::string scheme = url->scheme();
    // Schemes are case-insensitive, so "HTTPS" passes as "https". The unsigned char parameter
    // matters: tolower is undefined for negative values other than EOF.
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme == "http" || scheme == "https";
}

}  // namespace

// The indicator is shared and outlives this screen, so one destroyed in mid-load must take it down
// or it would stay up.
TRQRPDLegalContentVC::~TRQRPDLegalContentVC() {
    if (indicatorShown_) {
        TRQActivityIndicator::sharedActivityIndicator()->hideActivityIndicator();
    }
}

bool TRQRPDLegalContentVC::setScreenParameter(const std::any& params) {
    return takeViewModel<TRQRPDLegalContentVM>(params, viewModel_);
}

void TRQRPDLegalContentVC::viewDidLoad() {
    TRQRPDAbstractVC::viewDidLoad();
    setupUIConfiguration();
}

void TRQRPDLegalContentVC::setupUIConfiguration() {
    TRQRPDAbstractVC::setupUIConfiguration();
    setBackButtonWithAction(&TRQRPDLegalContentVC::clickOnBackButton);
    setUpWKWebView();
    // Follows setUpWKWebView, which creates the web view; earlier there would be nothing to give
    // the identifier to.
    enableAccessibility();
}

void TRQRPDLegalContentVC::populateLocalizedStaticContents() {
    navigationItem()->setTitle(viewModel_ ? viewModel_->navigationTitleText() : std::string());
}

void TRQRPDLegalContentVC::enableAccessibility() {
    if (legalContentWebView_) {
        legalContentWebView_->setAccessibilityIdentifier(kTRQRPDAccessibilityIDLegalContentWebView);
    }
}

void TRQRPDLegalContentVC::setUpWKWebView() {
    const auto screenView = view();
    legalContentWebView_ = platform::ui::WebView::create(screenView->frame());
    legalContentWebView_->setNavigationDelegate(
        std::static_pointer_cast<platform::ui::WebNavigationDelegate>(sharedAs<TRQRPDLegalContentVC>()));
    legalContentWebView_->setFrame(screenView->frame());
    screenView->addSubview(legalContentWebView_);

    const auto url = viewModel_ ? viewModel_->url() : std::nullopt;
    if (!isWebPage(url)) {
        // Only web pages are shown here: no address, or a local or custom
        // one, gets the load-error alert.
        RemoteWarnLog(kLogTag, "load", "no http or https address for the document");
        loadDidFail();
        return;
    }
    // Shown before the load starts, so that the callback ending the load finds the flag set and
    // hides the indicator.
    showActivityIndicator();
    // Numbers this load for the timer below: a timer that captured 1 does nothing once the count
    // is 2.
    const auto load = ++loadCount_;
    // An absent address has already been turned away by isWebPage, so url holds a value here.
    legalContentWebView_->load(platform::ui::WebRequest(*url));
    // Held weakly, as a strong pointer would keep a closed screen alive until the timeout.
    std::weak_ptr<TRQRPDLegalContentVC> weak = sharedAs<TRQRPDLegalContentVC>();
    platform::dispatchAfter(loadTimeout_, platform::DispatchQueue::main(), [weak, load] {
        const auto screen = weak.lock();
        // An indicator that is still shown means the load has neither finished nor failed and the
        // screen has not been left.
        if (!screen || screen->loadCount_ != load || !screen->indicatorShown_) {
            return;
        }
        RemoteWarnLog(kLogTag, "load", "the document did not finish loading in time");
        screen->legalContentWebView_->stopLoading();
        screen->hideActivityIndicator();
        screen->loadDidFail();
    });
}

void TRQRPDLegalContentVC::didFinishNavigation(platform::ui::WebView& /*webView*/,
                                               const platform::ui::WebNavigation& /*navigation*/) {
    hideActivityIndicator();
}

// Reports a failure before any content arrived, didFailNavigation one after that; both end the
// same way. Neither looks at which navigation failed, so a link followed from the document can
// raise the alert too.
void TRQRPDLegalContentVC::didFailProvisionalNavigation(platform::ui::WebView& /*webView*/,
                                                        const platform::ui::WebNavigation& /*navigation*/,
                                                        const platform::Error& /*error*/) {
    hideActivityIndicator();
    loadDidFail();
}

void TRQRPDLegalContentVC::didFailNavigation(platform::ui::WebView& /*webView*/,
                                             const platform::ui::WebNavigation& /*navigation*/,
                                             const platform::Error& /*error*/) {
    hideActivityIndicator();
    loadDidFail();
}

void TRQRPDLegalContentVC::clickOnBackButton() { leave(); }

void TRQRPDLegalContentVC::showActivityIndicator() {
    if (indicatorShown_) {
        return;
    }
    indicatorShown_ = true;
    TRQActivityIndicator::sharedActivityIndicator()->showActivityIndicator();
}

void TRQRPDLegalContentVC::hideActivityIndicator() {
    if (!indicatorShown_) {
        return;  // a page followed from a link showed none
    }
    indicatorShown_ = false;
    TRQActivityIndicator::sharedActivityIndicator()->hideActivityIndicator();
}

// The alert's button leaves the screen, so a failed load is not tried again. Both flags are
// needed: stopping a load can itself be reported as a failure, after a timeout or after leaving.
void TRQRPDLegalContentVC::loadDidFail() {
    if (left_ || loadErrorShown_) {
        return;
    }
    loadErrorShown_ = true;
    std::weak_ptr<TRQRPDLegalContentVC> weak = sharedAs<TRQRPDLegalContentVC>();
    showAlertWithMessage(
        text("trq_rpd_legalContent_load_error"), text("trq_rpd_alert_error_title"), text("trq_rpd_btn_alert_ok"),
        [weak] {
            if (const auto screen = weak.lock()) {
                screen->leave();
            }
        },
        std::string(), nullptr);
}

void TRQRPDLegalContentVC::leave() {
    if (left_) {
        return;  // a second back, or a late alert, would pop the caller's screen too
    }
    // Set before stopLoading, so that a failure reported for the stopped load raises no alert on a
    // screen being left.
    left_ = true;
    if (legalContentWebView_) {
        legalContentWebView_->stopLoading();
    }
    hideActivityIndicator();
    // With a view model the way back is its decision; the screen pops itself only when it has
    // none.
    if (viewModel_) {
        viewModel_->performBackAction();
    } else if (const auto navigation = navigationController()) {
        navigation->popViewController(true);
    }
}
