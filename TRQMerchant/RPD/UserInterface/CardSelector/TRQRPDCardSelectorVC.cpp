/*
 * Shows payment cards in a three-section table that is either collapsed to the selected card or
 * expanded to both lists and the add-card row. Row counts, cells and headers are derived from
 * isExpanded_, selectedCard_ and the two lists, so these must be updated before the table is
 * reloaded or told of row changes. Tapping the collapsed row expands the list; tapping an accepted
 * card then moves it to the front, selects it and collapses again. Expanding takes the front
 * accepted card as the selection, so it relies on that reordering. The host hears of add-card taps
 * and separator changes through optional callbacks.
 */
#include "TRQMerchant/RPD/UserInterface/CardSelector/TRQRPDCardSelectorVC.h"

#include <algorithm>

#include "TRQMerchant/Analytics/TRQOmnitureManager.h"
#include "TRQMerchant/RPD/Model/TRQRPDPaymentCardBrandInfo.h"
#include "TRQMerchant/RPD/UserInterface/CardSelector/TRQRPDAddCardCell.h"
#include "TRQMerchant/RPD/UserInterface/CardSelector/TRQRPDCardCell.h"
#include "TRQMerchant/RPD/UserInterface/CardSelector/TRQRPDCardSelectorConstants.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "TRVCore/Analytics/TRVAnalyticsManager.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextMeasurer.h"

namespace ui = platform::ui;

namespace {

// Stands in for a list that was never set, so accepted() and notAccepted() can return a reference
// in either case.
const TRQRPDCardSelectorVC::CardList kNoCards;

// Compares pointers, not card ids: another object for the same card is not held, and a null card
// never is.
bool holds(const TRQRPDCardSelectorVC::CardList& list, const TRQRPDCardSelectorVC::Card& card) {
    return card && std::find(list.begin(), list.end(), card) != list.end();
}

// "<network name> <masked number>", or the part there is.
std::string cardText(const TRQRPDPaymentCardBrandInfo& card) {
    const auto name = card.networkDetails ? card.networkDetails->name.value_or("") : std::string();
    const auto number = card.maskedAccountNumber().value_or("");
    if (name.empty() || number.empty()) {
        return name + number;
    }
    return name + " " + number;
}

// A network code of "AB" gives the image "AB_DefaultCard"; missing network details, a missing code
// and an empty code give the blank card.
std::shared_ptr<const ui::Image> brandImage(const TRQRPDPaymentCardBrandInfo& card) {
    const auto code = card.networkDetails ? card.networkDetails->code.value_or("") : std::string();
    if (code.empty()) {
        return ui::Image::named(kTRQRPDCardSelectorBlankLogo);
    }
    return ui::Image::named(code + kTRQRPDCardBrandImageSuffix);
}

}  // namespace

std::shared_ptr<TRQRPDCardSelectorVC> TRQRPDCardSelectorVC::instantiate() {
    auto selector = std::make_shared<TRQRPDCardSelectorVC>();
    // The loader captures nothing and gets the controller as its argument, so the controller does
    // not end up owning itself through a stored closure. The two header views stay outside the
    // table here; viewForHeaderInSection() hands them over on request.
    selector->setViewLoader([](ui::ViewController& controller) -> std::shared_ptr<ui::View> {
        auto& self = static_cast<TRQRPDCardSelectorVC&>(controller);
        const auto width = ui::Screen::main().bounds().size.width;
        auto table = ui::TableView::create({0, 0, width, 300});
        table->registerCell(RPDCardCell, [] { return TRQRPDCardCell::prototype(); });
        table->registerCell(RPDAddCardCell, [] { return TRQRPDAddCardCell::prototype(); });
        auto payWith = ui::View::create({0, 0, width, kTRQRPDCardSelectorPayWithHeaderHeight});
        auto validTitle = ui::Label::create({}, {30, 0, width - kTRQRPDCardSelectorHeaderInsets, 30});
        payWith->addSubview(validTitle);
        auto notAccepted = ui::View::create({0, 0, width, 40});
        auto invalidTitle = ui::Label::create({}, {30, 10, width - kTRQRPDCardSelectorHeaderInsets, 20});
        // Zero lets the title wrap over as many lines as it needs. Its frame starts 10 points
        // down, and the header height adds 20 to the measured text, which leaves 10 above and 10
        // below.
        invalidTitle->setNumberOfLines(0);
        notAccepted->addSubview(invalidTitle);
        self.setSectionPayWithHeaderView(payWith);
        self.setLblValidSectionHeaderView(validTitle);
        self.setSectionHeaderView(notAccepted);
        self.setLblInvalidSectionHeaderView(invalidTitle);
        return table;
    });
    return selector;
}

