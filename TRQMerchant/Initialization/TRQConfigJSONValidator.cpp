/*
 * Reads a configuration file from disk, checks its sections and stores what it parsed in the SDK
 * context. downloadAndParseConfigJSON() takes the global configuration, the settings and the
 * countries in that order and stops at the first that fails; the feature flags are set up only
 * after all three pass. The parse methods store a section and end the run through finish() on
 * failure, while the isValid methods only judge and may fill in an error naming the field. The
 * completion waits in downloadConfigBlock_, which is emptied before it is called.
 */
#include "TRQMerchant/Initialization/TRQConfigJSONValidator.h"

#include "TRQMerchant/Initialization/TRQConfiguration.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDCountry.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDFeatureFlags.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDGlobalConfig.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDSettings.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQConstants.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "TRVCore/EnvironmentConfigurations/TRVEnvironmentConfiguration.h"
#include "TRVCore/Internationalization/TRVLocaleProvider.h"
#include "TRVCore/SupportingComponents/Utility/TRVUtils.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/Text.h"

namespace {

// This key is looked up in two places with different needs: the global configuration must hold
// "regex" under it, a country must hold "countryCode".
constexpr const char* kPhoneProperties = "phoneProperties";
constexpr const char* kRegex = "regex";
constexpr const char* kAllowLeadingZero = "allowLeadingZero";
constexpr const char* kAddressProperties = "addressProperties";
constexpr const char* kIsPostalCodeRequired = "isPostalCodeRequired";
constexpr const char* kDefaults = "defaults";
constexpr const char* kLocales = "locales";
constexpr const char* kName = "name";
constexpr const char* kSupportedLocales = "supportedLocales";
constexpr const char* kCountryCode = "countryCode";
constexpr const char* kMarketProperty = "marketProperty";
constexpr const char* kAvailableWallets = "availableWallets";
constexpr const char* kTenantId = "tenantId";
constexpr const char* kWalletId = "walletId";
constexpr const char* kEnvironments = "environments";
constexpr const char* kSignInUrl = "signInUrl";

// A failed check that names a field.
bool fail(std::string_view field, std::optional<platform::Error>* error) {
    // A caller that wants only the verdict may pass null. The result is false in either case, so a
    // check can end with `|| fail(...)` and set the error only when the test before it did not
    // hold.
    if (error != nullptr) {
        *error = TRQConfigJSONValidator::missingParameterError(field);
    }
    return false;
}

// The value may be a null pointer, which is what a lookup of an absent key hands over; it is
// reported like an unusable value, under the name of the field.
bool nonEmptyString(const nlohmann::json* value, std::string_view field, std::optional<platform::Error>* error) {
    return TRQUtils::isValidNonNullStringOfLengthGreaterThanZero(value) || fail(field, error);
}

// The value as the platform's dictionaries give it: a JSON null is absent.
const nlohmann::json* present(const nlohmann::json* value) {
    return value != nullptr && !value->is_null() ? value : nullptr;
}

platform::Locale flagsLocale(TRQMerchantSDKContext& context) {
    // The configuration's own locale wins, then the provider's selected one; the fixed "en_US"
    // serves only when the context offers neither.
    if (const auto configuration = context.configuration(); configuration && configuration->locale()) {
        return *configuration->locale();
    }
    if (const auto provider = context.localeProvider()) {
        return provider->selectedLocale();
    }
    return platform::Locale("en_US");
}

}  // namespace

TRQConfigJSONValidator::TRQConfigJSONValidator() : TRQConfigJSONValidator(TRQMerchantSDKContext::context()) {}

TRQConfigJSONValidator::TRQConfigJSONValidator(TRQMerchantSDKContext& context) : context_(context) {}

void TRQConfigJSONValidator::finish(bool success, std::optional<platform::Error> error) {
    // Exactly one report per run, whichever step ends it.
    auto completion = std::move(downloadConfigBlock_);
    // Cleared before the call, since moving alone does not promise an empty member. A completion
    // that starts another run can then store its own block without having it wiped here. A later
    // finish() in the same run finds nothing to call.
    downloadConfigBlock_ = nullptr;
    if (completion) {
        completion(success, std::move(error));
    }
}

