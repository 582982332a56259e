#include "examples/merchant-host/MerchantHost.h"

#include <chrono>
#include <fstream>
#include <memory>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/net/Reachability.h"
#include "platform/security/Certificate.h"
#include "platform/security/ServerTrust.h"
#include "platform/ui/Window.h"
#include "sandbox/ContentHost.h"
#include "sandbox/PKI.h"
#include "TRQMerchant/Initialization/TRQConfiguration.h"
#include "TRQMerchant/TRQMerchant.h"
#include "TRVCore/EnvironmentConfigurations/TRVEnvironmentConfiguration.h"

namespace merchanthost {

namespace {

using namespace std::chrono_literals;

constexpr const char* kRemoteConfigurationPath = "fendrel-switch/mobilecheckout/ios/%@/environments_config.json";

// A temporary folder removed with the object.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& tag) {
        std::string pattern = (std::filesystem::temp_directory_path() / ("merchant-host-" + tag + "-XXXXXX")).string();
        if (char* made = ::mkdtemp(pattern.data())) {
            path_ = made;
        }
    }
    ~ScratchFolder() {
        std::error_code ec;
        if (!path_.empty()) {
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
        out << ": error " << error->domain() << " " << error->code() << " \"" << error->localizedDescription()
            << "\"";
    } else if (state == 3) {
        out << ": no error object";
    }
    out << std::endl;
}

// A copy of `bundle` whose content host is `hostAndPort`.
std::shared_ptr<platform::Bundle> bundlePointingAt(const std::filesystem::path& bundle,
                                                   const std::filesystem::path& copy,
                                                   const std::string& hostAndPort) {
    std::filesystem::copy(bundle, copy, std::filesystem::copy_options::recursive);
    const auto infoPath = copy / "Info.json";
    nlohmann::json info = nlohmann::json::parse(std::ifstream(infoPath), nullptr, false);
    if (!info.is_object()) {
        return nullptr;
    }
    info["SDKConfig"]["FENDRELHOST"] = hostAndPort;
    platform::writeFileAtomically(infoPath, info.dump(2));
    return platform::Bundle::atPath(copy);
}

}  // namespace

int run(const Options& options, std::ostream& out, std::ostream& err) {
    if (!platform::Bundle::atPath(options.bundle)) {
        err << "merchant-host: no resource bundle at " << options.bundle.string() << "\n";
        return 1;
    }

    ScratchFolder scratch("run");
    if (scratch.path().empty()) {
        err << "merchant-host: cannot make a temporary folder\n";
        return 1;
    }
    platform::Sandbox::setRoot(options.sandboxRoot ? *options.sandboxRoot : scratch.path() / "sandbox");

    // The sandbox content host, unless another host was named.
    std::unique_ptr<sandbox::ContentHost> contentHost;
    std::string sandboxCA;
    std::string hostAndPort;
    if (options.host) {
        hostAndPort = *options.host;
    } else {
        const auto fixtures = scratch.path() / "content";
        std::filesystem::copy(sandbox::ContentHost::defaultFixturesFolder(), fixtures,
                              std::filesystem::copy_options::recursive);
        const auto pki = sandbox::PKI::generate();
        sandboxCA = pki.rootCA().pem;
        contentHost = std::make_unique<sandbox::ContentHost>(pki.serverCredentials(), fixtures);
        contentHost->setWebCheckoutOutcome(options.walletOutcome);
        hostAndPort = contentHost->hostAndPort();
        // Trust the sandbox's own CA, and only for the sandbox started here.
        platform::ServerTrust::setAdditionalSystemAnchors({platform::Certificate::fromDER(pki.rootCA().der)});
        // The sandbox is on loopback: the machine's own connectivity is beside the point.
        platform::FixedReachability::install(platform::NetworkStatus::reachableViaWiFi);
        out << "Sandbox content host: " << contentHost->baseURL() << std::endl;
    }

    auto bundle = bundlePointingAt(options.bundle, scratch.path() / "TRQMerchant.bundle", hostAndPort);
    if (!bundle) {
        err << "merchant-host: the bundle's Info.json is not readable\n";
        return 1;
    }
    platform::Bundle::setLibraryBundle(bundle);
    TRVEnvironmentConfiguration::sharedInstance().setFrameworkBundle(bundle);

    switch (options.failure) {
        case SandboxFailure::none:
            break;
        case SandboxFailure::offline:
            platform::FixedReachability::install(platform::NetworkStatus::notReachable);
            out << "Sandbox failure: the network is not reachable" << std::endl;
            break;
        case SandboxFailure::brokenConfig: {
            const auto version = TRVEnvironmentConfiguration::sharedInstance().checkoutSDKVersion().value_or("");
            std::string path = kRemoteConfigurationPath;
            path.replace(path.find("%@"), 2, version);
            const auto served = scratch.path() / "content" / path;
            platform::writeFileAtomically(served, "{\"globalConfig\": {\"phoneProperties\": ");
            out << "Sandbox failure: the remote configuration is malformed" << std::endl;
            break;
        }
    }
    if (options.host) {
        out << "Content host: " << TRVEnvironmentConfiguration::sharedInstance().fendrelHost().value_or("(none)")
            << std::endl;
    }

    auto configuration = std::make_shared<TRQConfiguration>();
    configuration->setMerchantName("Sandbox Merchant");
    configuration->setMerchantCountryCode("US");
    configuration->setLocale(platform::Locale("en_US"));
    // Pairing needs express checkout, which needs the merchant's user id.
    configuration->setExpressCheckoutEnabled(true);
    configuration->setMerchantUserId("sandbox-user-1");
    const CheckoutKind checkout = contentHost ? options.checkout : CheckoutKind::none;

    auto& mainLoop = platform::RunLoop::main();
    int exitCode = 1;
    bool finished = false;
    std::shared_ptr<platform::ui::Window> appWindow;
    // Ends the run a little later, so that the card-brand schema download
    // that runs beside start-up lands.
    const auto finish = [&](int code) {
        exitCode = code;
        finished = true;
        mainLoop.postAfter(300ms, [&] { mainLoop.stop(); });
    };
    WebCheckoutRun webCheckout(out, sandboxCA, options.closePage,
                               [&](bool responded) { finish(responded ? 0 : 1); });
    mainLoop.post([&] {
        // The app's own window, which the library's window goes above.
        appWindow = platform::ui::Window::create();
        appWindow->makeKeyAndVisible();
        out << "Initializing: merchant \"" << configuration->merchantName().value_or("") << "\", locale "
            << configuration->locale()->identifier() << ", express checkout "
            << (configuration->expressCheckoutEnabled() ? "on" : "off") << std::endl;
        TRQMerchant::initializeSDKWithConfiguration(
            configuration, [&](const nlohmann::json& status, std::optional<platform::Error> error) {
                printStatus(out, "[initialize]", status, error);
                const auto state = status.value("InitializeStateStatus", std::int64_t{0});
                if (state == 2 && checkout != CheckoutKind::none) {
                    mainLoop.post([&] { webCheckout.start(checkout); });
                } else if (state == 2 || state == 3) {
                    finish(state == 2 ? 0 : 1);
                }
            });
        if (options.secondInitialize) {
            TRQMerchant::initializeSDKWithConfiguration(
                configuration, [&](const nlohmann::json& status, std::optional<platform::Error> error) {
                    printStatus(out, "[second initialize]", status, error);
                });
        }
    });
    mainLoop.postAfter(30s, [&] {
        if (!finished) {
            err << "merchant-host: no end within 30 seconds\n";
            mainLoop.stop();
        }
    });
    mainLoop.run();
    return exitCode;
}

}  // namespace merchanthost
