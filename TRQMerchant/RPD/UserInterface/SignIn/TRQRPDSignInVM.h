// The sign-in screen's view model: what the user types (an e-mail address or
// a mobile number, and the wallet password) and its validation; the sign-in
// itself (the current legal versions first, then the sealed sign-in call);
// what the reply hands on (secure token, passcode length, the wallet's
// server URLs); whether changed legal terms must be accepted before the
// passcode, and their acceptance; the screen's other actions (forgotten
// password, legal documents, registration, another wallet in the web
// checkout, back) and the reset of the sign-in flow.
//
// The flow type says which sign-in this is: a new one (a new instance id on
// every attempt), a sign-in again to add a card, or a returning user without
// a PIN (both with the express context's instance id).
//
// The typed password lives from a successful validation until the wallet's
// answer to the sign-in, success or failure, which empties it. While a
// sign-in runs, another continue is ignored.
//
// What the passcode screen's view model takes from it: signInFlowType(),
// secureToken(), merchantInstanceId(), passcodeChannelIsEmail(),
// passcodeLength() and shouldCreatePin(). Until that view model, the
// legal-content one and the registration one exist, their screens open
// without one.
//
// Creation: through the static factories (the plain view model or the
// feature subclass), which construct and then run
// performDefaultInitialization(): the screen's texts, the change image and
// the remembered masked user name.
//
// Thread safety: main thread only, like the screen it serves, except
// handleSignInResponse(), which may be called on any thread and does its
// work on the main queue. The wallet's answers arrive on the HTTP client's
// queue and hop to the main queue before they touch anything; they hold the
// view model without owning it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDBaseVM.h"
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInConstants.h"
#include "TRVCore/ServiceInfrastructure/Models/TRVServiceError.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Locale.h"

namespace platform::ui {
class Image;
}
class TRQRPDCountry;
class TRQRPDLegalDocInfo;
class TRQRPDSignInWalletRequest;
class TRQRPDSignInWalletResponse;
class TRQRPDUserDetail;

enum class TRQRPDSignInFlowType : std::int64_t {
    newSignIn = 0,
    signInToAddCard = 1,
    returningUserWithoutPin = 2,
};

class TRQRPDSignInVM : public TRQRPDBaseVM {
public:
    using Message = std::optional<std::string>;
    // Whether the user must accept changed legal terms before the passcode.
    using SignInSuccess = std::function<void(bool legalAcceptanceRequired)>;
    using SignInFailure = std::function<void(const TRVServiceError& error)>;
    using LegalContentCompletion = std::function<void()>;

    // A new sign-in with a new, empty user detail and no PIN creation.
    static std::shared_ptr<TRQRPDSignInVM> init();
    // The designated factory: a copy of `userDetails`, or a new empty detail
    // when nothing is given.
    static std::shared_ptr<TRQRPDSignInVM> initWithSignInFlowType(TRQRPDSignInFlowType signInFlowType,
                                                                  std::shared_ptr<TRQRPDUserDetail> userDetails,
                                                                  bool shouldCreatePin);

    // --- Validation. Each answers the validator's flag and message; a valid
    // text is recorded in userDetail().
    // Valid: the e-mail address replaces any phone.
    bool isValidEmail(const std::optional<std::string>& email, Message& validationErrMessage);
    // With the country's pattern and leading-zero rule. Valid: a phone of the
    // text with the country's ISO code and dial code ("US+1") replaces any
    // e-mail address. Without a country, or a country without a name or a
    // dial code, no number is valid.
    bool isValidPhoneNumber(const std::optional<std::string>& phoneNumber,
                            const std::shared_ptr<TRQRPDCountry>& selectedCountry, Message& validationErrMessage);
    // Any non-empty password; the password becomes the text when valid and
    // empty when not.
    bool isValidPassword(const std::optional<std::string>& password, Message& validationErrMessage);

    // --- Continue
    // Fetches the legal versions for the registered locale (else the
    // merchant's), then signs in. A failed fetch sends nothing and fails
    // with "INTERNAL_FALIURE", type 3, carrying the fetch error's text. The
    // callbacks that are given run on the main queue: success with whether
    // the legal terms must be accepted first (when not, the passcode screen
    // was opened), failure with the wallet's error. A failed second legal
    // fetch calls neither but fetchAEMVersionFailureBlock(). Ignored while an
    // earlier call is still running.
    void performSignIn(SignInSuccess success, SignInFailure failure);
    // Whether a performSignIn() is running.
    bool isSignInInProgress() const { return signInInProgress_; }
    // Posts the current legal versions as accepted, with the last secure
    // token and instance id; the callbacks that are given run on the main
    // queue.
    void performUpdateTnC(std::function<void()> success, std::function<void(const TRVServiceError& error)> failure);

