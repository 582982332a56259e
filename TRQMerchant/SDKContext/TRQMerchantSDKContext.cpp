#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"

#include <string>

#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/Image.h"
#include "TRQMerchant/Checkout/Models/TRQCheckoutRequest.h"
#include "TRQMerchant/Checkout/Models/TRQPaymentMethod.h"
#include "TRQMerchant/Checkout/TRQCheckout.h"
#include "TRQMerchant/Checkout/TRQCheckoutEntryHandler.h"
#include "TRQMerchant/Checkout/WebCheckout/TRQWebCheckout.h"
#include "TRQMerchant/Checkout/TRQCheckoutResponseHandler.h"
#include "TRQMerchant/Checkout/TRQMerchantDelegate.h"
#include "TRQMerchant/Initialization/TRQConfiguration.h"
#include "TRQMerchant/Initialization/TRQMerchantInitializer.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDExceptionManager.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDFeatureFlags.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDAvailableWallet.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDCardBrandProvider.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDCountry.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtilitiesConstants.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQConstants.h"
#include "TRVCore/Internationalization/TRVLocaleProvider.h"

namespace {

constexpr const char* kRPDDefaultCountry = "US";
constexpr const char* kRPDWalletSelectorMarket = "WALLET_SELECTOR";

std::shared_ptr<TRQRPDCountry> firstCountryNamed(const TRQMerchantSDKContext::Countries& countries,
                                                 const std::string& name) {
    for (const auto& country : countries) {
        if (country && country->name() == name) {
            return country;
        }
    }
    return nullptr;
}

std::shared_ptr<TRQRPDAvailableWallet> defaultWalletOf(const std::shared_ptr<TRQRPDCountry>& country) {
    if (!country) {
        return nullptr;
    }
    for (const auto& wallet : country->availableWallets()) {
        if (wallet && wallet->walletId() == kDefaultWalletIdentifier) {
            return wallet;
        }
    }
    return nullptr;
}

}  // namespace

TRQMerchantSDKContext& TRQMerchantSDKContext::context() {
    // Never destroyed: start-up and checkout work still queued while the
    // process exits reach it.
    static auto* instance = new TRQMerchantSDKContext();
    return *instance;
}

void TRQMerchantSDKContext::clearContext() { context().clearCachedLookups(); }

TRQMerchantSDKContext::TRQMerchantSDKContext() : localeProvider_(std::make_shared<TRVLocaleProvider>()) {}

TRQMerchantSDKContext::~TRQMerchantSDKContext() = default;

void TRQMerchantSDKContext::clearCachedLookups() {
    std::lock_guard lock(mutex_);
    merchantCountry_.reset();
    userSelectedCountry_.reset();
    wallet_.reset();
}

std::shared_ptr<TRQConfiguration> TRQMerchantSDKContext::configuration() const {
    std::lock_guard lock(mutex_);
    return configuration_;
}

void TRQMerchantSDKContext::setConfiguration(std::shared_ptr<TRQConfiguration> configuration) {
    std::lock_guard lock(mutex_);
    configuration_ = std::move(configuration);
}

TRQSDKInitializationState TRQMerchantSDKContext::sdkInitializationState() const {
    std::lock_guard lock(mutex_);
    return state_;
}

void TRQMerchantSDKContext::setSdkInitializationState(TRQSDKInitializationState state) {
    std::lock_guard lock(mutex_);
    state_ = state;
}

bool TRQMerchantSDKContext::isInitialized() const {
    return sdkInitializationState() == TRQSDKInitializationState::Initialized;
}

bool TRQMerchantSDKContext::beginInitialization() {
    std::lock_guard lock(mutex_);
    if (state_ == TRQSDKInitializationState::Started) {
        return false;
    }
    state_ = TRQSDKInitializationState::Started;
    return true;
}

TRQMerchantSDKContext::Countries TRQMerchantSDKContext::rpdSupportedCountries() const {
    std::lock_guard lock(mutex_);
    return countries_;
}

void TRQMerchantSDKContext::setRpdSupportedCountries(Countries countries) {
    std::lock_guard lock(mutex_);
    countries_ = std::move(countries);
}

