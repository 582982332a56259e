// A decorator that turns a message into one line by filling a pattern of
// tokens: "%logLevel", "%date", "%file", "%line", "%caller", "%message",
// "%context" and "%tag", filled in that order, every occurrence, with the
// empty text for a missing value. The message's text is put in before
// "%context" and "%tag", so those tokens inside the text are filled too.
//
// Thread-safety: the settings are guarded; decorate from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "TRVCore/Logger/KLGLoggerImpl/KLGBaseLogDecorator.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/DateCalendar.h"
#include "platform/foundation/Guarded.h"

inline constexpr const char* kKLGDefaultLogPattern = "%line %caller %file %logLevel %date %context %tag  - %message";

class KLGDefaultLogDecorator : public KLGBaseLogDecorator {
public:
    // The calendar components the default date layout reads: year, month,
    // day, hour, minute and second, as the platform's unit bits.
    static constexpr std::uint64_t kCalendarUnitFlags = 4 | 8 | 16 | 32 | 64 | 128;

    KLGDefaultLogDecorator() = default;

    // Sets the message's text to formatMessage() of it and answers the same
    // message. Never reports an error.
    std::shared_ptr<KLGLogMessage> decorateMessage(const std::shared_ptr<KLGLogMessage>& message,
                                                   platform::ErrorPtr& error) override;

    // The pattern (or kKLGDefaultLogPattern) with the message's values filled in.
    std::string formatMessage(const KLGLogMessage& message) const;

    // The date's text in `format` (a date-formatter pattern, in the current
    // locale and the calendar's time zone), or, for no or an empty format,
    // in the layout "yyyy-mm-dd hh:mm:ss:mmm" of the calendar. None for no date.
    std::optional<std::string> prettyStringFromDate(std::optional<platform::Date> date,
                                                    const std::optional<std::string>& format) const;

    // "ERROR", "WARN", "INFO", "DEBUG", "VERBOSE"; none for any other value,
    // crash included.
    static std::optional<std::string> stringValueOfLogLevel(std::int64_t level);

    std::uint64_t calendarUnitFlags() const { return kCalendarUnitFlags; }
    // The calendar the date is read in: unless one was set, the current
    // calendar of the local time zone at each call.
    platform::Calendar calendar() const;
    void setCalendar(std::optional<platform::Calendar> calendar);
    std::optional<std::string> pattern() const;
    void setPattern(std::optional<std::string> pattern);
    std::optional<std::string> dateFormat() const;
    void setDateFormat(std::optional<std::string> format);

private:
    // What a line is made with; one line reads them together.
    struct Settings {
        std::optional<platform::Calendar> calendar;
        std::optional<std::string> pattern;
        std::optional<std::string> dateFormat;
    };

    platform::Guarded<Settings> settings_;
};
