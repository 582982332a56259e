/*
 * Shows a data source's sections and rows by making a cell for every row up front and stacking
 * headers, cells and footers from top to bottom. Calls such as numberOfSections() load the rows on
 * first use; later changes arrive as recorded updates, applied at once or when the outermost batch
 * closes. An update is checked against the data source's new counts, then surviving cells are
 * kept, dropped ones are recycled and the gaps are filled by asking for new cells. The data source
 * must therefore already hold the new rows when an update is applied.
 */
#include "platform/ui/TableView.h"

#include <algorithm>
#include <set>

#include "platform/foundation/InternalException.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainThread.h"

namespace platform::ui {

namespace {

[[noreturn]] void inconsistency(const std::string& reason) {
    throw InternalException("NSInternalInconsistencyException", reason);
}

std::string num(std::size_t n) { return std::to_string(n); }

}  // namespace

std::shared_ptr<TableView> TableView::create(Rect frame, Style style) {
    return std::make_shared<TableView>(frame, style);
}

TableView::TableView(Rect frame, Style style) : ScrollView(frame), style_(style) {}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> delegate) {
    // Kept twice: here for the table callbacks, and in the base class, which sends the scroll
    // callbacks to its own copy.
    delegate_ = delegate;
    ScrollView::setDelegate(std::move(delegate));
}

void TableView::setTableHeaderView(std::shared_ptr<View> view) {
    // The old header is taken out just while it is still this table's subview; it may have been
    // moved to another view since.
    if (tableHeader_ && tableHeader_->superview().get() == this) {
        tableHeader_->removeFromSuperview();
    }
    tableHeader_ = std::move(view);
    if (tableHeader_) {
        addSubview(tableHeader_);
    }
    if (loaded_) {
        relayout();
    }
}

void TableView::setTableFooterView(std::shared_ptr<View> view) {
    if (tableFooter_ && tableFooter_->superview().get() == this) {
        tableFooter_->removeFromSuperview();
    }
    tableFooter_ = std::move(view);
    if (tableFooter_) {
        addSubview(tableFooter_);
    }
    if (loaded_) {
        relayout();
    }
}

// --- Cells --------------------------------------------------------------------

void TableView::registerCell(const std::string& reuseIdentifier, CellFactory factory) {
    factories_[reuseIdentifier] = std::move(factory);
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& reuseIdentifier) {
    requireMainThread("dequeueReusableCell");
    // A pooled cell comes first, the most recently recycled one, and gets prepareForReuse(); a
    // factory-made cell gets awakeFromNib() instead. The result is null when the pool has none and
    // no usable factory is registered, or when the factory makes nothing.
    auto pooled = pool_.find(reuseIdentifier);
    if (pooled != pool_.end() && !pooled->second.empty()) {
        auto cell = pooled->second.back();
        pooled->second.pop_back();
        cell->prepareForReuse();
        return cell;
    }
    auto factory = factories_.find(reuseIdentifier);
    if (factory == factories_.end() || !factory->second) {
        return nullptr;
    }
    auto cell = factory->second();
    if (cell) {
        cell->awakeFromNib();
    }
    return cell;
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& reuseIdentifier, IndexPath) {
    auto cell = dequeueReusableCell(reuseIdentifier);
    if (!cell) {
        throw InternalException("NSInternalInconsistencyException",
                                "unable to dequeue a cell with identifier " + reuseIdentifier +
                                    " - must register a nib or a class for the identifier or connect a prototype cell "
                                    "in a storyboard");
    }
    return cell;
}

std::shared_ptr<TableViewCell> TableView::makeCell(IndexPath indexPath) {
    auto source = dataSource();
    // Without a data source, or when it returns null, the reload or update ends in an exception,
    // since each row needs a cell.
    auto cell = source ? source->cellForRowAtIndexPath(*this, indexPath) : nullptr;
    if (!cell) {
        inconsistency("UITableView failed to obtain a cell from its dataSource for row " + indexPath.description());
    }
    if (cell->superview().get() != this) {
        addSubview(cell);
    }
    return cell;
}

