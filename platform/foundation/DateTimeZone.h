// Time zones from ICU's time-zone data: offsets from GMT at a given date,
// daylight-saving rules included. A plain value (its identifier), safe to
// copy and share between threads; every function may be called from any
// thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Date.h"

namespace platform {

class TimeZone {
public:
    static TimeZone utc();
    // The host's zone (TZ, else /etc/localtime), read on every call; UTC when
    // the host names none that ICU knows.
    static TimeZone local();
    // The zone with an IANA identifier such as "Asia/Dubai", or a custom
    // "GMT+04:00"; nullopt when ICU knows no such zone.
    static std::optional<TimeZone> named(std::string_view identifier);
    // A fixed offset, named "GMT+hh:mm[:ss]"; nullopt beyond ±18 hours.
    static std::optional<TimeZone> forSecondsFromGMT(int seconds);

    const std::string& identifier() const { return identifier_; }
    // The offset from GMT in effect at `date`, daylight saving included.
    int secondsFromGMT(Date date) const;
    bool isDaylightSavingTime(Date date) const;

    bool operator==(const TimeZone&) const = default;

private:
    explicit TimeZone(std::string identifier) : identifier_(std::move(identifier)) {}

    std::string identifier_;
};

}  // namespace platform
