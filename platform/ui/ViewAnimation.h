// View animations without time: the animations block runs at once (its
// changes are the final state), the completion runs right after it with
// true, and each animation is recorded with its duration, delay and
// options so tests can check what a screen asked for.
//
// Thread-safety: main thread only.
#pragma once

#include <functional>
#include <vector>

namespace platform::ui {

class ViewAnimation {
public:
    struct Record {
        double duration;
        double delay;
        unsigned options;
        bool operator==(const Record&) const = default;
    };

    static void animate(double duration, const std::function<void()>& animations,
                        const std::function<void(bool)>& completion = nullptr);
    static void animate(double duration, double delay, unsigned options, const std::function<void()>& animations,
                        const std::function<void(bool)>& completion = nullptr);
    // Runs `changes` without recording anything.
    static void performWithoutAnimation(const std::function<void()>& changes);

    // Every animation so far, oldest first.
    static const std::vector<Record>& history();
    static void clearHistory();
    // Whether an animations block is running now.
    static bool isInsideAnimation();
};

}  // namespace platform::ui
