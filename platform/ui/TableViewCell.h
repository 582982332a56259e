// A table row's view. Cells are made by a table's registered factories
// (a storyboard's prototype cells) or by the data source, dequeued by
// reuse identifier, and recycled: prepareForReuse() runs before a cell is
// handed out again.
//
// Thread-safety: main thread only.
#pragma once

#include <string>

#include "platform/ui/View.h"

namespace platform::ui {

class ImageView;
class Label;

class TableViewCell : public View {
public:
    enum class Style { Default = 0, Value1 = 1, Value2 = 2, Subtitle = 3 };
    enum class AccessoryType {
        None = 0,
        DisclosureIndicator = 1,
        DetailDisclosureButton = 2,
        Checkmark = 3,
        DetailButton = 4
    };
    enum class SelectionStyle { None = 0, Blue = 1, Gray = 2, Default = 3 };

    static std::shared_ptr<TableViewCell> create(std::string reuseIdentifier = {}, Style style = Style::Default);

    explicit TableViewCell(std::string reuseIdentifier = {}, Style style = Style::Default);

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    Style style() const { return style_; }

    // Made on first use; the labels and image view live in the content view.
    std::shared_ptr<View> contentView();
    std::shared_ptr<Label> textLabel();
    std::shared_ptr<Label> detailTextLabel();
    std::shared_ptr<ImageView> imageView();

    AccessoryType accessoryType() const { return accessory_; }
    void setAccessoryType(AccessoryType type) { accessory_ = type; }
    SelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(SelectionStyle style) { selectionStyle_ = style; }
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated = false);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted, bool animated = false);

    // Runs before the table hands the cell out again; the base clears the
    // selection and highlight.
    virtual void prepareForReuse();

    void layoutSubviews() override;
    std::string dumpDescription() const override;

private:
    std::string reuseIdentifier_;
    Style style_;
    std::shared_ptr<View> contentView_;
    std::shared_ptr<Label> textLabel_;
    std::shared_ptr<Label> detailTextLabel_;
    std::shared_ptr<ImageView> imageView_;
    AccessoryType accessory_ = AccessoryType::None;
    SelectionStyle selectionStyle_ = SelectionStyle::Default;
    bool selected_ = false;
    bool highlighted_ = false;
};

}  // namespace platform::ui
