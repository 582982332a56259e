// A button of a navigation bar or toolbar: a title or image with a style,
// a system item (spaces, Done, Cancel...), or a custom view (a screen's
// own back button), with an action. tap() is what a person's tap does.
//
// Thread-safety: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Image.h"

namespace platform::ui {

class View;

class BarButtonItem : public std::enable_shared_from_this<BarButtonItem> {
public:
    enum class Style { Plain = 0, Bordered = 1, Done = 2 };
    enum class SystemItem {
        Done = 0,
        Cancel = 1,
        Edit = 2,
        Save = 3,
        Add = 4,
        FlexibleSpace = 5,
        FixedSpace = 6,
        Compose = 7,
        Reply = 8,
        Action = 9,
        Organize = 10,
        Bookmarks = 11,
        Search = 12,
        Refresh = 13,
        Stop = 14,
        Camera = 15,
        Trash = 16,
        Play = 17,
        Pause = 18,
        Rewind = 19,
        FastForward = 20,
        Undo = 21,
        Redo = 22,
        Close = 24,
    };
    using Action = std::function<void(BarButtonItem&)>;

    static std::shared_ptr<BarButtonItem> withTitle(std::string title, Style style, Action action = nullptr);
    static std::shared_ptr<BarButtonItem> withImage(std::shared_ptr<const Image> image, Style style,
                                                    Action action = nullptr);
    static std::shared_ptr<BarButtonItem> withSystemItem(SystemItem item, Action action = nullptr);
    // The item shows `view`, which handles its own touches.
    static std::shared_ptr<BarButtonItem> withCustomView(std::shared_ptr<View> view);

    BarButtonItem() = default;
    BarButtonItem(const BarButtonItem&) = delete;
    BarButtonItem& operator=(const BarButtonItem&) = delete;

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const std::shared_ptr<const Image>& image() const { return image_; }
    void setImage(std::shared_ptr<const Image> image) { image_ = std::move(image); }
    Style style() const { return style_; }
    void setStyle(Style style) { style_ = style; }
    // Set for system items only.
    const std::optional<SystemItem>& systemItem() const { return systemItem_; }
    const std::shared_ptr<View>& customView() const { return customView_; }
    void setCustomView(std::shared_ptr<View> view) { customView_ = std::move(view); }
    // The width of a fixed space (negative values pull the next item in).
    double width() const { return width_; }
    void setWidth(double width) { width_ = width; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    std::int64_t tag() const { return tag_; }
    void setTag(std::int64_t tag) { tag_ = tag; }
    const std::string& accessibilityIdentifier() const { return accessibilityIdentifier_; }
    void setAccessibilityIdentifier(std::string id) { accessibilityIdentifier_ = std::move(id); }

    void setAction(Action action) { action_ = std::move(action); }
    // `method` of `target`, held weakly (nothing runs once it is gone).
    template <class T>
    void setTarget(const std::shared_ptr<T>& target, void (T::*method)()) {
        std::weak_ptr<T> weak = target;
        action_ = [weak, method](BarButtonItem&) {
            if (auto strong = weak.lock()) {
                ((*strong).*method)();
            }
        };
    }
    bool hasAction() const { return static_cast<bool>(action_); }

    // A person taps the item: an item with a custom view passes the tap to
    // it (View::simulateTouch); otherwise the action runs when the item is
    // enabled and has one. Answers whether anything received the tap.
    bool tap();

    // "title", "[system 5]", "[custom View]" for dumps.
    std::string description() const;

private:
    std::string title_;
    std::shared_ptr<const Image> image_;
    Style style_ = Style::Plain;
    std::optional<SystemItem> systemItem_;
    std::shared_ptr<View> customView_;
    double width_ = 0;
    bool enabled_ = true;
    std::int64_t tag_ = 0;
    std::string accessibilityIdentifier_;
    Action action_;
};

}  // namespace platform::ui
