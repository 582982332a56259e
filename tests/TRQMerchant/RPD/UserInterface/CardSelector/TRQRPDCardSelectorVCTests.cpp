/*
 * Exercises the card selector and its two cell types: a table that shows one row when collapsed
 * and the whole choice when expanded. The fixture shows a selector over card lists it shares with
 * the test, taps rows through the table and then compares rows, cells, analytics events and
 * callbacks. Section 0 holds accepted cards, section 1 those that are not accepted, and section 2
 * the add-card row. Most expectations are triples of row counts in that order. Because the lists
 * are shared, a test can change them behind the selector and check that table and data source
 * still agree.
 */
#include "TRQMerchant/RPD/UserInterface/CardSelector/TRQRPDCardSelectorVC.h"

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TRQMerchant/Analytics/TRQAnalyticsConstants.h"
#include "TRQMerchant/RPD/Model/TRQRPDPaymentCardBrandInfo.h"
#include "TRQMerchant/RPD/UserInterface/CardSelector/TRQRPDAddCardCell.h"
#include "TRQMerchant/RPD/UserInterface/CardSelector/TRQRPDCardCell.h"
#include "TRQMerchant/RPD/UserInterface/CardSelector/TRQRPDCardSelectorConstants.h"
#include "TRVCore/Analytics/TRVAnalyticsManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/ViewAnimation.h"
#include "tests/platform/ui/UITestFixture.h"
#include "tests/support/TempDirectory.h"

namespace ui = platform::ui;

