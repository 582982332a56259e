// The PIN screen's view model: whether a PIN is created (typed, validated,
// confirmed) or the existing one entered, the opening flow's completion,
// the error handler the screen installs for that flow, and the screen's
// texts (loaded once, at creation).
//
// The screen does no server work. The flow that opens it (screen 12, this
// view model as parameter) passes a completion and receives through it the
// PIN, or the user's other choice; it calls the server and reports a
// failure back through pinOperationErrorHandler(), from any queue (the
// handler hops to the main queue itself).
//
// A PIN is a secret: nothing here logs it.
//
// Thread safety: made and configured on the main queue. The completion and
// the error handler sit behind guarded values: any queue may read or
// replace them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDBaseVM.h"
#include "platform/foundation/Guarded.h"

// What the screen does with a PIN.
enum class TRQRPDPinOperationType : std::int64_t {
    create = 0,  // type, validate, confirm
    enter = 1,
};

// What the completion reports, with the PIN for pinEntered and none for the
// others.
enum class TRQRPDPinOperationAction : std::int64_t {
    pinEntered = 0,
    usePassword = 1,
    resetPin = 2,
    biometricKey = 3,
};

// What the error handler does with its message. Any other value (callers
// use clearPin) clears the typed PIN and shows nothing.
enum class TRQRPDPinErrorKind : std::int64_t {
    clearPin = 1,
    restartPinCreation = 2,  // back to the first step of creation; no message
    showMessage = 3,
    showMessageAndLockPad = 4,  // the pad stays locked for the life of the screen
};

class TRQRPDPinOperationVM : public TRQRPDBaseVM {
public:
    // (PIN or none, action). Called on the main queue.
    using Completion = std::function<void(const std::optional<std::string>& pin, TRQRPDPinOperationAction action)>;
    // (message, kind). May be called on any queue.
    using ErrorHandler = std::function<void(const std::string& message, TRQRPDPinErrorKind kind)>;

    // The designated factory: base set-up, then the type and the completion
    // (which may be null) are kept, keepInNavigationStack is false, and the
    // texts are loaded.
    static std::shared_ptr<TRQRPDPinOperationVM> initWithPinOperationType(TRQRPDPinOperationType type,
                                                                          Completion completionHandler);
    // Throws platform::InternalException "Internal Exception": a PIN view
    // model needs its type and completion.
    static std::shared_ptr<TRQRPDPinOperationVM> init();

    // TRQRPDFieldValidation::isValidPin: a PIN with two equal neighbouring
    // digits, or with every digit one above the one before, is refused with
    // its message.
    bool isValidPin(const std::optional<std::string>& pin, std::optional<std::string>& validationErrMessage) const;

    TRQRPDPinOperationType pinOperationType() const { return pinOperationType_; }
    void setPinOperationType(TRQRPDPinOperationType type) { pinOperationType_ = type; }

    Completion pinOperationCompletion() const { return pinOperationCompletion_.get(); }
    void setPinOperationCompletion(Completion completion) { pinOperationCompletion_.set(std::move(completion)); }

    // Installed by the screen when it is set up; null before.
    ErrorHandler pinOperationErrorHandler() const { return pinOperationErrorHandler_.get(); }
    void setPinOperationErrorHandler(ErrorHandler handler) { pinOperationErrorHandler_.set(std::move(handler)); }

    // Whether the screen stays in the stack under the next pushed screen;
    // false unless the opening flow says otherwise.
    bool keepInNavigationStack() const { return keepInNavigationStack_; }
    void setKeepInNavigationStack(bool keep) { keepInNavigationStack_ = keep; }

    // The biometric key shown on the pad: 0 none, 1 fingerprint, 2 face.
    unsigned biometricsType() const { return biometricsType_; }
    void setBiometricsType(unsigned type) { biometricsType_ = type; }

    // --- Texts
    // "trq_rpd_pin_setup_title" when creating, "trq_rpd_pin_enter_title"
    // otherwise.
    const std::string& navigationTitleText() const { return navigationTitleText_; }
    void setNavigationTitleText(std::string text) { navigationTitleText_ = std::move(text); }
    const std::string& btnUsePasswordText() const { return btnUsePasswordText_; }
    void setBtnUsePasswordText(std::string text) { btnUsePasswordText_ = std::move(text); }
    const std::string& btnResetPinText() const { return btnResetPinText_; }
    void setBtnResetPinText(std::string text) { btnResetPinText_ = std::move(text); }
    const std::string& createPinText() const { return createPinText_; }
    void setCreatePinText(std::string text) { createPinText_ = std::move(text); }
    const std::string& confirmPinText() const { return confirmPinText_; }
    void setConfirmPinText(std::string text) { confirmPinText_ = std::move(text); }
    const std::string& enterPinText() const { return enterPinText_; }
    void setEnterPinText(std::string text) { enterPinText_ = std::move(text); }

protected:
    friend class TRQRPDBaseVM;
    TRQRPDPinOperationVM(TRQRPDPinOperationType type, Completion completionHandler);

    // Loads the texts.
    void performDefaultInitialization() override;

private:
    TRQRPDPinOperationType pinOperationType_;
    platform::Guarded<Completion> pinOperationCompletion_;
    platform::Guarded<ErrorHandler> pinOperationErrorHandler_;
    bool keepInNavigationStack_ = false;
    unsigned biometricsType_ = 0;
    std::string navigationTitleText_;
    std::string btnUsePasswordText_;
    std::string btnResetPinText_;
    std::string createPinText_;
    std::string confirmPinText_;
    std::string enterPinText_;
};
