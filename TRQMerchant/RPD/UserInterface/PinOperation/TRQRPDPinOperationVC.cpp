/*
 * Drives PIN entry as a small two-step state machine fed by the pad. Pad keys go into the passcode
 * row, and the row hands a full entry back through its delegate call. In enter mode that entry
 * goes straight to the view model's completion; in create mode a valid first entry is kept in
 * passcode_ and must be typed again before it is reported. Failures come back through the error
 * handler installed during set-up and are applied on the main queue. isConfirmingPin_ selects the
 * step, and pinPadLocked_ stops pad input once set.
 */
#include "TRQMerchant/RPD/UserInterface/PinOperation/TRQRPDPinOperationVC.h"

#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDFlowCoordinator.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDButton.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDPasscodeView.h"
#include "TRQMerchant/RPD/UserInterface/CustomComponent/TRQRPDPinPadView.h"
#include "TRQMerchant/RPD/UserInterface/PinOperation/TRQRPDPinOperationConstants.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtilitiesConstants.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SystemSound.h"

namespace ui = platform::ui;

namespace {

constexpr const char* kMismatchKey = "trq_rpd_pin_error_missmatch";

// Falls back to the system font of the same size when no font of that name can be had, so a label
// gets a font either way.
ui::Font sceneFont(const char* name, double size) {
    return ui::Font::named(name, size).value_or(ui::Font::systemFont(size));
}

// The biometry type a status notice carries: a whole number, or its
// digits as text; anything else (and a negative number) counts as none.
unsigned biometryTypeOf(const nlohmann::json& userInfo) {
    // at() throws on a missing key, so the object and key tests come first and a notice without a
    // type reads as 0.
    if (!userInfo.is_object() || !userInfo.contains(kTRQRPDBiomatricType)) {
        return 0;
    }
    const auto& value = userInfo.at(kTRQRPDBiomatricType);
    long long type = 0;
    if (value.is_number_integer()) {
        type = value.get<long long>();
    } else if (value.is_number()) {
        // The fraction is dropped: 2.9 becomes 2. A boolean is neither a number nor a string here
        // and keeps the initial 0.
        type = static_cast<long long>(value.get<double>());
    } else if (value.is_string()) {
        // stoll throws on text without leading digits and on values out of range. Both end as 0,
        // so "2" gives 2 while "face" gives 0.
        try {
            type = std::stoll(value.get<std::string>());
        } catch (const std::exception&) {
            type = 0;
        }
    }
    return type < 0 ? 0 : static_cast<unsigned>(type);
}

// The scene's layout: title, passcode row (four boxes) with the error
// label in its place, the two secondary buttons, then the pad at the foot.
std::shared_ptr<ui::View> loadSceneView(ui::ViewController& controller) {
    // Throws std::bad_cast for any other controller class, so this loader fits only this screen.
    auto& screen = dynamic_cast<TRQRPDPinOperationVC&>(controller);
    const auto self = screen.sharedAs<TRQRPDPinOperationVC>();
    const auto bounds = ui::Screen::main().bounds();
    const double width = bounds.width();
    auto root = ui::View::create(bounds);
    root->setBackgroundColor(ui::Color::whiteColor());

    auto title = ui::Label::create({}, {20, 40, width - 40, 30});
    title->setFont(sceneFont(kTRQRPDFontMedium, 20));
    title->setTextAlignment(ui::TextAlignment::Center);
    root->addSubview(title);

    // The row is centred: at a width of 320 it starts at x = (320 - 220) / 2 = 50. The error label
    // below uses the same y and height, which is why showError() and hideError() swap the two
    // instead of showing both.
    auto passcode = TRQRPDPasscodeView::initWithCoder({{(width - 220) / 2, 100, 220, 50}, {}});
    root->addSubview(passcode);
    auto error = ui::Label::create({}, {20, 100, width - 40, 50});
    error->setFont(sceneFont(kTRQRPDFontLight, 14));
    error->setTextColor(ui::Color::redColor());
    error->setTextAlignment(ui::TextAlignment::Center);
    error->setNumberOfLines(2);
    error->setHidden(true);
    root->addSubview(error);

    auto secondary = ui::View::create({20, 170, width - 40, 40});
    // Button frames are relative to the secondary view. At a width of 320 that view is 280 wide,
    // so each button takes 140 and the second starts at x = 140. Hiding the parent hides both at
    // once.
    auto usePassword = TRQRPDButton::create({0, 5, (width - 40) / 2, 30});
    auto resetPin = TRQRPDButton::create({(width - 40) / 2, 5, (width - 40) / 2, 30});
    secondary->addSubview(usePassword);
    secondary->addSubview(resetPin);
    root->addSubview(secondary);
    usePassword->addTarget(self, &TRQRPDPinOperationVC::btnUserPasswordPressed, ui::ControlEvents::TouchUpInside);
    resetPin->addTarget(self, &TRQRPDPinOperationVC::btnResetPinPressed, ui::ControlEvents::TouchUpInside);

    // Measured from the bottom edge: the pad starts 340 above it and is 320 high, which leaves a
    // margin of 20.
    auto pad = TRQRPDPinPadView::initWithCoder({{(width - 300) / 2, bounds.height() - 340, 300, 320}, {}});
    root->addSubview(pad);

    // The screen keeps these outlets as weak pointers, so the views must already be in the tree
    // under root, which owns them once this function returns.
    screen.setLblTitle(title);
    screen.setPasscodeView(passcode);
    screen.setLblError(error);
    screen.setViewRPUPParent(secondary);
    screen.setBtnUsePassword(usePassword);
    screen.setBtnResetPin(resetPin);
    screen.setPinPadView(pad);
    // The boxes first, the delegate after: the row reports its empty
    // passcode as complete while it has no boxes.
    passcode->setNumberOfFields(kTRQRPDPinOperationPinLength);
    passcode->setDelegate(self);
    return root;
}

}  // namespace

