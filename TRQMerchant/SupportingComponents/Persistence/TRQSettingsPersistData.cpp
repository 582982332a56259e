/*
 * Turns a settings record into keyed archive entries and back. The two coding methods mirror each
 * other: an entry is written and read under the same key constant, so a change to one must be made
 * in the other. The locale goes through a private wrapper object that carries just its identifier,
 * and reading rebuilds the locale from it. Reading starts from a default record and fills it
 * through the setters, so a missing entry leaves a usable record instead of failing the read.
 */
#include "TRQMerchant/SupportingComponents/Persistence/TRQSettingsPersistData.h"

namespace {

constexpr const char* kLocaleIdentifierKey = "identifier";

// A locale as an archived object of its own, holding its identifier.
class ArchivedLocale : public platform::Archivable {
public:
    static constexpr std::string_view kClassName = "Locale";

    explicit ArchivedLocale(std::string identifier) : identifier_(std::move(identifier)) {}

    std::string className() const override { return std::string(kClassName); }
    void encodeWithCoder(platform::Coder& coder) const override { coder.encode(kLocaleIdentifierKey, identifier_); }
    static std::shared_ptr<ArchivedLocale> initWithCoder(const platform::Coder& coder) {
        // Without an identifier the result is nullptr instead of a wrapper with empty text, so no
        // locale is ever built from a missing value.
        auto identifier = coder.decodeString(kLocaleIdentifierKey);
        return identifier ? std::make_shared<ArchivedLocale>(std::move(*identifier)) : nullptr;
    }

    const std::string& identifier() const { return identifier_; }

private:
    std::string identifier_;
};

}  // namespace

void TRQSettingsPersistData::encodeWithCoder(platform::Coder& coder) const {
    coder.encode(kTRQRPDMerchantAppInstanceId, merchantAppInstanceId_);
    // A locale "en_GB" is stored as a nested object whose "identifier" is "en_GB"; nothing else of
    // the locale is kept.
    if (userRegisteredLocale_) {
        coder.encode(kTRQRPDUserRegisteredLocale, ArchivedLocale(userRegisteredLocale_->identifier()));
    }
    coder.encode(kTRQRPDMaskedUserName, maskedUserName_);
    coder.encode(kTRQRPDIsEmail, isEmail_);
    coder.encode(kTRQRPDIsPinCreated, isPinCreated_);
}

std::shared_ptr<TRQSettingsPersistData> TRQSettingsPersistData::initWithCoder(const platform::Coder& coder) {
    auto data = std::make_shared<TRQSettingsPersistData>();
    data->setMerchantAppInstanceId(coder.decodeString(kTRQRPDMerchantAppInstanceId));
    if (auto locale = coder.decodeObject<ArchivedLocale>(kTRQRPDUserRegisteredLocale)) {
        data->setUserRegisteredLocale(platform::Locale(locale->identifier()));
    }
    data->setMaskedUserName(coder.decodeString(kTRQRPDMaskedUserName));
    data->setIsEmail(coder.decodeBool(kTRQRPDIsEmail).value_or(false));
    data->setIsPinCreated(coder.decodeBool(kTRQRPDIsPinCreated).value_or(false));
    return data;
}

std::vector<std::string> TRQSettingsPersistData::getSettingsKeys() {
    return {kTRQRPDMerchantAppInstanceId, kTRQRPDUserRegisteredLocale, kTRQRPDMaskedUserName, kTRQRPDIsEmail,
            kTRQRPDIsPinCreated};
}
