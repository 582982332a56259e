// Header fields of the sandbox's requests and responses: names kept as sent,
// looked up without regard to case, several values per name in order.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace sandbox {

struct CaseInsensitiveLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
        });
    }
};

using Headers = std::multimap<std::string, std::string, CaseInsensitiveLess>;

// The `index`th value under `key` in a multimap of strings, or "" when there
// is none.
template <typename Map, typename Key>
std::string nthValue(const Map& map, const Key& key, std::size_t index) {
    auto [it, end] = map.equal_range(key);
    for (; it != end && index > 0; ++it, --index) {
    }
    return it != end ? it->second : std::string();
}

}  // namespace sandbox