// Takes a cell off the table and keeps it for dequeueReusableCell() under its reuse identifier. A
// cell without an identifier could not be asked for again, so it is not pooled.
void TableView::recycle(const std::shared_ptr<TableViewCell>& cell) {
    if (!cell) {
        return;
    }
    cell->removeFromSuperview();
    if (!cell->reuseIdentifier().empty()) {
        pool_[cell->reuseIdentifier()].push_back(cell);
    }
}

// Replaces a section's header and footer. The delegate's view wins over the data source's title,
// which becomes a Label. A height from the delegate applies even when there is no view, leaving
// blank space; without one, a section with a view takes the table's default height and a section
// without takes 0.
void TableView::loadHeaderAndFooter(Section& section, std::size_t index) {
    // Old views go first, since the pointers to them are about to be replaced and a view left
    // behind would stay on the table. A reloaded section arrives here still holding its former
    // pair.
    for (auto* view : {&section.header, &section.footer}) {
        if (*view && (*view)->superview().get() == this) {
            (*view)->removeFromSuperview();
        }
        view->reset();
    }
    auto source = dataSource();
    auto d = delegate();
    section.header = d ? d->viewForHeaderInSection(*this, index) : nullptr;
    if (!section.header && source) {
        if (auto title = source->titleForHeaderInSection(*this, index)) {
            section.header = Label::create(*title);
        }
    }
    section.footer = d ? d->viewForFooterInSection(*this, index) : nullptr;
    if (!section.footer && source) {
        if (auto title = source->titleForFooterInSection(*this, index)) {
            section.footer = Label::create(*title);
        }
    }
    std::optional<double> header = d ? d->heightForHeaderInSection(*this, index) : std::nullopt;
    std::optional<double> footer = d ? d->heightForFooterInSection(*this, index) : std::nullopt;
    section.headerHeight = header.value_or(section.header ? sectionHeaderHeight_ : 0);
    section.footerHeight = footer.value_or(section.footer ? sectionFooterHeight_ : 0);
    for (const auto& view : {section.header, section.footer}) {
        if (view) {
            addSubview(view);
        }
    }
}

// --- Data -----------------------------------------------------------------------

void TableView::ensureLoaded() {
    if (!loaded_) {
        reloadData();
    }
}

// Drops the rows shown and asks the data source for everything again, recycling old cells first so
// that new ones can come from the pool. Updates recorded but not yet applied are discarded,
// because the counts fetched here replace the ones they referred to.
void TableView::reloadData() {
    requireMainThread("reloadData");
    auto self = shared_from_this();
    for (auto& section : sections_) {
        for (const auto& cell : section.cells) {
            if (cell) {
                // Cleared before pooling, so a row shown later with this cell does not start out
                // selected.
                cell->setSelected(false);
            }
            recycle(cell);
        }
        for (const auto& view : {section.header, section.footer}) {
            if (view && view->superview().get() == this) {
                view->removeFromSuperview();
            }
        }
    }
    sections_.clear();
    // Set before the callbacks below: a data source or delegate that queries the table from inside
    // them would otherwise start another load through ensureLoaded().
    loaded_ = true;
    pending_.clear();
    updateLog_.push_back({Update::Kind::ReloadData, {}, {}, RowAnimation::None});
    auto source = dataSource();
    if (!source) {
        relayout();
        return;
    }
    std::size_t count = source->numberOfSectionsInTableView(*this);
    sections_.resize(count);
    // Holds the cells themselves with their paths, so the loop at the end does not depend on
    // sections_, which a callback may change.
    std::vector<std::pair<std::shared_ptr<TableViewCell>, IndexPath>> shown;
    for (std::size_t s = 0; s < count; ++s) {
        std::size_t rows = source->numberOfRowsInSection(*this, s);
        loadHeaderAndFooter(sections_[s], s);
        for (std::size_t r = 0; r < rows; ++r) {
            sections_[s].cells.push_back(makeCell({s, r}));
            shown.emplace_back(sections_[s].cells.back(), IndexPath{s, r});
        }
    }
    // Frames are set before willDisplayCell(), so the delegate sees each cell already in its
    // place.
    relayout();
    if (auto d = delegate()) {
        for (auto& [cell, path] : shown) {
            d->willDisplayCell(*this, *cell, path);
        }
    }
}

