// A wallet offered in a country (one element of a country's
// "availableWallets"): its ids, its password policy and the web addresses of
// the current environment (the environment of TRVEnvironmentConfiguration;
// only that environment's addresses are read).
//
// The wallet keeps the policy object as sent and builds the password policy
// model from it on first use.
//
// Thread safety: any thread may call any member.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/foundation/Guarded.h"

class TRQRPDWalletResponsePasswordPolicyModel;

inline constexpr const char* kAvailableWalletTenantId = "tenantId";
inline constexpr const char* kAvailableWalletId = "walletId";
inline constexpr const char* kAvailableWalletPasswordPolicy = "passwordPolicy";
inline constexpr const char* kAvailableWalletEnvironments = "environments";
inline constexpr const char* kAvailableWalletSignInURL = "signInUrl";
inline constexpr const char* kAvailableWalletForgotPasswordURL = "forgotPasswordUrl";
inline constexpr const char* kAvailableWalletTermsConditionURL = "tAndCUrl";
inline constexpr const char* kAvailableWalletPrivacyPolicyURL = "privacyUrl";

// The "SDKConfig" key of the library bundle that holds the wallet's default
// public web address, the forgot-password address of a wallet that gives none.
inline constexpr const char* kFENDRELWALLETDEFAULTURL = "FENDRELWALLETDEFAULTURL";

class TRQRPDAvailableWallet {
public:
    TRQRPDAvailableWallet() = default;
    explicit TRQRPDAvailableWallet(const nlohmann::json& dictionary);
    TRQRPDAvailableWallet(const TRQRPDAvailableWallet&) = delete;
    TRQRPDAvailableWallet& operator=(const TRQRPDAvailableWallet&) = delete;

    // The record of a JSON object; nullptr when `dictionary` is not one.
    static std::shared_ptr<TRQRPDAvailableWallet> initWithDictionary(const nlohmann::json& dictionary);

    std::optional<std::string> tenantId() const;
    void setTenantId(std::optional<std::string> tenantId);

    // The decimal text of the JSON number ("101" for the library's own
    // wallet); a string is kept as sent.
    std::optional<std::string> walletId() const;
    void setWalletId(std::optional<std::string> walletId);

    // The "passwordPolicy" object as sent; an empty object when absent, which
    // gives a policy with every rule unset.
    nlohmann::json passwordPolicyDictionary() const;
    void setPasswordPolicyDictionary(nlohmann::json dictionary);
    // The policy model: the one set, else the one built (once) from
    // passwordPolicyDictionary().
    std::shared_ptr<TRQRPDWalletResponsePasswordPolicyModel> passwordPolicy();
    void setPasswordPolicy(std::shared_ptr<TRQRPDWalletResponsePasswordPolicyModel> policy);

    std::optional<std::string> signInURL() const;
    void setSignInURL(std::optional<std::string> url);

    // The wallet's own address, else the default public address of the
    // wallet (kFENDRELWALLETDEFAULTURL of the bundle's "SDKConfig").
    std::optional<std::string> forgotPasswordURL() const;
    void setForgotPasswordURL(std::optional<std::string> url);

    std::optional<std::string> tAndCUrl() const;
    void setTAndCUrl(std::optional<std::string> url);

    std::optional<std::string> privacyUrl() const;
    void setPrivacyUrl(std::optional<std::string> url);

private:
    struct Fields {
        std::optional<std::string> tenantId;
        std::optional<std::string> walletId;
        nlohmann::json passwordPolicyDictionary = nlohmann::json::object();
        std::shared_ptr<TRQRPDWalletResponsePasswordPolicyModel> passwordPolicy;
        std::optional<std::string> signInURL;
        std::optional<std::string> forgotPasswordURL;
        std::optional<std::string> tAndCUrl;
        std::optional<std::string> privacyUrl;
    };
    platform::Guarded<Fields> fields_;
};
