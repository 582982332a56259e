/*
 * Turns objects into tagged JSON and back. On the way out, encodedObject() gives each object a
 * fresh Coder, lets it write its fields, and wraps the result with its class name; nested objects
 * repeat this, and archive() adds the document header and serialises. On the way back, topValue()
 * checks the header and extracts the top value, and objectValues() or arrayElements() check the
 * tags before a read-only Coder is placed over the values. The tags keep data, raw JSON, arrays
 * and non-finite doubles distinguishable, so an encoder and its decoder must change together.
 */
#include "platform/foundation/KeyedArchiver.h"

#include <cmath>
#include <limits>

#include "platform/foundation/JSON.h"

namespace platform {

namespace {

constexpr char kArchiverKey[] = "$archiver";
constexpr char kArchiverName[] = "TRQKeyedArchiver";
constexpr char kVersionKey[] = "$version";
// Written into the header and compared for equality when reading, so raising it makes archives
// with the earlier number read as nothing.
constexpr std::int64_t kVersion = 1;
constexpr char kTopKey[] = "$top";
constexpr char kClassKey[] = "$class";
constexpr char kValuesKey[] = "$values";
constexpr char kArrayKey[] = "$array";
constexpr char kJSONKey[] = "$json";
// JSON has no NaN or infinities; they are written as tagged names.
constexpr char kDoubleKey[] = "$double";

// The single entry of a one-key tagged object, else nullptr.
const nlohmann::json* tagged(const nlohmann::json& value, const char* tag) {
    // Requiring one key keeps an object with further entries from passing as a tagged value. A
    // null behind the tag also gives nullptr, because json::find() treats null as absent.
    if (!value.is_object() || value.size() != 1) {
        return nullptr;
    }
    return json::find(value, tag);
}

}  // namespace

// Pointing `values_` at the coder's own `encoded_` is what marks it as an encoding coder. A copied
// or moved coder would point into the other object, which is why copying is deleted.
Coder::Coder() : encoded_(nlohmann::json::object()), values_(&encoded_) {}

void Coder::encodeValue(std::string_view key, nlohmann::json value) {
    // Only encoding coders own their values; a decoding coder has no use
    // for writes and keeps its source untouched.
    if (values_ == &encoded_) {
        encoded_[std::string(key)] = std::move(value);
    }
}

void Coder::encode(std::string_view key, std::string_view value) { encodeValue(key, std::string(value)); }

void Coder::encode(std::string_view key, double value) {
    if (std::isfinite(value)) {
        encodeValue(key, value);
    } else {
        const char* name = std::isnan(value) ? "nan" : (value > 0 ? "inf" : "-inf");
        // Minus infinity, for instance, is stored as {"$double": "-inf"}, which decodeDouble()
        // turns back into the number.
        encodeValue(key, nlohmann::json::object({{kDoubleKey, name}}));
    }
}

void Coder::encode(std::string_view key, bool value) { encodeValue(key, value); }

void Coder::encode(std::string_view key, const Bytes& value) { encodeValue(key, json::valueFromData(value)); }

// The nested object is encoded in its own Coder, so its keys cannot collide with those of the
// enclosing object.
void Coder::encode(std::string_view key, const Archivable& value) { encodeValue(key, encodedObject(value)); }

void Coder::encodeJSON(std::string_view key, const nlohmann::json& value) {
    // The wrapper lets decodeJSON() tell a raw JSON value from other encoded values, even if its
    // contents resemble one of the tagged forms.
    encodeValue(key, nlohmann::json::object({{kJSONKey, value}}));
}

void Coder::encodeDataArray(std::string_view key, const std::vector<Bytes>& items) {
    nlohmann::json array = nlohmann::json::array();
    for (const auto& item : items) {
        array.push_back(json::valueFromData(item));
    }
    encodeValue(key, nlohmann::json::object({{kArrayKey, std::move(array)}}));
}

const nlohmann::json* Coder::find(std::string_view key) const { return json::find(*values_, key); }

bool Coder::containsValue(std::string_view key) const { return find(key) != nullptr; }

std::optional<std::string> Coder::decodeString(std::string_view key) const { return json::string(*values_, key); }

std::optional<std::int64_t> Coder::decodeInteger(std::string_view key) const { return json::integer(*values_, key); }

std::optional<double> Coder::decodeDouble(std::string_view key) const {
    const nlohmann::json* value = find(key);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (value->is_number()) {
        return value->get<double>();
    }
    // Not a plain number, so the value can still be one of the three tagged names; another name or
    // shape falls through to nothing.
    const nlohmann::json* name = tagged(*value, kDoubleKey);
    if (name != nullptr && name->is_string()) {
        const auto& text = name->get_ref<const std::string&>();
        if (text == "nan")
            return std::numeric_limits<double>::quiet_NaN();
        if (text == "inf")
            return std::numeric_limits<double>::infinity();
        if (text == "-inf")
            return -std::numeric_limits<double>::infinity();
    }
    return std::nullopt;
}

std::optional<bool> Coder::decodeBool(std::string_view key) const { return json::boolean(*values_, key); }

std::optional<Bytes> Coder::decodeData(std::string_view key) const {
    const nlohmann::json* value = find(key);
    return value ? json::dataFromValue(*value) : std::nullopt;
}

std::optional<nlohmann::json> Coder::decodeJSON(std::string_view key) const {
    const nlohmann::json* value = find(key);
    const nlohmann::json* inner = value ? tagged(*value, kJSONKey) : nullptr;
    return inner ? std::optional<nlohmann::json>(*inner) : std::nullopt;
}

std::optional<std::vector<Bytes>> Coder::decodeDataArray(std::string_view key) const {
    const nlohmann::json* value = find(key);
    const nlohmann::json* elements = value ? arrayElements(*value) : nullptr;
    if (elements == nullptr) {
        return std::nullopt;
    }
    std::vector<Bytes> items;
    items.reserve(elements->size());
    for (const auto& element : *elements) {
        auto bytes = json::dataFromValue(element);
        // One bad element voids the whole array, so a caller never receives a silently shortened
        // list. An empty array is valid and gives an empty vector.
        if (!bytes) {
            return std::nullopt;
        }
        items.push_back(std::move(*bytes));
    }
    return items;
}

nlohmann::json Coder::encodedObject(const Archivable& object) {
    Coder coder;
    object.encodeWithCoder(coder);
    // `coder` is local and finished with, so its values can be moved out instead of copied.
    return nlohmann::json::object({{kClassKey, object.className()}, {kValuesKey, std::move(coder.encoded_)}});
}

const nlohmann::json* Coder::objectValues(const nlohmann::json& value, std::string_view className) {
    // Exactly the class and values keys are expected; an object with an extra or missing key is
    // not treated as an archived object.
    if (!value.is_object() || value.size() != 2) {
        return nullptr;
    }
    auto name = json::string(value, kClassKey);
    const nlohmann::json* values = json::object(value, kValuesKey);
    // The stored name must equal the requested one exactly; a derived class's archive is not
    // accepted under its base's name.
    if (!name || *name != className || values == nullptr) {
        return nullptr;
    }
    return values;
}

const nlohmann::json* Coder::arrayElements(const nlohmann::json& value) {
    const nlohmann::json* elements = tagged(value, kArrayKey);
    return elements != nullptr && elements->is_array() ? elements : nullptr;
}

Bytes KeyedArchiver::archive(const nlohmann::json& top) {
    // The header objects count towards json::kMaxParseDepth on reading. For archivedJSON() the
    // document and the "$json" wrapper use two of the 512 levels, leaving 510 for the value.
    nlohmann::json document =
        nlohmann::json::object({{kArchiverKey, kArchiverName}, {kVersionKey, kVersion}, {kTopKey, top}});
    return toBytes(json::dump(document));
}

Bytes KeyedArchiver::archivedData(const Archivable& object) { return archive(Coder::encodedObject(object)); }

Bytes KeyedArchiver::archivedJSON(const nlohmann::json& value) {
    return archive(nlohmann::json::object({{kJSONKey, value}}));
}

std::optional<nlohmann::json> KeyedUnarchiver::topValue(const Bytes& data) {
    auto document = json::parseObject(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    // A missing or mistyped header field decodes as nullopt, which compares unequal to the
    // expected value, so one comparison covers absence and mismatch.
    if (!document || json::string(*document, kArchiverKey) != kArchiverName ||
        json::integer(*document, kVersionKey) != kVersion) {
        return std::nullopt;
    }
    const nlohmann::json* top = json::find(*document, kTopKey);
    if (top == nullptr) {
        return std::nullopt;
    }
    // `document` is local, so the top value is moved out rather than copied; `top` only served to
    // reject an absent or null entry.
    return std::move((*document)[kTopKey]);
}

std::optional<nlohmann::json> KeyedUnarchiver::unarchivedJSON(const Bytes& data) {
    auto top = topValue(data);
    const nlohmann::json* inner = top ? tagged(*top, kJSONKey) : nullptr;
    // `inner` points into the local `top`, so it has to be copied before returning.
    return inner ? std::optional<nlohmann::json>(*inner) : std::nullopt;
}

}  // namespace platform
