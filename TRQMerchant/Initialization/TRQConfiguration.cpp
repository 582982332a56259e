/*
 * Checks the merchant's configuration before start-up uses it and renders it as text for logs. The
 * whole check chains the three field checks, which share one error slot; the two string fields
 * pass through a common helper that tells an absent value from a present but unacceptable one.
 */
#include "TRQMerchant/Initialization/TRQConfiguration.h"

#include <cstdio>

#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "TRVCore/EnvironmentConfigurations/TRVEnvironmentConfiguration.h"

namespace {

// An absent value gets the null-value error here; a present one, such as "  ", goes on to the
// shared string check, which reports its own error. A null `error` just drops the detail.
bool checkString(const std::optional<std::string>& value, const char* field, std::optional<platform::Error>* error) {
    if (!value) {
        if (error != nullptr) {
            *error = TRQUtils::nullValueErrorForKey(field);
        }
        return false;
    }
    return TRQUtils::isValidStringTypeValues(value, field, error);
}

std::string orNull(const std::optional<std::string>& value) { return value ? *value : "(null)"; }

}  // namespace

TRQConfiguration::TRQConfiguration() : version_(TRVEnvironmentConfiguration::sharedInstance().canonicalSDKVersion()) {}

bool TRQConfiguration::isValidConfiguration(std::optional<platform::Error>* error) const {
    // Short-circuiting keeps the first error: with both name and locale absent, only "payToName"
    // is reported.
    return isValidMerchantName(merchantName_, error) && isValidMerchantUserId(merchantUserId_, error) &&
           isValidMerchantLocale(locale_, error);
}

bool TRQConfiguration::isValidMerchantName(const std::optional<std::string>& name,
                                           std::optional<platform::Error>* error) const {
    return checkString(name, kErrorFieldNamePayToName, error);
}

bool TRQConfiguration::isValidMerchantUserId(const std::optional<std::string>& userId,
                                             std::optional<platform::Error>* error) const {
    // The switch comes from this object, not from the argument, so with express checkout off even
    // an absent id passes.
    if (!expressCheckoutEnabled_) {
        return true;
    }
    return checkString(userId, kErrorFieldNameUserId, error);
}

bool TRQConfiguration::isValidMerchantLocale(const std::optional<platform::Locale>& locale,
                                             std::optional<platform::Error>* error) const {
    if (locale) {
        return true;
    }
    if (error != nullptr) {
        *error = TRQUtils::nullValueErrorForKey(kErrorFieldNameLocale);
    }
    return false;
}

std::string TRQConfiguration::description() const {
    // Room for a 64-bit pointer: "0x", 16 digits and the terminator take 19 bytes.
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return "<TRQConfiguration: " + std::string(address) + ",\n SDK Version: " + orNull(version_) +
           ",\n Locale: " + (locale_ ? locale_->identifier() : std::string("(null)")) +
           ",\n PayToName : " + orNull(merchantName_) + ", \n merchantUserId : " + orNull(merchantUserId_) +
           ", \n merchantCountryCode : " + orNull(merchantCountryCode_);
}
