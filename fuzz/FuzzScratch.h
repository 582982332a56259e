// A scratch folder of the process for entries that read files, made once
// and removed at exit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace trqfuzz {

// The process's scratch folder.
const std::filesystem::path& scratchFolder();

// The input as text.
inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
    return size == 0 ? std::string_view() : std::string_view(reinterpret_cast<const char*>(data), size);
}

}  // namespace trqfuzz