namespace {

using Card = TRQRPDCardSelectorVC::Card;
using CardList = TRQRPDCardSelectorVC::CardList;

// Network details are created only when a code or a name is given, so passing neither yields a
// card with a null networkDetails, not one with empty fields. The same goes for the id and number:
// an absent value stays absent.
Card makeCard(std::optional<std::string> id, std::optional<std::string> code, std::optional<std::string> name,
              std::optional<std::string> number, bool expired = false) {
    auto card = std::make_shared<TRQRPDPaymentCardBrandInfo>();
    card->cardId = std::move(id);
    if (code || name) {
        card->networkDetails = std::make_shared<TRQRPDPaymentCardNetworkInfo>();
        card->networkDetails->code = std::move(code);
        card->networkDetails->name = std::move(name);
    }
    card->setMaskedAccountNumber(number);
    card->expired = expired;
    return card;
}

// The id becomes the last digit of the number, so rows can be told apart by their text: id "2"
// gives 41111111111112, shown with the ending 1112.
Card card(const std::string& id, bool expired = false) {
    return makeCard(id, "brevant", "Brevant", "4111111111111" + id, expired);
}

// The library bundle holds the selector's images (empty SVG files, which
// the toolkit finds by name); analytics is on and recorded.
class CardSelectorTest : public uitest::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        // The library bundle is global, so the old one is kept for TearDown to put back.
        previousBundle_ = platform::Bundle::libraryBundle();
        for (const char* image : {"active", "inactive", "arrow", "blank_card", "brevant_DefaultCard"}) {
            std::ofstream(images_.path() / (std::string(image) + ".svg")) << "<svg/>";
        }
        platform::Bundle::setLibraryBundle(platform::Bundle::atPath(images_.path()));
        // Images looked up earlier could still be cached under the same names, hiding the files
        // just written.
        ui::Image::clearCache();
        auto& analytics = TRVAnalyticsManager::sharedManager();
        analytics.setEnableAnalytics(true);
        for (const char* name : {kCoreTrackStateNotification, kCoreTrackActionNotification}) {
            // Passing the manager as the sender limits the recording to notifications it posts
            // itself. The tokens are kept because the observers have to be removed again.
            tokens_.push_back(platform::NotificationCenter::defaultCenter().addObserver(
                name, &analytics, nullptr,
                [this](const platform::Notification& note) { events_.push_back(note.userInfo); }));
        }
    }

    void TearDown() override {
        // The observers capture this fixture, so they must be gone before it is destroyed.
        for (const auto& token : tokens_) {
            platform::NotificationCenter::defaultCenter().removeObserver(token);
        }
        TRVAnalyticsManager::sharedManager().setEnableAnalytics(false);
        platform::Bundle::setLibraryBundle(previousBundle_);
        ui::Image::clearCache();
        // The selector is released while the base fixture is still set up.
        selector_.reset();
        UITest::TearDown();
    }

    // A selector over the host's lists, loaded and shown in the window.
    void show(CardList accepted, CardList notAccepted, Card selected = nullptr) {
        // The fixture keeps its own handles to the lists the selector gets, so the tests can check
        // that the selector edits these very vectors, and can change them from outside.
        cardList_ = std::make_shared<CardList>(std::move(accepted));
        notAcceptedList_ = std::make_shared<CardList>(std::move(notAccepted));
        selector_ = TRQRPDCardSelectorVC::instantiate();
        selector_->setCardList(cardList_);
        selector_->setNotAcceptedCardList(notAcceptedList_);
        selector_->setSelectedCard(std::move(selected));
        selector_->setAddCardBlock([this] { ++addCardTaps_; });
        selector_->setShouldHideSeparator([this](bool hide) { separator_.push_back(hide); });
        // Everything the selector needs is set by now, since becoming the root controller loads
        // and shows it.
        window->setRootViewController(selector_);
        // Events from the first appearance are dropped, so a test sees only what its own actions
        // post. The separator history is not cleared here; tests that need a fresh one do it
        // themselves.
        events_.clear();
    }

    std::shared_ptr<ui::TableView> table() { return selector_->tableView(); }
    // The table's own counts, in the order accepted, not accepted, add-card. They reflect the
    // updates the table has applied, which can differ from the lists when those were changed
    // without telling it.
    std::vector<std::size_t> rows() {
        return {table()->numberOfRowsInSection(0), table()->numberOfRowsInSection(1),
                table()->numberOfRowsInSection(2)};
    }
    // Null when the table has no such cell or the cell is of another type.
    std::shared_ptr<TRQRPDCardCell> cardCell(std::size_t section, std::size_t row) {
        return std::dynamic_pointer_cast<TRQRPDCardCell>(table()->cellForRowAtIndexPath({section, row}));
    }
    std::shared_ptr<TRQRPDAddCardCell> addCell() {
        return std::dynamic_pointer_cast<TRQRPDAddCardCell>(table()->cellForRowAtIndexPath({2, 0}));
    }
    // The name of the mark's image, or an empty string without one. It does not tell whether the
    // mark is visible; isHidden is checked separately for that.
    static std::string markOf(const TRQRPDCardCell& cell) {
        const auto image = cell.selectedImage()->image();
        return image ? image->name() : "";
    }
    static std::string textOf(const TRQRPDCardCell& cell) { return cell.cardLabel()->text(); }
    // Picks the page names out of the recorded events in posting order; events without page-view
    // state, such as plain actions, are skipped.
    std::vector<std::string> pageViews() const {
        std::vector<std::string> names;
        for (const auto& event : events_) {
            if (event.contains(kMerchantPageViewState)) {
                names.push_back(event[kMerchantPageViewState].value(kMerchantPageName, ""));
            }
        }
        return names;
    }
    // Fails the test when the cells the table holds disagree with what the
    // selector answers for the same rows.
    void expectTableMatchesDataSource() {
        for (std::size_t section = 0; section < 3; ++section) {
            EXPECT_EQ(table()->numberOfRowsInSection(section), selector_->numberOfRowsInSection(*table(), section))
                << "section " << section;
        }
    }

    testsupport::TempDirectory images_;
    std::shared_ptr<platform::Bundle> previousBundle_;
    std::vector<platform::NotificationCenter::ObserverToken> tokens_;
    std::vector<nlohmann::json> events_;
    // Held together with the selector; a change made here is at once a change to the selector's
    // data, but not to the table's rows.
    std::shared_ptr<CardList> cardList_;
    std::shared_ptr<CardList> notAcceptedList_;
    std::shared_ptr<TRQRPDCardSelectorVC> selector_;
    int addCardTaps_ = 0;
    // Each value the selector passed to the host, oldest first, so the last entry is the current
    // state of the separator.
    std::vector<bool> separator_;
};

