/*
 * Checks time handling from the current instant to calendar fields and formatted text. Instants
 * are seconds since 1970, and a replaceable process-wide clock supplies the current one, so tests
 * can fix or move time. Zones turn an instant into local fields through the calendar, and the
 * formatter combines a zone, a locale and a pattern to print and parse. The clock and the TZ
 * variable are shared by the whole process, so tests that change them put them back before they
 * end. Two tests run several threads against a shared clock or formatter.
 */
#include "platform/foundation/Date.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "platform/foundation/Clock.h"
#include "platform/foundation/DateCalendar.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/DateTimeZone.h"
#include "platform/foundation/Locale.h"

namespace {

using platform::Calendar;
using platform::Clock;
using platform::Date;
using platform::DateComponents;
using platform::DateFormatter;
using platform::Locale;
using platform::ManualClock;
using platform::ScopedClock;
using platform::TimeZone;

// 2023-11-14 22:13:20.123 UTC.
constexpr double kInstant = 1700000000.123;

// A fatal assertion cannot be used in a function that returns a value, so an unknown name records
// a failure and UTC lets the test carry on.
TimeZone zone(const char* name) {
    auto z = TimeZone::named(name);
    EXPECT_TRUE(z) << name;
    return z.value_or(TimeZone::utc());
}

// Reads the host clock directly, giving a reference that does not pass through the replaceable
// clock.
double systemSeconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

TEST(DateTest, Arithmetic) {
    const Date a = Date::fromTimeIntervalSince1970(100.5);
    const Date b = a.addingTimeInterval(-0.5);
    // Exact comparison works because 100.5 and 0.5 have exact binary forms.
    EXPECT_EQ(b.timeIntervalSince1970(), 100.0);
    EXPECT_EQ(a.timeIntervalSince(b), 0.5);
    EXPECT_LT(b, a);
    EXPECT_EQ(Date().timeIntervalSince1970(), 0.0);
    EXPECT_LT(Date::distantPast(), Date());
    EXPECT_GT(Date::distantFuture(), Date::fromTimeIntervalSince1970(4e9));
}

TEST(ClockTest, ManualClockDrivesNowUntilRemoved) {
    auto manual = std::make_shared<ManualClock>(Date::fromTimeIntervalSince1970(kInstant));
    {
        // The inner block ends the life of this object, which puts the system clock back before
        // the check that follows the block.
        ScopedClock scope(manual);
        EXPECT_EQ(Date::now(), Date::fromTimeIntervalSince1970(kInstant));
        manual->advance(90);
        EXPECT_EQ(Date::now().timeIntervalSince1970(), kInstant + 90);
        // Now stands at kInstant + 90, so the distance is 10. The sums stay in a range where
        // doubles are evenly spaced, which makes the whole-second difference exact.
        EXPECT_EQ(Date::fromTimeIntervalSince1970(kInstant + 100).timeIntervalSinceNow(), 10);
        // A manual clock may also be moved backwards.
        manual->set(Date::fromTimeIntervalSince1970(5));
        EXPECT_EQ(Clock::current()->now().timeIntervalSince1970(), 5);
    }
    EXPECT_NEAR(Date::now().timeIntervalSince1970(), systemSeconds(), 5);

    Clock::setCurrent(manual);
    // The clock kept the 5 set inside the block above; removing it from use did not reset it.
    // Passing nullptr next brings the system clock back.
    EXPECT_EQ(Date::now().timeIntervalSince1970(), 5);
    Clock::setCurrent(nullptr);
    EXPECT_NEAR(Date::now().timeIntervalSince1970(), systemSeconds(), 5);
    EXPECT_NEAR(Clock::system().now().timeIntervalSince1970(), systemSeconds(), 5);
}

TEST(ClockTest, SwappingClocksWhileOthersReadIsSafe) {
    std::atomic<bool> stop{false};
    std::atomic<int> outOfRange{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            while (!stop) {
                const double now = Date::now().timeIntervalSince1970();
                // Either a manual clock (1000 + a little) or the system clock.
                if (now < 1000 || (now > 2000 && now < 1e9)) {
                    ++outOfRange;
                }
            }
        });
    }
    // Each round installs a new clock, moves it while readers may be using it, and removes it.
    // Readers can therefore see 1000, 1001 or the system time, and anything between those ranges
    // is counted as an error.
    for (int i = 0; i < 500; ++i) {
        auto manual = std::make_shared<ManualClock>(Date::fromTimeIntervalSince1970(1000));
        Clock::setCurrent(manual);
        manual->advance(1);  // the clock may now be held by readers only
        Clock::setCurrent(nullptr);
    }
    // The flag must be set before joining, since the readers loop until they see it.
    stop = true;
    for (auto& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(outOfRange.load(), 0);
}

