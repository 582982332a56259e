// The sign-in screen's view model: which sign-in the user is in, the user's
// details as far as they are known, whether a PIN is to be created, and how
// the screen is shown (pushed or as a new root) and whether it stays in the
// express navigation stack when the next screen is pushed.
//
// The screen's texts are set up by setUpScreenTexts(), which the factories
// run once the object is made; it does nothing until the sign-in screen
// fills it in.
//
// Thread safety: main thread only, like the screen it serves.
#pragma once

#include <cstdint>
#include <memory>

class TRQRPDUserDetail;

enum class TRQRPDSignInFlowType : std::int64_t {
    newSignIn = 0,
    signInToAddCard = 1,
    returningUserWithoutPin = 2,
};

class TRQRPDSignInVM {
public:
    // A new sign-in with a new, empty user detail and no PIN creation.
    static std::shared_ptr<TRQRPDSignInVM> init();
    // The designated factory: `userDetails`, or a new empty detail when
    // nothing is given.
    static std::shared_ptr<TRQRPDSignInVM> initWithSignInFlowType(TRQRPDSignInFlowType signInFlowType,
                                                                  std::shared_ptr<TRQRPDUserDetail> userDetails,
                                                                  bool shouldCreatePin);

    virtual ~TRQRPDSignInVM() = default;
    TRQRPDSignInVM(const TRQRPDSignInVM&) = delete;
    TRQRPDSignInVM& operator=(const TRQRPDSignInVM&) = delete;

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
    TRQRPDSignInVM(TRQRPDSignInFlowType signInFlowType, std::shared_ptr<TRQRPDUserDetail> userDetails,
                   bool shouldCreatePin);

    // Makes a view model of type T (a subclass) and runs its set-up.
    template <typename T>
    static std::shared_ptr<T> make(TRQRPDSignInFlowType signInFlowType, std::shared_ptr<TRQRPDUserDetail> userDetails,
                                   bool shouldCreatePin) {
        std::shared_ptr<T> viewModel(new T(signInFlowType, std::move(userDetails), shouldCreatePin));
        viewModel->setUpScreenTexts();
        return viewModel;
    }

    // The screen's texts; nothing yet.
    virtual void setUpScreenTexts() {}

private:
    TRQRPDSignInFlowType signInFlowType_;
    std::shared_ptr<TRQRPDUserDetail> userDetails_;
    bool shouldCreatePin_;
    bool keepInNavigationStack_ = true;
    bool isPushInNavigationController_ = false;
    bool lookingForAdditionalWallet_ = false;
};
