// The owner of the library's own window for the whole process: it makes the
// window (one level above the normal window level, so it lies over the host
// app's windows), makes it key, remembers the app's key window of that
// moment and gives the key role back to it when the library is done. While
// the window exists a TRQAppLifeCycleHelper covers it in the background.
//
// Life of the window: none -> made key (window shown and key, cover observer
// active) -> resigned (none). Making it key again while it exists only
// re-asserts the key role; the remembered app window stays the one that was
// key when the library's window was made.
//
// Thread-safety: the fields are guarded by a lock, so any thread may read
// them and call resignMerchantSDKKeyWindow(); the operations that make or
// show a window require the main thread.
#pragma once

#include <memory>

#include "platform/foundation/Guarded.h"
#include "platform/ui/Window.h"

class TRQAppLifeCycleHelper;
class TRQWindow;

class TRQWindowManager {
public:
    // The single instance, made on first use (any thread); never destroyed.
    static TRQWindowManager& sharedManager();

    TRQWindowManager(const TRQWindowManager&) = delete;
    TRQWindowManager& operator=(const TRQWindowManager&) = delete;

    // Makes the library's window when there is none, then makes it key and
    // visible unless it already is the key window. Afterwards
    // merchantSDKWindow() is the key window, ready for a root controller.
    // REQUIRES: the main thread (throws InternalException otherwise).
    void makeMerchantSDKWindiowAsKeyWindow();

    // When the library's window exists, schedules on the main queue: the
    // window resigns the key role, the remembered app window becomes key and
    // visible, the window moves one width to the right, is hidden and loses
    // its root controller, and the manager drops the window, the app window
    // and the cover helper. The scheduled work acts only on the window that
    // existed when it was scheduled: once that one is gone it does nothing,
    // so a window made in the meantime stays. Without a window nothing is
    // scheduled. Any thread may call it.
    void resignMerchantSDKKeyWindow();

    // When there is no library window: remembers the app's key window, makes
    // a window with the main screen's bounds at the normal level plus 1 and
    // a cover helper that observes at once. Otherwise nothing.
    // REQUIRES: the main thread.
    void createSDKWindowIfNeeded();

    // Remembers the application's current key window (none when no window
    // is key). REQUIRES: the main thread.
    void getMerchantAppWindow();

    std::shared_ptr<TRQWindow> merchantSDKWindow() const;
    void setMerchantSDKWindow(std::shared_ptr<TRQWindow> window);
    // Held weakly: the host owns its windows. Null once the window is gone.
    std::shared_ptr<platform::ui::Window> merchantAppWindow() const;
    void setMerchantAppWindow(const std::shared_ptr<platform::ui::Window>& window);
    std::shared_ptr<TRQAppLifeCycleHelper> lifeCycleHelper() const;
    void setLifeCycleHelper(std::shared_ptr<TRQAppLifeCycleHelper> helper);

private:
    TRQWindowManager() = default;

    // The scheduled part of resignMerchantSDKKeyWindow(). Main thread.
    void finishResigning(const std::shared_ptr<TRQWindow>& window);

    // Resigning compares and clears these together, so they share one lock.
    struct Windows {
        std::shared_ptr<TRQWindow> merchantSDKWindow;
        std::weak_ptr<platform::ui::Window> merchantAppWindow;
        std::shared_ptr<TRQAppLifeCycleHelper> lifeCycleHelper;
    };
    platform::Guarded<Windows> windows_;
};
