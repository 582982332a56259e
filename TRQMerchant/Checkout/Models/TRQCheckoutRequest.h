// The merchant's description of one checkout: amount, cart and checkout ids,
// accepted card networks, shipping and 3-D Secure options, and the fields the
// library fills from the merchant configuration when the request is made.
// The request callback validates it before any strategy runs; the web
// checkout turns it into the wallet URL's query.
//
// Every rule below returns false on failure and writes the error only when
// the caller passes a place for it. Validation never changes the request.
//
// Thread safety: a plain record; one thread at a time may change it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "TRQMerchant/Checkout/Models/TRQAmount.h"
#include "TRQMerchant/Checkout/Models/TRQCardType.h"
#include "TRQMerchant/Checkout/Models/TRQCryptogram.h"
#include "platform/foundation/Decimal.h"
#include "platform/foundation/Error.h"

// Query keys of the wallet URL.
inline constexpr const char* kTransactionAmountKey = "amount";
inline constexpr const char* kTransactionCurrencyCodeKey = "currency";
inline constexpr const char* kTransactionCartIdKey = "cartId";
inline constexpr const char* kTransactionAllowedNetworkTypesKey = "allowedCardTypes";
inline constexpr const char* kTransactionIsShippingRequiredKey = "suppressShippingAddress";
inline constexpr const char* kTransactionCheckoutLocaleKey = "locale";
inline constexpr const char* kTransactionwalletProviderId = "walletProviderId";
inline constexpr const char* kTransactionPairingRequiredKey = "requestPairing";
inline constexpr const char* kTransactionUserIdKey = "userId";
inline constexpr const char* kTransactionMerchantNameKey = "merchantName";
inline constexpr const char* kTransactionMerchantCountryCodeKey = "merchantCountryCode";
inline constexpr const char* kTransactionSupress3DSKey = "supress3DS";
inline constexpr const char* kTransactionCheckoutIdKey = "checkoutId";
inline constexpr const char* kTransactionCardIdentifier = "cardIdentifier";
inline constexpr const char* kTransactionShippingProfileIdValue = "default";
inline constexpr const char* kTransactionCryptoFormatKey = "brevantCryptoFormat";

// Field names used in the validation texts.
inline constexpr const char* kErrorFieldNamePaymentRequest = "PaymentRequest";
inline constexpr const char* kErrorFieldNameAmount = "amount";
inline constexpr const char* kErrorFieldNameCurrencyCode = "currencyCode";
inline constexpr const char* kErrorFieldNameAllowedNetworkTypes = "allowedNetworkTypes";
inline constexpr const char* kErrorFieldNameTimeStamp = "timeStamp";
inline constexpr const char* kErrorFieldNameCartId = "cartId";
inline constexpr const char* kErrorFieldNameCheckoutId = "checkoutId";
inline constexpr const char* kErrorFieldNameShippingLocationProfiles = "shippingLocationProfiles";
inline constexpr const char* kErrorFieldNameShippingProfileId = "shippingProfileId";
inline constexpr const char* kErrorFieldNameCallBackUrl = "callBackUrl";
inline constexpr const char* kErrorFieldNameTransactionRequestToken = "transactionRequestToken";
// "payToName" and "userId" are kErrorFieldNamePayToName and
// kErrorFieldNameUserId of TRQConstants.h.

// Text keys of the amount and currency rules.
inline constexpr const char* kTRQExponentTooLargeKey = "sdk_err_exponent_too_large";
inline constexpr const char* kTRQCurrencyCodeKey = "sdk_err_currency_code";

// Web checkout types.
inline constexpr std::int64_t kTRQWebCheckoutType = 1001;
inline constexpr std::int64_t kTRQWebPairingOnlyType = 1002;
inline constexpr std::int64_t kTRQWebPairingWithCheckoutType = 1003;
inline constexpr std::int64_t kTRQWebCheckoutOtherWalletType = 1004;
inline constexpr std::int64_t kTRQWebPairingWithCheckoutOtherWalletType = 1005;

