/*
 * Builds SDK errors, looks up texts and checks or decodes input for the rest of the library. The
 * error builders end in one factory, which takes its reason from the text look-ups. Those ask the
 * context's locale provider first, and some fall back to the resource bundle; a text that cannot
 * be found comes back as its own key, and the fallback relies on that. No state is held here, but
 * results depend on the shared context, the environment configuration and the bundle.
 */
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"

#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRVCore/EnvironmentConfigurations/TRVEnvironmentConfiguration.h"
#include "TRVCore/Internationalization/TRVLocaleProvider.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/URLComponents.h"

namespace {

// Foundation codes, numbered apart from TRQErrorCode: 10000 means an unreachable network here but
// a missing mandatory value there, so the two sets must not be mixed.
constexpr std::int64_t kCoreNetworkNotReachable = 10000;
constexpr std::int64_t kCoreInvalidValue = 10002;

std::string bundleText(std::string_view key, std::string_view table) {
    const auto bundle = platform::Bundle::libraryBundle();
    if (!bundle) {
        return std::string(key);
    }
    return bundle->localizedString(key, "", table);
}

// The format comes from the locale provider alone, without the bundle fallback of
// localizedStringForKey; the field name then fills its placeholder.
std::string formatWithField(std::string_view key, std::string_view field) {
    return platform::text::formatObjectPlaceholders(TRQUtils::localeProviderText(key), {std::string(field)});
}

}  // namespace

platform::Error TRQUtils::errorObjectWithDomain(std::string domain, std::int64_t code,
                                                std::optional<std::string> reason) {
    // An absent reason differs from an empty one: an empty string is still set as the description.
    if (!reason) {
        return platform::Error(std::move(domain), code);
    }
    return platform::Error::withDescription(std::move(domain), code, std::move(*reason));
}

platform::Error TRQUtils::errorObjectWithDomain(std::string domain, TRQErrorCode code,
                                                std::optional<std::string> reason) {
    // toCode selects the integer overload; passing the enum on unchanged would make this function
    // call itself without end.
    return errorObjectWithDomain(std::move(domain), toCode(code), std::move(reason));
}

platform::Error TRQUtils::errorForEntry(const TRQErrorEntry& entry) {
    return errorObjectWithDomain(
        entry.domain, entry.code,
        entry.fixedText ? std::string(entry.messageKey) : localizedStringForKey(entry.messageKey));
}

// Only the code is compared, not the foundation error's domain, and the caller's domain replaces
// it.
platform::Error TRQUtils::errorByConvertingCoreError(const platform::Error& coreError, std::string domain) {
    TRQErrorCode code = TRQErrorCode::GeneralFailure;
    if (coreError.code() == kCoreNetworkNotReachable) {
        code = TRQErrorCode::NetworkNotReachable;
    } else if (coreError.code() == kCoreInvalidValue) {
        code = TRQErrorCode::ConvertedFoundationInvalidValue;
    }
    return errorObjectWithDomain(std::move(domain), code, localeProviderText(coreError.localizedDescription()));
}

std::string TRQUtils::localeProviderText(std::string_view key) {
    const auto provider = TRQMerchantSDKContext::context().localeProvider();
    // Returning the key makes a missing provider look like a missing text, so
    // localizedStringForKey still goes on to the bundle.
    if (!provider) {
        return std::string(key);
    }
    return provider->localizedStringForKey(key);
}

std::string TRQUtils::localizedStringForKey(std::string_view key) {
    std::string text = localeProviderText(key);
    // Equality with the key is the sign of a missing text, so a provider text that happens to
    // equal its key is also looked up in the bundle.
    if (text == key) {
        text = bundleText(key, kTRQRPDStringTable);
    }
    return text;
}

std::string TRQUtils::TRQNSLocalizedStringForAnalytics(std::string_view key) {
    return bundleText(key, kTRQAnalyticsStringTable);
}

std::optional<nlohmann::json> TRQUtils::objectFromEncodedStringRequest(std::string_view encoded) {
    const auto bytes = platform::base64Decode(encoded);
    if (!bytes) {
        return std::nullopt;
    }
    // json::parse refuses ill-formed UTF-8, which covers the text step.
    auto object = platform::json::parse(platform::toString(*bytes));
    // A bare value such as 5 or "abc" is valid JSON but is refused, so callers always get a
    // container.
    if (!object || !(object->is_object() || object->is_array())) {
        return std::nullopt;
    }
    return object;
}

nlohmann::json TRQUtils::queryParametersFromURL(const platform::URL& url) {
    // Made an object explicitly because a default json value is null, which would be returned for
    // a URL without a query.
    nlohmann::json parameters = nlohmann::json::object();
    const auto items = platform::URLComponents(url).queryItems();
    if (!items) {
        return parameters;
    }
    for (const auto& item : *items) {
        // For "a=1&b=2&a=3&b" the second a overwrites the first and the bare b erases the earlier
        // one, leaving {"a": "3"}. Values stay strings.
        if (item.value) {
            parameters[item.name] = *item.value;
        } else {
            parameters.erase(item.name);
        }
    }
    return parameters;
}

bool TRQUtils::isValidNonNullStringOfLengthGreaterThanZero(const nlohmann::json* value) {
    // The type test must precede get_ref, which throws when the value is not a string.
    return value != nullptr && value->is_string() &&
           !platform::text::trimmed(value->get_ref<const std::string&>()).empty();
}

bool TRQUtils::isValidNonNullStringOfLengthGreaterThanZero(const std::optional<std::string>& value) {
    return value && !platform::text::trimmed(*value).empty();
}

bool TRQUtils::isValidStringTypeValues(const std::optional<std::string>& value, std::string_view key,
                                       std::optional<platform::Error>* error) {
    if (isValidNonNullStringOfLengthGreaterThanZero(value)) {
        return true;
    }
    // On success the caller's error is left untouched, so it must not be read as a sign of the
    // outcome.
    if (error != nullptr) {
        *error = errorObjectWithDomain(TRQMerchantSDKInitializationErrorDomain, TRQErrorCode::InvalidValue,
                                       formatWithField(kTRQInvalidValueProvidedKey, key));
    }
    return false;
}

platform::Error TRQUtils::nullValueErrorForKey(std::string_view key) {
    // The two texts are joined with nothing between them, so any space has to come from the texts
    // themselves.
    return errorObjectWithDomain(
        TRQMerchantSDKInitializationErrorDomain, TRQErrorCode::InvalidValue,
        formatWithField(kTRQInvalidValueProvidedKey, key) + formatWithField(kTRQNullValueNotExpectedKey, key));
}

bool TRQUtils::isProductionENV() {
    return TRVEnvironmentConfiguration::sharedInstance().environment() == kProductionEnvironmentKey;
}

bool TRQUtils::validatePaymentMethod(const std::optional<std::string>& paymentMethodID,
                                     const std::optional<std::string>& paymentMethodName) {
    // There is no trimming here, so a name of one space passes, though
    // isValidNonNullStringOfLengthGreaterThanZero would refuse it.
    return paymentMethodID && !paymentMethodID->empty() && paymentMethodName && !paymentMethodName->empty();
}

std::string TRQUtils::getCurrentDate() {
    // A formatter of its own for each call means threads share none.
    platform::DateFormatter formatter;
    formatter.setDateFormat(kDateFormat);
    return formatter.string(platform::Date::now());
}
