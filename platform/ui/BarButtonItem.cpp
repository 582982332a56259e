/*
 * Builds bar items through factories that each fill one kind of content, and routes a tap to the
 * custom view or to the stored action. Since setters can leave several kinds set at once, tap()
 * and description() both check the custom view first.
 */
#include "platform/ui/BarButtonItem.h"

#include "platform/ui/MainThread.h"
#include "platform/ui/View.h"

namespace platform::ui {

std::shared_ptr<BarButtonItem> BarButtonItem::withTitle(std::string title, Style style, Action action) {
    auto item = std::make_shared<BarButtonItem>();
    item->title_ = std::move(title);
    item->style_ = style;
    item->action_ = std::move(action);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withImage(std::shared_ptr<const Image> image, Style style,
                                                        Action action) {
    auto item = std::make_shared<BarButtonItem>();
    item->image_ = std::move(image);
    item->style_ = style;
    item->action_ = std::move(action);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withSystemItem(SystemItem systemItem, Action action) {
    auto item = std::make_shared<BarButtonItem>();
    item->systemItem_ = systemItem;
    item->action_ = std::move(action);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withCustomView(std::shared_ptr<View> view) {
    auto item = std::make_shared<BarButtonItem>();
    item->customView_ = std::move(view);
    return item;
}

bool BarButtonItem::tap() {
    requireMainThread("BarButtonItem::tap");
    if (customView_) {
        // The item's own enabled flag and action are not consulted here; the view alone decides
        // the answer.
        return customView_->simulateTouch();
    }
    if (!enabled_ || !action_ ||
        (systemItem_ && (*systemItem_ == SystemItem::FlexibleSpace || *systemItem_ == SystemItem::FixedSpace))) {
        return false;
    }
    // Keeps the item alive if the action releases its last owner. The item must be owned by a
    // shared_ptr, or shared_from_this() throws.
    auto self = shared_from_this();
    auto action = action_;  // the action may replace itself
    action(*this);
    return true;
}

// The first kind present wins: custom view, system item, non-empty title, then image. A Trash item
// gives "[system 16]" even if it also has a title.
std::string BarButtonItem::description() const {
    if (customView_) {
        return "[custom " + customView_->className() + "]";
    }
    if (systemItem_) {
        return "[system " + std::to_string(static_cast<int>(*systemItem_)) + "]";
    }
    if (!title_.empty()) {
        return "\"" + title_ + "\"";
    }
    return image_ ? "[image " + image_->name() + "]" : "[empty]";
}

}  // namespace platform::ui
