// The one error type of the library and of the platform layer: a domain, a
// signed code, a localized description and a JSON dictionary of user info.
// Values are immutable once made and safe to share between threads.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

namespace platform {

class Error {
public:
    // The user-info key under which the localized description is kept, as
    // the platform's errors carry it.
    static constexpr const char* kLocalizedDescriptionKey = "NSLocalizedDescription";

    Error(std::string domain, std::int64_t code, nlohmann::json userInfo = nlohmann::json::object());

    // An error whose localized description is `description`.
    static Error withDescription(std::string domain, std::int64_t code, std::string description);

    const std::string& domain() const { return domain_; }
    std::int64_t code() const { return code_; }
    const nlohmann::json& userInfo() const { return userInfo_; }

    // The user info's description when it has one; otherwise a generic text
    // naming the domain and code, as the platform does.
    std::string localizedDescription() const;

    bool operator==(const Error& other) const = default;

private:
    std::string domain_;
    std::int64_t code_;
    nlohmann::json userInfo_;
};

using ErrorPtr = std::shared_ptr<const Error>;

inline ErrorPtr makeError(std::string domain, std::int64_t code, std::string description) {
    return std::make_shared<const Error>(Error::withDescription(std::move(domain), code, std::move(description)));
}

}  // namespace platform
