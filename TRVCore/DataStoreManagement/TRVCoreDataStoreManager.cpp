/*
 * Wraps a user defaults object with store, read and delete by key. Both writes change the value
 * and synchronize straight after, while a read is a plain lookup.
 */
#include "TRVCore/DataStoreManagement/TRVCoreDataStoreManager.h"

TRVCoreDataStoreManager& TRVCoreDataStoreManager::manager() {
    static TRVCoreDataStoreManager instance;
    return instance;
}

// The pointer is borrowed, so an object given to setUserDefault must outlive its use here.
TRVCoreDataStoreManager::TRVCoreDataStoreManager() : userDefault_(&platform::UserDefaults::standard()) {}

void TRVCoreDataStoreManager::storeValue(const nlohmann::json& value, const std::string& key) {
    userDefault_->setObject(key, value);
    userDefault_->synchronize();
}

std::optional<nlohmann::json> TRVCoreDataStoreManager::getValueFromStore(const std::string& key) const {
    return userDefault_->object(key);
}

void TRVCoreDataStoreManager::deleteValueFromStore(const std::string& key) {
    userDefault_->removeObject(key);
    userDefault_->synchronize();
}
