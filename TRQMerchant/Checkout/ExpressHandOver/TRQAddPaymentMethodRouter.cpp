/*
 * Opens the express sign-in in add-payment-method mode. The call first resets the wallet and
 * tracks the click, then fills the process-wide express context, and last sets up the window and
 * shows the screen. That order matters, since the screen's view model is made after the context
 * holds the merchant's values.
 */
#include "TRQMerchant/Checkout/ExpressHandOver/TRQAddPaymentMethodRouter.h"

#include <utility>

#include "TRQMerchant/Analytics/TRQOmnitureManager.h"
#include "TRQMerchant/Checkout/RPDCheckout/TRQRPDCheckout.h"
#include "TRQMerchant/Initialization/TRQConfiguration.h"
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDNavigation.h"
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInFeatureVM.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRVCore/Analytics/TRVAnalyticsManager.h"

TRQAddPaymentMethodRouter::TRQAddPaymentMethodRouter() : TRQAddPaymentMethodRouter(TRQRPDNavigation::sharedManager()) {}

TRQAddPaymentMethodRouter::TRQAddPaymentMethodRouter(std::shared_ptr<TRQRPDFlowCoordinator> flowCoordinator)
    : flowCoordinator_(std::move(flowCoordinator)) {}

void TRQAddPaymentMethodRouter::addPaymentMethodWithCheckoutId(const std::string& checkoutId,
                                                               const std::set<TRQCardType>& cardTypes) {
    TRQRPDServiceContext::resetWallet();
    TRVAnalyticsManager::sharedManager().trackStateWithDictionary(
        TRQOmnitureManager::sharedManager().siteClickAddPaymentMethodAction());

    // Read once, so name, user id and locale come from the same configuration.
    const auto configuration = TRQMerchantSDKContext::context().configuration();
    rpdServiceContext_ = &TRQRPDServiceContext::context();
    rpdServiceContext_->setIsAddFendrelPaymentMethod(true);
    rpdServiceContext_->setMerchantAllowedCards(cardTypes);
    rpdServiceContext_->setMerchantCheckoutId(checkoutId);
    // Without a configuration an empty value is set, so the name of an earlier run doesn't stay;
    // user id and locale follow suit.
    rpdServiceContext_->setMerchantName(configuration ? configuration->merchantName() : std::nullopt);
    rpdServiceContext_->setMerchantUserId(configuration ? configuration->merchantUserId() : std::nullopt);
    rpdServiceContext_->setPreferredLocale(configuration ? configuration->locale() : std::nullopt);

    // Dereferences the coordinator unchecked, so it must not be null when the road starts.
    TRQRPDCheckout::setUpSDKWindow(*flowCoordinator_);
    flowCoordinator_->showScreen(
        static_cast<std::int64_t>(TRQRPDScreenType::signIn),
        std::any(TRQRPDSignInFeatureVM::initWithSignInFlowType(TRQRPDSignInFlowType::newSignIn, nullptr, true)));
}
