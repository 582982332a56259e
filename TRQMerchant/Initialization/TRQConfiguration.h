// The merchant's configuration of the library, filled by the host app and
// handed to initialize: the merchant's locale, name, country code and user
// id, and whether express checkout is enabled. Start-up validates it and
// keeps it in the SDK context, where the checkout and express layers read it.
//
// Thread safety: none of its own. The host fills it before initialize and
// leaves it unchanged afterwards; from then on it is only read.
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/Locale.h"

class TRQConfiguration {
public:
    // Express checkout off; the version is the environment configuration's
    // canonical SDK version at this moment.
    TRQConfiguration();

    const std::optional<std::string>& version() const { return version_; }
    void setVersion(std::optional<std::string> version) { version_ = std::move(version); }

    // Required.
    const std::optional<platform::Locale>& locale() const { return locale_; }
    void setLocale(std::optional<platform::Locale> locale) { locale_ = std::move(locale); }

    // Required; reported as "payToName".
    const std::optional<std::string>& merchantName() const { return merchantName_; }
    void setMerchantName(std::optional<std::string> name) { merchantName_ = std::move(name); }

    // Enables pairing and makes the merchant user id required.
    bool expressCheckoutEnabled() const { return expressCheckoutEnabled_; }
    void setExpressCheckoutEnabled(bool enabled) { expressCheckoutEnabled_ = enabled; }

    // Not validated.
    const std::optional<std::string>& merchantCountryCode() const { return merchantCountryCode_; }
    void setMerchantCountryCode(std::optional<std::string> code) { merchantCountryCode_ = std::move(code); }

    // Required when express checkout is enabled; reported as "userId".
    const std::optional<std::string>& merchantUserId() const { return merchantUserId_; }
    void setMerchantUserId(std::optional<std::string> userId) { merchantUserId_ = std::move(userId); }

    // Checks, in this order, the merchant name, the merchant user id and the
    // locale, and stops at the first failure, whose error (10002 of the
    // initialization domain) goes to `error` when it is given.
    bool isValidConfiguration(std::optional<platform::Error>* error) const;

    // Absent: the null-value error; present: invalid when empty after
    // trimming white space and line breaks.
    bool isValidMerchantName(const std::optional<std::string>& name, std::optional<platform::Error>* error) const;
    // Valid whenever express checkout is off; otherwise as the name.
    bool isValidMerchantUserId(const std::optional<std::string>& userId, std::optional<platform::Error>* error) const;
    // Valid when a locale is present.
    bool isValidMerchantLocale(const std::optional<platform::Locale>& locale,
                               std::optional<platform::Error>* error) const;

    // The fields as one text, for logs.
    std::string description() const;

private:
    std::optional<std::string> version_;
    std::optional<platform::Locale> locale_;
    std::optional<std::string> merchantName_;
    bool expressCheckoutEnabled_ = false;
    std::optional<std::string> merchantCountryCode_;
    std::optional<std::string> merchantUserId_;
};
