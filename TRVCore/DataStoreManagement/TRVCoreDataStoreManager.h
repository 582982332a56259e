// A tiny key-value store over the standard user defaults (nothing of it is
// in Core Data). Callers make a fresh instance for each use.
// Thread-safety: any thread; the user defaults serialise their own work.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/foundation/UserDefaults.h"

class TRVCoreDataStoreManager {
public:
    // One shared instance, made on first call.
    static TRVCoreDataStoreManager& manager();

    // Takes the standard user defaults.
    TRVCoreDataStoreManager();
    TRVCoreDataStoreManager(const TRVCoreDataStoreManager&) = delete;
    TRVCoreDataStoreManager& operator=(const TRVCoreDataStoreManager&) = delete;

    platform::UserDefaults& userDefault() const { return *userDefault_; }
    void setUserDefault(platform::UserDefaults& userDefault) { userDefault_ = &userDefault; }

    // Stores `value` under `key` (a JSON null removes it) and synchronizes.
    void storeValue(const nlohmann::json& value, const std::string& key);
    // The value under `key`, or nothing.
    std::optional<nlohmann::json> getValueFromStore(const std::string& key) const;
    // Removes the key's value and synchronizes.
    void deleteValueFromStore(const std::string& key);

private:
    platform::UserDefaults* userDefault_;
};
