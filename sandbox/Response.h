// The answer a sandbox route handler fills, with the member names the
// handlers have always used. The server adds Content-Length and
// "Connection: close"; everything else goes out as set here, values as given.
// `delivery` lets a handler break the answer on the wire the way a failing
// server or network does.
#pragma once

#include "sandbox/Headers.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace sandbox {

struct Response {
    enum class Delivery {
        whole = 0,
        // The header announces the whole body, half of it is sent (none of a
        // body of one byte), then the connection is closed without a TLS
        // close_notify.
        truncated = 1,
        // No answer: the connection is reset (TCP RST) instead.
        reset = 2,
    };

    int status = 200;
    Headers headers;
    std::string body;
    Delivery delivery = Delivery::whole;

    // Adds a header; one whose name or value holds a CR or LF is dropped, so
    // it cannot split the response.
    void set_header(std::string name, std::string value);
    // Sets the body and its Content-Type.
    void set_content(std::string content, std::string contentType);

    bool has_header(std::string_view name) const { return headers.find(name) != headers.end(); }
    // The `index`th value of the header, or "" when absent.
    std::string get_header_value(std::string_view name, std::size_t index = 0) const {
        return nthValue(headers, name, index);
    }
};

}  // namespace sandbox
