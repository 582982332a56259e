/*
 * Links the express layer to its stored settings, wallet and cards, and supplies helpers for card
 * acceptance, masking, expiry, dates, URLs, errors, fonts and bundles. Settings share one stored
 * record: persistMerchantInstanceId creates it, and the other settings writers only change an
 * existing one, so the id has to be stored first. Wallet and card data are copied out of the
 * service context through the archiver before storage. Card acceptance finds a brand from the
 * schema file, then checks it against the current checkout's list or, without a checkout request,
 * the merchant's.
 */
#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <functional>
#include <set>

#include "TRQMerchant/Checkout/Models/TRQCheckoutRequest.h"
#include "TRQMerchant/Checkout/TRQCheckout.h"
#include "TRQMerchant/Checkout/TRQCheckoutDelegate.h"
#include "TRQMerchant/RPD/Constants/TRQRPDServiceConstants.h"
#include "TRQMerchant/RPD/Model/TRQRPDPaymentCardBrandInfo.h"
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/Security/TRQRPDTokenManager.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDCardBrandProvider.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDCountry.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/SupportingComponents/Persistence/TRQPaymentCardStore.h"
#include "TRQMerchant/SupportingComponents/Persistence/TRQSettingsPersistData.h"
#include "TRQMerchant/SupportingComponents/Persistence/TRQSettingsStore.h"
#include "TRQMerchant/SupportingComponents/Persistence/TRQWalletPreferenceStore.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DateCalendar.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/Regex.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/URL.h"
#include "platform/image/FontRegistry.h"

namespace {

constexpr std::array<const char*, 3> kFontNames{kTRQRPDFontMedium, kTRQRPDFontBold, kTRQRPDFontLight};

// The leading integer of a text as the platform's string-to-int reads it:
// leading white space, an optional sign, then digits; 0 without digits,
// clamped on overflow.
int leadingInteger(std::string_view text) {
    std::size_t i = 0;
    // The cast matters because isspace is undefined for negative char values, which bytes outside
    // ASCII can be.
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Checked after every digit, so the wider accumulator cannot overflow however long the
        // text is. For "-2147483648" the value passes INT_MAX at the last digit and INT_MIN is
        // returned, which is also the exact result.
        if (value > INT_MAX) {
            return negative ? INT_MIN : INT_MAX;
        }
    }
    return static_cast<int>(negative ? -value : value);
}

// The "global" object of a schema file, or nothing when the file cannot be read, does not parse or
// lacks that object. It is returned by value because the pointer found below refers into the local
// schema.
std::optional<nlohmann::json> schemaGlobal(const std::filesystem::path& file) {
    auto data = platform::readFile(file);
    if (!data) {
        return std::nullopt;
    }
    auto schema = platform::json::parse(platform::toString(*data));
    if (!schema) {
        return std::nullopt;
    }
    if (const nlohmann::json* global = platform::json::object(*schema, kTRQRPDCardBrandGlobalKey)) {
        return *global;
    }
    return std::nullopt;
}

// The stored settings record; nullptr without one.
std::shared_ptr<TRQSettingsPersistData> settingsRecord() {
    auto records = TRQSettingsStore::store().allRecords<TRQSettingsPersistData>();
    return records.empty() ? nullptr : records.front();
}

// Changes the stored settings record and stores it again; nothing without
// one. The store's lock spans the read and the write.
void updateSettingsRecord(const std::function<void(TRQSettingsPersistData&)>& change) {
    // The change callback also runs under this lock, so it should stay short and not wait for
    // another thread that uses the store. Without the lock, two updates could start from the same
    // record and one would lose the other's field.
    auto& store = TRQSettingsStore::store();
    auto guard = store.lock();
    auto record = settingsRecord();
    if (!record) {
        return;
    }
    change(*record);
    store.store(record, std::string(kTRQRPDMerchantAppInstanceId));
}

