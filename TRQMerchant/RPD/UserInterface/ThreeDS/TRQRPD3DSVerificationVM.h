// The view model of the 3-D Secure screen (screen 10): it runs one
// verification of a step-up URL in the screen's container and hands its
// outcome to the caller's callback, on the main queue:
//  - no error: verified (flow types 1 to 3 may carry the wallet's ids);
//  - error 10000 of TRQMerchantErrorDomain: failed (the text of
//    "trq_rpd_3DS_verification_error") or did not complete (the text of
//    "sdk_err_communication_failure"), a step-up URL that is absent or not
//    https included, reported without loading anything;
//  - error 10003 with an empty description: the user went back.
// At most one result is delivered: back and reports that come after it are
// ignored. The screen never closes itself; the callback removes or
// replaces it.
//
// Thread-safety: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDBaseVM.h"
#include "TRQMerchant/RPD/UserInterface/ThreeDS/TRQRPD3DSResult.h"

class TRQRPD3DSVerificationHandler;
namespace platform::ui {
class View;
}

class TRQRPD3DSVerificationVM : public TRQRPDBaseVM {
public:
    using Handle3DSResult = std::function<void(const std::shared_ptr<TRQRPD3DSResult>& result)>;

    // The only factory: the step-up URL, the flow type and the callback.
    static std::shared_ptr<TRQRPD3DSVerificationVM> initWithCheckout3DSUrl(std::optional<std::string> checkout3DSUrl,
                                                                           TRQRPD3DSFlowType flowType,
                                                                           Handle3DSResult handle3DSResult);
    // Not allowed: throws platform::InternalException "Internal Exception".
    [[noreturn]] static std::shared_ptr<TRQRPD3DSVerificationVM> init();

    const std::optional<std::string>& checkout3DSUrl() const { return checkout3DSUrl_; }
    TRQRPD3DSFlowType flowType3DS() const { return flowType3DS_; }
    const Handle3DSResult& handle3DSResult() const { return handle3DSResult_; }
    void setHandle3DSResult(Handle3DSResult callback) { handle3DSResult_ = std::move(callback); }
    const std::string& navigationTitleText() const { return navigationTitleText_; }
    // The watcher while the verification runs; null before and after.
    const std::shared_ptr<TRQRPD3DSVerificationHandler>& obj3DSVerificationHandler() const {
        return obj3DSVerificationHandler_;
    }
    // Whether the result has been delivered.
    bool isFinished() const { return finished_; }

    // Starts the verification in `container`; once only.
    void initiate3DSWithContainer(const std::shared_ptr<platform::ui::View>& container);
    // The user went back: the 10003 result. Pops nothing.
    void performBackAction() override;

protected:
    friend class TRQRPDBaseVM;
    TRQRPD3DSVerificationVM(std::optional<std::string> checkout3DSUrl, TRQRPD3DSFlowType flowType,
                            Handle3DSResult handle3DSResult);
    // Looks the title up.
    void performDefaultInitialization() override;

private:
    void handleVerificationResult(const std::shared_ptr<TRQRPD3DSResult>& result);
    void deliver(const std::shared_ptr<TRQRPD3DSResult>& result);

    std::optional<std::string> checkout3DSUrl_;
    TRQRPD3DSFlowType flowType3DS_;
    Handle3DSResult handle3DSResult_;
    std::string navigationTitleText_;
    std::shared_ptr<TRQRPD3DSVerificationHandler> obj3DSVerificationHandler_;
    bool started_ = false;
    bool finished_ = false;
};
