/*
 * Connects the analytics notifications to the two tracking hooks through observers that live as
 * long as the object. create() builds the object first and registers the observers afterwards. The
 * hooks are virtual, so a subclass's overrides receive the events, and the destructor takes the
 * observers off again.
 */
#include "TRVCore/Analytics/Omniture/TRVOmnitureManager.h"

#include "TRVCore/Analytics/TRVAnalyticsManager.h"
#include "platform/foundation/DispatchQueue.h"

TRVOmnitureManager& TRVOmnitureManager::sharedManager() {
    // Kept for the process: observers may still be queued on the main queue
    // at exit.
    static auto* const manager = new std::shared_ptr<TRVOmnitureManager>(create());
    return **manager;
}

std::shared_ptr<TRVOmnitureManager> TRVOmnitureManager::create() {
    // The constructor is protected, so make_shared cannot reach it. startObserving() has to wait
    // for the shared_ptr: before that, weak_from_this() is empty and the handlers would drop every
    // event.
    std::shared_ptr<TRVOmnitureManager> manager(new TRVOmnitureManager());
    manager->startObserving();
    return manager;
}

TRVOmnitureManager::~TRVOmnitureManager() {
    auto& center = platform::NotificationCenter::defaultCenter();
    for (const auto& observer : observers_) {
        center.removeObserver(observer);
    }
}

void TRVOmnitureManager::trackStateWithData(const nlohmann::json&) {}

void TRVOmnitureManager::trackActionWithData(const nlohmann::json&) {}

void TRVOmnitureManager::startObserving() {
    auto& center = platform::NotificationCenter::defaultCenter();
    const auto mainQueue = platform::DispatchQueue::main();
    // With a strong capture the centre would keep the object alive, and the destructor, which
    // removes the observers, would not run.
    const std::weak_ptr<TRVOmnitureManager> weakSelf = weak_from_this();

    observers_.push_back(center.addObserver(kCoreTrackStateNotification, nullptr, mainQueue,
                                            [weakSelf](const platform::Notification& notification) {
                                                // The lock fails for a delivery that comes after the
                                                // object has gone, and otherwise keeps the object
                                                // alive until the hook returns.
                                                if (auto self = weakSelf.lock()) {
                                                    self->trackStateWithData(notification.userInfo);
                                                }
                                            }));
    observers_.push_back(center.addObserver(kCoreTrackActionNotification, nullptr, mainQueue,
                                            [weakSelf](const platform::Notification& notification) {
                                                if (auto self = weakSelf.lock()) {
                                                    self->trackActionWithData(notification.userInfo);
                                                }
                                            }));
    observers_.push_back(
        center.addObserver(kTrackLifecycleNotification, nullptr, mainQueue, [](const platform::Notification&) {}));
}
