#include "TRQMerchant/Checkout/UserInterface/TRQWindowManager.h"

#include <utility>

#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/Application.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/Screen.h"
#include "TRQMerchant/Checkout/UserInterface/TRQAppLifeCycleHelper.h"
#include "TRQMerchant/Checkout/UserInterface/TRQWindow.h"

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
    platform::dispatchAsyncMain([this, window] { finishResigning(window); });
}

void TRQWindowManager::finishResigning(const std::shared_ptr<TRQWindow>& window) {
    std::shared_ptr<ui::Window> appWindow;
    {
        std::lock_guard lock(mutex_);
        if (merchantSDKWindow_ != window) {
            return;  // already resigned by an earlier call; a newer window is not ours to touch
        }
        appWindow = merchantAppWindow_.lock();
    }
    window->resignKeyWindow();
    if (appWindow && appWindow != window) {
        appWindow->makeKeyAndVisible();
    }
    auto frame = window->frame();
    window->setFrame(ui::Rect(frame.size.width, 0, frame.size.width, frame.size.height));
    window->setHidden(true);
    window->setRootViewController(nullptr);

    std::shared_ptr<TRQAppLifeCycleHelper> helper;
    {
        std::lock_guard lock(mutex_);
        if (merchantSDKWindow_ == window) {
            merchantSDKWindow_.reset();
            merchantAppWindow_.reset();
            helper = std::move(lifeCycleHelper_);
        }
    }
    // Dropped outside the lock: unregistering waits for running handlers,
    // which read the window through this manager.
    helper.reset();
}

void TRQWindowManager::createSDKWindowIfNeeded() {
    ui::requireMainThread("TRQWindowManager::createSDKWindowIfNeeded");
    if (merchantSDKWindow()) {
        return;
    }
    getMerchantAppWindow();
    auto window = TRQWindow::create(ui::Screen::main().bounds());
    window->setWindowLevel(ui::kWindowLevelNormal + 1);
    auto helper = TRQAppLifeCycleHelper::create();
    std::lock_guard lock(mutex_);
    merchantSDKWindow_ = std::move(window);
    lifeCycleHelper_ = std::move(helper);
}

void TRQWindowManager::getMerchantAppWindow() {
    ui::requireMainThread("TRQWindowManager::getMerchantAppWindow");
    setMerchantAppWindow(ui::Application::shared().keyWindow());
}

std::shared_ptr<TRQWindow> TRQWindowManager::merchantSDKWindow() const {
    std::lock_guard lock(mutex_);
    return merchantSDKWindow_;
}

void TRQWindowManager::setMerchantSDKWindow(std::shared_ptr<TRQWindow> window) {
    std::lock_guard lock(mutex_);
    merchantSDKWindow_ = std::move(window);
}

std::shared_ptr<ui::Window> TRQWindowManager::merchantAppWindow() const {
    std::lock_guard lock(mutex_);
    return merchantAppWindow_.lock();
}

void TRQWindowManager::setMerchantAppWindow(const std::shared_ptr<ui::Window>& window) {
    std::lock_guard lock(mutex_);
    merchantAppWindow_ = window;
}

std::shared_ptr<TRQAppLifeCycleHelper> TRQWindowManager::lifeCycleHelper() const {
    std::lock_guard lock(mutex_);
    return lifeCycleHelper_;
}

void TRQWindowManager::setLifeCycleHelper(std::shared_ptr<TRQAppLifeCycleHelper> helper) {
    std::shared_ptr<TRQAppLifeCycleHelper> old;
    {
        std::lock_guard lock(mutex_);
        old = std::exchange(lifeCycleHelper_, std::move(helper));
    }
}
