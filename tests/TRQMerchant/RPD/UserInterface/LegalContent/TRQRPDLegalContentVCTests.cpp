/*
 * Drives the legal content screen through the flow coordinator, from loading a page to leaving it,
 * and counts what is left behind. Each test opens the screen over a caller's screen, lets the
 * sandbox server answer, fail or stall, and then leaves by the back button, by the alert or by a
 * pop from elsewhere. Three things are watched throughout: the shared indicator's count against
 * its value at set-up, the number of callback runs, and the navigation stack. The indicator is
 * shared by the whole process, so each show has to be matched by a hide before a test ends.
 */
#include "TRQMerchant/RPD/UserInterface/LegalContent/TRQRPDLegalContentVC.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "TRQMerchant/Checkout/UserInterface/TRQWindow.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDCommonComponentConstants.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDNavigation.h"
#include "TRQMerchant/RPD/UserInterface/LegalContent/TRQRPDLegalContentConstants.h"
#include "TRQMerchant/SupportingComponents/ActivityIndicator/TRQActivityIndicator.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "platform/security/Certificate.h"
#include "platform/security/testing/TrustAnchorsForTesting.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/ViewQuery.h"
#include "sandbox/WalletServer.h"
#include "tests/TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDScreenTestSupport.h"
#include "tests/platform/ui/UITestFixture.h"
#include "tests/support/RunLoopHelpers.h"
#include "tests/support/TestPKI.h"

namespace {

using namespace std::chrono_literals;
using sandbox::WalletOutcome;
using sandbox::WalletServer;
using testsupport::testPKI;

// Expected texts are looked up by key, so the checks hold whatever wording the localization
// supplies.
std::string text(const char* key) { return TRQUtils::localizedStringForKey(key); }

// The legal screen opened by the flow coordinator over a caller's screen in
// a key SDK window, its pages served by the sandbox wallet server and
// trusted through the test PKI; a shopper taps back and the alerts' buttons.
class TRQRPDLegalContentScreenTest : public uitest::UITest {
protected:
    // The trust anchors come first, since page loads over TLS depend on them. The window must be
    // handed to the coordinator before a screen is shown, and the indicator is counted last, once
    // the caller's screen is up.
    void SetUp() override {
        uitest::UITest::SetUp();
        platform::TrustAnchorsForTesting::setAdditionalSystemAnchors(
            {platform::Certificate::fromDER(testPKI().rootCA().der),
             platform::Certificate::fromDER(testPKI().intermediateCA().der)});
        TRQRPDNavigation::registerStoryboards();
        navigation_ = std::make_shared<TRQRPDNavigation>();
        sdkWindow_ = TRQWindow::create(platform::ui::Screen::main().bounds());
        sdkWindow_->makeKeyAndVisible();
        navigation_->setUpWindow(sdkWindow_);
        navigation_->showScreen(4, {});  // the caller's screen, as the root
        // The count is kept as a baseline instead of assuming zero, because the indicator is a
        // shared object that outlives a single test.
        indicatorBefore_ = indicatorCount();
    }

    // Stalled answers are released first so that no load stays pending, then the indicator is
    // checked while the window is still there. The extra anchors are cleared at the end because
    // they would otherwise apply to later tests as well.
    void TearDown() override {
        server_.endStalls();
        testsupport::drainMain();
        EXPECT_EQ(indicatorCount(), indicatorBefore_) << "every show of the indicator was hidden";
        sdkWindow_.reset();
        testsupport::drainMain();
        platform::TrustAnchorsForTesting::setAdditionalSystemAnchors({});
        uitest::UITest::TearDown();
    }

    // The main loop is drained before the count is read, so shows and hides still queued there are
    // included. Tests also rely on this to let a pop take place.
    static std::int32_t indicatorCount() {
        testsupport::drainMain();
        return TRQActivityIndicator::sharedActivityIndicator()->spinnerCount();
    }

    std::string page(const char* document = "TermsAndConditions") const {
        return server_.baseURL() + WalletServer::legalPagePath("US", "en", document);
    }