// A copy made through the archive, so no caller shares the context's objects.
std::shared_ptr<TRQRPDWallet> walletCopy(const std::shared_ptr<TRQRPDWallet>& wallet) {
    if (!wallet) {
        return nullptr;
    }
    return platform::KeyedUnarchiver::unarchivedObject<TRQRPDWallet>(platform::KeyedArchiver::archivedData(*wallet));
}

// Whether one of `cards` is the brand.
bool containsBrand(const std::set<TRQCardType>& cards, std::string_view brandId) {
    // A linear search, because the set is ordered by card type while the caller has only an
    // identifier.
    return std::any_of(cards.begin(), cards.end(),
                       [&](const TRQCardType& card) { return card.cardIdentifier() == brandId; });
}

// The request of the SDK context's current checkout; nullptr without one.
std::shared_ptr<TRQCheckoutRequest> currentCheckoutRequest() {
    auto checkout = TRQMerchantSDKContext::context().checkout();
    // A checkout that has no strategy yet is treated like no checkout at all.
    if (!checkout || !checkout->checkoutStrategy()) {
        return nullptr;
    }
    return checkout->checkoutStrategy()->checkoutRequest();
}

}  // namespace

void TRQRPDUtils::persistMerchantInstanceId(const std::optional<std::string>& merchantInstanceId) {
    // Starts from an empty record instead of the stored one, so a locale, masked name or PIN flag
    // saved earlier is not carried into it.
    auto record = std::make_shared<TRQSettingsPersistData>();
    record->setMerchantAppInstanceId(merchantInstanceId);
    TRQSettingsStore::store().store(record, std::string(kTRQRPDMerchantAppInstanceId));
}

void TRQRPDUtils::persistUserRegisteredLocale(const std::optional<platform::Locale>& locale) {
    updateSettingsRecord([&](TRQSettingsPersistData& record) { record.setUserRegisteredLocale(locale); });
}

void TRQRPDUtils::persistMaskedUserName(const std::optional<std::string>& maskedUserName, bool isEmail) {
    // Both fields change in one update, so a reader of the stored record does not find a new name
    // paired with the old e-mail flag.
    updateSettingsRecord([&](TRQSettingsPersistData& record) {
        record.setMaskedUserName(maskedUserName);
        record.setIsEmail(isEmail);
    });
}

void TRQRPDUtils::persistIsPinCreated(bool isPinCreated) {
    updateSettingsRecord([&](TRQSettingsPersistData& record) { record.setIsPinCreated(isPinCreated); });
}

std::optional<std::string> TRQRPDUtils::retrieveMerchantInstanceId() {
    auto record = settingsRecord();
    return record ? record->merchantAppInstanceId() : std::nullopt;
}

std::optional<std::string> TRQRPDUtils::retrieveMaskedUserName() {
    auto record = settingsRecord();
    return record ? record->maskedUserName() : std::nullopt;
}

std::optional<platform::Locale> TRQRPDUtils::retrieveUserRegisteredLocale() {
    auto record = settingsRecord();
    return record ? record->userRegisteredLocale() : std::nullopt;
}

// False stands both for a stored false and for having no settings record; retrieveIsPinCreated
// does the same.
bool TRQRPDUtils::retrieveIsEmail() {
    auto record = settingsRecord();
    return record && record->isEmail();
}

bool TRQRPDUtils::retrieveIsPinCreated() {
    auto record = settingsRecord();
    return record && record->isPinCreated();
}

void TRQRPDUtils::storeWalletDetails() {
    // With no wallet in the context, a null wallet and no id are passed on to the store.
    auto wallet = walletCopy(TRQRPDServiceContext::context().wallet());
    // Every earlier record goes in the same save as the copy comes in.
    TRQWalletPreferenceStore::store().storeOnly(wallet, wallet ? std::optional(wallet->walletId()) : std::nullopt);
}