    // --- The screen's other actions
    // Opens the wallet's forgotten-password page in the system browser; a
    // page that is not https is not opened.
    void performForgotPassword();
    // Opens the legal-content screen for the document of `type`.
    void performLegalContentOperation(TRQRPDLegalContentType type, LegalContentCompletion completionHandler);
    // The document address the legal-content screen shows for `type`:
    // urlTermsOfService() for the terms, urlPrivacyPolicy() for the privacy
    // policy, nothing for both.
    std::optional<std::string> legalContentURLForType(TRQRPDLegalContentType type) const;
    // Opens registration (with userDetail()).
    void performNavigateToRegistration();
    // Hands the checkout over to the web checkout to choose another wallet.
    void performWalletSelectionInWeb();
    // A pushed sign-in pops; otherwise the express flow is left (in
    // add-payment-method mode after the merchant's pending completion got
    // error 10013 "Registration not completed").
    void performBackAction() override;

    // --- The steps of the continue sequence
    // Keeps the reply's server URLs, secure token and passcode length, then
    // decides on the legal terms (the server's check, else the client's) and
    // opens the passcode screen when none need accepting. Runs on the main
    // queue (later, when called on another thread).
    void handleSignInResponse(std::shared_ptr<const TRQRPDSignInWalletResponse> response, SignInSuccess handler);
    // Opens the passcode screen (the sign-in screen leaves the stack when it
    // was pushed).
    void showOTPScreen();
    // The sign-in request; a flow type 0 makes a new instance id each time.
    std::shared_ptr<TRQRPDSignInWalletRequest> setUpSignInWalletRequest();
    // The client's legal check: takes the reply's documents, persists the
    // user's language, fetches the versions for it and answers whether any
    // must be accepted again. A failed fetch clears the secure token and the
    // passcode length, calls fetchAEMVersionFailureBlock() and does not
    // complete.
    void storeLocaleAndCheckTnCAccepanceRequiredForResponse(
        const std::shared_ptr<const TRQRPDSignInWalletResponse>& response, std::function<void(bool)> completion);
    // The documents' URLs, and the legal content type they name (both when
    // both URLs are known). Entries of other types are skipped.
    void setLegalContentTypeWithLegalDocs(const std::vector<std::shared_ptr<TRQRPDLegalDocInfo>>& legalDocs);
    // The SDK context's user-selected country.
    void updateUserSelectedCountry(const std::shared_ptr<TRQRPDCountry>& country);
    // The merchant configuration's express checkout switch alone.
    bool isExpressCheckoutEnabledByMerchant() const;
    // Flow type 0 first wipes what the device remembers of the wallet.
    void resetSignInFlowType(TRQRPDSignInFlowType signInFlowType);
    // A remembered wallet, PIN authentication on, no PIN ever created and no
    // add-payment-method flow.
    bool isChangeButtonRequired() const;

    // --- What the passcode screen is handed
    TRQRPDSignInFlowType signInFlowType() const { return signInFlowType_; }
    const std::optional<std::string>& secureToken() const { return secureToken_; }
    const std::optional<std::string>& merchantInstanceId() const { return merchantInstanceId_; }
    // The passcode goes to the e-mail address: the remembered flag for a
    // remembered user in flows 1 and 2, else whether an e-mail was typed.
    bool passcodeChannelIsEmail() const;
    // otpLength() as a number; 0 when absent or not a number.
    std::int64_t passcodeLength() const;
    bool shouldCreatePin() const { return shouldCreatePin_; }

    // --- State
    // Never null.
    const std::shared_ptr<TRQRPDUserDetail>& userDetail() const { return userDetail_; }
    // The name the screens already use for userDetail().
    const std::shared_ptr<TRQRPDUserDetail>& userDetails() const { return userDetail_; }
    const std::optional<std::string>& otpLength() const { return otpLength_; }
    const std::optional<std::string>& maskedUserName() const { return maskedUserName_; }
    // The screen puts the remembered name back when it shows again.
    void setMaskedUserName(std::optional<std::string> name) { maskedUserName_ = std::move(name); }
    TRQRPDLegalContentType legalContentType() const { return legalContentType_; }
    const std::optional<std::string>& urlTermsOfService() const { return urlTermsOfService_; }
    const std::optional<std::string>& urlPrivacyPolicy() const { return urlPrivacyPolicy_; }
    // Called when the legal versions of the user's own language cannot be
    // fetched after sign-in.
    const std::function<void()>& fetchAEMVersionFailureBlock() const { return fetchAEMVersionFailureBlock_; }
    void setFetchAEMVersionFailureBlock(std::function<void()> block) {
        fetchAEMVersionFailureBlock_ = std::move(block);
    }

