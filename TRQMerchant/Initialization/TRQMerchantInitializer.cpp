/*
 * Runs the library's start-up and reports its state to the host's handler. A call claims the
 * shared SDK context, announces the start, then validates the configuration on a background queue,
 * stores it in the context and returns to the main queue to download the remote configuration and
 * the card brand file. The downloaded configuration is validated into the context, and that result
 * decides between the initialized and the failed state. Locale and express set-up run beside this
 * path and do not wait for it. Queued work and callbacks hold shared ownership of the initializer,
 * so it outlives the host's own reference while they are pending.
 */
#include "TRQMerchant/Initialization/TRQMerchantInitializer.h"

#include <utility>

#include "TRQMerchant/Analytics/TRQOmnitureManager.h"
#include "TRQMerchant/Checkout/TRQMerchantDelegate.h"
#include "TRQMerchant/Initialization/TRQConfigJSONValidator.h"
#include "TRQMerchant/Initialization/TRQConfiguration.h"
#include "TRQMerchant/Initialization/TRQExpressStartupServices.h"
#include "TRQMerchant/RPD/RPDService/TRQRPDExpressStartupServices.h"
#include "TRQMerchant/RPD/Utilities/DeviceUtils.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDExceptionManager.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDFeatureFlags.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDLogger.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQConstants.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "TRVCore/Analytics/TRVAnalyticsManager.h"
#include "TRVCore/DataStoreManagement/TRVStorageManager.h"
#include "TRVCore/EnvironmentConfigurations/TRVEnvironmentConfiguration.h"
#include "TRVCore/Internationalization/TRVLocaleProvider.h"
#include "TRVCore/ServiceInfrastructure/Managers/TRVFileManager.h"
#include "TRVCore/SupportingComponents/Utility/TRVUtils.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Text.h"

namespace {

// A function-local static is built on first use, under the language's own guard, so it is ready
// even for a call made during static initialization.
std::mutex& servicesMutex() {
    static std::mutex mutex;
    return mutex;
}

// Hands out a bare reference to the shared slot, so callers must hold servicesMutex() for as long
// as they use it.
std::shared_ptr<TRQExpressStartupServices>& installedServices() {
    static std::shared_ptr<TRQExpressStartupServices> services;
    return services;
}

platform::URL documentsFile(const char* name) {
    return platform::URL::fileURL(TRVFileManager::documentsDirectoryURLPath().filePath() / name);
}

// Gives no URL when the environment has no host; both download addresses are built through here.
std::optional<platform::URL> contentHostURL(const std::string& relativePath) {
    const auto host = TRVEnvironmentConfiguration::sharedInstance().fendrelHost();
    if (!host) {
        return std::nullopt;
    }
    return platform::URL::fromString(TRVUtils::buildFullURLFrom(*host, relativePath));
}

}  // namespace

// The context is cleared before the constructor binds to it, so a new initializer starts from a
// cleared context. Creating one therefore also discards what an earlier start-up left there. The
// result must be owned by a shared_ptr, because the asynchronous steps call shared_from_this().
std::shared_ptr<TRQMerchantInitializer> TRQMerchantInitializer::create() {
    TRQRPDLogger::configureLogger();
    TRVEnvironmentConfiguration::sharedInstance().setFrameworkBundle(platform::Bundle::libraryBundle());
    TRQMerchantSDKContext::clearContext();
    return std::shared_ptr<TRQMerchantInitializer>(new TRQMerchantInitializer());
}

TRQMerchantInitializer::TRQMerchantInitializer() : merchantSDKContext_(TRQMerchantSDKContext::context()) {}

// Passing null removes the installed services; the next request then creates the default ones
// again.
void TRQMerchantInitializer::setExpressStartupServices(std::shared_ptr<TRQExpressStartupServices> services) {
    std::lock_guard lock(servicesMutex());
    installedServices() = std::move(services);
}

std::shared_ptr<TRQExpressStartupServices> TRQMerchantInitializer::expressStartupServices() {
    std::lock_guard lock(servicesMutex());
    // Created on demand under the lock, so concurrent first callers get the same instance. The
    // caller receives its own shared pointer, which stays valid if other services are installed
    // later.
    if (!installedServices()) {
        installedServices() = std::make_shared<TRQRPDExpressStartupServices>();
    }
    return installedServices();
}

TRQMerchantInitializer::StatusBlock TRQMerchantInitializer::initializeStateHandler() const {
    return initializeStateHandler_.get();
}

