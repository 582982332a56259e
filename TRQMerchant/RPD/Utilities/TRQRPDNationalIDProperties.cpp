/*
 * Holds a country's own rules and fills gaps from the global configuration at read time, not at
 * construction. The key table goes through the public setters, so parsed values and values set
 * later follow the same path. Regex and format keep the first global value they find, whereas the
 * required flag is looked up again on each read until its marker is non-null.
 */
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
         // A value that is not a string stores nothing, so reads fall back as if the key were
         // missing.
         record.setNationalIDRegex(trqrpd::stringValue(value));
     }},
    {kNationalIDPropertiesIsNationalIDRequired,
     [](TRQRPDNationalIDProperties& record, const nlohmann::json& value) {
         // A value that is no flag counts as absent, so the global flag applies.
         if (auto required = trqrpd::boolValue(value)) {
             // With the raw marker in place, the next call finds it non-null and writes only the
             // state: a sent 1 leaves marker 1 and state true.
             record.setNationalIDRequired(value);
             record.setIsNationalIDRequired(*required);
         }
     }},
    {kNationalIDPropertiesNationalIDFormat,
     [](TRQRPDNationalIDProperties& record, const nlohmann::json& value) {
         record.setNationalIDFormat(trqrpd::stringValue(value));
     }},
}};

// Null means either no global configuration yet or one without this block; callers treat both
// alike. The returned pointer keeps the block alive even if the configuration is replaced.
std::shared_ptr<const TRQRPDGlobalNationalIDProperties> globalNationalID() {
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
    // When the global side has no regex either, nothing is kept, so the next read asks again and
    // can pick up one that arrives later.
    return trqrpd::keptOrGlobal(nationalIDRegex_, [] {
        const auto global = globalNationalID();
        return global ? global->nationalIDRegex : std::nullopt;
    });
}

void TRQRPDNationalIDProperties::setNationalIDRegex(std::optional<std::string> regex) {
    // Storing no value reopens the fallback; storing one replaces even a regex already taken from
    // the global rules.
    nationalIDRegex_.set(std::move(regex));
}

std::optional<std::string> TRQRPDNationalIDProperties::nationalIDFormat() {
    return trqrpd::keptOrGlobal(nationalIDFormat_, [] {
        const auto global = globalNationalID();
        return global ? global->nationalIDFormat : std::nullopt;
    });
}

void TRQRPDNationalIDProperties::setNationalIDFormat(std::optional<std::string> format) {
    nationalIDFormat_.set(std::move(format));
}

bool TRQRPDNationalIDProperties::isNationalIDRequired() {
    // Without a marker, a read under a global false answers false, and the next one answers true
    // if the global flag has changed by then.
    return trqrpd::givenOrGlobal(nationalIDRequired_, [] {
        const auto global = globalNationalID();
        return global && global->isNationalIDRequired;
    });
}

void TRQRPDNationalIDProperties::setIsNationalIDRequired(bool required) {
    trqrpd::setGiven(nationalIDRequired_, required);
}

nlohmann::json TRQRPDNationalIDProperties::nationalIDRequired() const {
    return nationalIDRequired_.get(&trqrpd::GivenFlag::marker);
}

void TRQRPDNationalIDProperties::setNationalIDRequired(nlohmann::json marker) {
    // This changes the marker alone. A non-null one freezes the current state, which is false on a
    // fresh record whatever the marker says, so the flag needs its own setter; null makes reads
    // follow the global flag again.
    nationalIDRequired_.set(&trqrpd::GivenFlag::marker, std::move(marker));
}
