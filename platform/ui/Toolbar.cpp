/*
 * Shows bar button items as a row of subviews and spaces them out. setItems() rebuilds the row: it
 * removes the old views, then makes or takes one view per visible item and lays them out at once.
 * items_ and views_ stay parallel, with a null view for a space or a null item, and
 * layoutSubviews() and viewForItem() rely on that. A tap on a made button is passed to its item.
 */
#include "platform/ui/Toolbar.h"

#include "platform/ui/Button.h"

namespace platform::ui {

namespace {

bool isSpace(const BarButtonItem& item) {
    return item.systemItem() == BarButtonItem::SystemItem::FlexibleSpace ||
           item.systemItem() == BarButtonItem::SystemItem::FixedSpace;
}

}  // namespace

std::shared_ptr<Toolbar> Toolbar::create(Rect frame) { return std::make_shared<Toolbar>(frame); }

Toolbar::Toolbar(Rect frame) : View(frame) {}

void Toolbar::setItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool /*animated*/) {
    for (const auto& view : views_) {
        // A custom view may have been moved to another parent since; then it is left there.
        if (view && view->superview().get() == this) {
            view->removeFromSuperview();
        }
    }
    items_ = std::move(items);
    views_.clear();
    for (const auto& item : items_) {
        if (!item || isSpace(*item)) {
            views_.push_back(nullptr);
            continue;
        }
        std::shared_ptr<View> view = item->customView();
        if (!view) {
            // Title, image and enabled state are copied once, so a later change to the item shows
            // after the next setItems(). The width stays 60 whatever the title.
            auto button = Button::create(ButtonType::System, {0, 0, 60, 44});
            button->setTitle(item->title(), ControlState::Normal);
            button->setImage(item->image(), ControlState::Normal);
            button->setEnabled(item->isEnabled());
            button->setAccessibilityIdentifier(item->accessibilityIdentifier());
            // The button doesn't own the item: one that outlives its item does nothing when
            // tapped.
            std::weak_ptr<BarButtonItem> weak = item;
            button->addAction(
                [weak](Control&) {
                    if (auto strong = weak.lock()) {
                        strong->tap();
                    }
                },
                ControlEvents::TouchUpInside);
            view = button;
        }
        addSubview(view);
        views_.push_back(view);
    }
    setNeedsLayout();
    // Laid out now as well as scheduled, so frames are right when the call returns.
    layoutSubviews();
}

std::shared_ptr<View> Toolbar::viewForItem(std::size_t index) const {
    return index < views_.size() ? views_[index] : nullptr;
}

// Two passes: the first adds up the fixed widths, the second places views from the left. With a
// flexible space and a 60-wide button in 320, 320 - 16 - 60 leaves 244, so the button starts at
// 252 and ends at 312, 8 from the edge.
void Toolbar::layoutSubviews() {
    double fixed = 0;
    int flexible = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (!items_[i]) {
            continue;
        }
        if (items_[i]->systemItem() == BarButtonItem::SystemItem::FlexibleSpace) {
            ++flexible;
        } else if (items_[i]->systemItem() == BarButtonItem::SystemItem::FixedSpace) {
            fixed += items_[i]->width();
        } else if (views_[i]) {
            fixed += views_[i]->frame().width();
        }
    }
    double margin = 8;
    // When the items are too wide the flexible spaces shrink to 0 and the row runs past the right
    // edge.
    double free = std::max(0.0, bounds().width() - 2 * margin - fixed);
    double flex = flexible > 0 ? free / flexible : 0;
    double x = margin;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (!items_[i]) {
            continue;
        }
        if (items_[i]->systemItem() == BarButtonItem::SystemItem::FlexibleSpace) {
            x += flex;
        } else if (items_[i]->systemItem() == BarButtonItem::SystemItem::FixedSpace) {
            x += items_[i]->width();
        } else if (views_[i]) {
            Rect f = views_[i]->frame();
            // Centred vertically at its own size: a view 30 high in a bar of 44 gets y = 7.
            views_[i]->setFrame(Rect(x, (bounds().height() - f.height()) / 2, f.width(), f.height()));
            x += f.width();
        }
    }
}

std::string Toolbar::dumpDescription() const {
    std::string out = "items=[";
    for (std::size_t i = 0; i < items_.size(); ++i) {
        out += (i ? ", " : "") + (items_[i] ? items_[i]->description() : std::string("null"));
    }
    return out + "]";
}

}  // namespace platform::ui
