#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInVM.h"

#include "TRQMerchant/RPD/Model/TRQRPDUserDetail.h"

TRQRPDSignInVM::TRQRPDSignInVM(TRQRPDSignInFlowType signInFlowType, std::shared_ptr<TRQRPDUserDetail> userDetails,
                               bool shouldCreatePin)
    : signInFlowType_(signInFlowType),
      userDetails_(userDetails ? std::move(userDetails) : std::make_shared<TRQRPDUserDetail>()),
      shouldCreatePin_(shouldCreatePin) {}

std::shared_ptr<TRQRPDSignInVM> TRQRPDSignInVM::init() {
    return initWithSignInFlowType(TRQRPDSignInFlowType::newSignIn, nullptr, false);
}

std::shared_ptr<TRQRPDSignInVM> TRQRPDSignInVM::initWithSignInFlowType(TRQRPDSignInFlowType signInFlowType,
                                                                       std::shared_ptr<TRQRPDUserDetail> userDetails,
                                                                       bool shouldCreatePin) {
    return make<TRQRPDSignInVM>(signInFlowType, std::move(userDetails), shouldCreatePin);
}
