// The top bar's view model: the base view model as it stands; the bar's
// sign-out button uses its signOutUser().
//
// Thread safety: as TRQRPDBaseVM.
#pragma once

#include <memory>

#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDBaseVM.h"

class TRQRPDTopBarVM : public TRQRPDBaseVM {
public:
    static std::shared_ptr<TRQRPDTopBarVM> init();

private:
    friend class TRQRPDBaseVM;
    TRQRPDTopBarVM() = default;
};
