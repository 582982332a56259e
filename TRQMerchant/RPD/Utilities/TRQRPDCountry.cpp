/*
 * Decodes one country record from JSON and serves its values to any thread. A table of keys and
 * setters fills the record, and nested blocks and wallets are built by their own types. The values
 * live in one guarded structure, with the express-pairing toggle in a second guard of its own;
 * getters hand out copies, so no reference escapes a guard. Two getters look beyond the record:
 * the national-ID block and the toggle consult the current global configuration when the country
 * gave none.
 */
#include "TRQMerchant/RPD/Utilities/TRQRPDCountry.h"

#include <algorithm>
#include <array>

#include "TRQMerchant/RPD/Utilities/TRQRPDGlobalConfig.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDGlobalFallback.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDKeyRules.h"

namespace {

using Rule = TRQRPDKeyRule<TRQRPDCountry>;

// The setters named here are the public ones, so decoding stores through the same guards as later
// changes. Each key is stored separately; a reader running alongside could see a partly filled
// record.
const std::array<Rule, 9> kRules{{
    {kRPDCountryName,
     [](TRQRPDCountry& country, const nlohmann::json& value) { country.setName(trqrpd::stringValue(value)); }},
    {kRPDCountrySupportedLocales,
     [](TRQRPDCountry& country, const nlohmann::json& value) {
         country.setSupportedLocales(TRQRPDCountry::supportedLocalesFromArray(value));
     }},
    {kRPDCountryMarketProperty,
     [](TRQRPDCountry& country, const nlohmann::json& value) {
         country.setMarketProperty(trqrpd::stringValue(value));
     }},
    {kRPDCountryPhoneProperties,
     [](TRQRPDCountry& country, const nlohmann::json& value) {
         country.setPhoneProperties(TRQRPDPhoneProperties::initWithDictionary(value));
     }},
    {kRPDCountryAddressProperties,
     [](TRQRPDCountry& country, const nlohmann::json& value) {
         country.setAddressProperties(TRQRPDAddressProperties::initWithDictionary(value));
     }},
    {kRPDCountryNationalIDProperties,
     [](TRQRPDCountry& country, const nlohmann::json& value) {
         country.setNationalIDProperties(TRQRPDNationalIDProperties::initWithDictionary(value));
     }},
    {kRPDCountryExpressPairingToggleState,
     [](TRQRPDCountry& country, const nlohmann::json& value) {
         // A value that is no flag counts as absent, so the global toggle applies.
         if (auto state = trqrpd::boolValue(value)) {
             // Both stores are made only for a real flag: the raw value is what
             // expressPairingToggle() returns, the decoded one is what expressPairingToggleState()
             // answers.
             country.setExpressPairingToggle(value);
             country.setExpressPairingToggleState(*state);
         }
     }},
    {kRPDCountryAvailableWallets,
     [](TRQRPDCountry& country, const nlohmann::json& value) {
         country.setAvailableWallets(TRQRPDCountry::availableWalletsFromArray(value));
     }},
    {kGlobalCountryCapabilities,
     [](TRQRPDCountry& country, const nlohmann::json& value) {
         country.setCountryCapabilities(trqrpd::stringElements(value));
     }},
}};

}  // namespace

TRQRPDCountry::TRQRPDCountry(const nlohmann::json& dictionary) { trqrpdFill<TRQRPDCountry>(*this, dictionary, kRules); }

std::shared_ptr<TRQRPDCountry> TRQRPDCountry::initWithDictionary(const nlohmann::json& dictionary) {
    if (!dictionary.is_object()) {
        return nullptr;
    }
    return std::make_shared<TRQRPDCountry>(dictionary);
}

std::set<std::string> TRQRPDCountry::supportedLocalesFromArray(const nlohmann::json& array) {
    auto locales = trqrpd::stringElements(array);
    // The set sorts the names, so the order in which they were sent is lost.
    return {locales.begin(), locales.end()};
}

TRQRPDCountry::Wallets TRQRPDCountry::availableWalletsFromArray(const nlohmann::json& array) {
    Wallets wallets;
    if (!array.is_array()) {
        return wallets;
    }
    for (const auto& element : array) {
        // Elements that give no wallet are skipped, so the list built here holds no null pointers.
        // The lookup by wallet id relies on that and dereferences each entry untested; lists
        // passed to setAvailableWallets must keep to it too.
        if (auto wallet = TRQRPDAvailableWallet::initWithDictionary(element)) {
            wallets.push_back(std::move(wallet));
        }
    }
    return wallets;
}

std::shared_ptr<TRQRPDAvailableWallet> TRQRPDCountry::availableWalletForWalletId(std::string_view walletId) const {
    // Searches a copy of the list, so the guard is not held during the loop. The wallet returned
    // stays alive even if the list is replaced meanwhile.
    for (const auto& wallet : availableWallets()) {
        if (wallet->walletId() == walletId) {
            return wallet;
        }
    }
    return nullptr;
}

std::optional<std::string> TRQRPDCountry::name() const { return fields_.get(&Fields::name); }

