/*
 * Lowers the process's file size limit around a callback, undoing the signal change if the limit
 * cannot be set.
 */
#include "tests/support/FileSizeLimit.h"

#include <sys/resource.h>

#include <csignal>

namespace testsupport {

bool runWithFileSizeLimit(std::size_t bytes, const std::function<void()>& work) {
    struct rlimit saved {};
    if (::getrlimit(RLIMIT_FSIZE, &saved) != 0) {
        return false;
    }
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit drops; lowering the hard one could not be undone without privileges.
    small.rlim_cur = bytes;
    if (::setrlimit(RLIMIT_FSIZE, &small) != 0) {
        std::signal(SIGXFSZ, previousHandler);
        return false;
    }
    work();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    return true;
}

}  // namespace testsupport
