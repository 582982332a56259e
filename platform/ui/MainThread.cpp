/*
 * Asks RunLoop on each call whether this is the main thread, and otherwise throws an exception
 * whose message starts with `operation`.
 */
#include "platform/ui/MainThread.h"

#include <string>

#include "platform/foundation/InternalException.h"
#include "platform/foundation/RunLoop.h"

namespace platform::ui {

void requireMainThread(const char* operation) {
    if (!RunLoop::isMainThread()) {
        throw InternalException("NSInternalInconsistencyException",
                                std::string(operation) + " must be called on the main thread");
    }
}

}  // namespace platform::ui
