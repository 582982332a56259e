/*
 * Runs one start-up of the library from set-up to exit status. run() prepares everything first: a
 * scratch folder, the sandbox servers with their certificates, a rewritten copy of the resource
 * bundle and the configuration. It then posts the initialization to the main run loop and blocks
 * there. The status callback decides what follows state 2: a shopper road, an express or web
 * checkout, or the end. Each of these reports through finish(), which records the exit code and
 * stops the loop; a timer stops it when nothing has ended in time.
 */
#include "MerchantHost.h"

#include "ExpressCheckoutRun.h"
#include "RoadRun.h"
#include "ScreenRecorder.h"
#include "ShopperAuthentication.h"

#include <chrono>
#include <fstream>
#include <memory>
#include <system_error>

#include <nlohmann/json.hpp>

#include "TRQMerchant/Initialization/TRQConfiguration.h"
#include "TRQMerchant/TRQMerchant.h"
#include "platform/auth/AuthenticationProvider.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Window.h"
#include "sandbox/ContentHost.h"
#include "sandbox/PKI.h"
#include "sandbox/WalletServer.h"

namespace merchanthost {

namespace {

using namespace std::chrono_literals;

// A temporary folder removed with the object.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& tag) {
        // mkdtemp replaces the six X characters in the string's own buffer with a unique ending
        // and creates the folder. When it fails, path_ stays empty, which run() takes as the sign
        // to give up.
        std::string pattern = (std::filesystem::temp_directory_path() / ("merchant-host-" + tag + "-XXXXXX")).string();
        if (char* made = ::mkdtemp(pattern.data())) {
            path_ = made;
        }
    }
    ~ScratchFolder() {
        std::error_code ec;
        if (!path_.empty()) {
            // The error_code form reports a failed removal in ec instead of throwing, since an
            // exception leaving a destructor ends the program.
            std::filesystem::remove_all(path_, ec);
        }
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

const char* stateName(std::int64_t state) {
    switch (state) {
        case 1:
            return "started";
        case 2:
            return "initialized";
        case 3:
            return "failed";
        default:
            return "unknown";
    }
}

void printStatus(std::ostream& out, const char* caller, const nlohmann::json& status,
                 const std::optional<platform::Error>& error) {
    const auto state = status.value("InitializeStateStatus", std::int64_t{0});
    out << caller << " state " << state << " (" << stateName(state) << ")";
    if (error) {
        out << ": error " << error->domain() << " " << error->code() << " \"" << error->localizedDescription() << "\"";
    } else if (state == 3) {
        out << ": no error object";
    }
    out << std::endl;
}

// Makes `copy` a copy of `bundle` whose content host is `hostAndPort` and
// whose wallet host, when given, `walletHostAndPort`; false when the bundle's
// Info.json is not readable.
bool copyBundlePointingAt(const std::filesystem::path& bundle, const std::filesystem::path& copy,
                          const std::string& hostAndPort, const std::optional<std::string>& walletHostAndPort) {
    std::filesystem::copy(bundle, copy, std::filesystem::copy_options::recursive);
    const auto infoPath = copy / "Info.json";
    // With exceptions switched off, a missing or malformed file gives a discarded value, which is
    // not an object and so is caught by the next check, as is valid JSON such as an array.
    nlohmann::json info = nlohmann::json::parse(std::ifstream(infoPath), nullptr, false);
    if (!info.is_object()) {
        return false;
    }
    // Indexing adds SDKConfig or the host key when the file lacks them, and leaves the other
    // settings alone.
    info["SDKConfig"]["FENDRELHOST"] = hostAndPort;
    if (walletHostAndPort) {
        info["SDKConfig"]["FENDRELWALLETHOST"] = *walletHostAndPort;
    }
    return platform::writeFileAtomically(infoPath, info.dump(2));
}

}  // namespace

int run(const Options& options, std::ostream& out, std::ostream& err) {
    if (!std::filesystem::is_directory(options.bundle)) {
        err << "merchant-host: no resource bundle at " << options.bundle.string() << "\n";
        return 1;
    }

    // Declared before the servers, so it is destroyed after them: their files are still there
    // while they shut down.
    ScratchFolder scratch("run");
    if (scratch.path().empty()) {
        err << "merchant-host: cannot make a temporary folder\n";
        return 1;
    }
    // A root given in the options is kept after the run; the default one goes with the scratch
    // folder.
    platform::Sandbox::setRoot(options.sandboxRoot ? *options.sandboxRoot : scratch.path() / "sandbox");

    // The sandbox content host, unless another host was named.
    std::unique_ptr<sandbox::ContentHost> contentHost;
    // Stays null when another host is named, as contentHost and pki stay empty; the later steps
    // test these to decide whether sandbox-only work applies.
    std::unique_ptr<sandbox::WalletServer> walletServer;
    std::optional<sandbox::PKI> pki;
    std::string sandboxCA;
    std::string hostAndPort;
    if (options.host) {
        hostAndPort = *options.host;
    } else {
        const auto fixtures = scratch.path() / "content";
        std::filesystem::copy(sandbox::ContentHost::defaultFixturesFolder(), fixtures,
                              std::filesystem::copy_options::recursive);
        pki = sandbox::PKI::generate();
        sandboxCA = pki->caPEM();
        contentHost = std::make_unique<sandbox::ContentHost>(pki->serverCredentials(), fixtures);
        contentHost->setWebCheckoutOutcome(options.walletOutcome);
        // The sandbox wallet server answers the express checkout's calls.
        walletServer = std::make_unique<sandbox::WalletServer>(pki->serverCredentials(), pki->walletEncryption());
        hostAndPort = contentHost->hostAndPort();
        // Trust the sandbox's own CA the way the system adds a root: as the
        // certificate file read at the first trust evaluation (the system's
        // hashed certificate folder still holds the usual roots).
        const auto caFile = scratch.path() / "sandbox-ca.pem";
        if (!platform::writeFileAtomically(caFile, sandboxCA) || ::setenv("SSL_CERT_FILE", caFile.c_str(), 1) != 0) {
            err << "merchant-host: cannot install the sandbox's CA\n";
            return 1;
        }
        // The sandbox is on loopback: the machine's own connectivity is beside the point.
        platform::FixedReachability::install(platform::NetworkStatus::reachableViaWiFi);
        out << "Sandbox content host: " << contentHost->baseURL() << std::endl;
        out << "Sandbox wallet server: " << walletServer->baseURL() << std::endl;
    }

    const auto bundle = scratch.path() / "TRQMerchant.bundle";
    // With another host this is empty and the bundle's own wallet host stays in force.
    const auto walletHost = walletServer ? std::optional(walletServer->hostAndPort()) : std::nullopt;
    // The order matters: the library is given the path only after the copy has been rewritten.
    if (!copyBundlePointingAt(options.bundle, bundle, hostAndPort, walletHost) ||
        !TRQMerchant::setResourceBundlePath(bundle)) {
        err << "merchant-host: the bundle's Info.json is not readable\n";
        return 1;
    }
    if (pki) {
        // The wallet calls pin the resource bundle's certificates: the
        // sandbox wallet server's certificate is the one to pin.
        sandbox::PKI::writeCertificateFile(bundle / "TRQRPDResources.bundle", "sandbox-wallet", pki->server());
    }

    switch (options.failure) {
        case SandboxFailure::none:
            break;
        case SandboxFailure::offline:
            // Replaces the Wi-Fi state installed with the sandbox above; set earlier, it would be
            // overwritten by it.
            platform::FixedReachability::install(platform::NetworkStatus::notReachable);
            out << "Sandbox failure: the network is not reachable" << std::endl;
            break;
        case SandboxFailure::brokenConfig:
            if (contentHost) {
                contentHost->breakRemoteConfiguration();
                out << "Sandbox failure: the remote configuration is malformed" << std::endl;
            }
            break;
    }
    if (options.host) {
        out << "Content host: " << hostAndPort << std::endl;
    }

    auto configuration = std::make_shared<TRQConfiguration>();
    configuration->setMerchantName("Sandbox Merchant");
    configuration->setMerchantCountryCode("US");
    configuration->setLocale(platform::Locale("en_US"));
    // Pairing needs express checkout, which needs the merchant's user id.
    // The shopper roads are a merchant's without it: with it the wallet
    // enrols no biometrics.
    const Road* road = options.road && walletServer ? findRoad(*options.road) : nullptr;
    configuration->setExpressCheckoutEnabled(road == nullptr);
    configuration->setMerchantUserId("sandbox-user-1");
    // Against another host the checkout is dropped, and reaching state 2 alone ends the run with
    // 0.
    const CheckoutKind checkout = contentHost ? options.checkout : CheckoutKind::none;
    // The device's biometric prompt, answered by the shopper's script.
    const auto authentication = std::make_shared<ShopperAuthentication>();
    if (road) {
        platform::AuthenticationProvider::setCurrent(authentication);
    }

    std::shared_ptr<ScreenRecorder> screens;
    if (options.screenshots && !(screens = ScreenRecorder::create(*options.screenshots, out, err))) {
        return 1;
    }

    auto& mainLoop = platform::RunLoop::main();
    int exitCode = 1;
    bool finished = false;
    std::shared_ptr<platform::ui::Window> appWindow;
    // Ends the run a little later, so that the card-brand schema download
    // that runs beside start-up lands.
    const auto finish = [&](int code) {
        // The code is stored at once but the loop stops 300 ms later. With a 30 second limit, an
        // end at 29.9 seconds stops the loop at 30.2; the timer firing in between sees finished
        // set and reports nothing.
        exitCode = code;
        finished = true;
        mainLoop.postAfter(300ms, [&] { mainLoop.stop(); });
    };
    // Both checkout runs are built whether or not one is wanted; the status callback starts the
    // one that fits. They come after finish because their callbacks refer to it.
    WebCheckoutRun webCheckout(out, sandboxCA, options.closePage, [&](bool responded) { finish(responded ? 0 : 1); });
    ExpressCheckoutRun expressCheckout(out, sandboxCA, options.closePage, [&](bool chosen) { finish(chosen ? 0 : 1); });
    std::optional<RoadRun> shopperRoad;
    if (road) {
        shopperRoad.emplace(out, *walletServer, authentication, sandboxCA,
                            [&](bool reached) { finish(reached ? 0 : 1); });
    }
    // Runs only once mainLoop.run() below is turning, so the window and the initialization start
    // from inside the loop, as in an app.
    mainLoop.post([&] {
        // The app's own window, which the library's window goes above.
        appWindow = platform::ui::Window::create();
        appWindow->makeKeyAndVisible();
        if (screens) {
            screens->start();
        }
        out << "Initializing: merchant \"" << configuration->merchantName().value_or("") << "\", locale "
            << configuration->locale()->identifier() << ", express checkout "
            << (configuration->expressCheckoutEnabled() ? "on" : "off") << std::endl;
        TRQMerchant::initializeSDKWithConfiguration(
            configuration, [&](const nlohmann::json& status, std::optional<platform::Error> error) {
                printStatus(out, "[initialize]", status, error);
                const auto state = status.value("InitializeStateStatus", std::int64_t{0});
                // A road takes precedence over a checkout. State 1 matches no branch and is only
                // printed, so the run waits for a further status; state 3 falls to the last branch
                // and ends it with 1.
                if (state == 2 && shopperRoad) {
                    // Posted rather than called, so the road starts on the main loop after this
                    // callback has returned.
                    mainLoop.post([&] { shopperRoad->start(*road); });
                } else if (state == 2 && (checkout == CheckoutKind::express || checkout == CheckoutKind::button)) {
                    mainLoop.post([&] { expressCheckout.start(checkout); });
                } else if (state == 2 && checkout != CheckoutKind::none) {
                    mainLoop.post([&] { webCheckout.start(checkout); });
                } else if (state == 2 || state == 3) {
                    finish(state == 2 ? 0 : 1);
                }
            });
        if (options.secondInitialize) {
            // This callback only prints: the outcome of the second call neither starts a checkout
            // nor ends the run.
            TRQMerchant::initializeSDKWithConfiguration(
                configuration, [&](const nlohmann::json& status, std::optional<platform::Error> error) {
                    printStatus(out, "[second initialize]", status, error);
                });
        }
    });
    // A returning shopper's road plays an earlier visit first.
    const auto patience = road ? 90s : 30s;
    // Leaves exitCode at its initial 1, so running out of time counts as a failure.
    mainLoop.postAfter(patience, [&] {
        if (!finished) {
            err << "merchant-host: no end within " << patience.count() << " seconds\n";
            mainLoop.stop();
        }
    });
    mainLoop.run();
    // Destroyed before the provider it works with is cleared; this also stops the script player.
    shopperRoad.reset();
    if (road) {
        platform::AuthenticationProvider::setCurrent(nullptr);
    }
    if (screens) {
        screens->stop();
        out << "Screenshots: " << screens->picturesWritten() << " in " << screens->folder().string() << std::endl;
    }
    return exitCode;
}

}  // namespace merchanthost
