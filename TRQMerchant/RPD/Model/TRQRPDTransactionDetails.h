// What a checkout pays for: the cart id, the amount and any 3-D Secure
// authentication options. The holder never shares its amount or options
// with the caller: the setters store new models.
//
// Written as: "cartId" when it has a value, "amount" (its sparse
// dictionary) when there is an amount, "authenticationOptions" only when it
// has at least one entry.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "TRQMerchant/RPD/Model/TRQRPDAmount.h"
#include "TRQMerchant/RPD/Model/TRQRPDAuthenticationOptions.h"
#include "TRQMerchant/RPD/Model/TRQRPDModel.h"

class TRQRPDTransactionDetails : public TRQRPDModel {
public:
    // An empty amount and empty options.
    TRQRPDTransactionDetails();

    // Starts without amount and options; the key list's setters then give
    // empty ones for missing values.
    static std::shared_ptr<TRQRPDTransactionDetails> initWithDictionary(const nlohmann::json& dictionary);
    static const TRQRPDKeyTable<TRQRPDTransactionDetails>& keyTable();

    std::vector<std::string> getArraysOfKeys() const override { return trqrpdmodel::keys(keyTable()); }
    nlohmann::json dictionaryRepresentation() const override;

    std::optional<std::string> cartId;

    const std::shared_ptr<TRQRPDAmount>& amount() const { return amount_; }
    // A new amount filled from the given one's dictionary (nullptr: empty).
    void setAmount(const std::shared_ptr<const TRQRPDAmount>& amount);
    // A new amount filled from the dictionary (anything else: empty).
    void setAmount(const nlohmann::json& dictionary);

    const std::shared_ptr<TRQRPDAuthenticationOptions>& authenticationOptions() const { return options_; }
    void setAuthenticationOptions(const std::shared_ptr<const TRQRPDAuthenticationOptions>& options);
    void setAuthenticationOptions(const nlohmann::json& dictionary);

protected:
    struct Unfilled {};
    // No amount and no options: where a fill starts.
    explicit TRQRPDTransactionDetails(Unfilled) {}

private:
    std::shared_ptr<TRQRPDAmount> amount_;
    std::shared_ptr<TRQRPDAuthenticationOptions> options_;
};
