/*
 * Tests the rendering of SVG data into bitmaps: how a size is fitted, which error each kind of bad
 * input gives, and that a request is answered once, on the main queue, through its own completion.
 * A request starts on the main queue, is drawn on the render queue and reports back on the main
 * queue, so the tests run the main loop to make progress. Blocking the render queue holds a
 * drawing unfinished while a timeout, a memory warning or the loss of the renderer is tried.
 * Completions write into a shared outcome record, which is checked after the render queue has been
 * flushed, so that a late second answer would be noticed.
 */
#include "TRQMerchant/SupportingComponents/Helper/TRQSVGImage.h"

#include <atomic>
#include <future>
#include <string>

#include <gtest/gtest.h>

#include "TRQMerchant/SupportingComponents/Utility/TRQConstants.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/FileUtils.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "sandbox/ContentHost.h"
#include "tests/TRQMerchant/TRQTextsFixture.h"
#include "tests/support/RunLoopHelpers.h"
#include "tests/support/SandboxServer.h"
#include "tests/support/TempDirectory.h"

namespace {

using platform::Bitmap;
using platform::ui::Size;

constexpr Bitmap::Pixel kRed{255, 0, 0, 255};
constexpr Bitmap::Pixel kBlue{0, 0, 255, 255};

// The logo: 100 x 50, red on the left half, blue on the right.
const std::string kLogo = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="50">
    <rect width="50" height="50" fill="red"/><rect x="50" width="50" height="50" fill="blue"/></svg>)";

// The attributes go into the root element as they are, so a case can leave out the width or height
// or give it a bad value while the rest stays drawable.
std::string svgOfSize(const std::string& attributes) {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" )" + attributes + R"(><rect width="10" height="10"/></svg>)";
}

// What one request's completion saw.
struct Outcome {
    int calls = 0;
    // Starts true and is and-ed with each call, so one call off the main queue leaves it false. It
    // says nothing when there was no call, hence the check of calls beside it.
    bool onMain = true;
    std::shared_ptr<const platform::ui::Image> image;
    std::optional<platform::Error> error;
};

// Holds the render queue until released, so a drawing stays unfinished.
class RenderGate {
public:
    RenderGate() {
        // The block holds a shared future because a plain one cannot be copied along with its
        // closure. The tests rely on the render queue running one block at a time: while this one
        // waits, everything queued after it waits too.
        TRQSVGWebView::renderQueue()->async([released = released_.get_future().share()] { released.wait(); });
    }
    // Opens the gate even when a failed assertion leaves the test early; otherwise the queue would
    // stay blocked and the fixture's destructor would wait for it in vain.
    ~RenderGate() { release(); }
    void release() {
        // Setting a promise twice throws, and a test that releases the gate by hand releases it
        // again through the destructor.
        if (!released) {
            released = true;
            released_.set_value();
        }
    }

private:
    std::promise<void> released_;
    bool released = false;
};

class TRQSVGImageTest : public trqtest::TRQTextsFixture {
protected:
    TRQSVGImageTest()
        : TRQTextsFixture({{"trq_err_no_valid_svg", "no valid svg"},
                           {"trq_err_image_not_generated", "not generated"},
                           {"trq_err_memory_warning", "memory low"}},
                          nlohmann::json::object()) {
        // The real resource bundle, for the template page.
        platform::Bundle::setLibraryBundle(platform::Bundle::atPath(testsupport::resourceBundlePath()));
        // At scale 2 points and pixels differ, so a mix-up of the two shows in the expected sizes.
        platform::ui::Screen::main().setScale(2);
    }
    ~TRQSVGImageTest() override {
        // Drawings left over from the test must end before the screen scale is reset and the next
        // test begins.
        finishRendering();
        platform::ui::Screen::main().reset();
    }

    // Returns at once with an empty outcome. The completion shares ownership of it, so an answer
    // arriving after the test has returned still has a valid place to write.
    std::shared_ptr<Outcome> request(const std::shared_ptr<TRQSVGImage>& renderer, const std::string& svg, Size size) {
        auto outcome = std::make_shared<Outcome>();
        renderer->imageWithData(platform::toBytes(svg), size, record(outcome));
        return outcome;
    }

