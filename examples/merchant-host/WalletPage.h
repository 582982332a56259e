// The shopper's side of a wallet page the library shows in its Safari view:
// followed in the in-app browser to the sandbox wallet, which sends the
// shopper back with a return URL that goes to the library, or closed with
// Done. Prints each step.
#pragma once

#include <memory>
#include <ostream>
#include <string>

namespace merchanthost {

class HostDelegate;

// Whether a wallet page is shown in the key window's Safari view.
bool walletPageShown();

// Follows the shown page (`closePage`: closes it instead), the browser
// trusting `trustedCA`; a page that sends the shopper nowhere, or a return
// URL the library does not take, ends `delegate`'s run as failed. Nothing
// when no page is shown. REQUIRES: the main thread.
void followShownWalletPage(std::ostream& out, const std::string& trustedCA, bool closePage,
                           const std::shared_ptr<HostDelegate>& delegate);

}  // namespace merchanthost