class TRQCheckoutRequest {
public:
    using ErrorPlace = std::optional<platform::Error>*;

    // Fills merchantUserId, payToName, timeStamp (now), shippingProfileId
    // "default", merchantLocale, merchantCountryCode and suppress3DS true, in
    // that order, from the SDK context's configuration at this moment (empty
    // values when it holds none).
    TRQCheckoutRequest();

    // Set by the merchant.
    std::optional<std::string> checkoutId;
    std::optional<std::set<TRQCardType>> allowedCardTypes;
    std::shared_ptr<TRQAmount> amount;
    std::optional<std::string> cartId;
    std::optional<std::string> shippingProfileId;
    bool isShippingRequired = false;
    bool suppress3DS = true;
    std::optional<std::string> callbackUrl;
    // Must be an object when present.
    std::optional<nlohmann::json> extentionPoint;
    std::optional<TRQCryptogram> cryptogramType;
    std::vector<TRQCryptogram> cryptogramTypes;
    std::optional<std::string> unpredictableNumber;
    std::int64_t validityPeriodMinutes = 0;
    bool cvc2support = false;

    // Filled by the library.
    double timeStamp = 0;  // seconds since 1970 with fraction
    std::optional<TRQCryptogram> cryptoFormat;
    // The express web fallback sets it to the selected wallet's name.
    std::optional<std::string> walletProviderId;
    std::optional<std::string> merchantUserId;
    std::optional<std::string> payToName;
    // The configuration locale's identifier with "-" for "_" ("en-US").
    std::optional<std::string> merchantLocale;
    std::optional<std::string> merchantCountryCode;

    // Amount, currency, networks, time stamp, cart id, pay-to name,
    // extension point, checkout id: the first failing rule is reported.
    bool isValidPaymentData(ErrorPlace error) const;
    // 1001: the payment data; 1003: the payment data, then the merchant user
    // id; any other type: the checkout id, then the merchant user id.
    bool isValidWebCheckoutDataForCheckoutType(std::int64_t checkoutType, ErrorPlace error) const;

    // Query of a web checkout (1001, 1004): string values, the card list an
    // array of brand ids in the set's order.
    nlohmann::json requestAppToWebCheckoutURLQuery() const;
    // Query of a pairing with checkout (1003, 1005).
    nlohmann::json requestAppToWebPairingCheckoutURLQuery() const;
    // Query of a pairing only (1002).
    nlohmann::json requestAppToWebPairingOnlyURLQuery() const;

    // The single rules.
    static bool isValidAmount(const std::optional<platform::Decimal>& total, ErrorPlace error);
    static bool isValidCurrencyCode(const std::optional<std::string>& code, ErrorPlace error);
    static bool isValidNetworks(const std::optional<std::set<TRQCardType>>& networks, ErrorPlace error);
    static bool isValidTimeStamp(double timeStamp, ErrorPlace error);
    static bool isValidCartId(const std::optional<std::string>& cartId, ErrorPlace error);
    // Errors in the initialization domain: the null-value error when absent,
    // the invalid-value error when empty after trimming.
    static bool isValidStringValue(const std::optional<std::string>& value, std::string_view key, ErrorPlace error);
    static bool isValidExtensionPoint(const std::optional<nlohmann::json>& extensionPoint, ErrorPlace error);
    // Rules the library itself does not call.
    static bool isValidToken(const std::optional<std::string>& token, ErrorPlace error);
    static bool isValidShippingProfileId(const std::optional<std::string>& profileId, ErrorPlace error);
    static bool isValidCallBackURL(const std::optional<std::string>& url, ErrorPlace error);

    // "<mandatory parameter text naming the field>, <nil parameter text>".
    static std::string getReasoneForMissingParameter(std::string_view fieldName);
    // The invalid-value text naming the field.
    static std::string getReasoneForInvalidValue(std::string_view fieldName);

    const std::optional<TRQCryptogram>& getCryptoformat() const { return cryptoFormat; }
    // The last of cryptogramTypes; unchanged when that list is empty.
    void setCryptoformat();
};
