// The build's environment, read from the "SDKConfig" dictionary of the
// library's bundle: SDK versions, the content host and the wallet host, the
// environment name and the wallet encryption certificate's name.
//
// Thread safety: every accessor may be called from any thread; a reload by
// setFrameworkBundle replaces all fields at once.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace platform {
class Bundle;
}

inline constexpr const char* kSDKConfig = "SDKConfig";
inline constexpr const char* kFENDRELWALLETHOST = "FENDRELWALLETHOST";
inline constexpr const char* kFENDRELHOST = "FENDRELHOST";
inline constexpr const char* kCHECKOUTSDK_VERSION = "CHECKOUTSDK_VERSION";
inline constexpr const char* kCANONICALSDK_VERSION = "CANONICALSDK_VERSION";
inline constexpr const char* kENVIRONMENT = "ENVIRONMENT";
inline constexpr const char* kZBKCRYPTOCERTIFICATE = "ZBK_CRYPTO_CERTIFICATE";

class TRVEnvironmentConfiguration {
public:
    static TRVEnvironmentConfiguration& sharedInstance();

    TRVEnvironmentConfiguration() = default;
    TRVEnvironmentConfiguration(const TRVEnvironmentConfiguration&) = delete;
    TRVEnvironmentConfiguration& operator=(const TRVEnvironmentConfiguration&) = delete;

    // Reads "SDKConfig" from the bundle's info dictionary and replaces every
    // field. A missing bundle, a missing dictionary or values of the wrong
    // type leave the affected fields empty.
    void setFrameworkBundle(const std::shared_ptr<const platform::Bundle>& bundle);

    // "https://" and the host; nothing when the key is absent.
    std::optional<std::string> walletHost() const;
    std::optional<std::string> fendrelHost() const;
    std::optional<std::string> checkoutSDKVersion() const;
    std::optional<std::string> canonicalSDKVersion() const;
    // Lower-cased.
    std::optional<std::string> environment() const;
    std::optional<std::string> zbkCryptoCertificate() const;

    nlohmann::json configDictionary() const;
    void setConfigDictionary(nlohmann::json dictionary);

    std::string description() const;

private:
    struct Fields {
        std::optional<std::string> walletHost;
        std::optional<std::string> fendrelHost;
        std::optional<std::string> checkoutSDKVersion;
        std::optional<std::string> canonicalSDKVersion;
        std::optional<std::string> environment;
        std::optional<std::string> zbkCryptoCertificate;
        nlohmann::json configDictionary;
    };

    mutable std::mutex mutex_;
    Fields fields_;
};
