// The base of every express view model: the two collaborators it works
// through (the flow coordinator that opens and pops screens, and a wallet
// service client of its own), the feature questions that decide what a
// screen offers, and the actions several screens share (back, an invalid
// secure token, leaving for the merchant app, signing out, keeping the
// wallet and its cards on the device, recording accepted terms).
//
// The base keeps no state beyond the two collaborators; what it reads and
// changes lives in the SDK context, the express checkout context and the
// device stores. Feature view models narrow the feature questions with the
// feature flags; screens only ask the view model.
//
// Creation: view models are made by static factories that construct the
// object and then run performDefaultInitialization(), so a subclass's
// set-up runs with every constructor finished. Constructors are not public.
//
// Thread safety: main thread only, like the screens; the feature questions
// and the store operations may run on any thread (they read the process's
// contexts and stores, which lock themselves).
#pragma once

#include <memory>
#include <utility>

class TRQRPDFlowCoordinator;
class TRQRPDServicesProtocol;

class TRQRPDBaseVM : public std::enable_shared_from_this<TRQRPDBaseVM> {
public:
    virtual ~TRQRPDBaseVM() = default;
    TRQRPDBaseVM(const TRQRPDBaseVM&) = delete;
    TRQRPDBaseVM& operator=(const TRQRPDBaseVM&) = delete;

    // --- Feature questions
    // The national-ID rule of the merchant's express country; false without one.
    virtual bool isNationalIDRequired() const;
    // The merchant configuration's express checkout switch; false without a
    // configuration.
    virtual bool isExpressCheckoutEnabled() const;
    virtual bool isPinAuthenticationEnabled() const { return false; }
    virtual bool isAppToWebCheckoutEnabled() const { return false; }
    // The first state of the express pairing switch on a form: false when
    // this view model's isExpressCheckoutEnabled() is, else the merchant's
    // express country's toggle (false without a country).
    bool expressPairingToggleState() const;

    // --- Shared actions
    // A secure token the server reports invalid or used up: back to the
    // first express screen.
    virtual void handleInavlidSecureToken();
    // Pops the top screen (later, on the main queue).
    virtual void performBackAction();
    // Whether the express screens run to add the wallet as the merchant's
    // payment method rather than to check out.
    bool isAddFendrelPaymentMethod() const;
    // Leaves the express screens without a callback to the merchant: in
    // add-payment-method mode the SDK window resigns and the checkout
    // controller stays as it is; otherwise the current checkout controller
    // is refreshed (a new express strategy with the same merchant delegate,
    // and the SDK window resigns). Crash capture stops last.
    void backToMerchantApp();
    // The express context's wallet becomes the remembered one, and the SDK
    // context's cards (when there are any) its stored cards.
    void storeCardsAndWalletDetails();
    // Wipes what the device remembers of the wallet and its cards, then
    // opens a new sign-in (flow type 0, a PIN to be created) as the root of
    // a new stack.
    void signOutUser();
    // The express context's terms-accepted flag.
    void setTermsAndConditions(bool accepted);

    // --- Collaborators (replaceable, e.g. by tests)
    const std::shared_ptr<TRQRPDFlowCoordinator>& flowCoordinator() const { return flowCoordinator_; }
    void setFlowCoordinator(std::shared_ptr<TRQRPDFlowCoordinator> coordinator) {
        flowCoordinator_ = std::move(coordinator);
    }
    const std::shared_ptr<TRQRPDServicesProtocol>& serviceCoordinator() const { return serviceCoordinator_; }
    void setServiceCoordinator(std::shared_ptr<TRQRPDServicesProtocol> services) {
        serviceCoordinator_ = std::move(services);
    }

protected:
    // The shared flow coordinator and a new wallet service client for this
    // view model alone.
    TRQRPDBaseVM();

    // Makes a T (which befriends TRQRPDBaseVM) and runs its
    // performDefaultInitialization().
    template <class T, class... Args>
    static std::shared_ptr<T> make(Args&&... args) {
        std::shared_ptr<T> viewModel(new T(std::forward<Args>(args)...));
        static_cast<TRQRPDBaseVM&>(*viewModel).performDefaultInitialization();
        return viewModel;
    }

    // A view model's own set-up once it is fully constructed; nothing here.
    virtual void performDefaultInitialization() {}

private:
    std::shared_ptr<TRQRPDFlowCoordinator> flowCoordinator_;
    std::shared_ptr<TRQRPDServicesProtocol> serviceCoordinator_;
};
