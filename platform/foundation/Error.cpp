/*
 * Builds error values and derives the text shown for them.
 */
#include "platform/foundation/Error.h"

namespace platform {

Error::Error(std::string domain, std::int64_t code, nlohmann::json userInfo)
    : domain_(std::move(domain)), code_(code), userInfo_(std::move(userInfo)) {
    // Null, arrays and other non-objects become an empty object, so lookups by key always have an
    // object to search.
    if (!userInfo_.is_object()) {
        userInfo_ = nlohmann::json::object();
    }
}

Error Error::withDescription(std::string domain, std::int64_t code, std::string description) {
    nlohmann::json info = nlohmann::json::object();
    info[kLocalizedDescriptionKey] = std::move(description);
    return Error(std::move(domain), code, std::move(info));
}

std::string Error::localizedDescription() const {
    auto it = userInfo_.find(kLocalizedDescriptionKey);
    // A description that is not a string is ignored; domain "Net" with code -5 then ends in "(Net
    // error -5.)".
    if (it != userInfo_.end() && it->is_string()) {
        return it->get<std::string>();
    }
    return "The operation couldn\xe2\x80\x99t be completed. (" + domain_ + " error " + std::to_string(code_) + ".)";
}

}  // namespace platform
