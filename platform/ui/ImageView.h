// An image view: shows an image (and a highlighted one); its size to fit
// is the image's size.
//
// Thread-safety: main thread only.
#pragma once

#include "platform/ui/Image.h"
#include "platform/ui/View.h"

namespace platform::ui {

class ImageView : public View {
public:
    static std::shared_ptr<ImageView> create(std::shared_ptr<const Image> image = nullptr);

    explicit ImageView(Rect frame = {});

    const std::shared_ptr<const Image>& image() const { return image_; }
    virtual void setImage(std::shared_ptr<const Image> image);
    const std::shared_ptr<const Image>& highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(std::shared_ptr<const Image> image) { highlightedImage_ = std::move(image); }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted) { highlighted_ = highlighted; }

    Size sizeThatFits(Size size) const override;
    Size intrinsicContentSize() const override;
    std::string dumpDescription() const override;

private:
    std::shared_ptr<const Image> image_;
    std::shared_ptr<const Image> highlightedImage_;
    bool highlighted_ = false;
};

}  // namespace platform::ui
