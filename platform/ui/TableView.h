// A table: sections of rows shown as cells, with section headers and
// footers, a table header and footer view, selection, and the updates
// (insert, delete, reload of rows and sections) that the platform checks
// against the data source: after an update, each section must hold as many
// rows as before plus those inserted minus those deleted, or the table
// throws InternalException named "NSInternalInconsistencyException", as
// the platform raises.
//
// Every row has a cell (there is no screen to cut rows off), so a reload
// asks the data source for every row; cells go back to the reuse pool on a
// reload and come out again through dequeueReusableCell(). An update asks
// only for the inserted and reloaded rows. Frames are set at once: rows
// stack under their section's header, each as high as the delegate says
// (rowHeight otherwise).
//
// Delegate operations that answer nothing (std::nullopt) fall back to the
// table's own values, as when the platform's delegate lacks them. The data
// source and delegate are held weakly.
//
// Thread-safety: main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"

namespace platform::ui {

class TableView;

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual std::size_t numberOfSectionsInTableView(TableView& /*table*/) { return 1; }
    virtual std::size_t numberOfRowsInSection(TableView& table, std::size_t section) = 0;
    // Must answer a cell (null throws InternalException).
    virtual std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, IndexPath indexPath) = 0;
    virtual std::optional<std::string> titleForHeaderInSection(TableView& /*table*/, std::size_t /*section*/) {
        return std::nullopt;
    }
    virtual std::optional<std::string> titleForFooterInSection(TableView& /*table*/, std::size_t /*section*/) {
        return std::nullopt;
    }
};

class TableViewDelegate : public ScrollViewDelegate {
public:
    virtual std::optional<double> heightForRowAtIndexPath(TableView& /*table*/, IndexPath /*indexPath*/) {
        return std::nullopt;
    }
    virtual std::optional<double> heightForHeaderInSection(TableView& /*table*/, std::size_t /*section*/) {
        return std::nullopt;
    }
    virtual std::optional<double> heightForFooterInSection(TableView& /*table*/, std::size_t /*section*/) {
        return std::nullopt;
    }
    virtual std::shared_ptr<View> viewForHeaderInSection(TableView& /*table*/, std::size_t /*section*/) {
        return nullptr;
    }
    virtual std::shared_ptr<View> viewForFooterInSection(TableView& /*table*/, std::size_t /*section*/) {
        return nullptr;
    }
    // The row to select instead (the same by default); nothing refuses.
    virtual std::optional<IndexPath> willSelectRowAtIndexPath(TableView& /*table*/, IndexPath indexPath) {
        return indexPath;
    }
    virtual void didSelectRowAtIndexPath(TableView& /*table*/, IndexPath /*indexPath*/) {}
    virtual void didDeselectRowAtIndexPath(TableView& /*table*/, IndexPath /*indexPath*/) {}
    virtual void willDisplayCell(TableView& /*table*/, TableViewCell& /*cell*/, IndexPath /*indexPath*/) {}
};

class TableView : public ScrollView {
public:
    enum class Style { Plain = 0, Grouped = 1 };
    enum class RowAnimation {
        Fade = 0,
        Right = 1,
        Left = 2,
        Top = 3,
        Bottom = 4,
        None = 5,
        Middle = 6,
        Automatic = 100
    };
    enum class ScrollPosition { None = 0, Top = 1, Middle = 2, Bottom = 3 };
    using CellFactory = std::function<std::shared_ptr<TableViewCell>()>;

    // One data change, as recorded by updateLog().
    struct Update {
        enum class Kind {
            ReloadData,
            InsertRows,
            DeleteRows,
            ReloadRows,
            InsertSections,
            DeleteSections,
            ReloadSections
        };
        Kind kind;
        std::vector<IndexPath> rows;
        std::vector<std::size_t> sections;
        RowAnimation animation = RowAnimation::None;
    };

    static constexpr double kDefaultRowHeight = 44;
    static constexpr double kDefaultSectionHeaderHeight = 28;

    static std::shared_ptr<TableView> create(Rect frame = {}, Style style = Style::Plain);

    explicit TableView(Rect frame = {}, Style style = Style::Plain);