void TRQConfigJSONValidator::downloadAndParseConfigJSON(const platform::URL& fileURL, CompletionBlock completion,
                                                        std::optional<platform::Locale> locale) {
    // Takes the place of a completion still waiting from before, which would then not be called.
    downloadConfigBlock_ = std::move(completion);
    // A locale given by the caller goes before anything the context holds. It affects only the
    // feature flags, not the checks.
    const platform::Locale localeForFlags = locale ? *locale : flagsLocale(context_);

    std::optional<platform::Error> readError;
    std::optional<nlohmann::json> config;
    // The read happens on the calling thread and blocks it. `bytes` stays in scope for the else
    // branch, where the parsed object is assigned inside the condition itself; after this chain
    // either `readError` or `config` is set.
    if (const auto bytes = platform::readFile(fileURL.filePath()); !bytes) {
        readError = platform::Error::withDescription(kTRQConfigFileErrorDomain, kTRQConfigFileUnreadable,
                                                     "The configuration file could not be read.");
    } else if (config = platform::json::parseObject(platform::toString(*bytes)); !config) {
        readError = platform::Error::withDescription(kTRQConfigFileErrorDomain, kTRQConfigFileNotJSON,
                                                     "The configuration file is not a JSON object.");
    }
    // Only a file that cannot be read or parsed is reported later, on the main queue. A failed
    // check and a success are reported through finish() before this method returns, on the calling
    // thread. In this early case the context is left as it was.
    if (readError) {
        // Moved out of the member so that the queued task owns the block and does not touch this
        // validator, which may be gone by then.
        auto report = std::move(downloadConfigBlock_);
        downloadConfigBlock_ = nullptr;
        platform::dispatchAsyncMain([report = std::move(report), error = std::move(*readError)]() {
            if (report) {
                report(false, error);
            }
        });
        return;
    }

    // Each step has already called finish() when it returns false, so nothing is left to report
    // here. The short circuit also means that after a broken global configuration the settings and
    // countries in the context keep their earlier values.
    if (!parseGlobalConfig(platform::json::find(*config, kGlobalConfiguration)) ||
        !parseSettings(platform::json::find(*config, kSettings)) ||
        !parseSupportedCountries(platform::json::find(*config, kCountries))) {
        return;
    }
    // Takes the whole file rather than one section, and must precede finish() so that the
    // completion already sees the new flags.
    TRQRPDFeatureFlags::initializeWithConfig(*config, localeForFlags);
    finish(true, std::nullopt);
}

bool TRQConfigJSONValidator::parseGlobalConfig(const nlohmann::json* value) {
    // A missing section removes the stored one and fails without an error object, so the
    // completion gets false and no field name.
    if (value == nullptr || !value->is_object()) {
        context_.setGlobalConfig(nullptr);
        finish(false, std::nullopt);
        return false;
    }
    std::optional<platform::Error> error;
    const bool valid = isValidGlobalConfigJSON(*value, &error);
    // Stored whatever the verdict, and before finish(), so the completion can already read it.
    // With "regex" missing, for example, the context holds the new configuration and the
    // completion still gets false.
    context_.setGlobalConfig(TRQRPDGlobalConfig::initWithDictionary(*value));
    if (!valid) {
        finish(false, std::move(error));
    }
    return valid;
}

bool TRQConfigJSONValidator::parseSettings(const nlohmann::json* value) {
    // Follows the same pattern as parseGlobalConfig(): an absent section clears the stored
    // settings, an invalid one is stored but ends the run.
    if (value == nullptr || !value->is_object()) {
        context_.setSettings(nullptr);
        finish(false, std::nullopt);
        return false;
    }
    std::optional<platform::Error> error;
    const bool valid = isValidSettingsJSON(*value, &error);
    context_.setSettings(TRQRPDSettings::initWithDictionary(*value));
    if (!valid) {
        finish(false, std::move(error));
    }
    return valid;
}

bool TRQConfigJSONValidator::parseSupportedCountries(const nlohmann::json* value) {
    TRQMerchantSDKContext::Countries countries;
    bool valid = true;
    // Countries are optional: without the key an empty list is stored and the step succeeds.
    if (value != nullptr) {
        // A "countries" that is not an array is as broken as a bad element.
        valid = value->is_array();
        if (valid) {
            countries.reserve(value->size());
            for (const auto& element : *value) {
                // The first element that is not an object stops the loop, and the countries before
                // it are kept. For [{...}, 5, {...}] one country is stored and the run fails.
                // Elements are tested only for being objects; isValidCountryJSON() is not called
                // here.
                if (!element.is_object()) {
                    valid = false;
                    break;
                }
                countries.push_back(TRQRPDCountry::initWithDictionary(element));
            }
        }
    }
    context_.setRpdSupportedCountries(std::move(countries));
    if (!valid) {
        finish(false, std::nullopt);
    }
    return valid;
}

