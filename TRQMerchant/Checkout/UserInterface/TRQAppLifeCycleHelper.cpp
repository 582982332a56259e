/*
 * Covers the library's window when the app goes to the background and uncovers it on return. The
 * notification blocks go through deliverOnMain(), which brings them to the main thread, where the
 * handlers look up the current window and find the cover by its tag. No pointer to the cover is
 * kept between the two events, so the tag is the only link between them. The mutex guards the
 * observer tokens alone and is not held while a handler runs.
 */
#include "TRQMerchant/Checkout/UserInterface/TRQAppLifeCycleHelper.h"

#include "TRQMerchant/Checkout/UserInterface/TRQWindow.h"
#include "TRQMerchant/Checkout/UserInterface/TRQWindowManager.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Color.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/ViewAnimation.h"

namespace ui = platform::ui;

namespace {

// The cover sits directly in the window; a view deeper in a screen that
// happens to carry the same tag is not the cover.
std::shared_ptr<ui::View> coverIn(const std::shared_ptr<TRQWindow>& window) {
    // The window must not be null here; both handlers return before this call when there is none.
    for (const auto& view : window->subviews()) {
        if (view->tag() == kBackgroundScreenViewTag) {
            return view;
        }
    }
    return nullptr;
}

}  // namespace

std::shared_ptr<TRQAppLifeCycleHelper> TRQAppLifeCycleHelper::create() {
    // Observing starts after make_shared has finished, because weak_from_this() is still empty
    // inside a constructor and a notification from another thread would then be dropped.
    auto helper = std::make_shared<TRQAppLifeCycleHelper>(ConstructorTag{});
    helper->addObserver();
    return helper;
}

TRQAppLifeCycleHelper::~TRQAppLifeCycleHelper() { removeObserver(); }

void TRQAppLifeCycleHelper::addObserver() {
    std::lock_guard lock(mutex_);
    // Non-empty tokens mean the blocks are registered; adding them again would run each handler
    // twice per notification.
    if (!observers_.empty()) {
        return;
    }
    auto& center = platform::NotificationCenter::defaultCenter();
    // The blocks may use `this`: removeObserver() returns only once no block
    // runs and none will.
    observers_.push_back(center.addObserver(ui::kApplicationDidEnterBackgroundNotification, nullptr, nullptr,
                                            [this](const platform::Notification&) {
                                                deliverOnMain(&TRQAppLifeCycleHelper::applicationDidEnterBackground);
                                            }));
    observers_.push_back(center.addObserver(ui::kApplicationWillEnterForegroundNotification, nullptr, nullptr,
                                            [this](const platform::Notification&) {
                                                deliverOnMain(&TRQAppLifeCycleHelper::applicationWillEnterForeground);
                                            }));
}

void TRQAppLifeCycleHelper::removeObserver() {
    std::vector<platform::NotificationCenter::ObserverToken> observers;
    {
        std::lock_guard lock(mutex_);
        // The tokens are taken out under the lock, so two concurrent calls cannot unregister the
        // same one. Unregistering may wait for a running block, and that wait happens after the
        // lock is released.
        observers.swap(observers_);
    }
    for (const auto& token : observers) {
        platform::NotificationCenter::defaultCenter().removeObserver(token);
    }
}

void TRQAppLifeCycleHelper::deliverOnMain(void (TRQAppLifeCycleHelper::*handler)()) {
    // Running at once on the main thread puts the cover in place before the observer block
    // returns, instead of at some later turn of the queue.
    if (platform::RunLoop::isMainThread()) {
        (this->*handler)();
        return;
    }
    // weak_from_this() is empty while the helper is being destroyed, so a
    // late post schedules nothing.
    std::weak_ptr<TRQAppLifeCycleHelper> weak = weak_from_this();
    // The queued block holds the helper weakly, so waiting in the queue does not prolong its life;
    // the locked pointer then keeps it alive while the handler runs.
    platform::dispatchAsyncMain([weak, handler] {
        if (auto self = weak.lock()) {
            ((*self).*handler)();
        }
    });
}

void TRQAppLifeCycleHelper::applicationDidEnterBackground() {
    ui::requireMainThread("TRQAppLifeCycleHelper::applicationDidEnterBackground");
    auto window = TRQWindowManager::sharedManager().merchantSDKWindow();
    if (!window) {
        return;
    }
    if (auto cover = coverIn(window)) {
        // A fade may already have lowered the alpha of a cover that is still in the window, so it
        // is made opaque again.
        cover->setAlpha(1);
        window->bringSubviewToFront(cover);
        return;
    }
    auto cover = std::make_shared<ui::ImageView>(window->frame());
    cover->setBackgroundColor(ui::Color::blackColor());
    cover->setImage(ui::Image::named(kBackgroundScreenImageName));
    // Without this tag coverIn() would not find the view: the return to the app would leave it in
    // place and the next background event would add another.
    cover->setTag(kBackgroundScreenViewTag);
    cover->setAlpha(1);
    window->endEditing(true);
    window->addSubview(cover);
    window->bringSubviewToFront(cover);
}

void TRQAppLifeCycleHelper::applicationWillEnterForeground() {
    ui::requireMainThread("TRQAppLifeCycleHelper::applicationWillEnterForeground");
    auto window = TRQWindowManager::sharedManager().merchantSDKWindow();
    if (!window) {
        return;
    }
    auto cover = coverIn(window);
    if (!cover) {
        return;
    }
    // Both closures hold the cover, so it stays alive until the fade has ended and it is taken out
    // of the window.
    ui::ViewAnimation::animate(
        kBackgroundScreenFadeDuration, [cover] { cover->setAlpha(0); },
        [cover](bool) { cover->removeFromSuperview(); });
}
