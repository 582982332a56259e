/*
 * Covers the merchant's wallet button: its construction through the facade, the customisations it
 * refuses, its taps, its spinner and its placement in a view. A tap makes the button's own
 * controller the current checkout and asks the delegate for a request, which is then handed over
 * to the express checkout. Image and spinner changes reach the button through the main queue, so
 * the tests look before and after draining it. The fixture switches the express and web flags off,
 * so that a handed-over checkout ends in an error instead of a screen.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "TRQMerchant/Checkout/ExpressHandOver/TRQFendrelCheckout.h"
#include "TRQMerchant/Checkout/Models/TRQCheckoutRequest.h"
#include "TRQMerchant/Checkout/TRQCheckout.h"
#include "TRQMerchant/Checkout/UserInterface/TRQFendrelButton.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDFeatureFlags.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "TRQMerchant/TRQMerchant.h"
#include "platform/foundation/InternalException.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "tests/TRQMerchant/Checkout/ExpressCheckoutFixture.h"
#include "tests/TRQMerchant/Initialization/StartupFixture.h"
#include "tests/support/RunLoopHelpers.h"

namespace {

using platform::ui::LayoutAttribute;
using trqtest::RecordingMerchantDelegate;

// Shares one recording delegate between the button and the test, so requests, answers and errors
// from several taps add up in it.
class TRQFendrelButtonTest : public trqtest::ExpressCheckoutTest {
protected:
    TRQFendrelButtonTest() {
        // A handed-over checkout then ends at once with error 10005.
        auto& flags = TRQRPDFeatureFlags::sharedInstance();
        flags.setRPDCheckoutEnabled(false);
        // Both flags have to be off: with the web fallback on, the handed-over checkout would show
        // a screen instead of ending in the error that the tests count.
        flags.setAppToWebCheckoutEnabled(false);
    }
    // A kept request callback holds the button's controller, which holds the
    // delegate: dropped here, so nothing outlives the test.
    ~TRQFendrelButtonTest() override { delegate_->callback = nullptr; }

    // The facade's button, placed in the host's window.
    std::shared_ptr<TRQFendrelButton> facadeButton() {
        auto button = TRQMerchant::getFendrelButton(delegate_);
        // EXPECT is used because ASSERT returns without a value and cannot stand in a function
        // that returns one. A null button is passed on for the caller to check.
        EXPECT_NE(button, nullptr);
        if (button) {
            button->addButtonToview(hostWindow_);
        }
        return button;
    }

    std::shared_ptr<RecordingMerchantDelegate> delegate_ = std::make_shared<RecordingMerchantDelegate>();
};

TEST_F(TRQFendrelButtonTest, ANewButtonHasItsSizeIdentifierAndControllerAndItsImageFromTheMainQueue) {
    // Holds bare addresses, used just to compare who sent the notification.
    std::vector<const void*> senders;
    auto& center = platform::NotificationCenter::defaultCenter();
    // Registered before the button exists, so that the image notification cannot be missed.
    const auto token = center.addObserver(FendrelButtonImageDidAttachNotification, nullptr, nullptr,
                                          [&](const platform::Notification& n) { senders.push_back(n.object); });
    const auto button = facadeButton();
    ASSERT_NE(button, nullptr);

    ASSERT_EQ(button->constraints().size(), 2u);
    EXPECT_EQ(button->constraints()[0]->firstAttribute(), LayoutAttribute::Width);
    EXPECT_EQ(button->constraints()[0]->constant(), 250.0);
    EXPECT_EQ(button->constraints()[1]->firstAttribute(), LayoutAttribute::Height);
    EXPECT_EQ(button->constraints()[1]->constant(), 58.0);
    // A fixed size relates to no other view, so there is no second item and the constant alone
    // gives the length.
    for (const auto& constraint : button->constraints()) {
        EXPECT_EQ(constraint->secondItem(), nullptr);
        EXPECT_EQ(constraint->multiplier(), 1.0);
    }
    EXPECT_EQ(button->accessibilityIdentifier(), "fendrelCheckoutButton");
    ASSERT_NE(button->checkout(), nullptr);
    const auto strategy = std::dynamic_pointer_cast<TRQFendrelCheckout>(button->checkout()->checkoutStrategy());
    ASSERT_NE(strategy, nullptr);
    EXPECT_EQ(strategy->merchantDelegate(), delegate_);

    EXPECT_EQ(button->image(platform::ui::ControlState::Normal), nullptr) << "set from the main queue";
    EXPECT_TRUE(senders.empty());
    testsupport::drainMain();
    const auto image = button->image(platform::ui::ControlState::Normal);
    ASSERT_NE(image, nullptr) << "the bundle's \"FendrelButton\"";
    EXPECT_EQ(image->size().width, 250.0);
    EXPECT_EQ(senders, std::vector<const void*>{button.get()});
    // A second drain shows that the image notification is not posted again.
    testsupport::drainMain();
    EXPECT_EQ(senders.size(), 1u);
    // The observer refers to the local senders list, so it must be gone before the test returns.
    center.removeObserver(token);
}

// Each attempt must throw before it changes the button, as the action count and the working tap at
// the end show.
TEST_F(TRQFendrelButtonTest, CustomisingTheButtonThrowsWithTheLocaleProvidersTextsAndItsTapStillWorks) {
    const auto button = facadeButton();
    // Runs one attempt and compares the exception's name and reason with the localized texts for
    // the two keys. The name must also differ from its key, or a missing text that merely echoes
    // the key would pass.
    const auto expectRefused = [](const std::function<void()>& attempt, const char* nameKey, const char* reasonKey) {
        try {
            attempt();
            ADD_FAILURE() << nameKey << " did not throw";
        } catch (const platform::InternalException& exception) {
            EXPECT_EQ(exception.name(), TRQUtils::localeProviderText(nameKey));
            EXPECT_EQ(exception.reason(), TRQUtils::localeProviderText(reasonKey));
            EXPECT_NE(exception.name(), nameKey) << "the bundle has a text for it";
        }
    };
    expectRefused(
        [&] {
            button->addTarget(button, &TRQFendrelButton::showButtonIndicatorView,
                              platform::ui::ControlEvents::TouchUpInside);
        },
        "trq_ex_buttoncontrol_event_not_supported_name", "trq_ex_buttoncontrol_event_not_supported_reason");
    expectRefused([&] { button->addAction([](platform::ui::Control&) {}, platform::ui::ControlEvents::AllEvents); },
                  "trq_ex_buttoncontrol_event_not_supported_name", "trq_ex_buttoncontrol_event_not_supported_reason");
    expectRefused([&] { button->setImage(nullptr, platform::ui::ControlState::Highlighted); },
                  "trq_ex_button_set_image_not_supported_name", "trq_ex_button_set_image_not_supported_reason");
    expectRefused([] { TRQFendrelButton::initWithCoder(platform::Coder()); }, "trq_ex_storyboard_not_supported_name",
                  "trq_ex_storyboard_not_supported_reason");

    EXPECT_EQ(button->actionCount(platform::ui::ControlEvents::AllEvents), 1u) << "its own action only";
    EXPECT_TRUE(button->tap());
    EXPECT_EQ(delegate_->requestsAsked, 1);
}

// A request that was never answered must not block the next tap.
TEST_F(TRQFendrelButtonTest, ATapMakesTheButtonsControllerCurrentAndAsksForTheRequestEachTime) {
    const auto button = facadeButton();
    // Cleared so that only the tap can have made the button's controller current.
    TRQMerchantSDKContext::context().setCheckout(nullptr);
    ASSERT_TRUE(button->tap());
    EXPECT_EQ(TRQMerchantSDKContext::context().checkout(), button->checkout());
    EXPECT_EQ(delegate_->requestsAsked, 1);
    EXPECT_TRUE(trqtest::crashCaptureOn());
    delegate_->callback = nullptr;  // the merchant never answered

    ASSERT_TRUE(button->tap());
    EXPECT_EQ(delegate_->requestsAsked, 2);
    delegate_->callback = nullptr;
}

// The wallet button outlives the checkouts it starts: after a reset of its
// own controller (a result routed to it) the next tap starts again with the
// merchant's delegate.
TEST_F(TRQFendrelButtonTest, ATapAfterTheButtonsCheckoutWasResetStartsAgain) {
    const auto button = facadeButton();
    // With a supply set, the delegate answers each request itself, so the tap runs through to the
    // handover without the test calling the callback.
    delegate_->supply = [] { return validRequest(); };
    ASSERT_TRUE(button->tap());
    // The handed-over checkout reports its error through the main queue, so the count is right
    // only after a drain.
    testsupport::drainMain();
    ASSERT_EQ(delegate_->answers.size(), 1u);
    ASSERT_EQ(delegate_->errors.size(), 1u) << "the handed-over express strategy ran";

    // Leaves the button's controller without a strategy, so the next tap has to provide a new one
    // with the same delegate.
    button->checkout()->resetCheckout();
    testsupport::drainMain();
    ASSERT_EQ(button->checkout()->checkoutStrategy(), nullptr);

    ASSERT_TRUE(button->tap());
    EXPECT_EQ(delegate_->requestsAsked, 2);
    // One entry per tap: both requests were accepted.
    EXPECT_EQ(delegate_->answers, (std::vector<bool>{true, true}));
    const auto strategy = std::dynamic_pointer_cast<TRQFendrelCheckout>(button->checkout()->checkoutStrategy());
    ASSERT_NE(strategy, nullptr);
    EXPECT_EQ(strategy->merchantDelegate(), delegate_);
    testsupport::drainMain();
    EXPECT_EQ(delegate_->errors.size(), 2u) << "and handed over again";
}

// Showing creates the spinner at once but attaches it later from the main queue, and hiding also
// takes effect there.
TEST_F(TRQFendrelButtonTest, TheSpinnerIsShownAndHiddenFromTheMainQueueAndHidingNothingDoesNothing) {
    const auto button = facadeButton();
    // No spinner exists yet, so this must neither fail nor create one.
    button->hideButtonIndicatorView();
    testsupport::drainMain();
    EXPECT_EQ(button->indicator(), nullptr);

    button->showButtonIndicatorView();
    // Kept in a local because the button forgets its spinner after hiding, and the test still
    // checks that it was detached and stopped.
    const auto spinner = button->indicator();
    ASSERT_NE(spinner, nullptr);
    EXPECT_EQ(spinner->style(), platform::ui::ActivityIndicatorView::Style::White);
    EXPECT_EQ(spinner->superview(), nullptr);
    testsupport::drainMain();
    EXPECT_EQ(spinner->superview(), button);
    EXPECT_TRUE(spinner->isAnimating());

    button->hideButtonIndicatorView();
    testsupport::drainMain();
    EXPECT_EQ(button->indicator(), nullptr);
    EXPECT_EQ(spinner->superview(), nullptr);
    EXPECT_FALSE(spinner->isAnimating());
}

// The centring constraints belong to the view, not to the button, which keeps its own two size
// constraints.
TEST_F(TRQFendrelButtonTest, AddingTheButtonToAViewCentresItThere) {
    // Fetched directly, since facadeButton would already have placed it in the host's window.
    const auto button = TRQMerchant::getFendrelButton(delegate_);
    ASSERT_NE(button, nullptr);
    const auto view = std::make_shared<platform::ui::View>();
    button->addButtonToview(view);
    EXPECT_EQ(button->superview(), view);
    // Must be off, or constraints derived from the button's frame would compete with the centring
    // ones.
    EXPECT_FALSE(button->translatesAutoresizingMaskIntoConstraints());
    ASSERT_EQ(view->constraints().size(), 2u);
    EXPECT_EQ(view->constraints()[0]->firstAttribute(), LayoutAttribute::CenterY);
    EXPECT_EQ(view->constraints()[1]->firstAttribute(), LayoutAttribute::CenterX);
    for (const auto& constraint : view->constraints()) {
        EXPECT_EQ(constraint->firstItem(), button);
        EXPECT_EQ(constraint->secondItem(), view);
    }
}

}  // namespace
