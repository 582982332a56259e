// The "globalConfig" section of the remote configuration: the default phone,
// address and national-ID rules and the default express-pairing toggle that
// every country falls back to. Its feature flags are read from the raw JSON
// by the feature flags, not through this record.
//
// Thread safety: built on one thread, then only read (the SDK context shares
// it as a const record); reads from any thread.
#pragma once

#include <memory>

#include <nlohmann/json.hpp>

#include "TRQMerchant/RPD/Utilities/TRQRPDGlobalAddressProperties.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDGlobalNationalIDProperties.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDGlobalPhoneProperties.h"

class TRQRPDGlobalConfig {
public:
    TRQRPDGlobalConfig() = default;
    explicit TRQRPDGlobalConfig(const nlohmann::json& dictionary);

    // The record of a JSON object; nullptr when `dictionary` is not one.
    static std::shared_ptr<TRQRPDGlobalConfig> initWithDictionary(const nlohmann::json& dictionary);

    // Each nullptr when its block is absent or not an object.
    std::shared_ptr<const TRQRPDGlobalPhoneProperties> phoneProperties;
    std::shared_ptr<const TRQRPDGlobalAddressProperties> addressProperties;
    bool expressPairingToggleState = false;
    std::shared_ptr<const TRQRPDGlobalNationalIDProperties> nationalIDProperties;
};
