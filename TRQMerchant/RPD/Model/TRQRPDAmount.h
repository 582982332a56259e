// A checkout's amount as the wallet requests send it: the currency code and
// the total. Written in the sparse form, the total as a JSON number.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "TRQMerchant/RPD/Model/TRQRPDModel.h"
#include "platform/foundation/Decimal.h"

class TRQRPDAmount : public TRQRPDModel {
public:
    TRQRPDAmount() = default;

    // "total" is read from a number, or from a string holding one.
    static std::shared_ptr<TRQRPDAmount> initWithDictionary(const nlohmann::json& dictionary);
    static const TRQRPDKeyTable<TRQRPDAmount>& keyTable();

    std::vector<std::string> getArraysOfKeys() const override { return trqrpdmodel::keys(keyTable()); }
    nlohmann::json dictionaryRepresentation() const override;

    std::optional<std::string> currency;
    // A NaN total counts as none.
    std::optional<platform::Decimal> total;
};