void TRQRPDCountry::setName(std::optional<std::string> name) { fields_.set(&Fields::name, std::move(name)); }

std::set<std::string> TRQRPDCountry::supportedLocales() const { return fields_.get(&Fields::supportedLocales); }

void TRQRPDCountry::setSupportedLocales(std::set<std::string> locales) {
    fields_.set(&Fields::supportedLocales, std::move(locales));
}

std::optional<std::string> TRQRPDCountry::marketProperty() const { return fields_.get(&Fields::marketProperty); }

void TRQRPDCountry::setMarketProperty(std::optional<std::string> marketProperty) {
    fields_.set(&Fields::marketProperty, std::move(marketProperty));
}

std::shared_ptr<TRQRPDPhoneProperties> TRQRPDCountry::phoneProperties() const {
    // The pointer is copied, not the block: callers share one object with the record, and the
    // guard covers the pointer alone.
    return fields_.get(&Fields::phoneProperties);
}

void TRQRPDCountry::setPhoneProperties(std::shared_ptr<TRQRPDPhoneProperties> properties) {
    fields_.set(&Fields::phoneProperties, std::move(properties));
}

std::shared_ptr<TRQRPDAddressProperties> TRQRPDCountry::addressProperties() const {
    return fields_.get(&Fields::addressProperties);
}

void TRQRPDCountry::setAddressProperties(std::shared_ptr<TRQRPDAddressProperties> properties) {
    fields_.set(&Fields::addressProperties, std::move(properties));
}

std::shared_ptr<TRQRPDNationalIDProperties> TRQRPDCountry::nationalIDProperties() {
    // The usual path: a block the country sent, or one kept from an earlier read, ends the call
    // without touching the global configuration.
    if (auto own = fields_.get(&Fields::nationalIDProperties)) {
        return own;
    }
    auto global = trqrpd::currentGlobalConfig();
    // Nothing is stored in this case, so a later read tries again and can succeed once a global
    // configuration has arrived.
    if (!global || !global->nationalIDProperties) {
        return nullptr;
    }
    // Going through the dictionary gives the country a block of its own instead of sharing the
    // global object. It is built before the guard is taken again, so the guard is not held while
    // the context is read.
    auto built =
        TRQRPDNationalIDProperties::initWithDictionary(global->nationalIDProperties->dictionaryRepresentation());
    // A block stored meanwhile by another reader wins, so every reader sees
    // the same one.
    return fields_.with([&built](Fields& fields) {
        // The check and the store happen under one hold of the guard. If two threads both built a
        // block, the second finds the first one's, drops its own and returns the stored one.
        if (!fields.nationalIDProperties) {
            fields.nationalIDProperties = std::move(built);
        }
        return fields.nationalIDProperties;
    });
}

void TRQRPDCountry::setNationalIDProperties(std::shared_ptr<TRQRPDNationalIDProperties> properties) {
    // Storing nullptr does not switch the block off: the next read falls back to the global rules
    // again.
    fields_.set(&Fields::nationalIDProperties, std::move(properties));
}

bool TRQRPDCountry::expressPairingToggleState() {
    // The fallback is not stored, unlike the national-ID block, so a changed global toggle shows
    // at the next read. Once the country has given a flag, even false, that flag is the answer.
    return trqrpd::givenOrGlobal(expressPairingToggle_, [] {
        const auto global = trqrpd::currentGlobalConfig();
        return global && global->expressPairingToggleState;
    });
}

void TRQRPDCountry::setExpressPairingToggleState(bool state) { trqrpd::setGiven(expressPairingToggle_, state); }

nlohmann::json TRQRPDCountry::expressPairingToggle() const {
    return expressPairingToggle_.get(&trqrpd::GivenFlag::marker);
}

void TRQRPDCountry::setExpressPairingToggle(nlohmann::json marker) {
    // Replaces the marker alone and leaves the stored flag as it was, whereas
    // setExpressPairingToggleState stores the flag and marks it as given.
    expressPairingToggle_.set(&trqrpd::GivenFlag::marker, std::move(marker));
}

// The list is copied but its wallets are shared, so a change made to a wallet is visible to every
// holder.
TRQRPDCountry::Wallets TRQRPDCountry::availableWallets() const { return fields_.get(&Fields::availableWallets); }

void TRQRPDCountry::setAvailableWallets(Wallets wallets) { fields_.set(&Fields::availableWallets, std::move(wallets)); }

std::vector<std::string> TRQRPDCountry::countryCapabilities() const {
    return fields_.get(&Fields::countryCapabilities);
}

void TRQRPDCountry::setCountryCapabilities(std::vector<std::string> capabilities) {
    fields_.set(&Fields::countryCapabilities, std::move(capabilities));
}

bool TRQRPDCountry::hasCountryCapability(std::string_view capability) const {
    // Searches in place under the guard, which saves copying the list for a yes or no answer.
    // Names must match exactly, including case, and an empty list gives false.
    return fields_.with([capability](const Fields& fields) {
        return std::find(fields.countryCapabilities.begin(), fields.countryCapabilities.end(), capability) !=
               fields.countryCapabilities.end();
    });
}
