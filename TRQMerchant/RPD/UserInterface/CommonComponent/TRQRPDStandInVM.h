// The default view model of a screen whose own view model is not built
// yet: the base view model as it stands, so the screen's shared actions
// (back, sign-out, back to the merchant app) already work.
//
// Thread safety: as TRQRPDBaseVM.
#pragma once

#include <memory>

#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDBaseVM.h"

class TRQRPDStandInVM : public TRQRPDBaseVM {
public:
    static std::shared_ptr<TRQRPDStandInVM> init();

private:
    friend class TRQRPDBaseVM;
    TRQRPDStandInVM() = default;
};
