// What the shopper sees: the topmost visible window and the screen it
// shows (the last controller presented over its root, a navigation stack's
// top), and that screen's name, its class (the window's when it shows no
// controller). REQUIRES: the main thread.
#pragma once

#include <memory>
#include <string>

namespace platform::ui {
class ViewController;
class Window;
}  // namespace platform::ui

namespace merchanthost {

std::shared_ptr<platform::ui::Window> topWindow();
std::shared_ptr<platform::ui::ViewController> shownController(const platform::ui::Window& window);
// The name of the screen on top; empty when no window shows.
std::string shownScreenName();

}  // namespace merchanthost
