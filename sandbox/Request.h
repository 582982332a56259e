// A request as the sandbox's route handlers see it, with the member names the
// handlers have always used: the method, the raw target and query, the
// percent-decoded path, the decoded query items, the headers as sent and the
// whole body. `matches` holds the captures of the route's pattern against
// `path`; it points into `path`, so it is only valid in the request it was
// matched in.
#pragma once

#include "sandbox/Headers.h"

#include <cstddef>
#include <map>
#include <regex>
#include <string>
#include <string_view>

namespace sandbox {

// `text` with its %XX escapes decoded (and "+" read as a space when
// `plusIsSpace`, as in query items); a "%" not followed by two hex digits
// stays as it is.
std::string percentDecoded(std::string_view text, bool plusIsSpace);

struct Request {
    std::string method;
    std::string target;  // raw request target: path and query as sent
    std::string path;    // percent-decoded, without the query
    std::string query;   // raw, as sent after '?'; empty when there is none
    std::string body;
    Headers headers;
    std::multimap<std::string, std::string> params;  // decoded query items, in order per name
    std::smatch matches;

    // Splits `target` into `path` (decoded), `query` and `params`.
    void setTarget(std::string rawTarget);

    bool has_header(std::string_view name) const { return headers.find(name) != headers.end(); }
    // The `index`th value of the header, or "" when absent.
    std::string get_header_value(std::string_view name, std::size_t index = 0) const {
        return nthValue(headers, name, index);
    }
    bool has_param(const std::string& name) const { return params.find(name) != params.end(); }
    // The `index`th value of the query item, or "" when absent.
    std::string get_param_value(const std::string& name, std::size_t index = 0) const {
        return nthValue(params, name, index);
    }
};

}  // namespace sandbox
