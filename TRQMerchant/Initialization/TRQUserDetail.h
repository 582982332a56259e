// A public value object the host app may use for a shopper's contact
// details; the library itself neither reads nor creates it.
#pragma once

#include <optional>
#include <string>

struct TRQUserDetail {
    std::optional<std::string> emailID;
    std::optional<std::string> phone;
};
