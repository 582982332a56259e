// The merchant host's work, apart from argument parsing: it embeds the
// library the way a merchant app does (a configuration, a status callback,
// the main run loop), starts the sandbox content host and wallet server on
// loopback unless another host is given, initializes, and prints each state
// and error; then, against the sandbox, it runs a web checkout
// (WebCheckoutRun.h), an express one (ExpressCheckoutRun.h) or a road a
// scripted shopper plays (RoadRun.h).
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "WebCheckoutRun.h"
#include "sandbox/ContentHost.h"

namespace merchanthost {

enum class SandboxFailure { none, offline, brokenConfig };

struct Options {
    std::filesystem::path bundle;
    // Another content host ("host[:port]"); no sandbox is started and only
    // the system's roots are trusted.
    std::optional<std::string> host;
    SandboxFailure failure = SandboxFailure::none;
    // Calls initialize a second time while the first start-up runs.
    bool secondInitialize = false;
    // The app sandbox root; a temporary folder when none.
    std::optional<std::filesystem::path> sandboxRoot;
    // The checkout after initialization (sandbox only).
    CheckoutKind checkout = CheckoutKind::pairingWithCheckout;
    // How the sandbox wallet ends it.
    sandbox::WebCheckoutOutcome walletOutcome = sandbox::WebCheckoutOutcome::success;
    // The shopper closes the wallet page instead.
    bool closePage = false;
    // Where a picture of each screen the road reaches goes; none when
    // absent (ScreenRecorder.h).
    std::optional<std::filesystem::path> screenshots;
    // The shopper road to play instead of a checkout (ShopperRoads.h), by
    // its flag; none when absent.
    std::optional<std::string> road;
};

// Runs one start-up, then the web checkout when one is asked for and the
// sandbox runs, printing to `out` and problems to `err`. Answers the exit
// status: 0 after state 2 and, with a checkout, a checkout response; 1
// otherwise.
int run(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace merchanthost
