// A country's address rules ("addressProperties" of a country entry). A rule
// the country does not give is taken from the global configuration of the SDK
// context the first time it is read, and kept.
//
// Thread safety: any thread may call any member; each value sits behind its
// own guarded value, through which the fallbacks are stored. Getters that
// fall back read the SDK context, so they must not be called while holding
// the context's lock.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "TRQMerchant/RPD/Utilities/TRQRPDGlobalFallback.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDPropertyKeys.h"

class TRQRPDAddressProperties {
public:
    TRQRPDAddressProperties() = default;
    explicit TRQRPDAddressProperties(const nlohmann::json& dictionary);
    TRQRPDAddressProperties(const TRQRPDAddressProperties&) = delete;
    TRQRPDAddressProperties& operator=(const TRQRPDAddressProperties&) = delete;

    // The record of a JSON object; nullptr when `dictionary` is not one.
    static std::shared_ptr<TRQRPDAddressProperties> initWithDictionary(const nlohmann::json& dictionary);

    // Falls back to the global address flag; nothing while neither has one.
    std::optional<bool> isPostalCodeRequired();
    void setIsPostalCodeRequired(std::optional<bool> required);

    // Falls back to the global postal-code pattern.
    std::optional<std::string> postalCodeRegex();
    void setPostalCodeRegex(std::optional<std::string> regex);

private:
    platform::Guarded<std::optional<bool>> isPostalCodeRequired_;
    platform::Guarded<std::optional<std::string>> postalCodeRegex_;
};
