// A card of the user's wallet as the wallet server describes it and the
// card store keeps it: the wallet's card id (JSON "id", archive "cardId"),
// the masked number for display, the expired and preferred flags and the
// card network.
//
// The masked number is always held in the display form "•••• " followed by
// the last four characters of the number given, so a full number handed in
// by mistake is never kept, and masking a display form again changes
// nothing.
//
// Thread safety: built on one thread and then handed over; the holder that
// marks the preferred card does so before it shares the card.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "TRQMerchant/RPD/Model/TRQRPDModel.h"
#include "TRQMerchant/RPD/Model/TRQRPDPaymentCardNetworkInfo.h"
#include "platform/foundation/KeyedArchiver.h"

// The prefix of a masked account number: four U+2022 BULLET and a space.
inline constexpr const char* kTRQRPDMaskedAccountNumberPrefix = "\u2022\u2022\u2022\u2022 ";

class TRQRPDPaymentCardBrandInfo : public TRQRPDModel, public platform::Archivable {
public:
    static constexpr std::string_view kClassName = "TRQRPDPaymentCardBrandInfo";

    TRQRPDPaymentCardBrandInfo() = default;

    // Only present, non-null keys set their fields; both flags start false.
    // A value that is not an object gives an empty card.
    static std::shared_ptr<TRQRPDPaymentCardBrandInfo> initWithDictionary(const nlohmann::json& dictionary);
    static const TRQRPDKeyTable<TRQRPDPaymentCardBrandInfo>& keyTable();
    static std::vector<std::string> getAllPaymentCardBrandInfoKeys() { return trqrpdmodel::keys(keyTable()); }

    std::vector<std::string> getArraysOfKeys() const override { return getAllPaymentCardBrandInfoKeys(); }
    // Sparse: "id", "maskedAccountNumber", "networkDetails" when they have a
    // value; "expired" and "isPreferred" always.
    nlohmann::json dictionaryRepresentation() const override;

    std::string className() const override { return std::string(kClassName); }
    void encodeWithCoder(platform::Coder& coder) const override;
    static std::shared_ptr<TRQRPDPaymentCardBrandInfo> initWithCoder(const platform::Coder& coder);

    const std::optional<std::string>& maskedAccountNumber() const { return maskedAccountNumber_; }
    // The display form of the last four characters of `number` (all of a
    // shorter one); nothing stays nothing.
    void setMaskedAccountNumber(const std::optional<std::string>& number);

    std::optional<std::string> cardId;
    bool expired = false;
    bool isPreferred = false;
    std::shared_ptr<TRQRPDPaymentCardNetworkInfo> networkDetails;

private:
    std::optional<std::string> maskedAccountNumber_;
};
