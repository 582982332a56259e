// The device's main screen: its bounds in points (375 x 667 unless a test or
// the host sets another size) and its scale (2 unless set).
//
// Thread-safety: every member locks and may be called from any thread.
#pragma once

#include <mutex>

#include "platform/ui/Geometry.h"

namespace platform::ui {

class Screen {
public:
    static constexpr Size kDefaultSize{375, 667};
    static constexpr double kDefaultScale = 2;

    // The main screen (never destroyed).
    static Screen& main();

    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // (0, 0, width, height).
    Rect bounds() const;
    double scale() const;

    // REQUIRES: positive values. Windows made earlier keep their frames.
    void setSize(Size size);
    void setScale(double scale);
    // Back to 375 x 667 at scale 2.
    void reset();

private:
    Screen() = default;

    mutable std::mutex mutex_;
    Size size_ = kDefaultSize;
    double scale_ = kDefaultScale;
};

}  // namespace platform::ui
