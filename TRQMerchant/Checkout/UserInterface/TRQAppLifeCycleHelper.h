// The background cover of the library's window: while the library's window
// exists, leaving the app lays an opaque image over that window, so the
// system's app-switcher snapshot shows none of the library's screens;
// coming back fades the cover out and removes it.
//
// The helper holds no state of its own: it acts on the window that the
// window manager (TRQWindowManager) holds at the moment the application's
// state changes. It observes from creation until it is destroyed.
//
// Thread-safety: create and destroy it on any thread; the handlers run on
// the main thread (a state notification posted on another thread is handed
// to the main queue first).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/foundation/NotificationCenter.h"

// The tag of the cover view in the library's window.
inline constexpr std::int64_t kBackgroundScreenViewTag = 999;
// The cover's image in the library's resource bundle.
inline constexpr const char* kBackgroundScreenImageName = "background_black";
// How long the cover takes to fade out when the app comes back, in seconds.
inline constexpr double kBackgroundScreenFadeDuration = 0.5;

class TRQAppLifeCycleHelper : public std::enable_shared_from_this<TRQAppLifeCycleHelper> {
    struct ConstructorTag {
        explicit ConstructorTag() = default;
    };

public:
    // A helper that already observes the application's background and
    // foreground notifications (from any sender).
    static std::shared_ptr<TRQAppLifeCycleHelper> create();

    explicit TRQAppLifeCycleHelper(ConstructorTag) {}
    // Stops observing; once it returns no handler of this helper runs.
    ~TRQAppLifeCycleHelper();
    TRQAppLifeCycleHelper(const TRQAppLifeCycleHelper&) = delete;
    TRQAppLifeCycleHelper& operator=(const TRQAppLifeCycleHelper&) = delete;

    // Registers the two observers; a second call changes nothing.
    void addObserver();
    // Unregisters them; nothing happens when none are registered.
    void removeObserver();

    // Lays the cover (tag kBackgroundScreenViewTag, black, the bundle's
    // image, the window's frame, fully opaque) over the library's window in
    // front of everything and ends editing there. A cover already in place
    // is brought to the front instead of stacking a second one, so a single
    // return to the app always uncovers the screens. Nothing happens without
    // a library window. REQUIRES: the main thread.
    void applicationDidEnterBackground();
    // Fades the cover to transparent over kBackgroundScreenFadeDuration and
    // removes it when the fade ends. Nothing happens without a library
    // window or a cover. REQUIRES: the main thread.
    void applicationWillEnterForeground();

private:
    // Runs `handler` on this helper now when on the main thread, else later
    // on the main queue while the helper still exists.
    void deliverOnMain(void (TRQAppLifeCycleHelper::*handler)());

    std::mutex mutex_;
    std::vector<platform::NotificationCenter::ObserverToken> observers_;  // guarded by mutex_
};