std::size_t TableView::numberOfSections() {
    ensureLoaded();
    return sections_.size();
}

std::size_t TableView::numberOfRowsInSection(std::size_t section) {
    ensureLoaded();
    return section < sections_.size() ? sections_[section].cells.size() : 0;
}

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(IndexPath indexPath) {
    ensureLoaded();
    if (indexPath.section >= sections_.size() || indexPath.row >= sections_[indexPath.section].cells.size()) {
        return nullptr;
    }
    return sections_[indexPath.section].cells[indexPath.row];
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) {
    // Searches by address and does not load: before the first load, or for a cell no longer in a
    // row, the result is empty.
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        for (std::size_t r = 0; r < sections_[s].cells.size(); ++r) {
            if (sections_[s].cells[r].get() == &cell) {
                return IndexPath{s, r};
            }
        }
    }
    return std::nullopt;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() {
    ensureLoaded();
    std::vector<std::shared_ptr<TableViewCell>> cells;
    // Includes the rows scrolled out of the bounds, since each row keeps its own cell whether or
    // not it can be seen.
    for (const auto& section : sections_) {
        cells.insert(cells.end(), section.cells.begin(), section.cells.end());
    }
    return cells;
}

std::shared_ptr<View> TableView::headerViewForSection(std::size_t section) {
    ensureLoaded();
    return section < sections_.size() ? sections_[section].header : nullptr;
}

std::shared_ptr<View> TableView::footerViewForSection(std::size_t section) {
    ensureLoaded();
    return section < sections_.size() ? sections_[section].footer : nullptr;
}

Rect TableView::rectForRowAtIndexPath(IndexPath indexPath) {
    auto cell = cellForRowAtIndexPath(indexPath);
    return cell ? cell->frame() : Rect();
}

Rect TableView::rectForHeaderInSection(std::size_t section) {
    ensureLoaded();
    if (section >= sections_.size()) {
        return {};
    }
    // Adds up what relayout() puts above the section. With a table header of 50 and a first
    // section of header 28, two rows of 44 and no footer, section 1 starts at 50 + 28 + 88 = 166.
    // Row heights come from the frames, so they are those of the last layout.
    double y = tableHeader_ ? tableHeader_->frame().height() : 0;
    for (std::size_t s = 0; s < section; ++s) {
        y += sections_[s].headerHeight + sections_[s].footerHeight;
        for (const auto& cell : sections_[s].cells) {
            y += cell->frame().height();
        }
    }
    return Rect(0, y, bounds().width(), sections_[section].headerHeight);
}

// Carries one running y from the table header through each section's header, rows and footer to
// the table footer; where it ends is the content height. Row heights are asked of the delegate at
// every pass, falling back to the table's row height, while section heights were stored by
// loadHeaderAndFooter(). The table header and footer keep their own heights.
void TableView::relayout() {
    double width = bounds().width();
    double y = 0;
    if (tableHeader_) {
        tableHeader_->setFrame(Rect(0, 0, width, tableHeader_->frame().height()));
        y += tableHeader_->frame().height();
    }
    auto d = delegate();
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        auto& section = sections_[s];
        if (section.header) {
            section.header->setFrame(Rect(0, y, width, section.headerHeight));
        }
        y += section.headerHeight;
        for (std::size_t r = 0; r < section.cells.size(); ++r) {
            std::optional<double> height = d ? d->heightForRowAtIndexPath(*this, {s, r}) : std::nullopt;
            double h = height.value_or(rowHeight_);
            section.cells[r]->setFrame(Rect(0, y, width, h));
            y += h;
        }
        if (section.footer) {
            section.footer->setFrame(Rect(0, y, width, section.footerHeight));
        }
        y += section.footerHeight;
    }
    if (tableFooter_) {
        tableFooter_->setFrame(Rect(0, y, width, tableFooter_->frame().height()));
        y += tableFooter_->frame().height();
    }
    setContentSize({width, y});
}

