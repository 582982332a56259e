// One start-up of the library: sets up remote logging and the library's
// bundle, opens the persistent store, validates the merchant configuration,
// downloads and validates the remote configuration and the card-brand
// schema, selects the locale, starts the express prefetches, and reports
// each initialization state (1 started, 2 initialized, 3 failed) to the SDK
// context and to the status callback as {"InitializeStateStatus": n}.
//
// A call made while another start-up runs (state 1) is refused: its own
// callback hears 3 with error 10014, and the context keeps the running
// start-up's state. Every report of 2 or 3 stops crash capture, so the host
// app's own crashes are never recorded as the library's.
//
// Thread safety: initialize is called on the main thread. The work then
// runs on the global queue (configuration check), the main queue (download
// start) and the download's threads (remote configuration check); every
// status callback runs on the main queue, in the order of the reports. An
// initializer keeps itself alive while its work is pending.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include <nlohmann/json.hpp>

#include "TRQMerchant/RPD/Utilities/TRQRPDUtilitiesConstants.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Guarded.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/URL.h"

class TRQConfiguration;
class TRQExpressStartupServices;
class TRQMerchantDelegate;

inline constexpr const char* kInitializeStateKey = "InitializeStateStatus";
inline constexpr const char* kConfigJSONRelativePathProductionENV = "fendrel-switch/mobilecheckout/ios/%@/config.json";
inline constexpr const char* kConfigJSONRelativePathOtherENV =
    "fendrel-switch/mobilecheckout/ios/%@/environments_config.json";
inline constexpr const char* kConfigFileName = "config.json";
inline constexpr const char* kCardBrandJSONRelativePath =
    "fendrel-switch/mobilecheckout/common/default-card-schema.json";
inline constexpr const char* kTRQMerchantDatabaseFileName = "TRQMerchantDB";
inline constexpr const char* kTRQMerchantDatabaseBundleIdentifier = "com.fendrel.TRQMerchant";

class TRQMerchantInitializer : public std::enable_shared_from_this<TRQMerchantInitializer> {
public:
    // (the status dictionary, the error or nothing), on the main queue.
    using StatusBlock = std::function<void(const nlohmann::json& status, std::optional<platform::Error> error)>;

    // A new initializer: configures the remote logger, hands the library
    // bundle to the environment configuration and clears the context's
    // cached look-ups.
    static std::shared_ptr<TRQMerchantInitializer> create();

    TRQMerchantInitializer(const TRQMerchantInitializer&) = delete;
    TRQMerchantInitializer& operator=(const TRQMerchantInitializer&) = delete;

    void initializeSDKWithConfiguration(std::shared_ptr<TRQConfiguration> configuration, StatusBlock onStatus);

    // The steps of a start-up.
    void initializePersistentStorage();
    void setupSDKConfiguration(const std::shared_ptr<TRQConfiguration>& configuration);
    void processConfigurationState(const std::shared_ptr<TRQConfiguration>& configuration);
    void persistConfiguration(const std::shared_ptr<TRQConfiguration>& configuration);
    void downloadJSONConfiguration();
    void downloadCardBrandJSON();
    void setupObserverForFeatureConfigUpdate();
    void featureConfigDidUpdate();
    void setupSDKLocale(const std::shared_ptr<TRQConfiguration>& configuration);
    void setupRPDConfiguration(const std::shared_ptr<TRQConfiguration>& configuration);
    // Logs 2 and 3 and stops crash capture; for 1 sends the last crash and
    // starts capture. Stores the state and queues the callback.
    void setMerchantLibState(TRQSDKInitializationState state, std::optional<platform::Error> error);
    // State 3 with error 10005 "sdk_err_internal_failure".
    void setSdkStateFail();
    // The SDK-information entry of the remote log; absent values left out.
    nlohmann::json logInfo() const;
    std::optional<platform::URL> getEnvironmentSpecificConfigURL() const;
    std::optional<platform::URL> getCardBrandJsonURL() const;

    // Error 10005 of the initialization domain with the text of
    // "trq_not_initialized".
    static platform::Error sdkNotInitializedError();
    // Sends sdkNotInitializedError() to the delegate's error callback and
    // stops crash capture.
    static void handleSDKNotInitializedError(const std::shared_ptr<TRQMerchantDelegate>& delegate);

    // The express services start-up calls; null puts the express layer's
    // own back (TRQRPDExpressStartupServices).
    static void setExpressStartupServices(std::shared_ptr<TRQExpressStartupServices> services);
    static std::shared_ptr<TRQExpressStartupServices> expressStartupServices();

private:
    TRQMerchantInitializer();

    StatusBlock initializeStateHandler() const;
    void report(TRQSDKInitializationState state, std::optional<platform::Error> error, bool storeState);
    // Unregisters the feature-flag observer; false when none was registered.
    bool removeFeatureObserver();

    TRQMerchantSDKContext& merchantSDKContext_;
    platform::Guarded<StatusBlock> initializeStateHandler_;
    std::mutex observerMutex_;
    platform::NotificationCenter::ObserverToken featureObserver_;
};
