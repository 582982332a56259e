// The transaction details of a checkout with password (and, through its
// subclass, with token): the transaction details plus the id of the card
// paid with. Its key list is "cardId" alone, so a fill sets only the card
// id; its dictionary form is the transaction details' form with "cardId"
// when set.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "TRQMerchant/RPD/Model/TRQRPDTransactionDetails.h"

class TRQRPDCheckoutWithPasswordTransactionDetails : public TRQRPDTransactionDetails {
public:
    // An empty amount and empty options, as the screens make them.
    TRQRPDCheckoutWithPasswordTransactionDetails() = default;

    // Only the card id: no amount and no options.
    static std::shared_ptr<TRQRPDCheckoutWithPasswordTransactionDetails> initWithDictionary(
        const nlohmann::json& dictionary);
    static const TRQRPDKeyTable<TRQRPDCheckoutWithPasswordTransactionDetails>& keyTable();

    std::vector<std::string> getArraysOfKeys() const override { return trqrpdmodel::keys(keyTable()); }
    nlohmann::json dictionaryRepresentation() const override;

    std::optional<std::string> cardId;

protected:
    explicit TRQRPDCheckoutWithPasswordTransactionDetails(Unfilled unfilled) : TRQRPDTransactionDetails(unfilled) {}
};
