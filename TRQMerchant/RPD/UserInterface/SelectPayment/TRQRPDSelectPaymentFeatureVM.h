// The select-payment view model the flows create: it narrows the express
// checkout and biometrics questions with the feature flags.
//
// Thread safety: as TRQRPDSelectPaymentVM; the flags may be read from any
// thread.
#pragma once

#include <memory>
#include <string>

#include "TRQMerchant/RPD/UserInterface/SelectPayment/TRQRPDSelectPaymentVM.h"

class TRQRPDSelectPaymentFeatureVM : public TRQRPDSelectPaymentVM {
public:
    // Not allowed: throws platform::InternalException "Internal Exception".
    static std::shared_ptr<TRQRPDSelectPaymentFeatureVM> init();
    static std::shared_ptr<TRQRPDSelectPaymentFeatureVM> initWithSecureToken(std::string secureToken);

    // The "expressPairing" flag and the merchant configuration's switch.
    bool isExpressCheckoutEnabled() const override;
    // The "biometrics" flag and the biometric handler's answer.
    bool isBiometricsAvailable() const override;

private:
    friend class TRQRPDBaseVM;
    using TRQRPDSelectPaymentVM::TRQRPDSelectPaymentVM;
};
