/*
 * Builds a checkout button that owns its strategy, its controller and its tap action, and refuses
 * outside changes to its actions and image. A tap repairs the controller if a reset emptied it,
 * makes it the context's current checkout and then starts the request. The strategy and the
 * remembered delegate live as long as the button and are the source for that repair. Image and
 * spinner work is queued on the main queue with weak references, so a queued block does nothing
 * once the button is gone.
 */
#include "TRQMerchant/Checkout/UserInterface/TRQFendrelButton.h"

#include <utility>

#include "TRQMerchant/Checkout/ExpressHandOver/TRQFendrelCheckout.h"
#include "TRQMerchant/Checkout/TRQCheckout.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDExceptionManager.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "TRVCore/SupportingComponents/Utility/TRVUtils.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/LayoutConstraint.h"

namespace {

using platform::ui::LayoutAttribute;
using platform::ui::LayoutConstraint;
using platform::ui::LayoutRelation;

// Both arguments are text keys, looked up through the locale provider before the exception is
// built from them.
[[noreturn]] void refuse(const char* nameKey, const char* reasonKey) {
    throw TRVUtils::exceptionWithName(TRQUtils::localeProviderText(nameKey), TRQUtils::localeProviderText(reasonKey));
}

// `item`'s centre on `view`'s, vertical first, then horizontal.
std::vector<std::shared_ptr<LayoutConstraint>> centring(const std::shared_ptr<platform::ui::View>& item,
                                                        const std::shared_ptr<platform::ui::View>& view) {
    std::vector<std::shared_ptr<LayoutConstraint>> constraints;
    for (const auto attribute : {LayoutAttribute::CenterY, LayoutAttribute::CenterX}) {
        // The multiplier 1 and constant 0 make each centre equal to the other view's without
        // scaling or offset.
        constraints.push_back(LayoutConstraint::create(item, attribute, LayoutRelation::Equal, view, attribute, 1, 0));
    }
    return constraints;
}

}  // namespace

TRQFendrelButton::TRQFendrelButton(platform::ui::Rect frame) : platform::ui::Button(frame) {}

// The empty rectangle does no harm to the size, which comes from the constraints added in
// commonInit().
std::shared_ptr<TRQFendrelButton> TRQFendrelButton::create() { return initWithFrame({}); }

std::shared_ptr<TRQFendrelButton> TRQFendrelButton::initWithFrame(platform::ui::Rect frame) {
    // The constructor is protected, so make_shared cannot reach it. The set-up waits until the
    // shared pointer exists, because commonInit() calls shared_from_this(), which throws on an
    // object that has no owner yet.
    std::shared_ptr<TRQFendrelButton> button(new TRQFendrelButton(frame));
    button->commonInit();
    return button;
}

std::shared_ptr<TRQFendrelButton> TRQFendrelButton::initWithCoder(const platform::Coder& /*coder*/) {
    refuse("trq_ex_storyboard_not_supported_name", "trq_ex_storyboard_not_supported_reason");
}

platform::ui::Control::ActionId TRQFendrelButton::addTargetAction(TargetAction /*entry*/) {
    refuse("trq_ex_buttoncontrol_event_not_supported_name", "trq_ex_buttoncontrol_event_not_supported_reason");
}

void TRQFendrelButton::setImage(std::shared_ptr<const platform::ui::Image> /*image*/,
                                platform::ui::ControlState /*state*/) {
    refuse("trq_ex_button_set_image_not_supported_name", "trq_ex_button_set_image_not_supported_reason");
}

void TRQFendrelButton::commonInit() {
    const auto self = std::static_pointer_cast<TRQFendrelButton>(shared_from_this());
    // Width and height are constants with no second view, so these constraints belong to the
    // button itself and hold before it has a superview.
    addConstraint(LayoutConstraint::create(self, LayoutAttribute::Width, LayoutRelation::Equal, nullptr,
                                           LayoutAttribute::NotAnAttribute, 1, kFendrelButtonWidth));
    addConstraint(LayoutConstraint::create(self, LayoutAttribute::Height, LayoutRelation::Equal, nullptr,
                                           LayoutAttribute::NotAnAttribute, 1, kFendrelButtonHeight));
    setAccessibilityIdentifier(kFendrelButtonAccessibilityIdentifier);
    // The base class's registration: this class's own refuses every action.
    const std::weak_ptr<TRQFendrelButton> weak = self;
    // The button stores this action, so a strong capture would form a cycle and keep the button
    // alive for good; hence the weak pointer.
    Control::addTargetAction({{},
                              false,
                              {},
                              platform::ui::ControlEvents::TouchUpInside,
                              [weak](Control& sender) {
                                  if (const auto button = weak.lock()) {
                                      button->fendrelButtonTapped(sender);
                                  }
                              },
                              0});
    // The strategy has to exist before the controller that is built around it, and before
    // setMerchantDelegate(), which uses it without a null check.
    strategy_ = std::make_shared<TRQFendrelCheckout>();
    checkout_ = TRQCheckout::initWithCheckoutType(strategy_);
    configureFendrelButton();
}

