/*
 * Checks how tables and pickers take their content from a data source, keep their own counts and
 * selection, and report user actions to a delegate. The table tests share one table and a Cards
 * object that serves as both data source and delegate. A test edits the strings first and then
 * tells the table, because an update is checked against the source's new counts. Taps, scrolls and
 * spins reach the delegate, while selections made in code do not. The recorded calls show which
 * rows were asked for and which events were sent, in order.
 */
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/foundation/InternalException.h"
#include "platform/ui/Label.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewController.h"
#include "tests/platform/ui/UITestFixture.h"

namespace {

using namespace platform::ui;
using ::testing::ElementsAre;

class CardCell : public TableViewCell {
public:
    using TableViewCell::TableViewCell;
    // The base call keeps the cell's own reset. The counter tells a recycled cell, at one or more,
    // from a new one at zero.
    void prepareForReuse() override {
        TableViewCell::prepareForReuse();
        ++reuses;
    }
    int reuses = 0;
};

// Rows are the strings of each section; the test edits them and then tells
// the table, as a screen does.
class Cards : public TableViewDataSource, public TableViewDelegate {
public:
    std::size_t numberOfSectionsInTableView(TableView&) override { return rows.size(); }
    std::size_t numberOfRowsInSection(TableView&, std::size_t section) override { return rows[section].size(); }
    // The request is logged before the cell is fetched, so asked shows exactly which rows the
    // table wanted. Dequeuing with a path throws for an unregistered identifier instead of
    // returning null, so the cell is used without a check.
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, IndexPath path) override {
        asked.push_back(path);
        auto cell = table.dequeueReusableCell("TRQRPDCardCell", path);
        cell->textLabel()->setText(rows[path.section][path.row]);
        return cell;
    }
    // Only section 1 has a title; the empty optional gives the others no header, and so no header
    // height in the layout.
    std::optional<std::string> titleForHeaderInSection(TableView&, std::size_t section) override {
        return section == 1 ? std::optional<std::string>("Not accepted") : std::nullopt;
    }
    std::optional<double> heightForRowAtIndexPath(TableView&, IndexPath path) override {
        return path.section == 2 ? 40.0 : 60.0;
    }
    std::optional<IndexPath> willSelectRowAtIndexPath(TableView&, IndexPath path) override {
        if (path.section == 1) {
            return std::nullopt;  // not-accepted cards cannot be chosen
        }
        return path;
    }
    void didSelectRowAtIndexPath(TableView&, IndexPath path) override { selected.push_back(path); }
    void didDeselectRowAtIndexPath(TableView&, IndexPath path) override { deselected.push_back(path); }
    void scrollViewDidScroll(ScrollView& view) override { offsets.push_back(view.contentOffset().y); }

    std::vector<std::vector<std::string>> rows{{"Visa 1111"}, {"Amex 0005"}, {"Add card"}};
    std::vector<IndexPath> asked;
    std::vector<IndexPath> selected;
    std::vector<IndexPath> deselected;
    std::vector<double> offsets;
};

class TableTest : public uitest::UITest {
protected:
    // The cell type is registered before the reload, since loading rows dequeues it by name. asked
    // is cleared last so that the tests see only the requests they cause themselves.
    void SetUp() override {
        UITest::SetUp();
        table = TableView::create({0, 0, 375, 400});
        table->registerCell("TRQRPDCardCell", [] { return std::make_shared<CardCell>("TRQRPDCardCell"); });
        table->setDataSource(cards);
        table->setDelegate(cards);
        window->addSubview(table);
        table->reloadData();
        cards->asked.clear();
    }

    // The table is 400 high and the content in the tests that call this stays below that, so the
    // visible cells are all the rows, from the top down.
    std::vector<std::string> shownTexts() {
        std::vector<std::string> texts;
        for (const auto& cell : table->visibleCells()) {
            texts.push_back(cell->textLabel()->text());
        }
        return texts;
    }

    std::shared_ptr<Cards> cards = std::make_shared<Cards>();
    std::shared_ptr<TableView> table;
};