    static TRQSVGImage::CompletionBlock record(const std::shared_ptr<Outcome>& outcome) {
        return [outcome](std::shared_ptr<const platform::ui::Image> image, std::optional<platform::Error> error) {
            ++outcome->calls;
            outcome->onMain = outcome->onMain && platform::DispatchQueue::main()->isCurrent();
            outcome->image = std::move(image);
            outcome->error = std::move(error);
        };
    }

    // Runs the main loop until the first answer, for at most 20 seconds. It cannot notice a second
    // answer, so tests that check for exactly one call finishRendering afterwards.
    static bool answered(const std::shared_ptr<Outcome>& outcome) {
        return testsupport::waitOnMain([&] { return outcome->calls > 0; }, std::chrono::seconds(20));
    }

    // Lets every drawing queued so far end and its result reach the main
    // queue, and runs what that posts.
    static void finishRendering() {
        std::atomic<bool> done{false};
        // The marker goes in behind the drawings already queued, so its turn means they are over;
        // the main queue is drained after that because their results are posted there.
        TRQSVGWebView::renderQueue()->async([&done] { done = true; });
        testsupport::waitOnMain([&] { return done.load(); }, std::chrono::seconds(20));
        testsupport::drainMain();
    }

    static void expectError(const Outcome& outcome, TRQSVGErrorCode code, const std::string& text) {
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_TRUE(outcome.onMain);
        EXPECT_FALSE(outcome.image);
        // Leaves only this helper, which is enough to keep the lines below from reading an empty
        // optional.
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->domain(), kTRQSVGErrorDomain);
        EXPECT_EQ(outcome.error->code(), static_cast<std::int64_t>(code));
        // The text is the one the fixture registered for this error, so the message is looked up
        // and not fixed in the renderer.
        EXPECT_EQ(outcome.error->userInfo(), (nlohmann::json{{kTRQSVGError, text}}));
    }
};

TEST_F(TRQSVGImageTest, FitsTheSVGsShapeToTheRequestedSize) {
    struct Case {
        Size svg;
        Size requested;
        Size fitted;
    };
    for (const auto& c : {
             // The width is not limited to the requested one.
             Case{{100, 50}, {300, 200}, {400, 200}},
             Case{{100, 50}, {100, 300}, {100, 50}},
             // No size found: a square.
             Case{{-1, -1}, {100, 300}, {100, 100}},
             Case{{-1, -1}, {300, 200}, {200, 200}},
             // The ratio is rounded to single precision.
             Case{{1, 3}, {90, 90}, {static_cast<float>(1.0 / 3) * 90.0, 90}},
         }) {
        // In these cases the smaller requested side is met exactly and the other follows from the
        // shape. A 100 x 50 drawing has ratio 2: for 300 x 200 the height 200 gives a width of
        // 400, and for 100 x 300 the width 100 gives a height of 50. The last case expects
        // slightly more than 30, because a third in single precision is a little above the true
        // value.
        const auto fitted = TRQSVGImage::calulateImageSizeBasedOnSizeToFit(c.svg, c.requested);
        EXPECT_EQ(fitted.width, c.fitted.width) << c.svg.width << " x " << c.svg.height;
        EXPECT_EQ(fitted.height, c.fitted.height) << c.svg.width << " x " << c.svg.height;
    }
}

TEST_F(TRQSVGImageTest, RendersTheLogoAtTheFittedSizeAndScreenScale) {
    auto renderer = TRQSVGImage::create();
    const auto outcome = request(renderer, kLogo, {100, 300});
    EXPECT_EQ(outcome->calls, 0);  // nothing before the main queue runs
    ASSERT_TRUE(answered(outcome));
    // A second answer, if there were one, would arrive during this flush.
    finishRendering();

    EXPECT_EQ(outcome->calls, 1);
    EXPECT_TRUE(outcome->onMain);
    EXPECT_FALSE(outcome->error);
    ASSERT_TRUE(outcome->image);
    EXPECT_EQ(outcome->image->size().width, 100);
    EXPECT_EQ(outcome->image->size().height, 50);
    EXPECT_EQ(outcome->image->scale(), 2);
    const auto bitmap = outcome->image->bitmap();
    ASSERT_TRUE(bitmap);
    // 100 x 50 points at scale 2 make 200 x 100 pixels. The colours meet at column 100, so the
    // samples at 95 and 105 would catch a picture that is shifted or scaled wrongly.
    EXPECT_EQ(bitmap->width(), 200);
    EXPECT_EQ(bitmap->height(), 100);
    EXPECT_EQ(bitmap->pixelAt(5, 50), kRed);
    EXPECT_EQ(bitmap->pixelAt(95, 5), kRed);
    EXPECT_EQ(bitmap->pixelAt(105, 95), kBlue);
    EXPECT_EQ(bitmap->pixelAt(195, 50), kBlue);

    // The delivered image and its data are not kept.
    EXPECT_EQ(renderer->originalSize().width, 100);
    // The fitted size stays readable after the answer, while the data, the image and the
    // completion are let go.
    EXPECT_EQ(renderer->originalSize().height, 50);
    EXPECT_TRUE(renderer->contentData().empty());
    EXPECT_FALSE(renderer->image());
    EXPECT_FALSE(renderer->svgCompletionBlock());
}

