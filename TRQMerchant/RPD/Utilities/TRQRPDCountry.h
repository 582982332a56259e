// A country in which the express checkout is offered (one element of the
// remote configuration's "countries"): its locales, market, phone, address
// and national-ID rules, express-pairing toggle, wallets and capabilities.
// The SDK context looks the merchant's country and wallet up in these
// records; the express screens build their forms from them.
//
// A value the country does not give is taken from the global configuration
// of the SDK context on first read: the national-ID block is then built from
// the global one and kept. The express-pairing toggle, while the country did
// not send it, answers the global toggle as it is at each read.
//
// Thread safety: any thread may call any member; the fields sit behind one
// guarded value, and lazily taken values are stored through it. Getters that fall back read the SDK
// context, so they must not be called while holding the context's lock.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "TRQMerchant/RPD/Utilities/TRQRPDAddressProperties.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDAvailableWallet.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDGlobalFallback.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDNationalIDProperties.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDPhoneProperties.h"
#include "platform/foundation/Guarded.h"

inline constexpr const char* kRPDCountryName = "name";
inline constexpr const char* kRPDCountrySupportedLocales = "supportedLocales";
inline constexpr const char* kRPDCountryMarketProperty = "marketProperty";
inline constexpr const char* kRPDCountryPhoneProperties = "phoneProperties";
inline constexpr const char* kRPDCountryAddressProperties = "addressProperties";
inline constexpr const char* kRPDCountryNationalIDProperties = "nationalIDProperties";
inline constexpr const char* kRPDCountryExpressPairingToggleState = "expressPairingToggleState";
inline constexpr const char* kRPDCountryAvailableWallets = "availableWallets";
inline constexpr const char* kGlobalCountryCapabilities = "countryCapabilities";

class TRQRPDCountry {
public:
    using Wallets = std::vector<std::shared_ptr<TRQRPDAvailableWallet>>;

    TRQRPDCountry() = default;
    explicit TRQRPDCountry(const nlohmann::json& dictionary);
    TRQRPDCountry(const TRQRPDCountry&) = delete;
    TRQRPDCountry& operator=(const TRQRPDCountry&) = delete;

    // The record of a JSON object; nullptr when `dictionary` is not one.
    static std::shared_ptr<TRQRPDCountry> initWithDictionary(const nlohmann::json& dictionary);

    // The string elements of `array` as a set (duplicates collapse).
    static std::set<std::string> supportedLocalesFromArray(const nlohmann::json& array);
    // One wallet per object element of `array`, in order.
    static Wallets availableWalletsFromArray(const nlohmann::json& array);

    // The first wallet whose id equals `walletId`; nullptr when none.
    std::shared_ptr<TRQRPDAvailableWallet> availableWalletForWalletId(std::string_view walletId) const;

    std::optional<std::string> name() const;
    void setName(std::optional<std::string> name);

    std::set<std::string> supportedLocales() const;
    void setSupportedLocales(std::set<std::string> locales);

    std::optional<std::string> marketProperty() const;
    void setMarketProperty(std::optional<std::string> marketProperty);

    // nullptr when the country has no such block; nothing falls back for it
    // (callers then read the global configuration themselves).
    std::shared_ptr<TRQRPDPhoneProperties> phoneProperties() const;
    void setPhoneProperties(std::shared_ptr<TRQRPDPhoneProperties> properties);
    std::shared_ptr<TRQRPDAddressProperties> addressProperties() const;
    void setAddressProperties(std::shared_ptr<TRQRPDAddressProperties> properties);

    // The country's block; without one, a block built from the global
    // national-ID rules on first read and kept (nullptr while the global
    // configuration has none).
    std::shared_ptr<TRQRPDNationalIDProperties> nationalIDProperties();
    void setNationalIDProperties(std::shared_ptr<TRQRPDNationalIDProperties> properties);

    // The country's toggle when it sent one; otherwise the global toggle as
    // it is now (false without a global configuration).
    bool expressPairingToggleState();
    // Stores the toggle and marks it as given, so later reads keep it.
    void setExpressPairingToggleState(bool state);
    // The raw "expressPairingToggleState" as sent (null when absent or not a
    // flag): only tells whether the country gave the toggle.
    nlohmann::json expressPairingToggle() const;
    void setExpressPairingToggle(nlohmann::json marker);

    // In file order; empty when the country lists none.
    Wallets availableWallets() const;
    void setAvailableWallets(Wallets wallets);

    // The capability names as sent, tested for membership.
    std::vector<std::string> countryCapabilities() const;
    void setCountryCapabilities(std::vector<std::string> capabilities);
    bool hasCountryCapability(std::string_view capability) const;

private:
    struct Fields {
        std::optional<std::string> name;
        std::set<std::string> supportedLocales;
        std::optional<std::string> marketProperty;
        std::shared_ptr<TRQRPDPhoneProperties> phoneProperties;
        std::shared_ptr<TRQRPDAddressProperties> addressProperties;
        std::shared_ptr<TRQRPDNationalIDProperties> nationalIDProperties;
        Wallets availableWallets;
        std::vector<std::string> countryCapabilities;
    };
    platform::Guarded<Fields> fields_;
    platform::Guarded<trqrpd::GivenFlag> expressPairingToggle_;
};
