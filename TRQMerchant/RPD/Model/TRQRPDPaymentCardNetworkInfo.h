// The card network of a wallet card: its code, display name and logo URL.
// Written in the full form; kept in the card store as a keyed archive.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "TRQMerchant/RPD/Model/TRQRPDModel.h"
#include "platform/foundation/KeyedArchiver.h"

class TRQRPDPaymentCardNetworkInfo : public TRQRPDModel, public platform::Archivable {
public:
    static constexpr std::string_view kClassName = "TRQRPDPaymentCardNetworkInfo";

    TRQRPDPaymentCardNetworkInfo() = default;

    static std::shared_ptr<TRQRPDPaymentCardNetworkInfo> initWithDictionary(const nlohmann::json& dictionary);
    static const TRQRPDKeyTable<TRQRPDPaymentCardNetworkInfo>& keyTable();
    static std::vector<std::string> getAllPaymentCardNetworkInfoKeys() { return trqrpdmodel::keys(keyTable()); }

    std::vector<std::string> getArraysOfKeys() const override { return getAllPaymentCardNetworkInfoKeys(); }
    nlohmann::json dictionaryRepresentation() const override;

    std::string className() const override { return std::string(kClassName); }
    void encodeWithCoder(platform::Coder& coder) const override;
    static std::shared_ptr<TRQRPDPaymentCardNetworkInfo> initWithCoder(const platform::Coder& coder);

    std::optional<std::string> code;
    std::optional<std::string> name;
    std::optional<std::string> logoUrl;
};
