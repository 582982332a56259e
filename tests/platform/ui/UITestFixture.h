// A clean screen toolkit for each test: a fresh application state, the
// default system version, a hidden keyboard, the default screen, empty
// registries and records, and a key, visible window to put screens in.
#pragma once

#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Font.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/SystemSound.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"

namespace uitest {

class UITest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::RunLoop::main().drain();
        platform::ui::Application::shared().resetForTesting();
        platform::ui::Device::current().reset();
        platform::ui::Keyboard::shared().resetForTesting();
        platform::ui::Screen::main().reset();
        platform::ui::ViewAnimation::clearHistory();
        platform::ui::SystemSound::clear();
        platform::ui::Storyboard::removeAllStoryboards();
        platform::ui::Nib::removeAllNibs();
        window = platform::ui::Window::create();
        window->makeKeyAndVisible();
    }

    void TearDown() override {
        platform::RunLoop::main().drain();
        window.reset();
        platform::ui::Keyboard::shared().resetForTesting();
    }

    std::shared_ptr<platform::ui::Window> window;
};

}  // namespace uitest
