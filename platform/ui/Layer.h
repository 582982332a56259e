// A view's layer: the drawing properties that a view does not carry itself
// (border, corner radius, shadow, clipping, sublayers and a mask). Nothing
// is drawn; the properties are kept for the screens and for tests to read.
//
// Thread-safety: main thread only, like the views that own layers.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

namespace platform::ui {

class Layer : public std::enable_shared_from_this<Layer> {
public:
    static std::shared_ptr<Layer> create() { return std::make_shared<Layer>(); }

    Layer() = default;
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;
    virtual ~Layer() = default;

    Rect frame() const { return frame_; }
    void setFrame(Rect frame) { frame_ = frame; }
    const std::optional<Color>& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::optional<Color> color) { backgroundColor_ = std::move(color); }

    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double width) { borderWidth_ = width; }
    // Black unless set.
    const Color& borderColor() const { return borderColor_; }
    void setBorderColor(Color color) { borderColor_ = std::move(color); }
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius) { cornerRadius_ = radius; }
    bool masksToBounds() const { return masksToBounds_; }
    void setMasksToBounds(bool masks) { masksToBounds_ = masks; }
    double opacity() const { return opacity_; }
    void setOpacity(double opacity) { opacity_ = opacity; }

    // Shadow: black, opacity 0, offset (0, -3), radius 3 unless set.
    const Color& shadowColor() const { return shadowColor_; }
    void setShadowColor(Color color) { shadowColor_ = std::move(color); }
    double shadowOpacity() const { return shadowOpacity_; }
    void setShadowOpacity(double opacity) { shadowOpacity_ = opacity; }
    Size shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(Size offset) { shadowOffset_ = offset; }
    double shadowRadius() const { return shadowRadius_; }
    void setShadowRadius(double radius) { shadowRadius_ = radius; }

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    // Sublayers, owned by this layer; a layer has at most one superlayer, so
    // adding it elsewhere moves it.
    void addSublayer(const std::shared_ptr<Layer>& layer);
    void removeFromSuperlayer();
    const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
    std::shared_ptr<Layer> superlayer() const { return superlayer_.lock(); }

    const std::shared_ptr<Layer>& mask() const { return mask_; }
    void setMask(std::shared_ptr<Layer> mask) { mask_ = std::move(mask); }

private:
    Rect frame_;
    std::optional<Color> backgroundColor_;
    double borderWidth_ = 0;
    Color borderColor_ = Color::blackColor();
    double cornerRadius_ = 0;
    bool masksToBounds_ = false;
    double opacity_ = 1;
    Color shadowColor_ = Color::blackColor();
    double shadowOpacity_ = 0;
    Size shadowOffset_{0, -3};
    double shadowRadius_ = 3;
    std::string name_;
    std::vector<std::shared_ptr<Layer>> sublayers_;
    std::weak_ptr<Layer> superlayer_;
    std::shared_ptr<Layer> mask_;
};

}  // namespace platform::ui
