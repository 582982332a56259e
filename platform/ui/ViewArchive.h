// What a storyboard scene or a nib archived for one view: its frame and the
// subviews archived inside it. Decoding (View::decodeArchive) gives a new
// view these before its class runs its own set-up, as the platform's
// initWithCoder does, so a class can tell a view archived with subviews of
// its own from an empty one.
//
// Thread-safety: main thread only, like the views it holds.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/Geometry.h"

namespace platform::ui {

class View;

struct ViewArchive {
    Rect frame;
    // Back to front.
    std::vector<std::shared_ptr<View>> subviews;
};

}  // namespace platform::ui
