/*
 * Chooses how an express checkout starts, opens the matching screen and turns the finished result
 * into the merchant's response. handleCheckoutRequest picks the route. The express routes first
 * pass through fetchLegalContentThen, while the web fallback skips it. Each express launch then
 * fills the shared express context, hands the SDK window to the coordinator and shows its screen,
 * in that order. A result comes back through handleCheckoutResponse and ends in
 * reportFinishedCheckout. Failures on the way go through reportError, which leaves the strategy in
 * place.
 */
#include "TRQMerchant/Checkout/RPDCheckout/TRQRPDCheckout.h"

#include <utility>

#include "TRQMerchant/Analytics/TRQOmnitureManager.h"
#include "TRQMerchant/Checkout/Models/TRQCheckoutRequest.h"
#include "TRQMerchant/Checkout/Models/TRQCheckoutResponse.h"
#include "TRQMerchant/Checkout/TRQCheckout.h"
#include "TRQMerchant/Checkout/TRQMerchantDelegate.h"
#include "TRQMerchant/Checkout/UserInterface/TRQWindowManager.h"
#include "TRQMerchant/Initialization/TRQConfiguration.h"
#include "TRQMerchant/RPD/Model/TRQRPDModel.h"
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentManager.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDNavigation.h"
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInFeatureVM.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDFeatureFlags.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/SupportingComponents/Persistence/TRQWalletPreferenceStore.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "TRVCore/Analytics/TRVAnalyticsManager.h"

TRQRPDCheckout::TRQRPDCheckout() : TRQRPDCheckout(TRQRPDNavigation::sharedManager()) {}

TRQRPDCheckout::TRQRPDCheckout(std::shared_ptr<TRQRPDFlowCoordinator> flowCoordinator)
    : flowCoordinator_(std::move(flowCoordinator)) {}

// The order of the tests decides the route: the flag comes before any wallet is read, and the
// merchant's locale counts only when no wallet is remembered. For example, with the flag on and a
// stored wallet whose isRPDEnable() is true, the recognized road is taken even in a locale that
// fails the later test.
void TRQRPDCheckout::handleCheckoutRequest() {
    if (!TRQRPDFeatureFlags::sharedInstance().isRPDCheckoutEnabled()) {
        launchFallbackToWebCheckout();
        return;
    }
    if (const auto wallet = TRQWalletPreferenceStore::store().getFirstWallet()) {
        // Stored before the test below because initCheckoutContext never sets the wallet; this is
        // where the launch steps get it from.
        TRQRPDServiceContext::context().setWallet(wallet);
        if (wallet->isRPDEnable()) {
            fetchLegalContentThen([](TRQRPDCheckout& self) { self.launchRpdRecognizeFlow(); });
        } else {
            launchFallbackToWebCheckout();
        }
        return;
    }
    // The context is shared between checkouts, so a wallet set by an earlier run must not carry
    // over into a start that found none.
    TRQRPDServiceContext::resetWallet();
    if (!TRQMerchantSDKContext::context().isMerchantLocaleRPDSupported()) {
        launchFallbackToWebCheckout();
        return;
    }
    fetchLegalContentThen(
        [](TRQRPDCheckout& self) { self.launchRpdSignInWithSignInFlowType(TRQRPDSignInFlowType::newSignIn); });
}

void TRQRPDCheckout::fetchLegalContentVersions(std::function<void(bool, std::optional<platform::Error>)> completion) {
    // The registered locale wins; the merchant's is read only when there is none. The second test
    // below therefore covers both a null configuration and a configuration without a locale. In
    // that case the completion runs before this function returns, so callers must have finished
    // their own setup by then.
    auto locale = TRQRPDUtils::retrieveUserRegisteredLocale();
    if (!locale) {
        const auto configuration = TRQMerchantSDKContext::context().configuration();
        locale = configuration ? configuration->locale() : std::nullopt;
    }
    if (!locale) {
        completion(false, TRQUtils::errorForEntry(TRQErrors::kLegalContentFetchFailed));
        return;
    }
    TRQRPDLegalContentManager::fetchAEMVersionForLocale(*locale, true, std::move(completion));
}

void TRQRPDCheckout::fetchLegalContentThen(std::function<void(TRQRPDCheckout&)> next) {
    // The captured shared pointer keeps the strategy alive until the fetch answers, even if the
    // controller has dropped it meanwhile. shared_from_this() throws when no shared_ptr owns the
    // object.
    fetchLegalContentVersions(
        [self = shared_from_this(), next = std::move(next)](bool success, std::optional<platform::Error> error) {
            // Success counts only without an error: (true, error) reports that error, and (false,
            // nothing) reports the general fetch failure, so the merchant gets a definite error
            // either way.
            if (success && !error) {
                next(*self);
                return;
            }
            self->reportError(error ? *error : TRQUtils::errorForEntry(TRQErrors::kLegalContentFetchFailed));
        });
}

void TRQRPDCheckout::launchRpdRecognizeFlow() {
    // Tested before any setup because the sign-in launch fills the context and sets up the window
    // itself; returning here keeps that from being done twice.
    if (TRQRPDFeatureFlags::sharedInstance().isPinAuthenticationEnabled() && !TRQRPDUtils::retrieveIsPinCreated()) {
        launchRpdSignInWithSignInFlowType(TRQRPDSignInFlowType::returningUserWithoutPin);
        return;
    }
    initCheckoutContext();
    // The coordinator must have its window before it is asked to show a screen. It is dereferenced
    // here, so flowCoordinator_ must not be null.
    setUpSDKWindow(*flowCoordinator_);
    flowCoordinator_->showScreen(static_cast<std::int64_t>(TRQRPDScreenType::recognizedCheckout), std::any());
}