TRQRPDCardSelectorVC::TRQRPDCardSelectorVC() : TableViewController(ui::TableView::Style::Plain) {}

void TRQRPDCardSelectorVC::setSelectorHeaderView(std::shared_ptr<ui::View> view) {
    selectorHeaderView_ = std::move(view);
    tableView()->setTableHeaderView(selectorHeaderView_);
}

void TRQRPDCardSelectorVC::setSelectorFooterView(std::shared_ptr<ui::View> view) {
    selectorFooterView_ = std::move(view);
    tableView()->setTableFooterView(selectorFooterView_);
}

void TRQRPDCardSelectorVC::viewDidLoad() {
    TableViewController::viewDidLoad();
    // The texts come first: this table makes its cells as soon as it
    // reloads, not at the next layout pass.
    populateLocalizedStaticContents();
    configureTable();
    enableAccessibility();
}

void TRQRPDCardSelectorVC::viewWillAppear(bool animated) {
    TableViewController::viewWillAppear(animated);
    TRVAnalyticsManager::sharedManager().trackStateWithDictionary(
        TRQOmnitureManager::sharedManager().getPageViews(kCardSelectorName));
}

void TRQRPDCardSelectorVC::configureTable() {
    const auto table = tableView();
    auto self = sharedAs<TRQRPDCardSelectorVC>();
    table->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    table->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    table->setAllowsMultipleSelection(false);
    table->setAlwaysBounceVertical(false);
    table->setBounces(false);
    reloadSelectorData();
}

void TRQRPDCardSelectorVC::enableAccessibility() {
    if (lblValidSectionHeaderView_) {
        lblValidSectionHeaderView_->setAccessibilityIdentifier(kTRQRPDAccessibilityIDCardSelectorValidCardsTitle);
    }
    if (lblInvalidSectionHeaderView_) {
        lblInvalidSectionHeaderView_->setAccessibilityIdentifier(kTRQRPDAccessibilityIDCardSelectorInvalidCardsTitle);
    }
}

void TRQRPDCardSelectorVC::populateLocalizedStaticContents() {
    validSectionHeaderTitle_ = TRQUtils::localeProviderText(kTRQRPDSelectPaymentTableTitleKey);
    if (lblValidSectionHeaderView_) {
        lblValidSectionHeaderView_->setText(validSectionHeaderTitle_);
    }
    // The label is not filled here: one of these two titles is chosen by the number of cards not
    // accepted when the header is asked for.
    invalidSectionHeaderTitle_ = TRQUtils::localeProviderText(kTRQRPDNotAcceptedCardsHeaderKey);
    multipleInvalidSectionHeaderTitle_ = TRQUtils::localeProviderText(kTRQRPDMultipleNotAcceptedCardsHeaderKey);
    addCardCellButtonText_ = TRQUtils::localeProviderText(kTRQRPDAddCardCellTextKey);
    addCardCellDescriptionText_ = TRQUtils::localeProviderText(kTRQRPDAddCardCellDescriptionKey);
    noValidCardCellDescription_ = TRQUtils::localeProviderText(kTRQRPDNoValidCardCellDescriptionKey);
}

