// The wallet-server URLs a wallet hands out at sign-in and registration:
// sign-in, checkout, verify and send passcode, forgot password and express
// pairing. The passcode and pairing calls take their host and path from
// them.
//
// The sign-in and forgot-password URLs fall back, on their first read while
// empty, to the configured wallet's URLs (the SDK context's wallet record),
// and keep what was read.
//
// Splitting a URL into host and path keeps the port ("https://h:8443") and
// refuses anything that is not an https URL with a host: the split answers
// nothing and sets the error place, so the call that needed it fails before
// anything is sent.
//
// Thread safety: the object is shared through the express checkout context
// and read while wallet calls are set up; every member locks, and urls()
// gives all six URLs from one snapshot. Any thread may call any member.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "TRQMerchant/RPD/Model/TRQRPDModel.h"
#include "TRVCore/ServiceInfrastructure/Models/TRVServiceError.h"
#include "platform/foundation/KeyedArchiver.h"

class TRQRPDWalletServerEndPoints : public TRQRPDModel, public platform::Archivable {
public:
    static constexpr std::string_view kClassName = "TRQRPDWalletServerEndPoints";

    // The six URLs as one value; also the table the key list runs over.
    struct URLs {
        std::optional<std::string> signInUrl;
        std::optional<std::string> checkoutUrl;
        std::optional<std::string> verifyOtpUrl;
        std::optional<std::string> sendOtpUrl;
        std::optional<std::string> forgotPasswordUrl;
        std::optional<std::string> expressPairingUrl;
    };

    TRQRPDWalletServerEndPoints() = default;
    explicit TRQRPDWalletServerEndPoints(URLs urls) : urls_(std::move(urls)) {}

    // The key list's rule: missing or null members leave their URL empty.
    static std::shared_ptr<TRQRPDWalletServerEndPoints> initWithDictionary(const nlohmann::json& dictionary);
    static const TRQRPDKeyTable<URLs>& keyTable();

    std::vector<std::string> getArraysOfKeys() const override { return trqrpdmodel::keys(keyTable()); }
    // The six keys with the getters' values (fallbacks applied), null where
    // a URL is empty.
    nlohmann::json dictionaryRepresentation() const override;

    std::string className() const override { return std::string(kClassName); }
    // Through the getters, so an archive keeps the fallbacks read.
    void encodeWithCoder(platform::Coder& coder) const override;
    static std::shared_ptr<TRQRPDWalletServerEndPoints> initWithCoder(const platform::Coder& coder);

    // All six URLs at one moment, with the fallbacks applied.
    URLs urls() const;

    std::optional<std::string> signInUrl() const { return urls().signInUrl; }
    std::optional<std::string> checkoutUrl() const { return get(&URLs::checkoutUrl); }
    std::optional<std::string> verifyOtpUrl() const { return get(&URLs::verifyOtpUrl); }
    std::optional<std::string> sendOtpUrl() const { return get(&URLs::sendOtpUrl); }
    std::optional<std::string> forgotPasswordUrl() const { return urls().forgotPasswordUrl; }
    std::optional<std::string> expressPairingUrl() const { return get(&URLs::expressPairingUrl); }

    void setSignInUrl(std::optional<std::string> url) { set(&URLs::signInUrl, std::move(url)); }
    void setCheckoutUrl(std::optional<std::string> url) { set(&URLs::checkoutUrl, std::move(url)); }
    void setVerifyOtpUrl(std::optional<std::string> url) { set(&URLs::verifyOtpUrl, std::move(url)); }
    void setSendOtpUrl(std::optional<std::string> url) { set(&URLs::sendOtpUrl, std::move(url)); }
    void setForgotPasswordUrl(std::optional<std::string> url) { set(&URLs::forgotPasswordUrl, std::move(url)); }
    void setExpressPairingUrl(std::optional<std::string> url) { set(&URLs::expressPairingUrl, std::move(url)); }

    // Derived hosts ("https://host[:port]") and paths (leading "/", no query
    // or fragment). Nothing when the URL is empty or refused; `error`, when
    // given, then receives the internal-failure service error.
    std::optional<std::string> signInHostUrl(std::optional<TRVServiceError>* error = nullptr) const {
        return hostUrlFromURLString(signInUrl(), error);
    }
    std::optional<std::string> signInRelativePath(std::optional<TRVServiceError>* error = nullptr) const {
        return relativePathFromURLString(signInUrl(), error);
    }
    std::optional<std::string> verifyOtpHostUrl(std::optional<TRVServiceError>* error = nullptr) const {
        return hostUrlFromURLString(verifyOtpUrl(), error);
    }
    std::optional<std::string> verifyOtpRelativePath(std::optional<TRVServiceError>* error = nullptr) const {
        return relativePathFromURLString(verifyOtpUrl(), error);
    }
    std::optional<std::string> sendOtpHostUrl(std::optional<TRVServiceError>* error = nullptr) const {
        return hostUrlFromURLString(sendOtpUrl(), error);
    }
    std::optional<std::string> sendOtpRelativePath(std::optional<TRVServiceError>* error = nullptr) const {
        return relativePathFromURLString(sendOtpUrl(), error);
    }
    std::optional<std::string> checkoutHostUrl(std::optional<TRVServiceError>* error = nullptr) const {
        return hostUrlFromURLString(checkoutUrl(), error);
    }
    std::optional<std::string> checkoutRelativePath(std::optional<TRVServiceError>* error = nullptr) const {
        return relativePathFromURLString(checkoutUrl(), error);
    }
    // The pairing authorization goes to the path of the express-pairing URL
    // on the scheme, host and port of the checkout URL.
    std::optional<std::string> expressPairingHostUrl(std::optional<TRVServiceError>* error = nullptr) const {
        return hostUrlFromURLString(checkoutUrl(), error);
    }
    std::optional<std::string> expressPairingRelativePath(std::optional<TRVServiceError>* error = nullptr) const {
        return relativePathFromURLString(expressPairingUrl(), error);
    }

    // The split of one URL text, as above.
    static std::optional<std::string> hostUrlFromURLString(const std::optional<std::string>& url,
                                                           std::optional<TRVServiceError>* error);
    static std::optional<std::string> relativePathFromURLString(const std::optional<std::string>& url,
                                                                std::optional<TRVServiceError>* error);

private:
    std::optional<std::string> get(std::optional<std::string> URLs::*field) const;
    void set(std::optional<std::string> URLs::*field, std::optional<std::string> url);

    mutable std::mutex mutex_;
    mutable URLs urls_;
};
