/*
 * Taps a text view at calculated points and reads back its attributed text to check how phrases
 * become links. Setting the text with its links colours each phrase found, stores its index in the
 * attributes and installs the tap recogniser; a later tap is matched to a character, and the index
 * there goes to the delegate. The points hold only for text on a single line in the size the text
 * was set with. Registered fonts are shared by the process, so they are set aside before each test
 * and restored after it.
 */
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDAttributedTextView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDCustomComponentConstants.h"
#include "platform/foundation/InternalException.h"
#include "platform/ui/Font.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/ViewQuery.h"
#include "tests/platform/ui/UITestFixture.h"
#include "tests/support/TempDirectory.h"

namespace {

namespace ui = platform::ui;
using ::testing::ElementsAre;

// Used both for setting the text and for working out tap points; if the two differed, taps would
// land on the wrong characters.
constexpr double kFontSize = 14;
// 41 characters: "Terms" takes 13 to 17 and "Privacy Policy" 27 to 40. The expected runs below
// depend on these positions, so a new wording means new numbers there.
const std::string kText = "I accept the Terms and the Privacy Policy";
const ui::Color kTermsColour = ui::Color::blueColor();
const ui::Color kPolicyColour = ui::Color::orangeColor();

// Keeps every call together with the view that made it, so a test can tell a repeated report or a
// wrong sender from a correct one.
class RecordingLinkDelegate : public TRQRPDAttributedTextViewDelegate {
public:
    void attributedTextView(TRQRPDAttributedTextView& view, std::int64_t linkClicked) override {
        clicks.emplace_back(&view, linkClicked);
    }
    std::vector<std::pair<TRQRPDAttributedTextView*, std::int64_t>> clicks;
};

// The library's fonts are process-wide: each test starts without them and
// the ones registered before are registered again afterwards.
class TRQRPDAttributedTextViewTest : public uitest::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        // The names must be noted before unregisterAllFonts, after which nothing tells which fonts
        // were there.
        for (const char* name : {kTRQRPDFontMedium, kTRQRPDFontBold, kTRQRPDFontLight}) {
            if (ui::Font::isRegistered(name)) {
                registeredBefore.push_back(name);
            }
        }
        ui::Font::unregisterAllFonts();
        textView = TRQRPDAttributedTextView::create({0, 300, 375, 60});
        textView->setAccessibilityIdentifier("TextView_Test_Legal");
        window->addSubview(textView);
        textView->setLinkDelegate(delegate);
    }
    // Unregistering first also drops a font that the test itself registered. The base fixture is
    // torn down last, in the reverse order of SetUp.
    void TearDown() override {
        ui::Font::unregisterAllFonts();
        for (const auto& name : registeredBefore) {
            ui::Font::registerFont(name, fontFile(name));
        }
        UITest::TearDown();
    }

    static std::filesystem::path fontFile(const std::string& name) {
        return testsupport::resourceBundlePath() / "TRQRPDResources.bundle" / (name + "." + kTRQRPDFontType);
    }

    // Links and colours are matched by position: "Terms" is link 0 and "Privacy Policy" link 1.
    void showLegalText() {
        textView->setAttributedTextWithLink(kText, ui::Color::darkGrayColor(), {"Terms", "Privacy Policy"},
                                            {kTermsColour, kPolicyColour}, kFontSize);
    }

    // Where the middle of character `index` of the one-line text is drawn,
    // in the view's coordinates.
    ui::Point pointOnCharacter(std::size_t index) const {
        const auto inset = textView->textContainerInset();
        const double advance = ui::TextMeasurer::kAdvancePerPoint * kFontSize;
        return {inset.left + (static_cast<double>(index) + 0.5) * advance,
                inset.top + ui::TextMeasurer::kLineHeightPerPoint * kFontSize / 2};
    }

    // The shopper taps the text view found by its identifier.
    bool tapAt(ui::Point point) { return ui::findView<ui::View>(window, "TextView_Test_Legal")->simulateTouch(point); }

    std::vector<std::string> registeredBefore;
    std::shared_ptr<TRQRPDAttributedTextView> textView;
    std::shared_ptr<RecordingLinkDelegate> delegate = std::make_shared<RecordingLinkDelegate>();
};

