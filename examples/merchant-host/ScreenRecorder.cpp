/*
 * Polls the user interface and saves a PNG whenever the topmost window or its controller differs
 * from the last one seen. start() publishes the recorder for the static lookNow() and begins a
 * chain of look() calls, each posting the next through the main run loop. look() compares and
 * remembers the screen; capture() numbers, draws and reports it. Posted tasks hold weak pointers,
 * so a recorder that is gone ends the chain quietly.
 */
#include "ScreenRecorder.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <typeinfo>
#include <utility>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/TypeName.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/ViewSnapshot.h"
#include "platform/ui/Window.h"

namespace merchanthost {

namespace {

using namespace std::chrono_literals;

// The recorder that runs, for lookNow().
std::weak_ptr<ScreenRecorder>& runningRecorder() {
    static std::weak_ptr<ScreenRecorder> recorder;
    return recorder;
}

// A class name as a file name: letters, digits, '-' and '_' kept.
std::string fileNamePart(const std::string& name) {
    std::string out;
    for (const char c : name) {
        // The cast matters because isalnum is undefined for negative char values. "Pay::View<int>"
        // becomes "Pay__View_int_".
        out += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ? c : '_';
    }
    return out.empty() ? "Screen" : out;
}

}  // namespace

std::shared_ptr<ScreenRecorder> ScreenRecorder::create(std::filesystem::path folder, std::ostream& out,
                                                       std::ostream& err) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // The folder's existence decides, not ec, so a folder that was already there is accepted.
    if (!std::filesystem::is_directory(folder)) {
        err << "merchant-host: cannot make the screenshot folder " << folder.string() << "\n";
        return nullptr;
    }
    return std::make_shared<ScreenRecorder>(std::move(folder), out, err);
}

ScreenRecorder::ScreenRecorder(std::filesystem::path folder, std::ostream& out, std::ostream& err)
    : folder_(std::move(folder)), out_(out), err_(err) {}

void ScreenRecorder::start() {
    stopped_ = false;
    // Needs a recorder owned by a shared_ptr, as create() returns; otherwise the weak pointer is
    // empty.
    runningRecorder() = weak_from_this();
    look(false);
}

void ScreenRecorder::lookNow() {
    if (const auto recorder = runningRecorder().lock()) {
        recorder->look(true);
    }
}

void ScreenRecorder::look(bool immediately) {
    if (stopped_) {
        return;
    }
    auto& mainLoop = platform::RunLoop::main();
    const auto window = topWindow();
    const auto controller = window ? shownController(*window) : nullptr;
    const bool changed = !sawScreen_ || window != window_.lock() || controller != screen_.lock();
    // With no window the remembered pair stays, so the same screen coming back is not drawn again.
    // Remembering before drawing keeps the next look from repeating a picture lookNow() took.
    if (window && changed) {
        sawScreen_ = true;
        window_ = window;
        screen_ = controller;
        const auto name = controller ? platform::ui::shortTypeName(typeid(*controller)) : window->className();
        if (immediately) {
            capture(window, name);
        } else {
            mainLoop.post([weak = weak_from_this(), window, name] {
                if (const auto self = weak.lock()) {
                    self->capture(window, name);
                }
            });
        }
    }
    if (immediately) {
        return;  // the next look is already due
    }
    mainLoop.postAfter(50ms, [weak = weak_from_this()] {
        if (const auto self = weak.lock()) {
            self->look(false);
        }
    });
}

void ScreenRecorder::capture(const std::shared_ptr<platform::ui::Window>& window, const std::string& name) {
    if (stopped_) {
        return;
    }
    char number[16];
    // The number is used up even when drawing fails: if picture 03 fails, the next is 04 and
    // written_ lags behind taken_.
    std::snprintf(number, sizeof number, "%02d-", ++taken_);
    const auto path = folder_ / (number + fileNamePart(name) + ".png");
    if (const auto error = platform::ui::renderWindowToPNG(*window, path)) {
        err_ << "merchant-host: no picture of " << name << ": " << error->localizedDescription() << "\n";
        return;
    }
    ++written_;
    out_ << "[screenshot] " << path.filename().string() << std::endl;
}

}  // namespace merchanthost
