/*
 * Builds a wallet record from one JSON object and keeps its fields behind one guard. The
 * constructor runs kRules, which store the ids, the policy object and the addresses of the
 * environment current at that moment; a later change of environment does not alter an existing
 * record. Two getters do more than read a field: passwordPolicy() builds its model on demand and
 * forgotPasswordURL() can fall back to the library's configuration.
 */
#include "TRQMerchant/RPD/Utilities/TRQRPDAvailableWallet.h"

#include <array>
#include <cstdint>

#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDWalletResponsePasswordPolicyModel.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDKeyRules.h"
#include "TRVCore/EnvironmentConfigurations/TRVEnvironmentConfiguration.h"

namespace {

using Rule = TRQRPDKeyRule<TRQRPDAvailableWallet>;

// "walletId" comes as a JSON number; the library compares it as text.
std::optional<std::string> walletIdText(const nlohmann::json& value) {
    // Text passes through unchanged, so 101 and "101" in the JSON give the same id.
    if (value.is_string()) {
        return value.get<std::string>();
    }
    if (auto integer = platform::json::asInteger(value)) {
        return std::to_string(*integer);
    }
    // A number that asInteger() does not take keeps its JSON spelling, so 10.5 would become
    // "10.5".
    if (value.is_number()) {
        return value.dump();
    }
    return std::nullopt;
}

void readEnvironment(TRQRPDAvailableWallet& wallet, const nlohmann::json& environments) {
    auto name = TRVEnvironmentConfiguration::sharedInstance().environment();
    const nlohmann::json* addresses = name ? platform::json::object(environments, *name) : nullptr;
    // Without a current environment, or without an object under its name, the four addresses stay
    // unset: if only "a" is listed and the current environment is "b", nothing is stored.
    if (!addresses) {
        return;
    }
    wallet.setSignInURL(platform::json::string(*addresses, kAvailableWalletSignInURL));
    wallet.setForgotPasswordURL(platform::json::string(*addresses, kAvailableWalletForgotPasswordURL));
    wallet.setTAndCUrl(platform::json::string(*addresses, kAvailableWalletTermsConditionURL));
    wallet.setPrivacyUrl(platform::json::string(*addresses, kAvailableWalletPrivacyPolicyURL));
}

const std::array<Rule, 4> kRules{{
    {kAvailableWalletTenantId, [](TRQRPDAvailableWallet& wallet,
                                  const nlohmann::json& value) { wallet.setTenantId(trqrpd::stringValue(value)); }},
    {kAvailableWalletId,
     [](TRQRPDAvailableWallet& wallet, const nlohmann::json& value) { wallet.setWalletId(walletIdText(value)); }},
    {kAvailableWalletPasswordPolicy,
     [](TRQRPDAvailableWallet& wallet, const nlohmann::json& value) {
         // A policy of another type is skipped, which leaves the field's default empty object for
         // passwordPolicy() to build from.
         if (value.is_object()) {
             wallet.setPasswordPolicyDictionary(value);
         }
     }},
    {kAvailableWalletEnvironments, readEnvironment},
}};

}  // namespace

TRQRPDAvailableWallet::TRQRPDAvailableWallet(const nlohmann::json& dictionary) {
    trqrpdFill<TRQRPDAvailableWallet>(*this, dictionary, kRules);
}

std::shared_ptr<TRQRPDAvailableWallet> TRQRPDAvailableWallet::initWithDictionary(const nlohmann::json& dictionary) {
    // An empty object still gives a record, with no ids or addresses of its own.
    if (!dictionary.is_object()) {
        return nullptr;
    }
    return std::make_shared<TRQRPDAvailableWallet>(dictionary);
}

// Like the other getters, this returns a copy, so a caller's value does not change when another
// thread calls the setter.
std::optional<std::string> TRQRPDAvailableWallet::tenantId() const { return fields_.get(&Fields::tenantId); }

void TRQRPDAvailableWallet::setTenantId(std::optional<std::string> tenantId) {
    fields_.set(&Fields::tenantId, std::move(tenantId));
}

std::optional<std::string> TRQRPDAvailableWallet::walletId() const { return fields_.get(&Fields::walletId); }

void TRQRPDAvailableWallet::setWalletId(std::optional<std::string> walletId) {
    fields_.set(&Fields::walletId, std::move(walletId));
}

nlohmann::json TRQRPDAvailableWallet::passwordPolicyDictionary() const {
    return fields_.get(&Fields::passwordPolicyDictionary);
}

void TRQRPDAvailableWallet::setPasswordPolicyDictionary(nlohmann::json dictionary) {
    // A model that already exists is not rebuilt from the new dictionary; passwordPolicy() goes on
    // returning it until setPasswordPolicy() replaces or clears it.
    fields_.set(&Fields::passwordPolicyDictionary, std::move(dictionary));
}

std::shared_ptr<TRQRPDWalletResponsePasswordPolicyModel> TRQRPDAvailableWallet::passwordPolicy() {
    // The test and the build share one guarded access, so threads that make the first call
    // together get the same model. If the build gives null, nothing is kept and the next call
    // tries again.
    return fields_.with([](Fields& fields) {
        if (!fields.passwordPolicy) {
            fields.passwordPolicy =
                TRQRPDWalletResponsePasswordPolicyModel::initWithDictionary(fields.passwordPolicyDictionary);
        }
        return fields.passwordPolicy;
    });
}

void TRQRPDAvailableWallet::setPasswordPolicy(std::shared_ptr<TRQRPDWalletResponsePasswordPolicyModel> policy) {
    // Storing null makes the next passwordPolicy() call build a model from the current dictionary.
    fields_.set(&Fields::passwordPolicy, std::move(policy));
}

std::optional<std::string> TRQRPDAvailableWallet::signInURL() const { return fields_.get(&Fields::signInURL); }

void TRQRPDAvailableWallet::setSignInURL(std::optional<std::string> url) {
    fields_.set(&Fields::signInURL, std::move(url));
}

std::optional<std::string> TRQRPDAvailableWallet::forgotPasswordURL() const {
    if (auto own = fields_.get(&Fields::forgotPasswordURL)) {
        return own;
    }
    // The default is looked up on each call and not stored in the record, so an address set later
    // takes precedence at once. The result is empty when the configuration has no such text
    // either.
    return platform::json::string(TRVEnvironmentConfiguration::sharedInstance().configDictionary(),
                                  kFENDRELWALLETDEFAULTURL);
}

void TRQRPDAvailableWallet::setForgotPasswordURL(std::optional<std::string> url) {
    fields_.set(&Fields::forgotPasswordURL, std::move(url));
}

std::optional<std::string> TRQRPDAvailableWallet::tAndCUrl() const { return fields_.get(&Fields::tAndCUrl); }

void TRQRPDAvailableWallet::setTAndCUrl(std::optional<std::string> url) {
    fields_.set(&Fields::tAndCUrl, std::move(url));
}

std::optional<std::string> TRQRPDAvailableWallet::privacyUrl() const { return fields_.get(&Fields::privacyUrl); }

void TRQRPDAvailableWallet::setPrivacyUrl(std::optional<std::string> url) {
    fields_.set(&Fields::privacyUrl, std::move(url));
}
