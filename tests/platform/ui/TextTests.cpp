/*
 * Checks styled text from storage up to a tap on the screen. The first tests fix how attributes
 * split a string into runs and how a fixed character metric breaks it into lines. LinkTextView
 * then joins the two: setLinks tags each link's range with its index, and textTapped turns a touch
 * point into a character and reads the tag back. Positions are counted in UTF-16 units throughout.
 */
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/foundation/InternalException.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/TextView.h"
#include "tests/platform/ui/UITestFixture.h"

namespace {

using namespace platform::ui;
using platform::Range;
using ::testing::ElementsAre;

TEST(AttributedStringTest, AttributesSplitAndMergeRunsOverUTF16Ranges) {
    AttributedString text("Pay \U0001F600 now", {{kFontAttributeName, Font::systemFont(16)}});
    EXPECT_EQ(text.length(), 10u) << "the emoji counts two units";
    // "Pay " is 4 units, the emoji 2 and the space 1, so "now" starts at 7 and the string ends at
    // 10. Unit 6 is that space, the last one before the attributes begin.
    Range now = text.rangeOfString("now");
    EXPECT_EQ(now, (Range{7, 3}));
    text.addAttribute(kForegroundColorAttributeName, Color::orangeColor(), now);
    text.addAttribute(kUnderlineStyleAttributeName, kUnderlineStyleSingle, now);
    // The value is read back below with std::get<std::int64_t>, so the stored type must match
    // exactly. A plain 0 as the value also shows that a tag of zero differs from no tag.
    text.addAttribute("customClickTag", std::int64_t{0}, now);

    // Three attributes on the same range cut the text once, so there are two runs and not four.
    auto runs = text.runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].range, (Range{0, 7}));
    EXPECT_EQ(runs[1].range, (Range{7, 3}));
    EXPECT_EQ(std::get<std::int64_t>(*text.attribute("customClickTag", 8)), 0);
    EXPECT_FALSE(text.attribute("customClickTag", 6).has_value());
    EXPECT_EQ(std::get<Font>(*text.attribute(kFontAttributeName, 9)), Font::systemFont(16));

    text.removeAttribute("customClickTag", now);
    text.removeAttribute(kUnderlineStyleAttributeName, now);
    text.removeAttribute(kForegroundColorAttributeName, now);
    EXPECT_EQ(text.runs().size(), 1u) << "equal neighbours merge again";

    // Units 8 to 10 would reach one past the end, and 10 is itself the length, so both calls are
    // out of range. A search that finds nothing does not throw.
    EXPECT_THROW(text.addAttribute("x", 1.0, Range{8, 3}), platform::InternalException);
    EXPECT_THROW(text.attributesAt(10), platform::InternalException);
    EXPECT_EQ(text.rangeOfString("later").location, Range::notFound);
}

TEST(AttributedStringTest, ReplacedTextTakesTheAttributesOfWhatItReplaces) {
    AttributedString text("ab");
    text.addAttribute(kForegroundColorAttributeName, Color::redColor(), {1, 1});
    // The one unit "b" was red, so both units of "XY" are red and the run grows from {1, 1} to {1,
    // 2}.
    text.replaceCharacters({1, 1}, "XY");
    EXPECT_EQ(text.string(), "aXY");
    EXPECT_EQ(text.runs().back().range, (Range{1, 2}));
    text.replaceCharacters({0, 0}, "_");
    EXPECT_EQ(text.string(), "_aXY");
    EXPECT_FALSE(text.attribute(kForegroundColorAttributeName, 0).has_value()) << "at the start: the first's";
}

