/*
 * Keeps wallets as keyed archives, with writes and deletions passed to the base store and reads
 * unarchived here as wallets. One write path replaces a single wallet id's record, the other
 * leaves its wallet as the sole record.
 */
#include "TRQMerchant/SupportingComponents/Persistence/TRQWalletPreferenceStore.h"

#include "platform/foundation/KeyedArchiver.h"

TRQWalletPreferenceStore::TRQWalletPreferenceStore()
    : TRQKeyedArchiveStore("TRQWalletPreferenceStore", kTRQWalletPreferenceEntityName,
                           kTRQWalletPreferenceWalletIdAttribute, kTRQWalletPreferenceDetailAttribute) {}

TRQWalletPreferenceStore& TRQWalletPreferenceStore::store() {
    static TRQWalletPreferenceStore instance;
    return instance;
}

void TRQWalletPreferenceStore::store(const std::shared_ptr<TRQRPDWallet>& wallet,
                                     const std::optional<std::string>& walletId) {
    if (!wallet || !walletId) {
        return;
    }
    replace(*walletId, platform::KeyedArchiver::archivedData(*wallet));
}

void TRQWalletPreferenceStore::storeOnly(const std::shared_ptr<TRQRPDWallet>& wallet,
                                         const std::optional<std::string>& walletId) {
    // Unlike store(), which leaves the records alone here, a missing wallet or id clears them all.
    if (!wallet || !walletId) {
        deleteAllRecords();
        return;
    }
    // The extra argument widens the replacement from this id's record to every record.
    replace(*walletId, platform::KeyedArchiver::archivedData(*wallet), true);
}

std::shared_ptr<TRQRPDWallet> TRQWalletPreferenceStore::getFirstWallet() {
    auto archives = allArchives();
    // front() on an empty vector is undefined, so this check must come first.
    if (archives.empty()) {
        return nullptr;
    }
    // Just the first record is tried: if it cannot be read the answer is nullptr, even when a
    // later record holds a wallet.
    return platform::KeyedUnarchiver::unarchivedObject<TRQRPDWallet>(archives.front());
}

void TRQWalletPreferenceStore::deleteForWallet(const std::string& walletId) { deleteForKey(walletId); }

std::shared_ptr<TRQRPDWallet> TRQWalletPreferenceStore::getWalletForId(const std::string& walletId) {
    auto archives = archivesForKey(walletId);
    if (!archives) {
        return nullptr;
    }
    return platform::KeyedUnarchiver::unarchivedObject<TRQRPDWallet>(archives->front());
}

std::vector<std::shared_ptr<TRQRPDWallet>> TRQWalletPreferenceStore::allRecords() {
    std::vector<std::shared_ptr<TRQRPDWallet>> wallets;
    for (const auto& archive : allArchives()) {
        // Unreadable records are skipped, so the list can be shorter than the number of records.
        if (auto wallet = platform::KeyedUnarchiver::unarchivedObject<TRQRPDWallet>(archive)) {
            wallets.push_back(std::move(wallet));
        }
    }
    return wallets;
}
