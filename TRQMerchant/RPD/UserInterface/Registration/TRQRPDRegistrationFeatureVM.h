// The registration view model the flows create: it narrows the express
// checkout, biometrics and PIN questions with the feature flags.
//
// Thread safety: as TRQRPDRegistrationVM; the flags may be read from any
// thread.
#pragma once

#include <memory>

#include "TRQMerchant/RPD/UserInterface/Registration/TRQRPDRegistrationVM.h"

class TRQRPDRegistrationFeatureVM : public TRQRPDRegistrationVM {
public:
    static std::shared_ptr<TRQRPDRegistrationFeatureVM> init();
    static std::shared_ptr<TRQRPDRegistrationFeatureVM> initWithUserDetail(
        const std::shared_ptr<const TRQRPDUserDetail>& userDetail);

    // The "biometrics" flag and the biometric handler's answer.
    bool isBiometricsAvailable() const override;
    // The "expressPairing" flag and the merchant configuration's switch.
    bool isExpressCheckoutEnabled() const override;
    // The "pinAuthentication" flag.
    bool isPinAuthenticationEnabled() const override;

private:
    friend class TRQRPDBaseVM;
    using TRQRPDRegistrationVM::TRQRPDRegistrationVM;
};
