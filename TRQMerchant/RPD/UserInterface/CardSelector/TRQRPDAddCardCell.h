// The card selector's add-card row: the underlined add-card text and the
// description under it, indented while the list is expanded and flush
// while it is collapsed. A new cell is flush.
//
// Outlets are not owned (the cell's view tree owns them). prototype()
// builds the cell as the hosts' storyboards lay it out.
//
// Thread-safety: main thread only.
#pragma once

#include <memory>

#include "platform/ui/TableViewCell.h"

namespace platform::ui {
class Label;
class LayoutConstraint;
}  // namespace platform::ui

class TRQRPDAddCardCell : public platform::ui::TableViewCell {
public:
    // The storyboard's prototype: views, outlets, awakeFromNib().
    static std::shared_ptr<TRQRPDAddCardCell> prototype();

    TRQRPDAddCardCell();

    std::shared_ptr<platform::ui::Label> addCardLabel() const { return addCardLabel_.lock(); }
    void setAddCardLabel(std::weak_ptr<platform::ui::Label> label) { addCardLabel_ = std::move(label); }
    std::shared_ptr<platform::ui::Label> signInRequiredLabel() const { return signInRequiredLabel_.lock(); }
    void setSignInRequiredLabel(std::weak_ptr<platform::ui::Label> label) { signInRequiredLabel_ = std::move(label); }
    std::shared_ptr<platform::ui::LayoutConstraint> leadingConstraint() const { return leadingConstraint_.lock(); }
    void setLeadingConstraint(std::weak_ptr<platform::ui::LayoutConstraint> constraint) {
        leadingConstraint_ = std::move(constraint);
    }

    bool showExpandedInset() const { return showExpandedInset_; }
    // A change sets the leading constraint to 65 (true) or 30 (false).
    void setShowExpandedInset(bool show);

private:
    std::weak_ptr<platform::ui::Label> addCardLabel_;
    std::weak_ptr<platform::ui::Label> signInRequiredLabel_;
    std::weak_ptr<platform::ui::LayoutConstraint> leadingConstraint_;
    bool showExpandedInset_ = false;
};
