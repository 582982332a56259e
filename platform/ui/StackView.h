// A stack view: lays its arranged subviews out in a row or a column at
// each layout pass, skipping hidden ones. Fill equally divides the length;
// the other distributions give each view its intrinsic (or current)
// length along the axis, the fill distribution stretching the last view
// over what is left, equal spacing spreading what is left between them.
// Across the axis, fill alignment gives every view the full extent.
//
// Thread-safety: main thread only.
#pragma once

#include <vector>

#include "platform/ui/View.h"

namespace platform::ui {

class StackView : public View {
public:
    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Distribution { Fill = 0, FillEqually = 1, FillProportionally = 2, EqualSpacing = 3, EqualCentering = 4 };
    enum class Alignment { Fill = 0, Leading = 1, FirstBaseline = 2, Center = 3, Trailing = 4, LastBaseline = 5 };

    static std::shared_ptr<StackView> create(std::vector<std::shared_ptr<View>> arranged = {});

    explicit StackView(Rect frame = {});

    Axis axis() const { return axis_; }
    void setAxis(Axis axis);
    Distribution distribution() const { return distribution_; }
    void setDistribution(Distribution distribution);
    Alignment alignment() const { return alignment_; }
    void setAlignment(Alignment alignment);
    double spacing() const { return spacing_; }
    void setSpacing(double spacing);

    const std::vector<std::shared_ptr<View>>& arrangedSubviews() const { return arranged_; }
    // Also adds the view as a subview.
    void addArrangedSubview(const std::shared_ptr<View>& view);
    void insertArrangedSubview(const std::shared_ptr<View>& view, std::size_t index);
    // The view stays a subview, as on the platform; removing it from its
    // superview removes it from the arrangement too.
    void removeArrangedSubview(const std::shared_ptr<View>& view);

    void layoutSubviews() override;
    void willRemoveSubview(const std::shared_ptr<View>& subview) override;
    std::string dumpDescription() const override;

private:
    Axis axis_ = Axis::Horizontal;
    Distribution distribution_ = Distribution::Fill;
    Alignment alignment_ = Alignment::Fill;
    double spacing_ = 0;
    std::vector<std::shared_ptr<View>> arranged_;
};

}  // namespace platform::ui
