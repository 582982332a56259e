// The remembered wallet: "WalletPreference" records, each a wallet id and a
// keyed archive of one wallet. The express helpers keep at most one, so the
// first wallet is the remembered one and marks a returning user.
//
// A record whose archive is damaged or holds anything but a wallet reads as
// no wallet. Storing under a wallet id replaces its earlier record in one
// save.
//
// Thread-safety: any thread; the operations of the one store are
// serialised.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TRQMerchant/RPD/Model/TRQRPDWallet.h"
#include "TRQMerchant/SupportingComponents/Persistence/TRQKeyedArchiveStore.h"

inline constexpr const char* kTRQWalletPreferenceEntityName = "WalletPreference";
inline constexpr const char* kTRQWalletPreferenceWalletIdAttribute = "walletId";
inline constexpr const char* kTRQWalletPreferenceDetailAttribute = "rpdDetail";

class TRQWalletPreferenceStore : public TRQKeyedArchiveStore {
public:
    // The process's store, made on first use (thread-safe).
    static TRQWalletPreferenceStore& store();

    // Replaces the wallet id's record with one holding `wallet`; nothing
    // when either is absent.
    void store(const std::shared_ptr<TRQRPDWallet>& wallet, const std::optional<std::string>& walletId);
    // Replaces every record with one holding `wallet` under `walletId`, in
    // one save, so the remembered wallet is never left out half-way;
    // without a wallet or id every record is deleted.
    void storeOnly(const std::shared_ptr<TRQRPDWallet>& wallet, const std::optional<std::string>& walletId);

    // The wallet of the first record; nullptr without one.
    std::shared_ptr<TRQRPDWallet> getFirstWallet();
    void deleteForWallet(const std::string& walletId);
    using TRQKeyedArchiveStore::deleteAllRecords;
    // The wallet of the first record with this id; nullptr without one.
    std::shared_ptr<TRQRPDWallet> getWalletForId(const std::string& walletId);
    // Every readable wallet in fetch order.
    std::vector<std::shared_ptr<TRQRPDWallet>> allRecords();

private:
    TRQWalletPreferenceStore();
};
