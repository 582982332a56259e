// Safe look-ups into JSON received from servers or read from disk.
//
// Models are filled from server dictionaries, where a key may be missing, be
// null, or hold a value of an unexpected type. nlohmann::json throws on type
// errors; these helpers answer "absent" instead, so callers never catch.
// A JSON null counts as absent everywhere.
//
// Thread-safety: every function is pure and may be called from any thread,
// as long as no other thread modifies the value being read.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/foundation/Bytes.h"

namespace platform::json {

// The value under `key`, or nullptr when `object` is not an object, the key is
// absent, or its value is null.
const nlohmann::json* find(const nlohmann::json& object, std::string_view key);

// The value when it is a JSON string; nothing for any other type.
std::optional<std::string> string(const nlohmann::json& object, std::string_view key);

// The value when it is a JSON number of any kind.
std::optional<double> number(const nlohmann::json& object, std::string_view key);

// The value when it is an integer that fits in 64 signed bits, or a floating
// number with no fraction inside that range. 2.5, 1e300 and strings give
// nothing.
std::optional<std::int64_t> integer(const nlohmann::json& object, std::string_view key);

// A flag: a JSON boolean as it is, or a number, true when it is not zero
// (servers send flags both ways). Strings and other types give nothing.
std::optional<bool> boolean(const nlohmann::json& object, std::string_view key);

// The value when it is a JSON object / array, else nullptr.
const nlohmann::json* object(const nlohmann::json& object, std::string_view key);
const nlohmann::json* array(const nlohmann::json& object, std::string_view key);

// The same conversions applied to a value itself (an array element, say).
std::optional<std::int64_t> asInteger(const nlohmann::json& value);
std::optional<bool> asBoolean(const nlohmann::json& value);

// Binary data inside JSON, as the stores keep it: {"$data": "<base64>"}.
// dataFromValue() answers nothing for any other shape or for bad base64.
nlohmann::json valueFromData(std::span<const std::uint8_t> bytes);
std::optional<Bytes> dataFromValue(const nlohmann::json& value);

// Parses `text` as one JSON document. Never throws: malformed text, trailing
// garbage, NUL bytes, invalid UTF-8 or nesting deeper than kMaxParseDepth give nothing
// (deeper documents would exhaust the stack when copied or written out).
inline constexpr int kMaxParseDepth = 512;
std::optional<nlohmann::json> parse(std::string_view text);

// As parse(), but only a document whose top level is an object is accepted.
std::optional<nlohmann::json> parseObject(std::string_view text);

// Compact serialisation. Never throws: invalid UTF-8 inside strings is
// replaced by U+FFFD instead of raising.
std::string dump(const nlohmann::json& value);

}  // namespace platform::json
