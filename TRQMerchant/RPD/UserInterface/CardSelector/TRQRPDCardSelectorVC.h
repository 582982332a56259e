// The expandable list in which a wallet user picks the card to pay with,
// embedded by the select-payment and recognized-checkout screens.
//
// Three sections: 0 the accepted cards (cardList), 1 the cards the merchant
// does not accept or that expired (notAcceptedCardList), 2 the add-card
// row. Collapsed, only the selected card shows (in section 0 when it is
// accepted, else in section 1 under its header, with the add-card row);
// with no card at all a placeholder row and the add-card row show. A tap
// on the collapsed list expands it to every card and the add-card row; a
// tap on an accepted card collapses it around that card, which moves to
// the front of the host's cardList (the same vector object, reordered in
// place) and becomes the selection. Not-accepted cards cannot be chosen.
// The add-card row runs addCardBlock; expanding, collapsing and scrolling
// tell the host through shouldHideSeparator whether to hide its separator.
//
// A card counts as not accepted when notAcceptedCardList holds that very
// object; the row of the selected card is highlighted, the others dimmed
// (a card that is not the selected object is highlighted only when both
// have an id and the ids are equal, and only when the selected object is
// in neither list). Cards without a network or a number show what they
// have; a null entry shows as the placeholder.
//
// Expanding and collapsing change the table by row inserts and deletes
// measured against the rows the table holds, so the table's counts always
// match what the lists give, even when a host changed its lists without a
// reload.
//
// The texts come from the SDK context's locale provider; the page view
// "Card Selector" is posted at each appearance.
//
// Thread-safety: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/TableViewController.h"

class TRQRPDCardCell;
class TRQRPDPaymentCardBrandInfo;
namespace platform::ui {
class Label;
}

class TRQRPDCardSelectorVC : public platform::ui::TableViewController {
public:
    using Card = std::shared_ptr<TRQRPDPaymentCardBrandInfo>;
    using CardList = std::vector<Card>;
    using AddCardBlock = std::function<void()>;
    using ShouldHideSeparator = std::function<void(bool hide)>;

    // The selector as the hosts' storyboards embed it: a table with both
    // cell prototypes registered, and the two section header views with
    // their title labels as outlets.
    static std::shared_ptr<TRQRPDCardSelectorVC> instantiate();

    TRQRPDCardSelectorVC();

    // --- For the host
    // The host's lists, shared and not copied; setting one stores it (no
    // reload). A null list reads as empty.
    const std::shared_ptr<CardList>& cardList() const { return cardList_; }
    void setCardList(std::shared_ptr<CardList> list) { cardList_ = std::move(list); }
    const std::shared_ptr<CardList>& notAcceptedCardList() const { return notAcceptedCardList_; }
    void setNotAcceptedCardList(std::shared_ptr<CardList> list) { notAcceptedCardList_ = std::move(list); }
    const Card& selectedCard() const { return selectedCard_; }
    void setSelectedCard(Card card) { selectedCard_ = std::move(card); }
    bool isExpanded() const { return isExpanded_; }

    // Collapses; with no selected card selects the first accepted card,
    // else the first not-accepted one, else none; reloads the table.
    void reloadSelectorData();
    // A host's fill at each appearance: new lists of these cards (the card
    // objects are the host's; the accepted list is reordered in place by a
    // collapse), the selection, then reloadSelectorData().
    void showCards(CardList accepted, CardList notAccepted, Card selected);

    void setAddCardBlock(AddCardBlock block) { addCardBlock_ = std::move(block); }
    void setShouldHideSeparator(ShouldHideSeparator callback) { shouldHideSeparator_ = std::move(callback); }

    // The host's views, also installed as the table's header and footer.
    const std::shared_ptr<platform::ui::View>& selectorHeaderView() const { return selectorHeaderView_; }
    void setSelectorHeaderView(std::shared_ptr<platform::ui::View> view);
    const std::shared_ptr<platform::ui::View>& selectorFooterView() const { return selectorFooterView_; }
    void setSelectorFooterView(std::shared_ptr<platform::ui::View> view);

    // --- Outlets: the section header views and their titles
    const std::shared_ptr<platform::ui::View>& sectionPayWithHeaderView() const { return sectionPayWithHeaderView_; }
    void setSectionPayWithHeaderView(std::shared_ptr<platform::ui::View> view) {
        sectionPayWithHeaderView_ = std::move(view);
    }
    const std::shared_ptr<platform::ui::View>& sectionHeaderView() const { return sectionHeaderView_; }
    void setSectionHeaderView(std::shared_ptr<platform::ui::View> view) { sectionHeaderView_ = std::move(view); }
    const std::shared_ptr<platform::ui::Label>& lblValidSectionHeaderView() const { return lblValidSectionHeaderView_; }
    void setLblValidSectionHeaderView(std::shared_ptr<platform::ui::Label> label) {
        lblValidSectionHeaderView_ = std::move(label);
    }
    const std::shared_ptr<platform::ui::Label>& lblInvalidSectionHeaderView() const {
        return lblInvalidSectionHeaderView_;
    }
    void setLblInvalidSectionHeaderView(std::shared_ptr<platform::ui::Label> label) {
        lblInvalidSectionHeaderView_ = std::move(label);
    }

