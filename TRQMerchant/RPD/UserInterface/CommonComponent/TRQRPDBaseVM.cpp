/*
 * Answers the shared feature questions straight from the SDK context at call time, so this class
 * holds no copy that could go stale. Screen changes go through the flow coordinator, which
 * setFlowCoordinator() may replace with null, so its uses are guarded and then do nothing. Signing
 * out changes the device stores before it asks for the next screen.
 */
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDBaseVM.h"

#include "TRQMerchant/Checkout/TRQCheckout.h"
#include "TRQMerchant/Checkout/UserInterface/TRQWindowManager.h"
#include "TRQMerchant/Initialization/TRQConfiguration.h"
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/RPDService/TRQRPDServices.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDNavigation.h"
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInFeatureVM.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDCountry.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDExceptionManager.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDNationalIDProperties.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRVCore/Logger/RemoteLog.h"

namespace {

constexpr const char* kLogTag = "TRQRPDBaseVM";

}  // namespace

TRQRPDBaseVM::TRQRPDBaseVM()
    : flowCoordinator_(TRQRPDNavigation::sharedManager()), serviceCoordinator_(std::make_shared<TRQRPDServices>()) {}

bool TRQRPDBaseVM::isNationalIDRequired() const {
    const auto country = TRQMerchantSDKContext::context().merchantSupportedRPDCountry();
    // A missing country ends up as null properties, so the one test in the return covers both
    // cases.
    const auto properties = country ? country->nationalIDProperties() : nullptr;
    return properties && properties->isNationalIDRequired();
}

bool TRQRPDBaseVM::isExpressCheckoutEnabled() const {
    const auto configuration = TRQMerchantSDKContext::context().configuration();
    return configuration && configuration->expressCheckoutEnabled();
}

bool TRQRPDBaseVM::expressPairingToggleState() const {
    // The question is virtual: a feature view model that narrows it to false also switches the
    // toggle off, whatever the country says.
    if (!isExpressCheckoutEnabled()) {
        return false;
    }
    const auto country = TRQMerchantSDKContext::context().merchantSupportedRPDCountry();
    return country && country->expressPairingToggleState();
}

void TRQRPDBaseVM::handleInavlidSecureToken() {
    if (flowCoordinator_) {
        // With TRQRPDNavigation the pop is only queued, so the reporting screen is still on top
        // when this returns.
        flowCoordinator_->popToRootViewController();
    }
}

void TRQRPDBaseVM::performBackAction() {
    if (flowCoordinator_) {
        flowCoordinator_->popViewController();
    }
}

bool TRQRPDBaseVM::isAddFendrelPaymentMethod() const {
    return TRQRPDServiceContext::context().isAddFendrelPaymentMethod();
}

void TRQRPDBaseVM::backToMerchantApp() {
    if (isAddFendrelPaymentMethod()) {
        TRQWindowManager::sharedManager().resignMerchantSDKKeyWindow();
    } else if (const auto checkout = TRQMerchantSDKContext::context().checkout()) {
        checkout->refreshCheckout();
    } else {
        RemoteWarnLog(kLogTag, "backToMerchantApp", "no current checkout to refresh");
    }
    // Reached on all three paths, also when there was no checkout to refresh.
    TRQRPDExceptionManager::sharedManager()->stopExceptionHandling();
}

void TRQRPDBaseVM::storeCardsAndWalletDetails() {
    TRQRPDUtils::storeWalletDetails();
    TRQRPDUtils::storePaymentCards(TRQMerchantSDKContext::context().paymentCards());
}

void TRQRPDBaseVM::signOutUser() {
    TRQRPDUtils::deleteAllPaymentAndWalletDetails();
    // Made after the wipe, so it cannot pick up the old wallet from the stores. launchScreen()
    // makes it a new root unless it asks to be pushed.
    auto signIn = TRQRPDSignInFeatureVM::initWithSignInFlowType(TRQRPDSignInFlowType::newSignIn, nullptr, true);
    if (flowCoordinator_) {
        flowCoordinator_->showScreen(static_cast<std::int64_t>(TRQRPDScreenType::signIn), std::move(signIn));
    }
}

void TRQRPDBaseVM::setTermsAndConditions(bool accepted) {
    TRQRPDServiceContext::context().setIsTermsAndConditionsAccepted(accepted);
}
