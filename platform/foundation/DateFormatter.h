// Dates to text and back with ICU's date patterns ("yyyy-MM-dd'T'HH:mm:ss.SSSZ"),
// the patterns the platform's formatters take, in a locale and time zone.
//
// Thread safety: one formatter may be configured and used from any number
// of threads at once; calls are serialised by an internal lock. Copying is
// deleted (a formatter is a configured object, not a value).
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Date.h"
#include "platform/foundation/DateTimeZone.h"
#include "platform/foundation/Locale.h"

namespace platform {

class DateFormatter {
public:
    // No pattern yet; the current locale and the local time zone, as the
    // platform's formatters start. Machine-readable formats want
    // setLocale(Locale::posix()) and an explicit zone.
    DateFormatter();
    ~DateFormatter();
    DateFormatter(const DateFormatter&) = delete;
    DateFormatter& operator=(const DateFormatter&) = delete;

    void setDateFormat(std::string pattern);
    std::string dateFormat() const;
    void setLocale(Locale locale);
    Locale locale() const;
    void setTimeZone(TimeZone zone);
    TimeZone timeZone() const;

    // `date` in the pattern; "" when there is no pattern or ICU rejects it.
    std::string string(Date date) const;

    // The date `text` spells in the pattern, parsed strictly: the whole text
    // must match the pattern and name a real date (no "2024-02-30", no
    // trailing characters). Nullopt otherwise, or when there is no pattern
    // or ICU rejects it.
    std::optional<Date> date(std::string_view text) const;

private:
    struct Engine;
    // REQUIRES: mutex_ held. The ICU formatter for the current settings,
    // made when first needed after a change; nullptr when the pattern is
    // empty or invalid.
    Engine* engine() const;

    mutable std::mutex mutex_;
    std::string pattern_;
    Locale locale_;
    TimeZone timeZone_;
    mutable std::unique_ptr<Engine> engine_;
    mutable bool engineValid_ = false;
};

}  // namespace platform