// A screen made without this loader has no outlets, which is why the methods below test each
// outlet before using it.
std::shared_ptr<TRQRPDPinOperationVC> TRQRPDPinOperationVC::fromStoryboardScene() {
    auto screen = std::make_shared<TRQRPDPinOperationVC>();
    screen->setViewLoader(loadSceneView);
    return screen;
}

// Covers a screen released without viewWillDisappear(). The observer holds the screen weakly, so
// the registration does not keep it from getting here.
TRQRPDPinOperationVC::~TRQRPDPinOperationVC() { stopObservingBiometricStatus(); }

// Call this before the view loads: the error handler is installed in whichever view model is
// present during set-up, and replacing the model later does not install it again.
bool TRQRPDPinOperationVC::setScreenParameter(const std::any& params) {
    return takeViewModel<TRQRPDPinOperationVM>(params, viewModel_);
}

bool TRQRPDPinOperationVC::keepInNavigationStack() const { return viewModel_ && viewModel_->keepInNavigationStack(); }

// Needs a view model. Any type other than enter is treated as creation.
bool TRQRPDPinOperationVC::isEnterMode() const {
    return viewModel_->pinOperationType() == TRQRPDPinOperationType::enter;
}

// --- Lifecycle and set-up

void TRQRPDPinOperationVC::viewDidLoad() {
    TRQRPDAbstractVC::viewDidLoad();
    // Set-up and the texts read the view model without a null test, so one has to exist from here
    // on. With no completion, the default model leaves the buttons and finished PINs without
    // effect.
    if (!viewModel_) {
        viewModel_ = TRQRPDPinOperationVM::initWithPinOperationType(TRQRPDPinOperationType::create, nullptr);
    }
    setupUIConfiguration();
}

void TRQRPDPinOperationVC::setupUIConfiguration() {
    TRQRPDAbstractVC::setupUIConfiguration();
    // Using a password or resetting the PIN is offered only for an existing PIN, so both choices
    // are hidden while one is created.
    if (const auto parent = viewRPUPParent()) {
        parent->setHidden(!isEnterMode());
    }
    if (const auto button = btnResetPin()) {
        button->setTitleWithUnderline(viewModel_->btnResetPinText(), ui::Color::orangeColor());
    }
    if (const auto button = btnUsePassword()) {
        button->setTitleWithUnderline(viewModel_->btnUsePasswordText(), ui::Color::orangeColor());
    }
    if (const auto pad = pinPadView()) {
        pad->setDelegate(sharedAs<TRQRPDPinOperationVC>());
    }
    setBackButtonWithAction(&TRQRPDPinOperationVC::backButtonPressed);
    setBackBarButtonItem();
    handlePinErrorBlock();
    // This is the starting value only. Later status notices change the pad directly and are not
    // written back to the view model, so running set-up again brings the model's value back.
    if (const auto pad = pinPadView()) {
        pad->setBiometricsType(viewModel_->biometricsType());
    }
}

void TRQRPDPinOperationVC::populateLocalizedStaticContents() {
    if (const auto title = lblTitle()) {
        title->setText(isEnterMode() ? viewModel_->enterPinText() : viewModel_->createPinText());
    }
    navigationItem()->setTitle(viewModel_->navigationTitleText());
    if (const auto button = btnUsePassword()) {
        button->setTitle(viewModel_->btnUsePasswordText(), ui::ControlState::Normal);
    }
    if (const auto button = btnResetPin()) {
        button->setTitle(viewModel_->btnResetPinText(), ui::ControlState::Normal);
    }
}

