/*
 * Shows a stack of navigation items as one row: buttons at the sides and a title view or label in
 * the middle. The last item supplies the content, the one before it the back button's title.
 * refresh() removes the subviews and builds the row anew; setItems() runs it, as does the change
 * handler it puts on those two items. The closures hold the bar and the items weakly, so they keep
 * neither alive.
 */
#include "platform/ui/NavigationBar.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"

namespace platform::ui {

namespace {

// A custom view wins over the rest and is handed out as the same object on each rebuild. Spaces
// give null, which place() skips.
std::shared_ptr<View> viewFor(const std::shared_ptr<BarButtonItem>& item) {
    if (item->customView()) {
        return item->customView();
    }
    if (item->systemItem() == BarButtonItem::SystemItem::FlexibleSpace ||
        item->systemItem() == BarButtonItem::SystemItem::FixedSpace) {
        return nullptr;
    }
    auto button = Button::create(ButtonType::System);
    button->setTitle(item->title(), ControlState::Normal);
    button->setImage(item->image(), ControlState::Normal);
    button->setEnabled(item->isEnabled());
    button->setAccessibilityIdentifier(item->accessibilityIdentifier());
    std::weak_ptr<BarButtonItem> weak = item;
    button->addAction(
        [weak](Control&) {
            if (auto strong = weak.lock()) {
                strong->tap();
            }
        },
        ControlEvents::TouchUpInside);
    button->setFrame({0, 0, 60, NavigationBar::kHeight});
    return button;
}

}  // namespace

NavigationBar::NavigationBar(Rect frame) : View(frame) {}

void NavigationBar::setItems(std::vector<std::shared_ptr<NavigationItem>> items) {
    items_ = std::move(items);
    std::weak_ptr<NavigationBar> weak = sharedAs<NavigationBar>();
    // The back item is watched too, because its title can label the back button.
    for (const auto& item : {topItem(), backItem()}) {
        if (item) {
            item->setChangeHandler([weak] {
                if (auto bar = weak.lock()) {
                    bar->refresh();
                }
            });
        }
    }
    refresh();
}

std::shared_ptr<NavigationItem> NavigationBar::topItem() const { return items_.empty() ? nullptr : items_.back(); }

std::shared_ptr<NavigationItem> NavigationBar::backItem() const {
    // The size test also keeps the unsigned subtraction from wrapping around.
    return items_.size() < 2 ? nullptr : items_[items_.size() - 2];
}

void NavigationBar::refresh() {
    // A copy, because removing a view changes the list being walked.
    auto old = subviews();
    for (const auto& view : old) {
        view->removeFromSuperview();
    }
    // Cleared before the early return, so an empty bar keeps no pointers to removed views.
    backButton_ = nullptr;
    titleLabel_ = nullptr;
    auto top = topItem();
    if (!top) {
        return;
    }
    double width = frame().width();
    double left = 8;
    // Places a view at `edge`, centred vertically, and moves the edge inwards by its width plus 8.
    // From the left, a 60-wide view at 8 moves the edge to 76; from the right in a 320-wide bar it
    // sits at 252 and the edge goes from 312 to 244. A missing width becomes 60, a missing height
    // kHeight.
    auto place = [&](const std::shared_ptr<View>& view, bool fromRight, double& edge) {
        if (!view) {
            return;
        }
        Rect f = view->frame();
        double w = f.width() > 0 ? f.width() : 60;
        double h = f.height() > 0 ? f.height() : kHeight;
        view->setFrame(fromRight ? Rect(edge - w, (kHeight - h) / 2, w, h) : Rect(edge, (kHeight - h) / 2, w, h));
        edge = fromRight ? edge - w - 8 : edge + w + 8;
        addSubview(view);
    };
    // Left items take the back button's place, even when a back item exists.
    if (!top->leftBarButtonItems().empty()) {
        for (const auto& item : top->leftBarButtonItems()) {
            if (item->systemItem() == BarButtonItem::SystemItem::FixedSpace) {
                left += item->width();
                continue;
            }
            place(viewFor(item), false, left);
        }
    } else if (auto back = backItem(); back && !top->hidesBackButton()) {
        std::string title = "Back";
        // The back item's own bar button sets the title even if that is empty; next comes the
        // item's title, then "Back".
        if (back->backBarButtonItem()) {
            title = back->backBarButtonItem()->title();
        } else if (!back->title().empty()) {
            title = back->title();
        }
        backButton_ = Button::create(ButtonType::System);
        backButton_->setTitle(title, ControlState::Normal);
        backButton_->setAccessibilityIdentifier(kBackButtonIdentifier);
        backButton_->setFrame({0, 0, 80, kHeight});
        std::weak_ptr<NavigationBar> weak = sharedAs<NavigationBar>();
        backButton_->addAction(
            [weak](Control&) {
                if (auto bar = weak.lock(); bar && bar->backAction_) {
                    // The copy keeps the callable alive if the action replaces backAction_ while
                    // it runs.
                    auto action = bar->backAction_;
                    action();
                }
            },
            ControlEvents::TouchUpInside);
        place(backButton_, false, left);
    }
    double right = width - 8;
    // The first right item ends up outermost, the later ones further in.
    for (const auto& item : top->rightBarButtonItems()) {
        place(viewFor(item), true, right);
    }
    if (top->titleView()) {
        auto titleView = top->titleView();
        Rect f = titleView->frame();
        // Centred on the whole bar at its own size, whatever room the buttons take.
        titleView->setFrame(Rect((width - f.width()) / 2, (kHeight - f.height()) / 2, f.width(), f.height()));
        addSubview(titleView);
    } else {
        titleLabel_ = Label::create(top->title());
        titleLabel_->setFont(Font::boldSystemFont(17));
        titleLabel_->setTextAlignment(TextAlignment::Center);
        // The label takes the middle half: x 80 to 240 in a 320-wide bar.
        titleLabel_->setFrame({width / 4, 0, width / 2, kHeight});
        addSubview(titleLabel_);
    }
}

std::string NavigationBar::dumpDescription() const {
    auto top = topItem();
    return "title=\"" + (top ? top->title() : std::string()) + "\"";
}

}  // namespace platform::ui
