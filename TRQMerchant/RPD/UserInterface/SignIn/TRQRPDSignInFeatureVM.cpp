/*
 * Creates the sign-in view model in its starting flow and answers its feature queries from the
 * shared feature flags. The plain init starts a new sign-in with no user and no PIN to create.
 */
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInFeatureVM.h"

#include "TRQMerchant/RPD/Utilities/TRQRPDFeatureFlags.h"

std::shared_ptr<TRQRPDSignInFeatureVM> TRQRPDSignInFeatureVM::init() {
    return initWithSignInFlowType(TRQRPDSignInFlowType::newSignIn, nullptr, false);
}

std::shared_ptr<TRQRPDSignInFeatureVM> TRQRPDSignInFeatureVM::initWithSignInFlowType(
    TRQRPDSignInFlowType signInFlowType, std::shared_ptr<TRQRPDUserDetail> userDetails, bool shouldCreatePin) {
    return make<TRQRPDSignInFeatureVM>(signInFlowType, std::move(userDetails), shouldCreatePin);
}

bool TRQRPDSignInFeatureVM::isExpressCheckoutEnabled() const {
    // The flag is read first, so the base class is asked just when the flag is on.
    return TRQRPDFeatureFlags::sharedInstance().isExpressPairingEnabled() && TRQRPDSignInVM::isExpressCheckoutEnabled();
}

bool TRQRPDSignInFeatureVM::isPinAuthenticationEnabled() const {
    return TRQRPDFeatureFlags::sharedInstance().isPinAuthenticationEnabled();
}

bool TRQRPDSignInFeatureVM::isAppToWebCheckoutEnabled() const {
    return TRQRPDFeatureFlags::sharedInstance().isAppToWebCheckoutEnabled();
}
