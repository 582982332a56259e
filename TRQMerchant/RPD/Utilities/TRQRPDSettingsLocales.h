// One element of the remote configuration's "settings"."locales": whether the
// wallet is remembered by default in that locale.
//
// Thread safety: built on one thread, then only read; reads from any thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

inline constexpr const char* kGlobalSettingsLocaleKey = "locale";
inline constexpr const char* kGlobalSettingsRememberWallet = "rememberWallet";

class TRQRPDSettingsLocales {
public:
    TRQRPDSettingsLocales() = default;
    explicit TRQRPDSettingsLocales(const nlohmann::json& dictionary);

    // The record of a JSON object; nullptr when `dictionary` is not one.
    static std::shared_ptr<TRQRPDSettingsLocales> initWithDictionary(const nlohmann::json& dictionary);

    std::optional<std::string> locale;
    bool rememberWallet = false;
};
