/*
 * Keeps the library's shared state behind locks and guards the five entry operations. Start-up
 * claims its run through beginInitialization() and fills the picture through the setters; look-ups
 * then work on one copy of it, so the values they compare belong together even while a setter
 * runs. A merchant country that a look-up finds is written back to the picture. Pairing leaves its
 * TRQCheckout in the context, where handleFendrelResponse() picks it up when the result URL
 * arrives; the other checkout paths go through the entry handler.
 */
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"

#include <string>
#include <utility>

#include "TRQMerchant/Checkout/Models/TRQCheckoutRequest.h"
#include "TRQMerchant/Checkout/Models/TRQPaymentMethod.h"
#include "TRQMerchant/Checkout/TRQCheckout.h"
#include "TRQMerchant/Checkout/TRQCheckoutEntryHandler.h"
#include "TRQMerchant/Checkout/TRQCheckoutResponseHandler.h"
#include "TRQMerchant/Checkout/TRQExpressCheckoutEntryHandler.h"
#include "TRQMerchant/Checkout/TRQMerchantDelegate.h"
#include "TRQMerchant/Checkout/WebCheckout/TRQWebCheckout.h"
#include "TRQMerchant/Initialization/TRQConfiguration.h"
#include "TRQMerchant/Initialization/TRQMerchantInitializer.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDAvailableWallet.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDCardBrandProvider.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDCountry.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDExceptionManager.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDFeatureFlags.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtilitiesConstants.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQConstants.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "TRVCore/Internationalization/TRVLocaleProvider.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/Image.h"

