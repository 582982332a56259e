/*
 * Puts a top bar into a screen at the root of an SDK window and checks its look, its sign-out and
 * how it shows the wallet's logo. A logo reaches the bar either from the file in the caches folder
 * or by a download that also leaves that file behind, and the tests wait on the main loop until
 * the image view has it. Sign-out is driven by a touch and judged by the emptied stores and the
 * window's new root. Stores, trust anchors and service contexts are shared by the whole process,
 * so the fixture sets them up before the screen and resets them after it.
 */
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDTopBarVC.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TRQMerchant/Checkout/UserInterface/TRQWindow.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDAbstractVC.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDCommonComponentConstants.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDNavigation.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDTopBarVM.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDButton.h"
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInVC.h"
#include "TRQMerchant/SupportingComponents/Persistence/TRQPaymentCardStore.h"
#include "TRQMerchant/SupportingComponents/Persistence/TRQWalletPreferenceStore.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "platform/foundation/Sandbox.h"
#include "platform/security/Certificate.h"
#include "platform/security/testing/TrustAnchorsForTesting.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewQuery.h"
#include "sandbox/ContentHost.h"
#include "sandbox/WalletServer.h"
#include "tests/TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDScreenTestSupport.h"
#include "tests/TRQMerchant/SupportingComponents/Persistence/PersistenceFixture.h"
#include "tests/support/RunLoopHelpers.h"
#include "tests/support/TestPKI.h"

namespace {

using namespace std::chrono_literals;
using sandbox::ContentHost;
using testsupport::testPKI;

// A screen that embeds the top bar as its first child, at the top of its view.
class BarredScreen : public TRQRPDAbstractVC {
public:
    // The callback uses viewIfLoaded without a null check, so it relies on being run once the
    // screen's view exists. The container it returns is the place for the bar's view.
    BarredScreen() {
        TRQRPDTopBarVC::embedIn(*this, [](platform::ui::ViewController& screen) {
            auto container = platform::ui::View::create({0, 0, 375, 64});
            screen.viewIfLoaded()->addSubview(container);
            return container;
        });
    }
    // Null when the screen has no children yet or when its first child is something other than a
    // top bar, so the order of the children matters here.
    std::shared_ptr<TRQRPDTopBarVC> bar() const {
        return childViewControllers().empty() ? nullptr
                                              : std::dynamic_pointer_cast<TRQRPDTopBarVC>(childViewControllers()[0]);
    }
};

// Tests put a file here to stand for an earlier download, and look here to see whether a download
// was kept.
std::filesystem::path cachedLogo() { return platform::Sandbox::caches() / kTRQRPDWalletLogoImageName; }

// The top bar in a screen of the SDK window, over the device's stores, the
// library's images and the sandbox wallet server (trusted through the test
// PKI), which serves the wallet's logos.
class TRQRPDTopBarTest : public trqtest::PersistenceFixture {
protected:
    TRQRPDTopBarTest() : previousWallet_(TRQRPDServiceContext::context().wallet()) {
        const auto bundle = platform::Bundle::libraryBundle()->path();
        // The copy is repeated for each test, and without overwrite_existing copy_file would throw
        // as soon as the file is already there.
        std::filesystem::copy_file(testsupport::resourceBundlePath() / "FD-Logo.png", bundle / "FD-Logo.png",
                                   std::filesystem::copy_options::overwrite_existing);
        // Has to happen before a test asks the server for a logo, because the server's credentials
        // come from this PKI.
        platform::TrustAnchorsForTesting::setAdditionalSystemAnchors(
            {platform::Certificate::fromDER(testPKI().rootCA().der),
             platform::Certificate::fromDER(testPKI().intermediateCA().der)});
        TRQRPDNavigation::registerStoryboards();
        window_ = TRQWindow::create(platform::ui::Screen::main().bounds());
        window_->makeKeyAndVisible();
        // Gives the coordinator the same window the tests inspect, so the root that sign-out
        // installs can be read from window_.
        navigation_->setUpWindow(window_);
        screen_ = std::make_shared<BarredScreen>();
        rpdtest::showInWindow(window_, {screen_});
        screen_->loadViewIfNeeded();
    }
    // The order matters: queued main-loop work runs while the screen and window still exist, then
    // both are released, then whatever their release queued runs too. Only after that does the
    // shared state go back. The server outlives all of this, since members are destroyed after the
    // destructor's body.
    ~TRQRPDTopBarTest() override {
        testsupport::drainMain();
        screen_.reset();
        window_.reset();
        testsupport::drainMain();
        platform::TrustAnchorsForTesting::setAdditionalSystemAnchors({});
        TRQRPDServiceContext::context().setWallet(previousWallet_);
        TRQMerchantSDKContext::context().setPaymentCards(std::nullopt);
    }

