/*
 * Reads loosely typed JSON without exceptions and converts between JSON values, text and bytes.
 * The keyed getters share one look-up, find(), and then test the type, with integer() and
 * boolean() handing the found value to asInteger() and asBoolean(). Text goes through a cheap scan
 * for NUL bytes and depth before the real parser sees it, and failures there come back as nothing.
 * The pointer-returning getters point into the caller's value, while the optional-returning ones
 * give copies.
 */
#include "platform/foundation/JSON.h"

#include "platform/foundation/Base64.h"

#include <cmath>
#include <exception>

namespace platform::json {

const nlohmann::json* find(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object()) {
        return nullptr;
    }
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return nullptr;
    }
    // Points into `object`, so it is good only while that value lives and the entry is not changed
    // or removed.
    return &*it;
}

std::optional<std::string> string(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* value = find(object, key);
    if (value == nullptr || !value->is_string()) {
        return std::nullopt;
    }
    return value->get_ref<const std::string&>();
}

std::optional<double> number(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* value = find(object, key);
    if (value == nullptr || !value->is_number()) {
        return std::nullopt;
    }
    return value->get<double>();
}

std::optional<std::int64_t> asInteger(const nlohmann::json& value) {
    // is_number_integer() is also true for unsigned numbers, so these are excluded here and
    // range-checked below; a plain get would wrap a large one to a negative.
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_unsigned()) {
        auto u = value.get<std::uint64_t>();
        // 9223372036854775807 passes; 9223372036854775808 is one too many and gives nothing.
        if (u > static_cast<std::uint64_t>(INT64_MAX)) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(u);
    }
    if (value.is_number_float()) {
        double d = value.get<double>();
        // 2^63 is exactly representable; anything at or above it does not fit.
        if (!std::isfinite(d) || std::trunc(d) != d || d < -9223372036854775808.0 || d >= 9223372036854775808.0) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

std::optional<std::int64_t> integer(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* value = find(object, key);
    return value == nullptr ? std::nullopt : asInteger(*value);
}

std::optional<bool> asBoolean(const nlohmann::json& value) {
    if (value.is_boolean()) {
        return value.get<bool>();
    }
    if (value.is_number()) {
        // 0 and 0.0 read as false; 1, -1 and 0.5 read as true.
        return value.get<double>() != 0.0;
    }
    return std::nullopt;
}

std::optional<bool> boolean(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* value = find(object, key);
    return value == nullptr ? std::nullopt : asBoolean(*value);
}

const nlohmann::json* object(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* value = find(object, key);
    return value != nullptr && value->is_object() ? value : nullptr;
}

const nlohmann::json* array(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* value = find(object, key);
    return value != nullptr && value->is_array() ? value : nullptr;
}

namespace {

// NUL bytes are never valid JSON, but the parser would stop at one and
// accept whatever came before.
bool rejectedBeforeParsing(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) {
        return true;
    }
    // Brackets are counted without recursion, so a very deep text is turned away before a nested
    // value is built from it. Brackets inside strings do not count.
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With a limit of 512, the 512th open bracket is accepted and the 513th rejects the
            // text.
            if (++depth > kMaxParseDepth) {
                return true;
            }
        } else if (c == ']' || c == '}') {
            // Mismatched or surplus closers are not judged here; the parser fails on them.
            --depth;
        }
    }
    return false;
}

}  // namespace

std::optional<nlohmann::json> parse(std::string_view text) {
    if (rejectedBeforeParsing(text)) {
        return std::nullopt;
    }
    try {
        // The last argument turns parse exceptions off, so malformed text yields a discarded
        // value, which is tested next.
        nlohmann::json value = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
        if (value.is_discarded()) {
            return std::nullopt;
        }
        return value;
    } catch (const std::exception&) {
        // Only resource exhaustion can get here; it reads as unparsable.
        return std::nullopt;
    }
}

std::optional<nlohmann::json> parseObject(std::string_view text) {
    auto value = parse(text);
    if (!value || !value->is_object()) {
        return std::nullopt;
    }
    return value;
}

std::string dump(const nlohmann::json& value) {
    try {
        return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    } catch (const std::exception&) {
        // An empty string marks failure, as even null or an empty string serialises to some
        // characters.
        return {};
    }
}

namespace {

constexpr char kDataTag[] = "$data";

}  // namespace

nlohmann::json valueFromData(std::span<const std::uint8_t> bytes) {
    return nlohmann::json::object({{kDataTag, base64Encode(bytes)}});
}

std::optional<Bytes> dataFromValue(const nlohmann::json& value) {
    // The tag must be the sole key, so an ordinary dictionary that happens to contain it among
    // others is not taken for data. {"$data": "AQI="} gives the bytes 1 and 2.
    if (!value.is_object() || value.size() != 1) {
        return std::nullopt;
    }
    auto text = string(value, kDataTag);
    return text ? base64Decode(*text) : std::nullopt;
}

}  // namespace platform::json