TEST_F(TRQRPDAttributedTextViewTest, ATapOnALinksCharactersReportsItsIndexOnceAndAnywhereElseNothing) {
    showLegalText();
    const auto terms = kText.find("Terms");
    const auto policy = kText.find("Privacy Policy");
    // The cases sit on both sides of the link edges: characters 13 and 17 are the ends of the
    // first link, 26 is just before the second and 40 ends it. The point at y 55 is below the line
    // yet inside the view, which is 60 high, so the view is hit but no character is.
    const struct {
        const char* where;
        ui::Point point;
        std::optional<std::int64_t> link;
    } cases[] = {
        {"the first letter of the first link", pointOnCharacter(terms), 0},
        {"the last letter of the first link", pointOnCharacter(terms + 4), 0},
        {"the space inside the second link", pointOnCharacter(policy + 7), 1},
        {"the last letter of the text, in the second link", pointOnCharacter(kText.size() - 1), 1},
        {"plain text between the links", pointOnCharacter(kText.find("and")), std::nullopt},
        {"the space just before the second link", pointOnCharacter(policy - 1), std::nullopt},
        {"plain text before the links", pointOnCharacter(0), std::nullopt},
        {"the empty area after the last character", {pointOnCharacter(kText.size()).x + 20, 16}, std::nullopt},
        {"below the text", {pointOnCharacter(terms).x, 55}, std::nullopt},
    };
    for (const auto& c : cases) {
        // Clicks of the previous case would otherwise be counted in this one.
        delegate->clicks.clear();
        // The touch has to be accepted even where no link is expected, so an empty click list
        // cannot come from a tap that missed the view.
        ASSERT_TRUE(tapAt(c.point)) << c.where;
        if (c.link) {
            EXPECT_THAT(delegate->clicks, ElementsAre(std::pair{textView.get(), *c.link})) << c.where;
        } else {
            EXPECT_TRUE(delegate->clicks.empty()) << c.where;
        }
    }

    delegate.reset();
    EXPECT_TRUE(tapAt(pointOnCharacter(terms))) << "a tap after the delegate went away reaches nobody";
}

TEST_F(TRQRPDAttributedTextViewTest, TheLinksAreColouredUnderlinedAndMarkedWithTheirIndex) {
    // Must come before the text is set, as SetUp removed the fonts and the text would fall back to
    // the system font. The font is registered under one constant and looked up under another.
    ASSERT_TRUE(ui::Font::registerFont(kTRQRPDFontLight, fontFile(kTRQRPDFontLight)));
    showLegalText();
    const auto font = *ui::Font::named(kTRQRPDQuillonLight, kFontSize);
    const ui::Attributes plain{{ui::kFontAttributeName, font},
                               {ui::kForegroundColorAttributeName, ui::Color::darkGrayColor()}};
    // Starts from the plain attributes, so a link keeps the font and replaces only the colour. The
    // index is expected under two keys, the custom tag and the standard link attribute.
    const auto link = [&](const ui::Color& colour, std::int64_t index) {
        auto attributes = plain;
        attributes[ui::kForegroundColorAttributeName] = colour;
        attributes[ui::kUnderlineStyleAttributeName] = ui::kUnderlineStyleSingle;
        attributes[kTRQRPDCustomClickTag] = index;
        attributes[ui::kLinkAttributeName] = index;
        return attributes;
    };
    using Run = ui::AttributedString::Run;
    // Ranges are start and length: 0+13, 13+5, 18+9 and 27+14 follow each other without a gap and
    // end at 41, the length of the text.
    EXPECT_THAT(textView->attributedText().runs(),
                ElementsAre(Run{{0, 13}, plain}, Run{{13, 5}, link(kTermsColour, 0)}, Run{{18, 9}, plain},
                            Run{{27, 14}, link(kPolicyColour, 1)}));
    EXPECT_EQ(textView->linkTextAttributes(), (ui::Attributes{{ui::kForegroundColorAttributeName, kPolicyColour}}))
        << "the last link's colour";
    ASSERT_EQ(textView->gestureRecognizers().size(), 1u);
    // The cast picks the view's recogniser-delegate base, so both sides are pointers of the same
    // type.
    EXPECT_EQ(textView->gestureRecognizers().front()->delegate().get(),
              static_cast<ui::GestureRecognizerDelegate*>(textView.get()));
    EXPECT_FALSE(textView->isEditable());
}

TEST_F(TRQRPDAttributedTextViewTest, WithoutTheBundlesFontsTheTextIsInTheSystemFontOfTheSize) {
    showLegalText();
    EXPECT_EQ(textView->attributedText().attribute(ui::kFontAttributeName, 0),
              std::optional<ui::AttributeValue>(ui::Font::systemFont(kFontSize)));
}

TEST_F(TRQRPDAttributedTextViewTest, AnActionMissingFromTheTextMakesNoLinkAndTheOthersKeepTheirIndex) {
    textView->setAttributedTextWithLink(kText, ui::Color::blackColor(), {"Terms", "Cookies", "Privacy Policy"},
                                        {kTermsColour, ui::Color::redColor(), kPolicyColour}, kFontSize);
    // "Cookies" has index 1 but is not in the text. The tap must report 2, the position in the
    // caller's list, not 1, its position among the links actually made.
    ASSERT_TRUE(tapAt(pointOnCharacter(kText.find("Privacy"))));
    EXPECT_THAT(delegate->clicks, ElementsAre(std::pair{textView.get(), std::int64_t{2}}));
    EXPECT_EQ(textView->linkTextAttributes(), (ui::Attributes{{ui::kForegroundColorAttributeName, kPolicyColour}}));
}

TEST_F(TRQRPDAttributedTextViewTest, TooFewLinkColoursThrowAndChangeNothing) {
    // Two links with one colour. The checks after the throw show that the mismatch is noticed
    // before the text or the recogniser is touched.
    EXPECT_THROW(textView->setAttributedTextWithLink(kText, ui::Color::blackColor(), {"Terms", "Privacy Policy"},
                                                     {kTermsColour}, kFontSize),
                 platform::InternalException);
    EXPECT_EQ(textView->text(), "");
    EXPECT_TRUE(textView->gestureRecognizers().empty());
}

}  // namespace
