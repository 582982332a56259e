// The express forms' text field: a 1-point bottom border instead of a
// frame, side views of a fixed size (30 by 15 points unless given), and a
// drop-down mode for fields that only open a picker (no caret, no paste).
//
// The factories run the common set-up (bottom border, side-view sizes)
// after construction; the one with the side-view sizes runs none, so such
// a field has no bottom border. Subclasses make themselves through
// makeWithFrame<T>() / makeWithCoder<T>(), declaring TRQRPDTextField a
// friend.
//
// Keyboards: this port runs as a system of version 10 or later, so the
// number pad is always swapped for the ASCII-capable number pad.
//
// Thread-safety: main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/Layer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewArchive.h"

class TRQRPDTextField : public platform::ui::TextField {
public:
    static constexpr double kDefaultSideViewWidth = 30;
    static constexpr double kDefaultSideViewHeight = 15;

    // initWithFrame with a zero rectangle.
    static std::shared_ptr<TRQRPDTextField> init() { return initWithFrame({}); }
    static std::shared_ptr<TRQRPDTextField> initWithFrame(platform::ui::Rect frame) {
        return makeWithFrame<TRQRPDTextField>(frame);
    }
    static std::shared_ptr<TRQRPDTextField> initWithCoder(const platform::ui::ViewArchive& archive) {
        return makeWithCoder<TRQRPDTextField>(archive);
    }
    // The given side-view sizes and no common set-up (no bottom border).
    static std::shared_ptr<TRQRPDTextField> initWithFrame(platform::ui::Rect frame, double leftViewWidth,
                                                          double leftViewHeight, double rightViewWidth,
                                                          double rightViewHeight);

    // A drop-down field only opens a picker: it shows no caret and offers
    // no paste.
    bool isDropDown() const { return isDropDown_; }
    void setIsDropDown(bool dropDown) { isDropDown_ = dropDown; }

    double leftViewWidth() const { return leftViewWidth_; }
    void setLeftViewWidth(double width) { leftViewWidth_ = width; }
    double leftViewHeight() const { return leftViewHeight_; }
    void setLeftViewHeight(double height) { leftViewHeight_ = height; }
    double rightViewWidth() const { return rightViewWidth_; }
    void setRightViewWidth(double width) { rightViewWidth_ = width; }
    double rightViewHeight() const { return rightViewHeight_; }
    void setRightViewHeight(double height) { rightViewHeight_ = height; }

    // The line along the bottom edge (its colour is its background colour);
    // null for a field made without the common set-up.
    const std::shared_ptr<platform::ui::Layer>& bottomBorder() const { return bottomBorder_; }

    // Puts the border's light grey back and shows the left view always.
    void awakeFromNib() override;
    // The platform's rectangles with their sizes replaced by the side-view
    // sizes.
    platform::ui::Rect leftViewRectForBounds(platform::ui::Rect bounds) const override;
    platform::ui::Rect rightViewRectForBounds(platform::ui::Rect bounds) const override;
    // The platform's layout, then the border along the new bottom edge.
    void layoutSubviews() override;
    // Places the border at the bottom edge (its frame, not its colour).
    void updateBottomBorderColor();
    // The border in the inactive grey (221/255 on each channel).
    void changeBottomBorderToInactive();
    void setKeyboardType(platform::ui::KeyboardType type) override;
    // No caret while a drop-down.
    platform::ui::Rect caretRect() const override;
    // No paste while a drop-down; the platform's answer otherwise.
    bool canPerformAction(const std::string& action) const override;

protected:
    explicit TRQRPDTextField(platform::ui::Rect frame) : TextField(frame) {}

    template <class T>
    static std::shared_ptr<T> makeWithFrame(platform::ui::Rect frame) {
        std::shared_ptr<T> field(new T(frame));
        field->commonSetUp();
        return field;
    }
    template <class T>
    static std::shared_ptr<T> makeWithCoder(const platform::ui::ViewArchive& archive) {
        std::shared_ptr<T> field(new T(archive.frame));
        field->decodeArchive(archive);
        field->commonSetUp();
        return field;
    }

    // A new light grey bottom border in the field's layer, which does not
    // clip it, and the default side-view sizes.
    void commonSetUp();

private:
    bool isDropDown_ = false;
    double leftViewWidth_ = 0;
    double leftViewHeight_ = 0;
    double rightViewWidth_ = 0;
    double rightViewHeight_ = 0;
    std::shared_ptr<platform::ui::Layer> bottomBorder_;
};
