// Screen 12, the PIN screen: creates a wallet PIN (typed, validated, then
// confirmed) or takes the existing one to authorise a checkout, on the
// PIN pad, with the typed digits shown as dots in the passcode row. It does
// no server work: the completion of its view model receives the PIN or the
// user's other choice (use password, reset PIN, the biometric key), and the
// opening flow reports a server failure back through the error handler the
// screen installs in the view model (see TRQRPDPinOperationVM.h).
//
// The scene (fromStoryboardScene(), storyboard "TRQRPDPinOperation",
// identifier "TRQRPDPinOperationVC") lays the screen out, connects the
// outlets and the buttons' actions, gives the passcode row its number of
// boxes (kTRQRPDPinOperationPinLength) and only then makes the screen its
// delegate, so the row never reports its empty passcode to the screen; an
// empty report is ignored all the same.
//
// While shown (from viewWillAppear) the screen follows the biometry type
// that kTRQRPDBiomatricStatusChangedNotification carries; viewWillDisappear
// and the screen's release stop every notification it observes, the
// keyboard's included.
//
// A locked pad (error kind 4) stays locked for the life of the screen: it
// takes no touch, and the passcode row resigns and ignores typed text.
//
// Neither the PIN nor its first entry is ever logged.
//
// Thread safety: main thread only; the installed error handler may be
// called on any queue and hops to the main queue, holding the screen
// weakly (a screen gone by then is left alone).
#pragma once

#include <any>
#include <memory>
#include <optional>
#include <string>

#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDAbstractVC.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDPasscodeViewDelegate.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDPinPadViewDelegate.h"
#include "TRQMerchant/RPD/UserInterface/PinOperation/TRQRPDPinOperationVM.h"
#include "platform/foundation/NotificationCenter.h"

class TRQRPDButton;
class TRQRPDPasscodeView;
class TRQRPDPinPadView;
namespace platform::ui {
class Label;
class View;
}  // namespace platform::ui

class TRQRPDPinOperationVC : public TRQRPDAbstractVC,
                             public TRQRPDPinPadViewDelegate,
                             public TRQRPDPasscodeViewDelegate {
public:
    // The storyboard scene's screen, its view built when it loads.
    static std::shared_ptr<TRQRPDPinOperationVC> fromStoryboardScene();

    // REQUIRES: made by std::make_shared, on the main thread. Without the
    // scene's view loader the view is empty and has no outlets.
    TRQRPDPinOperationVC() = default;
    ~TRQRPDPinOperationVC() override;

    // A std::shared_ptr<TRQRPDPinOperationVM> (or the base view model
    // holding one).
    bool setScreenParameter(const std::any& params) override;
    // The view model's flag; false (a new view model's) before there is one.
    bool keepInNavigationStack() const override;

    // --- Lifecycle and set-up
    // The base's, a create view model without completion when none was
    // given, then setupUIConfiguration().
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void setupUIConfiguration() override;
    void populateLocalizedStaticContents() override;
    void enableAccessibility() override;

    // --- The pad and the passcode row
    void pinPadView(TRQRPDPinPadView& pad, const std::string& key) override;
    void pinPadViewDidPressedDeleteKey(TRQRPDPinPadView& pad) override;
    void pinPadViewDidPressedBiomatricKey(TRQRPDPinPadView& pad) override;
    void passcodeView(TRQRPDPasscodeView& view, const std::string& passcode) override;

    // --- Buttons
    void btnResetPinPressed();
    void btnUserPasswordPressed();
    // Back to the first step from the confirm step; otherwise back to the
    // root express screen.
    void backButtonPressed();

    // --- Steps
    void setupCreatePin();
    void setupConfirmPin();
    // The passcode row is cleared and hidden; the error label shows
    // `message`.
    void showError(const std::string& message);
    void hideError();
    // Installs the error handler in the view model.
    void handlePinErrorBlock();
    void biomatricStatusChanged(const platform::Notification& notification);

    bool isConfirmingPin() const { return isConfirmingPin_; }
    bool isPinPadLocked() const { return pinPadLocked_; }

    const std::shared_ptr<TRQRPDPinOperationVM>& viewModel() const { return viewModel_; }
    void setViewModel(std::shared_ptr<TRQRPDPinOperationVM> viewModel) { viewModel_ = std::move(viewModel); }

    // --- Outlets (not owned)
    std::shared_ptr<platform::ui::Label> lblTitle() const { return lblTitle_.lock(); }
    void setLblTitle(const std::shared_ptr<platform::ui::Label>& label) { lblTitle_ = label; }
    std::shared_ptr<TRQRPDPasscodeView> passcodeView() const { return passcodeView_.lock(); }
    void setPasscodeView(const std::shared_ptr<TRQRPDPasscodeView>& view) { passcodeView_ = view; }
    std::shared_ptr<platform::ui::Label> lblError() const { return lblError_.lock(); }
    void setLblError(const std::shared_ptr<platform::ui::Label>& label) { lblError_ = label; }
    std::shared_ptr<platform::ui::View> viewRPUPParent() const { return viewRPUPParent_.lock(); }
    void setViewRPUPParent(const std::shared_ptr<platform::ui::View>& view) { viewRPUPParent_ = view; }
    std::shared_ptr<TRQRPDButton> btnUsePassword() const { return btnUsePassword_.lock(); }
    void setBtnUsePassword(const std::shared_ptr<TRQRPDButton>& button) { btnUsePassword_ = button; }
    std::shared_ptr<TRQRPDButton> btnResetPin() const { return btnResetPin_.lock(); }
    void setBtnResetPin(const std::shared_ptr<TRQRPDButton>& button) { btnResetPin_ = button; }
    std::shared_ptr<TRQRPDPinPadView> pinPadView() const { return pinPadView_.lock(); }
    void setPinPadView(const std::shared_ptr<TRQRPDPinPadView>& view) { pinPadView_ = view; }

private:
    bool isEnterMode() const;
    void complete(const std::optional<std::string>& pin, TRQRPDPinOperationAction action);
    // What the error handler does on the main queue.
    void applyPinError(const std::string& message, TRQRPDPinErrorKind kind);
    void lockPinPad();
    void clearPasscode();
    void stopObservingBiometricStatus();

    std::shared_ptr<TRQRPDPinOperationVM> viewModel_;
    std::string passcode_;  // the first entry of a PIN being created
    bool isConfirmingPin_ = false;
    bool pinPadLocked_ = false;
    platform::NotificationCenter::ObserverToken biometricObserver_;

    std::weak_ptr<platform::ui::Label> lblTitle_;
    std::weak_ptr<TRQRPDPasscodeView> passcodeView_;
    std::weak_ptr<platform::ui::Label> lblError_;
    std::weak_ptr<platform::ui::View> viewRPUPParent_;
    std::weak_ptr<TRQRPDButton> btnUsePassword_;
    std::weak_ptr<TRQRPDButton> btnResetPin_;
    std::weak_ptr<TRQRPDPinPadView> pinPadView_;
};
