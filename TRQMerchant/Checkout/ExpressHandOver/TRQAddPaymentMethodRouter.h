// Starts the add-payment-method road in the express screens: the express
// checkout context is put in add-payment-method mode with the merchant's
// accepted cards, checkout id and configuration, and the sign-in screen
// opens in the SDK window. The road ends in the screens, which hand the
// payment method (or error 10013 "Registration not completed" when the
// shopper goes back) to the SDK context's stored add-payment-method
// callback.
//
// Thread safety: main thread only (it shows the SDK window at once).
#pragma once

#include <memory>
#include <set>
#include <string>

#include "TRQMerchant/Checkout/ExpressHandOver/TRQAddPaymentMethod.h"

class TRQRPDFlowCoordinator;
class TRQRPDServiceContext;

class TRQAddPaymentMethodRouter : public TRQAddPaymentMethod {
public:
    // A router whose flow coordinator is the shared express navigator.
    TRQAddPaymentMethodRouter();
    explicit TRQAddPaymentMethodRouter(std::shared_ptr<TRQRPDFlowCoordinator> flowCoordinator);

    // The express context gets a new wallet; the add-payment-method click is
    // tracked; the process's express context becomes rpdServiceContext and
    // takes the add-payment-method mode, `cardTypes`, `checkoutId` and the
    // merchant's name, user id and locale; the SDK window is made key and
    // handed to the flow coordinator, which opens sign-in (new sign-in, a PIN
    // to be created). REQUIRES: the main thread.
    void addPaymentMethodWithCheckoutId(const std::string& checkoutId, const std::set<TRQCardType>& cardTypes) override;

    const std::shared_ptr<TRQRPDFlowCoordinator>& flowCoordinator() const { return flowCoordinator_; }
    void setFlowCoordinator(std::shared_ptr<TRQRPDFlowCoordinator> coordinator) {
        flowCoordinator_ = std::move(coordinator);
    }
    // The process-wide context once the road started; null before.
    TRQRPDServiceContext* rpdServiceContext() const { return rpdServiceContext_; }
    void setRpdServiceContext(TRQRPDServiceContext* context) { rpdServiceContext_ = context; }

private:
    std::shared_ptr<TRQRPDFlowCoordinator> flowCoordinator_;
    TRQRPDServiceContext* rpdServiceContext_ = nullptr;
};
