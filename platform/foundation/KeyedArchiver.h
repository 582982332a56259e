// Keyed archiving: objects write their fields under keys into a Coder and
// are read back from one, for the small records the library keeps on disk
// (wallets, cards, settings, crash records) in the object store and in user
// defaults.
//
// An archive is UTF-8 JSON: {"$archiver": "TRQKeyedArchiver", "$version": 1,
// "$top": <value>}, where an object is {"$class": <name>, "$values": {...}}.
// Decoding names the class it expects and every decode names the value type
// it expects, so damaged bytes, a different class or a value of another type
// read as nothing: the unarchiver never throws and never makes an object of
// a class nobody asked for.
//
// An archivable class T derives from Archivable and provides
//   static constexpr std::string_view kClassName;   // equal to className()
//   static std::shared_ptr<T> initWithCoder(const Coder&);  // nullptr: unusable
//
// Thread-safety: Coder objects are used by one thread at a time; the
// archiver and unarchiver functions may be called from any thread.
#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/Bytes.h"

namespace platform {

class Coder;

class Archivable {
public:
    virtual ~Archivable() = default;
    // The class tag written into the archive.
    virtual std::string className() const = 0;
    // Writes every field worth keeping into `coder`.
    virtual void encodeWithCoder(Coder& coder) const = 0;
};

class Coder {
public:
    // An empty coder to encode into.
    Coder();
    Coder(const Coder&) = delete;
    Coder& operator=(const Coder&) = delete;

    // Encoding: each stores `value` under `key`, replacing an earlier one.
    void encode(std::string_view key, std::string_view value);
    void encode(std::string_view key, const char* value) { encode(key, std::string_view(value)); }
    void encode(std::string_view key, const std::string& value) { encode(key, std::string_view(value)); }
    template <std::integral I>
    requires(!std::same_as<I, bool>) void encode(std::string_view key, I value) {
        if constexpr (std::is_signed_v<I>) {
            encodeValue(key, nlohmann::json(static_cast<std::int64_t>(value)));
        } else {
            encodeValue(key, nlohmann::json(static_cast<std::uint64_t>(value)));
        }
    }
    void encode(std::string_view key, double value);  // NaN and infinities kept
    void encode(std::string_view key, bool value);
    void encode(std::string_view key, const Bytes& value);
    void encode(std::string_view key, const Archivable& value);
    // Absent values write nothing, so they decode as absent.
    template <class T>
    void encode(std::string_view key, const std::shared_ptr<T>& value) {
        static_assert(std::is_base_of_v<Archivable, T>, "only archivable objects are encoded by pointer");
        if (value) {
            encode(key, static_cast<const Archivable&>(*value));
        }
    }
    template <class T>
    void encode(std::string_view key, const std::optional<T>& value) {
        if (value) {
            encode(key, *value);
        }
    }
    // A JSON value as it is (dictionaries of plain values).
    void encodeJSON(std::string_view key, const nlohmann::json& value);
    // An array of objects; null elements are left out.
    template <class T>
    void encodeObjects(std::string_view key, const std::vector<std::shared_ptr<T>>& objects) {
        encodeValue(key, encodedObjects(objects));
    }
    // An array (or set) of data items.
    void encodeDataArray(std::string_view key, const std::vector<Bytes>& items);

    // Decoding: each answers the value under `key` when it was encoded as
    // the asked type, otherwise nothing.
    bool containsValue(std::string_view key) const;
    std::optional<std::string> decodeString(std::string_view key) const;
    // Integers that fit in 64 signed bits (also whole doubles).
    std::optional<std::int64_t> decodeInteger(std::string_view key) const;
    // Any number.
    std::optional<double> decodeDouble(std::string_view key) const;
    // A boolean, or a number read as "not zero".
    std::optional<bool> decodeBool(std::string_view key) const;
    std::optional<Bytes> decodeData(std::string_view key) const;
    // Only values written with encodeJSON().
    std::optional<nlohmann::json> decodeJSON(std::string_view key) const;
    // Only arrays whose every element is data.
    std::optional<std::vector<Bytes>> decodeDataArray(std::string_view key) const;
    // A nested object of class T; nullptr when absent, of another class or
    // unusable.
    template <class T>
    std::shared_ptr<T> decodeObject(std::string_view key) const {
        const nlohmann::json* value = find(key);
        return value ? decodedObject<T>(*value) : nullptr;
    }
    // An array of objects of class T; nothing when any element is not one.
    template <class T>
    std::optional<std::vector<std::shared_ptr<T>>> decodeObjects(std::string_view key) const {
        const nlohmann::json* value = find(key);
        return value ? decodedObjects<T>(*value) : std::nullopt;
    }

