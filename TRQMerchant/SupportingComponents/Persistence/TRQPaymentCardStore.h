// The remembered wallet's cards: one "PaymentCard" record per wallet id,
// holding a keyed archive of the wallet's card list.
//
// A read answers none when no record has the wallet id, and also when the
// record's archive is damaged or holds anything but cards. Storing under a
// wallet id replaces its earlier record in one save.
//
// Thread-safety: any thread; the operations of the one store are
// serialised, including the read-modify-write of the card edits.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TRQMerchant/RPD/Model/TRQRPDPaymentCardBrandInfo.h"
#include "TRQMerchant/SupportingComponents/Persistence/TRQKeyedArchiveStore.h"

inline constexpr const char* kTRQPaymentCardEntityName = "PaymentCard";
inline constexpr const char* kTRQPaymentCardWalletIdAttribute = "walletId";
inline constexpr const char* kTRQPaymentCardCardsAttribute = "cards";

class TRQPaymentCardStore : public TRQKeyedArchiveStore {
public:
    using Card = std::shared_ptr<TRQRPDPaymentCardBrandInfo>;
    using Cards = std::vector<Card>;

    // The process's store, made on first use (thread-safe).
    static TRQPaymentCardStore& store();

    // Replaces the wallet's record with one holding `cards`; nothing when
    // either is absent.
    void store(const std::optional<Cards>& cards, const std::optional<std::string>& walletId);
    // The cards of the wallet's first record; none without one.
    std::optional<Cards> getAllCardsForWallet(const std::string& walletId);
    void deleteCardsForWallet(const std::string& walletId);
    using TRQKeyedArchiveStore::deleteAllRecords;

    std::uint64_t getPaymentCardsCountForWallet(const std::string& walletId);
    // The first stored card with this card id, or the first preferred one.
    Card getPaymentCardWithID(const std::string& cardId, const std::string& walletId);
    Card getPreferredCardFromWallet(const std::string& walletId);
    // Appends `card` as given and marks every earlier card not preferred.
    void addPaymentCard(const Card& card, const std::optional<std::string>& walletId);
    // Replaces the first stored card of the same card id; nothing stored
    // when there is none.
    void updatePaymentCard(const Card& card, const std::optional<std::string>& walletId);
    // Removes the first stored card with the id (an empty list stays);
    // nothing stored when there is none.
    void deletePaymentCardWithId(const std::optional<std::string>& cardId, const std::optional<std::string>& walletId);

private:
    TRQPaymentCardStore();
    // With the first stored card of `cardId` found, `edit` changes the list
    // at it and the list is stored; nothing without one.
    void editStoredCard(const std::string& cardId, const std::string& walletId,
                        const std::function<void(Cards&, Cards::iterator)>& edit);
};
