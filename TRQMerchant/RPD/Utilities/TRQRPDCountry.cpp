#include "TRQMerchant/RPD/Utilities/TRQRPDCountry.h"

#include <algorithm>
#include <array>

#include "TRQMerchant/RPD/Utilities/TRQRPDGlobalConfig.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDGlobalFallback.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDKeyRules.h"

namespace {

using Rule = TRQRPDKeyRule<TRQRPDCountry>;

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

TRQRPDCountry::TRQRPDCountry(const nlohmann::json& dictionary) {
    trqrpdFill<TRQRPDCountry>(*this, dictionary, kRules);
}

std::shared_ptr<TRQRPDCountry> TRQRPDCountry::initWithDictionary(const nlohmann::json& dictionary) {
    if (!dictionary.is_object()) {
        return nullptr;
    }
    return std::make_shared<TRQRPDCountry>(dictionary);
}

std::set<std::string> TRQRPDCountry::supportedLocalesFromArray(const nlohmann::json& array) {
    auto locales = trqrpd::stringElements(array);
    return {locales.begin(), locales.end()};
}

TRQRPDCountry::Wallets TRQRPDCountry::availableWalletsFromArray(const nlohmann::json& array) {
    Wallets wallets;
    if (!array.is_array()) {
        return wallets;
    }
    for (const auto& element : array) {
        if (auto wallet = TRQRPDAvailableWallet::initWithDictionary(element)) {
            wallets.push_back(std::move(wallet));
        }
    }
    return wallets;
}

std::shared_ptr<TRQRPDAvailableWallet> TRQRPDCountry::availableWalletForWalletId(std::string_view walletId) const {
    for (const auto& wallet : availableWallets()) {
        if (wallet->walletId() == walletId) {
            return wallet;
        }
    }
    return nullptr;
}

std::optional<std::string> TRQRPDCountry::name() const {
    std::lock_guard lock(mutex_);
    return name_;
}

void TRQRPDCountry::setName(std::optional<std::string> name) {
    std::lock_guard lock(mutex_);
    name_ = std::move(name);
}

std::set<std::string> TRQRPDCountry::supportedLocales() const {
    std::lock_guard lock(mutex_);
    return supportedLocales_;
}

void TRQRPDCountry::setSupportedLocales(std::set<std::string> locales) {
    std::lock_guard lock(mutex_);
    supportedLocales_ = std::move(locales);
}

std::optional<std::string> TRQRPDCountry::marketProperty() const {
    std::lock_guard lock(mutex_);
    return marketProperty_;
}

void TRQRPDCountry::setMarketProperty(std::optional<std::string> marketProperty) {
    std::lock_guard lock(mutex_);
    marketProperty_ = std::move(marketProperty);
}

std::shared_ptr<TRQRPDPhoneProperties> TRQRPDCountry::phoneProperties() const {
    std::lock_guard lock(mutex_);
    return phoneProperties_;
}

void TRQRPDCountry::setPhoneProperties(std::shared_ptr<TRQRPDPhoneProperties> properties) {
    std::lock_guard lock(mutex_);
    phoneProperties_ = std::move(properties);
}

std::shared_ptr<TRQRPDAddressProperties> TRQRPDCountry::addressProperties() const {
    std::lock_guard lock(mutex_);
    return addressProperties_;
}

void TRQRPDCountry::setAddressProperties(std::shared_ptr<TRQRPDAddressProperties> properties) {
    std::lock_guard lock(mutex_);
    addressProperties_ = std::move(properties);
}

std::shared_ptr<TRQRPDNationalIDProperties> TRQRPDCountry::nationalIDProperties() {
    {
        std::lock_guard lock(mutex_);
        if (nationalIDProperties_) {
            return nationalIDProperties_;
        }
    }
    auto global = trqrpd::currentGlobalConfig();
    if (!global || !global->nationalIDProperties) {
        return nullptr;
    }
    auto built = TRQRPDNationalIDProperties::initWithDictionary(global->nationalIDProperties->dictionaryRepresentation());
    std::lock_guard lock(mutex_);
    if (!nationalIDProperties_) {
        nationalIDProperties_ = std::move(built);
    }
    return nationalIDProperties_;
}

void TRQRPDCountry::setNationalIDProperties(std::shared_ptr<TRQRPDNationalIDProperties> properties) {
    std::lock_guard lock(mutex_);
    nationalIDProperties_ = std::move(properties);
}

bool TRQRPDCountry::expressPairingToggleState() {
    {
        std::lock_guard lock(mutex_);
        if (!expressPairingToggle_.is_null()) {
            return expressPairingToggleState_;
        }
    }
    auto global = trqrpd::currentGlobalConfig();
    std::lock_guard lock(mutex_);
    if (expressPairingToggle_.is_null()) {
        // Not kept: the marker stays empty, so the next read follows the
        // global toggle again.
        expressPairingToggleState_ = global && global->expressPairingToggleState;
    }
    return expressPairingToggleState_;
}

void TRQRPDCountry::setExpressPairingToggleState(bool state) {
    std::lock_guard lock(mutex_);
    expressPairingToggleState_ = state;
    // A toggle set on purpose must survive the next read.
    if (expressPairingToggle_.is_null()) {
        expressPairingToggle_ = state;
    }
}

nlohmann::json TRQRPDCountry::expressPairingToggle() const {
    std::lock_guard lock(mutex_);
    return expressPairingToggle_;
}

void TRQRPDCountry::setExpressPairingToggle(nlohmann::json marker) {
    std::lock_guard lock(mutex_);
    expressPairingToggle_ = std::move(marker);
}

TRQRPDCountry::Wallets TRQRPDCountry::availableWallets() const {
    std::lock_guard lock(mutex_);
    return availableWallets_;
}

void TRQRPDCountry::setAvailableWallets(Wallets wallets) {
    std::lock_guard lock(mutex_);
    availableWallets_ = std::move(wallets);
}

std::vector<std::string> TRQRPDCountry::countryCapabilities() const {
    std::lock_guard lock(mutex_);
    return countryCapabilities_;
}

void TRQRPDCountry::setCountryCapabilities(std::vector<std::string> capabilities) {
    std::lock_guard lock(mutex_);
    countryCapabilities_ = std::move(capabilities);
}

bool TRQRPDCountry::hasCountryCapability(std::string_view capability) const {
    std::lock_guard lock(mutex_);
    return std::find(countryCapabilities_.begin(), countryCapabilities_.end(), capability) !=
           countryCapabilities_.end();
}