TEST_F(CardSelectorTest, CollapsedShowsThePreferredCardAloneAndATapExpandsToEveryCard) {
    const auto preferred = card("2");
    const auto expired = card("8", true);
    const auto foreign = card("9");
    // No card is passed as selected, so the selector picks the first accepted one and starts
    // collapsed on it: one row in section 0 and nothing in the others, not even the add-card row.
    show({preferred, card("1"), card("3")}, {expired, foreign});

    EXPECT_EQ(selector_->selectedCard(), preferred) << "the first accepted card is selected";
    EXPECT_FALSE(selector_->isExpanded());
    EXPECT_EQ(rows(), (std::vector<std::size_t>{1, 0, 0}));
    auto first = cardCell(0, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->cardCellType(), TRQRPDCardCellType::collapsedSelected);
    EXPECT_EQ(markOf(*first), kTRQRPDCardSelectorActiveImage);
    EXPECT_EQ(textOf(*first), "Brevant \u2022\u2022\u2022\u2022 1112");
    EXPECT_EQ(first->cardBrand()->image()->name(), "brevant_DefaultCard");
    EXPECT_EQ(table()->headerViewForSection(1), nullptr);

    // Three accepted cards, two others and the add-card row make 3, 2, 1.
    ASSERT_TRUE(table()->tapRow({0, 0}));

    EXPECT_TRUE(selector_->isExpanded());
    EXPECT_EQ(rows(), (std::vector<std::size_t>{3, 2, 1}));
    // The same cell object is expected, so the row must be updated in place. Its type changes from
    // collapsedSelected to accepted while its active mark stays.
    EXPECT_EQ(cardCell(0, 0), first) << "the collapsed row stays as the first row";
    EXPECT_EQ(first->cardCellType(), TRQRPDCardCellType::accepted);
    EXPECT_FALSE(first->selectedImage()->isHidden());
    EXPECT_EQ(markOf(*first), kTRQRPDCardSelectorActiveImage);
    EXPECT_EQ(markOf(*cardCell(0, 1)), kTRQRPDCardSelectorInactiveImage);
    EXPECT_EQ(cardCell(1, 0)->cardCellType(), TRQRPDCardCellType::expired);
    EXPECT_EQ(cardCell(1, 0)->cardInfoButton()->title(ui::ControlState::Normal), "- trq_rpd_lbl_card_expired");
    EXPECT_EQ(cardCell(1, 1)->cardCellType(), TRQRPDCardCellType::notAccepted);
    // Only the expired card gets a note; the other one has an empty title.
    EXPECT_EQ(cardCell(1, 1)->cardInfoButton()->title(ui::ControlState::Normal), "");
    EXPECT_EQ(table()->headerViewForSection(1), selector_->sectionHeaderView());
    EXPECT_EQ(selector_->lblInvalidSectionHeaderView()->text(), "trq_rpd_multiple_not_accepted_cards_header_label");
    EXPECT_TRUE(addCell()->showExpandedInset());
    EXPECT_EQ(addCell()->leadingConstraint()->constant(), kTRQRPDSelectCardInfoViewXPosition);
    EXPECT_EQ(separator_, std::vector<bool>{false});
    // One tap posts two page views, and their order is part of the expectation.
    EXPECT_EQ(pageViews(), (std::vector<std::string>{kSelectCardExpanded, kSelectCard}));
    expectTableMatchesDataSource();

    // Not-accepted rows cannot be chosen.
    ASSERT_TRUE(table()->tapRow({1, 1}));
    EXPECT_TRUE(selector_->isExpanded());
    EXPECT_EQ(rows(), (std::vector<std::size_t>{3, 2, 1}));
}

