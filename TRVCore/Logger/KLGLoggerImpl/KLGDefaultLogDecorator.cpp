/*
 * Turns a message into one finished line of text by replacing tokens in a pattern with the
 * message's values. decorateMessage() holds the message's lock while formatMessage() reads the
 * fields and the result is stored as the new text. The pattern, date format and calendar are taken
 * as one snapshot per line, so a setter called meanwhile affects later lines only. Because the
 * text itself is overwritten, decorating the same message twice formats the already formatted
 * line.
 */
#include "TRVCore/Logger/KLGLoggerImpl/KLGDefaultLogDecorator.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Text.h"

namespace {

// Seconds from 1970 to the platform's reference date, 2001-01-01 UTC.
constexpr double kReferenceDateOffset = 978307200.0;

// The calendar set, else the current calendar of the local time zone.
platform::Calendar calendarOr(const std::optional<platform::Calendar>& calendar) {
    return calendar.value_or(platform::Calendar(platform::TimeZone::local()));
}

// The date's text as prettyStringFromDate() gives it, in `calendar`.
std::optional<std::string> prettyString(platform::Date date, const std::optional<std::string>& format,
                                        const platform::Calendar& calendar) {
    // An empty format counts as none and falls through to the fixed layout below.
    if (format && !format->empty()) {
        platform::DateFormatter formatter;
        formatter.setDateFormat(*format);
        formatter.setTimeZone(calendar.timeZone());
        return formatter.string(date);
    }
    const auto parts = calendar.components(date);
    const double sinceReference = date.timeIntervalSince1970() - kReferenceDateOffset;
    // Taking the floor keeps the fraction positive for dates before the reference date too: 0.25
    // seconds after it gives 250, and 0.25 seconds before it gives -0.25 - (-1) = 0.75, so 750.
    const int milliseconds = static_cast<int>((sinceReference - std::floor(sinceReference)) * 1000.0);
    // 23 characters at most: a year of more than four digits is cut short.
    char buffer[24];
    // A full result such as "2024-05-06 07:08:09:123" has 23 characters, which with the closing
    // null fills the buffer exactly. A component the calendar does not give is printed as 0.
    const int written = std::snprintf(
        buffer, sizeof buffer, "%04ld-%02ld-%02ld %02ld:%02ld:%02ld:%03d", static_cast<long>(parts.year.value_or(0)),
        static_cast<long>(parts.month.value_or(0)), static_cast<long>(parts.day.value_or(0)),
        static_cast<long>(parts.hour.value_or(0)), static_cast<long>(parts.minute.value_or(0)),
        static_cast<long>(parts.second.value_or(0)), milliseconds);
    if (written <= 0) {
        return std::nullopt;
    }
    return std::string(buffer);
}

}  // namespace

std::shared_ptr<KLGLogMessage> KLGDefaultLogDecorator::decorateMessage(const std::shared_ptr<KLGLogMessage>& message,
                                                                       platform::ErrorPtr& error) {
    (void)error;
    if (message) {
        // Held from reading the fields to storing the line, so that no other thread's change falls
        // between and gets lost. formatMessage() and the accessors take the same recursive lock
        // again.
        std::lock_guard lock(message->lock());
        message->setLogMessage(formatMessage(*message));
    }
    return message;
}

std::string KLGDefaultLogDecorator::formatMessage(const KLGLogMessage& message) const {
    std::lock_guard messageLock(message.lock());
    const Settings settings = settings_.get();
    std::string line = settings.pattern.value_or(kKLGDefaultLogPattern);
    const auto stamp = message.timeStamp();
    // A message without a time, or a date that cannot be formatted, leaves "%date" empty.
    const std::string dateText =
        stamp ? prettyString(*stamp, settings.dateFormat, calendarOr(settings.calendar)).value_or("") : std::string();

    std::string fileText;
    if (message.fileName() != nullptr) {
        // Only the last path component is logged: "/src/app/Main.cpp" becomes "Main.cpp".
        fileText = std::filesystem::path(message.fileName()).filename().string();
    }
    // The order of this table, not that of the pattern, decides which token is filled first. Line
    // number 0 stands for no line and gives the empty text.
    const std::pair<const char*, std::string> tokens[] = {
        {"%logLevel", stringValueOfLogLevel(static_cast<std::int64_t>(message.logLevel())).value_or("")},
        {"%date", dateText},
        {"%file", fileText},
        {"%line", message.lineNumber() != 0 ? std::to_string(message.lineNumber()) : std::string()},
        {"%caller", message.functionName() != nullptr ? std::string(message.functionName()) : std::string()},
        {"%message", message.logMessage()},
        {"%context", message.logContext().value_or("")},
        {"%tag", message.tagName().value_or("")},
    };
    // Each pass works on the result of the one before. With the pattern "%logLevel: %message",
    // level 7 and the text "at %date", the line becomes "WARN: at %date": the "%date" pass was
    // already over when the text went in.
    for (const auto& [token, value] : tokens) {
        line = platform::text::replacingOccurrences(line, token, value);
    }
    return line;
}

std::optional<std::string> KLGDefaultLogDecorator::prettyStringFromDate(
    std::optional<platform::Date> date, const std::optional<std::string>& format) const {
    if (!date) {
        return std::nullopt;
    }
    return prettyString(*date, format, calendar());
}

// The level must match a name exactly, so 7 gives "WARN" while 8 gives none, which formatMessage()
// turns into the empty text.
std::optional<std::string> KLGDefaultLogDecorator::stringValueOfLogLevel(std::int64_t level) {
    switch (static_cast<KLGLogLevel>(level)) {
        case KLGLogLevel::error:
            return "ERROR";
        case KLGLogLevel::warning:
            return "WARN";
        case KLGLogLevel::info:
            return "INFO";
        case KLGLogLevel::debug:
            return "DEBUG";
        case KLGLogLevel::verbose:
            return "VERBOSE";
        default:
            return std::nullopt;
    }
}

platform::Calendar KLGDefaultLogDecorator::calendar() const { return calendarOr(settings_.get(&Settings::calendar)); }

void KLGDefaultLogDecorator::setCalendar(std::optional<platform::Calendar> calendar) {
    settings_.set(&Settings::calendar, std::move(calendar));
}

std::optional<std::string> KLGDefaultLogDecorator::pattern() const { return settings_.get(&Settings::pattern); }

void KLGDefaultLogDecorator::setPattern(std::optional<std::string> pattern) {
    settings_.set(&Settings::pattern, std::move(pattern));
}

std::optional<std::string> KLGDefaultLogDecorator::dateFormat() const { return settings_.get(&Settings::dateFormat); }

void KLGDefaultLogDecorator::setDateFormat(std::optional<std::string> format) {
    settings_.set(&Settings::dateFormat, std::move(format));
}
