/*
 * Keeps a set of settings read from one section of a bundle's info dictionary. setFrameworkBundle
 * derives and replaces the whole set, and the getters hand out copies made under the mutex that
 * guards it. Two getter calls in a row can still come from different sets if a new bundle is set
 * between them.
 */
#include "TRVCore/EnvironmentConfigurations/TRVEnvironmentConfiguration.h"

#include <cstdio>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/Text.h"

namespace {

std::optional<std::string> withScheme(const std::optional<std::string>& host) {
    if (!host) {
        return std::nullopt;
    }
    return "https://" + *host;
}

std::optional<std::string> lowered(const std::optional<std::string>& value) {
    if (!value) {
        return std::nullopt;
    }
    return platform::text::lowercased(*value);
}

std::string orNull(const std::optional<std::string>& value) { return value.value_or("(null)"); }

}  // namespace

TRVEnvironmentConfiguration& TRVEnvironmentConfiguration::sharedInstance() {
    // Made on the first call and not deleted, so the reference stays usable even while other
    // static objects are being destroyed at exit.
    static auto* instance = new TRVEnvironmentConfiguration();
    return *instance;
}

void TRVEnvironmentConfiguration::setFrameworkBundle(const std::shared_ptr<const platform::Bundle>& bundle) {
    // Filled as a local and moved in whole at the end, so the lock is held just for the move and
    // no reader sees old and new values mixed. Starting from fresh fields also means that a null
    // bundle, or one where the section is not found, clears the earlier settings.
    Fields fields;
    const nlohmann::json* config = bundle ? platform::json::object(bundle->infoDictionary(), kSDKConfig) : nullptr;
    fields.configDictionary = config ? *config : nlohmann::json();
    if (config) {
        fields.checkoutSDKVersion = platform::json::string(*config, kCHECKOUTSDK_VERSION);
        fields.canonicalSDKVersion = platform::json::string(*config, kCANONICALSDK_VERSION);
        // An absent content host gives no host at all rather than a URL to a
        // host named after a missing value; callers report their own error.
        fields.fendrelHost = withScheme(platform::json::string(*config, kFENDRELHOST));
        fields.walletHost = withScheme(platform::json::string(*config, kFENDRELWALLETHOST));
        // Lower-cased, so callers must compare with lower-case text: "Sandbox" is kept as
        // "sandbox". configDictionary still has the original spelling.
        fields.environment = lowered(platform::json::string(*config, kENVIRONMENT));
        fields.zbkCryptoCertificate = lowered(platform::json::string(*config, kZBKCRYPTOCERTIFICATE));
    }
    std::lock_guard lock(mutex_);
    fields_ = std::move(fields);
}

std::optional<std::string> TRVEnvironmentConfiguration::walletHost() const {
    std::lock_guard lock(mutex_);
    return fields_.walletHost;
}

std::optional<std::string> TRVEnvironmentConfiguration::fendrelHost() const {
    std::lock_guard lock(mutex_);
    return fields_.fendrelHost;
}

std::optional<std::string> TRVEnvironmentConfiguration::checkoutSDKVersion() const {
    std::lock_guard lock(mutex_);
    return fields_.checkoutSDKVersion;
}

std::optional<std::string> TRVEnvironmentConfiguration::canonicalSDKVersion() const {
    std::lock_guard lock(mutex_);
    return fields_.canonicalSDKVersion;
}

std::optional<std::string> TRVEnvironmentConfiguration::environment() const {
    std::lock_guard lock(mutex_);
    return fields_.environment;
}

std::optional<std::string> TRVEnvironmentConfiguration::zbkCryptoCertificate() const {
    std::lock_guard lock(mutex_);
    return fields_.zbkCryptoCertificate;
}

nlohmann::json TRVEnvironmentConfiguration::configDictionary() const {
    std::lock_guard lock(mutex_);
    return fields_.configDictionary;
}

void TRVEnvironmentConfiguration::setConfigDictionary(nlohmann::json dictionary) {
    std::lock_guard lock(mutex_);
    // Only the raw dictionary changes. Hosts, versions, environment and certificate keep the
    // values derived by the last setFrameworkBundle.
    fields_.configDictionary = std::move(dictionary);
}

std::string TRVEnvironmentConfiguration::description() const {
    // Held for the whole text, so it describes one consistent set. The fields are read directly
    // because the getters would lock mutex_ again.
    std::lock_guard lock(mutex_);
    char address[32];
    // On 64-bit Linux a pointer prints as "0x" and at most 16 hex digits, 19 bytes with the
    // terminator, so the buffer has room to spare.
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return "<TRVEnvironmentConfiguration: " + std::string(address) +
           ", Checkout SDK Version: " + orNull(fields_.checkoutSDKVersion) +
           ", Canonical SDK Version: " + orNull(fields_.canonicalSDKVersion) +
           ", Fendrel Host: " + orNull(fields_.fendrelHost) + ", Wallet Host: " + orNull(fields_.walletHost) +
           ", Environment: " + orNull(fields_.environment) +
           ", ZBK CryptoCertificate: " + orNull(fields_.zbkCryptoCertificate);
}
