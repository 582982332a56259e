// One cryptogram type, made from an index into the fixed table.
//
// Thread safety: immutable after creation; any thread may read it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

using TRQCryptogramTypeIndex = std::int64_t;

inline constexpr std::array<const char*, 3> TRQCryptogramTypeToString{"ICC", "UCAF", "TAVV"};

class TRQCryptogram {
public:
    // The table entry at `type`; an index outside the table gives an empty
    // identifier rather than reading past it.
    explicit TRQCryptogram(TRQCryptogramTypeIndex type);
    static TRQCryptogram initWithType(TRQCryptogramTypeIndex type) { return TRQCryptogram(type); }

    TRQCryptogramTypeIndex cryptogramType() const { return cryptogramType_; }
    const std::string& cryptogramIdentifier() const { return cryptogramIdentifier_; }

    bool operator==(const TRQCryptogram& other) const { return cryptogramType_ == other.cryptogramType_; }

private:
    TRQCryptogramTypeIndex cryptogramType_;
    std::string cryptogramIdentifier_;
};
