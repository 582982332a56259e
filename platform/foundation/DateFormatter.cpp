/*
 * Formats and strictly parses dates with an ICU formatter that is built on demand and cached.
 * Setters store the new value and clear engineValid_; the next string() or date() call makes
 * engine() rebuild the ICU object from the pattern, locale and zone. One mutex guards the settings
 * and the cache, and stays held during the ICU call so that no other thread can replace the object
 * in use.
 */
#include "platform/foundation/DateFormatter.h"

#include <unicode/parsepos.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include "platform/foundation/Text.h"

namespace platform {
namespace {

icu::UnicodeString fromUTF8(std::string_view s) {
    const std::u16string units = text::toUTF16(s);
    return icu::UnicodeString(units.data(), static_cast<int32_t>(units.size()));
}

}  // namespace

struct DateFormatter::Engine {
    std::unique_ptr<icu::SimpleDateFormat> format;
};

DateFormatter::DateFormatter() : locale_(Locale::current()), timeZone_(TimeZone::local()) {}

// Defined here because destroying engine_ needs the complete Engine type.
DateFormatter::~DateFormatter() = default;

void DateFormatter::setDateFormat(std::string pattern) {
    std::lock_guard lock(mutex_);
    pattern_ = std::move(pattern);
    engineValid_ = false;
}

std::string DateFormatter::dateFormat() const {
    std::lock_guard lock(mutex_);
    return pattern_;
}

void DateFormatter::setLocale(Locale locale) {
    std::lock_guard lock(mutex_);
    locale_ = std::move(locale);
    engineValid_ = false;
}

Locale DateFormatter::locale() const {
    std::lock_guard lock(mutex_);
    return locale_;
}

void DateFormatter::setTimeZone(TimeZone zone) {
    std::lock_guard lock(mutex_);
    timeZone_ = std::move(zone);
    engineValid_ = false;
}

TimeZone DateFormatter::timeZone() const {
    std::lock_guard lock(mutex_);
    return timeZone_;
}

DateFormatter::Engine* DateFormatter::engine() const {
    if (engineValid_) {
        return engine_.get();
    }
    engine_.reset();
    // Set before building, so a failure is remembered too: an empty or rejected pattern yields
    // nullptr without another attempt until a setter clears the flag.
    engineValid_ = true;
    if (pattern_.empty()) {
        return nullptr;
    }
    UErrorCode status = U_ZERO_ERROR;
    auto format =
        std::make_unique<icu::SimpleDateFormat>(fromUTF8(pattern_), icu::Locale(locale_.identifier().c_str()), status);
    if (U_FAILURE(status)) {
        return nullptr;
    }
    // The formatter takes ownership of the raw zone pointer.
    format->adoptTimeZone(icu::TimeZone::createTimeZone(fromUTF8(timeZone_.identifier())));
    // Strict: no lenient field values, no whitespace or partial-literal
    // tolerance, no numeric stand-ins for names.
    format->setLenient(false);
    engine_ = std::make_unique<Engine>(Engine{std::move(format)});
    return engine_.get();
}

std::string DateFormatter::string(Date date) const {
    std::lock_guard lock(mutex_);
    Engine* e = engine();
    if (e == nullptr) {
        return {};
    }
    icu::UnicodeString out;
    e->format->format(date.timeIntervalSince1970() * 1000.0, out);
    return text::toUTF8(std::u16string_view(out.getBuffer(), static_cast<std::size_t>(out.length())));
}

std::optional<Date> DateFormatter::date(std::string_view text) const {
    // Converted before locking, as it touches only the argument.
    const icu::UnicodeString input = fromUTF8(text);
    std::lock_guard lock(mutex_);
    Engine* e = engine();
    if (e == nullptr || input.isEmpty()) {
        return std::nullopt;
    }
    icu::ParsePosition position(0);
    const UDate millis = e->format->parse(input, position);
    // ICU may stop early without an error, so the end position is checked too: with "yyyy-MM-dd",
    // "2024-01-15x" stops at index 10 of 11 and is rejected.
    if (position.getErrorIndex() != -1 || position.getIndex() != input.length()) {
        return std::nullopt;
    }
    return Date::fromTimeIntervalSince1970(millis / 1000.0);
}

}  // namespace platform
