/*
 * Implements the parts of a request that need more than a plain assignment: header lookup without
 * regard to case, the fallback method and the mark for an explicit timeout. Headers sit in a
 * vector searched from the front; setValue and addValue append only when no name matches, so a
 * field occurs once and keeps its first position and spelling.
 */
#include "platform/net/URLRequest.h"

#include "platform/net/HeaderNames.h"

namespace platform {

URLRequest::URLRequest(std::optional<URL> url) : url_(std::move(url)) {}

// Goes through setTimeoutInterval so that the timeout counts as explicit, even a value of 60 that
// equals the default.
URLRequest::URLRequest(std::optional<URL> url, URLRequestCachePolicy cachePolicy, double timeoutInterval)
    : url_(std::move(url)), cachePolicy_(cachePolicy) {
    setTimeoutInterval(timeoutInterval);
}

void URLRequest::setHTTPMethod(std::string method) { method_ = method.empty() ? "GET" : std::move(method); }

std::optional<std::string> URLRequest::valueForHTTPHeaderField(const std::string& field) const {
    for (const auto& [name, value] : headers_) {
        if (net_detail::headerNamesEqual(name, field)) {
            return value;
        }
    }
    return std::nullopt;
}

void URLRequest::setValue(std::optional<std::string> value, const std::string& field) {
    auto found = std::find_if(headers_.begin(), headers_.end(),
                              [&](const auto& entry) { return net_detail::headerNamesEqual(entry.first, field); });
    if (!value) {
        if (found != headers_.end()) {
            headers_.erase(found);
        }
    } else if (found != headers_.end()) {
        found->second = std::move(*value);
    } else {
        headers_.emplace_back(field, std::move(*value));
    }
}

// Setting Accept to "a" and then adding "b" under accept leaves one Accept field with the value
// "a, b".
void URLRequest::addValue(const std::string& value, const std::string& field) {
    for (auto& [name, existing] : headers_) {
        if (net_detail::headerNamesEqual(name, field)) {
            existing += ", ";
            existing += value;
            return;
        }
    }
    headers_.emplace_back(field, value);
}

void URLRequest::setTimeoutInterval(double seconds) {
    timeoutInterval_ = seconds;
    timeoutSet_ = true;
}

}  // namespace platform
