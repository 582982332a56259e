// Stateless helpers of the SDK layer: the error factory and the conversion
// of foundation errors, text look-up with the resource bundle's fallback
// table, decoding of the base64 JSON a web checkout returns, URL query
// parsing, and the string checks of the configuration and request
// validators. Every function may be called from any thread; the texts follow
// the locale provider's current state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "TRQMerchant/SupportingComponents/Utility/TRQConstants.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/URL.h"

class TRQUtils {
public:
    TRQUtils() = delete;

    // An error of that domain and code whose localized description is the
    // reason; with no reason the error carries no description of its own.
    static platform::Error errorObjectWithDomain(std::string domain, std::int64_t code,
                                                 std::optional<std::string> reason);
    static platform::Error errorObjectWithDomain(std::string domain, TRQErrorCode code,
                                                 std::optional<std::string> reason);
    // The error of a fixed entry, its key looked up with localizedStringForKey
    // (a fixed text is used as it stands).
    static platform::Error errorForEntry(const TRQErrorEntry& entry);

    // A foundation error as an SDK error of `domain`: code 10000 becomes
    // 10006, 10002 becomes 10004, any other 10005; the reason is the locale
    // provider's text for the foundation error's description (a text key).
    static platform::Error errorByConvertingCoreError(const platform::Error& coreError, std::string domain);

    // The locale provider's text for `key`; when it has none, the text of
    // the resource bundle's table "TRQRPD"; when neither has one, the key.
    static std::string localizedStringForKey(std::string_view key);
    // The locale provider's text alone (the key itself when it has none).
    static std::string localeProviderText(std::string_view key);
    // The text of the bundle's table "TRQAnalytics"; the key when missing.
    static std::string TRQNSLocalizedStringForAnalytics(std::string_view key);

    // The JSON object or array that strict base64 `encoded` holds as UTF-8
    // text; nothing for anything else (bad base64, bad UTF-8, not JSON).
    static std::optional<nlohmann::json> objectFromEncodedStringRequest(std::string_view encoded);

    // The query items of `url` as an object of name -> value, applied in
    // query order: a later item replaces an earlier one of the same name and
    // an item without a value removes the name. An empty object when the URL
    // has no query.
    static nlohmann::json queryParametersFromURL(const platform::URL& url);

    // True when the value is present, is a string, and is not empty once
    // white space and line breaks are trimmed from both ends.
    static bool isValidNonNullStringOfLengthGreaterThanZero(const nlohmann::json* value);
    static bool isValidNonNullStringOfLengthGreaterThanZero(const std::optional<std::string>& value);

    // False when `value` is absent or empty after trimming; then, when
    // `error` is given, it receives error 10002 of the initialization domain
    // naming `key`.
    static bool isValidStringTypeValues(const std::optional<std::string>& value, std::string_view key,
                                        std::optional<platform::Error>* error);
    // Error 10002 of the initialization domain for a field that is absent:
    // the invalid-value text and the null-value text, both naming `key`.
    static platform::Error nullValueErrorForKey(std::string_view key);

    // Whether the environment configuration names "production".
    static bool isProductionENV();

    // True when a stored payment method's id and name are both present and
    // not empty.
    static bool validatePaymentMethod(const std::optional<std::string>& paymentMethodID,
                                      const std::optional<std::string>& paymentMethodName);

    // Now as "yyyy-MM-dd HH:mm:ss" in the device's calendar, zone and locale.
    static std::string getCurrentDate();
    static std::string getWalletID() { return kDefaultWalletIdentifier; }
    static std::string getPaymentMethod() { return kTRQPaymentMethodRPD; }
};