std::shared_ptr<TRQRPDGlobalConfig> TRQMerchantSDKContext::globalConfig() const {
    std::lock_guard lock(mutex_);
    return globalConfig_;
}

void TRQMerchantSDKContext::setGlobalConfig(std::shared_ptr<TRQRPDGlobalConfig> globalConfig) {
    std::lock_guard lock(mutex_);
    globalConfig_ = std::move(globalConfig);
}

std::shared_ptr<TRQRPDSettings> TRQMerchantSDKContext::settings() const {
    std::lock_guard lock(mutex_);
    return settings_;
}

void TRQMerchantSDKContext::setSettings(std::shared_ptr<TRQRPDSettings> settings) {
    std::lock_guard lock(mutex_);
    settings_ = std::move(settings);
}

// The records' getters may read this context, so the look-ups below never
// call them while holding the lock: they copy what they need first.

std::shared_ptr<TRQRPDCountry> TRQMerchantSDKContext::merchantSupportedRPDCountry() {
    Countries countries;
    std::shared_ptr<TRQConfiguration> configuration;
    {
        std::lock_guard lock(mutex_);
        if (merchantCountry_) {
            return merchantCountry_;
        }
        countries = countries_;
        configuration = configuration_;
    }
    if (!configuration || !configuration->locale()) {
        return nullptr;
    }
    auto found = firstCountryNamed(countries, configuration->locale()->countryCode());
    if (found) {
        std::lock_guard lock(mutex_);
        // A country cached meanwhile by another caller wins, so every caller
        // sees the same record.
        if (!merchantCountry_) {
            merchantCountry_ = found;
        }
        return merchantCountry_;
    }
    return nullptr;
}

void TRQMerchantSDKContext::setMerchantSupportedRPDCountry(std::shared_ptr<TRQRPDCountry> country) {
    std::lock_guard lock(mutex_);
    merchantCountry_ = std::move(country);
}

std::shared_ptr<TRQRPDAvailableWallet> TRQMerchantSDKContext::fendrelAvailableWallet() {
    {
        std::lock_guard lock(mutex_);
        if (wallet_) {
            return wallet_;
        }
    }
    if (auto wallet = defaultWalletOf(merchantSupportedRPDCountry())) {
        return wallet;
    }
    return defaultWalletOf(firstCountryNamed(rpdSupportedCountries(), kRPDDefaultCountry));
}

void TRQMerchantSDKContext::setFendrelAvailableWallet(std::shared_ptr<TRQRPDAvailableWallet> wallet) {
    std::lock_guard lock(mutex_);
    wallet_ = std::move(wallet);
}

std::shared_ptr<TRQRPDCountry> TRQMerchantSDKContext::userSelectedCountry() const {
    std::lock_guard lock(mutex_);
    return userSelectedCountry_;
}

void TRQMerchantSDKContext::setUserSelectedCountry(std::shared_ptr<TRQRPDCountry> country) {
    std::lock_guard lock(mutex_);
    userSelectedCountry_ = std::move(country);
}

bool TRQMerchantSDKContext::isMerchantLocaleRPDSupported() const {
    const auto configuration = this->configuration();
    if (!configuration || !configuration->locale()) {
        return false;
    }
    const std::string& identifier = configuration->locale()->identifier();
    for (const auto& country : rpdSupportedCountries()) {
        if (country && country->supportedLocales().contains(identifier)) {
            return true;
        }
    }
    return false;
}

bool TRQMerchantSDKContext::isWalletSelectorMarket() const {
    const auto configuration = this->configuration();
    if (!configuration || !configuration->locale()) {
        return false;
    }
    const std::string countryCode = configuration->locale()->countryCode();
    for (const auto& country : rpdSupportedCountries()) {
        if (country && country->name() == countryCode && country->hasCountryCapability(kRPDWalletSelectorMarket)) {
            return true;
        }
    }
    return false;
}

std::shared_ptr<TRQRPDCardBrandProvider> TRQMerchantSDKContext::cardBrandProvider() {
    {
        std::lock_guard lock(mutex_);
        if (cardBrandProvider_) {
            return cardBrandProvider_;
        }
    }
    auto provider = TRQRPDCardBrandProvider::initWithDictionary(
        TRQRPDUtils::loadCardBrandBinDetailsWithFileName(kTRQRPDCardBrandDictionaryFileName));
    std::lock_guard lock(mutex_);
    if (!cardBrandProvider_) {
        cardBrandProvider_ = std::move(provider);
    }
    return cardBrandProvider_;
}