void TRQMerchantInitializer::initializeSDKWithConfiguration(std::shared_ptr<TRQConfiguration> configuration,
                                                            StatusBlock onStatus) {
    // Stored before anything is reported, since report() picks up the handler from here, for the
    // refusal below as well as for the started state.
    initializeStateHandler_.set(std::move(onStatus));
    // Taking state 1 is one step, so two calls can never both start.
    if (!merchantSDKContext_.beginInitialization()) {
        // The running start-up owns the shared state; only this caller hears
        // of the refusal.
        report(TRQSDKInitializationState::Failed,
               TRQUtils::errorObjectWithDomain(TRQMerchantSDKInitializationErrorDomain,
                                               TRQErrorCode::InitializationStarted,
                                               TRQUtils::localeProviderText("trq_sdk_initalization_started")),
               false);
        return;
    }
    // Reached only by the call that won the claim, so a refused call does not touch the listener,
    // the storage or the configuration.
    expressStartupServices()->startAccountStateListener();
    setMerchantLibState(TRQSDKInitializationState::Started, std::nullopt);
    initializePersistentStorage();
    setupSDKConfiguration(configuration);
    setupSDKLocale(configuration);
    setupRPDConfiguration(configuration);
}

void TRQMerchantInitializer::initializePersistentStorage() {
    TRVStorageManager::setSQLiteStorage(
        std::make_shared<TRVSQLiteStorageAccess>(kTRQMerchantDatabaseFileName, kTRQMerchantDatabaseBundleIdentifier));
}

// A return from here ends only this step: the caller still goes on to the locale and express
// set-up.
void TRQMerchantInitializer::setupSDKConfiguration(const std::shared_ptr<TRQConfiguration>& configuration) {
    if (!configuration) {
        setSdkStateFail();
        return;
    }
    // The result is an error when there is no connection and empty when there is one, so a value
    // here means failure. It is converted to the initialization domain before it is reported.
    if (auto offline = TRVUtils::isInternetConnectionAvailable()) {
        setMerchantLibState(TRQSDKInitializationState::Failed,
                            TRQUtils::errorByConvertingCoreError(*offline, TRQMerchantSDKInitializationErrorDomain));
        return;
    }
    // The analytics action is sent once validation has finished, whether it passed or not, but
    // without waiting for the downloads, which are merely queued by then.
    platform::DispatchQueue::global()->async([self = shared_from_this(), configuration] {
        self->processConfigurationState(configuration);
        TRVAnalyticsManager::sharedManager().trackActionWithDictionary(
            TRQOmnitureManager::sharedManager().sdkInitializationState());
    });
}

void TRQMerchantInitializer::processConfigurationState(const std::shared_ptr<TRQConfiguration>& configuration) {
    std::optional<platform::Error> error;
    if (!configuration->isValidConfiguration(&error)) {
        setMerchantLibState(TRQSDKInitializationState::Failed, std::move(error));
        return;
    }
    // Must come before the downloads are queued: the download's success callback reads the
    // configuration back from the context to find the locale.
    persistConfiguration(configuration);
    platform::DispatchQueue::main()->async([self = shared_from_this()] {
        self->downloadJSONConfiguration();
        self->downloadCardBrandJSON();
    });
}

void TRQMerchantInitializer::persistConfiguration(const std::shared_ptr<TRQConfiguration>& configuration) {
    merchantSDKContext_.setConfiguration(configuration);
}

// Failure reaches the host by three routes: a download that reports false becomes the general
// failure, a download error is passed on unchanged, and a validation failure carries whatever
// error the validator gives.
void TRQMerchantInitializer::downloadJSONConfiguration() {
    const auto target = documentsFile(kConfigFileName);
    auto self = shared_from_this();
    TRVFileManager::fileWithURL(
        getEnvironmentSpecificConfigURL(), target, std::nullopt,
        [self, target](bool success) {
            if (!success) {
                self->setSdkStateFail();
                return;
            }
            // Must precede the validation below, which applies the feature flags while it runs; an
            // observer added afterwards would miss their update.
            self->setupObserverForFeatureConfigUpdate();
            const auto configuration = self->merchantSDKContext_.configuration();
            std::optional<platform::Locale> locale;
            if (configuration) {
                locale = configuration->locale();
            }
            // The run is synchronous; its only deferred report has its own copy
            // of the completion.
            TRQConfigJSONValidator validator(self->merchantSDKContext_);
            validator.downloadAndParseConfigJSON(
                target,
                [self](bool valid, std::optional<platform::Error> error) {
                    // Flags are applied only by a run that passed, and then
                    // before this report; after a failed run the observer would
                    // wait for another start-up's flags and keep this one alive.
                    self->removeFeatureObserver();
                    if (valid) {
                        self->setMerchantLibState(TRQSDKInitializationState::Initialized, std::nullopt);
                    } else {
                        // The error may be empty, as after a failed wallet list check, so a
                        // handler can receive the failed state without an error object.
                        self->setMerchantLibState(TRQSDKInitializationState::Failed, std::move(error));
                    }
                },
                std::move(locale));
        },
        [self](const platform::Error& error) { self->setMerchantLibState(TRQSDKInitializationState::Failed, error); });
}

