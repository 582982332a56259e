/*
 * Runs one verification and turns its result code into the error the caller sees. Reports of the
 * handler arrive in handleVerificationResult() and the user's going back in performBackAction();
 * both end in deliver(), which sets finished_, and that flag turns away whatever comes second.
 * started_ is never cleared, so a repeated start cannot replace a running handler.
 */
#include "TRQMerchant/RPD/UserInterface/ThreeDS/TRQRPD3DSVerificationVM.h"

#include "TRQMerchant/RPD/UserInterface/ThreeDS/TRQRPD3DSConstants.h"
#include "TRQMerchant/RPD/UserInterface/ThreeDS/TRQRPD3DSVerificationHandler.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQConstants.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "platform/foundation/InternalException.h"

TRQRPD3DSVerificationVM::TRQRPD3DSVerificationVM(std::optional<std::string> checkout3DSUrl, TRQRPD3DSFlowType flowType,
                                                 Handle3DSResult handle3DSResult)
    : checkout3DSUrl_(std::move(checkout3DSUrl)),
      flowType3DS_(flowType),
      handle3DSResult_(std::move(handle3DSResult)) {}

std::shared_ptr<TRQRPD3DSVerificationVM> TRQRPD3DSVerificationVM::initWithCheckout3DSUrl(
    std::optional<std::string> checkout3DSUrl, TRQRPD3DSFlowType flowType, Handle3DSResult handle3DSResult) {
    return make<TRQRPD3DSVerificationVM>(std::move(checkout3DSUrl), flowType, std::move(handle3DSResult));
}

std::shared_ptr<TRQRPD3DSVerificationVM> TRQRPD3DSVerificationVM::init() {
    throw platform::InternalException("Internal Exception",
                                      "Use initWithCheckout3DSUrl:with3DSFlowType:handle3DSResult: instead of init");
}

void TRQRPD3DSVerificationVM::performDefaultInitialization() {
    navigationTitleText_ = TRQUtils::localizedStringForKey(kTRQRPD3DSVerificationTitleKey);
}

void TRQRPD3DSVerificationVM::initiate3DSWithContainer(const std::shared_ptr<platform::ui::View>& container) {
    if (started_ || finished_) {
        return;
    }
    started_ = true;
    obj3DSVerificationHandler_ =
        TRQRPD3DSVerificationHandler::initWithContainer(container, flowType3DS_, checkout3DSUrl_);
    // The view model owns the handler and the handler keeps this callback, so a strong capture
    // would form a cycle. A report that runs after the view model is gone finds nothing to lock
    // and is dropped.
    std::weak_ptr<TRQRPD3DSVerificationVM> weakSelf =
        std::static_pointer_cast<TRQRPD3DSVerificationVM>(shared_from_this());
    obj3DSVerificationHandler_->perform3DSVerification([weakSelf](const std::shared_ptr<TRQRPD3DSResult>& result) {
        if (const auto self = weakSelf.lock()) {
            self->handleVerificationResult(result);
        }
    });
}

void TRQRPD3DSVerificationVM::handleVerificationResult(const std::shared_ptr<TRQRPD3DSResult>& result) {
    // A report can already be scheduled when the user goes back; finished_ is true by the time it
    // runs, and it ends here.
    if (!handle3DSResult_ || finished_) {
        return;
    }
    switch (result->trqRPD3DSResult) {
        case TRQRPD3DSResultCode::success:
            result->error.reset();
            break;
        case TRQRPD3DSResultCode::failure:
            result->error =
                TRQUtils::errorObjectWithDomain(TRQMerchantErrorDomain, TRQErrorCode::MandatoryValueMissing,
                                                TRQUtils::localizedStringForKey(kTRQRPD3DSVerificationErrorKey));
            break;
        // Every code other than success and failure ends here, so a result without an error can
        // only mean success. The error code is the same as for failure and only the text differs.
        default:
            result->error =
                TRQUtils::errorObjectWithDomain(TRQMerchantErrorDomain, TRQErrorCode::MandatoryValueMissing,
                                                TRQUtils::localizedStringForKey(kTRQRPD3DSCommunicationFailureKey));
            break;
    }
    deliver(result);
}

void TRQRPD3DSVerificationVM::performBackAction() {
    if (finished_) {
        return;
    }
    // Going back makes its own result, so it also works before the verification has started;
    // finished_ then keeps a later initiate3DSWithContainer() from starting one.
    auto result = TRQRPD3DSResult::initWith3DSFlowType(flowType3DS_);
    result->error = TRQUtils::errorObjectWithDomain(TRQMerchantErrorDomain, TRQErrorCode::ThreeDSBackAction, "");
    deliver(result);
}

void TRQRPD3DSVerificationVM::deliver(const std::shared_ptr<TRQRPD3DSResult>& result) {
    // Set before the callback runs, so a back action or report that the callback sets off is
    // ignored.
    finished_ = true;
    // Dropping the watcher leaves the web view without a delegate, so later
    // pages are not examined.
    obj3DSVerificationHandler_.reset();
    // The copy keeps the function alive while it runs, even if it sets another callback or
    // releases this view model; no member is touched afterwards.
    if (const auto callback = handle3DSResult_) {
        callback(result);
    }
}