TEST_F(CardSelectorTest, TappingAnAcceptedCardMovesItToTheFrontOfTheHostsListAndCollapses) {
    const auto a = card("1");
    const auto b = card("2");
    const auto c = card("3");
    show({a, b, c}, {card("9")});
    // The raw address is enough to notice if the selector swapped the host's list for a copy.
    const auto* hostArray = cardList_.get();
    ASSERT_TRUE(table()->tapRow({0, 0}));
    // Scrolled down on purpose: collapsing must bring the offset back to 0, or the single
    // remaining row could lie out of view.
    table()->setContentOffset({0, 40});
    separator_.clear();
    // The cell is kept so that it can be recognized later as the one at row 0.
    const auto tappedCell = cardCell(0, 2);

    ASSERT_TRUE(table()->tapRow({0, 2}));

    EXPECT_FALSE(selector_->isExpanded());
    EXPECT_EQ(selector_->cardList().get(), hostArray) << "the host's own vector";
    // The chosen card moves to the front and the rest keep their order. Swapping the first and
    // third would give c, b, a instead.
    EXPECT_EQ(*cardList_, (CardList{c, a, b}));
    EXPECT_EQ(selector_->selectedCard(), c);
    EXPECT_EQ(rows(), (std::vector<std::size_t>{1, 0, 0}));
    EXPECT_EQ(cardCell(0, 0), tappedCell);
    EXPECT_EQ(tappedCell->cardCellType(), TRQRPDCardCellType::collapsedSelected);
    EXPECT_EQ(markOf(*tappedCell), kTRQRPDCardSelectorActiveImage);
    EXPECT_EQ(table()->contentOffset().y, 0);
    ASSERT_FALSE(separator_.empty());
    EXPECT_TRUE(separator_.back()) << "the host hides its separator last";
    expectTableMatchesDataSource();

    const auto& log = table()->updateLog();
    // Takes the first deletion in the table's log. Its paths use the numbering from before the
    // collapse: of the five rows, all but the tapped {0, 2} go, which leaves one and lets the
    // tapped cell slide to the top.
    const auto deletion = std::find_if(log.begin(), log.end(), [](const auto& update) {
        return update.kind == ui::TableView::Update::Kind::DeleteRows;
    });
    ASSERT_NE(deletion, log.end());
    EXPECT_EQ(deletion->rows, (std::vector<ui::IndexPath>{{0, 0}, {0, 1}, {1, 0}, {2, 0}}));
    EXPECT_EQ(deletion->animation, ui::TableView::RowAnimation::Fade);
}

TEST_F(CardSelectorTest, OnlyNotAcceptedCardsShowUnderTheirHeaderAndCannotBeChosen) {
    const auto expired = card("8", true);
    const auto foreign = card("9");
    // Without accepted cards the first of the others is selected, although it is expired. The
    // collapsed row then sits in section 1 under its header, and the add-card row is visible even
    // before expanding.
    show({}, {expired, foreign});

    EXPECT_EQ(selector_->selectedCard(), expired);
    EXPECT_EQ(rows(), (std::vector<std::size_t>{0, 1, 1}));
    EXPECT_EQ(cardCell(1, 0)->cardCellType(), TRQRPDCardCellType::collapsedSelected);
    EXPECT_EQ(markOf(*cardCell(1, 0)), kTRQRPDCardSelectorActiveImage);
    EXPECT_EQ(table()->headerViewForSection(1), selector_->sectionHeaderView());
    EXPECT_EQ(selector_->lblInvalidSectionHeaderView()->text(), "trq_rpd_multiple_not_accepted_cards_header_label");
    const auto addRow = addCell();

    // Expanding adds only the second card, so the add-card row must be kept as the same object and
    // merely change its inset.
    ASSERT_TRUE(table()->tapRow({1, 0}));
    EXPECT_EQ(rows(), (std::vector<std::size_t>{0, 2, 1}));
    EXPECT_EQ(addCell(), addRow) << "the add-card row stays";
    EXPECT_TRUE(addRow->showExpandedInset());
    EXPECT_EQ(cardCell(1, 0)->cardInfoButton()->title(ui::ControlState::Normal), "- trq_rpd_lbl_card_expired");
    expectTableMatchesDataSource();
    // Neither the unselected nor the selected card in this section reacts once expanded: the list
    // stays open and the selection does not move.
    ASSERT_TRUE(table()->tapRow({1, 1}));
    ASSERT_TRUE(table()->tapRow({1, 0}));
    EXPECT_TRUE(selector_->isExpanded());
    EXPECT_EQ(selector_->selectedCard(), expired);

    // A single card takes the singular header text; two cards took the plural one above.
    show({}, {foreign});
    EXPECT_EQ(selector_->lblInvalidSectionHeaderView()->text(), "trq_rpd_not_accepted_cards_header_label");
}

