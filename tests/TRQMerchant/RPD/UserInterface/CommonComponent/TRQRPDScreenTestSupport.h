// What screen tests share: the alert a screen presents, a screen in a
// navigation controller at the root of a key window, and the page views
// screens record.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "TRQMerchant/Analytics/TRQAnalyticsConstants.h"
#include "TRVCore/Analytics/TRVAnalyticsManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace rpdtest {

// The alert `screen` (or its navigation controller) presents; null when none.
inline std::shared_ptr<platform::ui::AlertController> presentedAlert(const platform::ui::ViewController& screen) {
    return std::dynamic_pointer_cast<platform::ui::AlertController>(screen.presentedViewController());
}

// The titles of the alert's actions, in order; empty without an alert.
inline std::vector<std::string> alertTitles(const platform::ui::ViewController& screen) {
    const auto alert = presentedAlert(screen);
    return alert ? alert->actionTitles() : std::vector<std::string>{};
}

// `screens` as the whole stack of a navigation controller that becomes the
// root of `window`; the screens' views load and appear.
inline std::shared_ptr<platform::ui::NavigationController> showInWindow(
    const std::shared_ptr<platform::ui::Window>& window,
    std::vector<std::shared_ptr<platform::ui::ViewController>> screens) {
    auto navigation = std::make_shared<platform::ui::NavigationController>();
    navigation->setViewControllers(std::move(screens));
    window->setRootViewController(navigation);
    return navigation;
}

// The scene identifiers of `navigation`'s stack, bottom first: each screen's
// the one scene of its storyboard, "?" for a screen made otherwise.
inline std::vector<std::string> sceneStack(const platform::ui::NavigationController* navigation) {
    std::vector<std::string> identifiers;
    for (const auto& screen :
         navigation ? navigation->viewControllers() : platform::ui::NavigationController::Stack{}) {
        const auto storyboard = screen->storyboard();
        const auto scenes = storyboard ? storyboard->sceneIdentifiers() : std::vector<std::string>{};
        identifiers.push_back(scenes.size() == 1 ? scenes.front() : "?");
    }
    return identifiers;
}

// Turns analytics on while it lives and keeps the page names of the page
// views posted meanwhile, in order; analytics is off again afterwards.
class PageViewRecorder {
public:
    PageViewRecorder() {
        auto& analytics = TRVAnalyticsManager::sharedManager();
        analytics.setEnableAnalytics(true);
        token_ = platform::NotificationCenter::defaultCenter().addObserver(
            kCoreTrackStateNotification, &analytics, nullptr, [this](const platform::Notification& note) {
                if (note.userInfo.contains(kMerchantPageViewState)) {
                    pages_.push_back(note.userInfo[kMerchantPageViewState].value(kMerchantPageName, ""));
                }
            });
    }
    ~PageViewRecorder() {
        platform::NotificationCenter::defaultCenter().removeObserver(token_);
        TRVAnalyticsManager::sharedManager().setEnableAnalytics(false);
    }
    PageViewRecorder(const PageViewRecorder&) = delete;
    PageViewRecorder& operator=(const PageViewRecorder&) = delete;

    const std::vector<std::string>& pages() const { return pages_; }

private:
    std::vector<std::string> pages_;
    platform::NotificationCenter::ObserverToken token_;
};

}  // namespace rpdtest