    // The archive value of `object`: {"$class": ..., "$values": {...}}.
    static nlohmann::json encodedObject(const Archivable& object);

    // The archive value of an array of objects: {"$array": [...]}.
    template <class T>
    static nlohmann::json encodedObjects(const std::vector<std::shared_ptr<T>>& objects) {
        static_assert(std::is_base_of_v<Archivable, T>, "only archivable objects are encoded");
        nlohmann::json array = nlohmann::json::array();
        for (const auto& object : objects) {
            if (object) {
                array.push_back(encodedObject(*object));
            }
        }
        return nlohmann::json::object({{"$array", std::move(array)}});
    }

    // `value` decoded as an object of class T, or nullptr.
    template <class T>
    static std::shared_ptr<T> decodedObject(const nlohmann::json& value) {
        const nlohmann::json* values = objectValues(value, T::kClassName);
        if (values == nullptr) {
            return nullptr;
        }
        Coder coder(values);
        return T::initWithCoder(coder);
    }

    // `value` decoded as {"$array": [objects of class T]}, or nothing.
    template <class T>
    static std::optional<std::vector<std::shared_ptr<T>>> decodedObjects(const nlohmann::json& value) {
        const nlohmann::json* elements = arrayElements(value);
        if (elements == nullptr) {
            return std::nullopt;
        }
        std::vector<std::shared_ptr<T>> objects;
        objects.reserve(elements->size());
        for (const auto& element : *elements) {
            auto object = decodedObject<T>(element);
            if (!object) {
                return std::nullopt;
            }
            objects.push_back(std::move(object));
        }
        return objects;
    }

    // What has been encoded so far, as the archive's "$values" object.
    const nlohmann::json& values() const { return *values_; }

private:
    // A decoding coder over `values`, which must outlive it.
    explicit Coder(const nlohmann::json* values) : values_(values) {}

    void encodeValue(std::string_view key, nlohmann::json value);
    const nlohmann::json* find(std::string_view key) const;
    // The "$values" of an object archive value tagged `className`, else nullptr.
    static const nlohmann::json* objectValues(const nlohmann::json& value, std::string_view className);
    // The elements of an "$array" archive value, else nullptr.
    static const nlohmann::json* arrayElements(const nlohmann::json& value);

    nlohmann::json encoded_;
    const nlohmann::json* values_;
};

class KeyedArchiver {
public:
    KeyedArchiver() = delete;

    // The archive of `object` and everything it encodes.
    static Bytes archivedData(const Archivable& object);
    // The archive of an array of objects; null elements are left out.
    template <class T>
    static Bytes archivedData(const std::vector<std::shared_ptr<T>>& objects) {
        return archive(Coder::encodedObjects(objects));
    }
    // The archive of a plain JSON value (a dictionary of settings, say).
    static Bytes archivedJSON(const nlohmann::json& value);

private:
    static Bytes archive(const nlohmann::json& top);
};

class KeyedUnarchiver {
public:
    KeyedUnarchiver() = delete;

    // The object of class T archived in `data`; nullptr when `data` is not
    // an archive, holds another class or T cannot use what it holds.
    template <class T>
    static std::shared_ptr<T> unarchivedObject(const Bytes& data) {
        try {
            auto top = topValue(data);
            return top ? Coder::decodedObject<T>(*top) : nullptr;
        } catch (const nlohmann::json::exception&) {
            // A class reading a decoded JSON value carelessly; still damage.
            return nullptr;
        }
    }

    // The array of objects of class T archived in `data`, or nothing.
    template <class T>
    static std::optional<std::vector<std::shared_ptr<T>>> unarchivedObjects(const Bytes& data) {
        try {
            auto top = topValue(data);
            return top ? Coder::decodedObjects<T>(*top) : std::nullopt;
        } catch (const nlohmann::json::exception&) {
            return std::nullopt;
        }
    }

    // The JSON value archived with archivedJSON(), or nothing.
    static std::optional<nlohmann::json> unarchivedJSON(const Bytes& data);

private:
    static std::optional<nlohmann::json> topValue(const Bytes& data);
};

}  // namespace platform
