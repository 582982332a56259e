/*
 * Names the nib that the base set-up loads to connect the masked field's outlets.
 */
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDMaskInputFieldView.h"

#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDCustomComponentConstants.h"

std::optional<std::string> TRQRPDMaskInputFieldView::nibName() const { return kTRQRPDMaskInputFieldViewNibName; }
