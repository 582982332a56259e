// The exception raised for programmer misuse: it carries a name and a reason
// (and optional user info), like the platform's exception objects.
#pragma once

#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace platform {

class InternalException : public std::runtime_error {
public:
    InternalException(std::string name, std::string reason, nlohmann::json userInfo = nullptr)
        : std::runtime_error(name + ": " + reason),
          name_(std::move(name)),
          reason_(std::move(reason)),
          userInfo_(std::move(userInfo)) {}

    const std::string& name() const { return name_; }
    const std::string& reason() const { return reason_; }
    // Null when the exception was made without user info.
    const nlohmann::json& userInfo() const { return userInfo_; }

private:
    std::string name_;
    std::string reason_;
    nlohmann::json userInfo_;
};

}  // namespace platform