TEST_F(CardSelectorTest, NoCardsShowThePlaceholderAndTheAddCardRow) {
    // The placeholder counts as a row of section 0 although both lists are empty, giving 1, 0, 1.
    // Code that indexes the accepted list by row has to allow for that.
    show({}, {});
    EXPECT_EQ(selector_->selectedCard(), nullptr);
    EXPECT_EQ(rows(), (std::vector<std::size_t>{1, 0, 1}));
    const auto placeholder = cardCell(0, 0);
    EXPECT_EQ(placeholder->cardBrand()->image()->name(), kTRQRPDCardSelectorBlankLogo);
    EXPECT_EQ(textOf(*placeholder), "trq_rpd_no_valid_card_cell_description");
    EXPECT_TRUE(placeholder->cardInfoButton()->isHidden());
    EXPECT_EQ(addCell()->addCardLabel()->attributedText().string(), "trq_rpd_select_payment_add_Card_cell_text");

    // The placeholder takes the tap but has nothing to expand, so no page view is posted either.
    // The add-card row next to it runs the host's block.
    ASSERT_TRUE(table()->tapRow({0, 0}));
    EXPECT_FALSE(selector_->isExpanded());
    EXPECT_TRUE(events_.empty());
    ASSERT_TRUE(table()->tapRow({2, 0}));
    EXPECT_EQ(addCardTaps_, 1);
}

TEST_F(CardSelectorTest, CardsMissingPartsShowWhatTheyHaveAndDuplicateIdsMarkOneRow) {
    const auto noBrand = makeCard("1", std::nullopt, std::nullopt, "4111111111111111");
    const auto noNumber = makeCard("1", "brevant", "Brevant", std::nullopt);
    const auto noId = makeCard(std::nullopt, "brevant", "Brevant", "5500");
    // The null entry still takes up a row and is drawn with the placeholder text, so four list
    // entries give four rows. Missing parts shorten the text: only the masked number, or only the
    // brand name.
    show({noBrand, noNumber, noId, nullptr}, {});
    ASSERT_TRUE(table()->tapRow({0, 0}));

    EXPECT_EQ(rows(), (std::vector<std::size_t>{4, 0, 1}));
    EXPECT_EQ(textOf(*cardCell(0, 0)), "\u2022\u2022\u2022\u2022 1111");
    EXPECT_EQ(cardCell(0, 0)->cardBrand()->image()->name(), kTRQRPDCardSelectorBlankLogo);
    EXPECT_EQ(textOf(*cardCell(0, 1)), "Brevant");
    // Two cards share the id "1" but only the first is marked, so the selection has to follow the
    // card object and not its id.
    EXPECT_EQ(markOf(*cardCell(0, 0)), kTRQRPDCardSelectorActiveImage);
    EXPECT_EQ(markOf(*cardCell(0, 1)), kTRQRPDCardSelectorInactiveImage) << "same id, another card";
    EXPECT_EQ(textOf(*cardCell(0, 3)), "trq_rpd_no_valid_card_cell_description");

    // A card without an id can be chosen too, for the same reason. After the collapse it is the
    // first row and carries the active mark.
    ASSERT_TRUE(table()->tapRow({0, 2}));
    EXPECT_EQ(selector_->selectedCard(), noId);
    EXPECT_EQ(markOf(*cardCell(0, 0)), kTRQRPDCardSelectorActiveImage) << "a card without id is still selected";
    expectTableMatchesDataSource();
}

