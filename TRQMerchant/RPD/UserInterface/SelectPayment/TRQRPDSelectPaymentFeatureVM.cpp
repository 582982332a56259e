/*
 * Puts a feature flag in front of two answers of the base view model, so a flag can switch a
 * feature off but cannot switch on what the base refuses.
 */
#include "TRQMerchant/RPD/UserInterface/SelectPayment/TRQRPDSelectPaymentFeatureVM.h"

#include "TRQMerchant/RPD/Utilities/TRQRPDFeatureFlags.h"

std::shared_ptr<TRQRPDSelectPaymentFeatureVM> TRQRPDSelectPaymentFeatureVM::init() {
    TRQRPDSelectPaymentVM::init();  // throws
    return nullptr;
}

std::shared_ptr<TRQRPDSelectPaymentFeatureVM> TRQRPDSelectPaymentFeatureVM::initWithSecureToken(
    std::string secureToken) {
    return make<TRQRPDSelectPaymentFeatureVM>(std::move(secureToken));
}

bool TRQRPDSelectPaymentFeatureVM::isExpressCheckoutEnabled() const {
    // With the flag off the base is not asked at all; with it on, the base's answer decides.
    return TRQRPDFeatureFlags::sharedInstance().isExpressPairingEnabled() &&
           TRQRPDSelectPaymentVM::isExpressCheckoutEnabled();
}

bool TRQRPDSelectPaymentFeatureVM::isBiometricsAvailable() const {
    return TRQRPDFeatureFlags::sharedInstance().isBiometricsEnabled() && TRQRPDSelectPaymentVM::isBiometricsAvailable();
}
