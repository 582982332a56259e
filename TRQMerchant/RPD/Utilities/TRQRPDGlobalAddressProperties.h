// The global address rules of the remote configuration ("globalConfig".
// "addressProperties"): the default for every country that gives none.
//
// Thread safety: built on one thread, then only read; reads from any thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class TRQRPDGlobalAddressProperties {
public:
    TRQRPDGlobalAddressProperties() = default;
    explicit TRQRPDGlobalAddressProperties(const nlohmann::json& dictionary);

    // The record of a JSON object; nullptr when `dictionary` is not one.
    static std::shared_ptr<TRQRPDGlobalAddressProperties> initWithDictionary(const nlohmann::json& dictionary);

    bool isPostalCodeRequired = false;
    std::optional<std::string> postalCodeRegex;
};
