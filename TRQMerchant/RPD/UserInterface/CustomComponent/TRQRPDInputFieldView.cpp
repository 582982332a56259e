/*
 * Gives the base class's set-up the nib that supplies this input's field and label.
 */
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDInputFieldView.h"

#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDCustomComponentConstants.h"

std::optional<std::string> TRQRPDInputFieldView::nibName() const { return kTRQRPDInputFieldViewNibName; }
