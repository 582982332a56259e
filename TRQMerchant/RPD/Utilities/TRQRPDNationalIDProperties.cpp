#include "TRQMerchant/RPD/Utilities/TRQRPDNationalIDProperties.h"

#include <array>

#include "TRQMerchant/RPD/Utilities/TRQRPDGlobalConfig.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDGlobalFallback.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDKeyRules.h"

namespace {

using Rule = TRQRPDKeyRule<TRQRPDNationalIDProperties>;

const std::array<Rule, 3> kRules{{
    {kNationalIDPropertiesNationalIDRegex,
     [](TRQRPDNationalIDProperties& record, const nlohmann::json& value) {
         record.setNationalIDRegex(trqrpd::stringValue(value));
     }},
    {kNationalIDPropertiesIsNationalIDRequired,
     [](TRQRPDNationalIDProperties& record, const nlohmann::json& value) {
         // A value that is no flag counts as absent, so the global flag applies.
         if (auto required = trqrpd::boolValue(value)) {
             record.setNationalIDRequired(value);
             record.setIsNationalIDRequired(*required);
         }
     }},
    {kNationalIDPropertiesNationalIDFormat,
     [](TRQRPDNationalIDProperties& record, const nlohmann::json& value) {
         record.setNationalIDFormat(trqrpd::stringValue(value));
     }},
}};

std::shared_ptr<TRQRPDGlobalNationalIDProperties> globalNationalID() {
    auto global = trqrpd::currentGlobalConfig();
    return global ? global->nationalIDProperties : nullptr;
}

}  // namespace

TRQRPDNationalIDProperties::TRQRPDNationalIDProperties(const nlohmann::json& dictionary) {
    trqrpdFill<TRQRPDNationalIDProperties>(*this, dictionary, kRules);
}

std::shared_ptr<TRQRPDNationalIDProperties> TRQRPDNationalIDProperties::initWithDictionary(
    const nlohmann::json& dictionary) {
    if (!dictionary.is_object()) {
        return nullptr;
    }
    return std::make_shared<TRQRPDNationalIDProperties>(dictionary);
}

std::optional<std::string> TRQRPDNationalIDProperties::nationalIDRegex() {
    {
        std::lock_guard lock(mutex_);
        if (nationalIDRegex_) {
            return nationalIDRegex_;
        }
    }
    auto global = globalNationalID();
    std::lock_guard lock(mutex_);
    if (!nationalIDRegex_ && global) {
        nationalIDRegex_ = global->nationalIDRegex;
    }
    return nationalIDRegex_;
}

void TRQRPDNationalIDProperties::setNationalIDRegex(std::optional<std::string> regex) {
    std::lock_guard lock(mutex_);
    nationalIDRegex_ = std::move(regex);
}

std::optional<std::string> TRQRPDNationalIDProperties::nationalIDFormat() {
    {
        std::lock_guard lock(mutex_);
        if (nationalIDFormat_) {
            return nationalIDFormat_;
        }
    }
    auto global = globalNationalID();
    std::lock_guard lock(mutex_);
    if (!nationalIDFormat_ && global) {
        nationalIDFormat_ = global->nationalIDFormat;
    }
    return nationalIDFormat_;
}

void TRQRPDNationalIDProperties::setNationalIDFormat(std::optional<std::string> format) {
    std::lock_guard lock(mutex_);
    nationalIDFormat_ = std::move(format);
}

bool TRQRPDNationalIDProperties::isNationalIDRequired() {
    {
        std::lock_guard lock(mutex_);
        if (!nationalIDRequired_.is_null()) {
            return isNationalIDRequired_;
        }
    }
    auto global = globalNationalID();
    std::lock_guard lock(mutex_);
    if (nationalIDRequired_.is_null()) {
        // Not kept: the marker stays empty, so the next read follows the
        // global flag again.
        isNationalIDRequired_ = global && global->isNationalIDRequired;
    }
    return isNationalIDRequired_;
}

void TRQRPDNationalIDProperties::setIsNationalIDRequired(bool required) {
    std::lock_guard lock(mutex_);
    isNationalIDRequired_ = required;
    // A flag set on purpose must survive the next read.
    if (nationalIDRequired_.is_null()) {
        nationalIDRequired_ = required;
    }
}

nlohmann::json TRQRPDNationalIDProperties::nationalIDRequired() const {
    std::lock_guard lock(mutex_);
    return nationalIDRequired_;
}

void TRQRPDNationalIDProperties::setNationalIDRequired(nlohmann::json marker) {
    std::lock_guard lock(mutex_);
    nationalIDRequired_ = std::move(marker);
}
