/*
 * Each setter here stores its value before calling notify(), so a handler that reads the item back
 * sees the new state. Values are not compared, so setting an equal one notifies again.
 */
#include "platform/ui/NavigationItem.h"

namespace platform::ui {

std::shared_ptr<NavigationItem> NavigationItem::create(std::string title) {
    auto item = std::make_shared<NavigationItem>();
    item->title_ = std::move(title);
    return item;
}

void NavigationItem::notify() const {
    if (changed_) {
        // Runs a copy because the handler may install another through setChangeHandler(), which
        // would destroy the function while it is running.
        auto handler = changed_;
        handler();
    }
}

void NavigationItem::setTitle(std::string title) {
    title_ = std::move(title);
    notify();
}

void NavigationItem::setTitleView(std::shared_ptr<View> view) {
    titleView_ = std::move(view);
    notify();
}

void NavigationItem::setLeftBarButtonItems(Items items, bool /*animated*/) {
    left_ = std::move(items);
    notify();
}

void NavigationItem::setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated) {
    // Null becomes an empty list rather than a list holding null. Going through the list setter
    // gives one notification.
    setLeftBarButtonItems(item ? Items{std::move(item)} : Items{}, animated);
}

void NavigationItem::setRightBarButtonItems(Items items, bool /*animated*/) {
    right_ = std::move(items);
    notify();
}

void NavigationItem::setRightBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated) {
    setRightBarButtonItems(item ? Items{std::move(item)} : Items{}, animated);
}

void NavigationItem::setBackBarButtonItem(std::shared_ptr<BarButtonItem> item) {
    back_ = std::move(item);
    notify();
}

void NavigationItem::setHidesBackButton(bool hides, bool /*animated*/) {
    hidesBackButton_ = hides;
    notify();
}

}  // namespace platform::ui
