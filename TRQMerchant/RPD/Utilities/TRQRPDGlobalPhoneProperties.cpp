/*
 * Fills a record from a JSON object through a table of two keys, one copied as text and one stored
 * inverted. Input that is not an object gives no record at all, while an object with neither key
 * gives one holding the defaults.
 */
#include "TRQMerchant/RPD/Utilities/TRQRPDGlobalPhoneProperties.h"

#include <array>

#include "TRQMerchant/RPD/Utilities/TRQRPDKeyRules.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDPropertyKeys.h"

namespace {

using Rule = TRQRPDKeyRule<TRQRPDGlobalPhoneProperties>;

const std::array<Rule, 2> kRules{{
    {kPhonePropertiesRegex, [](TRQRPDGlobalPhoneProperties& record,
                               const nlohmann::json& value) { record.regex = trqrpd::stringValue(value); }},
    {kPhonePropertiesLeadingZeroForDomestic,
     [](TRQRPDGlobalPhoneProperties& record, const nlohmann::json& value) {
         // The key allows a leading zero in domestic numbers; the record says
         // whether an international one may keep it, the opposite.
         if (auto allow = trqrpd::boolValue(value)) {
             // Sent true or 1, this stores false; sent false or 0, it stores true. A string or
             // other type skips the assignment, so the default false stays.
             record.allowLeadingZeroInternational = !*allow;
         }
     }},
}};

}  // namespace

TRQRPDGlobalPhoneProperties::TRQRPDGlobalPhoneProperties(const nlohmann::json& dictionary) {
    trqrpdFill<TRQRPDGlobalPhoneProperties>(*this, dictionary, kRules);
}

std::shared_ptr<TRQRPDGlobalPhoneProperties> TRQRPDGlobalPhoneProperties::initWithDictionary(
    const nlohmann::json& dictionary) {
    if (!dictionary.is_object()) {
        return nullptr;
    }
    return std::make_shared<TRQRPDGlobalPhoneProperties>(dictionary);
}