    Style style() const { return style_; }
    void setDataSource(std::weak_ptr<TableViewDataSource> dataSource) { dataSource_ = std::move(dataSource); }
    std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDelegate(std::weak_ptr<TableViewDelegate> delegate);
    std::shared_ptr<TableViewDelegate> delegate() const { return delegate_.lock(); }

    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double height) { rowHeight_ = height; }
    // Used for a header or footer that exists when the delegate gives no
    // height (a missing one is 0 high).
    double sectionHeaderHeight() const { return sectionHeaderHeight_; }
    void setSectionHeaderHeight(double height) { sectionHeaderHeight_ = height; }
    double sectionFooterHeight() const { return sectionFooterHeight_; }
    void setSectionFooterHeight(double height) { sectionFooterHeight_ = height; }
    const std::shared_ptr<View>& tableHeaderView() const { return tableHeader_; }
    void setTableHeaderView(std::shared_ptr<View> view);
    const std::shared_ptr<View>& tableFooterView() const { return tableFooter_; }
    void setTableFooterView(std::shared_ptr<View> view);
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool allows) { allowsSelection_ = allows; }
    bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
    void setAllowsMultipleSelection(bool allows) { allowsMultipleSelection_ = allows; }

    // --- Cells ------------------------------------------------------------
    // How cells of `reuseIdentifier` are made (a prototype cell).
    void registerCell(const std::string& reuseIdentifier, CellFactory factory);
    // A pooled cell of that identifier (after prepareForReuse()), else a new
    // one from its factory; null when neither exists.
    std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& reuseIdentifier);
    // The same, but an identifier with no factory and no pooled cell throws
    // InternalException, as the platform raises.
    std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& reuseIdentifier, IndexPath indexPath);

    // --- Data ---------------------------------------------------------------
    // Asks the data source for everything again; clears the selection.
    void reloadData();
    // The table's own counts (loaded on first use).
    std::size_t numberOfSections();
    std::size_t numberOfRowsInSection(std::size_t section);
    // The row's cell; null for a row that does not exist.
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(IndexPath indexPath);
    std::optional<IndexPath> indexPathForCell(const TableViewCell& cell);
    // Every cell, section by section.
    std::vector<std::shared_ptr<TableViewCell>> visibleCells();
    // A section's header or footer (the delegate's view, or a label for a
    // title); null when it has none.
    std::shared_ptr<View> headerViewForSection(std::size_t section);
    std::shared_ptr<View> footerViewForSection(std::size_t section);
    Rect rectForRowAtIndexPath(IndexPath indexPath);
    Rect rectForHeaderInSection(std::size_t section);

    // Updates. Deleted and reloaded rows and sections count in the old
    // numbering, inserted ones in the new. Outside beginUpdates() /
    // endUpdates() each call is checked and applied at once.
    void insertRows(const std::vector<IndexPath>& rows, RowAnimation animation);
    void deleteRows(const std::vector<IndexPath>& rows, RowAnimation animation);
    void reloadRows(const std::vector<IndexPath>& rows, RowAnimation animation);
    void insertSections(const std::vector<std::size_t>& sections, RowAnimation animation);
    void deleteSections(const std::vector<std::size_t>& sections, RowAnimation animation);
    void reloadSections(const std::vector<std::size_t>& sections, RowAnimation animation);
    void beginUpdates();
    // Checks and applies everything since the outermost beginUpdates().
    void endUpdates();
    void performBatchUpdates(const std::function<void()>& updates, std::function<void(bool)> completion = nullptr);
    // Every data change, oldest first.
    const std::vector<Update>& updateLog() const { return updateLog_; }

    // --- Selection ----------------------------------------------------------
    // In code: no delegate calls, as on the platform. Null deselects all.
    void selectRowAtIndexPath(std::optional<IndexPath> indexPath, bool animated, ScrollPosition position);
    void deselectRowAtIndexPath(IndexPath indexPath, bool animated);
    std::optional<IndexPath> indexPathForSelectedRow();
    std::vector<IndexPath> indexPathsForSelectedRows();
    void scrollToRowAtIndexPath(IndexPath indexPath, ScrollPosition position, bool animated);

    // A person taps the row: refused (false) when the table cannot receive
    // touches, selection is off or the row does not exist. Otherwise the
    // delegate's willSelectRowAtIndexPath may redirect or refuse it; the
    // previous selection is deselected (didDeselect) unless multiple
    // selection is on (where tapping a selected row deselects it); the row
    // is selected and didSelectRowAtIndexPath runs. True.
    bool tapRow(IndexPath indexPath);

    void layoutSubviews() override;
    std::string dumpDescription() const override;

private:
    struct Section {
        std::vector<std::shared_ptr<TableViewCell>> cells;
        std::shared_ptr<View> header;
        std::shared_ptr<View> footer;
        double headerHeight = 0;
        double footerHeight = 0;
    };
    struct Pending {
        Update::Kind kind;
        std::vector<IndexPath> rows;
        std::vector<std::size_t> sections;
    };

    void ensureLoaded();
    std::shared_ptr<TableViewCell> makeCell(IndexPath indexPath);
    void recycle(const std::shared_ptr<TableViewCell>& cell);
    void loadHeaderAndFooter(Section& section, std::size_t index);
    void record(Update::Kind kind, std::vector<IndexPath> rows, std::vector<std::size_t> sections,
                RowAnimation animation);
    // The pending updates gathered by what they touch (TableView.cpp).
    struct Batch;
    // Where each old section lands in the new numbering; absent for a
    // deleted one.
    using SectionMap = std::vector<std::optional<std::size_t>>;

    void applyPending();
    static Batch gather(const std::vector<Pending>& ops);
    void checkSectionCounts(const Batch& batch, std::size_t newCount) const;
    static SectionMap mapSections(const Batch& batch, std::size_t oldCount);
    void checkRowCounts(const Batch& batch, const SectionMap& oldToNew, const std::vector<std::size_t>& newRows) const;
    // Moves the kept cells into the new sections; answers which new
    // sections are fresh (inserted or reloaded).
    std::vector<bool> rebuildSections(const Batch& batch, const SectionMap& oldToNew,
                                      const std::vector<std::size_t>& newRows);
    void dropSection(Section& section);
    // Makes the cells of new and reloaded rows, lays out, then tells the
    // delegate they are shown.
    void showNewCells(const std::vector<bool>& fresh);
    void relayout();

    Style style_;
    std::weak_ptr<TableViewDataSource> dataSource_;
    std::weak_ptr<TableViewDelegate> delegate_;
    double rowHeight_ = kDefaultRowHeight;
    double sectionHeaderHeight_ = kDefaultSectionHeaderHeight;
    double sectionFooterHeight_ = kDefaultSectionHeaderHeight;
    std::shared_ptr<View> tableHeader_;
    std::shared_ptr<View> tableFooter_;
    bool allowsSelection_ = true;
    bool allowsMultipleSelection_ = false;
    std::map<std::string, CellFactory> factories_;
    std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> pool_;
    std::vector<Section> sections_;
    bool loaded_ = false;
    int updateDepth_ = 0;
    std::vector<Pending> pending_;
    std::vector<Update> updateLog_;
};

}  // namespace platform::ui