TEST_F(TableTest, ReloadLaysOutSectionsWithHeadersAndRowHeights) {
    EXPECT_EQ(table->numberOfSections(), 3u);
    EXPECT_THAT(shownTexts(), ElementsAre("Visa 1111", "Amex 0005", "Add card"));
    ASSERT_NE(table->headerViewForSection(1), nullptr);
    EXPECT_EQ(std::static_pointer_cast<Label>(table->headerViewForSection(1))->text(), "Not accepted");
    EXPECT_EQ(table->headerViewForSection(0), nullptr);
    // Section 0 takes 60 and the header of section 1 takes 28, so its row starts at 88 and ends at
    // 148. The 40-high row of section 2 brings the content to 188.
    EXPECT_EQ(table->rectForRowAtIndexPath({1, 0}), (Rect{0, 60 + 28, 375, 60}));
    EXPECT_EQ(table->rectForRowAtIndexPath({2, 0}), (Rect{0, 148, 375, 40}));
    EXPECT_EQ(table->contentSize().height, 188);

    table->reloadData();
    // The sum is 3 however the recycled cells are spread over the rows; a newly made cell would
    // add nothing.
    EXPECT_EQ(std::static_pointer_cast<CardCell>(table->cellForRowAtIndexPath({2, 0}))->reuses +
                  std::static_pointer_cast<CardCell>(table->cellForRowAtIndexPath({0, 0}))->reuses +
                  std::static_pointer_cast<CardCell>(table->cellForRowAtIndexPath({1, 0}))->reuses,
              3)
        << "a reload hands the same cells out again, each prepared for reuse";
}

TEST_F(TableTest, InsertsAndDeletesAskOnlyForNewRowsAndKeepTheOthers) {
    auto visa = table->cellForRowAtIndexPath({0, 0});
    cards->rows[0] = {"Visa 1111", "MC 4444", "Visa 2222"};
    // The source already holds its final rows: in section 0, one old row plus two inserted makes
    // three. Reloading section 1 asks for its row again although its text is the same.
    table->beginUpdates();
    table->insertRows({{0, 1}, {0, 2}}, TableView::RowAnimation::Fade);
    table->reloadSections({1}, TableView::RowAnimation::None);
    table->endUpdates();
    EXPECT_THAT(cards->asked, ElementsAre(IndexPath{0, 1}, IndexPath{0, 2}, IndexPath{1, 0}));
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0}), visa) << "an untouched row keeps its cell";
    EXPECT_THAT(shownTexts(), ElementsAre("Visa 1111", "MC 4444", "Visa 2222", "Amex 0005", "Add card"));

    cards->asked.clear();
    cards->rows[0] = {"Visa 2222"};
    cards->rows[1].clear();
    // Paths name rows as they were before the deletion, so 0 and 1 are both old positions and old
    // row 2 moves to the top. Three minus two leaves one row in section 0, and one minus one
    // leaves none in section 1, as the source says.
    table->deleteRows({{0, 0}, {0, 1}, {1, 0}}, TableView::RowAnimation::Fade);
    EXPECT_TRUE(cards->asked.empty());
    EXPECT_THAT(shownTexts(), ElementsAre("Visa 2222", "Add card"));
    EXPECT_EQ(table->updateLog().back().kind, TableView::Update::Kind::DeleteRows);
    EXPECT_EQ(table->updateLog().back().animation, TableView::RowAnimation::Fade);
}

TEST_F(TableTest, UpdatesThatDisagreeWithTheDataSourceThrowAndChangeNothing) {
    auto before = table->visibleCells();
    cards->rows[0].push_back("MC 4444");  // one row more, but the table is told of none
    // The count check also covers sections the update does not name, so reloading section 2 fails
    // over the extra row in section 0.
    EXPECT_THROW(table->reloadSections({2}, TableView::RowAnimation::None), platform::InternalException);
    try {
        table->deleteRows({{2, 0}}, TableView::RowAnimation::Fade);
        FAIL() << "expected the count check to throw";
    } catch (const platform::InternalException& e) {
        EXPECT_EQ(e.name(), "NSInternalInconsistencyException");
        EXPECT_THAT(e.reason(), ::testing::HasSubstr("invalid number of rows in section 0"));
    }
    EXPECT_EQ(table->visibleCells(), before);
    EXPECT_EQ(table->numberOfRowsInSection(0), 1u) << "the table keeps its own counts";

    EXPECT_THROW(table->insertRows({{0, 5}}, TableView::RowAnimation::Fade), platform::InternalException)
        << "a row past the end";
    EXPECT_THROW(table->deleteSections({7}, TableView::RowAnimation::Fade), platform::InternalException);
    // The failed updates left the table usable: this insert accounts for the extra row, one plus
    // one being two, and passes.
    table->insertRows({{0, 1}}, TableView::RowAnimation::Fade);
    EXPECT_THAT(shownTexts(), ElementsAre("Visa 1111", "MC 4444", "Amex 0005", "Add card"));

    EXPECT_EQ(table->dequeueReusableCell("Unknown"), nullptr);
    EXPECT_THROW(table->dequeueReusableCell("Unknown", {0, 0}), platform::InternalException)
        << "no prototype for the identifier";
}