TEST_F(CardSelectorTest, TableUpdatesFollowTheRowsTheTableHoldsWhenTheHostChangedItsLists) {
    const auto a = card("1");
    show({a}, {card("9")});
    // The host adds cards behind the selector's back, then the user expands.
    cardList_->push_back(card("2"));
    // The table still shows one row when the tap comes, while the lists now hold two accepted
    // cards and no others. The expansion must start from the rows the table has and end at 2, 0,
    // 1.
    notAcceptedList_->clear();
    ASSERT_NO_THROW(table()->tapRow({0, 0}));
    expectTableMatchesDataSource();
    EXPECT_EQ(rows(), (std::vector<std::size_t>{2, 0, 1}));

    // The host empties its list while expanded: the tap rebuilds instead of
    // indexing a card that is gone.
    cardList_->clear();
    // Row 1 still exists in the table, but the list behind it is empty.
    ASSERT_NO_THROW(table()->tapRow({0, 1}));
    expectTableMatchesDataSource();

    // A host-chosen not-accepted card while accepted cards exist: the
    // expansion selects the first accepted card and stays consistent.
    const auto b = card("2");
    const auto foreign = card("9");
    show({b}, {foreign}, foreign);
    // The host's choice wins over the first accepted card at first, so the collapsed row is in
    // section 1 and section 0 is empty.
    EXPECT_EQ(rows(), (std::vector<std::size_t>{0, 1, 1}));
    ASSERT_NO_THROW(table()->tapRow({1, 0}));
    EXPECT_EQ(rows(), (std::vector<std::size_t>{1, 1, 1}));
    EXPECT_EQ(selector_->selectedCard(), b);
    expectTableMatchesDataSource();

    // One card in both lists collapses to its not-accepted row.
    show({b}, {b});
    // The first tap expands and the second picks the card from section 0. Since the same object is
    // in both lists, either section could claim to hold the selected row; table and data source
    // must settle on the same one.
    ASSERT_NO_THROW(table()->tapRow({1, 0}));
    ASSERT_NO_THROW(table()->tapRow({0, 0}));
    expectTableMatchesDataSource();
}

TEST_F(CardSelectorTest, HeaderHeightsFollowTheSectionAndTheTitlesLines) {
    // The header height depends on the screen width: at 320 points the title gets 260, so the size
    // is set before the selector is shown.
    ui::Screen::main().setSize({320, 568});
    show({}, {card("9")});
    // Seventy letters without a space have to be broken inside the word. The line count is
    // asserted so that the height check below really covers a wrapped title.
    const std::string title(70, 'x');
    selector_->setInvalidSectionHeaderTitle(title);
    const auto font = selector_->lblInvalidSectionHeaderView()->font();
    const auto lines = ui::TextMeasurer::layout(title, font, 260).lines.size();
    ASSERT_EQ(lines, 3u) << "the title needs three lines at 260 points";

    EXPECT_EQ(selector_->heightForHeaderInSection(*table(), 0), 30);
    // The expected height is the measured text plus 20 points. The first section's header is a
    // fixed 30 and the add-card section has none.
    EXPECT_EQ(selector_->heightForHeaderInSection(*table(), 1),
              ui::TextMeasurer::boundingSize(title, font, 260).height + 20);
    EXPECT_EQ(selector_->heightForHeaderInSection(*table(), 2), 0);
    EXPECT_EQ(selector_->heightForRowAtIndexPath(*table(), {1, 0}), kTRQRPDSelectPaymentCardCellHeight);
    EXPECT_EQ(selector_->heightForRowAtIndexPath(*table(), {2, 0}), kTRQRPDSelectPaymentAddCardCellHeight);

    show({card("1")}, {card("9")});
    // The not-accepted section has a card here but shows no rows while collapsed, so its header
    // must take no space.
    EXPECT_EQ(selector_->heightForHeaderInSection(*table(), 1), 0) << "collapsed on an accepted card";
}

TEST_F(CardSelectorTest, ScrollingNearTheBottomHidesTheHostsSeparator) {
    show({card("1")}, {});
    // With 500 points of content in a 300 point frame the largest offset is 200. The separator
    // hides from 170, which is 30 points before the end; at 169 there are 31 left and it stays.
    table()->setFrame({0, 0, 320, 300});
    table()->setContentSize({320, 500});
    // Changing the frame and content size may already have called the block, so the history starts
    // afresh.
    separator_.clear();
    // The last step goes back to the top to check that the separator is shown again and does not
    // stay hidden.
    for (const auto& [offset, hide] :
         std::vector<std::pair<double, bool>>{{169, false}, {170, true}, {200, true}, {0, false}}) {
        table()->setContentOffset({0, offset});
        ASSERT_FALSE(separator_.empty());
        EXPECT_EQ(separator_.back(), hide) << "offset " << offset;
    }
}

