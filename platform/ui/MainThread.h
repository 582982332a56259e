// The screen toolkit's one threading rule: every call is made on the main
// thread, the thread driving platform::RunLoop::main() (see RunLoop.h).
// The toolkit checks it where the view hierarchy, the responders, the
// presentation state or events change; a call from another thread throws.
#pragma once

namespace platform::ui {

// Throws InternalException naming `operation` when called off the main
// thread. Any thread may call it.
void requireMainThread(const char* operation);

}  // namespace platform::ui