bool TRQConfigJSONValidator::parseWalletConfigs(const nlohmann::json& wallets) {
    // Checks the shape and stores nothing. An empty array passes, and success does not call
    // finish(), so the run stays open for the caller to end.
    if (!wallets.is_array()) {
        finish(false, std::nullopt);
        return false;
    }
    for (const auto& wallet : wallets) {
        if (!wallet.is_object()) {
            finish(false, std::nullopt);
            return false;
        }
    }
    return true;
}

bool TRQConfigJSONValidator::isValidGlobalConfigJSON(const nlohmann::json& globalConfig,
                                                     std::optional<platform::Error>* error) {
    // The chain stops at the first failure, so the error names one field at most: with both
    // "regex" and the address properties missing it names "regex". "allowLeadingZero" is looked up
    // directly in the global configuration, not under "phoneProperties".
    return isValidGlobalConfigPhoneRegex(platform::json::find(globalConfig, kPhoneProperties), error) &&
           isValidPhoneLeadingZeroProperty(platform::json::find(globalConfig, kAllowLeadingZero), error) &&
           isValidAddressProperties(platform::json::find(globalConfig, kAddressProperties), error);
}

bool TRQConfigJSONValidator::isValidGlobalConfigPhoneRegex(const nlohmann::json* phoneProperties,
                                                           std::optional<platform::Error>* error) {
    // Missing phone properties are reported as a missing "regex", because the lookup is skipped
    // and a null pointer goes to the check.
    const nlohmann::json* regex = phoneProperties != nullptr ? platform::json::find(*phoneProperties, kRegex) : nullptr;
    return nonEmptyString(regex, kRegex, error);
}

bool TRQConfigJSONValidator::isValidPhoneLeadingZeroProperty(const nlohmann::json* value,
                                                             std::optional<platform::Error>* error) {
    // Absent and null both pass, so the property is optional. The text "true" fails, being neither
    // a number nor a boolean.
    value = present(value);
    // JSON booleans count as numbers here, as the platform's parser gives them.
    return value == nullptr || value->is_number() || value->is_boolean() || fail(kAllowLeadingZero, error);
}

bool TRQConfigJSONValidator::isValidAddressProperties(const nlohmann::json* value,
                                                      std::optional<platform::Error>* error) {
    value = present(value);
    // Unlike the leading zero property this one is required, but the failure leaves `error` unset,
    // so the completion learns only that the run failed.
    if (value == nullptr || !value->is_object()) {
        return false;
    }
    // A missing flag is taken as false. Since the next check accepts both values, being an object
    // is all that decides here.
    return isValidPostalCodeRequired(platform::json::boolean(*value, kIsPostalCodeRequired).value_or(false), error);
}

bool TRQConfigJSONValidator::isValidPostalCodeRequired(bool, std::optional<platform::Error>*) { return true; }

bool TRQConfigJSONValidator::isValidSettingsJSON(const nlohmann::json& settings,
                                                 std::optional<platform::Error>* error) {
    // Defaults are checked before locales, so when both are missing the error names "defaults".
    return isValidGlobalSettingsDefault(platform::json::find(settings, kDefaults), error) &&
           isValidGlobalSettingsLocales(platform::json::find(settings, kLocales), error);
}

bool TRQConfigJSONValidator::isValidGlobalSettingsDefault(const nlohmann::json* value,
                                                          std::optional<platform::Error>* error) {
    // Only the kind of value counts: an empty object passes, and the entries inside are not
    // examined.
    return (value != nullptr && value->is_object()) || fail(kDefaults, error);
}

bool TRQConfigJSONValidator::isValidGlobalSettingsLocales(const nlohmann::json* value,
                                                          std::optional<platform::Error>* error) {
    // An empty array passes too; the locale entries are not looked at.
    return (value != nullptr && value->is_array()) || fail(kLocales, error);
}

bool TRQConfigJSONValidator::isValidCountryJSON(const nlohmann::json& country, std::optional<platform::Error>* error) {
    // A value of the wrong kind fails without naming a field. Past this point the checks run in
    // the order written and the first failure decides which name, if any, is reported.
    if (!country.is_object()) {
        return false;
    }
    return isValidCountryName(platform::json::find(country, kName), error) &&
           isValidSupportedLocales(platform::json::find(country, kSupportedLocales), error) &&
           isValidPhoneProperties(platform::json::find(country, kPhoneProperties), error) &&
           isValidMarketProperty(platform::json::find(country, kMarketProperty), error) &&
           isValidAvailableWallets(platform::json::find(country, kAvailableWallets), error);
}