TEST(TimeZoneTest, OffsetsFollowTheZoneRules) {
    const Date winter = Date::fromTimeIntervalSince1970(1705320000);  // 2024-01-15 12:00 UTC
    const Date summer = Date::fromTimeIntervalSince1970(1721044800);  // 2024-07-15 12:00 UTC
    const TimeZone dubai = zone("Asia/Dubai");
    const TimeZone newYork = zone("America/New_York");
    EXPECT_EQ(dubai.identifier(), "Asia/Dubai");
    // Dubai has no daylight saving, so both dates give four hours, whereas New York moves from
    // five hours behind UTC to four.
    EXPECT_EQ(dubai.secondsFromGMT(winter), 4 * 3600);
    EXPECT_EQ(dubai.secondsFromGMT(summer), 4 * 3600);
    EXPECT_EQ(newYork.secondsFromGMT(winter), -5 * 3600);
    EXPECT_EQ(newYork.secondsFromGMT(summer), -4 * 3600);
    EXPECT_FALSE(newYork.isDaylightSavingTime(winter));
    EXPECT_TRUE(newYork.isDaylightSavingTime(summer));
    EXPECT_EQ(TimeZone::utc().secondsFromGMT(summer), 0);

    EXPECT_FALSE(TimeZone::named("Not/AZone"));
    EXPECT_FALSE(TimeZone::named(""));

    const auto india = TimeZone::forSecondsFromGMT(5 * 3600 + 1800);
    ASSERT_TRUE(india);
    EXPECT_EQ(india->identifier(), "GMT+05:30");
    // 5 * 3600 + 1800 is 19800 seconds, and a fixed offset is the same in summer.
    EXPECT_EQ(india->secondsFromGMT(summer), 19800);
    EXPECT_EQ(TimeZone::forSecondsFromGMT(-3600)->secondsFromGMT(summer), -3600);
    // An offset of nineteen hours is out of range and gives an empty result instead of being
    // clamped.
    EXPECT_FALSE(TimeZone::forSecondsFromGMT(19 * 3600));
}

TEST(TimeZoneTest, LocalZoneComesFromTheHost) {
    const char* previous = std::getenv("TZ");
    // The text is copied because setenv may invalidate the pointer from getenv. Afterwards that
    // pointer serves just to tell whether the variable existed.
    const std::string saved = previous != nullptr ? previous : "";
    setenv("TZ", "Asia/Dubai", 1);
    EXPECT_EQ(TimeZone::local().identifier(), "Asia/Dubai");
    // POSIX rules count the offset westward, so "-3" means three hours ahead of UTC.
    setenv("TZ", "XYZ-3", 1);  // a POSIX rule with no zone name
    EXPECT_EQ(TimeZone::local().secondsFromGMT(Date()), 3 * 3600);
    // An unset variable and an empty one are different states, so the first is restored by
    // removing it.
    if (previous != nullptr) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
}

