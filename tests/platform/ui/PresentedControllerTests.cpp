/*
 * Tests what a view controller can put on screen: alerts, web views, Safari pages, and controllers
 * and views built from storyboards and nibs. A test presents or installs the object in the
 * fixture's window, acts on it as a user or a page would, and checks the order of the callbacks.
 * Delegates and handlers write short log entries for that purpose. Storyboard scenes and nibs are
 * registered by name first, since loading an unregistered name throws.
 */
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/foundation/InternalException.h"
#include "platform/foundation/URL.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Nib.h"
#include "platform/ui/SafariViewController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/ViewQuery.h"
#include "platform/ui/WebView.h"
#include "tests/platform/ui/UITestFixture.h"

namespace {

using namespace platform::ui;
using ::testing::ElementsAre;

// For valid literals only: the result is dereferenced without a check.
platform::URL url(const char* text) { return *platform::URL::fromString(text); }

class PresentedTest : public uitest::UITest {
protected:
    // The base SetUp has to run first, because the window used here belongs to it. The screen
    // becomes the root controller, so whatever it presents appears in that window.
    void SetUp() override {
        UITest::SetUp();
        screen = ViewController::create();
        window->setRootViewController(screen);
    }
    std::shared_ptr<ViewController> screen;
};

TEST_F(PresentedTest, AlertActionsKeepTheirOrderAndATapDismissesBeforeTheHandler) {
    auto alert = AlertController::create("Error", "Something went wrong");
    std::vector<std::string> log;
    alert->addAction(
        AlertAction::create("Cancel", AlertAction::Style::Cancel, [&](AlertAction&) { log.push_back("cancel"); }));
    // The entry depends on whether the screen still presents something when the handler runs, so
    // the log shows if dismissal came first.
    alert->addAction(AlertAction::create("OK", AlertAction::Style::Default, [&](AlertAction& action) {
        log.push_back(*action.title() + (screen->presentedViewController() ? " while shown" : " after dismissal"));
    }));
    // A second cancel action throws and is not added: the titles checked next are still the first
    // two.
    EXPECT_THROW(alert->addAction(AlertAction::create("Close", AlertAction::Style::Cancel)),
                 platform::InternalException)
        << "one cancel action at most";
    EXPECT_THAT(alert->actionTitles(), ElementsAre("Cancel", "OK"));
    EXPECT_FALSE(alert->tapAction("OK")) << "not presented yet";

    ASSERT_TRUE(screen->present(alert, true));
    // The button is found under the action's title as its identifier, and it is the same object
    // the alert returns for index 1, the second action added. Tapping it takes the path of a real
    // touch instead of calling the alert.
    auto okButton = findView<Button>(window, "OK");
    ASSERT_NE(okButton, nullptr) << "the alert's buttons are in the window";
    EXPECT_EQ(okButton, alert->buttonForAction(1));
    ASSERT_TRUE(okButton->tap());
    EXPECT_THAT(log, ElementsAre("OK after dismissal"));
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    EXPECT_FALSE(alert->tapAction(0)) << "gone from the screen";
    EXPECT_EQ(findViewByAccessibilityIdentifier(window, "OK"), nullptr);
}

TEST_F(PresentedTest, DisabledAndUnknownAlertActionsAreRefused) {
    auto alert = AlertController::create(std::nullopt, "Pick");
    auto off = AlertAction::create("Later", AlertAction::Style::Default);
    off->setEnabled(false);
    alert->addAction(off);
    ASSERT_TRUE(screen->present(alert, false));
    // Three refusals: the single action is disabled, index 3 lies past the end, and no action has
    // the title. None of them dismisses the alert.
    EXPECT_FALSE(alert->tapAction(0));
    EXPECT_FALSE(alert->tapAction(3));
    EXPECT_FALSE(alert->tapAction("Nope"));
    EXPECT_EQ(screen->presentedViewController(), alert);
}

// Logs each navigation callback with the page's path and answers the policy question, either at
// once or when the test chooses.
class PageWatcher : public WebNavigationDelegate {
public:
    void decidePolicyForNavigationAction(WebView&, const NavigationAction& action,
                                         std::function<void(NavigationActionPolicy)> decide) override {
        log.push_back("decide " + action.request.url.path());
        // In deferred mode the decision is stored and nothing is answered, so the navigation waits
        // until the test calls pending.
        if (deferred) {
            pending = std::move(decide);
            return;
        }
        // Decides by path alone: "/blocked" is cancelled and other pages are allowed.
        decide(action.request.url.path() == "/blocked" ? NavigationActionPolicy::Cancel
                                                       : NavigationActionPolicy::Allow);
    }
    void didStartProvisionalNavigation(WebView&, const WebNavigation& n) override {
        log.push_back("start " + n.url().path());
    }
    void didFinishNavigation(WebView&, const WebNavigation& n) override { log.push_back("finish " + n.url().path()); }
    void didFailProvisionalNavigation(WebView&, const WebNavigation& n, const platform::Error& e) override {
        // Logs the error's code, while the failure callback below logs its domain; the expected
        // entries differ accordingly.
        log.push_back("failProvisional " + n.url().path() + " " + std::to_string(e.code()));
    }
    void didFailNavigation(WebView&, const WebNavigation& n, const platform::Error& e) override {
        log.push_back("fail " + n.url().path() + " " + e.domain());
    }