namespace {

// The country whose wallet fendrelAvailableWallet() falls back on when the merchant's own country
// yields none.
constexpr const char* kRPDDefaultCountry = "US";
constexpr const char* kRPDWalletSelectorMarket = "WALLET_SELECTOR";

// Null entries are skipped, and the list order decides between two records of the same name: the
// earlier one is returned.
std::shared_ptr<TRQRPDCountry> firstCountryNamed(const TRQMerchantSDKContext::Countries& countries,
                                                 const std::string& name) {
    for (const auto& country : countries) {
        if (country && country->name() == name) {
            return country;
        }
    }
    return nullptr;
}

// Accepts a null country, so the result of a failed country look-up can be passed straight in and
// comes out as no wallet.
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

// Only the locale provider is made here. The card-brand provider and the entry handler wait for
// their first request, and the state begins at NotStarted, so a new context refuses its entries
// until start-up is done.
TRQMerchantSDKContext::TRQMerchantSDKContext() : localeProvider_(std::make_shared<TRVLocaleProvider>()) {}

TRQMerchantSDKContext::~TRQMerchantSDKContext() = default;

namespace {

using Snapshot = TRQMerchantSDKContext::Snapshot;

// True when some country of `picture` lists the merchant locale's identifier
// among its supported locales (exact comparison).
bool merchantLocaleSupported(const Snapshot& picture) {
    // Without a configuration or a locale there is nothing to compare, so the answer is "not
    // supported" rather than an error.
    if (!picture.configuration || !picture.configuration->locale()) {
        return false;
    }
    const std::string& identifier = picture.configuration->locale()->identifier();
    for (const auto& country : picture.countries) {
        // The separator counts too: the identifier "en_US" is not found in a list that holds only
        // "en-US".
        if (country && country->supportedLocales().contains(identifier)) {
            return true;
        }
    }
    return false;
}

}  // namespace

// The copy shares ownership of the records, so one that a setter replaces meanwhile stays alive
// for as long as the copy does.
TRQMerchantSDKContext::Snapshot TRQMerchantSDKContext::snapshot() const { return picture_.get(); }

void TRQMerchantSDKContext::clearCachedLookups() {
    // Takes the old records out of the picture, so that any last reference to them is dropped when
    // this local goes, after the lock is released, and no record's destructor runs under the lock.
    Snapshot released;
    picture_.with([&](Snapshot& current) {
        // The configuration, the countries and the state stay in place, so the next look-up can
        // work out the merchant country again from them.
        std::swap(released.merchantCountry, current.merchantCountry);
        std::swap(released.userSelectedCountry, current.userSelectedCountry);
        std::swap(released.wallet, current.wallet);
    });
}

// Reads this one field under the lock. Two such getters in a row may see different moments; take a
// snapshot() where the values must agree.
std::shared_ptr<TRQConfiguration> TRQMerchantSDKContext::configuration() const {
    return picture_.get(&Snapshot::configuration);
}

// A merchant country cached under the former configuration stays in force until
// clearCachedLookups() drops it, so a change of locale needs that call as well.
void TRQMerchantSDKContext::setConfiguration(std::shared_ptr<TRQConfiguration> configuration) {
    picture_.set(&Snapshot::configuration, std::move(configuration));
}

TRQSDKInitializationState TRQMerchantSDKContext::sdkInitializationState() const {
    return picture_.get(&Snapshot::state);
}

// Writes without looking at the present state. Start-up has to leave Started through this setter,
// or beginInitialization() goes on refusing every later run.
void TRQMerchantSDKContext::setSdkInitializationState(TRQSDKInitializationState state) {
    picture_.set(&Snapshot::state, state);
}

bool TRQMerchantSDKContext::isInitialized() const {
    return picture_.with([](const Snapshot& current) { return current.isInitialized(); });
}

// The test and the change share one lock. Of two callers racing from NotStarted, the first writes
// Started and gets true; the second then sees Started and gets false.
bool TRQMerchantSDKContext::beginInitialization() {
    return picture_.with([](Snapshot& current) {
        // Only Started refuses. From Initialized or Failed a new run may begin, and until it ends
        // isInitialized() is false, so the entries refuse in the meantime.
        if (current.state == TRQSDKInitializationState::Started) {
            return false;
        }
        current.state = TRQSDKInitializationState::Started;
        return true;
    });
}

TRQMerchantSDKContext::Countries TRQMerchantSDKContext::rpdSupportedCountries() const {
    return picture_.get(&Snapshot::countries);
}

// Replaces the whole list. A merchant country already cached from the former list is kept until it
// is cleared or set anew.
void TRQMerchantSDKContext::setRpdSupportedCountries(Countries countries) {
    picture_.set(&Snapshot::countries, std::move(countries));
}

std::shared_ptr<const TRQRPDGlobalConfig> TRQMerchantSDKContext::globalConfig() const {
    return picture_.get(&Snapshot::globalConfig);
}

void TRQMerchantSDKContext::setGlobalConfig(std::shared_ptr<const TRQRPDGlobalConfig> globalConfig) {
    picture_.set(&Snapshot::globalConfig, std::move(globalConfig));
}

std::shared_ptr<const TRQRPDSettings> TRQMerchantSDKContext::settings() const {
    return picture_.get(&Snapshot::settings);
}

void TRQMerchantSDKContext::setSettings(std::shared_ptr<const TRQRPDSettings> settings) {
    picture_.set(&Snapshot::settings, std::move(settings));
}

// The records' getters may read this context, so the look-ups below never
// call them while holding the lock: they work on a snapshot.

std::shared_ptr<TRQRPDCountry> TRQMerchantSDKContext::merchantCountryOf(const Snapshot& picture) {
    // The cached record is returned as it is, without comparing its name with the locale's country
    // code again.
    if (picture.merchantCountry) {
        return picture.merchantCountry;
    }
    if (!picture.configuration || !picture.configuration->locale()) {
        return nullptr;
    }
    auto found = firstCountryNamed(picture.countries, picture.configuration->locale()->countryCode());
    // A miss is not remembered, so a call made before the countries have arrived does not spoil a
    // later one.
    if (!found) {
        return nullptr;
    }
    // A country cached meanwhile by another caller wins, so every caller sees
    // the same record.
    return picture_.with([&found](Snapshot& current) {
        // Tests the live picture, not the caller's copy: two callers whose copies were both empty
        // may each have searched, and the later one gets the record the earlier one stored.
        if (!current.merchantCountry) {
            current.merchantCountry = found;
        }
        return current.merchantCountry;
    });
}

std::shared_ptr<TRQRPDCountry> TRQMerchantSDKContext::merchantSupportedRPDCountry() {
    return merchantCountryOf(snapshot());
}

// A record set here is used without any search; setting null makes the next look-up search again.
void TRQMerchantSDKContext::setMerchantSupportedRPDCountry(std::shared_ptr<TRQRPDCountry> country) {
    picture_.set(&Snapshot::merchantCountry, std::move(country));
}

std::shared_ptr<TRQRPDAvailableWallet> TRQMerchantSDKContext::fendrelAvailableWallet() {
    const Snapshot picture = snapshot();
    if (picture.wallet) {
        return picture.wallet;
    }
    // Falls through both when the merchant has no express country and when that country lacks the
    // default wallet. A merchant in "DE" whose record offers only other wallets therefore gets the
    // wallet of the "US" record. The wallet found is not stored, because the picture's wallet
    // field is kept for the override.
    if (auto wallet = defaultWalletOf(merchantCountryOf(picture))) {
        return wallet;
    }
    return defaultWalletOf(firstCountryNamed(picture.countries, kRPDDefaultCountry));
}

// Setting null removes the override and brings the search by country back.
void TRQMerchantSDKContext::setFendrelAvailableWallet(std::shared_ptr<TRQRPDAvailableWallet> wallet) {
    picture_.set(&Snapshot::wallet, std::move(wallet));
}

std::shared_ptr<TRQRPDCountry> TRQMerchantSDKContext::userSelectedCountry() const {
    return picture_.get(&Snapshot::userSelectedCountry);
}

void TRQMerchantSDKContext::setUserSelectedCountry(std::shared_ptr<TRQRPDCountry> country) {
    picture_.set(&Snapshot::userSelectedCountry, std::move(country));
}

bool TRQMerchantSDKContext::isMerchantLocaleRPDSupported() const { return merchantLocaleSupported(snapshot()); }

bool TRQMerchantSDKContext::isWalletSelectorMarket() const {
    const Snapshot picture = snapshot();
    if (!picture.configuration || !picture.configuration->locale()) {
        return false;
    }
    const std::string countryCode = picture.configuration->locale()->countryCode();
    for (const auto& country : picture.countries) {
        // The search goes on past a record that has the name but not the capability, so with two
        // records of the same name either one can make this true.
        if (country && country->name() == countryCode && country->hasCountryCapability(kRPDWalletSelectorMarket)) {
            return true;
        }
    }
    return false;
}

std::shared_ptr<TRQRPDCardBrandProvider> TRQMerchantSDKContext::cardBrandProvider() {
    if (auto provider = cardBrandProvider_.get()) {
        return provider;
    }
    // Built outside the lock (it reads files); the first one stored wins.
    auto built = TRQRPDCardBrandProvider::initWithDictionary(
        TRQRPDUtils::loadCardBrandBinDetailsWithFileName(kTRQRPDCardBrandDictionaryFileName));
    return cardBrandProvider_.with([&built](std::shared_ptr<TRQRPDCardBrandProvider>& provider) {
        // Callers that race on the first request may each read the files, but the later one drops
        // its own provider and returns the stored one. If the build gave null, the slot stays
        // empty and the next call builds again.
        if (!provider) {
            provider = std::move(built);
        }
        return provider;
    });
}

void TRQMerchantSDKContext::setCardBrandProvider(std::shared_ptr<TRQRPDCardBrandProvider> provider) {
    cardBrandProvider_.set(std::move(provider));
}

std::shared_ptr<TRVLocaleProvider> TRQMerchantSDKContext::localeProvider() const { return localeProvider_.get(); }

void TRQMerchantSDKContext::setLocaleProvider(std::shared_ptr<TRVLocaleProvider> provider) {
    localeProvider_.set(std::move(provider));
}

std::shared_ptr<TRQCheckout> TRQMerchantSDKContext::checkout() const { return checkout_.get(); }

// A new controller takes the place of the former one, and a wallet result handled afterwards goes
// to the new one.
void TRQMerchantSDKContext::setCheckout(std::shared_ptr<TRQCheckout> checkout) { checkout_.set(std::move(checkout)); }

std::optional<TRQMerchantSDKContext::PaymentCards> TRQMerchantSDKContext::paymentCards() const {
    return paymentCards_.get();
}

void TRQMerchantSDKContext::setPaymentCards(std::optional<PaymentCards> cards) { paymentCards_.set(std::move(cards)); }

// Hands out a copy of the callback, so the caller runs it outside the lock and the callback may
// itself set a new handler.
TRQMerchantSDKContext::AddPaymentMethodHandler TRQMerchantSDKContext::addPaymentMethodHandler() const {
    return addPaymentMethodHandler_.get();
}

void TRQMerchantSDKContext::setAddPaymentMethodHandler(AddPaymentMethodHandler handler) {
    addPaymentMethodHandler_.set(std::move(handler));
}

std::shared_ptr<TRQCheckoutEntryHandler> TRQMerchantSDKContext::checkoutEntryHandler() const {
    // The default handler is made while the lock is held, so racing first calls make just one. Its
    // constructor must therefore not ask this context for the entry handler.
    return checkoutEntryHandler_.with([](std::shared_ptr<TRQCheckoutEntryHandler>& handler) {
        if (!handler) {
            handler = std::make_shared<TRQExpressCheckoutEntryHandler>();
        }
        return handler;
    });
}

void TRQMerchantSDKContext::setCheckoutEntryHandler(std::shared_ptr<TRQCheckoutEntryHandler> handler) {
    checkoutEntryHandler_.set(std::move(handler));
}

namespace {

// Filled from constants and the bundled logo, with no request to a server. Each call makes a new
// object, so a host that changes its copy affects no other caller.
std::shared_ptr<TRQPaymentMethod> fixedWalletPaymentMethod() {
    auto method = std::make_shared<TRQPaymentMethod>(kDefaultWalletIdentifier);
    method->setPaymentMethodName(kFendrel);
    method->setPaymentMethodLogo(
        platform::ui::Image::named(kPaymentMethodFendrelLogoImageName, TRQRPDUtils::trqBundle()));
    return method;
}

void stopCrashCapture() { TRQRPDExceptionManager::sharedManager()->stopExceptionHandling(); }

// The caller supplies the text, since the entries fetch it in different ways. Without a delegate
// the error is dropped silently.
void reportToDelegate(const std::shared_ptr<TRQMerchantDelegate>& delegate, const TRQErrorEntry& entry,
                      std::string text) {
    if (delegate) {
        delegate->didReceiveCheckoutError(TRQUtils::errorObjectWithDomain(entry.domain, entry.code, std::move(text)));
    }
}

}  // namespace

void TRQMerchantSDKContext::pairingWithCheckout(bool withCheckout, std::shared_ptr<TRQMerchantDelegate> delegate) {
    const Snapshot picture = snapshot();
    if (!picture.isInitialized()) {
        TRQMerchantInitializer::handleSDKNotInitializedError(delegate);
        return;
    }
    // A missing configuration counts as express checkout being switched off.
    if (!picture.configuration || !picture.configuration->expressCheckoutEnabled()) {
        reportToDelegate(delegate, TRQErrors::kExpressPairingDisabled,
                         TRQUtils::localizedStringForKey(TRQErrors::kExpressPairingDisabled.messageKey));
        return;
    }
    const auto flags = TRQRPDFeatureFlags::sharedInstance().flags();
    // Pairing alone needs one flag, pairing with checkout needs both. With expressPairing on and
    // appToWebCheckout off, withCheckout false goes on and true is refused.
    if (!flags.expressPairing || (withCheckout && !flags.appToWebCheckout)) {
        reportToDelegate(delegate, TRQErrors::kFeatureToggleOff,
                         TRQUtils::localizedStringForKey(TRQErrors::kFeatureToggleOff.messageKey));
        return;
    }
    // Started only after the guards, so the two refusals just above have no capture to stop.
    TRQRPDExceptionManager::sharedManager()->startExceptionHandling();
    auto strategy = TRQWebCheckout::create(withCheckout ? kTRQWebPairingWithCheckoutType : kTRQWebPairingOnlyType);
    // The strategy needs its delegate before handleCheckoutRequest() runs, because the delegate is
    // asked for the request.
    strategy->setMerchantDelegate(std::move(delegate));
    auto checkout = TRQCheckout::initWithCheckoutType(std::move(strategy));
    // Installed before the request starts, so a result URL can find it. The local pointer keeps
    // this controller alive through the next call even if another pairing replaces it in the
    // context.
    setCheckout(checkout);
    checkout->handleCheckoutRequest();
}

std::shared_ptr<TRQFendrelButton> TRQMerchantSDKContext::getFendrelButton(
    std::shared_ptr<TRQMerchantDelegate> delegate) {
    if (!isInitialized()) {
        TRQMerchantInitializer::handleSDKNotInitializedError(delegate);
        // The host gets no button in this case and must be ready for null.
        return nullptr;
    }
    return checkoutEntryHandler()->makeFendrelButton(std::move(delegate));
}

void TRQMerchantSDKContext::paymentMethodCheckout(std::shared_ptr<TRQMerchantDelegate> delegate) {
    // Capture begins before the guards here, so both refusals below have to end it as well.
    TRQRPDExceptionManager::sharedManager()->startExceptionHandling();
    if (!isInitialized()) {
        TRQMerchantInitializer::handleSDKNotInitializedError(delegate);
        return;
    }
    // The stored payment method only gates the checkout; it is not passed on.
    const auto stored = delegate ? delegate->loadPaymentMethod() : nullptr;
    // With no delegate there is no stored method either, so the call ends here and nobody is told.
    if (!stored || !TRQUtils::validatePaymentMethod(stored->paymentMethodID(), stored->paymentMethodName())) {
        reportToDelegate(delegate, TRQErrors::kInvalidPaymentMethod,
                         TRQUtils::localeProviderText(TRQErrors::kInvalidPaymentMethod.messageKey));
        stopCrashCapture();
        return;
    }
    checkoutEntryHandler()->startPaymentMethodCheckout(std::move(delegate));
}

bool TRQMerchantSDKContext::handleFendrelResponse(const std::optional<platform::URL>& url,
                                                  std::shared_ptr<TRQMerchantDelegate> delegate) {
    if (!url) {
        return false;
    }
    auto responseHandler = std::make_shared<TRQCheckoutResponseHandler>(url->absoluteString());
    if (!responseHandler->isFendrelRequest()) {
        // False tells the host that the URL is not a wallet result, so it can offer it to its
        // other handlers.
        return false;
    }
    // The block holds a bare pointer to the context. That suits context(), which lives as long as
    // the process; a separate instance has to outlive the queued block.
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
    // True means only that the URL was recognized. The queued block may still report that the
    // library is not initialized or that no checkout is waiting.
    return true;
}

void TRQMerchantSDKContext::addFendrelPaymentMethod(std::shared_ptr<TRQMerchantDelegate> delegate,
                                                    AddPaymentMethodCompletion completion) {
    const Snapshot picture = snapshot();
    if (!picture.isInitialized()) {
        // The completion may be empty, and this refusal runs it before the method returns.
        if (completion) {
            completion(nullptr, TRQMerchantInitializer::sdkNotInitializedError());
        }
        return;
    }
    const auto flags = TRQRPDFeatureFlags::sharedInstance().flags();
    // The express flow needs both the locale and the rpdCheckout flag. A supported locale with
    // rpdCheckout off still gets the fixed wallet method if appToWebCheckout is on; with both
    // flags off the completion receives an error.
    if (merchantLocaleSupported(picture) && flags.rpdCheckout) {
        checkoutEntryHandler()->addExpressPaymentMethod(std::move(delegate), std::move(completion));
    } else if (flags.appToWebCheckout) {
        // Queued, so this answer reaches the completion after the method has returned, unlike the
        // refusals, which call it directly. The delegate plays no part in this branch.
        platform::DispatchQueue::main()->async([completion = std::move(completion)] {
            if (completion) {
                completion(fixedWalletPaymentMethod(), std::nullopt);
            }
        });
    } else if (completion) {
        completion(nullptr, TRQUtils::errorForEntry(TRQErrors::kPaymentMethodFeatureToggleOff));
    }
}
