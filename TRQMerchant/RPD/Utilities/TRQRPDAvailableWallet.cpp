#include "TRQMerchant/RPD/Utilities/TRQRPDAvailableWallet.h"

#include <array>
#include <cstdint>

#include "TRQMerchant/RPD/Utilities/TRQRPDKeyRules.h"
#include "TRVCore/EnvironmentConfigurations/TRVEnvironmentConfiguration.h"

namespace {

using Rule = TRQRPDKeyRule<TRQRPDAvailableWallet>;

// "walletId" comes as a JSON number; the library compares it as text.
std::optional<std::string> walletIdText(const nlohmann::json& value) {
    if (value.is_string()) {
        return value.get<std::string>();
    }
    if (auto integer = platform::json::asInteger(value)) {
        return std::to_string(*integer);
    }
    if (value.is_number()) {
        return value.dump();
    }
    return std::nullopt;
}

void readEnvironment(TRQRPDAvailableWallet& wallet, const nlohmann::json& environments) {
    auto name = TRVEnvironmentConfiguration::sharedInstance().environment();
    const nlohmann::json* addresses = name ? platform::json::object(environments, *name) : nullptr;
    if (!addresses) {
        return;
    }
    wallet.setSignInURL(platform::json::string(*addresses, kAvailableWalletSignInURL));
    wallet.setForgotPasswordURL(platform::json::string(*addresses, kAvailableWalletForgotPasswordURL));
    wallet.setTAndCUrl(platform::json::string(*addresses, kAvailableWalletTermsConditionURL));
    wallet.setPrivacyUrl(platform::json::string(*addresses, kAvailableWalletPrivacyPolicyURL));
}

const std::array<Rule, 4> kRules{{
    {kAvailableWalletTenantId,
     [](TRQRPDAvailableWallet& wallet, const nlohmann::json& value) {
         wallet.setTenantId(trqrpd::stringValue(value));
     }},
    {kAvailableWalletId,
     [](TRQRPDAvailableWallet& wallet, const nlohmann::json& value) { wallet.setWalletId(walletIdText(value)); }},
    {kAvailableWalletPasswordPolicy,
     [](TRQRPDAvailableWallet& wallet, const nlohmann::json& value) {
         if (value.is_object()) {
             wallet.setPasswordPolicyDictionary(value);
         }
     }},
    {kAvailableWalletEnvironments, readEnvironment},
}};

std::mutex& builderMutex() {
    static std::mutex mutex;
    return mutex;
}

TRQRPDAvailableWallet::PasswordPolicyBuilder& installedBuilder() {
    static TRQRPDAvailableWallet::PasswordPolicyBuilder builder;
    return builder;
}

}  // namespace

TRQRPDAvailableWallet::TRQRPDAvailableWallet(const nlohmann::json& dictionary) {
    trqrpdFill<TRQRPDAvailableWallet>(*this, dictionary, kRules);
}

std::shared_ptr<TRQRPDAvailableWallet> TRQRPDAvailableWallet::initWithDictionary(const nlohmann::json& dictionary) {
    if (!dictionary.is_object()) {
        return nullptr;
    }
    return std::make_shared<TRQRPDAvailableWallet>(dictionary);
}

void TRQRPDAvailableWallet::setPasswordPolicyBuilder(PasswordPolicyBuilder builder) {
    std::lock_guard lock(builderMutex());
    installedBuilder() = std::move(builder);
}

std::optional<std::string> TRQRPDAvailableWallet::tenantId() const {
    std::lock_guard lock(mutex_);
    return tenantId_;
}

void TRQRPDAvailableWallet::setTenantId(std::optional<std::string> tenantId) {
    std::lock_guard lock(mutex_);
    tenantId_ = std::move(tenantId);
}

std::optional<std::string> TRQRPDAvailableWallet::walletId() const {
    std::lock_guard lock(mutex_);
    return walletId_;
}

void TRQRPDAvailableWallet::setWalletId(std::optional<std::string> walletId) {
    std::lock_guard lock(mutex_);
    walletId_ = std::move(walletId);
}

nlohmann::json TRQRPDAvailableWallet::passwordPolicyDictionary() const {
    std::lock_guard lock(mutex_);
    return passwordPolicyDictionary_;
}

void TRQRPDAvailableWallet::setPasswordPolicyDictionary(nlohmann::json dictionary) {
    std::lock_guard lock(mutex_);
    passwordPolicyDictionary_ = std::move(dictionary);
}

std::shared_ptr<TRQRPDWalletResponsePasswordPolicyModel> TRQRPDAvailableWallet::passwordPolicy() {
    nlohmann::json dictionary;
    {
        std::lock_guard lock(mutex_);
        if (passwordPolicy_) {
            return passwordPolicy_;
        }
        dictionary = passwordPolicyDictionary_;
    }
    PasswordPolicyBuilder builder;
    {
        std::lock_guard lock(builderMutex());
        builder = installedBuilder();
    }
    if (!builder) {
        return nullptr;
    }
    auto built = builder(dictionary);
    std::lock_guard lock(mutex_);
    if (!passwordPolicy_) {
        passwordPolicy_ = std::move(built);
    }
    return passwordPolicy_;
}

void TRQRPDAvailableWallet::setPasswordPolicy(std::shared_ptr<TRQRPDWalletResponsePasswordPolicyModel> policy) {
    std::lock_guard lock(mutex_);
    passwordPolicy_ = std::move(policy);
}

std::optional<std::string> TRQRPDAvailableWallet::signInURL() const {
    std::lock_guard lock(mutex_);
    return signInURL_;
}

void TRQRPDAvailableWallet::setSignInURL(std::optional<std::string> url) {
    std::lock_guard lock(mutex_);
    signInURL_ = std::move(url);
}

std::optional<std::string> TRQRPDAvailableWallet::forgotPasswordURL() const {
    {
        std::lock_guard lock(mutex_);
        if (forgotPasswordURL_) {
            return forgotPasswordURL_;
        }
    }
    return platform::json::string(TRVEnvironmentConfiguration::sharedInstance().configDictionary(),
                                  kFENDRELWALLETDEFAULTURL);
}

void TRQRPDAvailableWallet::setForgotPasswordURL(std::optional<std::string> url) {
    std::lock_guard lock(mutex_);
    forgotPasswordURL_ = std::move(url);
}

std::optional<std::string> TRQRPDAvailableWallet::tAndCUrl() const {
    std::lock_guard lock(mutex_);
    return tAndCUrl_;
}

void TRQRPDAvailableWallet::setTAndCUrl(std::optional<std::string> url) {
    std::lock_guard lock(mutex_);
    tAndCUrl_ = std::move(url);
}

std::optional<std::string> TRQRPDAvailableWallet::privacyUrl() const {
    std::lock_guard lock(mutex_);
    return privacyUrl_;
}

void TRQRPDAvailableWallet::setPrivacyUrl(std::optional<std::string> url) {
    std::lock_guard lock(mutex_);
    privacyUrl_ = std::move(url);
}
