/*
 * Converts a wallet card between three forms: server JSON, the object in memory and the keyed
 * archive. JSON runs over the key table, while the archive is coded by hand because its id key and
 * flag format differ. Every path that sets the masked number passes through
 * setMaskedAccountNumber(), which keeps the display form intact.
 */
#include "TRQMerchant/RPD/Model/TRQRPDPaymentCardBrandInfo.h"

#include <cstdint>

#include "platform/foundation/Text.h"

namespace {

// Used in the archive only; the JSON row for the same field is "id". Changing it would leave the
// id in existing archives unread.
constexpr const char* kCardIdArchiveKey = "cardId";
constexpr const char* kMaskedAccountNumberKey = "maskedAccountNumber";
constexpr const char* kExpiredKey = "expired";
constexpr const char* kIsPreferredKey = "isPreferred";
constexpr const char* kNetworkDetailsKey = "networkDetails";
constexpr std::size_t kVisibleDigits = 4;

}  // namespace

using Card = TRQRPDPaymentCardBrandInfo;

const TRQRPDKeyTable<Card>& TRQRPDPaymentCardBrandInfo::keyTable() {
    // The first row is written out with lambdas because the masked number is private and has to go
    // through its setter. The other rows point straight at public members.
    static const TRQRPDKeyTable<Card> table{
        {kMaskedAccountNumberKey,
         [](Card& card, const nlohmann::json* value) { card.setMaskedAccountNumber(trqrpdmodel::stringValue(value)); },
         [](const Card& card) -> std::optional<nlohmann::json> {
             if (!card.maskedAccountNumber()) {
                 return std::nullopt;
             }
             return nlohmann::json(*card.maskedAccountNumber());
         }},
        trqrpdmodel::flag<Card>(kExpiredKey, &Card::expired),
        trqrpdmodel::flag<Card>(kIsPreferredKey, &Card::isPreferred),
        trqrpdmodel::model<Card>(kNetworkDetailsKey, &Card::networkDetails),
        trqrpdmodel::text<Card>("id", &Card::cardId),
    };
    return table;
}

std::shared_ptr<Card> TRQRPDPaymentCardBrandInfo::initWithDictionary(const nlohmann::json& dictionary) {
    // Skips leaves a field alone when its key is missing, so the flags keep their false default.
    return trqrpdmodel::filled<Card>(dictionary, TRQRPDAbsentValue::Skips);
}

nlohmann::json TRQRPDPaymentCardBrandInfo::dictionaryRepresentation() const {
    return trqrpdmodel::write(*this, keyTable(), TRQRPDDictionaryForm::Sparse);
}

void TRQRPDPaymentCardBrandInfo::setMaskedAccountNumber(const std::optional<std::string>& number) {
    if (!number) {
        maskedAccountNumber_.reset();
        return;
    }
    const std::size_t length = platform::text::length16(*number);
    // The test keeps the unsigned subtraction from wrapping. A length of 16 gives start 12 and the
    // last 4 characters; a length of 3 gives start 0 and all 3. A display form ending in four
    // digits yields those same digits again.
    const std::size_t start = length > kVisibleDigits ? length - kVisibleDigits : 0;
    maskedAccountNumber_ =
        std::string(kTRQRPDMaskedAccountNumberPrefix) + platform::text::substring16(*number, {start, length - start});
}

void TRQRPDPaymentCardBrandInfo::encodeWithCoder(platform::Coder& coder) const {
    coder.encode(kMaskedAccountNumberKey, maskedAccountNumber_);
    // The store keeps the flags as numbers.
    coder.encode(kExpiredKey, static_cast<std::int64_t>(expired ? 1 : 0));
    coder.encode(kIsPreferredKey, static_cast<std::int64_t>(isPreferred ? 1 : 0));
    coder.encode(kNetworkDetailsKey, networkDetails);
    coder.encode(kCardIdArchiveKey, cardId);
}

std::shared_ptr<Card> TRQRPDPaymentCardBrandInfo::initWithCoder(const platform::Coder& coder) {
    auto card = std::make_shared<Card>();
    // Archived text is masked again on the way in, so the archive cannot bring in a longer number.
    card->setMaskedAccountNumber(coder.decodeString(kMaskedAccountNumberKey));
    // An archive without the flag reads as false, as in a new card.
    card->expired = coder.decodeBool(kExpiredKey).value_or(false);
    card->isPreferred = coder.decodeBool(kIsPreferredKey).value_or(false);
    card->networkDetails = coder.decodeObject<TRQRPDPaymentCardNetworkInfo>(kNetworkDetailsKey);
    card->cardId = coder.decodeString(kCardIdArchiveKey);
    return card;
}
