/*
 * Takes its fitting and intrinsic sizes from the current image, and asks for a redraw whenever
 * that image is replaced.
 */
#include "platform/ui/ImageView.h"

namespace platform::ui {

std::shared_ptr<ImageView> ImageView::create(std::shared_ptr<const Image> image) {
    auto view = std::make_shared<ImageView>(Rect({0, 0}, image ? image->size() : Size{}));
    // The frame above needs the image's size, so the pointer is moved only now.
    view->setImage(std::move(image));
    return view;
}

ImageView::ImageView(Rect frame) : View(frame) { setUserInteractionEnabled(false); }

void ImageView::setImage(std::shared_ptr<const Image> image) {
    image_ = std::move(image);
    setNeedsDisplay();
}

Size ImageView::sizeThatFits(Size size) const { return image_ ? image_->size() : size; }

// Without an image both sides are -1, which stays distinct from an image whose size is zero.
Size ImageView::intrinsicContentSize() const { return image_ ? image_->size() : Size{-1, -1}; }

std::string ImageView::dumpDescription() const {
    return image_ ? "image=" + (image_->name().empty() ? std::string("(unnamed)") : image_->name()) : "image=none";
}

}  // namespace platform::ui
