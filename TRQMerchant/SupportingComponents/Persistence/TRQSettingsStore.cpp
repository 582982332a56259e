/*
 * Binds the keyed archive store to the settings entity and its attributes, and archives an object
 * before the base class replaces the key's record.
 */
#include "TRQMerchant/SupportingComponents/Persistence/TRQSettingsStore.h"

TRQSettingsStore::TRQSettingsStore()
    : TRQKeyedArchiveStore("TRQSettingsStore", kTRQSettingsEntityName, kTRQSettingsStoreKeyAttribute,
                           kTRQSettingsStoreDataAttribute) {}

TRQSettingsStore& TRQSettingsStore::store() {
    static TRQSettingsStore instance;
    return instance;
}

void TRQSettingsStore::store(const std::shared_ptr<const platform::Archivable>& object,
                             const std::optional<std::string>& key) {
    // An absent object leaves the key's earlier record in place.
    if (!object || !key) {
        return;
    }
    replace(*key, platform::KeyedArchiver::archivedData(*object));
}