TEST_F(TableTest, TappingRowsSelectsThroughTheDelegate) {
    cards->rows[0] = {"Visa 1111", "Visa 2222"};
    table->reloadData();
    ASSERT_TRUE(table->tapRow({0, 1}));
    // One row is selected at a time, so this tap also deselects row 1, and the delegate hears of
    // both.
    ASSERT_TRUE(table->tapRow({0, 0}));
    EXPECT_THAT(cards->selected, ElementsAre(IndexPath{0, 1}, IndexPath{0, 0}));
    EXPECT_THAT(cards->deselected, ElementsAre(IndexPath{0, 1}));
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 0}));

    EXPECT_TRUE(table->tapRow({1, 0})) << "delivered, but the delegate refused it";
    EXPECT_EQ(cards->selected.size(), 2u);
    EXPECT_FALSE(table->tapRow({5, 0}));

    table->selectRowAtIndexPath(IndexPath{0, 1}, false, TableView::ScrollPosition::None);
    EXPECT_EQ(cards->selected.size(), 2u) << "selecting in code tells no one";
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 1}));

    table->setHidden(true);
    EXPECT_FALSE(table->tapRow({0, 0}));
    table->setHidden(false);

    ASSERT_TRUE(table->simulateScroll({0, 30}));
    // Even an animated move reports its offset once and before the call returns, so the list holds
    // just 30 and 0.
    table->setContentOffset({0, 0}, true);
    EXPECT_THAT(cards->offsets, ElementsAre(30, 0));
}

class CardSelector : public TableViewController {
public:
    std::size_t numberOfRowsInSection(TableView&, std::size_t) override { return 2; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, IndexPath path) override {
        auto cell = table.dequeueReusableCell("Card", path);
        cell->textLabel()->setText("card " + std::to_string(path.row));
        return cell;
    }
};

TEST_F(TableTest, ATableControllerServesItsOwnTableAndClearsSelectionOnAppearance) {
    auto selector = std::make_shared<CardSelector>();
    auto tableView = selector->tableView();
    // Registered before the controller goes on the window, because its rows are dequeued by this
    // identifier.
    tableView->registerCell("Card", [] { return TableViewCell::create("Card"); });
    window->setRootViewController(selector);
    EXPECT_EQ(tableView->dataSource().get(), static_cast<TableViewDataSource*>(selector.get()));
    EXPECT_EQ(tableView->numberOfRowsInSection(0), 2u);
    tableView->tapRow({0, 1});
    // Hiding and showing the window makes the controller disappear and appear again, which is when
    // the selection is dropped.
    window->setHidden(true);
    window->setHidden(false);
    EXPECT_EQ(tableView->indexPathForSelectedRow(), std::nullopt);
}

class Countries : public PickerViewDataSource, public PickerViewDelegate {
public:
    std::size_t numberOfComponentsInPickerView(PickerView&) override { return 1; }
    std::size_t numberOfRowsInComponent(PickerView&, std::size_t) override { return names.size(); }
    std::optional<std::string> titleForRow(PickerView&, std::size_t row, std::size_t) override { return names[row]; }
    void didSelectRow(PickerView&, std::size_t row, std::size_t component) override {
        picked.emplace_back(row, component);
    }
    std::vector<std::string> names{"US +1", "CA +1", "GB +44"};
    std::vector<std::pair<std::size_t, std::size_t>> picked;
};

TEST_F(TableTest, PickersSelectInCodeSilentlyAndReportASpin) {
    auto countries = std::make_shared<Countries>();
    auto picker = PickerView::create();
    picker->setDataSource(countries);
    picker->setDelegate(countries);
    window->addSubview(picker);

    EXPECT_EQ(picker->selectedRowInComponent(0), 0);
    picker->selectRow(2, 0, true);
    EXPECT_EQ(picker->selectedRowInComponent(0), 2);
    EXPECT_TRUE(countries->picked.empty());
    picker->selectRow(9, 0, false);
    EXPECT_EQ(picker->selectedRowInComponent(0), 2) << "a row that does not exist is ignored";
    EXPECT_EQ(picker->titleForRow(2, 0), "GB +44");

    ASSERT_TRUE(picker->spinToRow(1, 0));
    EXPECT_THAT(countries->picked, ElementsAre(std::pair<std::size_t, std::size_t>{1, 0}));
    // Rows run from 0 to 2 in a single component, so row 3 and component 1 are both out of range.
    EXPECT_FALSE(picker->spinToRow(3, 0));
    EXPECT_FALSE(picker->spinToRow(0, 1));

    // The picker is told to reload after the names change. The -1 that follows differs from row 0,
    // which is a real row, so it has to be checked for before the result is used as an index.
    countries->names.clear();
    picker->reloadAllComponents();
    EXPECT_EQ(picker->selectedRowInComponent(0), -1) << "no rows, no selection";
}

}  // namespace
