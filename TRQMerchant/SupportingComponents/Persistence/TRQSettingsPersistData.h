// The settings record of the express flows: the merchant app instance id the
// wallet gave, the masked user name (a masked e-mail address or mobile
// number), the locale the user registered with, and whether a PIN was ever
// created on this device. The settings store keeps it under
// kTRQRPDMerchantAppInstanceId.
//
// Archived under the keys of getSettingsKeys(): the three values as
// objects (absent ones left out), then the two flags; a missing value reads
// as absent, a missing flag as false.
//
// Thread safety: a value object; each read of the store makes a new one, and
// one thread at a time uses it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/Locale.h"

inline constexpr const char* kTRQRPDMerchantAppInstanceId = "merchantAppInstanceId";
inline constexpr const char* kTRQRPDMaskedUserName = "maskedUserName";
inline constexpr const char* kTRQRPDUserRegisteredLocale = "userRegisteredLocale";
inline constexpr const char* kTRQRPDIsEmail = "isEmail";
inline constexpr const char* kTRQRPDIsPinCreated = "isPinCreated";

class TRQSettingsPersistData : public platform::Archivable {
public:
    static constexpr std::string_view kClassName = "TRQSettingsPersistData";

    // Every field absent or false.
    TRQSettingsPersistData() = default;

    std::string className() const override { return std::string(kClassName); }
    void encodeWithCoder(platform::Coder& coder) const override;
    static std::shared_ptr<TRQSettingsPersistData> initWithCoder(const platform::Coder& coder);

    // "merchantAppInstanceId", "userRegisteredLocale", "maskedUserName",
    // "isEmail", "isPinCreated".
    static std::vector<std::string> getSettingsKeys();

    const std::optional<std::string>& merchantAppInstanceId() const { return merchantAppInstanceId_; }
    void setMerchantAppInstanceId(std::optional<std::string> value) { merchantAppInstanceId_ = std::move(value); }
    const std::optional<std::string>& maskedUserName() const { return maskedUserName_; }
    void setMaskedUserName(std::optional<std::string> value) { maskedUserName_ = std::move(value); }
    const std::optional<platform::Locale>& userRegisteredLocale() const { return userRegisteredLocale_; }
    void setUserRegisteredLocale(std::optional<platform::Locale> value) { userRegisteredLocale_ = std::move(value); }
    bool isEmail() const { return isEmail_; }
    void setIsEmail(bool value) { isEmail_ = value; }
    bool isPinCreated() const { return isPinCreated_; }
    void setIsPinCreated(bool value) { isPinCreated_ = value; }

private:
    std::optional<std::string> merchantAppInstanceId_;
    std::optional<std::string> maskedUserName_;
    std::optional<platform::Locale> userRegisteredLocale_;
    bool isEmail_ = false;
    bool isPinCreated_ = false;
};