bool TRQConfigJSONValidator::isValidCountryName(const nlohmann::json* value, std::optional<platform::Error>* error) {
    return nonEmptyString(value, kName, error);
}

bool TRQConfigJSONValidator::isValidSupportedLocales(const nlohmann::json* value, std::optional<platform::Error>*) {
    // Without the key the country passes, and so does an empty list. A single unusable entry fails
    // the whole list, and none of these failures sets an error.
    if (value == nullptr) {
        return true;
    }
    if (!value->is_array()) {
        return false;
    }
    for (const auto& locale : *value) {
        if (!TRQUtils::isValidNonNullStringOfLengthGreaterThanZero(&locale)) {
            return false;
        }
    }
    return true;
}

bool TRQConfigJSONValidator::isValidPhoneProperties(const nlohmann::json* value,
                                                    std::optional<platform::Error>* error) {
    // Missing phone properties fail without an error, while an object that lacks its "countryCode"
    // gets one naming that field.
    if (value == nullptr || !value->is_object()) {
        return false;
    }
    return isValidCountryCode(platform::json::find(*value, kCountryCode), error);
}

bool TRQConfigJSONValidator::isValidCountryCode(const nlohmann::json* value, std::optional<platform::Error>* error) {
    return nonEmptyString(value, kCountryCode, error);
}

bool TRQConfigJSONValidator::isValidMarketProperty(const nlohmann::json* value, std::optional<platform::Error>* error) {
    return nonEmptyString(value, kMarketProperty, error);
}

bool TRQConfigJSONValidator::isValidAvailableWallets(const nlohmann::json* value,
                                                     std::optional<platform::Error>* error) {
    // A country may leave its wallets out or list none. Once a wallet is listed it must pass all
    // three checks below, and the first bad wallet ends the loop.
    if (value == nullptr) {
        return true;
    }
    if (!value->is_array()) {
        return false;
    }
    for (const auto& wallet : *value) {
        // Wallets of the wrong kind fail without a field name; the checks below are the ones that
        // supply it.
        if (!wallet.is_object()) {
            return false;
        }
        if (!isValidTenantId(platform::json::find(wallet, kTenantId), error) ||
            !isValidAvailableWalletId(platform::json::find(wallet, kWalletId), error) ||
            !isValidSignInURL(platform::json::find(wallet, kEnvironments), error)) {
            return false;
        }
    }
    return true;
}

bool TRQConfigJSONValidator::isValidTenantId(const nlohmann::json* value, std::optional<platform::Error>* error) {
    return nonEmptyString(value, kTenantId, error);
}

bool TRQConfigJSONValidator::isValidAvailableWalletId(const nlohmann::json* value,
                                                      std::optional<platform::Error>* error) {
    // Only presence is asked for: a number passes as well as a text, which differs from the tenant
    // id check.
    return value != nullptr || fail(kWalletId, error);
}

bool TRQConfigJSONValidator::isValidSignInURL(const nlohmann::json* environments,
                                              std::optional<platform::Error>* error) {
    // Only the entry of the environment now in use is examined, so a wallet may lack a sign-in URL
    // for the others. The same wallet can therefore pass in one environment and fail in another.
    const auto environment = TRVEnvironmentConfiguration::sharedInstance().environment();
    // An unset environment, a missing "environments" object and a missing entry each turn into a
    // null pointer, so all of them are reported as a missing "signInUrl".
    const nlohmann::json* current =
        environments != nullptr && environment ? platform::json::find(*environments, *environment) : nullptr;
    const nlohmann::json* signIn = current != nullptr ? platform::json::find(*current, kSignInUrl) : nullptr;
    return nonEmptyString(signIn, kSignInUrl, error);
}

std::string TRQConfigJSONValidator::getReasonForMissingParameter(std::string_view field) {
    // Two localized texts make the reason: the first has the field name put into its placeholder,
    // the second follows after a comma. The wording thus depends on the locale, while the field
    // name stays the raw JSON key, such as "walletId".
    return platform::text::formatObjectPlaceholders(TRQUtils::localeProviderText(kTRQMandatoryParameterMissingKey),
                                                    {std::string(field)}) +
           ", " + TRQUtils::localeProviderText(kTRQNilParameterKey);
}

platform::Error TRQConfigJSONValidator::missingParameterError(std::string_view field) {
    // Every named field gets the same domain and code, so a caller can tell the fields apart only
    // by the description.
    return TRVUtils::errorObjectWithDomain(TRQMerchantSDKTransactionErrorDomain,
                                           toCode(TRQErrorCode::MandatoryValueMissing),
                                           getReasonForMissingParameter(field));
}
