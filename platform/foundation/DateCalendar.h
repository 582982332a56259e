// The Gregorian calendar (Julian before October 1582, as the platform's) in a
// time zone: dates to year/month/day/hour/minute/second and back. A plain
// value; every function may be called from any thread.
#pragma once

#include <optional>

#include "platform/foundation/Date.h"
#include "platform/foundation/DateTimeZone.h"

namespace platform {

struct DateComponents {
    std::optional<int> year;
    std::optional<int> month;  // 1...12
    std::optional<int> day;    // 1...31
    std::optional<int> hour;
    std::optional<int> minute;
    std::optional<int> second;

    bool operator==(const DateComponents&) const = default;
};

class Calendar {
public:
    explicit Calendar(TimeZone timeZone = TimeZone::local()) : timeZone_(std::move(timeZone)) {}

    const TimeZone& timeZone() const { return timeZone_; }

    // Every component of `date` in this calendar's zone (or in `zone`);
    // seconds are whole (the fraction is dropped).
    DateComponents components(Date date) const;
    DateComponents components(Date date, const TimeZone& zone) const;

    // The date the components name in this calendar's zone. Absent
    // components take the start of their range (year 1, month 1, day 1,
    // 00:00:00). Values out of range roll over as the platform's calendar
    // does: month 13 of 2024 is January 2025, day 0 is the last day of the
    // month before. Nullopt when ICU cannot compute a date.
    std::optional<Date> dateFromComponents(const DateComponents& components) const;

    // `date` moved by each present component (years, months, ... seconds),
    // largest first; a month end is clamped (January 31 + 1 month is the end
    // of February). Nullopt when ICU cannot compute a date.
    std::optional<Date> dateByAddingComponents(const DateComponents& amounts, Date date) const;

    // Midnight at the start of the day holding `date`.
    Date startOfDay(Date date) const;

    bool operator==(const Calendar&) const = default;

private:
    TimeZone timeZone_;
};

}  // namespace platform
