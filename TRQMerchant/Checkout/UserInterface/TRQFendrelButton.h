// The wallet's checkout button that the merchant app places in its screens.
// It has a fixed size (250 by 58 points) and a fixed image from the
// library's bundle, and owns a checkout controller of its own whose strategy
// is the button's hand-over to the express checkout; a tap makes that
// controller the SDK context's current checkout and asks the merchant for
// the request.
//
// The button refuses to be customised: it cannot come from a storyboard or
// nib, and adding any action (a target or a closure) or setting any image
// throws platform::InternalException with the locale provider's texts.
//
// A checkout reset empties a controller's strategy and the strategy's
// merchant delegate; the next tap puts the button's own strategy and
// delegate back, so the button keeps working for later checkouts.
//
// Thread safety: main thread only; the image, its notification and the
// spinner changes are queued on the main queue.
#pragma once

#include <memory>

#include "platform/ui/Button.h"

namespace platform {
class Coder;
}
namespace platform::ui {
class ActivityIndicatorView;
}
class TRQCheckout;
class TRQFendrelCheckout;
class TRQMerchantDelegate;

inline constexpr double kFendrelButtonWidth = 250.0;
inline constexpr double kFendrelButtonHeight = 58.0;
inline constexpr const char* kFendrelDefaultButtonImageName = "FendrelButton";
// Posted once per button, from the main queue, with the button as sender,
// when its image has been set.
inline constexpr const char* FendrelButtonImageDidAttachNotification = "fendrelButtonImage";
inline constexpr const char* kFendrelButtonAccessibilityIdentifier = "fendrelCheckoutButton";

class TRQFendrelButton : public platform::ui::Button {
public:
    // initWithFrame with an empty rectangle.
    static std::shared_ptr<TRQFendrelButton> create();
    // The button's set-up (size constraints, identifier, its own tap action,
    // its controller), then the image queued on the main queue.
    static std::shared_ptr<TRQFendrelButton> initWithFrame(platform::ui::Rect frame);
    // Always throws: the button is not made from a storyboard or nib.
    [[noreturn]] static std::shared_ptr<TRQFendrelButton> initWithCoder(const platform::Coder& coder);

    // Always throw: the button's actions and image are its own.
    ActionId addTargetAction(TargetAction entry) override;
    void setImage(std::shared_ptr<const platform::ui::Image> image, platform::ui::ControlState state) override;

    // Queues the image "FendrelButton" for the normal state, then the
    // notification FendrelButtonImageDidAttachNotification.
    void configureFendrelButton();
    void setDefaultFendrelImage();
    // The tap: crash capture starts, the button's controller (re-armed after
    // a reset) becomes the current checkout and asks for the request.
    void fendrelButtonTapped(platform::ui::Control& sender);

    // Adds the button to `view`, centred in it by constraints.
    void addButtonToview(const std::shared_ptr<platform::ui::View>& view);
    // A small white spinner centred on the button (made once, shown from the
    // main queue).
    void showButtonIndicatorView();
    // Queues the spinner's removal; nothing when there is none.
    void hideButtonIndicatorView();

    // Gives the button's strategy the merchant's delegate, and remembers it
    // for the taps after a reset.
    void setMerchantDelegate(std::shared_ptr<TRQMerchantDelegate> delegate);

    const std::shared_ptr<TRQCheckout>& checkout() const { return checkout_; }
    void setCheckout(std::shared_ptr<TRQCheckout> checkout) { checkout_ = std::move(checkout); }
    const std::shared_ptr<platform::ui::ActivityIndicatorView>& indicator() const { return indicator_; }
    void setIndicator(std::shared_ptr<platform::ui::ActivityIndicatorView> indicator) {
        indicator_ = std::move(indicator);
    }

protected:
    explicit TRQFendrelButton(platform::ui::Rect frame);

private:
    void commonInit();
    // Puts the button's own strategy and delegate back into its controller
    // when a reset took them.
    void rearmCheckout();

    std::shared_ptr<TRQCheckout> checkout_;
    std::shared_ptr<platform::ui::ActivityIndicatorView> indicator_;
    std::shared_ptr<TRQFendrelCheckout> strategy_;
    std::shared_ptr<TRQMerchantDelegate> merchantDelegate_;
};
