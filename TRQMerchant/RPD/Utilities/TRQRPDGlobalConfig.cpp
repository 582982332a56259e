/*
 * Builds a record from a JSON object by walking a table that ties each key to a lambda storing its
 * value. Nested blocks are handed to their own classes, so a malformed block leaves just its own
 * pointer null and the rest is still read. A missing or null key runs no rule, and the member
 * keeps its in-class default.
 */
#include "TRQMerchant/RPD/Utilities/TRQRPDGlobalConfig.h"

#include <array>

#include "TRQMerchant/RPD/Utilities/TRQRPDKeyRules.h"

namespace {

constexpr const char* kGlobalConfigPhoneProperties = "phoneProperties";
constexpr const char* kGlobalConfigAddressProperties = "addressProperties";
constexpr const char* kGlobalConfigExpressPairingToggleState = "expressPairingToggleState";
constexpr const char* kGlobalConfigNationalIDProperties = "nationalIDProperties";

using Rule = TRQRPDKeyRule<TRQRPDGlobalConfig>;

const std::array<Rule, 4> kRules{{
    {kGlobalConfigPhoneProperties,
     [](TRQRPDGlobalConfig& record, const nlohmann::json& value) {
         record.phoneProperties = TRQRPDGlobalPhoneProperties::initWithDictionary(value);
     }},
    {kGlobalConfigAddressProperties,
     [](TRQRPDGlobalConfig& record, const nlohmann::json& value) {
         record.addressProperties = TRQRPDGlobalAddressProperties::initWithDictionary(value);
     }},
    {kGlobalConfigExpressPairingToggleState,
     [](TRQRPDGlobalConfig& record, const nlohmann::json& value) {
         // A value that is neither boolean nor number gives false, as a missing key does; 1 gives
         // true.
         record.expressPairingToggleState = trqrpd::boolValue(value).value_or(false);
     }},
    {kGlobalConfigNationalIDProperties,
     [](TRQRPDGlobalConfig& record, const nlohmann::json& value) {
         record.nationalIDProperties = TRQRPDGlobalNationalIDProperties::initWithDictionary(value);
     }},
}};

}  // namespace

TRQRPDGlobalConfig::TRQRPDGlobalConfig(const nlohmann::json& dictionary) {
    trqrpdFill<TRQRPDGlobalConfig>(*this, dictionary, kRules);
}

std::shared_ptr<TRQRPDGlobalConfig> TRQRPDGlobalConfig::initWithDictionary(const nlohmann::json& dictionary) {
    // The constructor accepts anything and would yield an all-default record, so this check is
    // what tells "no block" from "an empty block".
    if (!dictionary.is_object()) {
        return nullptr;
    }
    return std::make_shared<TRQRPDGlobalConfig>(dictionary);
}
