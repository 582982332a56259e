/*
 * Reads three optional rules from a JSON object through a key table and can write them back under
 * the same keys. The two directions fit together: a text without a value is written as null, and a
 * null runs no rule when read again, so it stays without a value.
 */
#include "TRQMerchant/RPD/Utilities/TRQRPDGlobalNationalIDProperties.h"

#include <array>

#include "TRQMerchant/RPD/Utilities/TRQRPDKeyRules.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDPropertyKeys.h"

namespace {

using Rule = TRQRPDKeyRule<TRQRPDGlobalNationalIDProperties>;

const std::array<Rule, 3> kRules{{
    {kNationalIDPropertiesIsNationalIDRequired,
     [](TRQRPDGlobalNationalIDProperties& record, const nlohmann::json& value) {
         record.isNationalIDRequired = trqrpd::boolValue(value).value_or(false);
     }},
    {kNationalIDPropertiesNationalIDRegex,
     [](TRQRPDGlobalNationalIDProperties& record, const nlohmann::json& value) {
         // A value that is not a string clears the field instead of failing the whole record.
         record.nationalIDRegex = trqrpd::stringValue(value);
     }},
    {kNationalIDPropertiesNationalIDFormat,
     [](TRQRPDGlobalNationalIDProperties& record, const nlohmann::json& value) {
         record.nationalIDFormat = trqrpd::stringValue(value);
     }},
}};

}  // namespace

TRQRPDGlobalNationalIDProperties::TRQRPDGlobalNationalIDProperties(const nlohmann::json& dictionary) {
    trqrpdFill<TRQRPDGlobalNationalIDProperties>(*this, dictionary, kRules);
}

std::shared_ptr<TRQRPDGlobalNationalIDProperties> TRQRPDGlobalNationalIDProperties::initWithDictionary(
    const nlohmann::json& dictionary) {
    if (!dictionary.is_object()) {
        return nullptr;
    }
    return std::make_shared<TRQRPDGlobalNationalIDProperties>(dictionary);
}

nlohmann::json TRQRPDGlobalNationalIDProperties::dictionaryRepresentation() const {
    // The flag is written even when it is only the default false. A country record built from this
    // form therefore counts the flag as given and stops following the global one, while a null
    // regex or format still falls back.
    return nlohmann::json{
        {kNationalIDPropertiesIsNationalIDRequired, isNationalIDRequired},
        {kNationalIDPropertiesNationalIDRegex, trqrpd::valueOrNull(nationalIDRegex)},
        {kNationalIDPropertiesNationalIDFormat, trqrpd::valueOrNull(nationalIDFormat)},
    };
}