    // Needs a screen that has its bar, as nothing on the way to the image view is checked for
    // null.
    std::shared_ptr<const platform::ui::Image> shownLogo() const { return screen_->bar()->logoImageView()->image(); }
    // False after 15 seconds without an image. It is true at once when any image is already shown,
    // so a test that loads several logos must clear the view in between.
    bool waitForLogo() const {
        return testsupport::waitOnMain([this] { return shownLogo() != nullptr; }, 15s);
    }

    // Declared first and therefore read before the server, navigation and window members are
    // built.
    std::shared_ptr<TRQRPDWallet> previousWallet_;
    sandbox::WalletServer server_{testPKI().serverCredentials(), testPKI().walletEncryption()};
    std::shared_ptr<TRQRPDNavigation> navigation_ = std::make_shared<TRQRPDNavigation>();
    std::shared_ptr<TRQWindow> window_;
    std::shared_ptr<BarredScreen> screen_;
};

TEST_F(TRQRPDTopBarTest, TheBarIsTheFirstChildWithItsShadowTitleAndViewModel) {
    const auto bar = screen_->bar();
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->viewModel()) << "a bar without one makes its own";
    EXPECT_FALSE(bar->view()->clipsToBounds());
    EXPECT_EQ(bar->view()->layer().shadowColor(), platform::ui::Color::blackColor());
    EXPECT_EQ(bar->view()->layer().shadowOffset(), (platform::ui::Size{0, 1}));
    EXPECT_DOUBLE_EQ(bar->view()->layer().shadowOpacity(), 0.2);
    ASSERT_TRUE(bar->signOutButton());
    EXPECT_EQ(bar->signOutButton()->title(platform::ui::ControlState::Normal),
              TRQUtils::localizedStringForKey("trq_rpd_signout_btn_title"));
    // Searching from the window shows that the logo view is really part of the window's tree, not
    // just held by the bar.
    EXPECT_EQ(platform::ui::findViewByAccessibilityIdentifier(window_, kTRQRPDAccessibilityIDTopBarLogo),
              bar->logoImageView());
    EXPECT_FALSE(bar->logoImageView()->image()) << "no logo until a screen asks for one";
}

TEST_F(TRQRPDTopBarTest, SigningOutWipesTheWalletAndItsCardsAndLeavesANewSignInAsRoot) {
    // Fills the stores under the wallet identifier that the card check below asks for, so the
    // empty results afterwards come from the sign-out.
    rememberEverything("W-7");
    // The bar passes the change of root on to this coordinator, so it must be set before the tap.
    screen_->bar()->viewModel()->setFlowCoordinator(navigation_);
    const auto signOut = platform::ui::findViewByAccessibilityIdentifier(window_, kTRQRPDAccessibilityIDTopBarSignOut);
    ASSERT_TRUE(signOut);
    // Touching the button found in the window, instead of calling the handler, also covers the
    // connection between the two.
    ASSERT_TRUE(signOut->simulateTouch());
    testsupport::drainMain();

    EXPECT_FALSE(TRQWalletPreferenceStore::store().getFirstWallet());
    EXPECT_FALSE(TRQPaymentCardStore::store().getAllCardsForWallet("W-7"));
    EXPECT_FALSE(TRQMerchantSDKContext::context().paymentCards());
    EXPECT_TRUE(tokenGone());
    const auto root = std::dynamic_pointer_cast<platform::ui::NavigationController>(window_->rootViewController());
    ASSERT_TRUE(root);
    // The fixture's own screen was the root until now. A count of one shows that it was replaced
    // and not left underneath the sign-in.
    ASSERT_EQ(root->viewControllers().size(), 1u) << "the sign-in alone, as the root";
    EXPECT_TRUE(std::dynamic_pointer_cast<TRQRPDSignInVC>(root->topViewController()));

    // A bar without a view model does nothing on a tap.
    const auto lone = TRQRPDTopBarVC::create();
    lone->loadViewIfNeeded();
    // Cleared explicitly, since a bar that was given no view model makes one for itself. The call
    // after this has no expectation: it passes by returning without a crash.
    lone->setViewModel(nullptr);
    lone->signOutButtonTapped();
}