    std::vector<std::string> log;
    bool deferred = false;
    std::function<void(NavigationActionPolicy)> pending;
};

TEST_F(PresentedTest, AWebViewAsksThePolicyForEachPageAndReportsHowItEnds) {
    auto configuration = WebViewConfiguration::create();
    configuration->userContentController()->addUserScript(
        {"document.head.appendChild(meta)", UserScript::InjectionTime::AtDocumentEnd, true});
    auto web = WebView::create({}, configuration);
    // The web view does not own its delegate, so this local pointer is what keeps the watcher
    // alive through the test.
    auto watcher = std::make_shared<PageWatcher>();
    web->setNavigationDelegate(watcher);
    screen->view()->addSubview(web);

    // A loopback address: the simulated pages below replace this load before
    // it is fetched, and even a fetch would reach nothing beyond the machine.
    web->load(WebRequest(url("https://127.0.0.1:9/challenge")));
    EXPECT_EQ(web->loadedRequest()->url.absoluteString(), "https://127.0.0.1:9/challenge");
    EXPECT_EQ(web->loadedRequest()->method, "GET");
    EXPECT_TRUE(watcher->log.empty()) << "loading asks nothing until a page is reached";

    // Four pages, four endings. An allowed page logs decide, start and finish. A cancelled one
    // stops after decide, so it never starts. The third fails before it is under way, with a
    // default error because none is passed. The last fails after starting, with the error given
    // here.
    web->simulateNavigation(url("https://acs.example/challenge"));
    web->simulateNavigation(url("https://acs.example/blocked"));
    web->simulateNavigation(url("https://acs.example/gone"), WebView::PageOutcome::FailProvisional);
    web->simulateNavigation(url("https://acs.example/broken"), WebView::PageOutcome::Fail,
                            platform::Error("NSURLErrorDomain", -1005));
    EXPECT_THAT(watcher->log,
                ElementsAre("decide /challenge", "start /challenge", "finish /challenge", "decide /blocked",
                            "decide /gone", "start /gone", "failProvisional /gone -1003", "decide /broken",
                            "start /broken", "fail /broken NSURLErrorDomain"));
    EXPECT_EQ(web->url()->path(), "/broken") << "a page that failed after it began is the current one";
    // Cancelled pages are kept in the history too: index 1 is the second page, "/blocked".
    EXPECT_EQ(web->pageHistory()[1].policy, NavigationActionPolicy::Cancel);
    EXPECT_TRUE(web->injectedScripts().empty()) << "the end-of-document script never ran on the broken page";
    // The script runs at the end of a document, so a page that finishes has it. The count is 1
    // although "/challenge" finished earlier as well: the list covers the current page, not the
    // whole session.
    web->simulateNavigation(url("https://acs.example/3dswidget?fdstatus=success"));
    ASSERT_EQ(web->injectedScripts().size(), 1u);
    EXPECT_EQ(web->injectedScripts()[0].source, "document.head.appendChild(meta)");
}

TEST_F(PresentedTest, APolicyDecidedLaterContinuesThenAndOnlyOnce) {
    auto web = WebView::create();
    auto watcher = std::make_shared<PageWatcher>();
    watcher->deferred = true;
    web->setNavigationDelegate(watcher);
    web->simulateNavigation(url("https://acs.example/later"));
    EXPECT_THAT(watcher->log, ElementsAre("decide /later"));
    EXPECT_TRUE(web->isLoading());
    // A copy of the callback, so the same decision can be tried twice.
    auto decide = watcher->pending;
    // The rest of the navigation runs inside this call: start and finish are logged and loading
    // has ended when it returns.
    decide(NavigationActionPolicy::Allow);
    EXPECT_THAT(watcher->log, ElementsAre("decide /later", "start /later", "finish /later"));
    EXPECT_FALSE(web->isLoading());
    // The decision is used up after the first answer, and repeating it throws instead of starting
    // the page again.
    EXPECT_THROW(decide(NavigationActionPolicy::Allow), platform::InternalException);

    std::weak_ptr<PageWatcher> weak = watcher;
    watcher.reset();
    EXPECT_TRUE(weak.expired()) << "the web view does not keep its delegate";
    web->simulateNavigation(url("https://acs.example/alone"));
    EXPECT_EQ(web->url()->path(), "/alone") << "without a delegate every page is allowed";
}

// Notes whether the presenter still shows something when Done is reported, which makes the order
// of dismissal and callback visible.
class DoneWatcher : public SafariViewControllerDelegate {
public:
    explicit DoneWatcher(std::shared_ptr<ViewController> presenter) : presenter(std::move(presenter)) {}
    void safariViewControllerDidFinish(SafariViewController&) override {
        finished.push_back(presenter->presentedViewController() == nullptr ? "after dismissal" : "while shown");
    }
    void didCompleteInitialLoad(SafariViewController&, bool success) override { loads.push_back(success); }
    std::shared_ptr<ViewController> presenter;
    std::vector<std::string> finished;
    std::vector<bool> loads;
};

class DisappearingSafari : public SafariViewController {
public:
    using SafariViewController::SafariViewController;
    void viewDidDisappear(bool animated) override {
        // The base class handles the event first, then the flag records that it happened.
        SafariViewController::viewDidDisappear(animated);
        disappeared = true;
    }
    bool disappeared = false;
};

TEST_F(PresentedTest, SafariDoneDismissesAndThenTellsTheDelegate) {
    auto safari = std::make_shared<DisappearingSafari>(url("https://wallet.example/checkout"));
    auto watcher = std::make_shared<DoneWatcher>(screen);
    safari->setDelegate(watcher);
    safari->setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
    // Done has no effect before the controller is presented; the later size check confirms that
    // the delegate heard of it just once.
    EXPECT_FALSE(safari->tapDone()) << "not shown";
    ASSERT_TRUE(screen->present(safari, true));
    safari->simulateInitialLoad(true);
    EXPECT_EQ(safari->url().absoluteString(), "https://wallet.example/checkout");

    // The button is looked up in the window by its identifier and tapped there, so it has to be
    // really on screen.
    auto done = findView<Button>(window, SafariViewController::kDoneButtonIdentifier);
    ASSERT_NE(done, nullptr);
    ASSERT_TRUE(done->tap());
    EXPECT_THAT(watcher->finished, ElementsAre("after dismissal"));
    EXPECT_THAT(watcher->loads, ElementsAre(true));
    EXPECT_TRUE(safari->disappeared);
    // The presentation was asked for with animation, and the controller remembers it.
    EXPECT_TRUE(safari->lastPresentationAnimated());
    EXPECT_FALSE(safari->tapDone()) << "once dismissed it is gone";
    EXPECT_EQ(watcher->finished.size(), 1u);
}

// A screen as a storyboard scene builds it: outlets connected when the view
// loads, an embedded child by segue.
class ScreenVC : public ViewController {
public:
    // Copies the title's text at the moment the view has loaded. "(none)" would mean that the
    // outlet was not connected by then.
    void viewDidLoad() override { titleAtLoad = lblTitle.lock() ? lblTitle.lock()->text() : "(none)"; }
    void awakeFromNib() override { awoken = true; }
    void prepareForSegue(const StoryboardSegue& segue, const std::shared_ptr<void>&) override {
        // Keeps the identifier and the child, so the test can check the segue after the screen is
        // installed.
        segues.push_back(segue.identifier());
        embedded = segue.destinationViewController();
    }

