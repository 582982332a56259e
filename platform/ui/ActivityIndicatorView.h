// A spinner: animating or stopped; hidden while stopped unless told
// otherwise, as on the platform.
//
// Thread-safety: main thread only.
#pragma once

#include <optional>

#include "platform/ui/View.h"

namespace platform::ui {

class ActivityIndicatorView : public View {
public:
    enum class Style { WhiteLarge = 0, White = 1, Gray = 2, Medium = 100, Large = 101 };

    static std::shared_ptr<ActivityIndicatorView> create(Style style = Style::White);

    // 37 x 37 points for the large styles, 20 x 20 otherwise.
    explicit ActivityIndicatorView(Style style = Style::White);

    Style style() const { return style_; }
    void setStyle(Style style) { style_ = style; }
    const std::optional<Color>& color() const { return color_; }
    void setColor(std::optional<Color> color) { color_ = std::move(color); }
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool hides);
    bool isAnimating() const { return animating_; }
    void startAnimating();
    void stopAnimating();

    std::string dumpDescription() const override;

private:
    Style style_;
    std::optional<Color> color_;
    bool hidesWhenStopped_ = true;
    bool animating_ = false;
};

}  // namespace platform::ui
