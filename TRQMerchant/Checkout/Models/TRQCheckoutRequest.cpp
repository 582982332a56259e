/*
 * Fills a new request from the merchant configuration, checks it rule by rule, and turns it into
 * the query of a web checkout. The constructor reads the configuration once, so assigning another
 * one later does not reach an existing request. The combined checks chain the single rules and
 * stop at the first failure, so at most one error is written. The query builders check nothing
 * themselves and read an absent value as empty text or leave its key out, so validation has to
 * come first.
 */
#include "TRQMerchant/Checkout/Models/TRQCheckoutRequest.h"

#include "TRQMerchant/Initialization/TRQConfiguration.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQConstants.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "TRVCore/SupportingComponents/Utility/TRVUtils.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Text.h"

namespace {

// Puts the field name into the placeholder of the text found under the key, so the wording can
// follow the locale while the field name stays the same.
std::string fieldText(std::string_view key, std::string_view field) {
    return platform::text::formatObjectPlaceholders(TRQUtils::localeProviderText(key), {std::string(field)});
}

// Writes the error when there is a place for it; false either way.
bool fail(TRQCheckoutRequest::ErrorPlace error, const char* domain, TRQErrorCode code, std::string reason) {
    // A caller that passes null learns only the verdict. The reason text has been built by then
    // either way.
    if (error != nullptr) {
        *error = TRQUtils::errorObjectWithDomain(domain, code, std::move(reason));
    }
    return false;
}

bool failMissing(TRQCheckoutRequest::ErrorPlace error, std::string_view field) {
    return fail(error, TRQMerchantSDKTransactionErrorDomain, TRQErrorCode::MandatoryValueMissing,
                TRQCheckoutRequest::getReasoneForMissingParameter(field));
}

// The suffix is appended as it stands, so a caller that adds an explanation brings its own ", "
// separator.
bool failInvalid(TRQCheckoutRequest::ErrorPlace error, std::string_view field, std::string suffix = {}) {
    return fail(error, TRQMerchantSDKTransactionErrorDomain, TRQErrorCode::InvalidValue,
                TRQCheckoutRequest::getReasoneForInvalidValue(field) + suffix);
}

std::string valueOrEmpty(const std::optional<std::string>& value) { return value.value_or(std::string()); }

// The first seven values of both checkout queries; they are present once
// the request passed validation, and read as empty otherwise.
nlohmann::json checkoutQueryBase(const TRQCheckoutRequest& request) {
    nlohmann::json query = nlohmann::json::object();
    // A null amount is treated like an amount with neither total nor currency, so the query can be
    // built without one.
    const auto total = request.amount ? request.amount->total() : std::nullopt;
    const auto currency = request.amount ? request.amount->currencyCode() : std::nullopt;
    query[kTransactionAmountKey] = total ? total->stringValue() : std::string();
    // Validation checks only the length of the code, not its case, so "usd" passes and is turned
    // into "USD" here.
    query[kTransactionCurrencyCodeKey] = platform::text::uppercased(TRVUtils::sanitize(valueOrEmpty(currency)));
    query[kTransactionCartIdKey] = TRVUtils::sanitize(valueOrEmpty(request.cartId));
    nlohmann::json cards = nlohmann::json::array();
    if (request.allowedCardTypes) {
        // The set is ordered by table index: cards made from 2 and 0 are sent as "brevant",
        // "silvane". A card with an index outside the table adds an empty string.
        for (const auto& card : *request.allowedCardTypes) {
            cards.push_back(card.cardIdentifier());
        }
    }
    query[kTransactionAllowedNetworkTypesKey] = std::move(cards);
    // The key says whether to suppress the shipping address, the opposite of the flag, so a
    // request that requires shipping sends "false".
    query[kTransactionIsShippingRequiredKey] = request.isShippingRequired ? "false" : "true";
    query[kTransactionCheckoutIdKey] = valueOrEmpty(request.checkoutId);
    query[kTransactionCheckoutLocaleKey] = valueOrEmpty(request.merchantLocale);
    return query;
}

// Leaves the key out entirely when the value is absent, unlike valueOrEmpty, which sends an empty
// string. A value that is present but empty is still written.
void putIfPresent(nlohmann::json& query, const char* key, const std::optional<std::string>& value) {
    if (value) {
        query[key] = *value;
    }
}

}  // namespace

