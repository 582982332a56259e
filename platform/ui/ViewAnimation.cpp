/*
 * Runs animation blocks synchronously on the main thread and logs each request in one process-wide
 * list. The short overload forwards to the long one with zero delay and options. A depth counter,
 * raised only while a block runs, is what isInsideAnimation() reads.
 */
#include "platform/ui/ViewAnimation.h"

#include "platform/ui/MainThread.h"

namespace platform::ui {

namespace {

std::vector<ViewAnimation::Record>& records() {
    static auto* list = new std::vector<ViewAnimation::Record>();  // never destroyed
    return *list;
}

// A count rather than a flag: when a nested block ends, depth goes from 2 to 1 and the outer block
// still reads as running.
int depth = 0;

}  // namespace

void ViewAnimation::animate(double duration, const std::function<void()>& animations,
                            const std::function<void(bool)>& completion) {
    animate(duration, 0, 0, animations, completion);
}

void ViewAnimation::animate(double duration, double delay, unsigned options, const std::function<void()>& animations,
                            const std::function<void(bool)>& completion) {
    requireMainThread("ViewAnimation::animate");
    records().push_back({duration, delay, options});
    if (animations) {
        ++depth;
        try {
            animations();
        } catch (...) {
            // A throwing block must not leave isInsideAnimation() true.
            --depth;
            throw;
        }
        --depth;
    }
    if (completion) {
        completion(true);
    }
}

void ViewAnimation::performWithoutAnimation(const std::function<void()>& changes) {
    requireMainThread("ViewAnimation::performWithoutAnimation");
    if (changes) {
        changes();
    }
}

const std::vector<ViewAnimation::Record>& ViewAnimation::history() { return records(); }

void ViewAnimation::clearHistory() { records().clear(); }

bool ViewAnimation::isInsideAnimation() { return depth > 0; }

}  // namespace platform::ui
