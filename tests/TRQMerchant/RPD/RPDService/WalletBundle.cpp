#include "tests/TRQMerchant/RPD/RPDService/WalletBundle.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include "TRVCore/EnvironmentConfigurations/TRVEnvironmentConfiguration.h"
#include "platform/foundation/Bundle.h"

namespace testsupport {

void useBundlePointingAtWalletHost(const std::filesystem::path& folder, const std::string& hostAndPort) {
    const auto infoPath = folder / "Info.json";
    auto info = nlohmann::json::parse(std::ifstream(infoPath));
    info["SDKConfig"]["FENDRELWALLETHOST"] = hostAndPort;
    // The content host (remote-log uploads, say) on a loopback port nothing
    // listens on: its calls fail at once, where the bundle's own name would
    // be looked up by the system's resolver.
    info["SDKConfig"]["FENDRELHOST"] = "127.0.0.1:1";
    std::ofstream(infoPath, std::ios::trunc) << info.dump(2);
    auto bundle = platform::Bundle::atPath(folder);
    platform::Bundle::setLibraryBundle(bundle);
    TRVEnvironmentConfiguration::sharedInstance().setFrameworkBundle(bundle);
}

}  // namespace testsupport
