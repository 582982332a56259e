// The global phone-number rules of the remote configuration ("globalConfig".
// "phoneProperties"): the default for every country that gives none.
//
// Thread safety: built on one thread, then only read; reads from any thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class TRQRPDGlobalPhoneProperties {
public:
    TRQRPDGlobalPhoneProperties() = default;
    explicit TRQRPDGlobalPhoneProperties(const nlohmann::json& dictionary);

    // The record of a JSON object; nullptr when `dictionary` is not one.
    static std::shared_ptr<TRQRPDGlobalPhoneProperties> initWithDictionary(const nlohmann::json& dictionary);

    std::optional<std::string> regex;
    // The opposite of "allowLeadingZero"; false when the key is absent.
    bool allowLeadingZeroInternational = false;
};