// The lists are moved into new vectors of the selector's own, so the reordering on collapse does
// not touch the caller's. A null selection is allowed and is filled in from the lists if they hold
// a card.
void TRQRPDCardSelectorVC::showCards(CardList accepted, CardList notAccepted, Card selected) {
    cardList_ = std::make_shared<CardList>(std::move(accepted));
    notAcceptedCardList_ = std::make_shared<CardList>(std::move(notAccepted));
    selectedCard_ = std::move(selected);
    reloadSelectorData();
}

// Collapses without animation and fills in a missing selection, preferring the first accepted card
// to the first one not accepted. A selection already made is kept even when neither list holds it.
// With no cards at all it stays null, and the placeholder row is shown.
void TRQRPDCardSelectorVC::reloadSelectorData() {
    isExpanded_ = false;
    if (!selectedCard_) {
        if (!accepted().empty()) {
            selectedCard_ = accepted().front();
        } else if (!notAccepted().empty()) {
            selectedCard_ = notAccepted().front();
        }
    }
    tableView()->reloadData();
}

const TRQRPDCardSelectorVC::CardList& TRQRPDCardSelectorVC::accepted() const {
    return cardList_ ? *cardList_ : kNoCards;
}

const TRQRPDCardSelectorVC::CardList& TRQRPDCardSelectorVC::notAccepted() const {
    return notAcceptedCardList_ ? *notAcceptedCardList_ : kNoCards;
}

bool TRQRPDCardSelectorVC::isSelectedCardNotAccepted() const { return holds(notAccepted(), selectedCard_); }

bool TRQRPDCardSelectorVC::showsNotAcceptedHeader() const {
    return isExpanded_ ? !notAccepted().empty() : isSelectedCardNotAccepted();
}

std::size_t TRQRPDCardSelectorVC::rowsInSection(std::size_t section) const {
    if (isExpanded_) {
        switch (section) {
            case kAcceptedSection:
                return accepted().size();
            case kNotAcceptedSection:
                return notAccepted().size();
            case kAddCardSection:
                return 1;
            default:
                return 0;
        }
    }
    // Collapsed, the sections have 1, 0, 0 rows for an accepted selection, 0, 1, 1 for one not
    // accepted and 1, 0, 1 without a selection. A card in both lists counts as not accepted, and a
    // selected card in neither list is treated as accepted.
    const bool notAcceptedSelected = isSelectedCardNotAccepted();
    const bool acceptedSelected = selectedCard_ && !notAcceptedSelected;
    switch (section) {
        case kAcceptedSection:
            return notAcceptedSelected ? 0 : 1;  // the selected card or the placeholder
        case kNotAcceptedSection:
            return notAcceptedSelected ? 1 : 0;
        case kAddCardSection:
            return acceptedSelected ? 0 : 1;
        default:
            return 0;
    }
}

std::size_t TRQRPDCardSelectorVC::numberOfSectionsInTableView(ui::TableView& /*table*/) { return kSectionCount; }

std::size_t TRQRPDCardSelectorVC::numberOfRowsInSection(ui::TableView& /*table*/, std::size_t section) {
    return rowsInSection(section);
}

