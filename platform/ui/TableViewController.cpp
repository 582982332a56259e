/*
 * Makes the controller's view a table and wires the controller in as its data source and delegate.
 * loadView() either takes the table from a view loader or creates one the size of the screen, and
 * tableView() relies on the type check made there. A subclass with rows must supply both the count
 * and the cells.
 */
#include "platform/ui/TableViewController.h"

#include "platform/foundation/InternalException.h"
#include "platform/ui/Screen.h"

namespace platform::ui {

std::shared_ptr<TableView> TableViewController::tableView() { return std::static_pointer_cast<TableView>(view()); }

void TableViewController::loadView() {
    std::shared_ptr<TableView> table;
    if (hasViewLoader()) {
        ViewController::loadView();
        table = std::dynamic_pointer_cast<TableView>(viewIfLoaded());
        if (!table) {
            throw InternalException("NSInternalInconsistencyException",
                                    "a table view controller's view loader must build a TableView");
        }
    } else {
        table = TableView::create(Screen::main().bounds(), style_);
        setView(table);
    }
    auto self = sharedAs<TableViewController>();
    // A data source or delegate that the loader already set is kept.
    if (!table->dataSource()) {
        table->setDataSource(std::static_pointer_cast<TableViewDataSource>(self));
    }
    if (!table->delegate()) {
        table->setDelegate(std::static_pointer_cast<TableViewDelegate>(self));
    }
}

void TableViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (clearsSelection_) {
        if (auto table = std::dynamic_pointer_cast<TableView>(viewIfLoaded())) {
            // An empty index path selects nothing, which clears the current selection.
            table->selectRowAtIndexPath(std::nullopt, animated, TableView::ScrollPosition::None);
        }
    }
}

std::size_t TableViewController::numberOfRowsInSection(TableView& /*table*/, std::size_t /*section*/) { return 0; }

std::shared_ptr<TableViewCell> TableViewController::cellForRowAtIndexPath(TableView& /*table*/, IndexPath indexPath) {
    // Reached when a subclass reports rows without overriding this method.
    throw InternalException("NSInternalInconsistencyException",
                            "the table view controller has no cell for row " + indexPath.description());
}

}  // namespace platform::ui