void TRQRPDPinOperationVC::enableAccessibility() {
    setAccessibilityIdentifiers({
        {lblTitle(), kTRQRPDAccessibilityIDPinOperationTitle},
        {lblError(), kTRQRPDAccessibilityIDPinOperationError},
        {passcodeView(), kTRQRPDAccessibilityIDPinOperationPasscode},
        {btnUsePassword(), kTRQRPDAccessibilityIDPinOperationUsePassword},
        {btnResetPin(), kTRQRPDAccessibilityIDPinOperationResetPIN},
        {pinPadView(), kTRQRPDAccessibilityIDPinOperationPinPad},
    });
}

void TRQRPDPinOperationVC::viewWillAppear(bool animated) {
    TRQRPDAbstractVC::viewWillAppear(animated);
    // Appearing twice without disappearing in between must not register twice: the new token would
    // replace the old one, and the first observer could no longer be removed.
    if (biometricObserver_) {
        return;
    }
    std::weak_ptr<TRQRPDPinOperationVC> weak = sharedAs<TRQRPDPinOperationVC>();
    biometricObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        kTRQRPDBiomatricStatusChangedNotification, nullptr, nullptr,
        [weak](const platform::Notification& notification) {
            // On the main thread the notice is handled before the post returns. Otherwise the
            // queued block takes its own copy of the notification, because the reference may not
            // outlive this call.
            if (platform::RunLoop::isMainThread()) {
                if (const auto screen = weak.lock()) {
                    screen->biomatricStatusChanged(notification);
                }
                return;
            }
            // Posted off the main thread: the pad is changed there.
            platform::dispatchAsyncMain([weak, notification] {
                if (const auto screen = weak.lock()) {
                    screen->biomatricStatusChanged(notification);
                }
            });
        });
}

void TRQRPDPinOperationVC::viewWillDisappear(bool animated) {
    TRQRPDAbstractVC::viewWillDisappear(animated);
    stopObservingBiometricStatus();
    removeKeyboardObserver();
}

void TRQRPDPinOperationVC::stopObservingBiometricStatus() {
    if (biometricObserver_) {
        platform::NotificationCenter::defaultCenter().removeObserver(biometricObserver_);
        // Clearing the token makes a second call harmless and lets viewWillAppear() register
        // again.
        biometricObserver_.reset();
    }
}

void TRQRPDPinOperationVC::biomatricStatusChanged(const platform::Notification& notification) {
    if (const auto pad = pinPadView()) {
        pad->setBiometricsType(biometryTypeOf(notification.userInfo));
    }
}

// --- The pad and the passcode row

void TRQRPDPinOperationVC::pinPadView(TRQRPDPinPadView& /*pad*/, const std::string& key) {
    const auto passcode = passcodeView();
    if (pinPadLocked_ || !passcode) {
        return;
    }
    // A hidden row means an error is showing. The first key after it brings the empty row back and
    // then counts as the first digit, so no keystroke is lost.
    if (passcode->isHidden()) {
        hideError();
    }
    passcode->insertText(key);
}

void TRQRPDPinOperationVC::pinPadViewDidPressedDeleteKey(TRQRPDPinPadView& /*pad*/) {
    if (const auto passcode = passcodeView(); passcode && !pinPadLocked_) {
        passcode->deleteBackward();
    }
}

void TRQRPDPinOperationVC::pinPadViewDidPressedBiomatricKey(TRQRPDPinPadView& /*pad*/) {
    // Reports the choice without a PIN and leaves digits already typed in the row.
    if (!pinPadLocked_) {
        complete(std::nullopt, TRQRPDPinOperationAction::biometricKey);
    }
}

// Example for creation: 1357 passes the check, is stored and the confirm step starts. Typing 1358
// then shows the mismatch error and stays in that step; typing 1357 reports the PIN.
void TRQRPDPinOperationVC::passcodeView(TRQRPDPasscodeView& /*view*/, const std::string& passcode) {
    if (passcode.empty() || !viewModel_) {
        return;  // a row without boxes reports "", which is no PIN
    }
    if (isEnterMode()) {
        complete(passcode, TRQRPDPinOperationAction::pinEntered);
        return;
    }
    if (!isConfirmingPin_) {
        std::optional<std::string> message;
        if (viewModel_->isValidPin(passcode, message)) {
            passcode_ = passcode;
            setupConfirmPin();
        } else {
            // The error goes first because setupCreatePin() does not touch the label, so the
            // reason for the refusal stays visible under the first step's title until the next
            // key.
            showError(message.value_or(""));
            setupCreatePin();
        }
        return;
    }
    // passcode_ is kept on a mismatch, so the user repeats only the confirmation. Going back is
    // the way to choose another PIN.
    if (passcode != passcode_) {
        ui::SystemSound::play(ui::SystemSound::kVibrate);
        showError(TRQUtils::localizedStringForKey(kMismatchKey));
        setupConfirmPin();
        return;
    }
    // Neither the row nor the confirm step is reset here. The opening flow decides what follows,
    // for instance by sending restartPinCreation when the PIN is refused.
    complete(passcode_, TRQRPDPinOperationAction::pinEntered);
}

