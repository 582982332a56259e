/*
 * Makes one uniquely named temporary folder on the first call to scratchFolder(), hands out the
 * same path on later calls, and removes the folder with its contents at normal exit.
 */
#include "fuzz/FuzzScratch.h"

#include <stdlib.h>

#include <stdexcept>
#include <string>
#include <system_error>

namespace trqfuzz {
namespace {

class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "trq-fuzz-XXXXXX").string();
        // mkdtemp() writes the final name over the X's in place, so path_ can be taken from the
        // buffer only after this call.
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("no scratch folder");
        }
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace

const std::filesystem::path& scratchFolder() {
    static const ScratchFolder folder;
    return folder.path();
}

}  // namespace trqfuzz