void TRQMerchantSDKContext::setCardBrandProvider(std::shared_ptr<TRQRPDCardBrandProvider> provider) {
    std::lock_guard lock(mutex_);
    cardBrandProvider_ = std::move(provider);
}

std::shared_ptr<TRVLocaleProvider> TRQMerchantSDKContext::localeProvider() const {
    std::lock_guard lock(mutex_);
    return localeProvider_;
}

void TRQMerchantSDKContext::setLocaleProvider(std::shared_ptr<TRVLocaleProvider> provider) {
    std::lock_guard lock(mutex_);
    localeProvider_ = std::move(provider);
}

std::shared_ptr<TRQCheckout> TRQMerchantSDKContext::checkout() const {
    std::lock_guard lock(mutex_);
    return checkout_;
}

void TRQMerchantSDKContext::setCheckout(std::shared_ptr<TRQCheckout> checkout) {
    std::lock_guard lock(mutex_);
    checkout_ = std::move(checkout);
}

std::optional<TRQMerchantSDKContext::PaymentCards> TRQMerchantSDKContext::paymentCards() const {
    std::lock_guard lock(mutex_);
    return paymentCards_;
}

void TRQMerchantSDKContext::setPaymentCards(std::optional<PaymentCards> cards) {
    std::lock_guard lock(mutex_);
    paymentCards_ = std::move(cards);
}

TRQMerchantSDKContext::AddPaymentMethodHandler TRQMerchantSDKContext::addPaymentMethodHandler() const {
    std::lock_guard lock(mutex_);
    return addPaymentMethodHandler_;
}

void TRQMerchantSDKContext::setAddPaymentMethodHandler(AddPaymentMethodHandler handler) {
    std::lock_guard lock(mutex_);
    addPaymentMethodHandler_ = std::move(handler);
}

std::shared_ptr<TRQCheckoutEntryHandler> TRQMerchantSDKContext::checkoutEntryHandler() const {
    std::lock_guard lock(mutex_);
    return checkoutEntryHandler_;
}

void TRQMerchantSDKContext::setCheckoutEntryHandler(std::shared_ptr<TRQCheckoutEntryHandler> handler) {
    std::lock_guard lock(mutex_);
    checkoutEntryHandler_ = std::move(handler);
}

namespace {

std::shared_ptr<TRQPaymentMethod> fixedWalletPaymentMethod() {
    auto method = std::make_shared<TRQPaymentMethod>(kDefaultWalletIdentifier);
    method->setPaymentMethodName(kFendrel);
    method->setPaymentMethodLogo(
        platform::ui::Image::named(kPaymentMethodFendrelLogoImageName, TRQRPDUtils::trqBundle()));
    return method;
}

void stopCrashCapture() { TRQRPDExceptionManager::sharedManager()->stopExceptionHandling(); }

void reportToDelegate(const std::shared_ptr<TRQMerchantDelegate>& delegate, const TRQErrorEntry& entry,
                      std::string text) {
    if (delegate) {
        delegate->didReceiveCheckoutError(TRQUtils::errorObjectWithDomain(entry.domain, entry.code, std::move(text)));
    }
}

}  // namespace

void TRQMerchantSDKContext::pairingWithCheckout(bool withCheckout, std::shared_ptr<TRQMerchantDelegate> delegate) {
    if (!isInitialized()) {
        TRQMerchantInitializer::handleSDKNotInitializedError(delegate);
        return;
    }
    const auto configuration = this->configuration();
    if (!configuration || !configuration->expressCheckoutEnabled()) {
        reportToDelegate(delegate, TRQErrors::kExpressPairingDisabled,
                         TRQUtils::localizedStringForKey(TRQErrors::kExpressPairingDisabled.messageKey));
        return;
    }
    const auto& flags = TRQRPDFeatureFlags::sharedInstance();
    if (!flags.isExpressPairingEnabled() || (withCheckout && !flags.isAppToWebCheckoutEnabled())) {
        reportToDelegate(delegate, TRQErrors::kFeatureToggleOff,
                         TRQUtils::localizedStringForKey(TRQErrors::kFeatureToggleOff.messageKey));
        return;
    }
    TRQRPDExceptionManager::sharedManager()->startExceptionHandling();
    auto strategy = TRQWebCheckout::create(withCheckout ? kTRQWebPairingWithCheckoutType : kTRQWebPairingOnlyType);
    strategy->setMerchantDelegate(std::move(delegate));
    auto checkout = TRQCheckout::initWithCheckoutType(std::move(strategy));
    setCheckout(checkout);
    checkout->handleCheckoutRequest();
}

