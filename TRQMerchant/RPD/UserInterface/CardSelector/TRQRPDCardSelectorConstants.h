// Constants of the card selector and its cells: reuse identifiers, row and
// header sizes, insets, image names, texts' keys, page names and
// accessibility identifiers.
#pragma once

// Reuse identifiers of the two cell prototypes.
inline constexpr const char* RPDCardCell = "TRQRPDCardCell";
inline constexpr const char* RPDAddCardCell = "TRQRPDAddCardCell";

// Row heights: card rows (sections 0 and 1) and the add-card row.
inline constexpr double kTRQRPDSelectPaymentCardCellHeight = 60;
inline constexpr double kTRQRPDSelectPaymentAddCardCellHeight = 40;
// The accepted cards' header; the not-accepted header is its title's
// height plus kTRQRPDCardSelectorHeaderPadding, the title laid out in the
// screen's width less kTRQRPDCardSelectorHeaderInsets.
inline constexpr double kTRQRPDCardSelectorPayWithHeaderHeight = 30;
inline constexpr double kTRQRPDCardSelectorHeaderInsets = 60;
inline constexpr double kTRQRPDCardSelectorHeaderPadding = 20;
// How close to the end of the content a scroll counts as at the bottom.
inline constexpr float cardSelectorViewCheckBottomRange = 30.0F;
// Leading insets of a cell's card info: indented in the expanded list,
// flush while collapsed.
inline constexpr double kTRQRPDSelectCardInfoViewXPosition = 65;
inline constexpr double kTRQRPDDeselectCardInfoViewXPosition = 30;
// The duration of a card cell's animated type change.
inline constexpr double kTRQRPDCardCellAnimationDuration = 0.3;

// Images of the library's resource bundle. A brand's image is its code
// followed by kTRQRPDCardBrandImageSuffix.
inline constexpr const char* kTRQRPDCardBrandImageSuffix = "_DefaultCard";
inline constexpr const char* kTRQRPDCardSelectorBlankLogo = "blank_card";
inline constexpr const char* kTRQRPDCardSelectorActiveImage = "active";
inline constexpr const char* kTRQRPDCardSelectorInactiveImage = "inactive";
inline constexpr const char* kTRQRPDCardSelectorArrowImage = "arrow";

// Texts' keys.
inline constexpr const char* kTRQRPDSelectPaymentTableTitleKey = "trq_rpd_select_payment_table_title";
inline constexpr const char* kTRQRPDNotAcceptedCardsHeaderKey = "trq_rpd_not_accepted_cards_header_label";
inline constexpr const char* kTRQRPDMultipleNotAcceptedCardsHeaderKey =
    "trq_rpd_multiple_not_accepted_cards_header_label";
inline constexpr const char* kTRQRPDAddCardCellTextKey = "trq_rpd_select_payment_add_Card_cell_text";
inline constexpr const char* kTRQRPDAddCardCellDescriptionKey = "trq_rpd_select_payment_add_Card_cell_text_description";
inline constexpr const char* kTRQRPDNoValidCardCellDescriptionKey = "trq_rpd_no_valid_card_cell_description";
inline constexpr const char* kTRQRPDCardExpiredKey = "trq_rpd_lbl_card_expired";

// Analytics page names.
inline constexpr const char* kCardSelectorName = "Card Selector";
inline constexpr const char* kSelectCard = "Select Card";
inline constexpr const char* kSelectCardExpanded = "Select Card Expanded";

// Accessibility identifiers of the section titles.
inline constexpr const char* kTRQRPDAccessibilityIDCardSelectorValidCardsTitle = "Label_CardSelector_ValidCardsTitle";
inline constexpr const char* kTRQRPDAccessibilityIDCardSelectorInvalidCardsTitle =
    "Label_CardSelector_InvalidCardsTitle";
