// The analytics gate: turns the library's analytics events into
// notifications for the host app's analytics, but only while analytics is
// enabled. It starts disabled and nothing in the library enables it, so by
// default every event is dropped here.
//
// Thread safety: every member may be called from any thread. Track calls
// post synchronously on the caller's thread; the flag is atomic.
#pragma once

#include <atomic>

#include <nlohmann/json.hpp>

// Posted with the analytics manager as sender and the event as user info.
inline constexpr const char* kCoreTrackStateNotification = "TRVAnalyticsStateNotification";
inline constexpr const char* kCoreTrackActionNotification = "TRVAnalyticsActionNotification";
// Posted with the analytics manager as sender and no user info.
inline constexpr const char* kTrackLifecycleNotification = "TRVAnalyticsLifecycleNotification";

class TRVAnalyticsManager {
public:
    // The process-wide gate, made on first use (thread-safe).
    static TRVAnalyticsManager& sharedManager();

    // A disabled gate of its own; the library uses sharedManager().
    TRVAnalyticsManager() = default;
    TRVAnalyticsManager(const TRVAnalyticsManager&) = delete;
    TRVAnalyticsManager& operator=(const TRVAnalyticsManager&) = delete;

    // While enabled, posts the state (page views, screen results) or action
    // notification on the default centre with `event` as user info;
    // otherwise does nothing.
    void trackStateWithDictionary(const nlohmann::json& event);
    void trackActionWithDictionary(const nlohmann::json& event);

    // With true, first posts the lifecycle notification (at every such
    // call), then stores the flag; with false only stores it.
    void setEnableAnalytics(bool enable);
    bool enableAnalytics() const;

private:
    std::atomic<bool> enableAnalytics_{false};
};
