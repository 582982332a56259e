// The remote configuration's "settings"."defaults": whether the wallet is
// remembered by default.
//
// Thread safety: built on one thread, then only read; reads from any thread.
#pragma once

#include <memory>

#include <nlohmann/json.hpp>

class TRQRPDSettingsDefaults {
public:
    TRQRPDSettingsDefaults() = default;
    explicit TRQRPDSettingsDefaults(const nlohmann::json& dictionary);

    // The record of a JSON object; nullptr when `dictionary` is not one.
    static std::shared_ptr<TRQRPDSettingsDefaults> initWithDictionary(const nlohmann::json& dictionary);

    bool rememberWallet = false;
};
