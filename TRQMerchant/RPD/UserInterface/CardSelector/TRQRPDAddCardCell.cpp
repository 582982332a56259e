/*
 * Builds the add-card row in code and moves its text block between two leading insets by rewriting
 * the constant of one constraint. The views and the constraint join the content view before the
 * outlets are set, because the cell itself holds them only weakly and they would otherwise die
 * with prototype()'s locals.
 */
#include "TRQMerchant/RPD/UserInterface/CardSelector/TRQRPDAddCardCell.h"

#include "TRQMerchant/RPD/UserInterface/CardSelector/TRQRPDCardSelectorConstants.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"

namespace ui = platform::ui;

std::shared_ptr<TRQRPDAddCardCell> TRQRPDAddCardCell::prototype() {
    auto cell = std::make_shared<TRQRPDAddCardCell>();
    const auto content = cell->contentView();
    auto text = ui::View::create({kTRQRPDDeselectCardInfoViewXPosition, 0, 300, kTRQRPDSelectPaymentAddCardCellHeight});
    text->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto addCard = ui::Label::create({}, {0, 2, 300, 18});
    auto description = ui::Label::create({}, {0, 20, 300, 18});
    text->addSubview(addCard);
    text->addSubview(description);
    content->addSubview(text);
    auto leading = ui::LayoutConstraint::create(text, ui::LayoutAttribute::Leading, ui::LayoutRelation::Equal, content,
                                                ui::LayoutAttribute::Leading, 1, kTRQRPDDeselectCardInfoViewXPosition);
    content->addConstraint(leading);
    cell->setAddCardLabel(addCard);
    cell->setSignInRequiredLabel(description);
    cell->setLeadingConstraint(leading);
    cell->awakeFromNib();
    return cell;
}

TRQRPDAddCardCell::TRQRPDAddCardCell() : TableViewCell(RPDAddCardCell) {}

// The flag starts false and prototype() starts the constraint at 30, so a new cell already matches
// its flag when an unchanged value returns early.
void TRQRPDAddCardCell::setShowExpandedInset(bool show) {
    if (show == showExpandedInset_) {
        return;
    }
    if (const auto leading = leadingConstraint()) {
        leading->setConstant(show ? kTRQRPDSelectCardInfoViewXPosition : kTRQRPDDeselectCardInfoViewXPosition);
    }
    showExpandedInset_ = show;
}
