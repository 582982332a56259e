// The "settings" section of the remote configuration: pairing and
// remember-wallet settings. The SDK context keeps the record; nothing in the
// library reads it yet.
//
// Thread safety: built on one thread, then only read (the SDK context shares
// it as a const record); reads from any thread.
#pragma once

#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "TRQMerchant/RPD/Utilities/TRQRPDSettingsDefaults.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDSettingsLocales.h"

inline constexpr const char* kInitPairingRequired = "isInitializePairingRequired";
inline constexpr const char* kGlobalSettingsLocale = "locales";
inline constexpr const char* kGlobalSettingsDefault = "defaults";

class TRQRPDSettings {
public:
    TRQRPDSettings() = default;
    explicit TRQRPDSettings(const nlohmann::json& dictionary);

    // The record of a JSON object; nullptr when `dictionary` is not one.
    static std::shared_ptr<TRQRPDSettings> initWithDictionary(const nlohmann::json& dictionary);

    // One record per object element of `array`, in order; equal elements give
    // separate records. Anything but an array gives none.
    static std::vector<std::shared_ptr<const TRQRPDSettingsLocales>> availableLocalsFromArray(
        const nlohmann::json& array);

    bool isInitPairingRequired = false;
    std::vector<std::shared_ptr<const TRQRPDSettingsLocales>> globalSettingsLocales;
    // nullptr when "defaults" is absent or not an object.
    std::shared_ptr<const TRQRPDSettingsDefaults> globalSettingsDefaults;
};