void TRQRPDPinOperationVC::complete(const std::optional<std::string>& pin, TRQRPDPinOperationAction action) {
    if (!viewModel_) {
        return;
    }
    // The getter returns a copy, so the function being run stays alive even if the completion is
    // replaced during the call. A null completion drops the report.
    if (const auto completion = viewModel_->pinOperationCompletion()) {
        completion(pin, action);
    }
}

// --- Buttons

void TRQRPDPinOperationVC::btnResetPinPressed() { complete(std::nullopt, TRQRPDPinOperationAction::resetPin); }

void TRQRPDPinOperationVC::btnUserPasswordPressed() { complete(std::nullopt, TRQRPDPinOperationAction::usePassword); }

void TRQRPDPinOperationVC::backButtonPressed() {
    // A mismatch message may be covering the row, so it is removed before the first step returns.
    // Leaving the screen from the first step does not call the completion.
    if (isConfirmingPin_) {
        hideError();
        setupCreatePin();
        return;
    }
    if (viewModel_ && viewModel_->flowCoordinator()) {
        viewModel_->flowCoordinator()->popToRootViewController();
    }
}

// --- Steps

void TRQRPDPinOperationVC::clearPasscode() {
    if (const auto passcode = passcodeView()) {
        passcode->setPasscode(std::nullopt);
    }
}

// Leaves the error label and the row's visibility alone, so callers can show a message first and
// then switch steps.
void TRQRPDPinOperationVC::setupCreatePin() {
    isConfirmingPin_ = false;
    clearPasscode();
    if (const auto title = lblTitle()) {
        title->setText(viewModel_->createPinText());
    }
}

void TRQRPDPinOperationVC::setupConfirmPin() {
    isConfirmingPin_ = true;
    clearPasscode();
    if (const auto title = lblTitle()) {
        title->setText(viewModel_->confirmPinText());
    }
}

void TRQRPDPinOperationVC::showError(const std::string& message) {
    if (const auto passcode = passcodeView()) {
        // Emptied as well as hidden, so the digits of the failed entry are gone when the next key
        // shows the row again.
        passcode->setPasscode(std::nullopt);
        passcode->setHidden(true);
    }
    if (const auto error = lblError()) {
        error->setHidden(false);
        error->setText(message);
    }
}

void TRQRPDPinOperationVC::hideError() {
    if (const auto passcode = passcodeView()) {
        passcode->setHidden(false);
    }
    if (const auto error = lblError()) {
        error->setHidden(true);
        error->setText({});
    }
}

void TRQRPDPinOperationVC::handlePinErrorBlock() {
    // The screen owns the view model, which owns this handler; a strong pointer here would close
    // the cycle and neither would be released.
    std::weak_ptr<TRQRPDPinOperationVC> weak = sharedAs<TRQRPDPinOperationVC>();
    viewModel_->setPinOperationErrorHandler([weak](const std::string& message, TRQRPDPinErrorKind kind) {
        // Queued even when called on the main thread. A completion that reports failure at once
        // therefore has its error applied after the passcode callback has returned. The message is
        // captured by value to last until then.
        platform::dispatchAsyncMain([weak, message, kind] {
            if (const auto screen = weak.lock()) {
                screen->applyPinError(message, kind);
            }
        });
    });
}

void TRQRPDPinOperationVC::applyPinError(const std::string& message, TRQRPDPinErrorKind kind) {
    switch (kind) {
        case TRQRPDPinErrorKind::restartPinCreation:
            setupCreatePin();
            break;
        case TRQRPDPinErrorKind::showMessage:
            showError(message);
            break;
        case TRQRPDPinErrorKind::showMessageAndLockPad:
            showError(message);
            lockPinPad();
            break;
        // Only the digits go: the current step and any stored first entry remain, so a clearPin
        // during confirmation leaves the user confirming.
        default:
            clearPasscode();
            break;
    }
}

void TRQRPDPinOperationVC::lockPinPad() {
    // Nothing sets this back to false. The key handlers test it themselves, so they ignore keys
    // even if a call reaches them despite the disabled touch. With keys ignored, no key press can
    // hide the message shown before the lock.
    pinPadLocked_ = true;
    if (const auto pad = pinPadView()) {
        pad->setUserInteractionEnabled(false);
        pad->setAlpha(kTRQRPDPinOperationLockedPadAlpha);
    }
    if (const auto passcode = passcodeView()) {
        passcode->setKeyInputEnabled(false);
    }
}
