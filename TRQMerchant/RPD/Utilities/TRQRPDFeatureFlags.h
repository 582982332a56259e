// The process-wide feature flags: seven switches that turn parts of the
// library on or off. The remote configuration sets them at start-up from its
// global set overlaid by the set of the country of the locale in use; every
// application is announced with "FeatureFlagUpdateNotification".
//
// Thread safety: flags are applied on the queue that parses the
// configuration and read on the main queue, so the seven values sit behind
// one guarded value and an application replaces them together. Any thread may call
// any member; the notification is posted on the applying thread, after the
// lock is released.
#pragma once

#include <nlohmann/json.hpp>

#include "platform/foundation/Guarded.h"
#include "platform/foundation/Locale.h"

inline constexpr const char* kFeatureFlagBiometrics = "biometrics";
inline constexpr const char* kFeatureFlagAnalytics = "analytics";
inline constexpr const char* kFeatureFlagAppToWebCheckout = "appToWebCheckout";
inline constexpr const char* kFeatureFlagExpressPairing = "expressPairing";
inline constexpr const char* kFeatureFlagAddCard = "addCard";
inline constexpr const char* kFeatureFlagPinAuthentication = "pinAuthentication";
inline constexpr const char* kFeatureFlagRPDCheckout = "RPDCheckout";
inline constexpr const char* kFeatureFlagsConfiguration = "featureFlagsState";
inline constexpr const char* kRPDCountryNameKey = "name";

inline constexpr const char* TRQRPDFeatureFlagUpdateNotification = "FeatureFlagUpdateNotification";

class TRQRPDFeatureFlags {
public:
    // The one instance, made on first use (thread-safe) with every flag on
    // except PIN authentication.
    static TRQRPDFeatureFlags& sharedInstance();

    // Applies the flags of the whole remote configuration `config` for
    // `locale`: the defaults when `config` is not an object, else
    // parseFeatureFlags. The locale is used as given; nothing re-reads a
    // locale that may have changed meanwhile.
    static void initializeWithConfig(const nlohmann::json& config, const platform::Locale& locale);

    // "globalConfig"."featureFlagsState" overlaid by the "featureFlagsState"
    // of the first country whose "name" equals the locale's country code,
    // then setConfigFlags. Without a global set (absent or not an object)
    // nothing is merged and every flag goes off; a country set that is not
    // an object overlays nothing.
    static void parseFeatureFlags(const nlohmann::json& config, const platform::Locale& locale);

    // Sets all seven flags of the shared instance from `flags` (a JSON
    // boolean, or a number other than 0, is on; a missing key, null or any
    // other value is off) and posts the notification.
    static void setConfigFlags(const nlohmann::json& flags);

    // The seven switches, as one picture.
    struct Flags {
        bool biometrics = true;
        bool analytics = true;
        bool appToWebCheckout = true;
        bool expressPairing = true;
        bool addCard = true;
        bool pinAuthentication = false;
        bool rpdCheckout = true;
    };

    TRQRPDFeatureFlags();
    TRQRPDFeatureFlags(const TRQRPDFeatureFlags&) = delete;
    TRQRPDFeatureFlags& operator=(const TRQRPDFeatureFlags&) = delete;

    // Puts the initial values back and posts the notification.
    void setupDefaultConfiguration();

    // All seven as they stand at one moment, for a caller that tests several.
    Flags flags() const;

    bool isBiometricsEnabled() const;
    void setBiometricsEnabled(bool enabled);
    bool isAnalyticsEnabled() const;
    void setAnalyticsEnabled(bool enabled);
    bool isAppToWebCheckoutEnabled() const;
    void setAppToWebCheckoutEnabled(bool enabled);
    bool isExpressPairingEnabled() const;
    void setExpressPairingEnabled(bool enabled);
    bool isAddCardEnabled() const;
    void setAddCardEnabled(bool enabled);
    bool isPinAuthenticationEnabled() const;
    void setPinAuthenticationEnabled(bool enabled);
    bool isRPDCheckoutEnabled() const;
    void setRPDCheckoutEnabled(bool enabled);

private:
    void apply(const Flags& flags);

    platform::Guarded<Flags> flags_;
};
