/*
 * Fills a country's phone rules from JSON and answers reads from them, falling back to the
 * SDK-wide phone rules where the country gave none. Construction goes through a key table whose
 * entries call the public setters. The getters for the pattern and the leading-zero rule consult
 * globalPhone() when their own value is missing, while the country code is returned as stored.
 */
#include "TRQMerchant/RPD/Utilities/TRQRPDPhoneProperties.h"

#include <array>

#include "TRQMerchant/RPD/Utilities/TRQRPDGlobalConfig.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDGlobalFallback.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDKeyRules.h"

namespace {

using Rule = TRQRPDKeyRule<TRQRPDPhoneProperties>;

const std::array<Rule, 3> kRules{{
    {kPhonePropertiesCountryCode,
     [](TRQRPDPhoneProperties& record, const nlohmann::json& value) {
         // The setters are used because the guarded fields are private to the class and this table
         // stands outside it.
         record.setCountryCode(trqrpd::stringValue(value));
     }},
    {kPhonePropertiesRegex,
     [](TRQRPDPhoneProperties& record, const nlohmann::json& value) { record.setRegex(trqrpd::stringValue(value)); }},
    {kPhonePropertiesLeadingZeroForDomestic,
     [](TRQRPDPhoneProperties& record, const nlohmann::json& value) {
         // The key allows a leading zero in domestic numbers; the record says
         // whether an international one may keep it, the opposite.
         if (auto allow = trqrpd::boolValue(value)) {
             // A value that yields no bool leaves the field unset, so the getter can still fall
             // back. True in the JSON stores false here, and false stores true.
             record.setAllowLeadingZeroInternational(!*allow);
         }
     }},
}};

// Gives nullptr both when there is no global configuration and when it has no phone section, so
// callers need a single check.
std::shared_ptr<const TRQRPDGlobalPhoneProperties> globalPhone() {
    auto global = trqrpd::currentGlobalConfig();
    return global ? global->phoneProperties : nullptr;
}

}  // namespace

TRQRPDPhoneProperties::TRQRPDPhoneProperties(const nlohmann::json& dictionary) {
    trqrpdFill<TRQRPDPhoneProperties>(*this, dictionary, kRules);
}

std::shared_ptr<TRQRPDPhoneProperties> TRQRPDPhoneProperties::initWithDictionary(const nlohmann::json& dictionary) {
    if (!dictionary.is_object()) {
        return nullptr;
    }
    return std::make_shared<TRQRPDPhoneProperties>(dictionary);
}

std::optional<std::string> TRQRPDPhoneProperties::countryCode() const { return countryCode_.get(); }

void TRQRPDPhoneProperties::setCountryCode(std::optional<std::string> countryCode) {
    countryCode_.set(std::move(countryCode));
}

// Not const, unlike countryCode(), because a read may store the fallback in regex_.
std::optional<std::string> TRQRPDPhoneProperties::regex() {
    return trqrpd::keptOrGlobal(regex_, [] {
        const auto global = globalPhone();
        return global ? global->regex : std::nullopt;
    });
}

void TRQRPDPhoneProperties::setRegex(std::optional<std::string> regex) { regex_.set(std::move(regex)); }

std::optional<bool> TRQRPDPhoneProperties::allowLeadingZeroInternational() {
    // The global value already has this record's meaning, so it is not inverted. Wrapping it keeps
    // a global false distinct from having no global rule.
    return trqrpd::keptOrGlobal(allowLeadingZeroInternational_, []() -> std::optional<bool> {
        const auto global = globalPhone();
        return global ? std::optional<bool>(global->allowLeadingZeroInternational) : std::nullopt;
    });
}

void TRQRPDPhoneProperties::setAllowLeadingZeroInternational(std::optional<bool> allow) {
    allowLeadingZeroInternational_.set(allow);
}