void TableView::layoutSubviews() {
    ensureLoaded();
    relayout();
}

// --- Updates ----------------------------------------------------------------------

void TableView::record(Update::Kind kind, std::vector<IndexPath> rows, std::vector<std::size_t> sections,
                       RowAnimation animation) {
    requireMainThread("TableView update");
    ensureLoaded();
    updateLog_.push_back({kind, rows, sections, animation});
    pending_.push_back({kind, std::move(rows), std::move(sections)});
    // Outside a batch an update is applied at once, so each call must match the data source on its
    // own; changes that only add up together belong between beginUpdates() and endUpdates().
    if (updateDepth_ == 0) {
        applyPending();
    }
}

void TableView::insertRows(const std::vector<IndexPath>& rows, RowAnimation animation) {
    record(Update::Kind::InsertRows, rows, {}, animation);
}
void TableView::deleteRows(const std::vector<IndexPath>& rows, RowAnimation animation) {
    record(Update::Kind::DeleteRows, rows, {}, animation);
}
void TableView::reloadRows(const std::vector<IndexPath>& rows, RowAnimation animation) {
    record(Update::Kind::ReloadRows, rows, {}, animation);
}
void TableView::insertSections(const std::vector<std::size_t>& sections, RowAnimation animation) {
    record(Update::Kind::InsertSections, {}, sections, animation);
}
void TableView::deleteSections(const std::vector<std::size_t>& sections, RowAnimation animation) {
    record(Update::Kind::DeleteSections, {}, sections, animation);
}
void TableView::reloadSections(const std::vector<std::size_t>& sections, RowAnimation animation) {
    record(Update::Kind::ReloadSections, {}, sections, animation);
}

void TableView::beginUpdates() {
    requireMainThread("beginUpdates");
    // Fetches the old counts now if the table was never loaded, before the caller changes its
    // data. Loaded later, they would already include the change and the count check would fail.
    ensureLoaded();
    ++updateDepth_;
}

void TableView::endUpdates() {
    requireMainThread("endUpdates");
    if (updateDepth_ == 0) {
        inconsistency("endUpdates without beginUpdates");
    }
    if (--updateDepth_ == 0) {
        applyPending();
    }
}

void TableView::performBatchUpdates(const std::function<void()>& updates, std::function<void(bool)> completion) {
    beginUpdates();
    try {
        if (updates) {
            updates();
        }
    } catch (...) {
        // The batch is abandoned when `updates` throws: its depth is taken back, nothing still
        // recorded is applied and `completion` is not called.
        --updateDepth_;
        pending_.clear();
        throw;
    }
    endUpdates();
    if (completion) {
        completion(true);
    }
}

// The recorded updates merged into sorted sets, so a row named twice counts once. Deletes and
// reloads use the numbering from before the update, inserts the numbering after it; that holds for
// the section keys of the row maps as well.
struct TableView::Batch {
    std::set<std::size_t> deletedSections, insertedSections, reloadedSections;
    std::map<std::size_t, std::set<std::size_t>> deletedRows, reloadedRows, insertedRows;

