// Pictures of the screens a road reaches (--screenshots DIR): every 50 ms
// the recorder looks at the topmost visible window and the screen it shows
// (the last controller presented over its root, a navigation stack's top);
// each time that changes it draws the window into DIR as "NN-Name.png",
// numbered from 01 in order, Name the screen's class (the window's when it
// shows no controller). The picture is drawn once the main queue has run
// what was already waiting, so the new screen's layout pass comes first.
// A road that shows a screen and leaves it within one task (the wallet page
// the host follows at once) calls lookNow() while the screen shows.
#pragma once

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "ShownScreen.h"

namespace merchanthost {

class ScreenRecorder : public std::enable_shared_from_this<ScreenRecorder> {
public:
    // A recorder writing into `folder`, which it makes when missing; null
    // (with the reason on `err`) when the folder cannot be made.
    static std::shared_ptr<ScreenRecorder> create(std::filesystem::path folder, std::ostream& out, std::ostream& err);

    ScreenRecorder(std::filesystem::path folder, std::ostream& out, std::ostream& err);

    // Looks at the screen now and then every 50 ms until stop().
    // REQUIRES: the main thread.
    void start();
    void stop() { stopped_ = true; }
    // Has the started recorder, if any, look at once and draw a changed
    // screen without waiting. REQUIRES: the main thread.
    static void lookNow();

    int picturesWritten() const { return written_; }
    const std::filesystem::path& folder() const { return folder_; }

private:
    void look(bool immediately);
    void capture(const std::shared_ptr<platform::ui::Window>& window, const std::string& name);

    std::filesystem::path folder_;
    std::ostream& out_;
    std::ostream& err_;
    bool stopped_ = false;
    bool sawScreen_ = false;
    std::weak_ptr<platform::ui::Window> window_;
    std::weak_ptr<platform::ui::ViewController> screen_;
    int taken_ = 0;
    int written_ = 0;
};

}  // namespace merchanthost
