/*
 * Finds what is on top of the headless screens by scanning the application's windows and then
 * walking down from one window's root controller. The screen name chains both lookups, and nothing
 * is cached, so each call reflects the state at that moment.
 */
#include "ShownScreen.h"

#include <typeinfo>
#include <utility>

#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TypeName.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace merchanthost {

std::shared_ptr<platform::ui::Window> topWindow() {
    std::shared_ptr<platform::ui::Window> top;
    for (const auto& window : platform::ui::Application::shared().windows()) {
        // There is no early exit, so the last visible window in the list wins; the result is null
        // when all are hidden.
        if (!window->isHidden()) {
            top = window;
        }
    }
    return top;
}

std::shared_ptr<platform::ui::ViewController> shownController(const platform::ui::Window& window) {
    auto controller = window.rootViewController();
    while (controller) {
        // A presented controller is followed before a stack's top, so a sheet over a navigation
        // stack wins. An empty stack is itself the answer.
        if (auto presented = controller->presentedViewController()) {
            controller = std::move(presented);
        } else if (auto stack = std::dynamic_pointer_cast<platform::ui::NavigationController>(controller);
                   stack && stack->topViewController()) {
            controller = stack->topViewController();
        } else {
            break;
        }
    }
    return controller;
}

std::string shownScreenName() {
    const auto window = topWindow();
    if (!window) {
        return "";
    }
    const auto controller = shownController(*window);
    return controller ? platform::ui::shortTypeName(typeid(*controller)) : window->className();
}

}  // namespace merchanthost