    static const std::set<std::size_t>& rowsIn(const std::map<std::size_t, std::set<std::size_t>>& rows,
                                               std::size_t section) {
        // Static, so the reference returned for a section without entries stays valid.
        static const std::set<std::size_t> none;
        auto found = rows.find(section);
        return found != rows.end() ? found->second : none;
    }
};

void TableView::applyPending() {
    // Emptied before a check or callback runs: a failed update is not tried again with the next
    // one, and updates recorded from a callback start a new list.
    auto ops = std::move(pending_);
    pending_.clear();
    if (ops.empty()) {
        return;
    }
    // The data source and the delegate may let go of the table while called.
    auto self = shared_from_this();
    auto source = dataSource();
    const Batch batch = gather(ops);

    // Check everything against the data source before changing anything.
    std::size_t newCount = source ? source->numberOfSectionsInTableView(*this) : 0;
    checkSectionCounts(batch, newCount);
    const SectionMap oldToNew = mapSections(batch, sections_.size());
    std::vector<std::size_t> newRows(newCount, 0);
    for (std::size_t t = 0; t < newCount; ++t) {
        newRows[t] = source->numberOfRowsInSection(*this, t);
    }
    checkRowCounts(batch, oldToNew, newRows);

    // The rebuild leaves null where a cell is needed and returns which sections need a new header
    // and footer; showNewCells() fills in both.
    showNewCells(rebuildSections(batch, oldToNew, newRows));
}

TableView::Batch TableView::gather(const std::vector<Pending>& ops) {
    Batch batch;
    for (const auto& op : ops) {
        switch (op.kind) {
            case Update::Kind::InsertSections:
                batch.insertedSections.insert(op.sections.begin(), op.sections.end());
                break;
            case Update::Kind::DeleteSections:
                batch.deletedSections.insert(op.sections.begin(), op.sections.end());
                break;
            case Update::Kind::ReloadSections:
                batch.reloadedSections.insert(op.sections.begin(), op.sections.end());
                break;
            case Update::Kind::InsertRows:
                for (const auto& p : op.rows) {
                    batch.insertedRows[p.section].insert(p.row);
                }
                break;
            case Update::Kind::DeleteRows:
                for (const auto& p : op.rows) {
                    batch.deletedRows[p.section].insert(p.row);
                }
                break;
            case Update::Kind::ReloadRows:
                for (const auto& p : op.rows) {
                    batch.reloadedRows[p.section].insert(p.row);
                }
                break;
            case Update::Kind::ReloadData:
                break;
        }
    }
    return batch;
}

void TableView::checkSectionCounts(const Batch& batch, std::size_t newCount) const {
    const std::size_t oldCount = sections_.size();
    for (auto s : batch.deletedSections) {
        if (s >= oldCount) {
            inconsistency("attempt to delete section " + num(s) + ", but there are only " + num(oldCount) +
                          " sections before the update");
        }
    }
    for (auto s : batch.reloadedSections) {
        if (s >= oldCount) {
            inconsistency("attempt to reload section " + num(s) + ", but there are only " + num(oldCount) +
                          " sections before the update");
        }
    }
    for (auto s : batch.insertedSections) {
        if (s >= newCount) {
            inconsistency("attempt to insert section " + num(s) + " but there are only " + num(newCount) +
                          " sections after the update");
        }
    }
    // Written as sums on both sides because unsigned subtraction could wrap. With 3 sections, one
    // deleted and two inserted, the data source must report 4: 4 + 1 = 3 + 2. Reloads leave the
    // count alone.
    if (newCount + batch.deletedSections.size() != oldCount + batch.insertedSections.size()) {
        inconsistency(
            "Invalid update: invalid number of sections. The number of sections contained in the table "
            "view after the update (" +
            num(newCount) +
            ") must be equal to the number of sections contained in the table view before "
            "the update (" +
            num(oldCount) + "), plus or minus the number of sections inserted or deleted (" +
            num(batch.insertedSections.size()) + " inserted, " + num(batch.deletedSections.size()) + " deleted).");
    }
}