// Both outcomes are ignored, so this download never changes the start-up state or reaches the
// host's handler.
void TRQMerchantInitializer::downloadCardBrandJSON() {
    TRVFileManager::fileWithURL(
        getCardBrandJsonURL(), documentsFile(kCardBrandFileName), std::nullopt, [](bool) {},
        [](const platform::Error&) {});
}

void TRQMerchantInitializer::setupObserverForFeatureConfigUpdate() {
    std::lock_guard lock(observerMutex_);
    // An observer already in place is kept, so a repeated call does not make one flag update run
    // the handler twice.
    if (featureObserver_) {
        return;
    }
    featureObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        TRQRPDFeatureFlagUpdateNotification, nullptr, nullptr,
        [self = shared_from_this()](const platform::Notification&) { self->featureConfigDidUpdate(); });
}

// Returns true to the one caller that took the token out. The notification and the end of
// validation can both come here, and whichever is second finds the token empty and gets false.
bool TRQMerchantInitializer::removeFeatureObserver() {
    platform::NotificationCenter::ObserverToken token;
    {
        // The lock covers only taking the token; the removal happens outside it because the
        // observer's own block locks the same mutex.
        std::lock_guard lock(observerMutex_);
        token = std::move(featureObserver_);
        featureObserver_.reset();
    }
    if (!token) {
        return false;
    }
    // Removing drops the observer's hold on this initializer; `token` keeps
    // the block alive until this call returns.
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    return true;
}

void TRQMerchantInitializer::featureConfigDidUpdate() {
    // Acts on the first update only; if the observer was already removed, the notification is
    // dropped.
    if (!removeFeatureObserver()) {
        return;
    }
    // With biometrics switched off by the new flags, a stored token must not remain usable, so it
    // is deleted.
    if (!TRQRPDFeatureFlags::sharedInstance().isBiometricsEnabled()) {
        expressStartupServices()->deleteBiometricTokenData();
    }
}

void TRQMerchantInitializer::setupSDKLocale(const std::shared_ptr<TRQConfiguration>& configuration) {
    std::optional<platform::Locale> locale;
    if (configuration) {
        locale = configuration->locale();
    }
    if (auto provider = merchantSDKContext_.localeProvider()) {
        // Without a configuration the provider is given an empty locale. The empty callback means
        // that nothing in start-up waits for the change.
        provider->setLocale(std::move(locale), [](const TRVLocaleProviderConfiguration&) {});
    }
}

void TRQMerchantInitializer::setupRPDConfiguration(const std::shared_ptr<TRQConfiguration>& configuration) {
    const auto services = expressStartupServices();
    services->downloadWalletCertificateChain();
    // The registered locale wins over the merchant's: with en_GB registered and fr_FR configured,
    // the en_GB content is fetched. When neither exists, the fetch is skipped.
    auto locale = services->retrieveUserRegisteredLocale();
    if (!locale && configuration) {
        locale = configuration->locale();
    }
    if (locale) {
        services->fetchLegalContentVersions(*locale);
    }
}

void TRQMerchantInitializer::setMerchantLibState(TRQSDKInitializationState state,
                                                 std::optional<platform::Error> error) {
    report(state, std::move(error), true);
}

