/*
 * Keeps settings as one JSON object in memory and mirrors it to a file. load() fills values_ from
 * disk, the getters copy out of it under mutex_, and the setters funnel into setObject, which
 * changes values_ and calls store(). dirty_ remembers a failed write, so synchronize() knows
 * whether to write again. standard() adds a shared instance that follows the sandbox root by
 * comparing generation numbers.
 */
#include "platform/foundation/UserDefaults.h"

#include <cmath>

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/Sandbox.h"

namespace platform {

namespace {

std::filesystem::path standardFile() { return Sandbox::preferences() / "standard.json"; }

}  // namespace

UserDefaults& UserDefaults::standard() {
    static UserDefaults* instance = [] {
        // Read before the path is worked out: if the root changes in between, the older number is
        // recorded and followSandbox() loads again instead of staying with an outdated file.
        std::uint64_t generation = Sandbox::generation();
        // Never destroyed, so callers on other threads can use it at exit.
        auto* defaults = new UserDefaults(standardFile());
        defaults->sandboxGeneration_ = generation;
        return defaults;
    }();
    instance->followSandbox();
    return *instance;
}

void UserDefaults::followSandbox() {
    std::uint64_t generation = Sandbox::generation();
    std::lock_guard lock(mutex_);
    if (generation == sandboxGeneration_) {
        return;
    }
    sandboxGeneration_ = generation;
    // Changed together with the generation and the values under one lock, so no reader sees the
    // new path with the old root's values.
    file_ = standardFile();
    load();
}

UserDefaults::UserDefaults(std::filesystem::path file) : file_(std::move(file)) {
    std::lock_guard lock(mutex_);
    load();
}

std::filesystem::path UserDefaults::file() const {
    std::lock_guard lock(mutex_);
    return file_;
}

void UserDefaults::load() {
    // Memory counts as saved after a load, even of a missing file, so synchronize() then writes
    // nothing and answers true.
    dirty_ = false;
    auto bytes = readFile(file_);
    std::optional<nlohmann::json> parsed;
    if (bytes) {
        parsed = json::parseObject(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    }
    values_ = parsed ? std::move(*parsed) : nlohmann::json::object();
}

void UserDefaults::store() { dirty_ = !writeFileAtomically(file_, json::dump(values_)); }

// The pointer leads into values_, so it is good just while mutex_ is held and values_ is
// unchanged; callers copy what they need before unlocking.
const nlohmann::json* UserDefaults::value(std::string_view key) const { return json::find(values_, key); }

std::optional<nlohmann::json> UserDefaults::object(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const nlohmann::json* found = value(key);
    return found ? std::optional<nlohmann::json>(*found) : std::nullopt;
}

std::optional<std::string> UserDefaults::string(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return json::string(values_, key);
}

bool UserDefaults::boolean(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return json::boolean(values_, key).value_or(false);
}

std::int64_t UserDefaults::integer(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const nlohmann::json* found = value(key);
    if (found == nullptr) {
        return 0;
    }
    if (found->is_boolean()) {
        return found->get<bool>() ? 1 : 0;
    }
    if (found->is_number_float()) {
        // 3.9 becomes 3.0 and -3.9 becomes -3.0 before the conversion; a result that asInteger
        // refuses gives 0.
        double truncated = std::trunc(found->get<double>());
        return json::asInteger(nlohmann::json(truncated)).value_or(0);
    }
    return json::asInteger(*found).value_or(0);
}

std::optional<Bytes> UserDefaults::data(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const nlohmann::json* found = value(key);
    return found ? json::dataFromValue(*found) : std::nullopt;
}

std::optional<std::vector<Bytes>> UserDefaults::dataArray(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const nlohmann::json* found = value(key);
    if (found == nullptr || !found->is_array()) {
        return std::nullopt;
    }
    std::vector<Bytes> items;
    for (const auto& element : *found) {
        if (auto bytes = json::dataFromValue(element)) {
            items.push_back(std::move(*bytes));
        }
    }
    return items;
}

void UserDefaults::setObject(std::string_view key, nlohmann::json value) {
    std::lock_guard lock(mutex_);
    // A null erases the key instead of being stored, and the file is written even if the key was
    // absent.
    if (value.is_null()) {
        values_.erase(std::string(key));
    } else {
        values_[std::string(key)] = std::move(value);
    }
    store();
}

// The typed setters take no lock themselves: setObject locks mutex_, and a std::mutex must not be
// locked twice by one thread.
void UserDefaults::setString(std::string_view key, std::string_view value) { setObject(key, std::string(value)); }
void UserDefaults::setBoolean(std::string_view key, bool value) { setObject(key, value); }
void UserDefaults::setInteger(std::string_view key, std::int64_t value) { setObject(key, value); }
void UserDefaults::setData(std::string_view key, std::span<const std::uint8_t> value) {
    setObject(key, json::valueFromData(value));
}

void UserDefaults::setDataArray(std::string_view key, const std::vector<Bytes>& items) {
    nlohmann::json array = nlohmann::json::array();
    for (const auto& item : items) {
        array.push_back(json::valueFromData(item));
    }
    setObject(key, std::move(array));
}

// nullptr converts to a JSON null, which setObject treats as removal.
void UserDefaults::removeObject(std::string_view key) { setObject(key, nullptr); }

bool UserDefaults::synchronize() {
    std::lock_guard lock(mutex_);
    if (dirty_) {
        store();
    }
    return !dirty_;
}

}  // namespace platform