// Gives each old section its new index, or nothing when it is deleted. Survivors keep their order
// and take the indexes not claimed by inserts: with 3 sections, 0 deleted and 0 and 1 inserted,
// old 1 becomes 2 and old 2 becomes 3. The checks in checkSectionCounts() ensure that these
// indexes stay below the new count.
TableView::SectionMap TableView::mapSections(const Batch& batch, std::size_t oldCount) {
    SectionMap oldToNew(oldCount);
    std::size_t next = 0;
    for (std::size_t s = 0; s < oldCount; ++s) {
        if (batch.deletedSections.count(s) != 0) {
            continue;
        }
        while (batch.insertedSections.count(next) != 0) {
            ++next;
        }
        oldToNew[s] = next++;
    }
    return oldToNew;
}

// Sections that are deleted or reloaded are not checked row by row: their
// rows are all asked for again.
void TableView::checkRowCounts(const Batch& batch, const SectionMap& oldToNew,
                               const std::vector<std::size_t>& newRows) const {
    for (std::size_t s = 0; s < oldToNew.size(); ++s) {
        if (!oldToNew[s] || batch.reloadedSections.count(s) != 0) {
            continue;
        }
        std::size_t t = *oldToNew[s];
        std::size_t before = sections_[s].cells.size();
        const auto& del = Batch::rowsIn(batch.deletedRows, s);
        const auto& ins = Batch::rowsIn(batch.insertedRows, t);
        // Both sets name rows from before the update, so they share one range check and its
        // message.
        const std::set<std::size_t>* checked[] = {&del, &Batch::rowsIn(batch.reloadedRows, s)};
        for (const auto* rows : checked) {
            for (auto r : *rows) {
                if (r >= before) {
                    inconsistency("attempt to delete row " + num(r) + " from section " + num(s) +
                                  " which only contains " + num(before) + " rows before the update");
                }
            }
        }
        for (auto r : ins) {
            if (r >= newRows[t]) {
                inconsistency("attempt to insert row " + num(r) + " into section " + num(t) + ", but there are only " +
                              num(newRows[t]) + " rows in section " + num(t) + " after the update");
            }
        }
        // For example, 5 rows with two deleted and one inserted must become 4: 4 + 2 = 5 + 1. This
        // balance also keeps the inserts in rebuildSections() within bounds.
        if (newRows[t] + del.size() != before + ins.size()) {
            inconsistency("Invalid update: invalid number of rows in section " + num(t) +
                          ". The number of rows contained in an existing section after the update (" + num(newRows[t]) +
                          ") must be equal to the number of rows contained in that section before the update (" +
                          num(before) + "), plus or minus the number of rows inserted or deleted from that section (" +
                          num(ins.size()) + " inserted, " + num(del.size()) +
                          " deleted) and plus or minus the number of rows moved into or out of that section (0 moved "
                          "in, 0 moved out).");
        }
    }
}

