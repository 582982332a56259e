/*
 * Tests typed lookups, parsing, dumping and the base64 wrapping of bytes on top of nlohmann::json.
 * Failure is expected as nullopt or a null pointer instead of an exception, so many cases feed bad
 * input and look for an empty answer. Lookups share one parsed sample, and the byte tests go out
 * through valueFromData and back through dataFromValue.
 */
#include "platform/foundation/JSON.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

// One row of expected answers for a key; an empty optional means that the lookup of that type must
// find nothing.
struct LookupCase {
    const char* key;
    std::optional<std::string> string;
    std::optional<double> number;
    std::optional<std::int64_t> integer;
    std::optional<bool> boolean;
    bool isObject;
    bool isArray;
};

// Parsed on first use and kept for the whole run, so pointers into it stay valid.
const json& sample() {
    static const json value = json::parse(R"({
        "text": "abc", "empty": "", "null": null, "int": 42, "neg": -7, "whole": 3.0, "frac": 2.5,
        "huge": 1e300, "umax": 18446744073709551615, "true": true, "false": false, "zero": 0,
        "dict": {"a": 1}, "list": [1], "numText": "1"})");
    return value;
}

TEST(JSONLookup, EachTypedLookupAnswersOnlyForItsType) {
    // Numbers answer for several types. 3.0 is whole, so it also reads as the integer 3, while 2.5
    // does not; 1e300 and 18446744073709551615 lie beyond int64 and give no integer. A number
    // reads as true unless it is 0, but true is not read as 1, and the text "1" is not converted.
    const LookupCase cases[] = {
        {"text", "abc", {}, {}, {}, false, false},   {"empty", "", {}, {}, {}, false, false},
        {"null", {}, {}, {}, {}, false, false},      {"missing", {}, {}, {}, {}, false, false},
        {"int", {}, 42.0, 42, true, false, false},   {"neg", {}, -7.0, -7, true, false, false},
        {"whole", {}, 3.0, 3, true, false, false},   {"frac", {}, 2.5, {}, true, false, false},
        {"huge", {}, 1e300, {}, true, false, false}, {"umax", {}, 18446744073709551615.0, {}, true, false, false},
        {"true", {}, {}, {}, true, false, false},    {"false", {}, {}, {}, false, false, false},
        {"zero", {}, 0.0, 0, false, false, false},   {"dict", {}, {}, {}, {}, true, false},
        {"list", {}, {}, {}, {}, false, true},       {"numText", "1", {}, {}, {}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(platform::json::string(sample(), c.key), c.string);
        EXPECT_EQ(platform::json::number(sample(), c.key), c.number);
        EXPECT_EQ(platform::json::integer(sample(), c.key), c.integer);
        EXPECT_EQ(platform::json::boolean(sample(), c.key), c.boolean);
        EXPECT_EQ(platform::json::object(sample(), c.key) != nullptr, c.isObject);
        EXPECT_EQ(platform::json::array(sample(), c.key) != nullptr, c.isArray);
        // An explicit null must look the same as a missing key.
        bool present = std::string(c.key) != "null" && std::string(c.key) != "missing";
        EXPECT_EQ(platform::json::find(sample(), c.key) != nullptr, present);
    }
}

TEST(JSONLookup, ReceiversThatAreNotObjectsHaveNoKeys) {
    // The array has an element at index 0, yet the key "0" must not reach it.
    for (const json& receiver : {json(nullptr), json::array({1, 2}), json("text"), json(5)}) {
        SCOPED_TRACE(receiver.dump());
        EXPECT_EQ(platform::json::find(receiver, "0"), nullptr);
        EXPECT_EQ(platform::json::string(receiver, "0"), std::nullopt);
        EXPECT_EQ(platform::json::integer(receiver, "0"), std::nullopt);
        EXPECT_EQ(platform::json::object(receiver, "0"), nullptr);
    }
}

TEST(JSONParse, GarbageGivesNothingAndNeverThrows) {
    // The explicit length 8 keeps a zero byte after the 7 characters of a complete object, which
    // must count as trailing garbage. The 100000 open brackets must be refused without exhausting
    // the stack. Other rows hold invalid UTF-8 or a lone surrogate.
    const std::string cases[] = {
        "",
        " ",
        "{",
        "}",
        "[1,]",
        "{\"a\":1} trailing",
        "nul",
        "\xff\xfe{}",
        "\"\xc3\x28\"",
        "{\"a\":\"\\ud800\"}",
        std::string("{\"a\":1}\0", 8),
        std::string(100000, '['),
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(text.substr(0, 20));
        EXPECT_EQ(platform::json::parse(text), std::nullopt);
        EXPECT_EQ(platform::json::parseObject(text), std::nullopt);
    }
}

TEST(JSONParse, ParseObjectAcceptsOnlyObjects) {
    EXPECT_EQ(platform::json::parse("[1, \"a\"]"), json::array({1, "a"}));
    EXPECT_EQ(platform::json::parseObject("[1]"), std::nullopt);
    EXPECT_EQ(platform::json::parseObject("\"a\""), std::nullopt);
    EXPECT_EQ(platform::json::parseObject(" {\"a\": null} "), json::object({{"a", nullptr}}));
    // Nesting within the limit still parses, and brackets in strings do not count.
    std::string nested = std::string(platform::json::kMaxParseDepth - 1, '[') + "\"[[[[\"" +
                         std::string(platform::json::kMaxParseDepth - 1, ']');
    EXPECT_NE(platform::json::parse("{\"a\":" + nested + "}"), std::nullopt);
}

TEST(JSONDump, IsCompactAndReplacesInvalidUTF8) {
    EXPECT_EQ(platform::json::dump(json::parse(R"({"a": [1, 2.5, "x"]})")), R"({"a":[1,2.5,"x"]})");
    std::string dumped = platform::json::dump(json::object({{"k", "ok\xff"}}));
    // The stray byte becomes U+FFFD, which is EF BF BD in UTF-8.
    EXPECT_EQ(dumped, "{\"k\":\"ok\xEF\xBF\xBD\"}");
}

TEST(JSONData, RoundTripsEveryLengthAndByte) {
    platform::Bytes all;
    for (int i = 0; i < 256; ++i) {
        all.push_back(static_cast<std::uint8_t>(i));
    }
    // Lengths 1, 2 and 3 give base64 with two, one and no padding characters; 256 covers each byte
    // value.
    for (std::size_t length : {0u, 1u, 2u, 3u, 4u, 256u}) {
        platform::Bytes bytes(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(length));
        json value = platform::json::valueFromData(bytes);
        EXPECT_EQ(platform::json::dataFromValue(json::parse(value.dump())), bytes) << length;
    }
    EXPECT_EQ(platform::json::valueFromData(platform::toBytes("ab")), json::object({{"$data", "YWI="}}));
}

TEST(JSONData, RejectsOtherShapesAndBadBase64) {
    // The valid form is an object whose single key $data holds YWI=. These rows lose the wrapper,
    // change the type, add a key, drop or move the padding, insert a space, or append a second
    // encoded piece.
    const json cases[] = {
        json("YWI="),
        json::object({{"$data", 5}}),
        json::object({{"$data", "YWI="}, {"x", 1}}),
        json::object({{"$data", "YWI"}}),
        json::object({{"$data", "YW=I"}}),
        json::object({{"$data", "YW I="}}),
        json::object({{"$data", "YWI=YWI="}}),
    };
    for (const auto& value : cases) {
        EXPECT_EQ(platform::json::dataFromValue(value), std::nullopt) << value.dump();
    }
}

}  // namespace
