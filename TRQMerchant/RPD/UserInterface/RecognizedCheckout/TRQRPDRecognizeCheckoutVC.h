// Screen 6, the returning user's payment confirmation: a heading, the
// remembered wallet's cards in the embedded card selector (with its
// add-card row) and, under it, either only the confirm button (biometric or
// PIN confirmation) or the password field with its authentication button,
// the forgot-password link and, when express checkout is enabled, the
// express-pairing switch. The flow coordinator makes it the root of a new
// navigation stack with its TRQRPDRecognizeCheckoutVM (usually the feature
// subclass); the PIN, sign-in, passcode, legal and 3-D Secure screens are
// pushed above it and return to it.
//
// The confirmation falls through biometric, PIN and password, each step a
// new hop to the main queue. Every outcome of the view model becomes an
// alert or a screen change: card failures refresh the card list, a PIN
// failure is shown on the PIN screen where it belongs, the legal prompt
// leads to the acceptance and the token checkout, and a failed token
// checkout shows "CARD_EXPIRED" under the expired-card title,
// "SECURE_TOKEN_USAGE_EXCEED" and "INVALID_SECURE_TOKEN" in an alert whose
// OK returns to the first express screen, "WALLET_NOT_FOUND" in one whose
// OK signs out, anything else the error's message.
//
// Confirm and the authentication button are ignored (logged) while a
// checkout runs: two taps must not send two checkouts.
//
// Thread-safety: main thread only. Callbacks given to the view model and
// to the card selector hold the screen weakly.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDAbstractVC.h"
#include "TRQMerchant/RPD/UserInterface/RecognizedCheckout/TRQRPDLocalAuthType.h"
#include "TRVCore/ServiceInfrastructure/Models/TRVServiceError.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/TextField.h"

class TRQRPDBaseVM;
class TRQRPDButton;
class TRQRPDCardSelectorVC;
class TRQRPDInputFieldView;
class TRQRPDRecognizeCheckoutVM;
enum class TRQRPDPinErrorKind : std::int64_t;
namespace platform::ui {
class Button;
class Label;
class Switch;
class View;
}  // namespace platform::ui

class TRQRPDRecognizeCheckoutVC : public TRQRPDAbstractVC, public platform::ui::TextFieldDelegate {
public:
    // The scene of storyboard "TRQRPDRecognizedCheckout": the card list
    // (embed segue "CardList") with the heading as its header and the
    // password section as its footer, and the confirm button under it.
    static std::shared_ptr<TRQRPDRecognizeCheckoutVC> instantiate();

    ~TRQRPDRecognizeCheckoutVC() override;

    // A TRQRPDRecognizeCheckoutVM or its feature subclass.
    bool setScreenParameter(const std::any& params) override;
    const std::shared_ptr<TRQRPDRecognizeCheckoutVM>& viewModel() const { return viewModel_; }
    void setViewModel(std::shared_ptr<TRQRPDRecognizeCheckoutVM> viewModel) { viewModel_ = std::move(viewModel); }
    const std::shared_ptr<TRQRPDCardSelectorVC>& cardSelectorVC() const { return cardSelectorVC_; }
    TRQRPDLocalAuthType localAuthType() const { return localAuthType_; }
    bool isCardValidated() const { return isCardValidated_; }

    // --- Screen hooks
    void prepareForSegue(const platform::ui::StoryboardSegue& segue, const std::shared_ptr<void>& sender) override;
    // The base's, isCardValidated false, a view model when none was given,
    // setupUIConfiguration(), and the foreground observer.
    void viewDidLoad() override;
    // The card list, the card check, a 3-D Secure failure, the password
    // field's touches.
    void viewWillAppear(bool animated) override;
    void setupUIConfiguration() override;
    void populateLocalizedStaticContents() override;
    void enableAccessibility() override;
    // A tap on the view ends editing without cancelling its touches.
    void addTapGestureToDissmissKeyboard();

    // --- Text-field delegate
    bool textFieldShouldBeginEditing(platform::ui::TextField& field) override;
    void textFieldDidEndEditing(platform::ui::TextField& field) override;
    bool textFieldShouldReturn(platform::ui::TextField& field) override;
    // Confirm follows the typed password at once.
    bool shouldChangeCharactersInRange(platform::ui::TextField& field, platform::Range range,
                                       const std::string& text) override;

    // --- Actions
    void btnConfirmClicked();
    void btnForgotPasswordClicked();
    void clickOnBackButton();
    void performConfirmWithFingerprint();
    void applicationWillEnterForeground();