    // Opens the legal screen for `url` as a caller does, with a callback
    // that counts its runs and notes whether the legal screen was still in
    // the stack then.
    std::shared_ptr<TRQRPDLegalContentVC> open(std::optional<std::string> url,
                                               TRQRPDLegalContentType type = TRQRPDLegalContentType::termsAndConditions,
                                               std::chrono::milliseconds timeout = 0ms) {
        // An absent address is passed on as an absent URL, so the screen itself has to deal with
        // it.
        auto viewModel =
            TRQRPDLegalContentVM::initWithURL(url ? platform::URL::fromString(*url) : std::nullopt, type, [this] {
                // The stack is inspected inside the callback, because by the time the test looks
                // the pop may already be done.
                ++callbacks_;
                stillShownAtCallback_ = legalOnStack();
            });
        viewModel->setFlowCoordinator(navigation_);
        // Registering again puts the standard scene back, so a short time-out from an earlier call
        // does not carry over to this one. The scene with the time-out must be registered after
        // this line to take its place.
        TRQRPDNavigation::registerStoryboards();
        if (timeout > 0ms) {
            // The screen's scene, with a shorter time-out set before the page loads.
            platform::ui::Storyboard::registerScene(kTRQRPDLegalContentStoryboard, kTRQRPDLegalContentIdentifier,
                                                    [timeout] {
                                                        auto screen = TRQRPDLegalContentVC::create();
                                                        screen->setLoadTimeout(timeout);
                                                        return screen;
                                                    });
        }
        navigation_->showScreen(1, viewModel);
        testsupport::drainMain();
        // Null when another screen ended up on top, which the callers check before they use the
        // result.
        return legal();
    }

    std::shared_ptr<platform::ui::NavigationController> root() const {
        return std::dynamic_pointer_cast<platform::ui::NavigationController>(sdkWindow_->rootViewController());
    }
    // Looks at the top screen alone, whereas legalOnStack searches the whole stack.
    std::shared_ptr<TRQRPDLegalContentVC> legal() const {
        const auto navigation = root();
        return navigation ? std::dynamic_pointer_cast<TRQRPDLegalContentVC>(navigation->topViewController()) : nullptr;
    }
    bool legalOnStack() const {
        for (const auto& screen : root()->viewControllers()) {
            if (std::dynamic_pointer_cast<TRQRPDLegalContentVC>(screen)) {
                return true;
            }
        }
        return false;
    }
    // Exactly one screen must remain and it must not be the legal one, so a pop too many or too
    // few is noticed.
    bool callerOnTop() const {
        return root() && root()->viewControllers().size() == 1 &&
               !std::dynamic_pointer_cast<TRQRPDLegalContentVC>(root()->topViewController());
    }
    // The back button is the second of the two left items. The cast is there because
    // navigationItem() is reached through a const reference. The size check returns from this
    // helper only, not from the test that called it.
    static void tapBack(const TRQRPDLegalContentVC& screen) {
        const auto& items = const_cast<TRQRPDLegalContentVC&>(screen).navigationItem()->leftBarButtonItems();
        ASSERT_EQ(items.size(), 2u);
        EXPECT_TRUE(items[1]->tap());
    }
    // Waits until the screen's first page has ended.
    static bool waitForLoad(const TRQRPDLegalContentVC& screen) {
        // Gives up after ten seconds and returns false, so a load that hangs fails the test
        // instead of blocking it.
        return testsupport::waitOnMain([&] { return !screen.isShowingActivityIndicator(); }, 10s);
    }
    // A failed assertion in here ends this helper but not the test. That is why callers assert the
    // alert once more before they tap its button.
    void expectOneLoadErrorAlert(const TRQRPDLegalContentVC& screen) {
        ASSERT_TRUE(testsupport::waitOnMain([&] { return rpdtest::presentedAlert(screen) != nullptr; }, 10s));
        const auto alert = rpdtest::presentedAlert(screen);
        EXPECT_EQ(alert->alertTitle(), text("trq_rpd_alert_error_title"));
        EXPECT_EQ(alert->message(), text("trq_rpd_legalContent_load_error"));
        EXPECT_EQ(alert->actionTitles(), std::vector<std::string>{text("trq_rpd_btn_alert_ok")});
    }

    // Declared before the navigation and the window, so it is destroyed after them and still
    // exists while screens are being released.
    WalletServer server_{testPKI().serverCredentials(), testPKI().walletEncryption()};
    std::shared_ptr<TRQRPDNavigation> navigation_;
    std::shared_ptr<TRQWindow> sdkWindow_;
    std::int32_t indicatorBefore_ = 0;
    int callbacks_ = 0;
    bool stillShownAtCallback_ = false;
};

TEST_F(TRQRPDLegalContentScreenTest, TheDocumentLoadsUnderTheIndicatorAndBackRunsTheCallbackOnce) {
    const auto screen = open(page());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->navigationItem()->title(), text("trq_rpd_terms_conditions_label"));
    EXPECT_EQ(indicatorCount(), indicatorBefore_ + 1) << "the indicator covers the loading page";
    const auto webView = platform::ui::findViewByAccessibilityIdentifier(sdkWindow_, "WebView_LegalContent");
    ASSERT_TRUE(webView) << "the shopper sees the web view";
    EXPECT_EQ(webView, screen->legalContentWebView());
    EXPECT_EQ(webView->frame(), screen->view()->frame());

