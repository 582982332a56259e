// Stateless helpers of the express layer and the SDK core: the settings
// record, the copies of the selected wallet and its cards in the persistent
// stores, the wipe of what the device remembers of a wallet, the checks
// whether the merchant accepts a card's brand; null-aware dictionary
// look-up, dates, URL splitting, masking of e-mail addresses and phone
// numbers, the card expiry test, the look-up of an available wallet, the
// library's bundles and fonts, the card-schema loader and two conversions of
// service errors.
//
// Thread safety: every function may be called from any thread; none keeps
// state (the stores serialise their own operations, fonts go to the
// process's font registry, which locks itself). The store helpers need the
// SQLite storage registered (start-up does it).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "TRQMerchant/RPD/Utilities/TRQRPDUtilitiesConstants.h"
#include "TRVCore/ServiceInfrastructure/Models/TRVServiceError.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Locale.h"

namespace platform {
class Bundle;
}
class TRQRPDAvailableWallet;
class TRQRPDCountry;
class TRQRPDPaymentCardBrandInfo;

// The text key of the message a connectivity failure shows.
inline constexpr const char* kTRQRPDNetworkNotReachableKey = "trv_err_network_not_reachable";
// The text key of the message for a card brand the merchant does not accept.
inline constexpr const char* kTRQRPDCardBrandInvalidKey = "trq_rpd_validation_cardbrand_invalid";

class TRQRPDUtils {
public:
    TRQRPDUtils() = delete;

    // --- The settings record (the settings store's record under
    // kTRQRPDMerchantAppInstanceId)

    // Stores a new record holding only this id, replacing the earlier one:
    // the other fields become absent or false.
    static void persistMerchantInstanceId(const std::optional<std::string>& merchantInstanceId);
    // Each sets its fields of the stored record and stores it again;
    // nothing without a record.
    static void persistUserRegisteredLocale(const std::optional<platform::Locale>& locale);
    static void persistMaskedUserName(const std::optional<std::string>& maskedUserName, bool isEmail);
    static void persistIsPinCreated(bool isPinCreated);
    // The stored record's fields; nothing (or false) without a record.
    static std::optional<std::string> retrieveMerchantInstanceId();
    static std::optional<std::string> retrieveMaskedUserName();
    static std::optional<platform::Locale> retrieveUserRegisteredLocale();
    static bool retrieveIsEmail();
    static bool retrieveIsPinCreated();

    // --- The remembered wallet and its cards

    // A copy of the express context's wallet becomes the only remembered
    // wallet (under its own id); without a wallet in the context none stays.
    static void storeWalletDetails();
    // A copy of `cards` replaces the cards stored for the express context's
    // wallet; nothing for an absent list or without a wallet in the context.
    static void storePaymentCards(const std::optional<std::vector<std::shared_ptr<TRQRPDPaymentCardBrandInfo>>>& cards);
    // The wipe: the SDK context's cards, the remembered wallet and its cards
    // (the express context's wallet id, or the remembered wallet's id when
    // the context holds no wallet), the settings record, a new empty wallet
    // in the express context, and the long-lived token.
    static void deleteAllPaymentAndWalletDetails();
    // Asks a token manager to delete the long-lived token; it completes in
    // the background and its outcome is ignored.
    static void deleteBiometricTokenData();
    // Deletes every stored card list.
    static void deletePaymentCards();
    // Whether a wallet is remembered.
    static bool isRecognizedUser();

    // --- Card acceptance

    // Whether the merchant accepts the brand: the current checkout's request
    // decides through its allowed card types when there is a request,
    // otherwise the express context's allowed cards; false when nothing
    // matches.
    static bool isCardAccepted(std::string_view brandId);
    // Whether the merchant accepts the brand of `cardNumber` (spaces
    // ignored; its first six digits name the brand). Fewer than six
    // characters: false, `message` untouched. A brand not accepted or not
    // detected: false, and `message` (when given) gets the text of
    // kTRQRPDCardBrandInvalidKey.
    static bool isMerchantSupportingCardNumber(std::string_view cardNumber, std::string* message);

    // --- Text and values

    // The address for display and logs: the local part keeps its first two
    // characters and the rest has each of [A-Za-z0-9_.] replaced by "*"
    // (other characters stay); a local part shorter than three characters
    // is followed by "*****". The domain follows unchanged. Text without
    // "@" is masked as a local part alone.
    static std::string maksedEmail(std::string_view email);
    // "**" followed by the last two characters (all of a shorter text).
    static std::string maskedPhoneNumber(std::string_view phoneNumber);
    // True when the expiry "MM/YY" lies before the current month (in the
    // current calendar and clock) or is invalid: month outside 1...12, or no
    // "/". A card expiring this month is not expired.
    static bool isCardExpired(std::string_view expiry);
    // The date `days` days after now, in the current calendar.
    static platform::Date dateByAddingDays(std::int64_t days);
    // The value under `key`; nullptr when it is missing or a JSON null, or
    // `dictionary` is not an object.
    static const nlohmann::json* objectOrNilForKey(std::string_view key, const nlohmann::json& dictionary);
    // In the first country named `countryCode`, the first wallet with the id
    // `walletId`; nullptr when either is missing.
    static std::shared_ptr<TRQRPDAvailableWallet> availableWalletFormSupportedCountries(
        const std::vector<std::shared_ptr<TRQRPDCountry>>& countries, std::string_view countryCode,
        std::string_view walletId);
    // "scheme://host" of the URL, with ":port" when one is written (user,
    // path, query and fragment dropped); nothing when the text is no URL or
    // lacks a scheme or a host.
    static std::optional<std::string> hostFromURLString(std::string_view urlString);
    // The URL's path with its leading "/", without query or fragment;
    // nothing when the text is no URL.
    static std::optional<std::string> relativePathFromURLString(std::string_view urlString);
    // The same error; a connectivity failure (type 3) gets the locale
    // provider's text of kTRQRPDNetworkNotReachableKey as its message.
    static TRVServiceError getLocalizedErrorWithError(TRVServiceError error);
    // {"errorCode": code, "errorMessage": message}, each key only when the
    // error has the value.
    static nlohmann::json logInfoForServiceError(const TRVServiceError& error);

    // --- Resources

    // The library's own bundle; nullptr until the host set it.
    static std::shared_ptr<platform::Bundle> trqBundle();
    // The bundle "TRQRPDResources" inside trqBundle(); nullptr when absent.
    static std::shared_ptr<platform::Bundle> trqResourceBundle();
    // Registers "Quillon-Medium", "Quillon-Bold" and "Quillon-Light" (the
    // resource bundle's "ttf" files) with the process's font registry, in
    // that order. True when none failed; a font already registered fails,
    // so a second call answers false and the fonts stay registered.
    static bool loadCustomFonts();
    // The "global" object of the card-brand schema: the downloaded copy
    // (kCardBrandFileName in Documents) when it holds one, else the resource
    // bundle's file `fileName` of type "json". Nothing when neither does.
    static std::optional<nlohmann::json> loadCardBrandBinDetailsWithFileName(std::string_view fileName);
};
