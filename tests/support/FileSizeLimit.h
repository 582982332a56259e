// Runs work while the process may not grow any file past a size, so tests
// can make writes fail the way a full disk does. SIGXFSZ is ignored
// meanwhile; the limit and the handler are put back afterwards.
#pragma once

#include <cstddef>
#include <functional>

namespace testsupport {

// False when the limit could not be set (the work did not run).
bool runWithFileSizeLimit(std::size_t bytes, const std::function<void()>& work);

}  // namespace testsupport
