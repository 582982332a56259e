// A card row of the card selector: the selection mark, the brand image,
// the card's text and the info button, inside an info view whose leading
// constraint sets how far the card is indented. The cell type chooses how
// the row looks (TRQRPDCardCellType); a type is applied only when it
// changes, so a cell that keeps its type keeps its look.
//
// Outlets are not owned: the cell's view tree owns the views and the
// constraint. prototype() builds the cell as the hosts' storyboards lay it
// out, outlets connected and awakeFromNib() run.
//
// Thread-safety: main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/TableViewCell.h"

namespace platform::ui {
class Button;
class ImageView;
class Label;
class LayoutConstraint;
}  // namespace platform::ui

// How a card row looks. Any other value is kept without changing the look.
enum class TRQRPDCardCellType : std::int64_t {
    // A new cell's type: the info button's arrow, no mark, flush.
    defaultType = 0,
    // The selected card while the list is collapsed; looks as the default.
    collapsedSelected = 1,
    // An accepted card of the expanded list: the mark, indented.
    accepted = 2,
    // A card the merchant does not accept: an empty info title, indented.
    notAccepted = 3,
    // An expired card: the expired text as info title, indented.
    expired = 4,
};

class TRQRPDCardCell : public platform::ui::TableViewCell {
public:
    // The storyboard's prototype: views, outlets, awakeFromNib().
    static std::shared_ptr<TRQRPDCardCell> prototype();

    TRQRPDCardCell();

    std::shared_ptr<platform::ui::ImageView> selectedImage() const { return selectedImage_.lock(); }
    void setSelectedImage(std::weak_ptr<platform::ui::ImageView> view) { selectedImage_ = std::move(view); }
    std::shared_ptr<platform::ui::ImageView> cardBrand() const { return cardBrand_.lock(); }
    void setCardBrand(std::weak_ptr<platform::ui::ImageView> view) { cardBrand_ = std::move(view); }
    std::shared_ptr<platform::ui::Label> cardLabel() const { return cardLabel_.lock(); }
    void setCardLabel(std::weak_ptr<platform::ui::Label> label) { cardLabel_ = std::move(label); }
    std::shared_ptr<platform::ui::Button> cardInfoButton() const { return cardInfoButton_.lock(); }
    void setCardInfoButton(std::weak_ptr<platform::ui::Button> button) { cardInfoButton_ = std::move(button); }
    std::shared_ptr<platform::ui::LayoutConstraint> cardInfoViewLeadingConstraint() const {
        return cardInfoViewLeadingConstraint_.lock();
    }
    void setCardInfoViewLeadingConstraint(std::weak_ptr<platform::ui::LayoutConstraint> constraint) {
        cardInfoViewLeadingConstraint_ = std::move(constraint);
    }

    TRQRPDCardCellType cardCellType() const { return cardCellType_; }
    // Applies the type's look when the type changes.
    void setCardCellType(TRQRPDCardCellType type);
    // A person chose the row: posts the card-selected action and the
    // "Select Card" page view, then changes the type inside a 0.3-second
    // animation with a layout pass (or at once with one).
    void setCardCellType(TRQRPDCardCellType type, bool animated);

    // The selection mark shows the active or the inactive image.
    void highlightCell();
    void dimCell();

    // Mark hidden, flush (30), the brand image on gray.
    void awakeFromNib() override;

private:
    void applyCardCellType(TRQRPDCardCellType type);

    std::weak_ptr<platform::ui::ImageView> selectedImage_;
    std::weak_ptr<platform::ui::ImageView> cardBrand_;
    std::weak_ptr<platform::ui::Label> cardLabel_;
    std::weak_ptr<platform::ui::Button> cardInfoButton_;
    std::weak_ptr<platform::ui::LayoutConstraint> cardInfoViewLeadingConstraint_;
    TRQRPDCardCellType cardCellType_ = TRQRPDCardCellType::defaultType;
};