// Builds the new section list around the surviving cells. A null cell marks a row that still needs
// one, and `fresh` marks sections whose header and footer must be loaded. It relies on the checks
// having passed, since it indexes by the recorded rows without testing them again.
std::vector<bool> TableView::rebuildSections(const Batch& batch, const SectionMap& oldToNew,
                                             const std::vector<std::size_t>& newRows) {
    const std::size_t newCount = newRows.size();
    std::vector<Section> result(newCount);
    std::vector<bool> fresh(newCount, true);
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        auto& section = sections_[s];
        if (!oldToNew[s]) {
            dropSection(section);
            continue;
        }
        std::size_t t = *oldToNew[s];
        if (batch.reloadedSections.count(s) != 0) {
            for (const auto& cell : section.cells) {
                recycle(cell);
            }
            // Handed over though the section is reloaded, so that loadHeaderAndFooter() can find
            // the old views and remove them.
            result[t].header = section.header;
            result[t].footer = section.footer;
            result[t].cells.assign(newRows[t], nullptr);
            continue;
        }
        const auto& del = Batch::rowsIn(batch.deletedRows, s);
        auto cells = std::move(section.cells);
        // Reloads come before deletes, while the indexes still match the old rows. With rows A, B,
        // C, D, reload 2, delete 1 and 3, insert 0: C becomes null, then D and B go, and the
        // insert gives null, A, null. A row both reloaded and deleted counts as deleted.
        for (auto r : Batch::rowsIn(batch.reloadedRows, s)) {
            if (del.count(r) == 0) {
                recycle(cells[r]);
                cells[r] = nullptr;
            }
        }
        // From the back, so that each erase leaves the smaller indexes still to come unchanged.
        for (auto it = del.rbegin(); it != del.rend(); ++it) {
            recycle(cells[*it]);
            cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(*it));
        }
        // In ascending order, each index is already the row's final position, because later
        // inserts land behind it.
        for (auto r : Batch::rowsIn(batch.insertedRows, t)) {
            cells.insert(cells.begin() + static_cast<std::ptrdiff_t>(r), nullptr);
        }
        result[t].cells = std::move(cells);
        result[t].header = section.header;
        result[t].footer = section.footer;
        result[t].headerHeight = section.headerHeight;
        result[t].footerHeight = section.footerHeight;
        fresh[t] = false;
    }
    for (std::size_t t = 0; t < newCount; ++t) {
        // Inserted sections have no old section to fill them, so their rows are set up here, all
        // null.
        if (fresh[t] && result[t].cells.empty()) {
            result[t].cells.assign(newRows[t], nullptr);
        }
    }
    sections_ = std::move(result);
    return fresh;
}

void TableView::dropSection(Section& section) {
    for (const auto& cell : section.cells) {
        recycle(cell);
    }
    for (const auto& view : {section.header, section.footer}) {
        // The view may have been given to another superview in the meantime, which then keeps it.
        if (view && view->superview().get() == this) {
            view->removeFromSuperview();
        }
    }
}

void TableView::showNewCells(const std::vector<bool>& fresh) {
    std::vector<std::pair<std::shared_ptr<TableViewCell>, IndexPath>> shown;
    for (std::size_t t = 0; t < sections_.size(); ++t) {
        if (fresh[t]) {
            loadHeaderAndFooter(sections_[t], t);
        }
        for (std::size_t r = 0; r < sections_[t].cells.size(); ++r) {
            // Kept rows already have their cells; only the gaps go to the data source, and only
            // they get willDisplayCell() below.
            if (!sections_[t].cells[r]) {
                sections_[t].cells[r] = makeCell({t, r});
                shown.emplace_back(sections_[t].cells[r], IndexPath{t, r});
            }
        }
    }
    relayout();
    if (auto d = delegate()) {
        for (auto& [cell, path] : shown) {
            d->willDisplayCell(*this, *cell, path);
        }
    }
}

// --- Selection ----------------------------------------------------------------------

std::vector<IndexPath> TableView::indexPathsForSelectedRows() {
    ensureLoaded();
    std::vector<IndexPath> selected;
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        for (std::size_t r = 0; r < sections_[s].cells.size(); ++r) {
            if (sections_[s].cells[r]->isSelected()) {
                selected.push_back({s, r});
            }
        }
    }
    return selected;
}

std::optional<IndexPath> TableView::indexPathForSelectedRow() {
    auto selected = indexPathsForSelectedRows();
    if (selected.empty()) {
        return std::nullopt;
    }
    return selected.front();
}

