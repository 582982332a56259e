/*
 * Turns the remote configuration into seven switches and announces each application.
 * initializeWithConfig either restores the defaults or goes through parseFeatureFlags, which
 * merges the global and country sets and hands the result to setConfigFlags. Both routes end in
 * apply(), which replaces the guarded value as a whole and then posts the notification. The static
 * functions always act on the shared instance.
 */
#include "TRQMerchant/RPD/Utilities/TRQRPDFeatureFlags.h"

#include "TRQMerchant/SupportingComponents/Utility/TRQConstants.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/NotificationCenter.h"

namespace {

bool flagValue(const nlohmann::json& flags, const char* key) {
    return platform::json::boolean(flags, key).value_or(false);
}

}  // namespace

TRQRPDFeatureFlags& TRQRPDFeatureFlags::sharedInstance() {
    static TRQRPDFeatureFlags instance;
    return instance;
}

TRQRPDFeatureFlags::TRQRPDFeatureFlags() = default;

void TRQRPDFeatureFlags::initializeWithConfig(const nlohmann::json& config, const platform::Locale& locale) {
    if (!config.is_object()) {
        // The defaults leave six flags on and PIN authentication off, unlike an object without a
        // global set, which turns all seven off.
        sharedInstance().setupDefaultConfiguration();
        return;
    }
    parseFeatureFlags(config, locale);
}

void TRQRPDFeatureFlags::parseFeatureFlags(const nlohmann::json& config, const platform::Locale& locale) {
    const std::string countryCode = locale.countryCode();

    const nlohmann::json* countryFlags = nullptr;
    if (const nlohmann::json* countries = platform::json::array(config, kCountries)) {
        for (const auto& country : *countries) {
            if (platform::json::string(country, kRPDCountryNameKey) == countryCode) {
                countryFlags = platform::json::object(country, kFeatureFlagsConfiguration);
                // The first country with a matching name decides, even when it has no flag object;
                // a later duplicate is not looked at.
                break;
            }
        }
    }

    // Stays null without a global set, even if a country set was found, because the overlay
    // happens only on top of global flags.
    nlohmann::json merged = nullptr;
    if (const nlohmann::json* global = platform::json::object(config, kGlobalConfiguration)) {
        if (const nlohmann::json* globalFlags = platform::json::object(*global, kFeatureFlagsConfiguration)) {
            merged = *globalFlags;
            if (countryFlags != nullptr) {
                // Country values win key by key. Global {"biometrics": true, "addCard": true} with
                // country {"addCard": false} gives biometrics on and addCard off; the five keys in
                // neither set end up off.
                merged.update(*countryFlags);
            }
        }
    }
    setConfigFlags(merged);
}

void TRQRPDFeatureFlags::setConfigFlags(const nlohmann::json& flags) {
    // The member defaults do not survive here: all seven are assigned below, so a key missing from
    // the flags means off, not its initial value.
    Flags values;
    values.biometrics = flagValue(flags, kFeatureFlagBiometrics);
    values.analytics = flagValue(flags, kFeatureFlagAnalytics);
    values.appToWebCheckout = flagValue(flags, kFeatureFlagAppToWebCheckout);
    values.expressPairing = flagValue(flags, kFeatureFlagExpressPairing);
    values.addCard = flagValue(flags, kFeatureFlagAddCard);
    values.pinAuthentication = flagValue(flags, kFeatureFlagPinAuthentication);
    values.rpdCheckout = flagValue(flags, kFeatureFlagRPDCheckout);
    sharedInstance().apply(values);
}

void TRQRPDFeatureFlags::setupDefaultConfiguration() { apply(Flags{}); }

void TRQRPDFeatureFlags::apply(const Flags& flags) {
    // Stored before posting, so an observer that reads the flags in response finds the new values.
    flags_.set(flags);
    platform::NotificationCenter::defaultCenter().post(TRQRPDFeatureFlagUpdateNotification);
}

TRQRPDFeatureFlags::Flags TRQRPDFeatureFlags::flags() const { return flags_.get(); }

bool TRQRPDFeatureFlags::isBiometricsEnabled() const { return flags_.get(&Flags::biometrics); }
// Like the other single-flag setters, this changes one member in place and posts no notification.
void TRQRPDFeatureFlags::setBiometricsEnabled(bool enabled) { flags_.set(&Flags::biometrics, enabled); }
bool TRQRPDFeatureFlags::isAnalyticsEnabled() const { return flags_.get(&Flags::analytics); }
void TRQRPDFeatureFlags::setAnalyticsEnabled(bool enabled) { flags_.set(&Flags::analytics, enabled); }
bool TRQRPDFeatureFlags::isAppToWebCheckoutEnabled() const { return flags_.get(&Flags::appToWebCheckout); }
void TRQRPDFeatureFlags::setAppToWebCheckoutEnabled(bool enabled) { flags_.set(&Flags::appToWebCheckout, enabled); }
bool TRQRPDFeatureFlags::isExpressPairingEnabled() const { return flags_.get(&Flags::expressPairing); }
void TRQRPDFeatureFlags::setExpressPairingEnabled(bool enabled) { flags_.set(&Flags::expressPairing, enabled); }
bool TRQRPDFeatureFlags::isAddCardEnabled() const { return flags_.get(&Flags::addCard); }
void TRQRPDFeatureFlags::setAddCardEnabled(bool enabled) { flags_.set(&Flags::addCard, enabled); }
bool TRQRPDFeatureFlags::isPinAuthenticationEnabled() const { return flags_.get(&Flags::pinAuthentication); }
void TRQRPDFeatureFlags::setPinAuthenticationEnabled(bool enabled) { flags_.set(&Flags::pinAuthentication, enabled); }
bool TRQRPDFeatureFlags::isRPDCheckoutEnabled() const { return flags_.get(&Flags::rpdCheckout); }
void TRQRPDFeatureFlags::setRPDCheckoutEnabled(bool enabled) { flags_.set(&Flags::rpdCheckout, enabled); }
