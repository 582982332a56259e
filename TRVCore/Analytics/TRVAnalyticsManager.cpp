/*
 * Checks one atomic flag before an event is posted; an event that meets a disabled gate is dropped
 * for good, not kept for later.
 */
#include "TRVCore/Analytics/TRVAnalyticsManager.h"

#include "platform/foundation/NotificationCenter.h"

TRVAnalyticsManager& TRVAnalyticsManager::sharedManager() {
    static TRVAnalyticsManager manager;
    return manager;
}

void TRVAnalyticsManager::trackStateWithDictionary(const nlohmann::json& event) {
    if (enableAnalytics()) {
        platform::NotificationCenter::defaultCenter().post(kCoreTrackStateNotification, this, event);
    }
}

void TRVAnalyticsManager::trackActionWithDictionary(const nlohmann::json& event) {
    if (enableAnalytics()) {
        platform::NotificationCenter::defaultCenter().post(kCoreTrackActionNotification, this, event);
    }
}

void TRVAnalyticsManager::setEnableAnalytics(bool enable) {
    if (enable) {
        // Posted before the flag changes, so an observer that tracks an event from inside this
        // call still meets the old setting.
        platform::NotificationCenter::defaultCenter().post(kTrackLifecycleNotification, this);
    }
    enableAnalytics_.store(enable);
}

bool TRVAnalyticsManager::enableAnalytics() const { return enableAnalytics_.load(); }
