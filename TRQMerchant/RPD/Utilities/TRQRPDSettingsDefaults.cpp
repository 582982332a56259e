/*
 * Reads the wallet default from the "defaults" object through a one-entry key table, after the
 * factory has turned away values that are not objects.
 */
#include "TRQMerchant/RPD/Utilities/TRQRPDSettingsDefaults.h"

#include <array>

#include "TRQMerchant/RPD/Utilities/TRQRPDKeyRules.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDSettingsLocales.h"

namespace {

using Rule = TRQRPDKeyRule<TRQRPDSettingsDefaults>;

const std::array<Rule, 1> kRules{{
    {kGlobalSettingsRememberWallet,
     [](TRQRPDSettingsDefaults& record, const nlohmann::json& value) {
         // An unreadable value becomes false, so a reader cannot tell it from an explicit false.
         record.rememberWallet = trqrpd::boolValue(value).value_or(false);
     }},
}};

}  // namespace

TRQRPDSettingsDefaults::TRQRPDSettingsDefaults(const nlohmann::json& dictionary) {
    trqrpdFill<TRQRPDSettingsDefaults>(*this, dictionary, kRules);
}

std::shared_ptr<TRQRPDSettingsDefaults> TRQRPDSettingsDefaults::initWithDictionary(const nlohmann::json& dictionary) {
    if (!dictionary.is_object()) {
        return nullptr;
    }
    return std::make_shared<TRQRPDSettingsDefaults>(dictionary);
}