void TRQRPDUtils::storePaymentCards(
    const std::optional<std::vector<std::shared_ptr<TRQRPDPaymentCardBrandInfo>>>& cards) {
    // No list means leave the stored cards alone. An empty list is different: it goes on to the
    // store like any other.
    if (!cards) {
        return;
    }
    auto copy = platform::KeyedUnarchiver::unarchivedObjects<TRQRPDPaymentCardBrandInfo>(
        platform::KeyedArchiver::archivedData(*cards));
    // This copy serves only to supply the id under which the cards are stored.
    auto wallet = walletCopy(TRQRPDServiceContext::context().wallet());
    TRQPaymentCardStore::store().store(copy, wallet ? std::optional(wallet->walletId()) : std::nullopt);
}

// Clears the context's cards, the stored wallet and its cards, the settings record and the
// biometric token. When no wallet is found in either place, the two deletions by wallet id are
// skipped and the rest still runs.
void TRQRPDUtils::deleteAllPaymentAndWalletDetails() {
    TRQMerchantSDKContext::context().setPaymentCards(std::nullopt);
    // The id before the reset below; with no wallet in the context, the
    // remembered wallet's, so its record and cards do not outlive the wipe.
    std::shared_ptr<TRQRPDWallet> wallet = TRQRPDServiceContext::context().wallet();
    if (!wallet) {
        wallet = TRQWalletPreferenceStore::store().getFirstWallet();
    }
    if (wallet) {
        const std::string walletId = wallet->walletId();
        TRQWalletPreferenceStore::store().deleteForWallet(walletId);
        TRQPaymentCardStore::store().deleteCardsForWallet(walletId);
    }
    // This removes the whole settings record, not just the instance id. Until
    // persistMerchantInstanceId runs again, the other persist calls do nothing.
    TRQSettingsStore::store().deleteForKey(kTRQRPDMerchantAppInstanceId);
    TRQRPDServiceContext::resetWallet();
    deleteBiometricTokenData();
}

void TRQRPDUtils::deleteBiometricTokenData() {
    // The completion ignores its error, so callers do not learn whether the deletion succeeded.
    TRQRPDTokenManager().deleteToken([](const std::optional<platform::Error>&) {});
}

// Removes the cards of every wallet, whereas deleteAllPaymentAndWalletDetails removes those of one
// wallet id.
void TRQRPDUtils::deletePaymentCards() { TRQPaymentCardStore::store().deleteAllRecords(); }

// Decided by the stored wallet, not the service context, so it can be true before any wallet is
// loaded into the context.
bool TRQRPDUtils::isRecognizedUser() { return TRQWalletPreferenceStore::store().getFirstWallet() != nullptr; }

bool TRQRPDUtils::isCardAccepted(std::string_view brandId) {
    if (auto request = currentCheckoutRequest()) {
        // A checkout request settles the answer alone. If it has no list of allowed types the card
        // is refused, and the merchant's list is not consulted.
        return request->allowedCardTypes && containsBrand(*request->allowedCardTypes, brandId);
    }
    auto allowed = TRQRPDServiceContext::context().merchantAllowedCards();
    return allowed && containsBrand(*allowed, brandId);
}

bool TRQRPDUtils::isMerchantSupportingCardNumber(std::string_view cardNumber, std::string* message) {
    std::string digits;
    digits.reserve(cardNumber.size());
    for (char c : cardNumber) {
        if (c != ' ') {
            digits.push_back(c);
        }
    }
    // Too short to identify a brand yet, so the message is left untouched. "1234 5" stops here,
    // while "1234 56" goes on with "123456".
    if (platform::text::length16(digits) < 6) {
        return false;
    }
    // Without a readable schema the provider gets an empty object, so the lookup still runs
    // instead of failing here.
    TRQRPDCardBrandProvider provider(
        loadCardBrandBinDetailsWithFileName(kTRQRPDCardBrandDictionaryFileName).value_or(nlohmann::json::object()));
    const auto brand = provider.getBrandIdentifierFromCardNumber(platform::text::substring16(digits, {0, 6}));
    // An unknown brand and a known brand that is not accepted end the same way: false, with the
    // same message.
    if (brand && isCardAccepted(*brand)) {
        return true;
    }
    if (message != nullptr) {
        *message = TRQUtils::localizedStringForKey(kTRQRPDCardBrandInvalidKey);
    }
    return false;
}