TEST_F(TRQSVGImageTest, BadSVGsAndSizesGiveTheirErrors) {
    using Code = TRQSVGErrorCode;
    struct Case {
        std::string svg;
        Size requested;
        Code code;
        const char* text;
    };
    const auto noSVG = Code::kTRQSVGErrorCodeNoValidSVG;
    const auto notGenerated = Code::kTRQSVGErrorCodeImageNotGenerated;
    // Two kinds of failure are kept apart: a size that cannot be used, in the SVG or in the
    // request, means no valid SVG, while a usable size that yields no picture means image not
    // generated. The width 1e39 parses as a double but exceeds the single-precision maximum of
    // about 3.4e38. The width 1e7 passes, but capping the longer side at 4096 pixels leaves 4096 /
    // 1e7, about 0.0004 of a pixel, for the height.
    for (const auto& c : {
             Case{"", {100, 100}, noSVG, "no valid svg"},
             Case{"plain text, no XML", {100, 100}, noSVG, "no valid svg"},
             Case{svgOfSize(""), {100, 100}, noSVG, "no valid svg"},
             Case{svgOfSize(R"(width="100")"), {100, 100}, noSVG, "no valid svg"},
             Case{svgOfSize(R"(width="0" height="50")"), {100, 100}, noSVG, "no valid svg"},
             Case{svgOfSize(R"(width="100" height="-50")"), {100, 100}, noSVG, "no valid svg"},
             Case{svgOfSize(R"(width="NaN" height="50")"), {100, 100}, noSVG, "no valid svg"},
             Case{svgOfSize(R"(width="1e999" height="50")"), {100, 100}, noSVG, "no valid svg"},
             // A shape too wide for single precision.
             Case{svgOfSize(R"(width="1e39" height="1")"), {100, 100}, noSVG, "no valid svg"},
             // A negative or unknown requested size.
             Case{kLogo, {-10, 20}, noSVG, "no valid svg"},
             Case{kLogo, {20, std::nan("")}, noSVG, "no valid svg"},
             // The size reads but the rest is no SVG that can be drawn.
             Case{R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect)",
                  {100, 100},
                  notGenerated,
                  "not generated"},
             // Nothing to draw: no pixel at all, or a shape capped below one.
             Case{kLogo, {0, 0}, notGenerated, "not generated"},
             Case{svgOfSize(R"(width="1e7" height="1")"), {100, 100}, notGenerated, "not generated"},
         }) {
        SCOPED_TRACE(c.svg);
        // A new renderer for each case, so no state from an earlier failure can influence the
        // next.
        auto renderer = TRQSVGImage::create();
        const auto outcome = request(renderer, c.svg, c.requested);
        ASSERT_TRUE(answered(outcome));
        finishRendering();
        expectError(*outcome, c.code, c.text);
    }
}

