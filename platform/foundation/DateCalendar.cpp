/*
 * Converts dates to year-to-second fields and back, and moves dates by field amounts, by driving
 * ICU's Gregorian calendar. Each conversion builds its own ICU calendar through makeCalendar, so
 * calls share no mutable state. Date counts seconds and ICU milliseconds, so times are scaled by
 * kMillis in both directions. startOfDay chains the two conversions: it splits the date, zeroes
 * the time and joins the fields again.
 */
#include "platform/foundation/DateCalendar.h"

#include <cmath>
#include <memory>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace platform {
namespace {

std::unique_ptr<icu::Calendar> makeCalendar(const TimeZone& zone) {
    const std::string& id = zone.identifier();
    icu::TimeZone* icuZone = icu::TimeZone::createTimeZone(
        icu::UnicodeString::fromUTF8(icu::StringPiece(id.data(), static_cast<int32_t>(id.size()))));
    UErrorCode status = U_ZERO_ERROR;
    // The calendar adopts the zone.
    auto calendar = std::make_unique<icu::GregorianCalendar>(icuZone, status);
    // The calendar frees the zone it adopted on this path too. Callers must check for null.
    if (U_FAILURE(status)) {
        return nullptr;
    }
    // dateFromComponents relies on this: a strict calendar would fail on month 13 instead of
    // rolling over.
    calendar->setLenient(true);
    return calendar;
}

constexpr double kMillis = 1000.0;

}  // namespace

DateComponents Calendar::components(Date date) const { return components(date, timeZone_); }

DateComponents Calendar::components(Date date, const TimeZone& zone) const {
    DateComponents out;
    const auto calendar = makeCalendar(zone);
    if (!calendar) {
        return out;
    }
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(date.timeIntervalSince1970() * kMillis, status);
    // ICU calls do nothing once status holds a failure, so one check after the last field covers
    // them all.
    const auto field = [&](UCalendarDateFields f) { return calendar->get(f, status); };
    int year = field(UCAL_YEAR);
    // 1 BC becomes year 0 and 2 BC becomes -1; dateFromComponents reverses this.
    if (field(UCAL_ERA) == icu::GregorianCalendar::BC) {
        year = 1 - year;  // astronomical numbering, so years keep ordering
    }
    const int month = field(UCAL_MONTH) + 1;
    const int day = field(UCAL_DATE);
    const int hour = field(UCAL_HOUR_OF_DAY);
    const int minute = field(UCAL_MINUTE);
    const int second = field(UCAL_SECOND);
    if (U_FAILURE(status)) {
        return out;
    }
    return DateComponents{year, month, day, hour, minute, second};
}

std::optional<Date> Calendar::dateFromComponents(const DateComponents& c) const {
    const auto calendar = makeCalendar(timeZone_);
    if (!calendar) {
        return std::nullopt;
    }
    // A new ICU calendar starts at the current time; without clearing, its milliseconds would leak
    // into the result.
    calendar->clear();
    const int year = c.year.value_or(1);
    if (year <= 0) {
        calendar->set(UCAL_ERA, icu::GregorianCalendar::BC);
        calendar->set(UCAL_YEAR, 1 - year);
    } else {
        calendar->set(UCAL_ERA, icu::GregorianCalendar::AD);
        calendar->set(UCAL_YEAR, year);
    }
    // The calendar is lenient: out-of-range values roll over.
    calendar->set(UCAL_MONTH, c.month.value_or(1) - 1);
    calendar->set(UCAL_DATE, c.day.value_or(1));
    calendar->set(UCAL_HOUR_OF_DAY, c.hour.value_or(0));
    calendar->set(UCAL_MINUTE, c.minute.value_or(0));
    calendar->set(UCAL_SECOND, c.second.value_or(0));
    UErrorCode status = U_ZERO_ERROR;
    const UDate millis = calendar->getTime(status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return Date::fromTimeIntervalSince1970(millis / kMillis);
}

std::optional<Date> Calendar::dateByAddingComponents(const DateComponents& amounts, Date date) const {
    const auto calendar = makeCalendar(timeZone_);
    if (!calendar) {
        return std::nullopt;
    }
    // ICU keeps whole milliseconds through field arithmetic; the rest of the
    // fraction is added back at the end.
    const double base = std::floor(date.timeIntervalSince1970() * kMillis);
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(base, status);
    const std::pair<const std::optional<int>&, UCalendarDateFields> steps[] = {
        {amounts.year, UCAL_YEAR},        {amounts.month, UCAL_MONTH},   {amounts.day, UCAL_DATE},
        {amounts.hour, UCAL_HOUR_OF_DAY}, {amounts.minute, UCAL_MINUTE}, {amounts.second, UCAL_SECOND}};
    // Order changes the result: January 30, 2024 plus one month and one day goes to February 29,
    // then March 1, while day first would end on February 29.
    for (const auto& [amount, field] : steps) {
        if (amount) {
            calendar->add(field, *amount, status);
        }
    }
    const UDate millis = calendar->getTime(status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    // Only the difference is applied, which keeps the fraction: 1.2345 s has base 1234, one second
    // more gives 2234, and the result is 2.2345.
    return date.addingTimeInterval((millis - base) / kMillis);
}

Date Calendar::startOfDay(Date date) const {
    DateComponents day = components(date);
    day.hour = day.minute = day.second = 0;
    return dateFromComponents(day).value_or(date);
}

}  // namespace platform
