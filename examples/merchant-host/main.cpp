// A small merchant host: embeds the library the way a merchant app does,
// initializes it against the sandbox content host (or another host) and then
// runs a web or express checkout against the sandbox, or a road a scripted
// shopper plays on the express screens, printing each state, step, screen
// and error. Exits 0 after state 2 and a checkout response (for the express
// checkouts: the express checkout's choice; for a shopper road: its
// documented end), 1 otherwise.
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>

#include "MerchantHost.h"
#include "ShopperRoads.h"

namespace {

// Takes the stream because `--help` prints to standard output, while a bad command line prints the
// same text to standard error.
void printUsage(std::ostream& out) {
    out << "usage: merchant-host [--bundle PATH] [--host HOST[:PORT]] [--sandbox-failure offline|broken-config]\n"
           "                     [--second-initialize] [--sandbox-root PATH]\n"
           "                     [--checkout none|pairing|pairing-with-checkout|express|button]\n"
           "                     [--wallet-outcome success|cancel|failure|error] [--close-page]\n"
           "                     [--road NAME] [--screenshots DIR] [--help]\n"
           "  --bundle PATH            the library's resource bundle (default: the build's copy)\n"
           "  --host HOST[:PORT]       use another content host; no sandbox is started and no checkout runs\n"
           "  --sandbox-failure KIND   offline: the network is not reachable;\n"
           "                           broken-config: the sandbox serves a malformed remote configuration\n"
           "  --second-initialize      call initialize again while the first start-up runs\n"
           "  --sandbox-root PATH      the app sandbox's folder (default: a temporary one)\n"
           "  --checkout KIND          the checkout after initialization (default: pairing-with-checkout);\n"
           "                           express: with the stored payment method, button: a tap on the wallet\n"
           "                           button; both print the express checkout's choice\n"
           "  --wallet-outcome KIND    how the sandbox wallet ends it (default: success)\n"
           "  --close-page             the shopper closes the wallet page instead\n"
           "  --screenshots DIR        write a PNG of each screen the run reaches into DIR,\n"
           "                           numbered in order and named after the screen (NN-Name.png)\n"
           "  --road NAME              a scripted shopper plays a road instead of the checkout:\n";
    for (const auto& road : merchanthost::shopperRoads()) {
        // The same test guards `--road` in main, so a road left out of this list is refused there
        // as well.
        if (merchanthost::isListed(road)) {
            // Pads the flag to 22 characters: one of 10 gets 12 spaces, so with the indent of four
            // the description starts 26 characters in. A flag of 22 or more gets a single space,
            // which also keeps the unsigned subtraction from wrapping around.
            out << "    " << road.flag << std::string(road.flag.size() < 22 ? 22 - road.flag.size() : 1, ' ')
                << road.description << "\n";
        }
    }
}

// The value a keyword option names; false when it names none.
template <typename T, std::size_t N>
bool pick(std::string_view word, const std::pair<std::string_view, T> (&table)[N], T& value) {
    for (const auto& [name, named] : table) {
        if (word == name) {
            value = named;
            return true;
        }
    }
    return false;
}

// The words here are what the parser accepts, while the usage text spells them out separately, so
// a new kind has to be added in both places.
constexpr std::pair<std::string_view, merchanthost::CheckoutKind> kCheckoutKinds[] = {
    {"none", merchanthost::CheckoutKind::none},
    {"pairing", merchanthost::CheckoutKind::pairing},
    {"pairing-with-checkout", merchanthost::CheckoutKind::pairingWithCheckout},
    {"express", merchanthost::CheckoutKind::express},
    {"button", merchanthost::CheckoutKind::button},
};
constexpr std::pair<std::string_view, sandbox::WebCheckoutOutcome> kWalletOutcomes[] = {
    {"success", sandbox::WebCheckoutOutcome::success},
    {"cancel", sandbox::WebCheckoutOutcome::cancel},
    {"failure", sandbox::WebCheckoutOutcome::failure},
    {"error", sandbox::WebCheckoutOutcome::error},
};
constexpr std::pair<std::string_view, merchanthost::SandboxFailure> kSandboxFailures[] = {
    {"offline", merchanthost::SandboxFailure::offline},
    {"broken-config", merchanthost::SandboxFailure::brokenConfig},
};

}  // namespace

int main(int argc, char** argv) {
    merchanthost::Options options;
    // Set before the arguments are read, so that `--bundle` can replace it.
    options.bundle = TRQ_DEFAULT_BUNDLE_DIR;
    // Options are read from left to right, and one that takes a value moves `i` past it with
    // `++i`. A repeated option overwrites its earlier value, so with `--checkout none --checkout
    // button` the button checkout stays.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // An option that needs a value but stands last fails its own branch and falls through to
        // the final else: `merchant-host --bundle` prints the usage and exits with 2.
        const bool hasValue = i + 1 < argc;
        // Returns at once, so the arguments after it are not looked at; a bad argument before it
        // has already ended the program with 2.
        if (arg == "--help" || arg == "-h") {
            printUsage(std::cout);
            return EXIT_SUCCESS;
        } else if (arg == "--bundle" && hasValue) {
            options.bundle = argv[++i];
        } else if (arg == "--host" && hasValue) {
            options.host = argv[++i];
        } else if (arg == "--sandbox-root" && hasValue) {
            options.sandboxRoot = argv[++i];
        } else if (arg == "--second-initialize") {
            options.secondInitialize = true;
        } else if (arg == "--close-page") {
            options.closePage = true;
        } else if (arg == "--screenshots" && hasValue) {
            options.screenshots = argv[++i];
        } else if (arg == "--road" && hasValue) {
            const auto* road = merchanthost::findRoad(argv[++i]);
            // An unknown name gives a null road, which has to be tested before the dereference. A
            // road that exists but is not listed gets the same answer as an unknown one.
            if (!road || !merchanthost::isListed(*road)) {
                printUsage(std::cerr);
                return 2;
            }
            // The road's own flag is kept rather than the pointer, so the options carry plain
            // text.
            options.road = std::string(road->flag);
        } else if (arg == "--checkout" && hasValue) {
            // The word is read and stepped over even when it names no kind, but then the program
            // ends here, so a half-read command line never reaches the run.
            if (!pick(argv[++i], kCheckoutKinds, options.checkout)) {
                printUsage(std::cerr);
                return 2;
            }
        } else if (arg == "--wallet-outcome" && hasValue) {
            if (!pick(argv[++i], kWalletOutcomes, options.walletOutcome)) {
                printUsage(std::cerr);
                return 2;
            }
        } else if (arg == "--sandbox-failure" && hasValue) {
            if (!pick(argv[++i], kSandboxFailures, options.failure)) {
                printUsage(std::cerr);
                return 2;
            }
        } else {
            printUsage(std::cerr);
            return 2;
        }
    }
    // Checked after the loop, since the two options may come in either order. The offline failure
    // passes with `--host`, because only the broken configuration has to be served by the sandbox.
    if (options.host && options.failure == merchanthost::SandboxFailure::brokenConfig) {
        std::cerr << "merchant-host: --sandbox-failure broken-config needs the sandbox (no --host)\n";
        return 2;
    }
    // A road is refused whatever its name, as another host means no sandbox is started.
    if (options.host && options.road) {
        std::cerr << "merchant-host: --road needs the sandbox (no --host)\n";
        return 2;
    }
    // The run's result becomes the exit status; the 2 returned above marks a command line that was
    // refused before anything ran.
    return merchanthost::run(options, std::cout, std::cerr);
}