// Common end of each state change. `storeState` is false for a refused call, whose failure must
// not overwrite the state of the start-up already running.
void TRQMerchantInitializer::report(TRQSDKInitializationState state, std::optional<platform::Error> error,
                                    bool storeState) {
    if (state != TRQSDKInitializationState::Started) {
        // Built before the new state is stored: it tells the state held until now.
        TRQRPDLogger::logInformation(logInfo(), TRQRPDLoggerEvent::sdkInitialization);
        TRQRPDLogger::logInformation(DeviceUtils::deviceInfo(), TRQRPDLoggerEvent::deviceInfo);
        TRQRPDExceptionManager::sharedManager()->stopExceptionHandling();
    } else {
        const auto exceptions = TRQRPDExceptionManager::sharedManager();
        // The last crash information is synchronized before handling starts again for this run.
        exceptions->syncLastCrashInformation();
        exceptions->startExceptionHandling();
    }
    // Stored before the handler is queued, so a handler that reads the context does not see the
    // state from before this report.
    if (storeState) {
        merchantSDKContext_.setSdkInitializationState(state);
    }
    if (auto handler = initializeStateHandler()) {
        // The handler is taken now and moved into the block, so replacing it later does not
        // redirect this report. Queueing even from the main queue keeps the host's code from
        // running inside the call that reported.
        platform::DispatchQueue::main()->async(
            [handler = std::move(handler), state, error = std::move(error)]() mutable {
                handler(nlohmann::json{{kInitializeStateKey, static_cast<std::int64_t>(state)}}, std::move(error));
            });
    }
}

// Used where no more specific error is at hand: a null configuration, or a download that reports
// false.
void TRQMerchantInitializer::setSdkStateFail() {
    setMerchantLibState(
        TRQSDKInitializationState::Failed,
        TRQUtils::errorObjectWithDomain(TRQMerchantSDKInitializationErrorDomain, TRQErrorCode::GeneralFailure,
                                        TRQUtils::localeProviderText("sdk_err_internal_failure")));
}

nlohmann::json TRQMerchantInitializer::logInfo() const {
    const auto& environment = TRVEnvironmentConfiguration::sharedInstance();
    nlohmann::json info = nlohmann::json::object();
    // Absent values leave their key out instead of adding a null, so a reader of the log must
    // expect missing keys.
    const auto put = [&info](const char* key, const std::optional<std::string>& value) {
        if (value) {
            info[key] = *value;
        }
    };
    put("walletHost", environment.walletHost());
    put("fendrelHost", environment.fendrelHost());
    put("environment", environment.environment());
    put("checkoutSDKVersion", environment.checkoutSDKVersion());
    put("canonicalSDKVersion", environment.canonicalSDKVersion());
    // One snapshot supplies both the configuration and the state, instead of two separate reads
    // between which another thread could change them.
    const auto picture = merchantSDKContext_.snapshot();
    if (const auto& configuration = picture.configuration) {
        put("merchantName", configuration->merchantName());
        if (configuration->locale()) {
            info["locale"] = configuration->locale()->identifier();
        }
        info["isExpressEnabled"] = configuration->expressCheckoutEnabled();
    }
    info["sdkInitializationState"] = static_cast<std::int64_t>(picture.state);
    return info;
}

// The address depends on the SDK version, so without one there is no URL. The environment selects
// the path pattern, and the version fills its placeholder.
std::optional<platform::URL> TRQMerchantInitializer::getEnvironmentSpecificConfigURL() const {
    const auto version = TRVEnvironmentConfiguration::sharedInstance().checkoutSDKVersion();
    if (!version) {
        return std::nullopt;
    }
    const char* format =
        TRQUtils::isProductionENV() ? kConfigJSONRelativePathProductionENV : kConfigJSONRelativePathOtherENV;
    return contentHostURL(platform::text::formatPlaceholders(format, {*version}));
}

std::optional<platform::URL> TRQMerchantInitializer::getCardBrandJsonURL() const {
    return contentHostURL(kCardBrandJSONRelativePath);
}

// Built anew on each call, so the text follows the locale provider at that moment.
platform::Error TRQMerchantInitializer::sdkNotInitializedError() {
    return TRQUtils::errorObjectWithDomain(TRQMerchantSDKInitializationErrorDomain, TRQErrorCode::GeneralFailure,
                                           TRQUtils::localeProviderText("trq_not_initialized"));
}

void TRQMerchantInitializer::handleSDKNotInitializedError(const std::shared_ptr<TRQMerchantDelegate>& delegate) {
    if (delegate) {
        delegate->didReceiveCheckoutError(sdkNotInitializedError());
    }
    // Runs with or without a delegate, so exception handling is stopped even when nobody receives
    // the error.
    TRQRPDExceptionManager::sharedManager()->stopExceptionHandling();
}
