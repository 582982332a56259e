/*
 * Keeps windows and the key window through weak references, so neither list nor key status keeps a
 * window alive. The private registration and key-window calls are open to Window as a friend. URL
 * requests are only recorded, and canOpenURL() supplies the answer callers get. The simulate calls
 * drive the state and announce it through the default notification centre.
 */
#include "platform/ui/Application.h"

#include <algorithm>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/Window.h"

namespace platform::ui {

Application& Application::shared() {
    static Application* application = new Application();  // never destroyed
    return *application;
}

void Application::registerWindow(const std::shared_ptr<Window>& window) {
    // Expired entries are dropped here, at registration, because windows() is const and merely
    // skips them.
    windows_.erase(std::remove_if(windows_.begin(), windows_.end(), [](const auto& w) { return w.expired(); }),
                   windows_.end());
    for (const auto& known : windows_) {
        if (known.lock() == window) {
            return;
        }
    }
    windows_.push_back(window);
}

std::vector<std::shared_ptr<Window>> Application::windows() const {
    std::vector<std::shared_ptr<Window>> live;
    for (const auto& weak : windows_) {
        if (auto window = weak.lock()) {
            live.push_back(window);
        }
    }
    // The sort must be stable to keep registration order within a level: A at 0, B at 2 and C at 0
    // come out as A, C, B.
    std::stable_sort(live.begin(), live.end(),
                     [](const auto& a, const auto& b) { return a->windowLevel() < b->windowLevel(); });
    return live;
}

void Application::setKeyWindow(const std::shared_ptr<Window>& window) {
    // The strong reference keeps the outgoing window alive through its callback and notification.
    // An expired key window locks to null and is told nothing.
    auto old = keyWindow_.lock();
    if (old == window) {
        return;
    }
    // Stored before anyone is told, so that keyWindow() already answers the new window inside the
    // callbacks and observers below.
    keyWindow_ = window;
    if (old) {
        old->didResignKey();
        NotificationCenter::defaultCenter().post(kWindowDidResignKeyNotification, old.get());
    }
    if (window) {
        window->didBecomeKey();
        NotificationCenter::defaultCenter().post(kWindowDidBecomeKeyNotification, window.get());
    }
}

bool Application::canOpenURL(const URL& url) const {
    if (canOpen_) {
        return canOpen_(url);
    }
    return !url.scheme().empty();
}

void Application::openURL(const URL& url, nlohmann::json options, std::function<void(bool)> completion) {
    requireMainThread("openURL");
    if (!options.is_object()) {
        options = nlohmann::json::object();
    }
    openURLRequests_.push_back({url, std::move(options), true});
    if (completion) {
        // The answer is fixed now, so a later setCanOpenURL() does not change what the posted
        // completion receives. Without a completion the decision function is not consulted at all.
        bool opened = canOpenURL(url);
        RunLoop::main().post([completion = std::move(completion), opened] { completion(opened); });
    }
}

bool Application::openURL(const URL& url) {
    requireMainThread("openURL");
    openURLRequests_.push_back({url, nlohmann::json::object(), false});
    return canOpenURL(url);
}

void Application::post(const char* name) { NotificationCenter::defaultCenter().post(name, this); }

void Application::simulateEnterBackground() {
    requireMainThread("simulateEnterBackground");
    post(kApplicationWillResignActiveNotification);
    // Changed between the two posts: observers of the first still read the earlier state,
    // observers of the second read Background.
    state_ = State::Background;
    post(kApplicationDidEnterBackgroundNotification);
}

void Application::simulateEnterForeground() {
    requireMainThread("simulateEnterForeground");
    post(kApplicationWillEnterForegroundNotification);
    state_ = State::Active;
    post(kApplicationDidBecomeActiveNotification);
}

void Application::simulateMemoryWarning() {
    requireMainThread("simulateMemoryWarning");
    post(kApplicationDidReceiveMemoryWarningNotification);
}

void Application::resetForTesting() {
    requireMainThread("Application::resetForTesting");
    // Reset directly rather than through setKeyWindow(), so no window resigns and nothing is
    // posted. The registered windows stay listed.
    keyWindow_.reset();
    state_ = State::Active;
    openURLRequests_.clear();
    canOpen_ = nullptr;
}

}  // namespace platform::ui
