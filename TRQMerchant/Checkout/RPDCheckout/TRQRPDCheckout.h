// The express checkout strategy: leads the shopper into the library's own
// express screens. From the feature flags, the remembered wallet and the
// merchant's locale it chooses the recognized-checkout screen (a returning
// user), the sign-in screen (a new user, or a returning one who has no PIN
// yet) or the web checkout fallback; it fills the express checkout context
// before the first screen opens, and when the screens finish it hands the
// merchant a response of the express type.
//
// It receives a request already validated: the wallet button's and the
// stored payment method's strategies hand over to a new one in a new
// controller and start it directly. A controller's refreshCheckout installs
// one without a request when the shopper leaves the express screens.
//
// Thread safety: main thread only (the hand-overs dispatch there; the
// legal-content fetch answers there).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "TRQMerchant/Checkout/TRQCheckoutDelegate.h"
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInVM.h"
#include "platform/foundation/Error.h"

class TRQMerchantDelegate;
class TRQRPDFlowCoordinator;

class TRQRPDCheckout : public TRQCheckoutDelegate, public std::enable_shared_from_this<TRQRPDCheckout> {
public:
    // A strategy whose flow coordinator is the shared express navigator.
    TRQRPDCheckout();
    // A strategy that opens its screens through `flowCoordinator`.
    explicit TRQRPDCheckout(std::shared_ptr<TRQRPDFlowCoordinator> flowCoordinator);

    // With the express flag off, the web fallback. Otherwise by the
    // remembered wallet: one that allows express checkout (kept in the
    // express context either way) leads, after the legal-content versions
    // are fetched, to the recognized-checkout road, one that does not to
    // the fallback; without one, a merchant locale no express country
    // supports leads to the fallback, a supported one, after the fetch, to
    // sign-in. A failed fetch reports its error to the merchant, nothing
    // more. REQUIRES: owned by a shared_ptr.
    void handleCheckoutRequest() override;
    // A finished express checkout: the request's cart and checkout ids
    // replace the result's (a missing one removes the key), then the
    // merchant hears a response of the express type.
    void handleCheckoutResponse(nlohmann::json responseParameters) override;
    // Clears the express checkout context.
    void resetCheckout() override;

    // With PIN authentication on and no PIN ever created, sign-in for a
    // returning user without PIN; otherwise the recognized-checkout screen.
    void launchRpdRecognizeFlow();
    // The sign-in screen with `signInFlowType`, asking for a PIN to be
    // created when none ever was.
    void launchRpdSignInWithSignInFlowType(TRQRPDSignInFlowType signInFlowType);
    // With app-to-web checkout on, the web checkout fallback screen;
    // otherwise error 10005 "sdk_err_for_feature_toggle" to the merchant.
    // Neither the SDK window nor the express context is touched.
    void launchFallbackToWebCheckout();
    // The merchant's name, country code, app instance id, checkout id (of
    // the current controller's request), user id and locale into the express
    // checkout context, which leaves add-payment-method mode.
    void initCheckoutContext();
    // Analytics of a completed transaction, then didFinishCheckout with a
    // response of the express type made from `responseParameters`.
    void handleSuccessResponse(const nlohmann::json& responseParameters);
    // The success report shared with the hand-over strategies.
    static void reportFinishedCheckout(const std::shared_ptr<TRQMerchantDelegate>& delegate,
                                       const nlohmann::json& responseParameters);

    // Fetches the legal-content versions for the user's registered locale,
    // else the merchant's, with the activity indicator shown; `completion`
    // runs once on the main queue with (true, nothing) or (false, the
    // error). With neither locale there is nothing to fetch: (false, error
    // 10015) at once.
    static void fetchLegalContentVersions(std::function<void(bool, std::optional<platform::Error>)> completion);
    // Makes the SDK window key and hands it to `flowCoordinator`.
    // REQUIRES: the main thread.
    static void setUpSDKWindow(TRQRPDFlowCoordinator& flowCoordinator);

    const std::shared_ptr<TRQRPDFlowCoordinator>& flowCoordinator() const { return flowCoordinator_; }
    void setFlowCoordinator(std::shared_ptr<TRQRPDFlowCoordinator> coordinator) {
        flowCoordinator_ = std::move(coordinator);
    }

private:
    // Fetches the legal-content versions (registered locale, else the
    // merchant's; indicator shown), then runs `next`; a failure goes to the
    // merchant.
    void fetchLegalContentThen(std::function<void(TRQRPDCheckout&)> next);
    void reportError(const platform::Error& error) const;

    std::shared_ptr<TRQRPDFlowCoordinator> flowCoordinator_;
};