TRQCheckoutRequest::TRQCheckoutRequest() {
    // Read once into a local, so that all the fields below come from the same configuration.
    const auto configuration = TRQMerchantSDKContext::context().configuration();
    if (configuration) {
        merchantUserId = configuration->merchantUserId();
        payToName = configuration->merchantName();
    }
    timeStamp = platform::Clock::current()->now().timeIntervalSince1970();
    shippingProfileId = kTransactionShippingProfileIdValue;
    // A configuration may lack a locale; merchantLocale then stays absent and the checkout queries
    // send an empty locale.
    if (configuration && configuration->locale()) {
        merchantLocale = platform::text::replacingOccurrences(configuration->locale()->identifier(), "_", "-");
    }
    if (configuration) {
        merchantCountryCode = configuration->merchantCountryCode();
    }
    suppress3DS = true;
}

bool TRQCheckoutRequest::isValidPaymentData(ErrorPlace error) const {
    // A null amount gives an absent total, so it is reported as a missing amount and the currency
    // rule is not reached.
    const auto total = amount ? amount->total() : std::nullopt;
    const auto currency = amount ? amount->currencyCode() : std::nullopt;
    // The order decides which error the merchant sees when several fields are wrong: without a
    // total and a cart id, only the amount is reported. The pay-to name and checkout id rules use
    // another error domain than the rest.
    return isValidAmount(total, error) && isValidCurrencyCode(currency, error) &&
           isValidNetworks(allowedCardTypes, error) && isValidTimeStamp(timeStamp, error) &&
           isValidCartId(cartId, error) && isValidStringValue(payToName, kErrorFieldNamePayToName, error) &&
           isValidExtensionPoint(extentionPoint, error) &&
           isValidStringValue(checkoutId, kTransactionCheckoutIdKey, error);
}

bool TRQCheckoutRequest::isValidWebCheckoutDataForCheckoutType(std::int64_t checkoutType, ErrorPlace error) const {
    if (checkoutType == kTRQWebCheckoutType) {
        return isValidPaymentData(error);
    }
    if (checkoutType == kTRQWebPairingWithCheckoutType) {
        return isValidPaymentData(error) && isValidStringValue(merchantUserId, kErrorFieldNameUserId, error);
    }
    // Types 1002, 1004 and 1005 all come here: the amount, currency, networks and cart id are not
    // checked for them.
    return isValidStringValue(checkoutId, kTransactionCheckoutIdKey, error) &&
           isValidStringValue(merchantUserId, kErrorFieldNameUserId, error);
}

nlohmann::json TRQCheckoutRequest::requestAppToWebCheckoutURLQuery() const {
    nlohmann::json query = checkoutQueryBase(*this);
    query[kTransactionSupress3DSKey] = suppress3DS ? "true" : "false";
    putIfPresent(query, kTransactionwalletProviderId, walletProviderId);
    putIfPresent(query, kTransactionMerchantCountryCodeKey, merchantCountryCode);
    putIfPresent(query, kTransactionMerchantNameKey, payToName);
    return query;
}

nlohmann::json TRQCheckoutRequest::requestAppToWebPairingCheckoutURLQuery() const {
    nlohmann::json query = checkoutQueryBase(*this);
    query[kTransactionPairingRequiredKey] = "true";
    // Written even when absent, as an empty string, whereas the wallet provider id below is left
    // out in that case.
    query[kTransactionUserIdKey] = valueOrEmpty(merchantUserId);
    putIfPresent(query, kTransactionwalletProviderId, walletProviderId);
    return query;
}

nlohmann::json TRQCheckoutRequest::requestAppToWebPairingOnlyURLQuery() const {
    return nlohmann::json::object(
        {{kTransactionCheckoutIdKey, valueOrEmpty(checkoutId)}, {kTransactionUserIdKey, valueOrEmpty(merchantUserId)}});
}

bool TRQCheckoutRequest::isValidAmount(const std::optional<platform::Decimal>& total, ErrorPlace error) {
    if (!total) {
        return failMissing(error, kErrorFieldNameAmount);
    }
    // Zero passes this test. Rounding away from zero keeps tiny negative totals negative: -0.001
    // is stored as -0.01 and fails here.
    if (total->isNaN() || total->isNegative()) {
        return failInvalid(error, kErrorFieldNameAmount);
    }
    // A guard on the number of decimal places; its error adds an explanation to the general
    // invalid-value text.
    if (TRVUtils::exponent(*total) > kAmountMaximumFractionDigit) {
        return failInvalid(error, kErrorFieldNameAmount, ", " + TRQUtils::localeProviderText(kTRQExponentTooLargeKey));
    }
    return true;
}