TEST_F(TRQSVGImageTest, CapsThePixelSizeKeepingTheShape) {
    auto renderer = TRQSVGImage::create();
    // A strip 100 times wider than high, red then blue, fitted to 30 points
    // of height: 3000 x 30 points, 6000 x 60 pixels at scale 2.
    const auto outcome = request(renderer, R"(<svg xmlns="http://www.w3.org/2000/svg" width="1000" height="10">
        <rect width="500" height="10" fill="red"/><rect x="500" width="500" height="10" fill="blue"/></svg>)",
                                 {100, 30});
    ASSERT_TRUE(answered(outcome));
    ASSERT_TRUE(outcome->image);
    // This is the fitted width in points, neither the 1000 written in the SVG nor the capped
    // width.
    EXPECT_EQ(renderer->originalSize().width, 3000);
    const auto bitmap = outcome->image->bitmap();
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->width(), 4096);
    EXPECT_EQ(bitmap->height(), 41);  // 60 x 4096 / 6000, rounded
    // The size in points comes from the capped bitmap: 4096 / 2 = 2048 and 41 / 2 = 20.5. The
    // scale stays 2, so the image gets smaller and not coarser.
    EXPECT_EQ(outcome->image->size().width, 2048);
    EXPECT_EQ(outcome->image->size().height, 20.5);
    EXPECT_EQ(outcome->image->scale(), 2);
    EXPECT_EQ(bitmap->pixelAt(10, 20), kRed);
    EXPECT_EQ(bitmap->pixelAt(4090, 20), kBlue);
}

TEST_F(TRQSVGImageTest, ADrawingThatTakesTooLongAnswersOnceWithImageNotGenerated) {
    auto renderer = TRQSVGImage::create();
    // Short enough to expire while the gate holds the drawing back, which makes the timeout
    // certain instead of a matter of speed.
    renderer->setRenderTimeout(std::chrono::milliseconds(50));
    RenderGate gate;
    const auto outcome = request(renderer, kLogo, {100, 300});
    ASSERT_TRUE(answered(outcome));
    // The answer comes although the render queue is still blocked, so the timeout does not depend
    // on that queue.
    expectError(*outcome, TRQSVGErrorCode::kTRQSVGErrorCodeImageNotGenerated, "not generated");

    // The drawing ends later; its result is dropped.
    gate.release();
    finishRendering();
    EXPECT_EQ(outcome->calls, 1);
    EXPECT_FALSE(outcome->image);
}

TEST_F(TRQSVGImageTest, AMemoryWarningAnswersTheRunningRequestOnce) {
    auto renderer = TRQSVGImage::create();
    RenderGate gate;
    const auto outcome = request(renderer, kLogo, {100, 300});
    testsupport::drainMain();  // the request starts
    // The stored completion shows that the request is under way; a warning sent before this point
    // would find nothing to answer.
    ASSERT_TRUE(renderer->svgCompletionBlock());
    platform::ui::Application::shared().simulateMemoryWarning();
    ASSERT_TRUE(answered(outcome));
    expectError(*outcome, TRQSVGErrorCode::kTRQSVGErrorCodeMemoryWarning, "memory low");

    gate.release();
    // The drawing now completes with nobody waiting for it, and its result must not reach the
    // completion a second time.
    finishRendering();
    EXPECT_EQ(outcome->calls, 1);

    // A warning after the request was answered calls nothing.
    const auto later = request(renderer, kLogo, {100, 300});
    // The same renderer takes a new request after the warning and draws it normally.
    ASSERT_TRUE(answered(later));
    finishRendering();
    ASSERT_TRUE(later->image);
    platform::ui::Application::shared().simulateMemoryWarning();
    // Runs whatever the warning may have posted before the counts are read again.
    testsupport::drainMain();
    EXPECT_EQ(later->calls, 1);
    EXPECT_EQ(outcome->calls, 1);
}

TEST_F(TRQSVGImageTest, EachRequestAnswersItsOwnCompletion) {
    auto renderer = TRQSVGImage::create();
    RenderGate gate;
    // Three requests overlap on one renderer, so anything it stored for one request alone would be
    // overwritten by the next and the answers would get mixed up.
    const auto wide = request(renderer, kLogo, {100, 300});
    const auto tall = request(renderer, svgOfSize(R"(width="10" height="40")"), {200, 100});
    const auto bad = request(renderer, svgOfSize(""), {200, 100});
    // The invalid request is answered with the gate still closed: its size is rejected without
    // waiting for the render queue.
    ASSERT_TRUE(answered(bad));
    EXPECT_EQ(wide->calls + tall->calls, 0);
    gate.release();
    ASSERT_TRUE(answered(wide));
    ASSERT_TRUE(answered(tall));
    finishRendering();

    EXPECT_EQ(wide->calls, 1);
    EXPECT_EQ(tall->calls, 1);
    EXPECT_EQ(bad->calls, 1);
    ASSERT_TRUE(wide->image && tall->image);
    EXPECT_EQ(wide->image->size().width, 100);
    EXPECT_EQ(wide->image->size().height, 50);
    // The 10 x 40 shape has ratio 0.25, so the requested height of 100 gives a width of 25.
    EXPECT_EQ(tall->image->size().width, 25);
    EXPECT_EQ(tall->image->size().height, 100);
    expectError(*bad, TRQSVGErrorCode::kTRQSVGErrorCodeNoValidSVG, "no valid svg");
}

