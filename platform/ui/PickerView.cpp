/*
 * Caches row counts in rows_ and selections in selected_, two vectors with one entry per
 * component. The count and selection methods call ensureLoaded() first and then check ranges
 * against the cache, so changes in the data source stay unseen until a reload.
 */
#include "platform/ui/PickerView.h"

#include "platform/ui/MainThread.h"

namespace platform::ui {

std::shared_ptr<PickerView> PickerView::create(Rect frame) { return std::make_shared<PickerView>(frame); }

PickerView::PickerView(Rect frame) : View(frame) {}

void PickerView::ensureLoaded() {
    if (!loaded_) {
        reloadAllComponents();
    }
}

void PickerView::reloadAllComponents() {
    requireMainThread("reloadAllComponents");
    // Set before anything is read, because reloadComponent() calls ensureLoaded() and would
    // otherwise recurse without end.
    loaded_ = true;
    auto source = dataSource();
    std::size_t components = source ? source->numberOfComponentsInPickerView(*this) : 0;
    rows_.assign(components, 0);
    // Resized rather than reset, so selections survive a reload. With row 3 selected, a reload to
    // 10 rows keeps 3, while a reload to 2 rows goes back to 0.
    selected_.resize(components, 0);
    for (std::size_t c = 0; c < components; ++c) {
        reloadComponent(c);
    }
}

void PickerView::reloadComponent(std::size_t component) {
    ensureLoaded();
    if (component >= rows_.size()) {
        return;
    }
    auto source = dataSource();
    rows_[component] = source ? source->numberOfRowsInComponent(*this, component) : 0;
    auto& selected = selected_[component];
    if (rows_[component] == 0) {
        selected = -1;
    } else if (selected < 0 || static_cast<std::size_t>(selected) >= rows_[component]) {
        selected = 0;
    }
}

std::size_t PickerView::numberOfComponents() {
    ensureLoaded();
    return rows_.size();
}

std::size_t PickerView::numberOfRowsInComponent(std::size_t component) {
    ensureLoaded();
    return component < rows_.size() ? rows_[component] : 0;
}

void PickerView::selectRow(std::size_t row, std::size_t component, bool /*animated*/) {
    ensureLoaded();
    if (component < rows_.size() && row < rows_[component]) {
        selected_[component] = static_cast<std::ptrdiff_t>(row);
    }
}

std::ptrdiff_t PickerView::selectedRowInComponent(std::size_t component) {
    ensureLoaded();
    return component < selected_.size() ? selected_[component] : -1;
}

// Asks the delegate directly, without loading the counts or checking the range.
std::optional<std::string> PickerView::titleForRow(std::size_t row, std::size_t component) {
    auto d = delegate();
    if (!d) {
        return std::nullopt;
    }
    if (auto attributed = d->attributedTitleForRow(*this, row, component)) {
        return attributed->string();
    }
    return d->titleForRow(*this, row, component);
}

bool PickerView::spinToRow(std::size_t row, std::size_t component) {
    requireMainThread("PickerView::spinToRow");
    ensureLoaded();
    if (!canReceiveTouches() || component >= rows_.size() || row >= rows_[component]) {
        return false;
    }
    // Keeps the picker alive if didSelectRow() drops its last other owner.
    auto self = shared_from_this();
    // Stored first, so the delegate reads the new row from the picker. It is told even when that
    // row was already selected.
    selected_[component] = static_cast<std::ptrdiff_t>(row);
    if (auto d = delegate()) {
        d->didSelectRow(*this, row, component);
    }
    return true;
}

// Const, so it cannot load the counts: before the first use it gives "components=0". Two
// components, one with 3 rows and one with none, give "components=2 [0/3] [-1/0]".
std::string PickerView::dumpDescription() const {
    std::string out = "components=" + std::to_string(rows_.size());
    for (std::size_t c = 0; c < rows_.size(); ++c) {
        out += " [" + std::to_string(selected_[c]) + "/" + std::to_string(rows_[c]) + "]";
    }
    return out;
}

}  // namespace platform::ui
