/*
 * Makes the view model through the base class's make<>(), adding no set-up.
 */
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDStandInVM.h"

std::shared_ptr<TRQRPDStandInVM> TRQRPDStandInVM::init() { return make<TRQRPDStandInVM>(); }
