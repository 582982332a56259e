/*
 * Reads one locale entry, its name and its wallet default, through a key table, after the factory
 * has turned away values that are not objects.
 */
#include "TRQMerchant/RPD/Utilities/TRQRPDSettingsLocales.h"

#include <array>

#include "TRQMerchant/RPD/Utilities/TRQRPDKeyRules.h"

namespace {

using Rule = TRQRPDKeyRule<TRQRPDSettingsLocales>;

// No key is enforced here: an entry without a usable locale still makes a record, so readers must
// check the optional locale before using it.
const std::array<Rule, 2> kRules{{
    {kGlobalSettingsLocaleKey,
     [](TRQRPDSettingsLocales& record, const nlohmann::json& value) { record.locale = trqrpd::stringValue(value); }},
    {kGlobalSettingsRememberWallet,
     [](TRQRPDSettingsLocales& record, const nlohmann::json& value) {
         record.rememberWallet = trqrpd::boolValue(value).value_or(false);
     }},
}};

}  // namespace

TRQRPDSettingsLocales::TRQRPDSettingsLocales(const nlohmann::json& dictionary) {
    trqrpdFill<TRQRPDSettingsLocales>(*this, dictionary, kRules);
}

std::shared_ptr<TRQRPDSettingsLocales> TRQRPDSettingsLocales::initWithDictionary(const nlohmann::json& dictionary) {
    if (!dictionary.is_object()) {
        return nullptr;
    }
    return std::make_shared<TRQRPDSettingsLocales>(dictionary);
}
