// Reads the remote configuration file that start-up downloaded, checks the
// few values the library cannot work without, builds the configuration
// records into the SDK context and applies the feature flags. One validator
// serves one start-up run.
//
// What a run leaves in the context: after an unreadable file, nothing
// changes; after a failure in "globalConfig", the new global record (none
// when the section is not an object); after a failure in "settings", the new
// global and settings records; after a failure in "countries", those and the
// countries before the first bad element; the feature flags change only
// after success.
//
// Thread safety: a run executes synchronously on the calling thread (the
// download's report thread); only an unreadable file is reported from the
// main queue. One run at a time per validator.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/foundation/Error.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/URL.h"

class TRQMerchantSDKContext;

// The error of a configuration file that cannot be read or is not a JSON
// object, as the platform's file and JSON readers would report it.
inline constexpr const char* kTRQConfigFileErrorDomain = "com.fendrel.trqmerchant.configFile";
inline constexpr std::int64_t kTRQConfigFileUnreadable = 260;
inline constexpr std::int64_t kTRQConfigFileNotJSON = 3840;

class TRQConfigJSONValidator {
public:
    // Called once per run: (true, nothing) on success; (false, error) or
    // (false, nothing) on failure.
    using CompletionBlock = std::function<void(bool success, std::optional<platform::Error> error)>;

    // Validates into the process-wide SDK context.
    TRQConfigJSONValidator();
    explicit TRQConfigJSONValidator(TRQMerchantSDKContext& context);
    TRQConfigJSONValidator(const TRQConfigJSONValidator&) = delete;
    TRQConfigJSONValidator& operator=(const TRQConfigJSONValidator&) = delete;

    TRQMerchantSDKContext& sdkContext() const { return context_; }

    // The whole run over the local file `fileURL`. A file that cannot be read
    // or is not a JSON object is reported from the main queue with its error
    // and changes nothing. Otherwise "globalConfig", "settings" and
    // "countries" are parsed in this order, each only after the previous one
    // passed; on success the feature flags are applied for `locale` and the
    // completion runs on this thread. `locale` defaults to the merchant
    // configuration's locale held by the context when the run starts, else
    // the locale provider's selected locale at that moment.
    void downloadAndParseConfigJSON(const platform::URL& fileURL, CompletionBlock completion,
                                    std::optional<platform::Locale> locale = std::nullopt);

    // One step each, given the section's value (nullptr when absent). A step
    // stores its record(s) in the context and, on failure, reports to the
    // completion itself.
    bool parseGlobalConfig(const nlohmann::json* value);
    bool parseSettings(const nlohmann::json* value);
    bool parseSupportedCountries(const nlohmann::json* value);
    // A wallet list check: false, reported without an error object, at the
    // first element that is not an object.
    bool parseWalletConfigs(const nlohmann::json& wallets);

    // The checks. Each answers whether `value` passed and, on a failure that
    // has one, leaves error 10000 naming the field in `error` (which may be
    // nullptr). Values of the wrong JSON type count as absent.
    static bool isValidGlobalConfigJSON(const nlohmann::json& globalConfig, std::optional<platform::Error>* error);
    static bool isValidGlobalConfigPhoneRegex(const nlohmann::json* phoneProperties,
                                              std::optional<platform::Error>* error);
    static bool isValidPhoneLeadingZeroProperty(const nlohmann::json* value, std::optional<platform::Error>* error);
    static bool isValidAddressProperties(const nlohmann::json* value, std::optional<platform::Error>* error);
    static bool isValidPostalCodeRequired(bool value, std::optional<platform::Error>* error);
    static bool isValidSettingsJSON(const nlohmann::json& settings, std::optional<platform::Error>* error);
    static bool isValidGlobalSettingsDefault(const nlohmann::json* value, std::optional<platform::Error>* error);
    static bool isValidGlobalSettingsLocales(const nlohmann::json* value, std::optional<platform::Error>* error);

    // Checks of one country entry that start-up does not run, in this order:
    // "name", "supportedLocales", "phoneProperties" with "countryCode",
    // "marketProperty", and each of "availableWallets".
    static bool isValidCountryJSON(const nlohmann::json& country, std::optional<platform::Error>* error);
    static bool isValidCountryName(const nlohmann::json* value, std::optional<platform::Error>* error);
    static bool isValidSupportedLocales(const nlohmann::json* value, std::optional<platform::Error>* error);
    static bool isValidPhoneProperties(const nlohmann::json* value, std::optional<platform::Error>* error);
    static bool isValidCountryCode(const nlohmann::json* value, std::optional<platform::Error>* error);
    static bool isValidMarketProperty(const nlohmann::json* value, std::optional<platform::Error>* error);
    static bool isValidAvailableWallets(const nlohmann::json* value, std::optional<platform::Error>* error);
    static bool isValidTenantId(const nlohmann::json* value, std::optional<platform::Error>* error);
    static bool isValidAvailableWalletId(const nlohmann::json* value, std::optional<platform::Error>* error);
    // The "signInUrl" under the current environment's name in "environments".
    static bool isValidSignInURL(const nlohmann::json* environments, std::optional<platform::Error>* error);

    // The missing-parameter text for `field`: the mandatory-parameter text
    // naming it, ", ", and the nil-parameter text.
    static std::string getReasonForMissingParameter(std::string_view field);
    // Error 10000 of the transaction domain for `field`.
    static platform::Error missingParameterError(std::string_view field);

private:
    void finish(bool success, std::optional<platform::Error> error);

    TRQMerchantSDKContext& context_;
    CompletionBlock downloadConfigBlock_;
};
