// The position of a row in a table: its section and its row in that section.
// A value type; any thread may use it.
#pragma once

#include <cstddef>
#include <string>

namespace platform::ui {

struct IndexPath {
    std::size_t section = 0;
    std::size_t row = 0;

    static IndexPath forRow(std::size_t row, std::size_t section) { return {section, row}; }

    auto operator<=>(const IndexPath&) const = default;
    bool operator==(const IndexPath&) const = default;

    std::string description() const { return "[" + std::to_string(section) + ", " + std::to_string(row) + "]"; }
};

}  // namespace platform::ui
