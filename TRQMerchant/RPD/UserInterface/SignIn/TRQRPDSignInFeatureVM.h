// The sign-in view model the checkout, the add-payment-method flow and the
// account-state listener create: a sign-in view model that also answers
// which of the sign-in's features are on.
//
// Thread safety: main thread only; the queries read the SDK context and the
// feature flags, which any thread may read.
#pragma once

#include <memory>

#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInVM.h"

class TRQRPDSignInFeatureVM : public TRQRPDSignInVM {
public:
    static std::shared_ptr<TRQRPDSignInFeatureVM> init();
    static std::shared_ptr<TRQRPDSignInFeatureVM> initWithSignInFlowType(TRQRPDSignInFlowType signInFlowType,
                                                                         std::shared_ptr<TRQRPDUserDetail> userDetails,
                                                                         bool shouldCreatePin);

    // The "expressPairing" flag is on and the merchant's configuration
    // enables express checkout (false without a configuration).
    bool isExpressCheckoutEnabled() const override;
    // The "pinAuthentication" flag.
    bool isPinAuthenticationEnabled() const override;
    // The "appToWebCheckout" flag.
    bool isAppToWebCheckoutEnabled() const override;

private:
    friend class TRQRPDBaseVM;
    using TRQRPDSignInVM::TRQRPDSignInVM;
};
