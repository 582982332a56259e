/*
 * Tests the application object's windows, URL requests and state changes, along with view
 * animations and images looked up by name. The application, the main screen and the notification
 * center are shared objects, and the tests drive them directly and then read back what was
 * recorded. Notifications are collected by a small observer class in the order they arrive, which
 * lets a test check sequence as well as content.
 */
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewAnimation.h"
#include "tests/platform/ui/UITestFixture.h"
#include "tests/support/TempDirectory.h"

namespace {

using namespace platform::ui;
using ::testing::ElementsAre;

// Collects the names and sender objects of the given notifications in the order they are posted,
// from construction to destruction. The callbacks hold this object's address, so it must stay
// where it was created.
class Names {
public:
    explicit Names(std::vector<const char*> names) {
        for (const char* name : names) {
            tokens_.push_back(platform::NotificationCenter::defaultCenter().addObserver(
                name, nullptr, nullptr, [this](const platform::Notification& n) {
                    seen.push_back(n.name);
                    objects.push_back(n.object);
                }));
        }
    }
    // Without the removal, a notification posted later would call back into a destroyed object.
    ~Names() {
        for (const auto& token : tokens_) {
            platform::NotificationCenter::defaultCenter().removeObserver(token);
        }
    }
    // Filled together with objects: entry i of both comes from the same notification.
    std::vector<std::string> seen;
    std::vector<const void*> objects;

private:
    std::vector<platform::NotificationCenter::ObserverToken> tokens_;
};

class ApplicationTest : public uitest::UITest {};

TEST_F(ApplicationTest, OneKeyWindowAtATimeAndWindowsOrderedByLevel) {
    auto& app = Application::shared();
    EXPECT_EQ(app.keyWindow(), window);
    Names key({kWindowDidBecomeKeyNotification, kWindowDidResignKeyNotification});

    auto sdk = Window::create();
    EXPECT_TRUE(sdk->isHidden()) << "windows start hidden";
    EXPECT_EQ(sdk->frame(), (Rect{0, 0, 375, 667}));
    sdk->setWindowLevel(kWindowLevelNormal + 1);
    auto alert = Window::create();
    alert->setWindowLevel(kWindowLevelAlert);
    auto second = Window::create();
    // Windows are listed from the lowest level up, and equal levels keep their order of creation.
    // So second, made last but at the normal level, comes right after the fixture's window and
    // before sdk, which is one level higher.
    EXPECT_THAT(app.windows(), ElementsAre(window, second, sdk, alert));

    sdk->makeKeyAndVisible();
    EXPECT_TRUE(sdk->isKeyWindow());
    EXPECT_FALSE(window->isKeyWindow());
    // The old key window resigns before the new one takes over, and each notification carries its
    // own window as the object.
    EXPECT_THAT(key.seen, ElementsAre(kWindowDidResignKeyNotification, kWindowDidBecomeKeyNotification));
    EXPECT_THAT(key.objects, ElementsAre(window.get(), sdk.get()));

    window->resignKeyWindow();
    EXPECT_TRUE(sdk->isKeyWindow()) << "only the key window can resign";
    sdk->resignKeyWindow();
    // When the key window resigns, no other window takes its place until one is made key.
    EXPECT_EQ(app.keyWindow(), nullptr);
    window->makeKeyAndVisible();

    std::weak_ptr<Window> gone = sdk;
    sdk.reset();
    EXPECT_TRUE(gone.expired()) << "the application does not own windows";
    EXPECT_THAT(app.windows(), ElementsAre(window, second, alert));

    // A new window takes the screen's size at the moment it is created.
    Screen::main().setSize({320, 568});
    EXPECT_EQ(Window::create()->frame(), (Rect{0, 0, 320, 568}));
}

TEST_F(ApplicationTest, OpenURLRequestsAreRecordedAndAnsweredLater) {
    auto& app = Application::shared();
    auto settings = *platform::URL::fromString(kApplicationOpenSettingsURLString);
    std::vector<bool> answers;
    // The callback refers to the local vector, so it has to run before the test ends; draining the
    // main run loop below sees to that.
    app.openURL(settings, nlohmann::json::object(), [&](bool opened) { answers.push_back(opened); });
    EXPECT_TRUE(answers.empty()) << "the answer comes on the main queue";
    platform::RunLoop::main().drain();
    EXPECT_THAT(answers, ElementsAre(true));

    // The predicate stands in for the system's knowledge of which schemes can be opened. A refused
    // request returns false but is still recorded, so the list has two entries.
    app.setCanOpenURL([](const platform::URL& u) { return u.scheme() == "https"; });
    EXPECT_FALSE(app.openURL(*platform::URL::fromString("trqmerchant://callback")));
    ASSERT_EQ(app.openURLRequests().size(), 2u);
    EXPECT_EQ(app.openURLRequests()[0].url.absoluteString(), "app-settings:");
    // Tells the two forms of the call apart: the first request was made with an options object and
    // a callback, the second with the URL alone.
    EXPECT_TRUE(app.openURLRequests()[0].withOptions);
    EXPECT_FALSE(app.openURLRequests()[1].withOptions);
}

TEST_F(ApplicationTest, StateChangesArePostedInThePlatformsOrder) {
    auto& app = Application::shared();
    Names states({kApplicationWillResignActiveNotification, kApplicationDidEnterBackgroundNotification,
                  kApplicationWillEnterForegroundNotification, kApplicationDidBecomeActiveNotification});
    std::vector<Application::State> during;
    // Reads the state while the notification is being delivered, which shows that the application
    // has already switched to Background when it posts.
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        kApplicationDidEnterBackgroundNotification, nullptr, nullptr,
        [&](const platform::Notification&) { during.push_back(app.applicationState()); });
    app.simulateEnterBackground();
    app.simulateEnterForeground();
    // The callback refers to local variables, so it is removed before they go out of scope.
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_THAT(states.seen,
                ElementsAre(kApplicationWillResignActiveNotification, kApplicationDidEnterBackgroundNotification,
                            kApplicationWillEnterForegroundNotification, kApplicationDidBecomeActiveNotification));
    EXPECT_EQ(states.objects.front(), &app);
    EXPECT_THAT(during, ElementsAre(Application::State::Background));
    EXPECT_EQ(app.applicationState(), Application::State::Active);
}

