/*
 * Puts the shared feature flags in front of the base view model's answers. For biometrics and
 * express checkout both must agree, and a flag that is off ends the check before the base is
 * asked.
 */
#include "TRQMerchant/RPD/UserInterface/Registration/TRQRPDRegistrationFeatureVM.h"

#include "TRQMerchant/RPD/Utilities/TRQRPDFeatureFlags.h"

std::shared_ptr<TRQRPDRegistrationFeatureVM> TRQRPDRegistrationFeatureVM::init() { return initWithUserDetail(nullptr); }

std::shared_ptr<TRQRPDRegistrationFeatureVM> TRQRPDRegistrationFeatureVM::initWithUserDetail(
    const std::shared_ptr<const TRQRPDUserDetail>& userDetail) {
    return make<TRQRPDRegistrationFeatureVM>(userDetail);
}

bool TRQRPDRegistrationFeatureVM::isBiometricsAvailable() const {
    // The base is called by its qualified name because a plain call would re-enter this override
    // without end.
    return TRQRPDFeatureFlags::sharedInstance().isBiometricsEnabled() && TRQRPDRegistrationVM::isBiometricsAvailable();
}

bool TRQRPDRegistrationFeatureVM::isExpressCheckoutEnabled() const {
    return TRQRPDFeatureFlags::sharedInstance().isExpressPairingEnabled() &&
           TRQRPDRegistrationVM::isExpressCheckoutEnabled();
}

bool TRQRPDRegistrationFeatureVM::isPinAuthenticationEnabled() const {
    return TRQRPDFeatureFlags::sharedInstance().isPinAuthenticationEnabled();
}
