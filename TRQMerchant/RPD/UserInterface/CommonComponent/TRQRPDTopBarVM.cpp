/*
 * Makes the view model through the base class's make<>(), adding no set-up.
 */
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDTopBarVM.h"

std::shared_ptr<TRQRPDTopBarVM> TRQRPDTopBarVM::init() { return make<TRQRPDTopBarVM>(); }
