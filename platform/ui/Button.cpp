/*
 * Holds titles, colours and images in maps keyed by control state, and falls back to the Normal
 * entry when a state has none. The label and image view are created on first request;
 * refreshContent() then copies the current values into whichever exists. Setters for displayed
 * content and state changes both end in that refresh, while measuring and dumping read the maps
 * without creating views.
 */
#include "platform/ui/Button.h"

#include <algorithm>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextMeasurer.h"

namespace platform::ui {

std::shared_ptr<Button> Button::create(ButtonType type, Rect frame) { return std::make_shared<Button>(frame, type); }

Button::Button(Rect frame, ButtonType type) : Control(frame), type_(type) {}

template <class Value>
std::optional<Value> Button::lookup(const std::map<unsigned, Value>& values, ControlState state) {
    // The whole state value is the key, so a combination of flags matches only an entry stored for
    // that same combination. With just "Go" stored for Normal, every other state yields "Go"; with
    // nothing for Normal either, the result is empty.
    auto found = values.find(static_cast<unsigned>(state));
    if (found == values.end()) {
        found = values.find(static_cast<unsigned>(ControlState::Normal));
    }
    if (found == values.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<std::string> Button::title(ControlState state) const { return lookup(titles_, state); }

// No value removes the state's entry and brings back the Normal fallback. An empty string is
// stored as a title and hides the Normal one.
void Button::setTitle(std::optional<std::string> title, ControlState state) {
    if (title) {
        titles_[static_cast<unsigned>(state)] = std::move(*title);
    } else {
        titles_.erase(static_cast<unsigned>(state));
    }
    refreshContent();
}

std::optional<AttributedString> Button::attributedTitle(ControlState state) const {
    return lookup(attributedTitles_, state);
}

void Button::setAttributedTitle(std::optional<AttributedString> title, ControlState state) {
    if (title) {
        attributedTitles_[static_cast<unsigned>(state)] = std::move(*title);
    } else {
        attributedTitles_.erase(static_cast<unsigned>(state));
    }
    refreshContent();
}

std::optional<Color> Button::titleColor(ControlState state) const { return lookup(titleColors_, state); }

void Button::setTitleColor(std::optional<Color> color, ControlState state) {
    if (color) {
        // Unlike operator[], insert_or_assign does not need Color to have a default constructor.
        titleColors_.insert_or_assign(static_cast<unsigned>(state), std::move(*color));
    } else {
        titleColors_.erase(static_cast<unsigned>(state));
    }
    refreshContent();
}

std::shared_ptr<const Image> Button::image(ControlState state) const {
    // A null pointer here means no entry, as setImage() erases rather than stores null.
    return lookup(images_, state).value_or(nullptr);
}

void Button::setImage(std::shared_ptr<const Image> image, ControlState state) {
    if (image) {
        images_[static_cast<unsigned>(state)] = std::move(image);
    } else {
        images_.erase(static_cast<unsigned>(state));
    }
    refreshContent();
}

std::shared_ptr<const Image> Button::backgroundImage(ControlState state) const {
    return lookup(backgroundImages_, state).value_or(nullptr);
}

// No refresh follows, because refreshContent() fills only the title label and the image view.
void Button::setBackgroundImage(std::shared_ptr<const Image> image, ControlState state) {
    if (image) {
        backgroundImages_[static_cast<unsigned>(state)] = std::move(image);
    } else {
        backgroundImages_.erase(static_cast<unsigned>(state));
    }
}

std::string Button::displayedTitle() const {
    // An attributed title wins over a plain one, even when its text is empty.
    if (auto attributed = currentAttributedTitle()) {
        return attributed->string();
    }
    return currentTitle().value_or("");
}

std::shared_ptr<Label> Button::titleLabel() {
    if (!titleLabel_) {
        // The member has to be set before the refresh, which skips a missing label. Titles set
        // earlier wait in the maps and reach the label here.
        titleLabel_ = std::make_shared<Label>();
        titleLabel_->setFont(Font::systemFont(15));
        addSubview(titleLabel_);
        refreshContent();
    }
    return titleLabel_;
}

std::shared_ptr<ImageView> Button::imageView() {
    if (!imageView_) {
        imageView_ = std::make_shared<ImageView>();
        addSubview(imageView_);
        refreshContent();
    }
    return imageView_;
}

// The new state may select other entries, so the existing views are filled again.
void Button::stateDidChange() { refreshContent(); }

void Button::refreshContent() {
    if (titleLabel_) {
        if (auto attributed = currentAttributedTitle()) {
            titleLabel_->setAttributedText(*attributed);
        } else {
            titleLabel_->setText(currentTitle().value_or(""));
            // The state's colour applies to plain titles only; an attributed title is handed over
            // as it is. When neither the state nor Normal has a colour, the label's own stands.
            if (auto color = titleColor(state())) {
                titleLabel_->setTextColor(*color);
            }
        }
    }
    if (imageView_) {
        imageView_->setImage(currentImage());
    }
}

Size Button::sizeThatFits(Size /*size*/) const {
    // The fallback matches the font titleLabel() gives a new label, so creating the label does not
    // by itself change the measured size.
    Font font = titleLabel_ ? titleLabel_->font() : Font::systemFont(15);
    Size text;
    if (auto attributed = currentAttributedTitle()) {
        text = TextMeasurer::boundingSize(*attributed, font, 0, 1);
    } else if (auto plain = currentTitle(); plain && !plain->empty()) {
        text = TextMeasurer::boundingSize(*plain, font, 0, 1);
    }
    Size picture = currentImage() ? currentImage()->size() : Size{};
    // Text and image sit side by side, so widths add up while the taller one sets the height. Text
    // of 40 by 18, an image of 20 by 24 and insets of 5 on each side give 70 by 34. The offered
    // size is ignored.
    return {text.width + picture.width + contentInsets_.left + contentInsets_.right,
            std::max(text.height, picture.height) + contentInsets_.top + contentInsets_.bottom};
}

std::string Button::dumpDescription() const {
    std::string out = "title=\"" + displayedTitle() + "\"";
    if (auto picture = currentImage()) {
        out += " image=" + picture->name();
    }
    // The base text is added only when non-empty, which avoids a trailing space.
    if (auto base = Control::dumpDescription(); !base.empty()) {
        out += " " + base;
    }
    return out;
}

}  // namespace platform::ui
