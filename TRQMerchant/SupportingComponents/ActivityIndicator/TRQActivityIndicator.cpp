/*
 * Turns network-activity notifications into a counted overlay. handleActivityIndicator() picks
 * show or hide, and either one only queues work; showNow() and hideNow() then change the count and
 * the view on the main thread. The overlay joins the window when the count leaves 0 and goes when
 * it is back at 0, so two overlapping starts need two stops. create() has to run finishSetUp()
 * after the constructor, because the weak self reference and the constraints need a shared owner.
 */
#include "TRQMerchant/SupportingComponents/ActivityIndicator/TRQActivityIndicator.h"

#include <map>
#include <string>

#include "TRQMerchant/SupportingComponents/ActivityIndicator/TRQActivityIndicatorConstants.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Color.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/Window.h"

namespace ui = platform::ui;

std::shared_ptr<TRQActivityIndicator> TRQActivityIndicator::sharedActivityIndicator() {
    if (!platform::RunLoop::isMainThread()) {
        // A view is made on the main thread only; the one-time set-up below
        // therefore never waits on a thread that waits for the main queue.
        std::shared_ptr<TRQActivityIndicator> shared;
        // The recursion is one step deep, as the block runs on the main thread and takes the path
        // below. The caller blocks meanwhile, so it must not hold anything the main thread waits
        // for.
        platform::DispatchQueue::main()->sync([&shared] { shared = sharedActivityIndicator(); });
        return shared;
    }
    // Never destroyed: the service client may post until the process ends.
    static const auto* const instance = new std::shared_ptr<TRQActivityIndicator>(create());
    return *instance;
}

std::shared_ptr<TRQActivityIndicator> TRQActivityIndicator::create() {
    auto indicator = std::make_shared<TRQActivityIndicator>(ConstructorTag{});
    indicator->finishSetUp();
    return indicator;
}

TRQActivityIndicator::TRQActivityIndicator(ConstructorTag) {
    // Each component is 22 / 255, about 0.086, a near-black grey. Its alpha of 0.8 multiplies with
    // the view's 0.5 below, so the backdrop covers at about 0.4.
    setBackgroundColor(
        ui::Color(kTRQActivityIndicatorBackgroundViewRedColor / kTRQActivityIndicatorBackgroundViewWhiteColor,
                  kTRQActivityIndicatorBackgroundViewGreenColor / kTRQActivityIndicatorBackgroundViewWhiteColor,
                  kTRQActivityIndicatorBackgroundViewBlueColor / kTRQActivityIndicatorBackgroundViewWhiteColor,
                  kTRQActivityIndicatorBackgroundViewAlpha));
    // Half transparent as a whole, spinner included.
    setOpaque(false);
    setAlpha(0.5);
    layer().setCornerRadius(0);
    // Touches stop here: the screens beneath wait for the call.
    setUserInteractionEnabled(true);
    setTranslatesAutoresizingMaskIntoConstraints(false);

    spinner_ = ui::ActivityIndicatorView::create(ui::ActivityIndicatorView::Style::WhiteLarge);
    spinner_->setColor(ui::Color::blackColor());
    spinner_->setTranslatesAutoresizingMaskIntoConstraints(false);
}

TRQActivityIndicator::~TRQActivityIndicator() {
    platform::NotificationCenter::defaultCenter().removeObserver(observer_);
}

