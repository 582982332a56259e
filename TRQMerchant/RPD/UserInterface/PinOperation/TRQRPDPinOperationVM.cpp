/*
 * Builds the PIN view model and checks entered PINs for the screen. The constructor stores the
 * type and completion, and the initialization step then loads the texts, picking the navigation
 * title by that type. The PIN check keeps no state and passes the reason for a refusal back
 * through its out parameter.
 */
#include "TRQMerchant/RPD/UserInterface/PinOperation/TRQRPDPinOperationVM.h"

#include "TRQMerchant/RPD/Validation/TRQRPDFieldValidation.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "platform/foundation/InternalException.h"

std::shared_ptr<TRQRPDPinOperationVM> TRQRPDPinOperationVM::initWithPinOperationType(TRQRPDPinOperationType type,
                                                                                     Completion completionHandler) {
    return make<TRQRPDPinOperationVM>(type, std::move(completionHandler));
}

std::shared_ptr<TRQRPDPinOperationVM> TRQRPDPinOperationVM::init() {
    // Throws instead of returning a model whose type would have to be guessed.
    throw platform::InternalException("Internal Exception",
                                      "Use initWithPinOperationType(type, completionHandler) to make a "
                                      "TRQRPDPinOperationVM");
}

TRQRPDPinOperationVM::TRQRPDPinOperationVM(TRQRPDPinOperationType type, Completion completionHandler)
    : pinOperationType_(type), pinOperationCompletion_(std::move(completionHandler)) {}

void TRQRPDPinOperationVM::performDefaultInitialization() {
    // Reads the type at this moment only: a later setPinOperationType() changes the mode but
    // leaves this title as loaded.
    navigationTitleText_ = TRQUtils::localizedStringForKey(
        pinOperationType_ == TRQRPDPinOperationType::create ? "trq_rpd_pin_setup_title" : "trq_rpd_pin_enter_title");
    btnUsePasswordText_ = TRQUtils::localizedStringForKey("trq_rpd_checkout_use_password");
    btnResetPinText_ = TRQUtils::localizedStringForKey("trq_rpd_pin_reset_pin");
    createPinText_ = TRQUtils::localizedStringForKey("trq_rpd_pin_create_pin");
    confirmPinText_ = TRQUtils::localizedStringForKey("trq_rpd_pin_confirm_pin");
    enterPinText_ = TRQUtils::localizedStringForKey("trq_rpd_pin_enter_pin");
}

bool TRQRPDPinOperationVM::isValidPin(const std::optional<std::string>& pin,
                                      std::optional<std::string>& validationErrMessage) const {
    return TRQRPDFieldValidation::isValidPin(pin, validationErrMessage);
}
