// The base of the express models, and the one fill and the one write routine
// that every express model, wallet request and wallet reply uses.
//
// A class keeps its key list as data: a table of keys, each with how a JSON
// value sets its field and how the field is written back. fill() walks the
// table over a dictionary: a missing key and a JSON null are the same
// absence, which either clears the field (models: a flag becomes false) or
// leaves it untouched (replies). write() gives one of the two dictionary
// forms of the express layer:
//   - full: an entry for every key of the list, null where a field has no
//     value;
//   - sparse: an entry only for each field that has a value (a string that
//     is absent or empty has none; a flag always has one).
// Nested models are written as their own dictionaries.
//
// Values of an unexpected JSON type never stop a fill: a string field takes
// a number or a flag as its JSON text and drops lists and objects; a flag
// takes a boolean or a number (true when not zero); a nested model handed a
// value that is not an object stays empty.
//
// Thread safety: the routines are pure; a model is used by one thread at a
// time unless its own header says otherwise.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"
#include "platform/foundation/JSON.h"

enum class TRQRPDDictionaryForm : std::int32_t {
    Full = 0,
    Sparse = 1,
};

// What a missing or null value does to its field during a fill.
enum class TRQRPDAbsentValue : std::int32_t {
    Clears = 0,  // the model base's rule
    Skips = 1,   // the reply base's rule
};

template <class M>
struct TRQRPDModelKey {
    std::string key;
    // Sets the field; `value` is nullptr when the key is missing or null.
    std::function<void(M& model, const nlohmann::json* value)> read;
    // The field's JSON value; nothing when the field has no value.
    std::function<std::optional<nlohmann::json>(const M& model)> write;
};

template <class M>
using TRQRPDKeyTable = std::vector<TRQRPDModelKey<M>>;

