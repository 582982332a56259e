/*
 * Keeps an ordered list of arranged views beside the view's own subviews and gives the shown ones
 * their frames. Changes to the settings or the list ask for a layout pass rather than moving
 * frames themselves; layoutSubviews() does that. A view leaving its superview is reported through
 * willRemoveSubview(), which takes it out of the list as well.
 */
#include "platform/ui/StackView.h"

#include <algorithm>

namespace platform::ui {

std::shared_ptr<StackView> StackView::create(std::vector<std::shared_ptr<View>> arranged) {
    auto stack = std::make_shared<StackView>();
    for (const auto& view : arranged) {
        stack->addArrangedSubview(view);
    }
    return stack;
}

StackView::StackView(Rect frame) : View(frame) {}

void StackView::setAxis(Axis axis) {
    axis_ = axis;
    setNeedsLayout();
}

void StackView::setDistribution(Distribution distribution) {
    distribution_ = distribution;
    setNeedsLayout();
}

void StackView::setAlignment(Alignment alignment) {
    alignment_ = alignment;
    setNeedsLayout();
}

void StackView::setSpacing(double spacing) {
    spacing_ = spacing;
    setNeedsLayout();
}

void StackView::addArrangedSubview(const std::shared_ptr<View>& view) { insertArrangedSubview(view, arranged_.size()); }

void StackView::insertArrangedSubview(const std::shared_ptr<View>& view, std::size_t index) {
    if (!view) {
        return;
    }
    // Taken out first, so a view already in the list moves instead of appearing twice, and `index`
    // counts positions without it: in [A, B, C], inserting A at 2 gives [B, C, A]. An index past
    // the end appends.
    arranged_.erase(std::remove(arranged_.begin(), arranged_.end(), view), arranged_.end());
    if (view->superview().get() != this) {
        addSubview(view);
    }
    arranged_.insert(arranged_.begin() + static_cast<std::ptrdiff_t>(std::min(index, arranged_.size())), view);
    setNeedsLayout();
}

void StackView::removeArrangedSubview(const std::shared_ptr<View>& view) {
    arranged_.erase(std::remove(arranged_.begin(), arranged_.end(), view), arranged_.end());
    setNeedsLayout();
}

void StackView::willRemoveSubview(const std::shared_ptr<View>& subview) { removeArrangedSubview(subview); }

void StackView::layoutSubviews() {
    std::vector<std::shared_ptr<View>> shown;
    for (const auto& view : arranged_) {
        if (!view->isHidden()) {
            shown.push_back(view);
        }
    }
    if (shown.empty()) {
        return;
    }
    bool horizontal = axis_ == Axis::Horizontal;
    Rect box = bounds();
    double extent = horizontal ? box.width() : box.height();
    double cross = horizontal ? box.height() : box.width();
    auto n = static_cast<double>(shown.size());
    auto lengthOf = [&](const std::shared_ptr<View>& view) {
        Size intrinsic = view->intrinsicContentSize();
        double length = horizontal ? intrinsic.width : intrinsic.height;
        // A negative intrinsic length means the view has none along the axis, and its current
        // frame length is used.
        return length >= 0 ? length : (horizontal ? view->frame().width() : view->frame().height());
    };
    auto crossOf = [&](const std::shared_ptr<View>& view) {
        Size intrinsic = view->intrinsicContentSize();
        double length = horizontal ? intrinsic.height : intrinsic.width;
        return length >= 0 ? length : (horizontal ? view->frame().height() : view->frame().width());
    };
    std::vector<double> lengths;
    double gap = spacing_;
    if (distribution_ == Distribution::FillEqually) {
        // With an extent of 320, spacing 10 and three views, each gets (320 - 20) / 3 = 100;
        // spacing that eats up the whole extent gives 0, not a negative length.
        lengths.assign(shown.size(), std::max(0.0, (extent - spacing_ * (n - 1)) / n));
    } else {
        double used = 0;
        for (const auto& view : shown) {
            lengths.push_back(lengthOf(view));
            used += lengths.back();
        }
        // An extent of 300, spacing 10 and three views of 60 leave 300 - 180 - 20 = 100. Equal
        // spacing widens each gap to 10 + 100 / 2 = 60; otherwise the last view grows to 160. When
        // nothing is left, the lengths stay as they are and the views may run past the end.
        double left = extent - used - spacing_ * (n - 1);
        if (distribution_ == Distribution::EqualSpacing && shown.size() > 1 && left > 0) {
            gap += left / (n - 1);
        } else if (left > 0) {
            lengths.back() += left;
        }
    }
    double position = horizontal ? box.minX() : box.minY();
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // Only fill alignment stretches a view across the axis; the others cap its own length at
        // the extent.
        double size = alignment_ == Alignment::Fill ? cross : std::min(cross, crossOf(shown[i]));
        double offset = 0;
        if (alignment_ == Alignment::Center) {
            offset = (cross - size) / 2;
        } else if (alignment_ == Alignment::Trailing || alignment_ == Alignment::LastBaseline) {
            offset = cross - size;
        }
        double crossStart = (horizontal ? box.minY() : box.minX()) + offset;
        shown[i]->setFrame(horizontal ? Rect(position, crossStart, lengths[i], size)
                                      : Rect(crossStart, position, size, lengths[i]));
        position += lengths[i] + gap;
    }
}

std::string StackView::dumpDescription() const {
    return std::string(axis_ == Axis::Horizontal ? "horizontal" : "vertical") +
           " arranged=" + std::to_string(arranged_.size());
}

}  // namespace platform::ui
