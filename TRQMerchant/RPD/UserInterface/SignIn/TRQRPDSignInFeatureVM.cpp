#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInFeatureVM.h"

#include "TRQMerchant/Initialization/TRQConfiguration.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDFeatureFlags.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"

std::shared_ptr<TRQRPDSignInFeatureVM> TRQRPDSignInFeatureVM::init() {
    return initWithSignInFlowType(TRQRPDSignInFlowType::newSignIn, nullptr, false);
}

std::shared_ptr<TRQRPDSignInFeatureVM> TRQRPDSignInFeatureVM::initWithSignInFlowType(
    TRQRPDSignInFlowType signInFlowType, std::shared_ptr<TRQRPDUserDetail> userDetails, bool shouldCreatePin) {
    return make<TRQRPDSignInFeatureVM>(signInFlowType, std::move(userDetails), shouldCreatePin);
}

bool TRQRPDSignInFeatureVM::isExpressCheckoutEnabled() const {
    if (!TRQRPDFeatureFlags::sharedInstance().isExpressPairingEnabled()) {
        return false;
    }
    const auto configuration = TRQMerchantSDKContext::context().configuration();
    return configuration && configuration->expressCheckoutEnabled();
}

bool TRQRPDSignInFeatureVM::isPinAuthenticationEnabled() const {
    return TRQRPDFeatureFlags::sharedInstance().isPinAuthenticationEnabled();
}

bool TRQRPDSignInFeatureVM::isAppToWebCheckoutEnabled() const {
    return TRQRPDFeatureFlags::sharedInstance().isAppToWebCheckoutEnabled();
}