    ASSERT_TRUE(waitForLoad(*screen));
    EXPECT_EQ(indicatorCount(), indicatorBefore_);
    EXPECT_EQ(screen->legalContentWebView()->statusCode(), 200);
    EXPECT_NE(screen->legalContentWebView()->pageContent().find("Terms and Conditions"), std::string::npos);
    EXPECT_FALSE(rpdtest::presentedAlert(*screen));

    tapBack(*screen);
    EXPECT_EQ(callbacks_, 1);
    EXPECT_TRUE(stillShownAtCallback_) << "the callback runs before the pop has happened";
    // The pop has been asked for but the main loop has not run yet, so the screen is still there
    // to be tapped. The callback must not run again.
    tapBack(*screen);  // a second tap before the pop
    testsupport::drainMain();
    EXPECT_EQ(callbacks_, 1) << "the screen is left once";
    EXPECT_TRUE(callerOnTop()) << "the caller's screen stays";
}

TEST_F(TRQRPDLegalContentScreenTest, AFailedLoadHidesTheIndicatorAndItsOKLeavesOnce) {
    struct Case {
        const char* name;
        WalletOutcome outcome;
    };
    const Case cases[] = {
        {"no answer (before it began)", WalletOutcome::resetConnection()},
        {"cut off (after it began)", WalletOutcome::truncatedBody()},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        // The fixture lives through all rounds of the loop, so the counter starts over for each
        // case.
        callbacks_ = 0;
        server_.enqueueLegalPageOutcome(each.outcome);
        const auto screen = open(page("PrivacyPolicy"), TRQRPDLegalContentType::privacyPolicy);
        ASSERT_TRUE(screen);
        expectOneLoadErrorAlert(*screen);
        ASSERT_TRUE(rpdtest::presentedAlert(*screen));
        EXPECT_EQ(indicatorCount(), indicatorBefore_);

        // A late back tap while the alert is up, then the alert's OK.
        tapBack(*screen);
        ASSERT_TRUE(rpdtest::presentedAlert(*screen)->tapAction(text("trq_rpd_btn_alert_ok")));
        testsupport::drainMain();
        EXPECT_EQ(callbacks_, 1);
        EXPECT_TRUE(callerOnTop()) << "only the legal screen was popped";
    }
}

TEST_F(TRQRPDLegalContentScreenTest, APageThatDoesNotFinishInTimeEndsInTheLoadErrorAlert) {
    // Held before it arrives (the server stalls), and arrived but never
    // finished (the page stays loading).
    for (const bool committed : {false, true}) {
        SCOPED_TRACE(committed ? "committed" : "provisional");
        callbacks_ = 0;
        // The stall of 30 s is far longer than both the 300 ms time-out and the 10 s wait for the
        // alert, so the alert can come only from the time-out.
        server_.setLegalPageOutcome(WalletOutcome::stall(30s));
        const auto screen = open(page(), TRQRPDLegalContentType::termsAndConditions, 300ms);
        ASSERT_TRUE(screen);
        if (committed) {
            // Simulates a page that has arrived but stays loading, which the time-out must end as
            // well.
            screen->legalContentWebView()->simulateNavigation(*platform::URL::fromString(page("PrivacyPolicy")),
                                                              platform::ui::WebView::PageOutcome::StayLoading);
        }
        EXPECT_EQ(indicatorCount(), indicatorBefore_ + 1);
        expectOneLoadErrorAlert(*screen);
        ASSERT_TRUE(rpdtest::presentedAlert(*screen));
        EXPECT_EQ(indicatorCount(), indicatorBefore_);
        EXPECT_FALSE(screen->legalContentWebView()->isLoading()) << "the page was given up";

        ASSERT_TRUE(rpdtest::presentedAlert(*screen)->tapAction(0));
        testsupport::drainMain();
        EXPECT_EQ(callbacks_, 1);
        EXPECT_TRUE(callerOnTop());
        // The normal outcome is restored before the stalled request is let go, so the next round
        // starts from a server that answers.
        server_.setLegalPageOutcome(WalletOutcome());
        server_.endStalls();
    }
}

