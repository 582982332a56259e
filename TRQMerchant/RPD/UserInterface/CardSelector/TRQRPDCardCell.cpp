/*
 * Builds a card row and restyles it by type. A change to a known type writes the info button's
 * title and image, the mark's visibility and the indent together, so a reused cell keeps none of
 * these from its previous type. Which image the mark shows is separate state, set by
 * highlightCell() and dimCell() whether or not the mark is visible. The outlets are weak, so each
 * use locks one and skips it when it is gone.
 */
#include "TRQMerchant/RPD/UserInterface/CardSelector/TRQRPDCardCell.h"

#include "TRQMerchant/Analytics/TRQOmnitureManager.h"
#include "TRQMerchant/RPD/UserInterface/CardSelector/TRQRPDCardSelectorConstants.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "TRVCore/Analytics/TRVAnalyticsManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ViewAnimation.h"

namespace ui = platform::ui;

std::shared_ptr<TRQRPDCardCell> TRQRPDCardCell::prototype() {
    auto cell = std::make_shared<TRQRPDCardCell>();
    const auto content = cell->contentView();
    auto mark = ui::ImageView::create();
    mark->setFrame({25, 20, 20, 20});
    auto info = ui::View::create({kTRQRPDDeselectCardInfoViewXPosition, 0, 280, kTRQRPDSelectPaymentCardCellHeight});
    info->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto brand = ui::ImageView::create();
    brand->setFrame({0, 15, 45, 30});
    auto label = ui::Label::create({}, {55, 0, 185, kTRQRPDSelectPaymentCardCellHeight});
    auto button = ui::Button::create(ui::ButtonType::Custom, {240, 15, 40, 30});
    info->addSubview(brand);
    info->addSubview(label);
    info->addSubview(button);
    content->addSubview(mark);
    content->addSubview(info);
    auto leading = ui::LayoutConstraint::create(info, ui::LayoutAttribute::Leading, ui::LayoutRelation::Equal, content,
                                                ui::LayoutAttribute::Leading, 1, kTRQRPDDeselectCardInfoViewXPosition);
    content->addConstraint(leading);
    cell->setSelectedImage(mark);
    cell->setCardBrand(brand);
    cell->setCardLabel(label);
    cell->setCardInfoButton(button);
    cell->setCardInfoViewLeadingConstraint(leading);
    cell->awakeFromNib();
    return cell;
}

TRQRPDCardCell::TRQRPDCardCell() : TableViewCell(RPDCardCell) {}

// The info button is left alone here; its arrow arrives with the first change to
// collapsedSelected, which differs from a new cell's defaultType and so passes the check for an
// unchanged type.
void TRQRPDCardCell::awakeFromNib() {
    TableViewCell::awakeFromNib();
    if (const auto mark = selectedImage()) {
        mark->setHidden(true);
    }
    if (const auto leading = cardInfoViewLeadingConstraint()) {
        leading->setConstant(kTRQRPDDeselectCardInfoViewXPosition);
    }
    if (const auto brand = cardBrand()) {
        brand->setBackgroundColor(ui::Color::grayColor());
    }
}

void TRQRPDCardCell::setCardCellType(TRQRPDCardCellType type) {
    if (type == cardCellType_) {
        return;
    }
    cardCellType_ = type;
    applyCardCellType(type);
}

void TRQRPDCardCell::setCardCellType(TRQRPDCardCellType type, bool animated) {
    auto& analytics = TRVAnalyticsManager::sharedManager();
    const auto& events = TRQOmnitureManager::sharedManager();
    // Both events are posted before the types are compared, so a call with the cell's present type
    // is still counted although its look stays.
    analytics.trackActionWithDictionary(events.cardSelected());
    analytics.trackStateWithDictionary(events.getPageViews(kSelectCard));
    // The layout pass belongs inside the closure: the new constraint constant moves the views only
    // when layout runs, so running it later would put the move outside the animation.
    const auto change = [this, type] {
        setCardCellType(type);
        layoutIfNeeded();
    };
    if (animated) {
        ui::ViewAnimation::animate(kTRQRPDCardCellAnimationDuration, change);
    } else {
        change();
    }
}

void TRQRPDCardCell::applyCardCellType(TRQRPDCardCellType type) {
    struct Look {
        std::optional<std::string> title;
        const char* image;
        bool markHidden;
        double leading;
    };
    Look look;
    switch (type) {
        case TRQRPDCardCellType::defaultType:
        case TRQRPDCardCellType::collapsedSelected:
            look = {std::nullopt, kTRQRPDCardSelectorArrowImage, true, kTRQRPDDeselectCardInfoViewXPosition};
            break;
        case TRQRPDCardCellType::accepted:
            look = {std::nullopt, nullptr, false, kTRQRPDSelectCardInfoViewXPosition};
            break;
        case TRQRPDCardCellType::notAccepted:
            look = {std::string(), nullptr, true, kTRQRPDSelectCardInfoViewXPosition};
            break;
        case TRQRPDCardCellType::expired:
            look = {"- " + TRQUtils::localizedStringForKey(kTRQRPDCardExpiredKey), nullptr, true,
                    kTRQRPDSelectCardInfoViewXPosition};
            break;
        default:
            return;
    }
    // From expired to accepted, for example, the title is cleared, the image stays null, the mark
    // appears and the indent stays 65.
    if (const auto button = cardInfoButton()) {
        button->setTitle(look.title, ui::ControlState::Normal);
        button->setImage(look.image ? ui::Image::named(look.image) : nullptr, ui::ControlState::Normal);
    }
    if (const auto mark = selectedImage()) {
        mark->setHidden(look.markHidden);
    }
    if (const auto leading = cardInfoViewLeadingConstraint()) {
        leading->setConstant(look.leading);
    }
}

// Changes the picture, not the visibility: on a collapsed row the mark stays hidden, and the
// active image shows once the type becomes accepted.
void TRQRPDCardCell::highlightCell() {
    if (const auto mark = selectedImage()) {
        mark->setImage(ui::Image::named(kTRQRPDCardSelectorActiveImage));
    }
}

void TRQRPDCardCell::dimCell() {
    if (const auto mark = selectedImage()) {
        mark->setImage(ui::Image::named(kTRQRPDCardSelectorInactiveImage));
    }
}
