// A controller whose view is a table, and which is the table's data source
// and delegate (a storyboard scene's view loader may build the table, with
// its prototype cells registered). Subclasses answer the data source; the
// base has no rows. While clearsSelectionOnViewWillAppear is on (the
// default), every appearance deselects the table's rows.
//
// Thread-safety: main thread only.
#pragma once

#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

namespace platform::ui {

class TableViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
public:
    explicit TableViewController(TableView::Style style = TableView::Style::Plain) : style_(style) {}

    // The view as a table (loads it). REQUIRES: a view loader, when set,
    // builds a TableView (InternalException otherwise).
    std::shared_ptr<TableView> tableView();

    bool clearsSelectionOnViewWillAppear() const { return clearsSelection_; }
    void setClearsSelectionOnViewWillAppear(bool clears) { clearsSelection_ = clears; }

    void loadView() override;
    void viewWillAppear(bool animated) override;

    std::size_t numberOfRowsInSection(TableView& table, std::size_t section) override;
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, IndexPath indexPath) override;

private:
    TableView::Style style_;
    bool clearsSelection_ = true;
};

}  // namespace platform::ui
