// The long-lived token record of biometric checkout: the encrypted token the
// wallet server sent, its renewal and expiry lifetimes in days and the two
// moments they end, kept as one generic-password keychain item (service
// "encryptedLongLivedTokenKey", no biometric access control) holding a keyed
// archive of a five-entry dictionary. The token stays encrypted to the
// device key; only the biometric router decrypts it.
//
// Threads: the record is read synchronously when a manager is made; save
// and delete return at once and complete on the global default-priority
// queue. A manager is used from one thread at a time; managers share only
// the keychain item.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "TRQMerchant/RPD/Security/TRQBiometric.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Error.h"
#include "platform/security/SecurityStatus.h"

inline constexpr const char* kEncryptedLongLivedToken = "encryptedLongLivedToken";
inline constexpr const char* kThresholdTime = "thresholdTime";
inline constexpr const char* kExpiryTime = "expiryTime";
inline constexpr const char* kThresholdDate = "thresholdDate";
inline constexpr const char* kExpiryDate = "exprityDate";
inline constexpr const char* kTokenDateTimeFormat = "yyyy-MM-dd HH:mm:ss";

class TRQRPDTokenManager {
public:
    using ErrorCompletion = std::function<void(std::optional<platform::Error> error)>;

    // Filled from the stored record, read now on the caller's thread; empty
    // fields when there is none or it cannot be read.
    TRQRPDTokenManager();
    // Holding these values; reads and writes nothing.
    TRQRPDTokenManager(std::optional<std::string> token, std::optional<std::string> thresholdTimeLimit,
                       std::optional<std::string> expiryTimeLimit, std::optional<platform::Date> thresholdDate,
                       std::optional<platform::Date> expiryDate);

    // Whether the threshold or expiry date is at or before now; false
    // without a date.
    bool isTokenThresholdLimitCrossed() const;
    bool isTokenExpired() const;

    // Replaces the stored record with one of these fields (a field without
    // a value is left out); completion on the global queue with nothing or
    // the keychain error ("Can't Store key value to keychain=").
    void save(ErrorCompletion completion) const;
    // Deletes the record (the key pair's items stay); completion on the
    // global queue with nothing or the keychain error (-25300 when there was
    // none).
    void deleteToken(ErrorCompletion completion) const;

    // Fills the five fields from the stored record, when there is one.
    void populateStoredToken();
    // The stored record's dictionary (dates as seconds since 1970), or
    // nothing when there is none or it is no archive of a dictionary.
    static std::optional<nlohmann::json> retriveStoredToken();

    // The date `text` names in kTokenDateTimeFormat in the device's time
    // zone, or nothing.
    static std::optional<platform::Date> dateFromString(const std::string& text);
    static std::string keychainErrorToString(platform::OSStatus status);

    const std::optional<std::string>& encryptedToken() const { return encryptedToken_; }
    void setEncryptedToken(std::optional<std::string> value) { encryptedToken_ = std::move(value); }
    const std::optional<std::string>& thresholdTime() const { return thresholdTime_; }
    void setThresholdTime(std::optional<std::string> value) { thresholdTime_ = std::move(value); }
    const std::optional<std::string>& expiryTime() const { return expiryTime_; }
    void setExpiryTime(std::optional<std::string> value) { expiryTime_ = std::move(value); }
    const std::shared_ptr<TRQBiometric>& biometricHandler() const { return biometricHandler_; }
    void setBiometricHandler(std::shared_ptr<TRQBiometric> value) { biometricHandler_ = std::move(value); }
    const std::optional<platform::Date>& thresholdDate() const { return thresholdDate_; }
    void setThresholdDate(std::optional<platform::Date> value) { thresholdDate_ = value; }
    const std::optional<platform::Date>& expiryDate() const { return expiryDate_; }
    void setExpiryDate(std::optional<platform::Date> value) { expiryDate_ = value; }

private:
    std::optional<std::string> encryptedToken_;
    std::optional<std::string> thresholdTime_;
    std::optional<std::string> expiryTime_;
    std::shared_ptr<TRQBiometric> biometricHandler_;
    std::optional<platform::Date> thresholdDate_;
    std::optional<platform::Date> expiryDate_;
};
