/*
 * Turns the remote "settings" object into a record through a key table, handing the nested
 * "locales" and "defaults" values to the record types that parse them. The factory rejects
 * anything but an object before the constructor runs.
 */
#include "TRQMerchant/RPD/Utilities/TRQRPDSettings.h"

#include <array>

#include "TRQMerchant/RPD/Utilities/TRQRPDKeyRules.h"

namespace {

using Rule = TRQRPDKeyRule<TRQRPDSettings>;

const std::array<Rule, 3> kRules{{
    {kInitPairingRequired,
     [](TRQRPDSettings& record, const nlohmann::json& value) {
         // A value that cannot be read as a bool counts as false, the same as the member's
         // default.
         record.isInitPairingRequired = trqrpd::boolValue(value).value_or(false);
     }},
    {kGlobalSettingsLocale,
     [](TRQRPDSettings& record, const nlohmann::json& value) {
         record.globalSettingsLocales = TRQRPDSettings::availableLocalsFromArray(value);
     }},
    {kGlobalSettingsDefault,
     [](TRQRPDSettings& record, const nlohmann::json& value) {
         record.globalSettingsDefaults = TRQRPDSettingsDefaults::initWithDictionary(value);
     }},
}};

}  // namespace

TRQRPDSettings::TRQRPDSettings(const nlohmann::json& dictionary) {
    trqrpdFill<TRQRPDSettings>(*this, dictionary, kRules);
}

std::shared_ptr<TRQRPDSettings> TRQRPDSettings::initWithDictionary(const nlohmann::json& dictionary) {
    if (!dictionary.is_object()) {
        return nullptr;
    }
    return std::make_shared<TRQRPDSettings>(dictionary);
}

std::vector<std::shared_ptr<const TRQRPDSettingsLocales>> TRQRPDSettings::availableLocalsFromArray(
    const nlohmann::json& array) {
    std::vector<std::shared_ptr<const TRQRPDSettingsLocales>> locales;
    // Needed before the loop, since iterating a JSON object would visit its member values as if
    // they were list elements.
    if (!array.is_array()) {
        return locales;
    }
    for (const auto& element : array) {
        // Elements that are not objects are skipped, so positions can shift: an object, a number
        // and an object give two records, the second from index 2.
        if (auto record = TRQRPDSettingsLocales::initWithDictionary(element)) {
            locales.push_back(std::move(record));
        }
    }
    return locales;
}
