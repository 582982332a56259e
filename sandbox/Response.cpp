/*
 * Fills a response's headers and body, with set_content sending its type through set_header's
 * line-break check.
 */
#include "sandbox/Response.h"

#include <utility>

namespace sandbox {

void Response::set_header(std::string name, std::string value) {
    if (name.find_first_of("\r\n") != std::string::npos || value.find_first_of("\r\n") != std::string::npos) {
        return;
    }
    headers.emplace(std::move(name), std::move(value));
}

void Response::set_content(std::string content, std::string contentType) {
    body = std::move(content);
    // Erased first because emplace does not overwrite an existing entry.
    headers.erase("Content-Type");
    set_header("Content-Type", std::move(contentType));
}

}  // namespace sandbox