TEST(CalendarTest, ComponentsDependOnTheZone) {
    const Date instant = Date::fromTimeIntervalSince1970(kInstant);
    EXPECT_EQ(Calendar(TimeZone::utc()).components(instant), (DateComponents{2023, 11, 14, 22, 13, 20}));
    // The zone argument overrides the calendar's own zone for this call: 22:13 UTC plus four hours
    // is 02:13 on the next day.
    EXPECT_EQ(Calendar(TimeZone::utc()).components(instant, zone("Asia/Dubai")),
              (DateComponents{2023, 11, 15, 2, 13, 20}));
    EXPECT_EQ(Calendar(zone("America/New_York")).components(instant), (DateComponents{2023, 11, 14, 17, 13, 20}));
}

TEST(CalendarTest, DatesFromComponentsRollOverLikeThePlatform) {
    const Calendar utc(TimeZone::utc());
    // Empty braces leave hour, minute and second unset; value() throws if the calendar gives no
    // date.
    const auto day = [&](int y, int m, int d) { return utc.dateFromComponents({y, m, d, {}, {}, {}}).value(); };
    EXPECT_EQ(utc.dateFromComponents({2023, 11, 14, 22, 13, 20})->timeIntervalSince1970(), 1700000000);
    EXPECT_EQ(day(2024, 13, 1), day(2025, 1, 1));  // the card-expiry "month + 1" of December
    EXPECT_EQ(day(2024, 3, 0), day(2024, 2, 29));  // day 0: the last of the month before
    // Unset fields take their first value, here 1 January at midnight.
    EXPECT_EQ(utc.dateFromComponents({2024, {}, {}, {}, {}, {}}), day(2024, 1, 1));
    // 04:00 in Dubai is midnight UTC, the same instant.
    EXPECT_EQ(Calendar(zone("Asia/Dubai")).dateFromComponents({2024, 1, 1, 4, {}, {}}), day(2024, 1, 1));

    const Date jan31 = day(2024, 1, 31);
    // Adding a month clips instead of rolling over: 31 February becomes the 29th in this leap
    // year, not 2 March.
    EXPECT_EQ(utc.dateByAddingComponents({{}, 1, {}, {}, {}, {}}, jan31), day(2024, 2, 29));
    // One year on is 2025-01-31, and 31 days earlier is 2024-12-31.
    EXPECT_EQ(utc.dateByAddingComponents({1, {}, -31, {}, {}, {}}, jan31), day(2024, 12, 31));
    EXPECT_EQ(utc.startOfDay(Date::fromTimeIntervalSince1970(kInstant)), day(2023, 11, 14));
}

TEST(CalendarTest, AddingADayAcrossDaylightSavingKeepsTheClockTime) {
    const Calendar newYork(zone("America/New_York"));
    const Date before = newYork.dateFromComponents({2024, 3, 9, 12, 0, 0}).value();
    const Date after = newYork.dateByAddingComponents({{}, {}, 1, {}, {}, {}}, before).value();
    // Clocks in New York went forward on 10 March 2024, so noon to noon spans 23 hours. Adding
    // 86400 seconds would land on 13:00.
    EXPECT_EQ(after.timeIntervalSince(before), 23 * 3600);
    EXPECT_EQ(newYork.components(after), (DateComponents{2024, 3, 10, 12, 0, 0}));
    // Fractions of a second survive the arithmetic.
    const Date fractional = before.addingTimeInterval(0.25);
    EXPECT_EQ(newYork.dateByAddingComponents({{}, {}, {}, {}, 1, {}}, fractional)->timeIntervalSince(fractional), 60);
}

class DateFormatterTest : public ::testing::Test {
protected:
    // Locale and zone are fixed so that results do not depend on the host. The quoted T in the
    // pattern is literal text.
    void SetUp() override {
        formatter.setLocale(Locale::posix());
        formatter.setTimeZone(TimeZone::utc());
        formatter.setDateFormat("yyyy-MM-dd'T'HH:mm:ss.SSSZ");
    }

    DateFormatter formatter;
};

