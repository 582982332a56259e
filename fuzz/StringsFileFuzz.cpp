/*
 * Writes the input both as a string table and as the information dictionary of a bundle in the
 * scratch folder, opens that bundle and compares its look-ups with what parseObject() reads from
 * the same bytes. Input that is no object counts as an empty table, and the bundle must still
 * open.
 */
#include <fstream>

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzScratch.h"
#include "fuzz/FuzzTargets.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/JSON.h"

namespace trqfuzz {

void fuzzStringsFile(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path folder = scratchFolder() / "Texts.bundle";
    std::filesystem::create_directories(folder);
    for (const char* name : {"Fuzz.strings", "Info.json"}) {
        // The stream closes at the end of each pass, so both files are complete before the bundle
        // opens them.
        std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // A new bundle each run: a bundle reads a table once and keeps it.
    const auto bundle = platform::Bundle::atPath(folder);
    require(bundle != nullptr, "the folder is a bundle");
    require(bundle->infoDictionary().is_object(), "the information dictionary is an object");
    const auto table = platform::json::parseObject(asText(data, size));
    // A named object, because items() keeps a reference and a temporary would be gone before the
    // loop ran.
    const nlohmann::json noTexts = nlohmann::json::object();
    for (const auto& [key, text] : (table ? *table : noTexts).items()) {
        const std::string found = bundle->localizedString(key, "fallback", "Fuzz");
        // For {"a": "x", "b": 1}, "a" must give x and "b", not being text, the fallback.
        require(found == (text.is_string() ? text.get<std::string>() : "fallback"),
                "a table's text is found by its key");
    }
    constexpr const char* kMissingKey = "missing key \x01";
    // The input may itself define this key, and then the check does not apply.
    if (!table || !table->contains(kMissingKey)) {
        require(bundle->localizedString(kMissingKey, "", "Fuzz") == kMissingKey, "a missing key reads as itself");
    }
    std::filesystem::remove_all(folder);
}

}  // namespace trqfuzz
