// A toolbar: a row of bar button items (a picker's Done bar above the
// keyboard). Flexible spaces share the free width; fixed spaces take their
// width; every other item shows its custom view or a button that taps it.
//
// Thread-safety: main thread only.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/View.h"

namespace platform::ui {

class Toolbar : public View {
public:
    static std::shared_ptr<Toolbar> create(Rect frame = {0, 0, 320, 44});

    explicit Toolbar(Rect frame = {0, 0, 320, 44});

    const std::vector<std::shared_ptr<BarButtonItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated = false);
    // The view showing the item at `index` (null for spaces and out of
    // range): tapping it is a person tapping the item.
    std::shared_ptr<View> viewForItem(std::size_t index) const;

    void layoutSubviews() override;
    std::string dumpDescription() const override;

private:
    std::vector<std::shared_ptr<BarButtonItem>> items_;
    std::vector<std::shared_ptr<View>> views_;
};

}  // namespace platform::ui