// Selects from code, without the delegate's selection callbacks that tapRow() makes. No index path
// clears the whole selection; with single selection the other rows are deselected first, while
// multiple selection adds to what is there.
void TableView::selectRowAtIndexPath(std::optional<IndexPath> indexPath, bool animated, ScrollPosition position) {
    requireMainThread("selectRowAtIndexPath");
    ensureLoaded();
    if (!indexPath || !allowsMultipleSelection_) {
        for (const auto& path : indexPathsForSelectedRows()) {
            if (!indexPath || path != *indexPath) {
                cellForRowAtIndexPath(path)->setSelected(false, animated);
            }
        }
    }
    if (!indexPath) {
        return;
    }
    if (auto cell = cellForRowAtIndexPath(*indexPath)) {
        cell->setSelected(true, animated);
        if (position != ScrollPosition::None) {
            scrollToRowAtIndexPath(*indexPath, position, animated);
        }
    }
}

void TableView::deselectRowAtIndexPath(IndexPath indexPath, bool animated) {
    if (auto cell = cellForRowAtIndexPath(indexPath)) {
        cell->setSelected(false, animated);
    }
}

void TableView::scrollToRowAtIndexPath(IndexPath indexPath, ScrollPosition position, bool animated) {
    Rect row = rectForRowAtIndexPath(indexPath);
    double visible = bounds().height();
    double y = row.minY();
    // With a row from 1000 to 1044, 400 visible and content of 2000, the middle gives 1022 - 200 =
    // 822 and the bottom 1044 - 400 = 644; other positions put the row's top edge at 1000.
    if (position == ScrollPosition::Middle) {
        y = row.midY() - visible / 2;
    } else if (position == ScrollPosition::Bottom) {
        y = row.maxY() - visible;
    }
    // Never below 0, so content shorter than the view stays at the top and std::clamp gets a lower
    // bound no greater than the upper.
    double maxY = std::max(0.0, contentSize().height - visible);
    setContentOffset({contentOffset().x, std::clamp(y, 0.0, maxY)}, animated);
}

// Plays a person's tap and reports to the delegate. False means that the tap was not taken: no
// touches, no selection allowed, or no such row. True does not promise a selection, as the
// delegate may still refuse it.
bool TableView::tapRow(IndexPath indexPath) {
    requireMainThread("TableView::tapRow");
    ensureLoaded();
    if (!canReceiveTouches() || !allowsSelection_ || !cellForRowAtIndexPath(indexPath)) {
        return false;
    }
    auto self = shared_from_this();
    auto d = delegate();
    std::optional<IndexPath> target = d ? d->willSelectRowAtIndexPath(*this, indexPath) : indexPath;
    // The delegate may have named another row or none, and its answer is looked up because that
    // row need not exist.
    if (!target || !cellForRowAtIndexPath(*target)) {
        return true;
    }
    if (allowsMultipleSelection_) {
        if (auto cell = cellForRowAtIndexPath(*target); cell->isSelected()) {
            cell->setSelected(false);
            if (d) {
                d->didDeselectRowAtIndexPath(*this, *target);
            }
            return true;
        }
    } else {
        for (const auto& path : indexPathsForSelectedRows()) {
            // Tapping the selected row again does not deselect it here, yet
            // didSelectRowAtIndexPath() is still sent below.
            if (path != *target) {
                cellForRowAtIndexPath(path)->setSelected(false);
                if (d) {
                    d->didDeselectRowAtIndexPath(*this, path);
                }
            }
        }
    }
    cellForRowAtIndexPath(*target)->setSelected(true);
    if (d) {
        d->didSelectRowAtIndexPath(*this, *target);
    }
    return true;
}

std::string TableView::dumpDescription() const {
    // Reads the sections as they are, without loading: a table not yet loaded shows sections=0
    // rows=[], and one with sections of 3 and 1 rows begins sections=2 rows=[3, 1].
    std::string rows;
    for (const auto& section : sections_) {
        rows += (rows.empty() ? "" : ", ") + num(section.cells.size());
    }
    return "sections=" + num(sections_.size()) + " rows=[" + rows + "] " + ScrollView::dumpDescription();
}

}  // namespace platform::ui