namespace trqrpdmodel {

// Whether a written value counts as a value: not null and not the empty string.
inline bool hasValue(const nlohmann::json& value) {
    return !value.is_null() && !(value.is_string() && value.get_ref<const std::string&>().empty());
}

inline bool hasValue(const std::optional<std::string>& value) { return value && !value->empty(); }

// The value when it has one; nothing for an absent or empty string.
inline std::optional<std::string> nonEmpty(const std::optional<std::string>& value) {
    return hasValue(value) ? value : std::nullopt;
}

// A string field's value: a string as it is, a number or a flag as its JSON
// text; nothing for null, lists and objects.
inline std::optional<std::string> stringValue(const nlohmann::json* value) {
    if (value == nullptr || value->is_null() || value->is_array() || value->is_object()) {
        return std::nullopt;
    }
    if (value->is_string()) {
        return value->get<std::string>();
    }
    return value->dump();
}

// A flag: a boolean, or a number that is true when not zero; false otherwise.
inline bool flagValue(const nlohmann::json* value) {
    return value != nullptr && platform::json::asBoolean(*value).value_or(false);
}

// The dictionary a nested model is filled from: the value when it is an
// object, an empty object otherwise.
inline const nlohmann::json& dictionaryValue(const nlohmann::json* value) {
    static const nlohmann::json kEmpty = nlohmann::json::object();
    return value != nullptr && value->is_object() ? *value : kEmpty;
}

// A nested model's dictionary; nothing when there is no model or its form is
// nothing (a pairing block without a user id).
template <class N>
std::optional<nlohmann::json> modelDictionary(const std::shared_ptr<N>& model) {
    if (!model) {
        return std::nullopt;
    }
    nlohmann::json dictionary = model->dictionaryRepresentation();
    if (dictionary.is_null()) {
        return std::nullopt;
    }
    return dictionary;
}

// Every dictionary of a list of models, in order.
template <class N>
nlohmann::json modelDictionaries(const std::vector<std::shared_ptr<N>>& models) {
    nlohmann::json array = nlohmann::json::array();
    for (const auto& model : models) {
        if (auto dictionary = modelDictionary(model)) {
            array.push_back(std::move(*dictionary));
        }
    }
    return array;
}

// A new model of class N for every element of a list, in order; nothing when
// the value is not a list.
template <class N>
std::optional<std::vector<std::shared_ptr<N>>> modelList(const nlohmann::json* value) {
    if (value == nullptr || !value->is_array()) {
        return std::nullopt;
    }
    std::vector<std::shared_ptr<N>> models;
    models.reserve(value->size());
    for (const auto& element : *value) {
        models.push_back(N::initWithDictionary(dictionaryValue(&element)));
    }
    return models;
}

// Runs the table over `dictionary` (which need not be an object), in order.
template <class M>
void fill(M& model, const nlohmann::json& dictionary, const TRQRPDKeyTable<M>& table,
          TRQRPDAbsentValue absent = TRQRPDAbsentValue::Clears) {
    for (const auto& entry : table) {
        const nlohmann::json* value = TRQRPDUtils::objectOrNilForKey(entry.key, dictionary);
        if (value != nullptr || absent == TRQRPDAbsentValue::Clears) {
            entry.read(model, value);
        }
    }
}

// The model's dictionary over the table in the given form.
template <class M>
nlohmann::json write(const M& model, const TRQRPDKeyTable<M>& table, TRQRPDDictionaryForm form) {
    nlohmann::json dictionary = nlohmann::json::object();
    for (const auto& entry : table) {
        std::optional<nlohmann::json> value = entry.write(model);
        if (value && (form == TRQRPDDictionaryForm::Full || hasValue(*value))) {
            dictionary[entry.key] = std::move(*value);
        } else if (form == TRQRPDDictionaryForm::Full) {
            dictionary[entry.key] = nullptr;
        }
    }
    return dictionary;
}

// A new model of class M (default-constructed) filled over M::keyTable().
template <class M>
std::shared_ptr<M> filled(const nlohmann::json& dictionary, TRQRPDAbsentValue absent = TRQRPDAbsentValue::Clears) {
    auto model = std::make_shared<M>();
    fill(*model, dictionary, M::keyTable(), absent);
    return model;
}

// The table's keys in order: the class's key list.
template <class M>
std::vector<std::string> keys(const TRQRPDKeyTable<M>& table) {
    std::vector<std::string> list;
    list.reserve(table.size());
    for (const auto& entry : table) {
        list.push_back(entry.key);
    }
    return list;
}

// Sets `key` to `value` when it has a value (hasValue), removes it otherwise.
inline void setOrRemove(nlohmann::json& dictionary, const std::string& key, std::optional<nlohmann::json> value) {
    if (value && hasValue(*value)) {
        dictionary[key] = std::move(*value);
    } else {
        dictionary.erase(key);
    }
}

inline void setOrRemove(nlohmann::json& dictionary, const std::string& key, const std::optional<std::string>& value) {
    setOrRemove(dictionary, key, value ? std::optional<nlohmann::json>(*value) : std::nullopt);
}

// --- Keys bound to public fields

template <class M>
TRQRPDModelKey<M> text(std::string key, std::optional<std::string> M::*field) {
    return {std::move(key), [field](M& model, const nlohmann::json* value) { model.*field = stringValue(value); },
            [field](const M& model) -> std::optional<nlohmann::json> {
                if (!(model.*field)) {
                    return std::nullopt;
                }
                return nlohmann::json(*(model.*field));
            }};
}

template <class M>
TRQRPDModelKey<M> flag(std::string key, bool M::*field) {
    return {std::move(key), [field](M& model, const nlohmann::json* value) { model.*field = flagValue(value); },
            [field](const M& model) -> std::optional<nlohmann::json> { return nlohmann::json(model.*field); }};
}

// A field holding any JSON value as sent (null: none).
template <class M>
TRQRPDModelKey<M> value(std::string key, nlohmann::json M::*field) {
    return {
        std::move(key),
        [field](M& model, const nlohmann::json* value) { model.*field = value != nullptr ? *value : nlohmann::json(); },
        [field](const M& model) -> std::optional<nlohmann::json> {
            if ((model.*field).is_null()) {
                return std::nullopt;
            }
            return model.*field;
        }};
}

// A nested model of class N, which answers initWithDictionary() and
// dictionaryRepresentation(): present values build a new one, absent ones
// leave none.
template <class M, class N>
TRQRPDModelKey<M> model(std::string key, std::shared_ptr<N> M::*field) {
    return {std::move(key),
            [field](M& model, const nlohmann::json* value) {
                model.*field = value != nullptr ? N::initWithDictionary(dictionaryValue(value)) : nullptr;
            },
            [field](const M& model) { return modelDictionary(model.*field); }};
}

// A nested model that is always there: absent or non-object values give an
// empty one.
template <class M, class N>
TRQRPDModelKey<M> alwaysModel(std::string key, std::shared_ptr<N> M::*field) {
    return {std::move(key),
            [field](M& model, const nlohmann::json* value) {
                model.*field = N::initWithDictionary(dictionaryValue(value));
            },
            [field](const M& model) { return modelDictionary(model.*field); }};
}

// A whole number as sent (a fraction or a text gives none).
template <class M>
TRQRPDModelKey<M> integer(std::string key, std::optional<std::int64_t> M::*field) {
    return {std::move(key),
            [field](M& model, const nlohmann::json* value) {
                model.*field = value != nullptr ? platform::json::asInteger(*value) : std::nullopt;
            },
            [field](const M& model) -> std::optional<nlohmann::json> {
                if (!(model.*field)) {
                    return std::nullopt;
                }
                return nlohmann::json(*(model.*field));
            }};
}

// A flag that may be absent: a boolean, or a number (true when not zero).
template <class M>
TRQRPDModelKey<M> optionalFlag(std::string key, std::optional<bool> M::*field) {
    return {std::move(key),
            [field](M& model, const nlohmann::json* value) {
                model.*field = value != nullptr ? platform::json::asBoolean(*value) : std::nullopt;
            },
            [field](const M& model) -> std::optional<nlohmann::json> {
                if (!(model.*field)) {
                    return std::nullopt;
                }
                return nlohmann::json(*(model.*field));
            }};
}

// A list of nested models of class N; a value that is not a list gives none.
template <class M, class N>
TRQRPDModelKey<M> models(std::string key, std::optional<std::vector<std::shared_ptr<N>>> M::*field) {
    return {std::move(key), [field](M& model, const nlohmann::json* value) { model.*field = modelList<N>(value); },
            [field](const M& model) -> std::optional<nlohmann::json> {
                if (!(model.*field)) {
                    return std::nullopt;
                }
                return modelDictionaries(*(model.*field));
            }};
}

// A nested model held behind a getter and a setter that takes a dictionary
// (null: nothing), as the setters with their own rules do.
template <class M, class N>
TRQRPDModelKey<M> property(std::string key, const std::shared_ptr<N>& (M::*getter)() const,
                           void (M::*setter)(const nlohmann::json&)) {
    return {std::move(key),
            [setter](M& model, const nlohmann::json* value) {
                (model.*setter)(value != nullptr ? *value : nlohmann::json());
            },
            [getter](const M& model) { return modelDictionary((model.*getter)()); }};
}

// The rules of the setters that take a model, a dictionary or nothing: a
// model is kept as it is (not copied), nothing gives a new empty one, and a
// dictionary a new one filled from it (anything else: an empty one).
template <class N>
std::shared_ptr<N> keptOrEmpty(std::shared_ptr<N> model) {
    return model ? std::move(model) : N::initWithDictionary(nlohmann::json::object());
}

template <class N>
std::shared_ptr<N> filledFrom(const nlohmann::json& value) {
    return N::initWithDictionary(dictionaryValue(&value));
}

}  // namespace trqrpdmodel

class TRQRPDModel {
public:
    virtual ~TRQRPDModel() = default;

    // The class's key list; empty in the base.
    virtual std::vector<std::string> getArraysOfKeys() const { return {}; }
    // The class's dictionary form; an empty dictionary in the base.
    virtual nlohmann::json dictionaryRepresentation() const { return nlohmann::json::object(); }

protected:
    TRQRPDModel() = default;
    TRQRPDModel(const TRQRPDModel&) = default;
    TRQRPDModel& operator=(const TRQRPDModel&) = default;
};
