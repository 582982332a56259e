// A point in time as the platform's date objects keep it: seconds (with a
// fraction) since 1970-01-01 00:00:00 UTC. A plain value, safe to copy and
// share between threads.
//
// Calendar arithmetic lives in DateCalendar.h, time zones in DateTimeZone.h,
// text forms in DateFormatter.h.
#pragma once

#include <compare>

namespace platform {

class Date {
public:
    // The epoch (1970-01-01 00:00:00 UTC), not the current time: use now().
    constexpr Date() = default;

    // The current time of the injectable clock (Clock::current()), so tests
    // and hosts can set what "now" is. Any thread.
    static Date now();

    static constexpr Date fromTimeIntervalSince1970(double seconds) { return Date(seconds); }

    // The platform's far-away dates, the same values: 0001-01-01 and
    // 4001-01-01 UTC in a Gregorian calendar that is Julian before 1582.
    static constexpr Date distantPast() { return Date(-62135769600.0); }
    static constexpr Date distantFuture() { return Date(64092211200.0); }

    constexpr double timeIntervalSince1970() const { return seconds_; }
    // Seconds from `other` to this date (negative when this one is earlier).
    constexpr double timeIntervalSince(Date other) const { return seconds_ - other.seconds_; }
    // Seconds from Date::now() to this date.
    double timeIntervalSinceNow() const;

    constexpr Date addingTimeInterval(double seconds) const { return Date(seconds_ + seconds); }

    constexpr auto operator<=>(const Date&) const = default;

private:
    constexpr explicit Date(double seconds) : seconds_(seconds) {}

    double seconds_ = 0;
};

}  // namespace platform