TEST_F(CardSelectorTest, TheSelectorPostsItsPageViewAndNamesItsTitles) {
    show({card("1")}, {});
    // The selector is already on screen, so it has to disappear first for the next appearance to
    // be a real one. Events are cleared in between, leaving exactly one page view to find.
    selector_->beginAppearanceTransition(false, false);
    selector_->endAppearanceTransition();
    events_.clear();
    selector_->beginAppearanceTransition(true, false);
    selector_->endAppearanceTransition();
    EXPECT_EQ(pageViews(), std::vector<std::string>{kCardSelectorName});
    EXPECT_EQ(selector_->lblValidSectionHeaderView()->accessibilityIdentifier(), "Label_CardSelector_ValidCardsTitle");
    EXPECT_EQ(selector_->lblInvalidSectionHeaderView()->accessibilityIdentifier(),
              "Label_CardSelector_InvalidCardsTitle");
    EXPECT_EQ(selector_->lblValidSectionHeaderView()->text(), "trq_rpd_select_payment_table_title");
    EXPECT_FALSE(table()->allowsMultipleSelection());
}

TEST(TRQRPDCardCell, ATypeIsAppliedOnlyWhenItChanges) {
    // One cell goes through all the types below, so each case also checks that the previous look
    // is undone: the empty title of notAccepted, for example, has to be gone again at
    // collapsedSelected.
    const auto cell = TRQRPDCardCell::prototype();
    EXPECT_TRUE(cell->selectedImage()->isHidden());
    EXPECT_EQ(cell->cardInfoViewLeadingConstraint()->constant(), 30);

    struct Case {
        TRQRPDCardCellType type;
        bool markHidden;
        double leading;
        std::optional<std::string> title;
    };
    for (const auto& each : std::vector<Case>{{TRQRPDCardCellType::accepted, false, 65, std::nullopt},
                                              {TRQRPDCardCellType::notAccepted, true, 65, ""},
                                              {TRQRPDCardCellType::collapsedSelected, true, 30, std::nullopt},
                                              {TRQRPDCardCellType::expired, true, 65, "- trq_rpd_lbl_card_expired"}}) {
        cell->setCardCellType(each.type);
        EXPECT_EQ(cell->selectedImage()->isHidden(), each.markHidden);
        EXPECT_EQ(cell->cardInfoViewLeadingConstraint()->constant(), each.leading);
        EXPECT_EQ(cell->cardInfoButton()->title(ui::ControlState::Normal), each.title);
    }
    // The same type again leaves a changed look alone; an unknown one is
    // stored without effect.
    cell->cardInfoViewLeadingConstraint()->setConstant(12);
    cell->setCardCellType(TRQRPDCardCellType::expired);
    EXPECT_EQ(cell->cardInfoViewLeadingConstraint()->constant(), 12);
    // A value outside the enumeration is still reported by the getter, which matters for the next
    // change: it is compared with 7 and so counts as a change.
    cell->setCardCellType(static_cast<TRQRPDCardCellType>(7));
    EXPECT_EQ(cell->cardCellType(), static_cast<TRQRPDCardCellType>(7));
    EXPECT_EQ(cell->cardInfoViewLeadingConstraint()->constant(), 12);

    // The history is shared by all views, so it is emptied to make the count of animations exact.
    ui::ViewAnimation::clearHistory();
    cell->setCardCellType(TRQRPDCardCellType::accepted, true);
    EXPECT_EQ(ui::ViewAnimation::history(), (std::vector<ui::ViewAnimation::Record>{{0.3, 0, 0}}));
    // The change without animation still takes effect, but the history stays at the one record
    // from before.
    cell->setCardCellType(TRQRPDCardCellType::notAccepted, false);
    EXPECT_EQ(ui::ViewAnimation::history().size(), 1u);
    EXPECT_EQ(cell->cardCellType(), TRQRPDCardCellType::notAccepted);
}

TEST(TRQRPDAddCardCell, TheInsetFollowsTheExpandedFlagAcrossReuse) {
    const auto cell = TRQRPDAddCardCell::prototype();
    EXPECT_FALSE(cell->showExpandedInset());
    cell->setShowExpandedInset(true);
    EXPECT_EQ(cell->leadingConstraint()->constant(), 65);
    // Reuse comes between the two settings on purpose: a cell last shown expanded at 65 must
    // return to 30 when the collapsed table uses it again.
    cell->prepareForReuse();
    cell->setShowExpandedInset(false);
    EXPECT_EQ(cell->leadingConstraint()->constant(), 30);
}

}  // namespace
