// The one-time passcode view model the flows create: PIN authentication
// follows the "pinAuthentication" feature flag.
//
// Thread safety: as TRQRPDOneTimePasscodeVM; the flag may be read from any
// thread.
#pragma once

#include <memory>

#include "TRQMerchant/RPD/UserInterface/OneTimePasscode/TRQRPDOneTimePasscodeVM.h"

class TRQRPDOneTimePasscodeFeatureVM : public TRQRPDOneTimePasscodeVM {
public:
    // Throws platform::InternalException "Internal Exception".
    static std::shared_ptr<TRQRPDOneTimePasscodeFeatureVM> init();
    static std::shared_ptr<TRQRPDOneTimePasscodeFeatureVM> initWithSignInFlowType(
        TRQRPDSignInFlowType signInFlowType, std::optional<std::string> secureToken,
        std::optional<std::string> merchantInstanceId, bool isEmail, std::uint64_t otpLength, bool shouldCreatePin);

    // The "pinAuthentication" flag.
    bool isPinAuthenticationEnabled() const override;

private:
    friend class TRQRPDBaseVM;
    using TRQRPDOneTimePasscodeVM::TRQRPDOneTimePasscodeVM;
};
