// The application: its windows and key window, the URLs it was asked to
// open (recorded, nothing leaves the process), and its state, whose
// changes tests cause and which are announced through the default
// notification centre (NotificationCenter.h), synchronously on the calling
// thread, with the application as object.
//
// Thread-safety: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/URL.h"

namespace platform::ui {

class Window;

inline constexpr const char* kApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* kApplicationWillEnterForegroundNotification =
    "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* kApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* kApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
inline constexpr const char* kApplicationDidReceiveMemoryWarningNotification =
    "UIApplicationDidReceiveMemoryWarningNotification";
// The URL that opens this app's page of the system settings.
inline constexpr const char* kApplicationOpenSettingsURLString = "app-settings:";

class Application {
public:
    enum class State { Active = 0, Inactive = 1, Background = 2 };

    // One open-URL request, in the order they were made.
    struct OpenURLRequest {
        URL url;
        nlohmann::json options;   // an empty object for the older form
        bool withOptions = true;  // false for the older openURL(url)
    };

    // The shared application (never destroyed).
    static Application& shared();

    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The live windows, lowest level first; windows of one level in the
    // order they were made.
    std::vector<std::shared_ptr<Window>> windows() const;
    std::shared_ptr<Window> keyWindow() const { return keyWindow_.lock(); }

    State applicationState() const { return state_; }

    // Whether the system would open `url`: true for every URL with a scheme
    // unless setCanOpenURL() says otherwise.
    bool canOpenURL(const URL& url) const;
    // Records the request; `completion`, when given, gets the answer of
    // canOpenURL() later on the main queue, as the platform answers.
    void openURL(const URL& url, nlohmann::json options, std::function<void(bool)> completion);
    // The older form: records the request and answers canOpenURL() at once.
    bool openURL(const URL& url);
    const std::vector<OpenURLRequest>& openURLRequests() const { return openURLRequests_; }
    void clearOpenURLRequests() { openURLRequests_.clear(); }
    // Decides canOpenURL() from now on (null: every URL with a scheme).
    void setCanOpenURL(std::function<bool(const URL&)> decide) { canOpen_ = std::move(decide); }

    // What the system does when the person leaves the app: posts "will
    // resign active", the state becomes Background, then posts "did enter
    // background".
    void simulateEnterBackground();
    // And when the person comes back: posts "will enter foreground", the
    // state becomes Active, then posts "did become active".
    void simulateEnterForeground();
    // And when memory runs low: posts "did receive memory warning".
    void simulateMemoryWarning();

    // Back to a fresh application: Active, no key window, no recorded
    // requests, every URL openable. Windows stay alive with their owners.
    void resetForTesting();

private:
    friend class Window;

    Application() = default;
    void registerWindow(const std::shared_ptr<Window>& window);
    void setKeyWindow(const std::shared_ptr<Window>& window);
    void post(const char* name);

    std::vector<std::weak_ptr<Window>> windows_;
    std::weak_ptr<Window> keyWindow_;
    State state_ = State::Active;
    std::vector<OpenURLRequest> openURLRequests_;
    std::function<bool(const URL&)> canOpen_;
};

}  // namespace platform::ui
