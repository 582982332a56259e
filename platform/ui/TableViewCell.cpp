/*
 * Builds a row's views on demand: asking for a label or the image view creates it and, through
 * contentView(), the container it is placed in, so a cell holds only what was asked for.
 * layoutSubviews() keeps that container as large as the cell. Selection and highlight are plain
 * flags that the setters here only store.
 */
#include "platform/ui/TableViewCell.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace platform::ui {

std::shared_ptr<TableViewCell> TableViewCell::create(std::string reuseIdentifier, Style style) {
    return std::make_shared<TableViewCell>(std::move(reuseIdentifier), style);
}

TableViewCell::TableViewCell(std::string reuseIdentifier, Style style)
    : View(Rect(0, 0, 320, 44)), reuseIdentifier_(std::move(reuseIdentifier)), style_(style) {}

std::shared_ptr<View> TableViewCell::contentView() {
    if (!contentView_) {
        contentView_ = View::create(bounds());
        // Index 0 puts the content view behind any subviews added straight to the cell earlier.
        insertSubview(contentView_, 0);
    }
    return contentView_;
}

std::shared_ptr<Label> TableViewCell::textLabel() {
    if (!textLabel_) {
        textLabel_ = Label::create();
        contentView()->addSubview(textLabel_);
    }
    return textLabel_;
}

std::shared_ptr<Label> TableViewCell::detailTextLabel() {
    if (!detailTextLabel_) {
        detailTextLabel_ = Label::create();
        contentView()->addSubview(detailTextLabel_);
    }
    return detailTextLabel_;
}

std::shared_ptr<ImageView> TableViewCell::imageView() {
    if (!imageView_) {
        imageView_ = ImageView::create();
        contentView()->addSubview(imageView_);
    }
    return imageView_;
}

void TableViewCell::setSelected(bool selected, bool /*animated*/) { selected_ = selected; }

void TableViewCell::setHighlighted(bool highlighted, bool /*animated*/) { highlighted_ = highlighted; }

void TableViewCell::prepareForReuse() {
    // Both go through the virtual setters, so subclass overrides run too. Labels, image and
    // accessory keep the last row's values, so whoever fills the cell must set them again.
    setSelected(false);
    setHighlighted(false);
}

void TableViewCell::layoutSubviews() {
    if (contentView_) {
        contentView_->setFrame(bounds());
    }
}

std::string TableViewCell::dumpDescription() const {
    std::string out = "reuse=\"" + reuseIdentifier_ + "\"";
    if (selected_) {
        out += " selected";
    }
    return out;
}

}  // namespace platform::ui