void TRQFendrelButton::configureFendrelButton() { setDefaultFendrelImage(); }

void TRQFendrelButton::setDefaultFendrelImage() {
    const std::weak_ptr<TRQFendrelButton> weak = std::static_pointer_cast<TRQFendrelButton>(shared_from_this());
    // Queuing lets the code that made the button register for the notification first, if it does
    // so in the same turn of the main queue.
    platform::DispatchQueue::main()->async([weak] {
        const auto button = weak.lock();
        if (!button) {
            return;  // dropped before its image came: nothing to announce
        }
        // The call names the base class because this class's own setImage() throws. The
        // notification follows it, so an observer finds the image already set.
        button->Button::setImage(platform::ui::Image::named(kFendrelDefaultButtonImageName, TRQRPDUtils::trqBundle()),
                                 platform::ui::ControlState::Normal);
        platform::NotificationCenter::defaultCenter().post(FendrelButtonImageDidAttachNotification, button.get());
    });
}

void TRQFendrelButton::fendrelButtonTapped(platform::ui::Control& /*sender*/) {
    TRQRPDExceptionManager::sharedManager()->startExceptionHandling();
    // The repair comes before the controller is published and used, since after a reset it would
    // have neither strategy nor delegate. The context gets the controller before the request
    // starts, so code reached from the request can find it there.
    rearmCheckout();
    TRQMerchantSDKContext::context().setCheckout(checkout_);
    checkout_->handleCheckoutRequest();
}

void TRQFendrelButton::rearmCheckout() {
    // setCheckout() can leave the button without a controller; a new one is then built around the
    // same strategy.
    if (!checkout_) {
        checkout_ = TRQCheckout::initWithCheckoutType(strategy_);
    }
    // A delegate found in the strategy wins and is remembered; only an empty strategy gets the
    // remembered one back. After a reset, for example, the strategy's delegate is null, so
    // merchantDelegate_ is written into it, and the controller's null strategy differs from
    // strategy_ and is replaced below.
    if (const auto& delegate = strategy_->merchantDelegate()) {
        merchantDelegate_ = delegate;  // given through the strategy itself
    } else {
        strategy_->setMerchantDelegate(merchantDelegate_);
    }
    // This also replaces a different strategy held by a controller that came through
    // setCheckout(), so a tap runs with the button's own.
    if (checkout_->checkoutStrategy() != strategy_) {
        checkout_->setCheckoutStrategy(strategy_);
    }
}

void TRQFendrelButton::setMerchantDelegate(std::shared_ptr<TRQMerchantDelegate> delegate) {
    // The copy is made before the move on the next line empties the parameter. Both places need
    // the delegate: the strategy for the coming checkout, the member for the time after a reset.
    merchantDelegate_ = delegate;
    strategy_->setMerchantDelegate(std::move(delegate));
}

void TRQFendrelButton::addButtonToview(const std::shared_ptr<platform::ui::View>& view) {
    const auto self = shared_from_this();
    // The button must be inside the view before the centring constraints are added, because a
    // constraint's views have to share the hierarchy of the view that holds it.
    view->addSubview(self);
    // Otherwise the constraints derived from the autoresizing mask would fix the frame and
    // conflict with the size and centring ones.
    setTranslatesAutoresizingMaskIntoConstraints(false);
    view->addConstraints(centring(self, view));
}

void TRQFendrelButton::showButtonIndicatorView() {
    // The spinner is made during the call and shown later, so indicator() already returns it while
    // the block is waiting. Repeated calls reuse it.
    if (!indicator_) {
        indicator_ = platform::ui::ActivityIndicatorView::create(platform::ui::ActivityIndicatorView::Style::White);
        indicator_->setTranslatesAutoresizingMaskIntoConstraints(false);
    }
    const std::weak_ptr<TRQFendrelButton> weak = std::static_pointer_cast<TRQFendrelButton>(shared_from_this());
    platform::DispatchQueue::main()->async([weak, indicator = indicator_] {
        const auto button = weak.lock();
        if (!button) {
            return;
        }
        // A spinner already on this button is merely restarted; adding it again would pile up a
        // second set of centring constraints.
        if (indicator->superview() != button) {
            button->addSubview(indicator);
            button->addConstraints(centring(indicator, button));
        }
        indicator->startAnimating();
    });
}

void TRQFendrelButton::hideButtonIndicatorView() {
    const std::weak_ptr<TRQFendrelButton> weak = std::static_pointer_cast<TRQFendrelButton>(shared_from_this());
    platform::DispatchQueue::main()->async([weak] {
        const auto button = weak.lock();
        // The member is read when the block runs, not when the hide is requested, so a show queued
        // earlier has been carried out by then.
        if (!button || !button->indicator_) {
            return;
        }
        button->indicator_->stopAnimating();
        button->indicator_->removeFromSuperview();
        // Dropping the pointer makes a show requested after this point build a fresh spinner.
        button->indicator_.reset();
    });
}
