// The configuration records keep their key lists as data: one table of rules
// per record, each a JSON key and what its value does to the record. One fill
// routine walks a table, so a JSON null and a missing key are treated alike
// (the rule is not run) and a value of the wrong type is dropped by the rule.
//
// Thread safety: pure functions; the record being filled must not be shared
// with other threads yet.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/JSON.h"

template <class Record>
struct TRQRPDKeyRule {
    const char* key;
    // Called only with a value that is present and not null.
    void (*apply)(Record& record, const nlohmann::json& value);
};

// Runs every rule of `rules`, in table order, whose key `dictionary` holds
// with a non-null value. A `dictionary` that is not an object runs none.
template <class Record>
void trqrpdFill(Record& record, const nlohmann::json& dictionary, std::span<const TRQRPDKeyRule<Record>> rules) {
    for (const auto& rule : rules) {
        if (const nlohmann::json* value = platform::json::find(dictionary, rule.key)) {
            rule.apply(record, *value);
        }
    }
}

namespace trqrpd {

// Value conversions shared by the rules; each answers nothing for another type.
inline std::optional<std::string> stringValue(const nlohmann::json& value) {
    if (value.is_string()) {
        return value.get<std::string>();
    }
    return std::nullopt;
}

// A JSON boolean, or a number (true when not zero): servers send flags both ways.
inline std::optional<bool> boolValue(const nlohmann::json& value) { return platform::json::asBoolean(value); }

// The string elements of an array, in order; other elements are skipped.
inline std::vector<std::string> stringElements(const nlohmann::json& value) {
    std::vector<std::string> strings;
    if (value.is_array()) {
        for (const auto& element : value) {
            if (element.is_string()) {
                strings.push_back(element.get<std::string>());
            }
        }
    }
    return strings;
}

// A JSON null for an absent value, as a record's dictionary form writes it.
template <class T>
nlohmann::json valueOrNull(const std::optional<T>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

}  // namespace trqrpd
