// Test bundles that talk to the sandbox wallet server.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// Points the bundle copy at `folder` to the wallet host `hostAndPort`
// ("127.0.0.1:<port>", its "FENDRELWALLETHOST"; its content host
// "FENDRELHOST" to a closed loopback port, so that nothing leaves
// loopback) and installs a new bundle
// object of it as the library bundle and the environment's framework
// bundle (a bundle object keeps the dictionary it read first).
void useBundlePointingAtWalletHost(const std::filesystem::path& folder, const std::string& hostAndPort);

}  // namespace testsupport