std::string TRQRPDUtils::maksedEmail(std::string_view email) {
    // Only the first "@" splits the address. Without one, npos makes the local part the whole
    // text, so "janedoe" becomes "ja*****".
    const auto at = email.find('@');
    const std::string_view local = email.substr(0, at);
    std::string masked;
    const std::size_t length = platform::text::length16(local);
    // Keeps two characters and masks the matching ones after them, so "jane.doe" becomes
    // "ja******" and "bob" becomes "bo*".
    if (length >= 3) {
        // Static, so the pattern is compiled once, on the first call that needs it.
        static const auto maskable = platform::Regex::compile("[A-Za-z0-9_.]");
        // The search sees only the range, so the two kept characters are
        // never masked and cannot influence the match.
        masked = maskable->replacingMatches(local, platform::Range{2, length - 2}, "*");
    } else {
        // One or two characters would have nothing left to mask, so a fixed five stars are added:
        // "jo" becomes "jo*****".
        masked = std::string(local) + "*****";
    }
    if (at == std::string_view::npos) {
        return masked;
    }
    return masked + "@" + std::string(email.substr(at + 1));
}

std::string TRQRPDUtils::maskedPhoneNumber(std::string_view phoneNumber) {
    const std::size_t length = platform::text::length16(phoneNumber);
    // Prevents the unsigned subtraction from wrapping on short input. "5551234" gives "**34", "7"
    // gives "**7" and an empty text gives "**".
    const std::size_t start = length >= 2 ? length - 2 : 0;
    return "**" + platform::text::substring16(phoneNumber, {start, length - start});
}

bool TRQRPDUtils::isCardExpired(std::string_view expiry) {
    const auto parts = platform::text::components(expiry, kTRQRPDPathSeparator);
    // Text without a separator, such as "0927", has no year part and counts as expired.
    if (parts.size() < 2) {
        return true;
    }
    const int month = leadingInteger(parts[0]);
    const int year = leadingInteger(parts[1]);
    const auto now = platform::Calendar().components(platform::Date::now());
    // Reduced to two digits to compare with a typed year such as "27".
    const int currentYear = now.year.value_or(0) % 100;
    const int currentMonth = now.month.value_or(1);
    // A card stays valid through its expiry month: "09/27" passes in September 2027, where 9 < 9
    // is false, and is expired in October. Parts without digits read as 0, so a missing month also
    // counts as expired.
    return year < currentYear || month < 1 || month > 12 || (year == currentYear && month < currentMonth);
}

platform::Date TRQRPDUtils::dateByAddingDays(std::int64_t days) {
    const platform::Date now = platform::Date::now();
    platform::DateComponents amount;
    amount.day = static_cast<int>(days);
    // Adding calendar days keeps the time of day across daylight-saving changes, which a fixed
    // number of seconds would not. The 86400-second day is used only when the calendar gives no
    // date.
    return platform::Calendar()
        .dateByAddingComponents(amount, now)
        .value_or(now.addingTimeInterval(static_cast<double>(days) * 86400.0));
}

const nlohmann::json* TRQRPDUtils::objectOrNilForKey(std::string_view key, const nlohmann::json& dictionary) {
    return platform::json::find(dictionary, key);
}

std::shared_ptr<TRQRPDAvailableWallet> TRQRPDUtils::availableWalletFormSupportedCountries(
    const std::vector<std::shared_ptr<TRQRPDCountry>>& countries, std::string_view countryCode,
    std::string_view walletId) {
    for (const auto& country : countries) {
        // The first country whose name matches decides. If it lacks the wallet, later entries of
        // the same name are not searched. Null entries are skipped.
        if (country && country->name() == countryCode) {
            return country->availableWalletForWalletId(walletId);
        }
    }
    return nullptr;
}

