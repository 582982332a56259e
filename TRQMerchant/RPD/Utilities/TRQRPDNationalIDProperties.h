// A country's national-ID rules ("nationalIDProperties" of a country entry).
// The pattern and the input mask the country does not give are taken from the
// global configuration of the SDK context the first time they are read, and
// kept. The required flag is different: while the country did not send it,
// every read answers the global flag of that moment.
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

class TRQRPDNationalIDProperties {
public:
    TRQRPDNationalIDProperties() = default;
    explicit TRQRPDNationalIDProperties(const nlohmann::json& dictionary);
    TRQRPDNationalIDProperties(const TRQRPDNationalIDProperties&) = delete;
    TRQRPDNationalIDProperties& operator=(const TRQRPDNationalIDProperties&) = delete;

    // The record of a JSON object; nullptr when `dictionary` is not one.
    static std::shared_ptr<TRQRPDNationalIDProperties> initWithDictionary(const nlohmann::json& dictionary);

    std::optional<std::string> nationalIDRegex();
    void setNationalIDRegex(std::optional<std::string> regex);

    // The input mask of the national ID.
    std::optional<std::string> nationalIDFormat();
    void setNationalIDFormat(std::optional<std::string> format);

    // The country's flag when it sent one; otherwise the global flag as it
    // is now (false without a global national-ID block).
    bool isNationalIDRequired();
    // Stores the flag and marks it as given, so later reads keep it.
    void setIsNationalIDRequired(bool required);

    // The raw "isNationalIDRequired" as sent (null when absent or not a
    // flag): only tells whether the country gave the flag.
    nlohmann::json nationalIDRequired() const;
    void setNationalIDRequired(nlohmann::json marker);

private:
    platform::Guarded<std::optional<std::string>> nationalIDRegex_;
    platform::Guarded<std::optional<std::string>> nationalIDFormat_;
    platform::Guarded<trqrpd::GivenFlag> nationalIDRequired_;
};
