// The recognized-checkout view model every creator makes: the recognized
// checkout narrowed by the feature flags.
//
// Thread safety: as TRQRPDRecognizeCheckoutVM.
#pragma once

#include <memory>
#include <optional>

#include "TRQMerchant/RPD/UserInterface/RecognizedCheckout/TRQRPDRecognizeCheckoutVM.h"

class TRQRPDRecognizeCheckoutFeatureVM : public TRQRPDRecognizeCheckoutVM {
public:
    // The returning user's checkout, as the flow coordinator opens it.
    static std::shared_ptr<TRQRPDRecognizeCheckoutFeatureVM> init();
    // After a failed 3-D Secure verification elsewhere: `error` is shown once
    // when the screen comes into view.
    static std::shared_ptr<TRQRPDRecognizeCheckoutFeatureVM> initWith3DSError(std::optional<platform::Error> error);

    // The "biometrics" flag and the device's biometry.
    bool isBiometricsAvailable() const override;
    // The "expressPairing" flag and the merchant configuration's switch.
    bool isExpressCheckoutEnabled() const override;
    // The "pinAuthentication" flag and a PIN created on this device.
    bool isPinAuthenticationEnabled() const override;

private:
    friend class TRQRPDBaseVM;
    using TRQRPDRecognizeCheckoutVM::TRQRPDRecognizeCheckoutVM;
};