    // --- Texts (populateLocalizedStaticContents fills them)
    const std::string& validSectionHeaderTitle() const { return validSectionHeaderTitle_; }
    void setValidSectionHeaderTitle(std::string text) { validSectionHeaderTitle_ = std::move(text); }
    const std::string& invalidSectionHeaderTitle() const { return invalidSectionHeaderTitle_; }
    void setInvalidSectionHeaderTitle(std::string text) { invalidSectionHeaderTitle_ = std::move(text); }
    const std::string& multipleInvalidSectionHeaderTitle() const { return multipleInvalidSectionHeaderTitle_; }
    void setMultipleInvalidSectionHeaderTitle(std::string text) {
        multipleInvalidSectionHeaderTitle_ = std::move(text);
    }
    const std::string& noValidCardCellDescription() const { return noValidCardCellDescription_; }
    void setNoValidCardCellDescription(std::string text) { noValidCardCellDescription_ = std::move(text); }
    const std::string& addCardCellButtonText() const { return addCardCellButtonText_; }
    void setAddCardCellButtonText(std::string text) { addCardCellButtonText_ = std::move(text); }
    const std::string& addCardCellDescriptionText() const { return addCardCellDescriptionText_; }
    void setAddCardCellDescriptionText(std::string text) { addCardCellDescriptionText_ = std::move(text); }

    // --- Screen hooks
    // populateLocalizedStaticContents(), configureTable(), enableAccessibility().
    void viewDidLoad() override;
    // Posts the "Card Selector" page view.
    void viewWillAppear(bool animated) override;
    // The table's data source and delegate are the selector; single
    // selection, no vertical bounce; then reloadSelectorData().
    void configureTable();
    void enableAccessibility();
    void populateLocalizedStaticContents();

    // --- Table
    std::size_t numberOfSectionsInTableView(platform::ui::TableView& table) override;
    std::size_t numberOfRowsInSection(platform::ui::TableView& table, std::size_t section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView& table,
                                                                       platform::ui::IndexPath indexPath) override;
    std::optional<double> heightForRowAtIndexPath(platform::ui::TableView& table,
                                                  platform::ui::IndexPath indexPath) override;
    std::optional<double> heightForHeaderInSection(platform::ui::TableView& table, std::size_t section) override;
    std::shared_ptr<platform::ui::View> viewForHeaderInSection(platform::ui::TableView& table,
                                                               std::size_t section) override;
    void didSelectRowAtIndexPath(platform::ui::TableView& table, platform::ui::IndexPath indexPath) override;
    // Tells the host to hide its separator when the visible bottom reaches
    // the last 30 points of the content.
    void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;

    // Shows every card (isExpanded must already be true).
    void expandTable();
    // Collapses around the accepted card of `row` (isExpanded must already
    // be false).
    void collapseTableExcept(platform::ui::IndexPath row);

private:
    enum Section : std::size_t { kAcceptedSection = 0, kNotAcceptedSection = 1, kAddCardSection = 2 };
    static constexpr std::size_t kSectionCount = 3;

    const CardList& accepted() const;
    const CardList& notAccepted() const;
    bool isSelectedCardNotAccepted() const;
    bool showsNotAcceptedHeader() const;
    // The rows each section has in the current state.
    std::size_t rowsInSection(std::size_t section) const;
    bool isHighlighted(const Card& card) const;
    void configureCardCell(TRQRPDCardCell& cell, const Card& card) const;
    // Inserts or deletes rows at the end of each section so that the
    // table's counts become the current state's.
    void updateRowCounts();
    void tellSeparatorHidden(bool hide) const;

    std::shared_ptr<CardList> cardList_;
    std::shared_ptr<CardList> notAcceptedCardList_;
    Card selectedCard_;
    bool isExpanded_ = false;
    AddCardBlock addCardBlock_;
    ShouldHideSeparator shouldHideSeparator_;
    std::shared_ptr<platform::ui::View> selectorHeaderView_;
    std::shared_ptr<platform::ui::View> selectorFooterView_;
    std::shared_ptr<platform::ui::View> sectionPayWithHeaderView_;
    std::shared_ptr<platform::ui::View> sectionHeaderView_;
    std::shared_ptr<platform::ui::Label> lblValidSectionHeaderView_;
    std::shared_ptr<platform::ui::Label> lblInvalidSectionHeaderView_;
    std::string validSectionHeaderTitle_;
    std::string invalidSectionHeaderTitle_;
    std::string multipleInvalidSectionHeaderTitle_;
    std::string noValidCardCellDescription_;
    std::string addCardCellButtonText_;
    std::string addCardCellDescriptionText_;
};