std::optional<std::string> TRQRPDUtils::hostFromURLString(std::string_view urlString) {
    auto url = platform::URL::fromString(urlString);
    if (!url) {
        return std::nullopt;
    }
    // Both a scheme and a host are required here, since the result is an origin and not a bare
    // host name.
    if (url->scheme().empty() || !url->host()) {
        return std::nullopt;
    }
    // The port stays: a wallet server may listen on any port.
    return url->origin();
}

std::optional<std::string> TRQRPDUtils::relativePathFromURLString(std::string_view urlString) {
    auto url = platform::URL::fromString(urlString);
    if (!url) {
        return std::nullopt;
    }
    // Unlike hostFromURLString, this does not ask for a scheme or host, so any text that parses as
    // a URL yields its path.
    return url->path();
}

// Takes the error by value and returns the changed copy, so the caller's own error keeps its
// message. Only connectivity errors get the localized text; others come back as they were.
TRVServiceError TRQRPDUtils::getLocalizedErrorWithError(TRVServiceError error) {
    if (error.type == TRVServiceErrorType::TRVServiceErrorTypeConnectivity) {
        error.message = TRQUtils::localeProviderText(kTRQRPDNetworkNotReachableKey);
    }
    return error;
}

nlohmann::json TRQRPDUtils::logInfoForServiceError(const TRVServiceError& error) {
    // Absent fields are left out instead of written as null, so an error with neither code nor
    // message gives an empty object.
    nlohmann::json info = nlohmann::json::object();
    if (error.code) {
        info[kLogErrorCode] = *error.code;
    }
    if (error.message) {
        info[kLogErrorMessage] = *error.message;
    }
    return info;
}

std::shared_ptr<platform::Bundle> TRQRPDUtils::trqBundle() { return platform::Bundle::libraryBundle(); }

std::shared_ptr<platform::Bundle> TRQRPDUtils::trqResourceBundle() {
    auto bundle = trqBundle();
    if (!bundle) {
        return nullptr;
    }
    auto path = bundle->pathForResource(kTRQRPDResourceBundleName, kTRQRPDResourceBundleType);
    // Opened only after the lookup has found the resource, so nullptr covers both a missing
    // library bundle and a missing resource bundle.
    return path ? bundle->nestedBundle(kTRQRPDResourceBundleName) : nullptr;
}

bool TRQRPDUtils::loadCustomFonts() {
    auto resources = trqResourceBundle();
    auto& registry = platform::FontRegistry::shared();
    bool failed = false;
    // The loop goes on after a failure, so one bad font does not keep the others from being
    // registered. Without the resource bundle every name fails and the result is false.
    for (const char* name : kFontNames) {
        auto file = resources ? resources->pathForResource(name, kTRQRPDFontType) : std::nullopt;
        // A missing file makes no font, which the registry refuses like any
        // other bad registration.
        if (!file || registry.registerFontFromFile(name, *file)) {
            failed = true;
        }
    }
    return !failed;
}

std::optional<nlohmann::json> TRQRPDUtils::loadCardBrandBinDetailsWithFileName(std::string_view fileName) {
    // The download has a fixed name; `fileName` selects only the bundled file used as the
    // fallback.
    const auto downloaded = platform::Sandbox::documents() / kCardBrandFileName;
    std::error_code ignored;
    // The overload with an error code does not throw on a file system error, which then counts as
    // no download.
    if (std::filesystem::exists(downloaded, ignored)) {
        // A damaged download must not leave the forms without brands while
        // the bundle has a good copy.
        if (auto global = schemaGlobal(downloaded)) {
            return global;
        }
    }
    auto resources = trqResourceBundle();
    // The name is passed without its extension, which is why the base-name constant is used here
    // and not the download's full file name.
    auto bundled = resources ? resources->pathForResource(fileName, "json") : std::nullopt;
    return bundled ? schemaGlobal(*bundled) : std::nullopt;
}
