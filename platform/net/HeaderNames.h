// Case-insensitive comparison of HTTP header names, shared by requests and
// responses of the URL session. Internal to platform/net.
#pragma once

#include <algorithm>
#include <cctype>
#include <string_view>

namespace platform::net_detail {

inline bool headerNamesEqual(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

}  // namespace platform::net_detail