TEST_F(DateFormatterTest, RoundTripsInAnyZone) {
    const Date instant = Date::fromTimeIntervalSince1970(kInstant);
    EXPECT_EQ(formatter.string(instant), "2023-11-14T22:13:20.123+0000");
    const auto parsed = formatter.date("2023-11-14T22:13:20.123+0000");
    ASSERT_TRUE(parsed);
    // The tolerance is needed because .123 has no exact binary form.
    EXPECT_NEAR(parsed->timeIntervalSince1970(), kInstant, 1e-6);

    formatter.setTimeZone(zone("Asia/Dubai"));
    EXPECT_EQ(formatter.string(instant), "2023-11-15T02:13:20.123+0400");
    // The offset in the text wins over the formatter's zone.
    ASSERT_TRUE(formatter.date("2023-11-14T22:13:20.123+0000"));
    EXPECT_NEAR(formatter.date("2023-11-14T22:13:20.123+0000")->timeIntervalSince1970(), kInstant, 1e-6);

    formatter.setDateFormat("dd/MM/yyyy HH:mm");
    EXPECT_EQ(formatter.dateFormat(), "dd/MM/yyyy HH:mm");
    // The text carries no offset, so the Dubai zone applies: 02:13 there is 22:13 UTC on the 14th.
    // The pattern has no seconds, so the 20 of kInstant are lost.
    EXPECT_EQ(formatter.date("15/11/2023 02:13")->timeIntervalSince1970(), 1700000000 - 20);
}

TEST_F(DateFormatterTest, StrictParsingRejectsAnythingButTheWholePattern) {
    // Parsing does not roll over as the calendar does: 30 February, month 13 and hour 25 are
    // refused. The last text fails because its offset is missing.
    for (const char* text : {"", "garbage", "2023-11-14T22:13:20.123+0000 trailing", "2023-11-14 22:13:20.123+0000",
                             "2023-02-30T00:00:00.000+0000", "2023-13-01T00:00:00.000+0000",
                             "2023-11-14T25:00:00.000+0000", "2023-11-14T22:13:20.123"}) {
        EXPECT_FALSE(formatter.date(text)) << text;
    }
}

TEST_F(DateFormatterTest, WithoutAPatternNothingComesOut) {
    DateFormatter empty;
    EXPECT_EQ(empty.string(Date()), "");
    EXPECT_FALSE(empty.date("2023"));
    // Clearing a pattern puts the formatter back in the state of a new one; even an empty text
    // does not parse against it.
    formatter.setDateFormat("");
    EXPECT_EQ(formatter.string(Date()), "");
    EXPECT_FALSE(formatter.date(""));
}

TEST_F(DateFormatterTest, NamesFollowTheLocale) {
    formatter.setDateFormat("d MMMM yyyy");
    const Date instant = Date::fromTimeIntervalSince1970(kInstant);
    EXPECT_EQ(formatter.string(instant), "14 November 2023");
    formatter.setLocale(Locale("fr-FR"));
    EXPECT_EQ(formatter.string(instant), "14 novembre 2023");
    // Midnight UTC of that day: kInstant's 22:13:20 is 80000 seconds, and 1700000000 - 80000 is
    // 1699920000.
    EXPECT_EQ(formatter.date("14 novembre 2023"), Date::fromTimeIntervalSince1970(1699920000));
    EXPECT_FALSE(formatter.date("14 November 2023"));
}

TEST_F(DateFormatterTest, OneFormatterServesManyThreads) {
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 100; ++i) {
                // Each thread works on its own day, so a result leaking from another thread would
                // show as a mismatch. Whole seconds survive the millisecond pattern exactly.
                const Date date = Date::fromTimeIntervalSince1970(1700000000 + t * 86400 + i);
                if (t == 0 && i % 10 == 0) {
                    // One thread alternates the zone while the others format. A change between
                    // printing and parsing does no harm, because the printed offset decides the
                    // instant.
                    formatter.setTimeZone(i % 20 == 0 ? TimeZone::utc() : zone("Asia/Dubai"));
                }
                const auto back = formatter.date(formatter.string(date));
                if (!back || *back != date) {
                    ++wrong;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
