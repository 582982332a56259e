#include "TRQMerchant/RPD/Utilities/TRQRPDAddressProperties.h"

#include <array>

#include "TRQMerchant/RPD/Utilities/TRQRPDGlobalConfig.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDGlobalFallback.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDKeyRules.h"

namespace {

using Rule = TRQRPDKeyRule<TRQRPDAddressProperties>;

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

std::shared_ptr<TRQRPDGlobalAddressProperties> globalAddress() {
    auto global = trqrpd::currentGlobalConfig();
    return global ? global->addressProperties : nullptr;
}

}  // namespace

TRQRPDAddressProperties::TRQRPDAddressProperties(const nlohmann::json& dictionary) {
    trqrpdFill<TRQRPDAddressProperties>(*this, dictionary, kRules);
}

std::shared_ptr<TRQRPDAddressProperties> TRQRPDAddressProperties::initWithDictionary(
    const nlohmann::json& dictionary) {
    if (!dictionary.is_object()) {
        return nullptr;
    }
    return std::make_shared<TRQRPDAddressProperties>(dictionary);
}

std::optional<bool> TRQRPDAddressProperties::isPostalCodeRequired() {
    {
        std::lock_guard lock(mutex_);
        if (isPostalCodeRequired_) {
            return isPostalCodeRequired_;
        }
    }
    auto global = globalAddress();
    std::lock_guard lock(mutex_);
    if (!isPostalCodeRequired_ && global) {
        isPostalCodeRequired_ = global->isPostalCodeRequired;
    }
    return isPostalCodeRequired_;
}

void TRQRPDAddressProperties::setIsPostalCodeRequired(std::optional<bool> required) {
    std::lock_guard lock(mutex_);
    isPostalCodeRequired_ = required;
}

std::optional<std::string> TRQRPDAddressProperties::postalCodeRegex() {
    {
        std::lock_guard lock(mutex_);
        if (postalCodeRegex_) {
            return postalCodeRegex_;
        }
    }
    auto global = globalAddress();
    std::lock_guard lock(mutex_);
    if (!postalCodeRegex_ && global) {
        postalCodeRegex_ = global->postalCodeRegex;
    }
    return postalCodeRegex_;
}

void TRQRPDAddressProperties::setPostalCodeRegex(std::optional<std::string> regex) {
    std::lock_guard lock(mutex_);
    postalCodeRegex_ = std::move(regex);
}