void TRQRPDCheckout::launchRpdSignInWithSignInFlowType(TRQRPDSignInFlowType signInFlowType) {
    initCheckoutContext();
    setUpSDKWindow(*flowCoordinator_);
    // The last argument is true while no PIN was ever created. Coming from launchRpdRecognizeFlow
    // it is true as well, since that same check has just found no PIN.
    auto viewModel =
        TRQRPDSignInFeatureVM::initWithSignInFlowType(signInFlowType, nullptr, !TRQRPDUtils::retrieveIsPinCreated());
    flowCoordinator_->showScreen(static_cast<std::int64_t>(TRQRPDScreenType::signIn), std::any(std::move(viewModel)));
}

void TRQRPDCheckout::launchFallbackToWebCheckout() {
    if (TRQRPDFeatureFlags::sharedInstance().isAppToWebCheckoutEnabled()) {
        flowCoordinator_->showScreen(static_cast<std::int64_t>(TRQRPDScreenType::webCheckoutFallback),
                                     std::any(TRQRPDSignInFeatureVM::init()));
        return;
    }
    reportError(TRQUtils::errorForEntry(TRQErrors::kFeatureToggleOff));
}

// Every setter runs each time, with an empty value where a source is missing, so nothing from an
// earlier checkout survives in these fields. Without a configuration, for instance, the merchant
// name, country code, user id and locale are all overwritten with nothing.
void TRQRPDCheckout::initCheckoutContext() {
    auto& sdk = TRQMerchantSDKContext::context();
    const auto configuration = sdk.configuration();
    // The request is reached through the SDK context's current controller, not through this
    // strategy's own checkoutRequest(). Any link of that chain may be null, which leaves the
    // checkout id empty.
    const auto current = sdk.checkout();
    const auto strategy = current ? current->checkoutStrategy() : nullptr;
    const auto request = strategy ? strategy->checkoutRequest() : nullptr;

    auto& express = TRQRPDServiceContext::context();
    express.setMerchantName(configuration ? configuration->merchantName() : std::nullopt);
    express.setMerchantCountryCode(configuration ? configuration->merchantCountryCode() : std::nullopt);
    express.setMerchantInstanceId(TRQRPDUtils::retrieveMerchantInstanceId());
    express.setMerchantCheckoutId(request ? request->checkoutId : std::nullopt);
    express.setMerchantUserId(configuration ? configuration->merchantUserId() : std::nullopt);
    express.setPreferredLocale(configuration ? configuration->locale() : std::nullopt);
    express.setIsAddFendrelPaymentMethod(false);
}

void TRQRPDCheckout::handleCheckoutResponse(nlohmann::json responseParameters) {
    // The ids below are set by key, which needs an object. Any other value is discarded: an array
    // [1, 2] becomes {} and then receives only the request's ids.
    if (!responseParameters.is_object()) {
        responseParameters = nlohmann::json::object();
    }
    // This strategy's own request is the source here. A strategy installed by refreshCheckout has
    // none until a new request is stored, and then both keys are removed from the result.
    const auto& request = checkoutRequest();
    trqrpdmodel::setOrRemove(responseParameters, kTransactionCartIdKey, request ? request->cartId : std::nullopt);
    trqrpdmodel::setOrRemove(responseParameters, kTransactionCheckoutIdKey,
                             request ? request->checkoutId : std::nullopt);
    handleSuccessResponse(responseParameters);
}

void TRQRPDCheckout::handleSuccessResponse(const nlohmann::json& responseParameters) {
    reportFinishedCheckout(merchantDelegate(), responseParameters);
}

void TRQRPDCheckout::reportFinishedCheckout(const std::shared_ptr<TRQMerchantDelegate>& delegate,
                                            const nlohmann::json& responseParameters) {
    // Tracked before the merchant is called and regardless of whether there is a delegate, so the
    // completed transaction is counted even when nobody hears the response.
    TRVAnalyticsManager::sharedManager().trackActionWithDictionary(
        TRQOmnitureManager::sharedManager().transactionCompleteRemoteServiceState(true, ""));
    auto response = std::make_shared<TRQCheckoutResponse>(responseParameters,
                                                          static_cast<std::int64_t>(TRQCheckoutResponseType::Express));
    if (delegate) {
        delegate->didFinishCheckout(std::move(response));
    }
}

// The controller's reset calls this first, while the request and delegate are still set.
void TRQRPDCheckout::resetCheckout() { TRQRPDServiceContext::clearContext(); }

// Silent without a delegate, which is the state after the controller's reset; a fetch that fails
// late then reports to nobody.
void TRQRPDCheckout::reportError(const platform::Error& error) const {
    if (const auto& delegate = merchantDelegate()) {
        delegate->didReceiveCheckoutError(error);
    }
}

// Static and given its coordinator, so it can also serve callers that have no strategy object.
void TRQRPDCheckout::setUpSDKWindow(TRQRPDFlowCoordinator& flowCoordinator) {
    auto& windows = TRQWindowManager::sharedManager();
    windows.makeMerchantSDKWindiowAsKeyWindow();
    flowCoordinator.setUpWindow(windows.merchantSDKWindow());
}