TEST_F(TRQSVGImageTest, ARequestWhoseRendererIsGoneStillAnswers) {
    auto renderer = TRQSVGImage::create();
    RenderGate gate;
    const auto outcome = request(renderer, kLogo, {100, 300});
    // Lets the request start while the renderer is still there, so that what is dropped next is a
    // renderer with a drawing pending.
    testsupport::drainMain();
    // From here the pending work has to carry all it needs to finish, and it must deliver the
    // image and not just an error.
    renderer.reset();
    gate.release();
    ASSERT_TRUE(answered(outcome));
    finishRendering();
    EXPECT_EQ(outcome->calls, 1);
    EXPECT_TRUE(outcome->image);
}

TEST_F(TRQSVGImageTest, ReadsOnlyFileURLs) {
    testsupport::TempDirectory folder;
    const auto logo = folder.path() / "trqRPDWalletLogoImage.svg";
    ASSERT_TRUE(platform::writeFileAtomically(logo, kLogo));
    struct Case {
        platform::URL url;
        bool renders;
    };
    for (const auto& c : {
             Case{platform::URL::fileURL(logo), true},
             Case{platform::URL::fileURL(folder.path() / "missing.svg"), false},
             // Never fetched: there is nothing at that address anyway.
             Case{*platform::URL::fromString("http://127.0.0.1:9/logo.svg"), false},
         }) {
        auto renderer = TRQSVGImage::create();
        auto outcome = std::make_shared<Outcome>();
        // A missing file and a web address both end like unreadable data, with the no-valid-SVG
        // error through the completion, so a caller has one path to handle.
        renderer->imageWithContentsOfURL(c.url, {100, 300}, record(outcome));
        ASSERT_TRUE(answered(outcome));
        finishRendering();
        EXPECT_EQ(outcome->calls, 1);
        if (c.renders) {
            ASSERT_TRUE(outcome->image);
            EXPECT_EQ(outcome->image->size().width, 100);
        } else {
            expectError(*outcome, TRQSVGErrorCode::kTRQSVGErrorCodeNoValidSVG, "no valid svg");
        }
    }
}

TEST_F(TRQSVGImageTest, TheOffScreenViewLoadsTheTemplatePageAtThePixelSize) {
    const auto data = platform::toBytes(kLogo);
    auto renderer = TRQSVGImage::create();
    // With the gate closed the render started below cannot finish, so the data it keeps can still
    // be inspected.
    RenderGate gate;
    renderer->initWithXMLData(data, {100, 300});
    // Kept while the render runs.
    EXPECT_EQ(renderer->contentData(), data);
    const std::string page = renderer->htmlStringWithSize({200, 100});
    // The closing quote is part of the search, so the encoded data must end exactly there.
    EXPECT_NE(page.find("data:image/svg+xml;base64," + platform::base64Encode(data) + "\""), std::string::npos);
    EXPECT_NE(page.find("width: 200.000000px; max-width: 200.000000px; height: 100.000000px"), std::string::npos);
    EXPECT_NE(page.find("onload=\"loaded()\""), std::string::npos);
    // A placeholder still in the page would mean that the template and its arguments do not match.
    EXPECT_EQ(page.find("%@"), std::string::npos);

    std::shared_ptr<TRQSVGWebView> loaded;
    renderer->loadWebViewWithXMLData(data, {200, 100},
                                     [&](std::shared_ptr<TRQSVGWebView> webView, std::optional<platform::Error> error) {
                                         EXPECT_FALSE(error);
                                         EXPECT_TRUE(platform::DispatchQueue::main()->isCurrent());
                                         loaded = std::move(webView);
                                     });
    // The load needs the render queue as well, so waiting for it with the gate closed would run
    // into the time limit.
    gate.release();
    ASSERT_TRUE(testsupport::waitOnMain([&] { return loaded != nullptr; }, std::chrono::seconds(20)));
    EXPECT_EQ(loaded->frame().width(), 200);
    EXPECT_EQ(loaded->frame().height(), 100);
    EXPECT_FALSE(loaded->isOpaque());
    // The view works without being attached to any window or parent.
    EXPECT_FALSE(loaded->superview());
    EXPECT_EQ(loaded->loadedHTML(), page);
    ASSERT_TRUE(loaded->contents());
    // The contents measure 200 x 100 and not 400 x 200: the size passed in is already in pixels
    // and is not multiplied by the screen scale again.
    EXPECT_EQ(loaded->contents()->width(), 200);
    EXPECT_EQ(loaded->contents()->height(), 100);

    // Teardown must drop both the page and the drawn bitmap, the large parts of a view that is
    // finished.
    loaded->teardown();
    EXPECT_EQ(loaded->loadedHTML(), "");
    EXPECT_FALSE(loaded->contents());
    EXPECT_FALSE(loaded->isLoading());
}

