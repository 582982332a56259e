// The bar at the top of a navigation controller: the top controller's
// title (or title view), its left items or else a back button to the
// controller below (unless hidden), and its right items. Items with a
// custom view show that view; others show a button that taps the item.
// The bar rebuilds itself whenever the shown items change.
//
// Thread-safety: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/View.h"

namespace platform::ui {

class Button;
class Label;
class NavigationItem;

class NavigationBar : public View {
public:
    static constexpr double kHeight = 44;
    // The accessibility identifier of the back button.
    static constexpr const char* kBackButtonIdentifier = "BackButton";

    explicit NavigationBar(Rect frame = {});

    // The items of the controllers in the stack, bottom first.
    void setItems(std::vector<std::shared_ptr<NavigationItem>> items);
    std::shared_ptr<NavigationItem> topItem() const;
    std::shared_ptr<NavigationItem> backItem() const;

    // The back button while one shows; null otherwise. Its title is the
    // back item's back bar button title, else the back item's title, else
    // "Back".
    const std::shared_ptr<Button>& backButton() const { return backButton_; }
    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    // Run by the back button (the navigation controller pops).
    void setBackAction(std::function<void()> action) { backAction_ = std::move(action); }

    // Rebuilds the bar's views from the items.
    void refresh();

    std::string dumpDescription() const override;

private:
    std::vector<std::shared_ptr<NavigationItem>> items_;
    std::shared_ptr<Button> backButton_;
    std::shared_ptr<Label> titleLabel_;
    std::function<void()> backAction_;
};

}  // namespace platform::ui