bool TRQCheckoutRequest::isValidCurrencyCode(const std::optional<std::string>& code, ErrorPlace error) {
    if (!code) {
        return failMissing(error, kErrorFieldNameCurrencyCode);
    }
    // Measured in UTF-16 units on the sanitized text, the form that is later sent in the query.
    if (platform::text::length16(TRVUtils::sanitize(*code)) != 3) {
        return failInvalid(error, kErrorFieldNameCurrencyCode,
                           ", " + TRQUtils::localeProviderText(kTRQCurrencyCodeKey));
    }
    // The raw code is measured as well, with its spaces removed: "U D" counts as two units and
    // fails, while " USD " counts as three.
    if (platform::text::length16(platform::text::replacingOccurrences(*code, " ", "")) != 3) {
        return failInvalid(error, kErrorFieldNameCurrencyCode);
    }
    return true;
}

bool TRQCheckoutRequest::isValidNetworks(const std::optional<std::set<TRQCardType>>& networks, ErrorPlace error) {
    if (!networks) {
        return failMissing(error, kErrorFieldNameAllowedNetworkTypes);
    }
    // An absent set is a missing value, but a set without cards is an invalid one, so the merchant
    // gets a different error code for each.
    if (networks->empty()) {
        return failInvalid(error, kErrorFieldNameAllowedNetworkTypes);
    }
    return true;
}

bool TRQCheckoutRequest::isValidTimeStamp(double stamp, ErrorPlace error) {
    // The constructor fills in the current time, so this fails only if the stamp was set to zero
    // afterwards or the clock stood at exactly 1970. Negative stamps pass.
    if (stamp == 0) {
        return failInvalid(error, kErrorFieldNameTimeStamp);
    }
    return true;
}

bool TRQCheckoutRequest::isValidCartId(const std::optional<std::string>& id, ErrorPlace error) {
    // An absent id and an empty one are both reported as missing.
    if (!TRQUtils::isValidNonNullStringOfLengthGreaterThanZero(id)) {
        return failMissing(error, kErrorFieldNameCartId);
    }
    return true;
}

bool TRQCheckoutRequest::isValidStringValue(const std::optional<std::string>& value, std::string_view key,
                                            ErrorPlace error) {
    // Absence is handled before the general string check because it has an error of its own.
    if (!value) {
        if (error != nullptr) {
            *error = TRQUtils::nullValueErrorForKey(key);
        }
        return false;
    }
    return TRQUtils::isValidStringTypeValues(value, key, error);
}

bool TRQCheckoutRequest::isValidExtensionPoint(const std::optional<nlohmann::json>& extensionPoint, ErrorPlace error) {
    // A JSON null counts as absent.
    if (!extensionPoint || extensionPoint->is_null() || extensionPoint->is_object()) {
        return true;
    }
    // Arrays, strings, numbers and booleans end here; an empty object has already passed, as the
    // contents are not examined.
    return fail(error, TRQMerchantSDKTransactionErrorDomain, TRQErrorCode::InvalidValue,
                fieldText(kTRQInvalidValueProvidedKey, kErrorFieldNameShippingLocationProfiles));
}

bool TRQCheckoutRequest::isValidToken(const std::optional<std::string>& token, ErrorPlace error) {
    // An absent token is reported as an invalid value, not as a missing one; the shipping profile
    // rule does the same.
    if (!TRQUtils::isValidNonNullStringOfLengthGreaterThanZero(token)) {
        return failInvalid(error, kErrorFieldNameTransactionRequestToken);
    }
    return true;
}

bool TRQCheckoutRequest::isValidShippingProfileId(const std::optional<std::string>& profileId, ErrorPlace error) {
    if (!TRQUtils::isValidNonNullStringOfLengthGreaterThanZero(profileId)) {
        return failInvalid(error, kErrorFieldNameShippingProfileId);
    }
    return true;
}

bool TRQCheckoutRequest::isValidCallBackURL(const std::optional<std::string>& url, ErrorPlace error) {
    // Unlike the token and shipping profile rules, this one reports an absent or empty value as
    // missing.
    if (!TRQUtils::isValidNonNullStringOfLengthGreaterThanZero(url)) {
        return failMissing(error, kErrorFieldNameCallBackUrl);
    }
    return true;
}

std::string TRQCheckoutRequest::getReasoneForMissingParameter(std::string_view fieldName) {
    return fieldText(kTRQMandatoryParameterMissingKey, fieldName) + ", " +
           TRQUtils::localeProviderText(kTRQNilParameterKey);
}

std::string TRQCheckoutRequest::getReasoneForInvalidValue(std::string_view fieldName) {
    return fieldText(kTRQInvalidValueProvidedKey, fieldName);
}

void TRQCheckoutRequest::setCryptoformat() {
    // The test is required because back() on an empty vector is undefined. With "ICC" then "UCAF"
    // in the list, "UCAF" is chosen.
    if (!cryptogramTypes.empty()) {
        cryptoFormat = cryptogramTypes.back();
    }
}