    // --- Outlets (not owned, except the header and footer views and the
    // authentication button)
    std::shared_ptr<TRQRPDButton> btnConfirm() const { return btnConfirm_.lock(); }
    std::shared_ptr<TRQRPDInputFieldView> inputFieldPassword() const { return inputFieldPassword_.lock(); }
    std::shared_ptr<TRQRPDButton> btnForgotPassword() const { return btnForgotPassword_.lock(); }
    std::shared_ptr<platform::ui::Label> selectPaymentTitle() const { return selectPaymentTitle_.lock(); }
    std::shared_ptr<platform::ui::Label> selectPaymentDescription() const { return selectPaymentDescription_.lock(); }
    std::shared_ptr<platform::ui::Switch> switchExpressOption() const { return switchExpressOption_.lock(); }
    std::shared_ptr<platform::ui::Label> expressCheckoutTitle() const { return expressCheckoutTitle_.lock(); }
    std::shared_ptr<platform::ui::Label> expressCheckoutDescription() const {
        return expressCheckoutDescription_.lock();
    }
    std::shared_ptr<platform::ui::View> expressCheckoutSection() const { return expressCheckoutSection_.lock(); }
    const std::shared_ptr<platform::ui::View>& selectorHeaderView() const { return selectorHeaderView_; }
    const std::shared_ptr<platform::ui::View>& selectorFooterView() const { return selectorFooterView_; }
    const std::shared_ptr<platform::ui::Button>& authenticationButton() const { return authenticationButton_; }

private:
    std::shared_ptr<platform::ui::View> buildView();
    std::weak_ptr<TRQRPDRecognizeCheckoutVC> weakSelf();
    // Runs `step` on the screen later on the main queue, while it lives.
    void onMain(void (TRQRPDRecognizeCheckoutVC::*step)());

    void setupUIForFallback();
    void setupUIForLocalAuthenticationType(TRQRPDLocalAuthType type);
    void applyLocalAuthenticationType(TRQRPDLocalAuthType type);
    void setupAuthenticationButton();
    void setAuthenticationIcon();
    void cardSelectorCustomization();
    void updateUIForCardSelector();
    void validateCards();
    bool validateInputFields();
    // Whether the selector's accepted list holds its selected card.
    bool isSelectedCardAccepted() const;
    void setupUIForFingerprint();
    void resetTextForAllInputField();
    void resetErrorTextForAllInputField();
    void show3DSVerificationAlert();
    void setConfirmEnabled(bool enabled);
    void setFooterHidden(bool hidden);
    std::string passwordText() const;
    // Adds a card: the PIN screen to sign in, or the password sign-in.
    void startAddingCard(bool resetInput);
    void addCardFromCardList();

    void handlePinFailureBlock();
    void handlePinFailure(const TRVServiceError& error);
    void perfromBiometricsAuthentication();
    void performBiometricCheckoutWithTokenRenewal(const std::string& token);
    void reportIntenalBiometricFailure(std::function<void()> fallback);
    void performBiometricsEnrollmentAndDoCheckout(std::optional<std::string> password, std::optional<std::string> pin);
    void performSignInWithPinAuthenticationWithCheckout(bool isCheckout);
    void performPasswordCheckoutWithPublicKey(std::optional<std::string> publicKey,
                                              std::optional<std::string> longLivedToken,
                                              std::optional<std::string> password, std::optional<std::string> pin);
    void handleCheckoutFailure(const std::optional<std::string>& message, const std::optional<std::string>& code);
    void performTokenCheckout();
    void handleTokenCheckoutFailure(const std::optional<TRVServiceError>& error);
    void showLegalContentAlert(bool isAddCard);
    void updateTnC(bool isAddCard);
    void forceUserToReenrollTheBiometricInSubsequentCheckout();
    void showAlertForInavlidSecureToken(const std::string& message);
    void showAlertForAccountDeleted(const std::string& message);
    // An error alert whose OK runs `action` of the view model (held weakly).
    void showAlertWithViewModelAction(const std::string& message, void (TRQRPDBaseVM::*action)());
    // The PIN screen's error handler, when a PIN screen was opened and
    // installed it.
    void reportToPinScreen(const std::string& message, TRQRPDPinErrorKind kind) const;
    void setPinScreenKeptInStack(bool keep) const;
    // False (logged) while a checkout runs.
    bool mayStartConfirmation(const char* action) const;

    std::shared_ptr<TRQRPDRecognizeCheckoutVM> viewModel_;
    std::shared_ptr<TRQRPDCardSelectorVC> cardSelectorVC_;
    TRQRPDLocalAuthType localAuthType_ = TRQRPDLocalAuthType::biometric;
    bool isCardValidated_ = false;
    platform::NotificationCenter::ObserverToken foregroundObserver_;

    std::weak_ptr<platform::ui::View> cardListContainer_;
    std::weak_ptr<TRQRPDButton> btnConfirm_;
    std::weak_ptr<TRQRPDInputFieldView> inputFieldPassword_;
    std::weak_ptr<TRQRPDButton> btnForgotPassword_;
    std::weak_ptr<platform::ui::Label> selectPaymentTitle_;
    std::weak_ptr<platform::ui::Label> selectPaymentDescription_;
    std::weak_ptr<platform::ui::Switch> switchExpressOption_;
    std::weak_ptr<platform::ui::Label> expressCheckoutTitle_;
    std::weak_ptr<platform::ui::Label> expressCheckoutDescription_;
    std::weak_ptr<platform::ui::View> expressCheckoutSection_;
    std::shared_ptr<platform::ui::View> selectorHeaderView_;
    std::shared_ptr<platform::ui::View> selectorFooterView_;
    std::shared_ptr<platform::ui::Button> authenticationButton_;
};
