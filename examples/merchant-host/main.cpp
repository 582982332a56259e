// A small merchant host: embeds the library the way a merchant app does.
// For now it loads the library's resource bundle and prints the environment
// configuration that the library reads from it.
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "TRVCore/EnvironmentConfigurations/TRVEnvironmentConfiguration.h"
#include "platform/foundation/Bundle.h"

namespace {

int usage() {
    std::cerr << "usage: merchant-host [--bundle PATH]\n";
    return 2;
}

void printField(std::string_view name, const std::optional<std::string>& value) {
    std::cout << "  " << name << ": " << value.value_or("(none)") << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    std::string bundlePath = TRQ_DEFAULT_BUNDLE_DIR;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--bundle" && i + 1 < argc) {
            bundlePath = argv[++i];
        } else {
            return usage();
        }
    }

    auto bundle = platform::Bundle::atPath(bundlePath);
    if (!bundle) {
        std::cerr << "merchant-host: no resource bundle at " << bundlePath << "\n";
        return 1;
    }
    platform::Bundle::setLibraryBundle(bundle);

    auto& environment = TRVEnvironmentConfiguration::sharedInstance();
    environment.setFrameworkBundle(bundle);

    std::cout << "Resource bundle: " << bundle->path().string() << "\n";
    std::cout << "Environment configuration:\n";
    printField("checkoutSDKVersion", environment.checkoutSDKVersion());
    printField("canonicalSDKVersion", environment.canonicalSDKVersion());
    printField("fendrelHost", environment.fendrelHost());
    printField("walletHost", environment.walletHost());
    printField("environment", environment.environment());
    printField("zbkCryptoCertificate", environment.zbkCryptoCertificate());
    std::cout << environment.description() << "\n";
    return environment.fendrelHost() ? EXIT_SUCCESS : EXIT_FAILURE;
}