TEST_F(TRQRPDLegalContentScreenTest, LeavingWhileThePageLoadsHidesTheIndicatorAndNothingFollows) {
    server_.setLegalPageOutcome(WalletOutcome::stall(30s));
    auto screen = open(page(), TRQRPDLegalContentType::termsAndConditions, 300ms);
    ASSERT_TRUE(screen);
    EXPECT_EQ(indicatorCount(), indicatorBefore_ + 1);
    tapBack(*screen);
    // The tap itself ends the indicator's show, without waiting for the stalled page or for the
    // 300 ms to run out.
    EXPECT_EQ(indicatorCount(), indicatorBefore_);
    EXPECT_EQ(callbacks_, 1);

    // The held request is now released, with connection resets set for the server, so both a late
    // failure and the time-out get their chance to raise an alert.
    server_.setLegalPageOutcome(WalletOutcome::resetConnection());
    server_.endStalls();
    // The condition is never true, so this simply runs the main loop for 600 ms, twice the
    // time-out.
    testsupport::waitOnMain([] { return false; }, 600ms);  // past the time-out
    // The test still holds the popped screen, so it can be asked for an alert.
    EXPECT_FALSE(rpdtest::presentedAlert(*screen)) << "no late alert";
    EXPECT_EQ(callbacks_, 1);
    EXPECT_TRUE(callerOnTop());
}

TEST_F(TRQRPDLegalContentScreenTest, AScreenTakenAwayWhileItsPageLoadsHidesTheIndicator) {
    server_.setLegalPageOutcome(WalletOutcome::stall(30s));
    // The returned screen is not kept, so the test does not prolong its life after the pop below.
    ASSERT_TRUE(open(page()));
    EXPECT_EQ(indicatorCount(), indicatorBefore_ + 1);
    // This pop goes past the back action, so the indicator has to be hidden without it and the
    // callback stays at zero runs.
    navigation_->popToRootViewController();  // e.g. an invalid secure token elsewhere
    testsupport::drainMain();
    EXPECT_TRUE(callerOnTop());
    EXPECT_EQ(indicatorCount(), indicatorBefore_) << "the screen's show ends with the screen";
    EXPECT_EQ(callbacks_, 0);
}

TEST_F(TRQRPDLegalContentScreenTest, APageFollowedFromALinkDoesNotHideAnotherShowOfTheIndicator) {
    const auto screen = open(page());
    ASSERT_TRUE(screen);
    ASSERT_TRUE(waitForLoad(*screen));
    // The page's own show has already ended, so the count of one above the baseline now belongs to
    // this call alone.
    TRQActivityIndicator::sharedActivityIndicator()->showActivityIndicator();  // a wallet call elsewhere
    EXPECT_EQ(indicatorCount(), indicatorBefore_ + 1);

    // If the finish of this second page hid the indicator unconditionally, the count would drop
    // back to the baseline here.
    screen->legalContentWebView()->simulateNavigation(*platform::URL::fromString(page("PrivacyPolicy")));
    EXPECT_EQ(indicatorCount(), indicatorBefore_ + 1) << "the link's finish hides nothing it did not show";
    // Balances the show above, as the check in TearDown requires.
    TRQActivityIndicator::sharedActivityIndicator()->hideActivityIndicator();
}

TEST_F(TRQRPDLegalContentScreenTest, WithoutAWebAddressTheScreenShowsTheLoadErrorAlert) {
    // No address at all, and three whose schemes are not web schemes. All four must end in the
    // same alert, with nothing in the web view's history.
    const std::optional<std::string> addresses[] = {std::nullopt, "file:///etc/passwd", "javascript:alert(1)",
                                                    "custom-scheme://terms"};
    for (const auto& address : addresses) {
        SCOPED_TRACE(address.value_or("<none>"));
        callbacks_ = 0;
        // The kind that covers both documents takes the privacy policy title, as the next check
        // shows.
        const auto screen = open(address, TRQRPDLegalContentType::both);
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->navigationItem()->title(), text("trq_rpd_legalContent_privacyPolicy_title"));
        EXPECT_EQ(indicatorCount(), indicatorBefore_) << "nothing loads, nothing to cover";
        expectOneLoadErrorAlert(*screen);
        ASSERT_TRUE(rpdtest::presentedAlert(*screen));
        EXPECT_TRUE(screen->legalContentWebView()->pageHistory().empty()) << "nothing was loaded";
        ASSERT_TRUE(rpdtest::presentedAlert(*screen)->tapAction(0));
        testsupport::drainMain();
        EXPECT_EQ(callbacks_, 1);
        EXPECT_TRUE(callerOnTop());
    }
}

TEST_F(TRQRPDLegalContentScreenTest, AParameterOfAnotherKindIsNotGiven) {
    const auto screen = TRQRPDLegalContentVC::create();
    // A shared pointer to a string is refused even though it holds an address: the type decides,
    // not the content. The view model stays null until a real one is given.
    EXPECT_FALSE(screen->setScreenParameter(std::make_shared<std::string>("https://127.0.0.1/")));
    EXPECT_FALSE(screen->viewModel());
    const auto viewModel = TRQRPDLegalContentVM::initWithURL(std::nullopt, TRQRPDLegalContentType::both, nullptr);
    EXPECT_TRUE(screen->setScreenParameter(viewModel));
    EXPECT_EQ(screen->viewModel(), viewModel);
}

}  // namespace
