// The device's main screen: its bounds in points (375 x 667 unless a test or
// the host sets another size) and its scale (2 unless set).
//
// Thread-safety: the size and scale sit behind one guarded value; any member
// may be called from any thread.
#pragma once

#include "platform/foundation/Guarded.h"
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

    struct Metrics {
        Size size = kDefaultSize;
        double scale = kDefaultScale;
    };
    Guarded<Metrics> metrics_;
};

}  // namespace platform::ui
