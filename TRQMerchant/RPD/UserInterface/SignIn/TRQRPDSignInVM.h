// The sign-in screen's view model: which sign-in the user is in, the user's
// details as far as they are known, whether a PIN is to be created, and how
// the screen is shown (pushed or as a new root) and whether it stays in the
// express navigation stack when the next screen is pushed.
//
// It is an express view model (TRQRPDBaseVM): the factories construct it and
// then run performDefaultInitialization(), which sets up the screen's
// texts; it does nothing until the sign-in screen fills it in.
//
// Thread safety: main thread only, like the screen it serves.
#pragma once

#include <cstdint>
#include <memory>

#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDBaseVM.h"

class TRQRPDUserDetail;

enum class TRQRPDSignInFlowType : std::int64_t {
    newSignIn = 0,
    signInToAddCard = 1,
    returningUserWithoutPin = 2,
};

class TRQRPDSignInVM : public TRQRPDBaseVM {
public:
    // A new sign-in with a new, empty user detail and no PIN creation.
    static std::shared_ptr<TRQRPDSignInVM> init();
    // The designated factory: `userDetails`, or a new empty detail when
    // nothing is given.
    static std::shared_ptr<TRQRPDSignInVM> initWithSignInFlowType(TRQRPDSignInFlowType signInFlowType,
                                                                  std::shared_ptr<TRQRPDUserDetail> userDetails,
                                                                  bool shouldCreatePin);

    TRQRPDSignInFlowType signInFlowType() const { return signInFlowType_; }
    // Never null.
    const std::shared_ptr<TRQRPDUserDetail>& userDetails() const { return userDetails_; }
    bool shouldCreatePin() const { return shouldCreatePin_; }

    bool keepInNavigationStack() const { return keepInNavigationStack_; }
    void setKeepInNavigationStack(bool keep) { keepInNavigationStack_ = keep; }
    // False: the sign-in screen becomes the root of a new navigation stack.
    bool isPushInNavigationController() const { return isPushInNavigationController_; }
    void setIsPushInNavigationController(bool push) { isPushInNavigationController_ = push; }
    // True when the user chose to pay with another wallet.
    bool lookingForAdditionalWallet() const { return lookingForAdditionalWallet_; }
    void setLookingForAdditionalWallet(bool looking) { lookingForAdditionalWallet_ = looking; }

protected:
    friend class TRQRPDBaseVM;
    TRQRPDSignInVM(TRQRPDSignInFlowType signInFlowType, std::shared_ptr<TRQRPDUserDetail> userDetails,
                   bool shouldCreatePin);

private:
    TRQRPDSignInFlowType signInFlowType_;
    std::shared_ptr<TRQRPDUserDetail> userDetails_;
    bool shouldCreatePin_;
    bool keepInNavigationStack_ = true;
    bool isPushInNavigationController_ = false;
    bool lookingForAdditionalWallet_ = false;
};
