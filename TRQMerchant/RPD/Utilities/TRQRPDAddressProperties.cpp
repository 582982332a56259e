/*
 * Reads a country's address rules from JSON and fills the gaps from the global configuration. The
 * constructor passes the values through kRules to the setters, and the getters hand keptOrGlobal()
 * a function that looks up the global value.
 */
#include "TRQMerchant/RPD/Utilities/TRQRPDAddressProperties.h"

#include <array>

#include "TRQMerchant/RPD/Utilities/TRQRPDGlobalConfig.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDGlobalFallback.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDKeyRules.h"

namespace {

using Rule = TRQRPDKeyRule<TRQRPDAddressProperties>;

// A further property needs an entry here and a larger array size.
const std::array<Rule, 2> kRules{{
    {kAddressPropertiesIsPostalCodeRequired,
     [](TRQRPDAddressProperties& record, const nlohmann::json& value) {
         record.setIsPostalCodeRequired(trqrpd::boolValue(value));
     }},
    {kAddressPropertiesPostalCodeRegex,
     [](TRQRPDAddressProperties& record, const nlohmann::json& value) {
         record.setPostalCodeRegex(trqrpd::stringValue(value));
     }},
}};

// Null both without a global configuration and with one that has no address record, so callers
// need a single test.
std::shared_ptr<const TRQRPDGlobalAddressProperties> globalAddress() {
    auto global = trqrpd::currentGlobalConfig();
    return global ? global->addressProperties : nullptr;
}

}  // namespace

TRQRPDAddressProperties::TRQRPDAddressProperties(const nlohmann::json& dictionary) {
    trqrpdFill<TRQRPDAddressProperties>(*this, dictionary, kRules);
}

std::shared_ptr<TRQRPDAddressProperties> TRQRPDAddressProperties::initWithDictionary(const nlohmann::json& dictionary) {
    // An array or a JSON null gives no record, while an empty object gives one.
    if (!dictionary.is_object()) {
        return nullptr;
    }
    return std::make_shared<TRQRPDAddressProperties>(dictionary);
}

std::optional<bool> TRQRPDAddressProperties::isPostalCodeRequired() {
    return trqrpd::keptOrGlobal(isPostalCodeRequired_, []() -> std::optional<bool> {
        const auto global = globalAddress();
        // The wrapping keeps "false" apart from "unknown": a global flag of false is answered as
        // false, a missing global record as empty.
        return global ? std::optional<bool>(global->isPostalCodeRequired) : std::nullopt;
    });
}

void TRQRPDAddressProperties::setIsPostalCodeRequired(std::optional<bool> required) {
    isPostalCodeRequired_.set(required);
}

std::optional<std::string> TRQRPDAddressProperties::postalCodeRegex() {
    return trqrpd::keptOrGlobal(postalCodeRegex_, [] {
        // The local pointer keeps the global record alive while the pattern is copied out of it.
        const auto global = globalAddress();
        return global ? global->postalCodeRegex : std::nullopt;
    });
}

void TRQRPDAddressProperties::setPostalCodeRegex(std::optional<std::string> regex) {
    postalCodeRegex_.set(std::move(regex));
}
