/*
 * Moves the long-lived token record between memory and the keychain. Writing and deleting go
 * through the biometric handler while reading queries the keychain directly, so both sides have to
 * agree on the service key and the field names. save() packs the fields into a JSON object and
 * archives it; retriveStoredToken() unpacks it and populateStoredToken() puts the values back into
 * the fields. Neither save() nor deleteToken() changes the fields in memory.
 */
#include "TRQMerchant/RPD/Security/TRQRPDTokenManager.h"

#include "TRQMerchant/RPD/Security/TRQBiometricRouter.h"
#include "TRQMerchant/RPD/Utilities/DateCalculation.h"
#include "TRVBiometrics/TRVKeyChainWrapper.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/security/Keychain.h"

namespace {

// The reading half of the date format that save() writes: seconds since 1970, so 86400 comes back
// as the start of 2 January 1970 UTC. Without a number under the key the date stays empty rather
// than becoming 1970.
std::optional<platform::Date> dateValue(const nlohmann::json& record, const char* key) {
    auto seconds = platform::json::number(record, key);
    return seconds ? std::optional(platform::Date::fromTimeIntervalSince1970(*seconds)) : std::nullopt;
}

}  // namespace

TRQRPDTokenManager::TRQRPDTokenManager() : biometricHandler_(std::make_shared<TRQBiometricRouter>()) {
    populateStoredToken();
}

TRQRPDTokenManager::TRQRPDTokenManager(std::optional<std::string> token, std::optional<std::string> thresholdTimeLimit,
                                       std::optional<std::string> expiryTimeLimit,
                                       std::optional<platform::Date> thresholdDate,
                                       std::optional<platform::Date> expiryDate)
    : encryptedToken_(std::move(token)),
      thresholdTime_(std::move(thresholdTimeLimit)),
      expiryTime_(std::move(expiryTimeLimit)),
      biometricHandler_(std::make_shared<TRQBiometricRouter>()),
      thresholdDate_(thresholdDate),
      expiryDate_(expiryDate) {}

bool TRQRPDTokenManager::isTokenThresholdLimitCrossed() const {
    return thresholdDate_ && DateCalculation::isGreatherThanNow(*thresholdDate_);
}

bool TRQRPDTokenManager::isTokenExpired() const {
    return expiryDate_ && DateCalculation::isGreatherThanNow(*expiryDate_);
}

void TRQRPDTokenManager::save(ErrorCompletion completion) const {
    // Starts as an object, not as the null a plain json value would be, because
    // retriveStoredToken() refuses anything but an object. With no field set, an empty object is
    // stored.
    nlohmann::json record = nlohmann::json::object();
    if (encryptedToken_)
        record[kEncryptedLongLivedToken] = *encryptedToken_;
    if (thresholdTime_)
        record[kThresholdTime] = *thresholdTime_;
    if (expiryTime_)
        record[kExpiryTime] = *expiryTime_;
    if (thresholdDate_)
        record[kThresholdDate] = thresholdDate_->timeIntervalSince1970();
    // The text behind kExpiryDate is "exprityDate", and records are stored under that spelling.
    // Changing it would make earlier records load without their expiry date.
    if (expiryDate_)
        record[kExpiryDate] = expiryDate_->timeIntervalSince1970();
    // The record is archived here on the caller's thread; only the keychain write runs on the
    // queue. The block holds the handler and the data but not the manager, so the manager may
    // change or go away meanwhile. Wait for the completion before reading the record back.
    platform::DispatchQueue::global()->async([handler = biometricHandler_,
                                              data = platform::KeyedArchiver::archivedJSON(record),
                                              completion = std::move(completion)] {
        handler->storeToKeyChain(kBiometricsEncryptedLongLivedTokenKey, data, completion);
    });
}

void TRQRPDTokenManager::deleteToken(ErrorCompletion completion) const {
    biometricHandler_->deleteStoreKeyChain(kBiometricsEncryptedLongLivedTokenKey, std::move(completion));
}

void TRQRPDTokenManager::populateStoredToken() {
    auto record = retriveStoredToken();
    // Without a readable record the fields keep what they held. With one, all five are
    // overwritten, so a date the record lacks is cleared.
    if (!record) {
        return;
    }
    encryptedToken_ = platform::json::string(*record, kEncryptedLongLivedToken);
    thresholdTime_ = platform::json::string(*record, kThresholdTime);
    expiryTime_ = platform::json::string(*record, kExpiryTime);
    thresholdDate_ = dateValue(*record, kThresholdDate);
    expiryDate_ = dateValue(*record, kExpiryDate);
}

std::optional<nlohmann::json> TRQRPDTokenManager::retriveStoredToken() {
    platform::KeychainQuery query;
    query.itemClass = platform::KeychainItemClass::genericPassword;
    query.service = kBiometricsEncryptedLongLivedTokenKey;
    query.returnData = true;
    platform::KeychainResult result;
    // A keychain failure and a missing item look the same to the caller: both give nothing.
    if (platform::Keychain::copyMatching(query, &result) != platform::errSecSuccess || !result.data) {
        return std::nullopt;
    }
    auto record = platform::KeyedUnarchiver::unarchivedJSON(*result.data);
    if (!record || !record->is_object()) {
        return std::nullopt;
    }
    return record;
}

std::optional<platform::Date> TRQRPDTokenManager::dateFromString(const std::string& text) {
    platform::DateFormatter formatter;
    // The POSIX locale keeps the device's region and 12-hour clock setting from changing how the
    // fixed pattern reads text such as "2024-01-31 18:05:00".
    formatter.setLocale(platform::Locale::posix());
    formatter.setDateFormat(kTokenDateTimeFormat);
    return formatter.date(text);
}

std::string TRQRPDTokenManager::keychainErrorToString(platform::OSStatus status) {
    return TRVKeyChainWrapper::keychainErrorToString(status);
}
