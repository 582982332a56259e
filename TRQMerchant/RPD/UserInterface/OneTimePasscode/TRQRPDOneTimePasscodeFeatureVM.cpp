/*
 * Ties the passcode view model's PIN decision to the shared feature flags and leaves the other
 * behaviour to its base; the factory passes its arguments on unchanged.
 */
#include "TRQMerchant/RPD/UserInterface/OneTimePasscode/TRQRPDOneTimePasscodeFeatureVM.h"

#include "TRQMerchant/RPD/Utilities/TRQRPDFeatureFlags.h"

std::shared_ptr<TRQRPDOneTimePasscodeFeatureVM> TRQRPDOneTimePasscodeFeatureVM::init() {
    TRQRPDOneTimePasscodeVM::init();  // throws
    return nullptr;
}

std::shared_ptr<TRQRPDOneTimePasscodeFeatureVM> TRQRPDOneTimePasscodeFeatureVM::initWithSignInFlowType(
    TRQRPDSignInFlowType signInFlowType, std::optional<std::string> secureToken,
    std::optional<std::string> merchantInstanceId, bool isEmail, std::uint64_t otpLength, bool shouldCreatePin) {
    return make<TRQRPDOneTimePasscodeFeatureVM>(signInFlowType, std::move(secureToken), std::move(merchantInstanceId),
                                                isEmail, otpLength, shouldCreatePin);
}

bool TRQRPDOneTimePasscodeFeatureVM::isPinAuthenticationEnabled() const {
    // The flag is asked for on every call and not stored here, so the answer can change during the
    // life of one view model.
    return TRQRPDFeatureFlags::sharedInstance().isPinAuthenticationEnabled();
}
