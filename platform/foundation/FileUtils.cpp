/*
 * Reads and replaces whole files through POSIX calls and keeps the backup mark in an extended
 * attribute. A write goes through a temporary file that takes the target's name only after its
 * bytes are flushed. Failures, including exceptions caught in the read and write paths, come back
 * as false or an empty result.
 */
#include "platform/foundation/FileUtils.h"

#include <cerrno>
#include <exception>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace platform {

namespace {

// A write may accept only part of the data: if 4 of 10 bytes are taken, the next pass starts at
// byte 4 with 6 left. An interrupted call is simply repeated.
bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Makes the rename itself durable; failure here does not undo the write.
void syncDirectory(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool attributesUnsupported(int error) { return error == ENOTSUP || error == EOPNOTSUPP; }

}  // namespace

bool writeFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> contents) {
    try {
        // A path ending in a slash has no file name and is refused.
        if (path.empty() || !path.has_filename()) {
            return false;
        }
        std::filesystem::path folder = path.parent_path();
        // A bare name such as "a.json" has no parent path, so the temporary goes in the current
        // folder.
        if (folder.empty()) {
            folder = ".";
        }
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            return false;
        }
        std::string temp = (folder / ("." + path.filename().string() + ".tmp-XXXXXX")).string();
        // Replaces the X characters in place, so temp afterwards holds the real name that the
        // rename and the cleanup use.
        int fd = ::mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0) {
            return false;
        }
        // The flush must come before the rename; otherwise a crash could leave the new name on
        // incomplete contents.
        bool ok = writeAll(fd, contents.data(), contents.size()) && ::fsync(fd) == 0;
        // close() stands first so that the descriptor is closed even after a failed write, and its
        // own error counts as a failure too.
        ok = (::close(fd) == 0) && ok;
        ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
        if (!ok) {
            ::unlink(temp.c_str());
            return false;
        }
        syncDirectory(folder);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool writeFileAtomically(const std::filesystem::path& path, std::string_view contents) {
    return writeFileAtomically(
        path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(contents.data()), contents.size()));
}

std::optional<Bytes> readFile(const std::filesystem::path& path) {
    try {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            return std::nullopt;
        }
        struct stat info {};
        // A folder can be opened read-only, so the type is checked here, on the descriptor that
        // will be read.
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            return std::nullopt;
        }
        Bytes bytes;
        // The size is only a hint for the allocation; the loop reads until end of file, so a file
        // that grows meanwhile still fits.
        bytes.reserve(static_cast<std::size_t>(info.st_size));
        std::uint8_t buffer[64 * 1024];
        for (;;) {
            ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0) {
                if (errno == EINTR) {
                    continue;
                }
                ::close(fd);
                return std::nullopt;
            }
            if (got == 0) {
                break;
            }
            bytes.insert(bytes.end(), buffer, buffer + got);
        }
        ::close(fd);
        return bytes;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool removeFile(const std::filesystem::path& path) {
    if (::unlink(path.c_str()) == 0) {
        return true;
    }
    return errno == ENOENT;
}

bool setExcludedFromBackup(const std::filesystem::path& path, bool excluded) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return false;
    }
    if (excluded) {
        static constexpr char kValue[] = "1";
        // Stores the single byte '1' without the terminating null, which is the exact form
        // isExcludedFromBackup() looks for.
        if (::setxattr(path.c_str(), kExcludeFromBackupAttribute, kValue, sizeof kValue - 1, 0) == 0) {
            return true;
        }
        return attributesUnsupported(errno);
    }
    if (::removexattr(path.c_str(), kExcludeFromBackupAttribute) == 0) {
        return true;
    }
    // ENODATA means there was no mark to remove, which is already the wanted state.
    return errno == ENODATA || attributesUnsupported(errno);
}

bool isExcludedFromBackup(const std::filesystem::path& path) {
    char value[8];
    ssize_t size = ::getxattr(path.c_str(), kExcludeFromBackupAttribute, value, sizeof value);
    // A failed lookup gives -1, so a missing file or attribute reads as not excluded.
    return size == 1 && value[0] == '1';
}

}  // namespace platform