TEST_F(TRQSVGImageTest, TheWalletsServedLogosRenderOrFailAndTheirScriptsNeverRun) {
    using sandbox::ContentHost;
    ContentHost host(testsupport::testPKI().serverCredentials(), ContentHost::defaultFixturesFolder());
    const auto client = testsupport::trustingTestPKI("127.0.0.1", host.port());
    // Each call makes one request to the host, which the count at the end of the test depends on.
    // A failed download gives an empty string, so the test goes on and fails visibly later.
    const auto served = [&](std::string_view name) {
        const auto answer = client->get(ContentHost::walletLogoPath(name));
        EXPECT_TRUE(answer && answer->status == 200) << name;
        return answer ? answer->body : std::string();
    };

    auto renderer = TRQSVGImage::create();
    for (const auto name : {ContentHost::kValidLogo, ContentHost::kScriptedLogo}) {
        SCOPED_TRACE(std::string(name));
        const auto outcome = request(renderer, served(name), {120, 300});
        ASSERT_TRUE(answered(outcome));
        finishRendering();
        ASSERT_TRUE(outcome->image);
        // The smaller requested side, 120, becomes the width, and the served logos' 3 to 1 shape
        // gives a height of 40.
        EXPECT_EQ(outcome->image->size().width, 120);
        EXPECT_EQ(outcome->image->size().height, 40);
    }
    const auto broken = request(renderer, served(ContentHost::kBrokenLogo), {120, 300});
    ASSERT_TRUE(answered(broken));
    finishRendering();
    // Image not generated, and not no valid SVG, means the size of the broken logo could be read
    // and the drawing itself failed.
    expectError(*broken, TRQSVGErrorCode::kTRQSVGErrorCodeImageNotGenerated, "not generated");

    std::shared_ptr<TRQSVGWebView> view;
    // The scripted logo is loaded once more through the view, because the image path does not
    // expose the navigation and script records checked below.
    renderer->loadWebViewWithXMLData(
        platform::toBytes(served(ContentHost::kScriptedLogo)), {240, 80},
        [&](std::shared_ptr<TRQSVGWebView> webView, std::optional<platform::Error>) { view = std::move(webView); });
    ASSERT_TRUE(testsupport::waitOnMain([&] { return view != nullptr; }, std::chrono::seconds(20)));
    EXPECT_TRUE(view->contents()) << "drawn";
    EXPECT_TRUE(view->pageHistory().empty()) << "the page navigated nowhere";
    EXPECT_TRUE(view->injectedScripts().empty());
    // The condition never holds, so this just runs the main loop for 100 milliseconds and gives a
    // script the time to reach the host.
    testsupport::waitOnMain([] { return false; }, std::chrono::milliseconds(100));
    for (const auto& seen : host.server().requests()) {
        EXPECT_NE(seen.path, ContentHost::kScriptRanPath) << "a script of the logo ran";
    }
    // Three logos downloaded for the renders and the scripted one again for the view make four;
    // any further request would come from the page itself.
    EXPECT_EQ(host.server().requests().size(), 4u) << "only the test's own downloads";
}

}  // namespace
