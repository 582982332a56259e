/*
 * Keeps one lock-guarded record of the library window, the app window to restore and the cover
 * helper, and takes it through make, show and resign. Making runs on the main thread and notes the
 * app's key window first. Resigning may start on another thread, so it holds on to the window it
 * saw, queues the rest on the main queue and checks there that the same window is still current.
 * The record is emptied in one step at the end, so the next make starts afresh.
 */
#include "TRQMerchant/Checkout/UserInterface/TRQWindowManager.h"

#include <utility>

#include "TRQMerchant/Checkout/UserInterface/TRQAppLifeCycleHelper.h"
#include "TRQMerchant/Checkout/UserInterface/TRQWindow.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/Application.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/Screen.h"

namespace ui = platform::ui;

TRQWindowManager& TRQWindowManager::sharedManager() {
    // Never destroyed: work still queued at exit may reach it.
    static TRQWindowManager* const instance = new TRQWindowManager();
    return *instance;
}

void TRQWindowManager::makeMerchantSDKWindiowAsKeyWindow() {
    ui::requireMainThread("TRQWindowManager::makeMerchantSDKWindiowAsKeyWindow");
    createSDKWindowIfNeeded();
    auto window = merchantSDKWindow();
    if (window && !window->isKeyWindow()) {
        window->makeKeyAndVisible();
    }
}

void TRQWindowManager::resignMerchantSDKKeyWindow() {
    auto window = merchantSDKWindow();
    if (!window) {
        return;
    }
    // The captured shared_ptr keeps the window alive until the task runs; the raw `this` relies on
    // the manager never being destroyed.
    platform::dispatchAsyncMain([this, window] { finishResigning(window); });
}

void TRQWindowManager::finishResigning(const std::shared_ptr<TRQWindow>& window) {
    const auto current = windows_.get();
    if (current.merchantSDKWindow != window) {
        return;  // already resigned by an earlier call; a newer window is not ours to touch
    }
    const auto appWindow = current.merchantAppWindow.lock();
    window->resignKeyWindow();
    if (appWindow && appWindow != window) {
        appWindow->makeKeyAndVisible();
    }
    // A 390 by 844 window ends at x = 390, y = 0 with its size unchanged, just past the right edge
    // of an equally wide screen.
    auto frame = window->frame();
    window->setFrame(ui::Rect(frame.size.width, 0, frame.size.width, frame.size.height));
    window->setHidden(true);
    window->setRootViewController(nullptr);

    Windows released;
    windows_.with([&](Windows& windows) {
        // Compared again because the lock was free since the copy above, and a setter on another
        // thread may have put in a different window.
        if (windows.merchantSDKWindow == window) {
            std::swap(released, windows);
        }
    });
    // `released` is dropped outside the lock: unregistering the helper waits
    // for running handlers, which read the window through this manager.
}

void TRQWindowManager::createSDKWindowIfNeeded() {
    ui::requireMainThread("TRQWindowManager::createSDKWindowIfNeeded");
    if (merchantSDKWindow()) {
        return;
    }
    // Must come before the new window becomes key, or the library's own window would be remembered
    // as the one to restore.
    getMerchantAppWindow();
    auto window = TRQWindow::create(ui::Screen::main().bounds());
    window->setWindowLevel(ui::kWindowLevelNormal + 1);
    auto helper = TRQAppLifeCycleHelper::create();
    windows_.with([&](Windows& windows) {
        // The swaps leave the old field values in the locals, so an earlier helper is released
        // after the lock, as in finishResigning().
        std::swap(windows.merchantSDKWindow, window);
        std::swap(windows.lifeCycleHelper, helper);
    });
}

void TRQWindowManager::getMerchantAppWindow() {
    ui::requireMainThread("TRQWindowManager::getMerchantAppWindow");
    setMerchantAppWindow(ui::Application::shared().keyWindow());
}

std::shared_ptr<TRQWindow> TRQWindowManager::merchantSDKWindow() const {
    return windows_.get(&Windows::merchantSDKWindow);
}

void TRQWindowManager::setMerchantSDKWindow(std::shared_ptr<TRQWindow> window) {
    windows_.set(&Windows::merchantSDKWindow, std::move(window));
}

std::shared_ptr<ui::Window> TRQWindowManager::merchantAppWindow() const {
    return windows_.get(&Windows::merchantAppWindow).lock();
}

void TRQWindowManager::setMerchantAppWindow(const std::shared_ptr<ui::Window>& window) {
    windows_.set(&Windows::merchantAppWindow, window);
}

std::shared_ptr<TRQAppLifeCycleHelper> TRQWindowManager::lifeCycleHelper() const {
    return windows_.get(&Windows::lifeCycleHelper);
}

void TRQWindowManager::setLifeCycleHelper(std::shared_ptr<TRQAppLifeCycleHelper> helper) {
    windows_.set(&Windows::lifeCycleHelper, std::move(helper));
}
