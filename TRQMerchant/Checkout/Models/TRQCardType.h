// One card network the merchant accepts, made from an index into the fixed
// brand tables. The brand ids are those of the card-brand schema, and the
// web checkout sends them as "allowedCardTypes".
//
// Thread safety: immutable after creation; any thread may read it.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <string>

using TRQCardTypeIndex = std::int64_t;

inline constexpr std::array<const char*, 6> TRQCardTypeToString{"brevant", "tesmo",  "silvane",
                                                                "orlanda", "varnel", "kestrin"};
inline constexpr std::array<const char*, 6> TRQCardTypeToNameString{"Brevant", "Tesmo",  "Silvane",
                                                                    "Orlanda", "Varnel", "Kestrin"};

class TRQCardType {
public:
    // The table entries at `type`. An index outside the tables gives empty
    // id and name (it matches no brand), rather than reading past them.
    explicit TRQCardType(TRQCardTypeIndex type);
    static TRQCardType initWithType(TRQCardTypeIndex type) { return TRQCardType(type); }

    TRQCardTypeIndex cardType() const { return cardType_; }
    const std::string& cardIdentifier() const { return cardIdentifier_; }
    const std::string& cardName() const { return cardName_; }

    // Ordered by index, so a set of card types keeps the table's order.
    auto operator<=>(const TRQCardType& other) const { return cardType_ <=> other.cardType_; }
    bool operator==(const TRQCardType& other) const { return cardType_ == other.cardType_; }

private:
    TRQCardTypeIndex cardType_;
    std::string cardIdentifier_;
    std::string cardName_;
};
