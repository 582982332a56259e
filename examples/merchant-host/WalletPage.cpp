/*
 * Plays the shopper on the page found under the key window: either taps Done, or opens the page's
 * URL in a sandbox browser and passes the resulting return URL to the library together with the
 * delegate. The page is looked up afresh on each call. Only the roads on which no return URL
 * reaches the library, or the library refuses it, end the delegate from here.
 */
#include "WalletPage.h"

#include "HostDelegate.h"
#include "ScreenRecorder.h"
#include "TRQMerchant/TRQMerchant.h"
#include "platform/foundation/URL.h"
#include "platform/ui/Application.h"
#include "platform/ui/SafariViewController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "sandbox/WalletBrowser.h"

namespace merchanthost {

namespace {

// The page the library presented in its Safari view, in the window it made
// key to show it.
std::shared_ptr<platform::ui::SafariViewController> shownPage() {
    const auto window = platform::ui::Application::shared().keyWindow();
    const auto root = window ? window->rootViewController() : nullptr;
    // Casting null yields null, so a missing window, a missing root, nothing presented and a
    // presented controller of another type all come out as "no page".
    return std::dynamic_pointer_cast<platform::ui::SafariViewController>(root ? root->presentedViewController()
                                                                              : nullptr);
}

}  // namespace

bool walletPageShown() { return shownPage() != nullptr; }

void followShownWalletPage(std::ostream& out, const std::string& trustedCA, bool closePage,
                           const std::shared_ptr<HostDelegate>& delegate) {
    const auto page = shownPage();
    if (!page) {
        return;  // refused before any page: the delegate has heard why
    }
    out << "[checkout] wallet page: " << page->url().absoluteString() << std::endl;
    ScreenRecorder::lookNow();
    if (closePage) {
        out << "[checkout] the shopper closes the page" << std::endl;
        // This branch returns without ending the delegate, unlike the failures below.
        page->tapDone();
        return;
    }
    sandbox::WalletBrowser browser(trustedCA);
    const auto returnURL = browser.open(page->url().absoluteString());
    if (!returnURL) {
        out << "[checkout] the wallet page answered " << browser.lastStatus() << " without sending the shopper back"
            << std::endl;
        delegate->end(false);
        return;
    }
    out << "[checkout] return URL: " << *returnURL << std::endl;
    const bool walletsURL = TRQMerchant::handleFendrelResponse(platform::URL::fromString(*returnURL), delegate);
    out << "[checkout] the library " << (walletsURL ? "takes" : "does not take") << " the return URL" << std::endl;
    // Without this the run would get no end from here after a refused URL.
    if (!walletsURL) {
        delegate->end(false);
    }
}

}  // namespace merchanthost