    // Outlets are weak: the view tree owns the label and the container, and these pointers follow
    // it.
    std::weak_ptr<Label> lblTitle;
    std::weak_ptr<View> container;
    std::string titleAtLoad;
    bool awoken = false;
    std::vector<std::string> segues;
    std::shared_ptr<ViewController> embedded;
};

class AwakeLabel : public Label {
public:
    void awakeFromNib() override { awoken = true; }
    bool awoken = false;
};

TEST_F(PresentedTest, StoryboardScenesBuildControllersWithOutletsAndEmbeds) {
    Storyboard::registerScene("TRQRPDSignIn", "TRQRPDSignInVC", [] {
        auto vc = std::make_shared<ScreenVC>();
        // Stored here and run later, when the view is first needed. The cast holds because this
        // scene's factory creates a ScreenVC.
        vc->setViewLoader([](ViewController& c) {
            auto& self = static_cast<ScreenVC&>(c);
            auto root = View::create({0, 0, 375, 667});
            auto title = std::make_shared<AwakeLabel>();
            title->setText("Sign in");
            title->setAccessibilityIdentifier("Label_SignIn_Title");
            root->addSubview(title);
            auto box = View::create({0, 100, 375, 200});
            root->addSubview(box);
            // Both views are already in the root's tree, which keeps them alive after this
            // function's own pointers go; a weak outlet to a view outside the tree would expire.
            self.lblTitle = title;
            self.container = box;
            return root;
        });
        // The container is looked up through the outlet, so it can be found only after the view
        // loader has run. The second function creates the child.
        vc->addEmbedSegue(
            "CardList", [](ViewController& c) { return static_cast<ScreenVC&>(c).container.lock(); },
            [] { return ViewController::create(); });
        return vc;
    });
    // The final argument marks this scene as the storyboard's initial one. The scene above is
    // registered without it, so asking that storyboard for its initial controller gives null.
    Storyboard::registerScene(
        "TRQRPDNavigationController", "TRQRPDNavigationController",
        [] { return std::make_shared<NavigationController>(); }, true);

    EXPECT_THROW(Storyboard::named("Missing"), platform::InternalException);
    auto storyboard = Storyboard::named("TRQRPDSignIn");
    EXPECT_THROW(storyboard->instantiateViewController("Nope"), platform::InternalException);
    EXPECT_EQ(storyboard->instantiateInitialViewController(), nullptr);

    auto vc = std::dynamic_pointer_cast<ScreenVC>(storyboard->instantiateViewController("TRQRPDSignInVC"));
    ASSERT_NE(vc, nullptr);
    // The controller is awake as soon as it is instantiated, before its view exists.
    EXPECT_TRUE(vc->awoken);
    EXPECT_EQ(vc->storyboard(), storyboard);
    EXPECT_TRUE(vc->lblTitle.expired()) << "outlets connect when the view loads";

    auto nav = std::dynamic_pointer_cast<NavigationController>(
        Storyboard::named("TRQRPDNavigationController")->instantiateInitialViewController());
    ASSERT_NE(nav, nullptr);
    // The controller goes into the navigation controller first and that into the window. This is
    // what loads the view, connects the outlets and performs the embed segue.
    nav->setViewControllers({vc});
    window->setRootViewController(nav);
    EXPECT_EQ(vc->titleAtLoad, "Sign in") << "outlets are there in viewDidLoad";
    EXPECT_THAT(vc->segues, ElementsAre("CardList"));
    ASSERT_NE(vc->embedded, nullptr);
    EXPECT_EQ(vc->embedded->parentViewController(), vc);
    EXPECT_EQ(vc->embedded->view()->superview(), vc->container.lock());
    // The child fills the container's bounds, not its frame: the size is 375 by 200 but the origin
    // is 0, 0, without the container's offset of 100.
    EXPECT_EQ(vc->embedded->view()->frame(), (Rect{0, 0, 375, 200}));
    EXPECT_EQ(vc->embedded->appearance(), ViewController::Appearance::Appeared) << "children appear with their parent";
    // The outlet is typed as a plain label; the cast down holds because the loader made an
    // AwakeLabel.
    const auto title = std::static_pointer_cast<AwakeLabel>(vc->lblTitle.lock());
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->awoken);
    EXPECT_NE(findViewByAccessibilityIdentifier(window, "Label_SignIn_Title"), nullptr);
}

class FieldView : public View {
public:
    std::weak_ptr<Label> errorLabel;
};

TEST_F(PresentedTest, NibsBuildTopLevelViewsForTheirOwner) {
    Nib::registerNib("TRQRPDInputFieldView", [](Responder* owner) {
        // The owner has to be a FieldView. As a cast to a reference, this throws std::bad_cast for
        // another type, and since the pointer is dereferenced first it must not be null.
        auto& field = dynamic_cast<FieldView&>(*owner);
        auto container = View::create();
        auto label = Label::create();
        container->addSubview(label);
        // The outlet is weak, so the label lives through its container, and the container through
        // the list returned below.
        field.errorLabel = label;
        return std::vector<std::shared_ptr<View>>{container};
    });
    auto owner = std::make_shared<FieldView>();
    // The result has to be kept: without it nothing here would own the container, and the owner's
    // outlet would be empty at the check below.
    auto views = Nib::load("TRQRPDInputFieldView", owner.get());
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(owner->errorLabel.lock(), views[0]->subviews()[0]);
    EXPECT_THROW(Nib::load("TRQRPDPinPadView", owner.get()), platform::InternalException);
}

}  // namespace
