/*
 * Resolves zone identifiers and computes GMT offsets with ICU's zone data. A TimeZone keeps only
 * its identifier, so each offset query creates the ICU zone again from that string. local() and
 * forSecondsFromGMT() pass their candidate names through named(), which accepts only what ICU
 * recognises.
 */
#include "platform/foundation/DateTimeZone.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <unicode/timezone.h>
#include <unicode/ucal.h>
#include <unicode/unistr.h>

namespace platform {
namespace {

std::string toUTF8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

std::unique_ptr<icu::TimeZone> create(std::string_view identifier) {
    return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(
        icu::UnicodeString::fromUTF8(icu::StringPiece(identifier.data(), static_cast<int32_t>(identifier.size())))));
}

// For a name it does not know, ICU returns a placeholder zone with this ID rather than null, so a
// null check alone would accept misspelt names.
bool isUnknown(const icu::TimeZone& zone) {
    icu::UnicodeString id;
    zone.getID(id);
    return id == icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID);
}

// {raw, dst} offsets in milliseconds at `date`; {0, 0} when ICU fails.
std::pair<int32_t, int32_t> offsets(std::string_view identifier, Date date) {
    const auto zone = create(identifier);
    int32_t raw = 0;
    int32_t dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    // The false argument says the time is UTC, not local wall time. ICU reports the standard
    // offset and the daylight-saving addition separately.
    zone->getOffset(date.timeIntervalSince1970() * 1000.0, false, raw, dst, status);
    if (U_FAILURE(status)) {
        return {0, 0};
    }
    return {raw, dst};
}

}  // namespace

TimeZone TimeZone::utc() { return TimeZone("UTC"); }

TimeZone TimeZone::local() {
    const std::unique_ptr<icu::TimeZone> host(icu::TimeZone::detectHostTimeZone());
    if (!host || isUnknown(*host)) {
        return utc();
    }
    icu::UnicodeString id;
    host->getID(id);
    if (auto named = TimeZone::named(toUTF8(id))) {
        return *named;
    }
    // A zone ICU made from a POSIX TZ rule has no name it can find again.
    return forSecondsFromGMT(host->getRawOffset() / 1000).value_or(utc());
}

std::optional<TimeZone> TimeZone::named(std::string_view identifier) {
    if (identifier.empty()) {
        return std::nullopt;
    }
    const auto zone = create(identifier);
    if (!zone || isUnknown(*zone)) {
        return std::nullopt;
    }
    // ICU's own spelling is stored: "GMT+4" becomes "GMT+04:00", so both compare equal.
    icu::UnicodeString id;
    zone->getID(id);
    return TimeZone(toUTF8(id));
}

std::optional<TimeZone> TimeZone::forSecondsFromGMT(int seconds) {
    constexpr int kLimit = 18 * 3600;
    if (seconds < -kLimit || seconds > kLimit) {
        return std::nullopt;
    }
    // Splitting the magnitude keeps each part non-negative: -19800 gives 5 and 30, hence
    // "GMT-05:30". The range check above also keeps abs() away from the smallest int, which it
    // cannot negate.
    const int magnitude = std::abs(seconds);
    char name[32];
    const int h = magnitude / 3600;
    const int m = magnitude / 60 % 60;
    const int s = magnitude % 60;
    if (s != 0) {
        std::snprintf(name, sizeof name, "GMT%c%02d:%02d:%02d", seconds < 0 ? '-' : '+', h, m, s);
    } else {
        std::snprintf(name, sizeof name, "GMT%c%02d:%02d", seconds < 0 ? '-' : '+', h, m);
    }
    return named(name);
}

int TimeZone::secondsFromGMT(Date date) const {
    const auto [raw, dst] = offsets(identifier_, date);
    return (raw + dst) / 1000;
}

// False also when ICU fails, since offsets() then returns zeros.
bool TimeZone::isDaylightSavingTime(Date date) const { return offsets(identifier_, date).second != 0; }

}  // namespace platform
