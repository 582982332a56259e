/*
 * Stores each wallet's cards as one archived list under the wallet id, so changing a single card
 * means reading the list, altering it in memory and writing it back whole. Adding, updating and
 * deleting hold the inherited lock across that cycle, and the single-card lookups scan the
 * unarchived list.
 */
#include "TRQMerchant/SupportingComponents/Persistence/TRQPaymentCardStore.h"

#include <algorithm>
#include <functional>

#include "platform/foundation/KeyedArchiver.h"

TRQPaymentCardStore::TRQPaymentCardStore()
    : TRQKeyedArchiveStore("TRQPaymentCardStore", kTRQPaymentCardEntityName, kTRQPaymentCardWalletIdAttribute,
                           kTRQPaymentCardCardsAttribute) {}

TRQPaymentCardStore& TRQPaymentCardStore::store() {
    static TRQPaymentCardStore instance;
    return instance;
}

void TRQPaymentCardStore::store(const std::optional<Cards>& cards, const std::optional<std::string>& walletId) {
    // A missing list is ignored, but an empty one is stored and replaces the wallet's earlier
    // cards.
    if (!cards || !walletId) {
        return;
    }
    replace(*walletId, platform::KeyedArchiver::archivedData(*cards));
}

std::optional<TRQPaymentCardStore::Cards> TRQPaymentCardStore::getAllCardsForWallet(const std::string& walletId) {
    auto archives = archivesForKey(walletId);
    if (!archives) {
        return std::nullopt;
    }
    // One record holds the complete list, since replace() removes the key's earlier records; the
    // first archive is therefore enough.
    return platform::KeyedUnarchiver::unarchivedObjects<TRQRPDPaymentCardBrandInfo>(archives->front());
}

void TRQPaymentCardStore::deleteCardsForWallet(const std::string& walletId) { deleteForKey(walletId); }

std::uint64_t TRQPaymentCardStore::getPaymentCardsCountForWallet(const std::string& walletId) {
    auto cards = getAllCardsForWallet(walletId);
    return cards ? cards->size() : 0;
}

TRQPaymentCardStore::Card TRQPaymentCardStore::getPaymentCardWithID(const std::string& cardId,
                                                                    const std::string& walletId) {
    for (const auto& card : getAllCardsForWallet(walletId).value_or(Cards{})) {
        // An id that is not set equals no string, so a card without one is never found here.
        if (card->cardId == cardId) {
            return card;
        }
    }
    return nullptr;
}

TRQPaymentCardStore::Card TRQPaymentCardStore::getPreferredCardFromWallet(const std::string& walletId) {
    for (const auto& card : getAllCardsForWallet(walletId).value_or(Cards{})) {
        if (card->isPreferred) {
            return card;
        }
    }
    return nullptr;
}

void TRQPaymentCardStore::addPaymentCard(const Card& card, const std::optional<std::string>& walletId) {
    if (!card || !walletId) {
        return;
    }
    // Held from the read to the write, so another thread's change cannot be lost in between;
    // store() takes the same recursive lock again.
    auto guard = lock();
    Cards cards = getAllCardsForWallet(*walletId).value_or(Cards{});
    for (const auto& stored : cards) {
        // Only the cards already stored lose the flag. With A preferred and B not, adding a
        // preferred C leaves C as the only preferred card.
        stored->isPreferred = false;
    }
    cards.push_back(card);
    store(cards, walletId);
}

// Runs `edit` on the list and the matching position under the lock, then saves the list. An
// unknown wallet or card writes nothing. `edit` may erase the element, so `found` must not be used
// after the call.
void TRQPaymentCardStore::editStoredCard(const std::string& cardId, const std::string& walletId,
                                         const std::function<void(Cards&, Cards::iterator)>& edit) {
    auto guard = lock();
    auto cards = getAllCardsForWallet(walletId);
    if (!cards) {
        return;
    }
    auto found =
        std::find_if(cards->begin(), cards->end(), [&](const Card& stored) { return stored->cardId == cardId; });
    if (found == cards->end()) {
        return;
    }
    edit(*cards, found);
    store(cards, walletId);
}

void TRQPaymentCardStore::updatePaymentCard(const Card& card, const std::optional<std::string>& walletId) {
    if (!card || !card->cardId || !walletId) {
        return;
    }
    // The new card takes the old one's position, and the flags of the other cards stay as they
    // are.
    editStoredCard(*card->cardId, *walletId, [&](Cards&, Cards::iterator found) { *found = card; });
}

void TRQPaymentCardStore::deletePaymentCardWithId(const std::optional<std::string>& cardId,
                                                  const std::optional<std::string>& walletId) {
    if (!cardId || !walletId) {
        return;
    }
    // Erasing the last card leaves the wallet's record in place with an empty list;
    // deleteCardsForWallet() removes the record itself.
    editStoredCard(*cardId, *walletId, [](Cards& cards, Cards::iterator found) { cards.erase(found); });
}