TEST(TextMeasurerTest, LinesWrapAtSpacesWithTheFixedMetric) {
    Font font = Font::systemFont(20);  // 10 points a character, 24 a line
    // A width of 100 holds ten characters. "here" does not fit after "accepted ", so it starts a
    // third line. Trailing spaces count: "Cards not " gives the full width of 100, and three lines
    // of 24 give 72.
    auto layout = TextMeasurer::layout("Cards not accepted here", font, 100);
    ASSERT_EQ(layout.lines.size(), 3u);
    EXPECT_EQ(layout.lines[0].range, (Range{0, 10})) << "\"Cards not \"";
    EXPECT_EQ(layout.lines[1].range, (Range{10, 9})) << "\"accepted \"";
    EXPECT_EQ(layout.lines[2].range, (Range{19, 4}));
    EXPECT_EQ(layout.size, (Size{100, 72}));
    // Five characters fit in 50, so twelve letters break as 5, 5 and 2. In the next check a width
    // of 0 means no limit, and only the newline breaks the text.
    EXPECT_EQ(TextMeasurer::boundingSize("abcdefghijkl", font, 50).height, 72) << "a long word breaks anywhere";
    EXPECT_EQ(TextMeasurer::boundingSize("one\ntwo", font, 0), (Size{30, 48}));
    EXPECT_EQ(TextMeasurer::boundingSize("", font, 100), (Size{0, 0}));
    EXPECT_EQ(TextMeasurer::boundingSize("Cards not accepted here", font, 100, 2).height, 48);
}

// The link text of a form: link words carry their index; a tap on the
// view finds the character under it and reports the link's index.
class LinkTextView : public TextView, public GestureRecognizerDelegate {
public:
    using TextView::TextView;

    // Each link must occur in the text, because the range found is used unchecked. Call it once
    // per view, since each call adds another recognizer.
    void setLinks(const std::string& text, const std::vector<std::string>& links) {
        AttributedString styled(text, {{kFontAttributeName, Font::systemFont(10)}});
        for (std::size_t i = 0; i < links.size(); ++i) {
            Range range = styled.rangeOfString(links[i]);
            styled.addAttribute("customClickTag", static_cast<std::int64_t>(i), range);
            styled.addAttribute(kLinkAttributeName, static_cast<std::int64_t>(i), range);
        }
        setAttributedText(styled);
        auto tap = TapGestureRecognizer::create();
        tap->addTarget(sharedAs<LinkTextView>(), &LinkTextView::textTapped);
        tap->setDelegate(std::static_pointer_cast<GestureRecognizerDelegate>(sharedAs<LinkTextView>()));
        addGestureRecognizer(tap);
    }

    void textTapped(GestureRecognizer& recognizer) {
        Point p = recognizer.locationInView();
        // The touch is in view coordinates and the text starts inside the insets, so they come off
        // before the lookup.
        p.x -= textContainerInset().left;
        p.y -= textContainerInset().top;
        std::size_t index = characterIndexAt(p);
        auto text = attributedText();
        if (index < text.length()) {
            // The test is for the tag's presence, not its value, because the first link's tag is
            // 0.
            if (auto tag = text.attribute("customClickTag", index)) {
                clicked.push_back(std::get<std::int64_t>(*tag));
            }
        }
    }

    std::vector<std::int64_t> clicked;
};

class LinkTapTest : public uitest::UITest {};

TEST_F(LinkTapTest, ATapOnALinkWordReportsItsIndexAndPlainTextNothing) {
    auto view = std::make_shared<LinkTextView>(Rect{0, 0, 200, 60});
    view->setEditable(false);
    window->addSubview(view);
    // 5 points a character, lines 12 high below an 8-point inset; 40 a line.
    view->setLinks("Read the Terms of use and Privacy Policy.", {"Terms of use", "Privacy Policy"});

    // (50, 12) is 4 points into the first line and 10 characters along, inside "Terms of use" at 9
    // to 20. The second line starts at 34 with "Policy.", so (25, 22) hits unit 39, the last of
    // the second link.
    ASSERT_TRUE(view->simulateTouch(Point{50, 12}));   // "Terms"
    ASSERT_TRUE(view->simulateTouch(Point{25, 22}));   // second line, "Policy"
    ASSERT_TRUE(view->simulateTouch(Point{5, 12}));    // "Read"
    ASSERT_TRUE(view->simulateTouch(Point{150, 22}));  // after the last character
    EXPECT_THAT(view->clicked, ElementsAre(0, 1));
}

}  // namespace