std::shared_ptr<TRQFendrelButton> TRQMerchantSDKContext::getFendrelButton(
    std::shared_ptr<TRQMerchantDelegate> delegate) {
    if (!isInitialized()) {
        TRQMerchantInitializer::handleSDKNotInitializedError(delegate);
        return nullptr;
    }
    const auto handler = checkoutEntryHandler();
    return handler ? handler->makeFendrelButton(std::move(delegate)) : nullptr;
}

void TRQMerchantSDKContext::paymentMethodCheckout(std::shared_ptr<TRQMerchantDelegate> delegate) {
    TRQRPDExceptionManager::sharedManager()->startExceptionHandling();
    if (!isInitialized()) {
        TRQMerchantInitializer::handleSDKNotInitializedError(delegate);
        return;
    }
    const auto handler = checkoutEntryHandler();
    if (!handler) {
        reportToDelegate(delegate, TRQErrors::kFeatureToggleOff,
                         TRQUtils::localizedStringForKey(TRQErrors::kFeatureToggleOff.messageKey));
        stopCrashCapture();
        return;
    }
    handler->startPaymentMethodCheckout(std::move(delegate));
}

bool TRQMerchantSDKContext::handleFendrelResponse(const std::optional<platform::URL>& url,
                                                  std::shared_ptr<TRQMerchantDelegate> delegate) {
    if (!url) {
        return false;
    }
    auto responseHandler = std::make_shared<TRQCheckoutResponseHandler>(url->absoluteString());
    if (!responseHandler->isFendrelRequest()) {
        return false;
    }
    platform::DispatchQueue::main()->async([this, responseHandler, delegate = std::move(delegate)] {
        if (!isInitialized()) {
            reportToDelegate(delegate, TRQErrors::kNotInitialized,
                             TRQUtils::localeProviderText(TRQErrors::kNotInitialized.messageKey));
            return;
        }
        // A controller whose checkout ended has no strategy left to report to.
        const auto current = checkout();
        if (!current || !current->checkoutStrategy()) {
            reportToDelegate(delegate, TRQErrors::kNoCheckout,
                             TRQUtils::localeProviderText(TRQErrors::kNoCheckout.messageKey));
            return;
        }
        current->handleCheckoutResponse(responseHandler, std::nullopt);
    });
    return true;
}

void TRQMerchantSDKContext::addFendrelPaymentMethod(std::shared_ptr<TRQMerchantDelegate> delegate,
                                                    AddPaymentMethodCompletion completion) {
    if (!isInitialized()) {
        if (completion) {
            completion(nullptr, TRQMerchantInitializer::sdkNotInitializedError());
        }
        return;
    }
    const auto& flags = TRQRPDFeatureFlags::sharedInstance();
    const auto handler = checkoutEntryHandler();
    if (isMerchantLocaleRPDSupported() && flags.isRPDCheckoutEnabled()) {
        if (handler) {
            handler->addExpressPaymentMethod(std::move(delegate), std::move(completion));
        } else if (completion) {
            completion(nullptr, TRQUtils::errorForEntry(TRQErrors::kPaymentMethodFeatureToggleOff));
        }
    } else if (flags.isAppToWebCheckoutEnabled()) {
        platform::DispatchQueue::main()->async([completion = std::move(completion)] {
            if (completion) {
                completion(fixedWalletPaymentMethod(), std::nullopt);
            }
        });
    } else if (completion) {
        completion(nullptr, TRQUtils::errorForEntry(TRQErrors::kPaymentMethodFeatureToggleOff));
    }
}
