// A recognizer of taps (one tap unless more are required: a simulated tap
// is a single tap, so a recognizer that needs two never fires).
//
// Thread-safety: main thread only.
#pragma once

#include "platform/ui/GestureRecognizer.h"

namespace platform::ui {

class TapGestureRecognizer : public GestureRecognizer {
public:
    static std::shared_ptr<TapGestureRecognizer> create() { return std::make_shared<TapGestureRecognizer>(); }

    int numberOfTapsRequired() const { return tapsRequired_; }
    void setNumberOfTapsRequired(int taps) { tapsRequired_ = taps; }

    bool handleTap(Point location) override;

    // A person taps the recognizer's view at `location` (its coordinates)
    // and this recognizer sees it: refused (false) when the view cannot
    // receive touches (View.h) or the recognizer does not recognize it;
    // the view's own touch handling is not run.
    bool simulateTap(Point location);

private:
    int tapsRequired_ = 1;
};

}  // namespace platform::ui
