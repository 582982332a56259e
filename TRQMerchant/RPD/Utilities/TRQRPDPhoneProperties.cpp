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
         record.setCountryCode(trqrpd::stringValue(value));
     }},
    {kPhonePropertiesRegex,
     [](TRQRPDPhoneProperties& record, const nlohmann::json& value) { record.setRegex(trqrpd::stringValue(value)); }},
    {kPhonePropertiesLeadingZeroForDomestic,
     [](TRQRPDPhoneProperties& record, const nlohmann::json& value) {
         // The key allows a leading zero in domestic numbers; the record says
         // whether an international one may keep it, the opposite.
         if (auto allow = trqrpd::boolValue(value)) {
             record.setAllowLeadingZeroInternational(!*allow);
         }
     }},
}};

std::shared_ptr<TRQRPDGlobalPhoneProperties> globalPhone() {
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

std::optional<std::string> TRQRPDPhoneProperties::countryCode() const {
    std::lock_guard lock(mutex_);
    return countryCode_;
}

void TRQRPDPhoneProperties::setCountryCode(std::optional<std::string> countryCode) {
    std::lock_guard lock(mutex_);
    countryCode_ = std::move(countryCode);
}

std::optional<std::string> TRQRPDPhoneProperties::regex() {
    {
        std::lock_guard lock(mutex_);
        if (regex_) {
            return regex_;
        }
    }
    auto global = globalPhone();
    std::lock_guard lock(mutex_);
    if (!regex_ && global) {
        regex_ = global->regex;
    }
    return regex_;
}

void TRQRPDPhoneProperties::setRegex(std::optional<std::string> regex) {
    std::lock_guard lock(mutex_);
    regex_ = std::move(regex);
}

std::optional<bool> TRQRPDPhoneProperties::allowLeadingZeroInternational() {
    {
        std::lock_guard lock(mutex_);
        if (allowLeadingZeroInternational_) {
            return allowLeadingZeroInternational_;
        }
    }
    auto global = globalPhone();
    std::lock_guard lock(mutex_);
    if (!allowLeadingZeroInternational_ && global) {
        allowLeadingZeroInternational_ = global->allowLeadingZeroInternational;
    }
    return allowLeadingZeroInternational_;
}

void TRQRPDPhoneProperties::setAllowLeadingZeroInternational(std::optional<bool> allow) {
    std::lock_guard lock(mutex_);
    allowLeadingZeroInternational_ = allow;
}