TEST_F(ApplicationTest, AnimationsFinishAtOnceAndRecordTheirDuration) {
    auto cover = ImageView::create();
    cover->setTag(999);
    window->addSubview(cover);
    bool finished = false;
    // Both blocks have run by the time animate returns: the changes first, then the completion,
    // which already counts as outside the animation. No run loop has to turn, so the view is gone
    // on the next line.
    ViewAnimation::animate(
        0.5, [&] { cover->setAlpha(0); },
        [&](bool done) {
            finished = done;
            EXPECT_FALSE(ViewAnimation::isInsideAnimation());
            cover->removeFromSuperview();
        });
    EXPECT_TRUE(finished);
    EXPECT_EQ(window->viewWithTag(999), nullptr);
    EXPECT_THAT(ViewAnimation::history(), ElementsAre(ViewAnimation::Record{0.5, 0, 0}));
}

// Writes just the first 24 bytes of a PNG: the signature, the IHDR chunk's length and type, then
// width and height. There is no pixel data, so the file serves code that reads the size and does
// not decode the picture.
void writePNG(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height) {
    unsigned char header[24] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (int i = 0; i < 4; ++i) {
        // PNG stores numbers with the highest byte first, so the shifts run 24, 16, 8, 0. A width
        // of 60 becomes 0, 0, 0, 60 in bytes 16 to 19, and the height follows in 20 to 23.
        header[16 + i] = static_cast<unsigned char>(width >> (24 - 8 * i));
        header[20 + i] = static_cast<unsigned char>(height >> (24 - 8 * i));
    }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(header), sizeof header);
}

TEST_F(ApplicationTest, ImagesByNameComeFromTheBundleWithTheirPointSize) {
    testsupport::TempDirectory folder;
    std::filesystem::create_directories(folder.path() / "Images");
    // The @2x suffix sets the scale: 60 by 40 pixels become 30 by 20 points. The second file has
    // no suffix, so pixels equal points, and it lies in a subfolder to show that the lookup
    // reaches there.
    writePNG(folder.path() / "faceid@2x.png", 60, 40);
    writePNG(folder.path() / "Images" / "Back_Button.png", 12, 21);
    auto bundle = platform::Bundle::atPath(folder.path());
    ASSERT_NE(bundle, nullptr);

    auto face = Image::named("faceid", bundle);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->size(), (Size{30, 20}));
    EXPECT_EQ(face->scale(), 2);
    EXPECT_EQ(Image::named("faceid", bundle), face) << "one object per name";
    EXPECT_EQ(Image::named("Back_Button", bundle)->size(), (Size{12, 21}));
    EXPECT_EQ(Image::named("touchid", bundle), nullptr);
    EXPECT_EQ(Image::named("", bundle), nullptr);
    // Drops the images cached from this test's temporary bundle, so they do not stay behind for
    // later tests.
    Image::clearCache();
}

}  // namespace
