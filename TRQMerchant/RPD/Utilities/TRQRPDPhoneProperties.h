// A country's phone-number rules ("phoneProperties" of a country entry). A
// rule the country does not give is taken from the global configuration of
// the SDK context the first time it is read, and kept: a later change of the
// global configuration does not reach a value already taken.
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

class TRQRPDPhoneProperties {
public:
    TRQRPDPhoneProperties() = default;
    explicit TRQRPDPhoneProperties(const nlohmann::json& dictionary);
    TRQRPDPhoneProperties(const TRQRPDPhoneProperties&) = delete;
    TRQRPDPhoneProperties& operator=(const TRQRPDPhoneProperties&) = delete;

    // The record of a JSON object; nullptr when `dictionary` is not one.
    static std::shared_ptr<TRQRPDPhoneProperties> initWithDictionary(const nlohmann::json& dictionary);

    // The international dialling code as sent; never falls back.
    std::optional<std::string> countryCode() const;
    void setCountryCode(std::optional<std::string> countryCode);

    // The phone-number pattern; falls back to the global phone pattern.
    std::optional<std::string> regex();
    void setRegex(std::optional<std::string> regex);

    // The opposite of the country's "allowLeadingZero"; falls back to the
    // global phone rule. Nothing while neither gives a value.
    std::optional<bool> allowLeadingZeroInternational();
    void setAllowLeadingZeroInternational(std::optional<bool> allow);

private:
    platform::Guarded<std::optional<std::string>> countryCode_;
    platform::Guarded<std::optional<std::string>> regex_;
    platform::Guarded<std::optional<bool>> allowLeadingZeroInternational_;
};
