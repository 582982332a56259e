/*
 * Builds the postal code settings of an address from a JSON dictionary. The constructor passes the
 * rule table to trqrpdFill, and each rule pairs a key with the conversion that writes one field,
 * so a new field needs its own rule here.
 */
#include "TRQMerchant/RPD/Utilities/TRQRPDGlobalAddressProperties.h"

#include <array>

#include "TRQMerchant/RPD/Utilities/TRQRPDKeyRules.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDPropertyKeys.h"

namespace {

using Rule = TRQRPDKeyRule<TRQRPDGlobalAddressProperties>;

const std::array<Rule, 2> kRules{{
    {kAddressPropertiesIsPostalCodeRequired,
     [](TRQRPDGlobalAddressProperties& record, const nlohmann::json& value) {
         // A value that cannot be read as a boolean counts as not required.
         record.isPostalCodeRequired = trqrpd::boolValue(value).value_or(false);
     }},
    {kAddressPropertiesPostalCodeRegex,
     [](TRQRPDGlobalAddressProperties& record, const nlohmann::json& value) {
         record.postalCodeRegex = trqrpd::stringValue(value);
     }},
}};

}  // namespace

TRQRPDGlobalAddressProperties::TRQRPDGlobalAddressProperties(const nlohmann::json& dictionary) {
    trqrpdFill<TRQRPDGlobalAddressProperties>(*this, dictionary, kRules);
}

std::shared_ptr<TRQRPDGlobalAddressProperties> TRQRPDGlobalAddressProperties::initWithDictionary(
    const nlohmann::json& dictionary) {
    // An empty object still yields a record; only a non-object gives nullptr.
    if (!dictionary.is_object()) {
        return nullptr;
    }
    return std::make_shared<TRQRPDGlobalAddressProperties>(dictionary);
}
