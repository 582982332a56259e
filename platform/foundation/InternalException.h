// The exception raised for programmer misuse: it carries a name and a reason
// (and optional user info), like the platform's exception objects, and the
// call stack of the place that made it.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

class InternalException : public std::runtime_error {
public:
    InternalException(std::string name, std::string reason, nlohmann::json userInfo = nullptr);

    const std::string& name() const { return name_; }
    const std::string& reason() const { return reason_; }
    // Null when the exception was made without user info.
    const nlohmann::json& userInfo() const { return userInfo_; }
    // One symbolized frame per line of the stack where the exception was
    // made, innermost first.
    std::vector<std::string> callStackSymbols() const;

private:
    std::string name_;
    std::string reason_;
    nlohmann::json userInfo_;
    std::vector<void*> callStack_;
};

}  // namespace platform
