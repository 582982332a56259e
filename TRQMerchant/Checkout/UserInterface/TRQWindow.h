// The library's own window: every screen of the library (the Safari page of
// a web checkout, the express screens) is shown in it, above the host app's
// windows. It adds nothing to the platform's window; the class exists so the
// library's window can be told apart from the host's.
//
// Thread-safety: main thread only, as every window.
#pragma once

#include <memory>

#include "platform/ui/Window.h"

class TRQWindow : public platform::ui::Window {
public:
    // A hidden window with `frame`, known to the application.
    // REQUIRES: the main thread.
    static std::shared_ptr<TRQWindow> create(platform::ui::Rect frame);

    using platform::ui::Window::Window;
};