void TRQActivityIndicator::finishSetUp() {
    auto self = sharedAs<TRQActivityIndicator>();
    // Set before the observer is registered, so that even the first notification finds a reference
    // it can lock.
    weakSelf_ = self;
    addSubview(spinner_);
    // The spinner keeps the size it was created with; the centre constraints alone would leave its
    // width and height open.
    const auto spinnerFrame = spinner_->frame();
    addConstraints({
        ui::LayoutConstraint::create(spinner_, ui::LayoutAttribute::CenterX, ui::LayoutRelation::Equal, self,
                                     ui::LayoutAttribute::CenterX, 1, 0),
        ui::LayoutConstraint::create(spinner_, ui::LayoutAttribute::CenterY, ui::LayoutRelation::Equal, self,
                                     ui::LayoutAttribute::CenterY, 1, 0),
        ui::LayoutConstraint::create(spinner_, ui::LayoutAttribute::Width, ui::LayoutRelation::Equal, nullptr,
                                     ui::LayoutAttribute::NotAnAttribute, 1, spinnerFrame.width()),
        ui::LayoutConstraint::create(spinner_, ui::LayoutAttribute::Height, ui::LayoutRelation::Equal, nullptr,
                                     ui::LayoutAttribute::NotAnAttribute, 1, spinnerFrame.height()),
    });
    // `this` is safe in the block: the destructor's removeObserver() returns
    // only once no delivery runs and none will.
    observer_ = platform::NotificationCenter::defaultCenter().addObserver(
        kTRQNetworkCommunicationNotification, nullptr, nullptr,
        [this](const platform::Notification& notification) { handleActivityIndicator(notification); });
}

void TRQActivityIndicator::handleActivityIndicator(const platform::Notification& notification) {
    const auto& info = notification.userInfo;
    bool start = false;
    if (info.is_object()) {
        auto value = info.find(kTRQNetworkCommunicationNotificationKey);
        // The order of the tests matters: get_ref() throws on a value that is not a string, so the
        // type is checked first.
        start = value != info.end() && value->is_string() &&
                value->get_ref<const std::string&>() == kTRQNetworkCommunicationStart;
    }
    if (start) {
        showActivityIndicator();
    } else {
        hideActivityIndicator();
    }
}

void TRQActivityIndicator::showActivityIndicator() {
    // Expired while the overlay is being destroyed: the work then does nothing.
    platform::dispatchAsyncMain([weak = weakSelf_] {
        if (auto self = weak.lock()) {
            self->showNow();
        }
    });
}

void TRQActivityIndicator::hideActivityIndicator() {
    platform::dispatchAsyncMain([weak = weakSelf_] {
        if (auto self = weak.lock()) {
            self->hideNow();
        }
    });
}

void TRQActivityIndicator::showNow() {
    ui::requireMainThread("TRQActivityIndicator::showActivityIndicator");
    // Without a key window the count stays 0. If no other show comes between, the matching stop
    // takes it to -1 and hideNow() puts it back to 0.
    if (spinnerCount_.load() == 0) {
        auto window = ui::Application::shared().keyWindow();
        if (!window) {
            return;
        }
        auto self = sharedAs<TRQActivityIndicator>();
        // The constraints below tie the overlay to the window, so it joins the window first.
        window->addSubview(self);
        const std::map<std::string, std::shared_ptr<ui::View>> views{{"self", self}};
        window->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("H:|-0-[self]-0-|", {}, views));
        window->addConstraints(ui::LayoutConstraint::constraintsWithVisualFormat("V:|-0-[self]-0-|", {}, views));
        // No layout engine solves the constraints here: give the overlay and
        // the spinner the frames they describe.
        setFrame(window->bounds());
        spinner_->setCenter(ui::Point{bounds().midX(), bounds().midY()});
        window->bringSubviewToFront(self);
        spinner_->startAnimating();
    }
    spinnerCount_.fetch_add(1);
}

void TRQActivityIndicator::hideNow() {
    ui::requireMainThread("TRQActivityIndicator::hideActivityIndicator");
    // fetch_sub() returns the value before the change, hence the extra - 1: from 2 the new count
    // is 1 and the overlay stays, from 1 it is 0 and the overlay goes.
    auto count = spinnerCount_.fetch_sub(1) - 1;
    if (count == 0) {
        removeFromSuperview();
        spinner_->stopAnimating();
    }
    // Left at -1, the count would make the next show skip the zero branch of showNow() and merely
    // rise to 0, with no overlay on screen.
    if (count < 0) {
        spinnerCount_.store(0);
    }
}
