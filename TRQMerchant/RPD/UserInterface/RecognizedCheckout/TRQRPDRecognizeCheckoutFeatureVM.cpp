/*
 * Adds a feature flag to each of three capability checks of the recognized checkout. The flag is
 * asked first, so a switched-off feature answers false without reaching the second check. Both
 * factories end in initWith3DSError, with init passing no error.
 */
#include "TRQMerchant/RPD/UserInterface/RecognizedCheckout/TRQRPDRecognizeCheckoutFeatureVM.h"

#include "TRQMerchant/RPD/Utilities/TRQRPDFeatureFlags.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"

std::shared_ptr<TRQRPDRecognizeCheckoutFeatureVM> TRQRPDRecognizeCheckoutFeatureVM::init() {
    return initWith3DSError(std::nullopt);
}

std::shared_ptr<TRQRPDRecognizeCheckoutFeatureVM> TRQRPDRecognizeCheckoutFeatureVM::initWith3DSError(
    std::optional<platform::Error> error) {
    return make<TRQRPDRecognizeCheckoutFeatureVM>(std::move(error));
}

bool TRQRPDRecognizeCheckoutFeatureVM::isBiometricsAvailable() const {
    return TRQRPDFeatureFlags::sharedInstance().isBiometricsEnabled() &&
           TRQRPDRecognizeCheckoutVM::isBiometricsAvailable();
}

bool TRQRPDRecognizeCheckoutFeatureVM::isExpressCheckoutEnabled() const {
    return TRQRPDFeatureFlags::sharedInstance().isExpressPairingEnabled() &&
           TRQRPDRecognizeCheckoutVM::isExpressCheckoutEnabled();
}

bool TRQRPDRecognizeCheckoutFeatureVM::isPinAuthenticationEnabled() const {
    // Unlike the two checks above, this one doesn't ask the base class; the flag and the PIN
    // created on this device decide alone.
    return TRQRPDFeatureFlags::sharedInstance().isPinAuthenticationEnabled() && TRQRPDUtils::retrieveIsPinCreated();
}
