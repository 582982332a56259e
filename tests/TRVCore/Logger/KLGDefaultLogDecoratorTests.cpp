/*
 * Checks how the default decorator fills the tokens of its pattern to make one line of text from a
 * log message. No decorator is shared between tests, so a pattern, date format or calendar set in
 * one can't reach another. Formatting is checked through formatMessage, which returns the line,
 * and at the end through decorateMessage, which writes it back into the message it was given.
 */
#include "TRVCore/Logger/KLGLoggerImpl/KLGDefaultLogDecorator.h"

#include <gtest/gtest.h>

#include "platform/foundation/DateTimeZone.h"

namespace {

std::shared_ptr<KLGLogMessage> message(KLGLogLevel level, std::optional<platform::Date> stamp = std::nullopt) {
    auto m = std::make_shared<KLGLogMessage>("hello", level, "C", "/src/dir/A", "f", 42, "T", stamp);
    // Sets the stamp once more after construction, so the message ends up with exactly the given
    // one, nullopt included.
    m->setTimeStamp(stamp);
    return m;
}

TEST(KLGDefaultLogDecoratorTest, DefaultPatternFillsEveryTokenAndLeavesMissingOnesEmpty) {
    KLGDefaultLogDecorator decorator;
    // The pattern's own spaces stay when a token is empty, hence the double spaces here and the
    // eight before the dash for the bare message below.
    EXPECT_EQ(decorator.formatMessage(*message(KLGLogLevel::info)), "42 f A INFO  C T  - hello");
    // Crash has no level text; line 0 and absent values are empty.
    EXPECT_EQ(decorator.formatMessage(*message(KLGLogLevel::crash)), "42 f A   C T  - hello");
    KLGLogMessage bare("only text");
    EXPECT_EQ(decorator.formatMessage(bare), std::string(8, ' ') + "- only text");
}

TEST(KLGDefaultLogDecoratorTest, LevelTexts) {
    // 2 shares a bit with 3 but has no text: the lookup goes by the whole value, not by single
    // bits.
    const std::pair<std::int64_t, std::optional<std::string>> cases[] = {
        {1, std::nullopt}, {3, "ERROR"}, {7, "WARN"}, {15, "INFO"}, {31, "DEBUG"}, {63, "VERBOSE"}, {2, std::nullopt},
    };
    for (const auto& [level, text] : cases) {
        EXPECT_EQ(KLGDefaultLogDecorator::stringValueOfLogLevel(level), text) << level;
    }
}

TEST(KLGDefaultLogDecoratorTest, DatesInTheDefaultLayoutOrInTheGivenFormat) {
    KLGDefaultLogDecorator decorator;
    // Fixes the zone, so the expected texts don't depend on the machine's own.
    decorator.setCalendar(platform::Calendar(platform::TimeZone::utc()));
    // 2018-03-05 07:08:09.125 UTC.
    const auto date = platform::Date::fromTimeIntervalSince1970(1520233689.125);
    EXPECT_EQ(decorator.prettyStringFromDate(date, std::nullopt), "2018-03-05 07:08:09:125");
    EXPECT_EQ(decorator.prettyStringFromDate(date, std::string()), "2018-03-05 07:08:09:125");
    EXPECT_EQ(decorator.prettyStringFromDate(date, std::string("yyyy/MM/dd HH")), "2018/03/05 07");
    EXPECT_EQ(decorator.prettyStringFromDate(std::nullopt, std::nullopt), std::nullopt);

    decorator.setPattern("%date|%message");
    EXPECT_EQ(decorator.formatMessage(*message(KLGLogLevel::info, date)), "2018-03-05 07:08:09:125|hello");
    decorator.setDateFormat("HH:mm");
    EXPECT_EQ(decorator.formatMessage(*message(KLGLogLevel::info, date)), "07:08|hello");
}

TEST(KLGDefaultLogDecoratorTest, TokensInsideTheTextAreFilledOnlyWhenTheyComeAfterTheMessage) {
    KLGDefaultLogDecorator decorator;
    decorator.setPattern("%message");
    auto m = message(KLGLogLevel::info);
    m->setLogMessage("a %tag b %date c %context");
    // The message has no date, so filling %date after the message would have left a gap here; it
    // stays as text because its turn came earlier.
    EXPECT_EQ(decorator.formatMessage(*m), "a T b %date c C");

    decorator.setPattern("no tokens here");
    EXPECT_EQ(decorator.formatMessage(*m), "no tokens here");
}

TEST(KLGDefaultLogDecoratorTest, DecorateSetsTheLineOnTheSameMessage) {
    KLGDefaultLogDecorator decorator;
    decorator.setPattern("%logLevel: %message");
    const auto m = message(KLGLogLevel::error);
    platform::ErrorPtr error;
    EXPECT_EQ(decorator.decorateMessage(m, error), m);
    EXPECT_EQ(error, nullptr);
    EXPECT_EQ(m->logMessage(), "ERROR: hello");
}

}  // namespace
