/*
 * Reads one input twice, as any JSON value and as an object, and compares the two answers. An
 * accepted value is then written, read back and compared, and the typed look-ups run over it.
 * Their results are dropped, since what counts there is that nothing crashes or throws.
 */
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzScratch.h"
#include "fuzz/FuzzTargets.h"
#include "platform/foundation/JSON.h"

namespace trqfuzz {
namespace {

// Every look-up of the reader on every key of `object`.
void lookUpEveryKey(const nlohmann::json& object) {
    for (const auto& [key, element] : object.items()) {
        platform::json::find(object, key);
        platform::json::string(object, key);
        platform::json::number(object, key);
        platform::json::integer(object, key);
        platform::json::boolean(object, key);
        platform::json::object(object, key);
        platform::json::array(object, key);
        platform::json::asInteger(element);
        platform::json::asBoolean(element);
        platform::json::dataFromValue(element);
    }
}

}  // namespace

void fuzzJSON(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = asText(data, size);
    const auto value = platform::json::parse(text);
    const auto object = platform::json::parseObject(text);
    // Text that does not parse must fail both ways, while [1] parses but must give no object.
    require(object.has_value() == (value && value->is_object()), "an object document reads as an object");
    if (!value) {
        return;
    }
    // What the reader accepted writes out and reads back as the same value.
    const std::string written = platform::json::dump(*value);
    const auto reread = platform::json::parse(written);
    require(reread.has_value(), "a written document reads back");
    require(*reread == *value, "a written document reads back unchanged");
    platform::json::dataFromValue(*value);
    if (value->is_object()) {
        lookUpEveryKey(*value);
    }
    if (value->is_array()) {
        for (const auto& element : *value) {
            platform::json::asInteger(element);
            platform::json::asBoolean(element);
            // Elements need not be objects. For [[5], 7], items() gives the inner array's element
            // the key "0" and the 7 an empty key, so the look-ups also meet holders that are not
            // objects.
            lookUpEveryKey(element);
        }
    }
}

}  // namespace trqfuzz
