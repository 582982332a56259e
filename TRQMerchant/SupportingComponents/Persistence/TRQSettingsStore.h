// Small settings records: "Settings" records, each a key and a keyed
// archive of one object. The store archives whatever it is given and reads
// records back only as the class the caller names, so a record of another
// class, or damaged bytes, reads as nothing.
//
// Storing under a key replaces its earlier record in one save.
//
// Thread-safety: any thread; the operations of the one store are
// serialised.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TRQMerchant/SupportingComponents/Persistence/TRQKeyedArchiveStore.h"
#include "platform/foundation/KeyedArchiver.h"

inline constexpr const char* kTRQSettingsEntityName = "Settings";
inline constexpr const char* kTRQSettingsStoreKeyAttribute = "storeKey";
inline constexpr const char* kTRQSettingsStoreDataAttribute = "storeData";

class TRQSettingsStore : public TRQKeyedArchiveStore {
public:
    // The process's store, made on first use (thread-safe).
    static TRQSettingsStore& store();

    // Replaces the key's record with one holding `object`; nothing when
    // either is absent.
    void store(const std::shared_ptr<const platform::Archivable>& object, const std::optional<std::string>& key);
    void deleteForKey(const std::string& key) { TRQKeyedArchiveStore::deleteForKey(key); }
    using TRQKeyedArchiveStore::deleteAllRecords;

    // Every record that holds a T, in fetch order.
    template <class T>
    std::vector<std::shared_ptr<T>> allRecords() {
        std::vector<std::shared_ptr<T>> objects;
        for (const auto& archive : allArchives()) {
            if (auto object = platform::KeyedUnarchiver::unarchivedObject<T>(archive)) {
                objects.push_back(std::move(object));
            }
        }
        return objects;
    }

    // The T of the key's first record; nullptr without one.
    template <class T>
    std::shared_ptr<T> getRPDPersistDataForKey(const std::string& key) {
        auto archives = archivesForKey(key);
        return archives ? platform::KeyedUnarchiver::unarchivedObject<T>(archives->front()) : nullptr;
    }

private:
    TRQSettingsStore();
};