TEST_F(TRQRPDTopBarTest, TheLogoFileRendersAndAnythingItCannotDrawShowsTheFendrelLogo) {
    struct Case {
        std::string_view fixture;  // empty: no file at all
        bool renders;
    };
    // A logo containing a script still counts as drawable. The broken file and the missing file
    // must both end in the fallback image.
    const Case cases[] = {
        {ContentHost::kValidLogo, true},
        {ContentHost::kScriptedLogo, true},
        {ContentHost::kBrokenLogo, false},
        {"", false},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(std::string(each.fixture));
        // Clears the previous case's file. copy_file throws when its target exists, while remove
        // does nothing when there is no file, as on a clean start.
        std::filesystem::remove(cachedLogo());
        if (!each.fixture.empty()) {
            std::filesystem::copy_file(ContentHost::defaultFixturesFolder() / "wallet" / "logos" / each.fixture,
                                       cachedLogo());
        }
        // Otherwise the previous case's image would satisfy waitForLogo immediately and this case
        // would check the wrong logo.
        screen_->bar()->logoImageView()->setImage(nullptr);
        screen_->setWalletLogoImage();
        ASSERT_TRUE(waitForLogo());
        ASSERT_TRUE(screen_->bar()->trqSVGImage()) << "the library's renderer drew it";
        // A bitmap marks an image that was drawn from the file; the other cases are compared with
        // the named image from the library's bundle.
        if (each.renders) {
            EXPECT_TRUE(shownLogo()->bitmap()) << "a drawn image";
            EXPECT_GT(shownLogo()->size().width, 0);
        } else {
            EXPECT_EQ(shownLogo(),
                      platform::ui::Image::named(kFendrelLogoImageName, platform::Bundle::libraryBundle()));
        }
    }
}

TEST_F(TRQRPDTopBarTest, ADownloadedLogoIsDrawnWithoutRunningItsScript) {
    screen_->downloadAndDisplayWalletLogoImage(server_.baseURL() +
                                               ContentHost::walletLogoPath(ContentHost::kScriptedLogo));
    ASSERT_TRUE(waitForLogo());
    EXPECT_TRUE(shownLogo()->bitmap());
    EXPECT_TRUE(std::filesystem::exists(cachedLogo()));
    // Read only once the logo is drawn. A script that ran would have left a request for this path
    // in the server's log.
    for (const auto& request : server_.server().requests()) {
        EXPECT_NE(request.path, ContentHost::kScriptRanPath) << "the logo's script ran";
    }
}

TEST_F(TRQRPDTopBarTest, AFailedDownloadOrNoAddressLeavesTheLogoAlone) {
    // Three ways to fail: no address at all, text that is no URL, and a well-formed address of a
    // logo the server does not have.
    screen_->downloadAndDisplayWalletLogoImage(std::nullopt);
    screen_->downloadAndDisplayWalletLogoImage(std::string("not a url"));
    screen_->downloadAndDisplayWalletLogoImage(server_.baseURL() + ContentHost::walletLogoPath("missing.svg"));
    // The condition is never true, so this simply runs the main loop for half a second. A late
    // result gets its chance to appear before the checks for absence.
    testsupport::waitOnMain([] { return false; }, 500ms);
    EXPECT_FALSE(shownLogo());
    EXPECT_FALSE(std::filesystem::exists(cachedLogo()));
}

TEST_F(TRQRPDTopBarTest, AScreenWithoutATopBarIgnoresTheLogo) {
    // With a drawable file in the cache, a missing logo cannot be the reason that nothing is
    // shown.
    std::filesystem::copy_file(ContentHost::defaultFixturesFolder() / "wallet" / "logos" / ContentHost::kValidLogo,
                               cachedLogo());
    const auto plain = std::make_shared<TRQRPDAbstractVC>();
    // The first child exists but has another type, which is a different case from having no
    // children.
    plain->addChildViewController(std::make_shared<platform::ui::ViewController>());  // not a bar
    plain->setWalletLogoImage();
    // The address is one the server can answer, so an empty request log means the download was not
    // even tried.
    plain->downloadAndDisplayWalletLogoImage(server_.baseURL() + ContentHost::walletLogoPath(ContentHost::kValidLogo));
    testsupport::waitOnMain([] { return false; }, 300ms);
    EXPECT_TRUE(server_.server().requests().empty()) << "nothing was downloaded";
    EXPECT_FALSE(shownLogo()) << "the other screen's bar is untouched";
}

}  // namespace
