// A button: titles, attributed titles, title colours, images and
// background images per control state (a state without its own falls back
// to the normal state's, as on the platform), a title label and an image
// view, and the control's events (tap() from Control).
//
// Thread-safety: main thread only.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/ui/AttributedString.h"
#include "platform/ui/Control.h"
#include "platform/ui/Image.h"

namespace platform::ui {

class ImageView;
class Label;

enum class ButtonType {
    Custom = 0,
    System = 1,
    DetailDisclosure = 2,
    InfoLight = 3,
    InfoDark = 4,
    ContactAdd = 5,
    Close = 7
};

class Button : public Control {
public:
    static std::shared_ptr<Button> create(ButtonType type = ButtonType::System, Rect frame = {});

    explicit Button(Rect frame = {}, ButtonType type = ButtonType::Custom);

    ButtonType buttonType() const { return type_; }

    // Per-state content; an absent value removes the state's own.
    std::optional<std::string> title(ControlState state) const;
    virtual void setTitle(std::optional<std::string> title, ControlState state);
    std::optional<AttributedString> attributedTitle(ControlState state) const;
    virtual void setAttributedTitle(std::optional<AttributedString> title, ControlState state);
    std::optional<Color> titleColor(ControlState state) const;
    virtual void setTitleColor(std::optional<Color> color, ControlState state);
    std::shared_ptr<const Image> image(ControlState state) const;
    virtual void setImage(std::shared_ptr<const Image> image, ControlState state);
    std::shared_ptr<const Image> backgroundImage(ControlState state) const;
    virtual void setBackgroundImage(std::shared_ptr<const Image> image, ControlState state);

    // The content for the current state.
    std::optional<std::string> currentTitle() const { return title(state()); }
    std::optional<AttributedString> currentAttributedTitle() const { return attributedTitle(state()); }
    std::shared_ptr<const Image> currentImage() const { return image(state()); }
    // The text a person reads: the attributed title's string when there is
    // one, else the title; "" when neither.
    std::string displayedTitle() const;

    // The label and image view showing the current content (made on first
    // use and kept as subviews).
    std::shared_ptr<Label> titleLabel();
    std::shared_ptr<ImageView> imageView();
    // The same when made; null before their first use.
    std::shared_ptr<const Label> existingTitleLabel() const { return titleLabel_; }
    std::shared_ptr<const ImageView> existingImageView() const { return imageView_; }

    EdgeInsets titleEdgeInsets() const { return titleInsets_; }
    void setTitleEdgeInsets(EdgeInsets insets) { titleInsets_ = insets; }
    EdgeInsets imageEdgeInsets() const { return imageInsets_; }
    void setImageEdgeInsets(EdgeInsets insets) { imageInsets_ = insets; }
    EdgeInsets contentEdgeInsets() const { return contentInsets_; }
    void setContentEdgeInsets(EdgeInsets insets) { contentInsets_ = insets; }

    // The current image's size beside the current title's (title label
    // font), plus the content insets.
    Size sizeThatFits(Size size) const override;
    Size intrinsicContentSize() const override { return sizeThatFits({}); }
    std::string dumpDescription() const override;

protected:
    void stateDidChange() override;

private:
    template <class Value>
    static std::optional<Value> lookup(const std::map<unsigned, Value>& values, ControlState state);
    void refreshContent();

    ButtonType type_;
    std::map<unsigned, std::string> titles_;
    std::map<unsigned, AttributedString> attributedTitles_;
    std::map<unsigned, Color> titleColors_;
    std::map<unsigned, std::shared_ptr<const Image>> images_;
    std::map<unsigned, std::shared_ptr<const Image>> backgroundImages_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<ImageView> imageView_;
    EdgeInsets titleInsets_;
    EdgeInsets imageInsets_;
    EdgeInsets contentInsets_;
};

}  // namespace platform::ui