    // Whether the screen stays in the stack when the next one is pushed.
    bool shouldKeepInNavigationStack() const { return shouldKeepInNavigationStack_; }
    void setShouldKeepInNavigationStack(bool keep) { shouldKeepInNavigationStack_ = keep; }
    // The names the screens and the stack already use.
    bool keepInNavigationStack() const { return shouldKeepInNavigationStack_; }
    void setKeepInNavigationStack(bool keep) { shouldKeepInNavigationStack_ = keep; }
    // False: the sign-in screen becomes the root of a new navigation stack.
    bool isPushInNavigationController() const { return isPushInNavigationController_; }
    void setIsPushInNavigationController(bool push) { isPushInNavigationController_ = push; }
    // True when the user chose to pay with another wallet.
    bool lookingForAdditionalWallet() const { return lookingForAdditionalWallet_; }
    void setLookingForAdditionalWallet(bool looking) { lookingForAdditionalWallet_ = looking; }

    // --- The screen's texts and image, set up at creation
    const std::shared_ptr<const platform::ui::Image>& rightButtonImage() const { return rightButtonImage_; }
    const std::string& navigationTitleText() const { return texts_.navigationTitleText; }
    const std::string& titleLabelText() const { return texts_.titleLabelText; }
    const std::string& btnContinueText() const { return texts_.btnContinueText; }
    const std::string& btnForgotPasswordText() const { return texts_.btnForgotPasswordText; }
    const std::string& emailOrMobileFieldPlaceholderText() const { return texts_.emailOrMobileFieldPlaceholderText; }
    const std::string& passwordeFieldPlaceholderText() const { return texts_.passwordeFieldPlaceholderText; }
    const std::string& alertYesText() const { return texts_.alertYesText; }
    const std::string& alertNoText() const { return texts_.alertNoText; }
    const std::string& alertDeclineText() const { return texts_.alertDeclineText; }
    const std::string& descriptionLabelText() const { return texts_.descriptionLabelText; }
    const std::string& descriptionLabelLinkText() const { return texts_.descriptionLabelLinkText; }
    const std::string& walletSelectorText() const { return texts_.walletSelectorText; }
    const std::string& walletSelectorLinkText() const { return texts_.walletSelectorLinkText; }

protected:
    friend class TRQRPDBaseVM;
    TRQRPDSignInVM(TRQRPDSignInFlowType signInFlowType, std::shared_ptr<TRQRPDUserDetail> userDetails,
                   bool shouldCreatePin);

    void performDefaultInitialization() override;

private:
    struct Texts {
        std::string navigationTitleText;
        std::string titleLabelText;
        std::string btnContinueText;
        std::string btnForgotPasswordText;
        std::string emailOrMobileFieldPlaceholderText;
        std::string passwordeFieldPlaceholderText;
        std::string alertYesText;
        std::string alertNoText;
        std::string alertDeclineText;
        std::string descriptionLabelText;
        std::string descriptionLabelLinkText;
        std::string walletSelectorText;
        std::string walletSelectorLinkText;
    };

    std::weak_ptr<TRQRPDSignInVM> weakSelf();
    // The signIn call once the versions for the sign-in locale are known.
    void signInWithFetchedVersions(SignInSuccess success, SignInFailure failure);
    // Ends the running continue and reports `error` to `failure` (when
    // given).
    void failSignIn(const SignInFailure& failure, const TRVServiceError& error);
    // What the client's legal check found: the legal content type and
    // whether an acceptance is needed.
    void completeClientLegalCheck(const std::shared_ptr<const TRQRPDSignInWalletResponse>& response,
                                  const std::function<void(bool)>& completion);

    TRQRPDSignInFlowType signInFlowType_;
    std::shared_ptr<TRQRPDUserDetail> userDetail_;
    bool shouldCreatePin_;
    bool isPushInNavigationController_ = false;
    bool shouldKeepInNavigationStack_ = true;
    bool lookingForAdditionalWallet_ = false;
    bool signInInProgress_ = false;
    std::optional<std::string> maskedUserName_;
    std::optional<std::string> merchantInstanceId_;
    std::optional<std::string> secureToken_;
    std::optional<std::string> otpLength_;
    TRQRPDLegalContentType legalContentType_ = TRQRPDLegalContentType::termsAndConditions;
    std::optional<std::string> urlTermsOfService_;
    std::optional<std::string> urlPrivacyPolicy_;
    // The locale the versions were fetched for before the last sign-in.
    std::optional<platform::Locale> signInLocale_;
    std::function<void()> fetchAEMVersionFailureBlock_;
    std::shared_ptr<const platform::ui::Image> rightButtonImage_;
    Texts texts_;
};