// The collapsed branch takes the selected card whatever the section, as there is then at most one
// card row. In the expanded list a row past the end of its list yields a null card, which
// configureCardCell() turns into the placeholder.
std::shared_ptr<ui::TableViewCell> TRQRPDCardSelectorVC::cellForRowAtIndexPath(ui::TableView& table,
                                                                               ui::IndexPath indexPath) {
    if (indexPath.section == kAddCardSection) {
        auto cell = std::dynamic_pointer_cast<TRQRPDAddCardCell>(table.dequeueReusableCell(RPDAddCardCell, indexPath));
        if (const auto label = cell->addCardLabel()) {
            label->setAttributedText(ui::AttributedString(
                addCardCellButtonText_, {{ui::kUnderlineStyleAttributeName, ui::kUnderlineStyleSingle}}));
        }
        if (const auto label = cell->signInRequiredLabel()) {
            label->setText(addCardCellDescriptionText_);
        }
        cell->setShowExpandedInset(isExpanded_);
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<TRQRPDCardCell>(table.dequeueReusableCell(RPDCardCell, indexPath));
    Card card;
    if (!isExpanded_) {
        cell->setCardCellType(TRQRPDCardCellType::collapsedSelected);
        card = selectedCard_;
    } else if (indexPath.section == kAcceptedSection) {
        cell->setCardCellType(TRQRPDCardCellType::accepted);
        card = indexPath.row < accepted().size() ? accepted()[indexPath.row] : nullptr;
    } else {
        card = indexPath.row < notAccepted().size() ? notAccepted()[indexPath.row] : nullptr;
        cell->setCardCellType(card && card->expired ? TRQRPDCardCellType::expired : TRQRPDCardCellType::notAccepted);
    }
    configureCardCell(*cell, card);
    return cell;
}

// Matching by id is the fallback for a selection given as a separate object: a selected card with
// id "7" that is in neither list marks the listed cards with id "7". Cards without an id match
// only by pointer.
bool TRQRPDCardSelectorVC::isHighlighted(const Card& card) const {
    if (!card || !selectedCard_) {
        return false;
    }
    if (card == selectedCard_) {
        return true;
    }
    // A selected card that is one of the listed cards marks only itself, so
    // a duplicate id does not mark a second row.
    if (holds(accepted(), selectedCard_) || holds(notAccepted(), selectedCard_)) {
        return false;
    }
    return card->cardId && selectedCard_->cardId && *card->cardId == *selectedCard_->cardId;
}

// Sets the content and the mark's image but not the type, which the callers set themselves. Both
// branches write the same outlets because a reused cell may come from the other one.
void TRQRPDCardSelectorVC::configureCardCell(TRQRPDCardCell& cell, const Card& card) const {
    const auto brand = cell.cardBrand();
    const auto label = cell.cardLabel();
    const auto info = cell.cardInfoButton();
    if (!card) {
        if (brand) {
            brand->setImage(ui::Image::named(kTRQRPDCardSelectorBlankLogo));
        }
        if (label) {
            label->setText(noValidCardCellDescription_);
        }
        if (info) {
            info->setHidden(true);
        }
        cell.dimCell();
        return;
    }
    if (isHighlighted(card)) {
        cell.highlightCell();
    } else {
        cell.dimCell();
    }
    if (brand) {
        brand->setImage(brandImage(*card));
    }
    if (label) {
        label->setText(cardText(*card));
    }
    if (info) {
        info->setHidden(false);  // a reused placeholder cell had it hidden
    }
}

std::optional<double> TRQRPDCardSelectorVC::heightForRowAtIndexPath(ui::TableView& /*table*/, ui::IndexPath indexPath) {
    return indexPath.section == kAddCardSection ? kTRQRPDSelectPaymentAddCardCellHeight
                                                : kTRQRPDSelectPaymentCardCellHeight;
}

// Uses the same conditions and the same title choice as viewForHeaderInSection(), and the two must
// stay in step or the text would not fit its header. On a screen 320 wide the title is wrapped at
// 260; if it measures 40 high, the header is 60.
std::optional<double> TRQRPDCardSelectorVC::heightForHeaderInSection(ui::TableView& /*table*/, std::size_t section) {
    if (section == kAcceptedSection) {
        return kTRQRPDCardSelectorPayWithHeaderHeight;
    }
    if (section != kNotAcceptedSection || !showsNotAcceptedHeader()) {
        return 0.0;
    }
    const auto title = notAccepted().size() < 2 ? invalidSectionHeaderTitle_ : multipleInvalidSectionHeaderTitle_;
    const auto font = lblInvalidSectionHeaderView_ ? lblInvalidSectionHeaderView_->font() : ui::Font::systemFont(17);
    const auto width = ui::Screen::main().bounds().size.width - kTRQRPDCardSelectorHeaderInsets;
    return ui::TextMeasurer::boundingSize(title, font, width).height + kTRQRPDCardSelectorHeaderPadding;
}

std::shared_ptr<ui::View> TRQRPDCardSelectorVC::viewForHeaderInSection(ui::TableView& /*table*/, std::size_t section) {
    if (section == kAcceptedSection) {
        return sectionPayWithHeaderView_;
    }
    if (section != kNotAcceptedSection || !showsNotAcceptedHeader()) {
        return nullptr;
    }
    if (lblInvalidSectionHeaderView_) {
        lblInvalidSectionHeaderView_->setText(notAccepted().size() < 2 ? invalidSectionHeaderTitle_
                                                                       : multipleInvalidSectionHeaderTitle_);
    }
    return sectionHeaderView_;
}

// Add-card taps leave the list as it is. While expanded, an accepted row collapses the list and a
// row not accepted does nothing; while collapsed, the card row expands it unless both lists are
// empty.
void TRQRPDCardSelectorVC::didSelectRowAtIndexPath(ui::TableView& /*table*/, ui::IndexPath indexPath) {
    if (indexPath.section == kAddCardSection) {
        if (addCardBlock_) {
            addCardBlock_();
        }
        return;
    }
    if (isExpanded_) {
        // (A tap on a row of a list the host emptied meanwhile rebuilds.)
        if (indexPath.section == kAcceptedSection) {
            // Cleared before the call because collapseTableExcept() asks rowsInSection() for the
            // collapsed counts.
            isExpanded_ = false;
            collapseTableExcept(indexPath);
        }
        return;
    }
    if (accepted().empty() && notAccepted().empty()) {
        return;
    }
    isExpanded_ = true;
    expandTable();
}

void TRQRPDCardSelectorVC::expandTable() {
    auto& analytics = TRVAnalyticsManager::sharedManager();
    const auto& events = TRQOmnitureManager::sharedManager();
    analytics.trackStateWithDictionary(events.getPageViews(kSelectCardExpanded));
    analytics.trackActionWithDictionary(events.changeCardInitiated());
    const auto table = tableView();
    if (!accepted().empty()) {
        // The collapsed row becomes row 0, and updateRowCounts() will not rebuild it, so the
        // selection and the cell's content must both be those of the front card.
        selectedCard_ = accepted().front();
        // The collapsed row stays as the first accepted row.
        if (auto cell = std::dynamic_pointer_cast<TRQRPDCardCell>(
                table->cellForRowAtIndexPath(ui::IndexPath::forRow(0, kAcceptedSection)))) {
            configureCardCell(*cell, selectedCard_);
            cell->setCardCellType(TRQRPDCardCellType::accepted, true);
            cell->highlightCell();
        }
    } else if (!notAccepted().empty()) {
        selectedCard_ = notAccepted().front();
    }
    updateRowCounts();
    // The add-card row kept from the collapsed list takes the expanded inset.
    if (auto cell = std::dynamic_pointer_cast<TRQRPDAddCardCell>(
            table->cellForRowAtIndexPath(ui::IndexPath::forRow(0, kAddCardSection)))) {
        cell->setShowExpandedInset(true);
    }
    // A row already shown in this section was kept with its collapsed look; the reload gives it
    // the expanded one and brings in the header.
    table->reloadSections({kNotAcceptedSection}, ui::TableView::RowAnimation::None);
    tellSeparatorHidden(false);
}

void TRQRPDCardSelectorVC::collapseTableExcept(ui::IndexPath row) {
    const auto table = tableView();
    if (row.section != kAcceptedSection || row.row >= accepted().size() || !cardList_) {
        tableView()->reloadData();
        tellSeparatorHidden(true);
        return;
    }
    // Collected while the table still has its expanded rows, in their old numbering. With three
    // accepted cards and one other, a tap on accepted row 2 lists accepted rows 0 and 1, the row
    // not accepted and the add-card row.
    std::vector<ui::IndexPath> removed;
    for (std::size_t section = 0; section < kSectionCount; ++section) {
        const auto shown = table->numberOfRowsInSection(section);
        for (std::size_t index = 0; index < shown; ++index) {
            if (ui::IndexPath::forRow(index, section) != row) {
                removed.push_back(ui::IndexPath::forRow(index, section));
            }
        }
    }
    auto& cards = *cardList_;
    // The pointer is copied before the erase removes it from the list. A, B, C with C tapped
    // becomes C, A, B, so the next expansion starts from C again.
    auto tapped = cards[row.row];
    cards.erase(cards.begin() + static_cast<std::ptrdiff_t>(row.row));
    cards.insert(cards.begin(), tapped);
    selectedCard_ = tapped;
    // Deleting rows fits only if the table still has the tapped row and the new state wants
    // exactly 1, 0, 0 rows; otherwise the table's counts would disagree with the data source.
    const bool keepsTheRow = table->numberOfRowsInSection(kAcceptedSection) > row.row &&
                             rowsInSection(kAcceptedSection) == 1 && rowsInSection(kNotAcceptedSection) == 0 &&
                             rowsInSection(kAddCardSection) == 0;
    if (!keepsTheRow) {
        // A card in both lists collapses to the not-accepted row: rebuild.
        table->reloadData();
    } else {
        // Must come before deleteRows(), after which the kept row is row 0 and its old index path
        // may no longer find it.
        if (auto cell = std::dynamic_pointer_cast<TRQRPDCardCell>(table->cellForRowAtIndexPath(row))) {
            cell->setCardCellType(TRQRPDCardCellType::collapsedSelected, true);
            cell->highlightCell();
        }
        table->deleteRows(removed, ui::TableView::RowAnimation::Fade);
        table->reloadSections({kNotAcceptedSection}, ui::TableView::RowAnimation::None);
    }
    table->setContentOffset({0, 0}, true);
    tellSeparatorHidden(true);
}

// Compares the rows the table has with those the state wants and adds or drops rows at the end of
// each section, so the leading rows stay. Expanding from an accepted selection to three accepted
// and two other cards takes 1, 0, 0 to 3, 2, 1: accepted rows 1 and 2, both other cards and the
// add-card row are inserted and none is deleted.
void TRQRPDCardSelectorVC::updateRowCounts() {
    const auto table = tableView();
    std::vector<ui::IndexPath> inserted;
    std::vector<ui::IndexPath> deleted;
    for (std::size_t section = 0; section < kSectionCount; ++section) {
        const auto shown = table->numberOfRowsInSection(section);
        const auto wanted = rowsInSection(section);
        for (auto index = wanted; index < shown; ++index) {
            deleted.push_back(ui::IndexPath::forRow(index, section));
        }
        for (auto index = shown; index < wanted; ++index) {
            inserted.push_back(ui::IndexPath::forRow(index, section));
        }
    }
    table->beginUpdates();
    if (!deleted.empty()) {
        table->deleteRows(deleted, ui::TableView::RowAnimation::Fade);
    }
    if (!inserted.empty()) {
        table->insertRows(inserted, ui::TableView::RowAnimation::Fade);
    }
    table->endUpdates();
}

// With a frame 300 high and content 400 high the limit is 370, so the separator hides from an
// offset of 70. Content shorter than the frame counts as at the bottom without scrolling.
void TRQRPDCardSelectorVC::scrollViewDidScroll(ui::ScrollView& scrollView) {
    const float bottom =
        static_cast<float>(scrollView.contentOffset().y) + static_cast<float>(scrollView.frame().size.height);
    const float end = static_cast<float>(scrollView.contentSize().height) - cardSelectorViewCheckBottomRange;
    tellSeparatorHidden(bottom >= end);
}

void TRQRPDCardSelectorVC::tellSeparatorHidden(bool hide) const {
    if (shouldHideSeparator_) {
        shouldHideSeparator_(hide);
    }
}
