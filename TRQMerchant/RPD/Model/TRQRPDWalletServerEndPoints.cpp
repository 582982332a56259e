/*
 * Keeps the wallet server's URLs behind a mutex, fills in two of them from the SDK context when
 * blank, and splits URLs into host and path once they pass an https check. The dictionary, the
 * archive and the getters for the two URLs with a fallback go through urls(); the other getters
 * and the setters reach one field through get() and set(). The key table drives dictionary reading
 * and writing as well as archiving, so an entry added there takes part in all of them.
 */
#include "TRQMerchant/RPD/Model/TRQRPDWalletServerEndPoints.h"

#include "TRQMerchant/RPD/Utilities/TRQRPDAvailableWallet.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQConstants.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/URL.h"

namespace {

using URLs = TRQRPDWalletServerEndPoints::URLs;

constexpr const char* kSecureScheme = "https";
constexpr const char* kInternalFailureTextKey = "sdk_err_internal_failure";

// The https URL of `text`; nothing with the error set for anything else.
std::optional<platform::URL> secureURL(const std::optional<std::string>& text, std::optional<TRVServiceError>* error) {
    std::optional<platform::URL> url = text ? platform::URL::fromString(*text) : std::nullopt;
    if (url && platform::text::lowercased(url->scheme()) == kSecureScheme && url->host()) {
        return url;
    }
    // A null `error` means the caller only wants the yes or no. On success the error place is left
    // untouched, so an error already in it stays.
    if (error != nullptr) {
        TRVServiceError refused;
        refused.type = TRVServiceErrorType::TRVServiceErrorTypeConnectivity;
        refused.code = kTRVServiceErrorCodeInternalFailure;
        refused.domain = TRQRPDServiceErrorDomain;
        refused.message = TRQUtils::localeProviderText(kInternalFailureTextKey);
        *error = std::move(refused);
    }
    return std::nullopt;
}

}  // namespace

const TRQRPDKeyTable<URLs>& TRQRPDWalletServerEndPoints::keyTable() {
    static const TRQRPDKeyTable<URLs> table{
        trqrpdmodel::text<URLs>("signInUrl", &URLs::signInUrl),
        trqrpdmodel::text<URLs>("checkoutUrl", &URLs::checkoutUrl),
        trqrpdmodel::text<URLs>("verifyOtpUrl", &URLs::verifyOtpUrl),
        trqrpdmodel::text<URLs>("sendOtpUrl", &URLs::sendOtpUrl),
        trqrpdmodel::text<URLs>("forgotPasswordUrl", &URLs::forgotPasswordUrl),
        trqrpdmodel::text<URLs>("expressPairingUrl", &URLs::expressPairingUrl),
    };
    return table;
}

std::shared_ptr<TRQRPDWalletServerEndPoints> TRQRPDWalletServerEndPoints::initWithDictionary(
    const nlohmann::json& dictionary) {
    URLs urls;
    trqrpdmodel::fill(urls, dictionary, keyTable());
    return std::make_shared<TRQRPDWalletServerEndPoints>(std::move(urls));
}

nlohmann::json TRQRPDWalletServerEndPoints::dictionaryRepresentation() const {
    return trqrpdmodel::write(urls(), keyTable(), TRQRPDDictionaryForm::Full);
}

void TRQRPDWalletServerEndPoints::encodeWithCoder(platform::Coder& coder) const {
    const URLs snapshot = urls();
    for (const auto& entry : keyTable()) {
        // An entry that writes nothing leaves its key out of the archive; initWithCoder() passes a
        // key that decodes to nothing on as missing.
        if (auto value = entry.write(snapshot)) {
            coder.encode(entry.key, value->get<std::string>());
        }
    }
}

std::shared_ptr<TRQRPDWalletServerEndPoints> TRQRPDWalletServerEndPoints::initWithCoder(const platform::Coder& coder) {
    URLs urls;
    for (const auto& entry : keyTable()) {
        const auto value = coder.decodeString(entry.key);
        const nlohmann::json text = value ? nlohmann::json(*value) : nlohmann::json();
        // The table's readers take JSON, so the decoded text is wrapped first; a null pointer
        // stands for a missing key.
        entry.read(urls, value ? &text : nullptr);
    }
    return std::make_shared<TRQRPDWalletServerEndPoints>(std::move(urls));
}

URLs TRQRPDWalletServerEndPoints::urls() const {
    {
        std::lock_guard lock(mutex_);
        // Both URLs must be present to skip the context. With only one set, the slow path below
        // runs but replaces just the blank one.
        if (trqrpdmodel::hasValue(urls_.signInUrl) && trqrpdmodel::hasValue(urls_.forgotPasswordUrl)) {
            return urls_;
        }
    }
    // The SDK context locks itself: it is asked without holding this lock.
    auto wallet = TRQMerchantSDKContext::context().fendrelAvailableWallet();
    // Without a configured wallet both fallbacks are empty, nothing is stored, and the next read
    // asks the context again.
    std::optional<std::string> signIn = wallet ? wallet->signInURL() : std::nullopt;
    std::optional<std::string> forgotPassword = wallet ? wallet->forgotPasswordURL() : std::nullopt;
    std::lock_guard lock(mutex_);
    if (!trqrpdmodel::hasValue(urls_.signInUrl) && signIn) {
        urls_.signInUrl = std::move(signIn);
    }
    if (!trqrpdmodel::hasValue(urls_.forgotPasswordUrl) && forgotPassword) {
        urls_.forgotPasswordUrl = std::move(forgotPassword);
    }
    return urls_;
}

std::optional<std::string> TRQRPDWalletServerEndPoints::get(std::optional<std::string> URLs::*field) const {
    std::lock_guard lock(mutex_);
    // The copy is made while the lock is held, so the caller never shares the stored text.
    return urls_.*field;
}

void TRQRPDWalletServerEndPoints::set(std::optional<std::string> URLs::*field, std::optional<std::string> url) {
    std::lock_guard lock(mutex_);
    urls_.*field = std::move(url);
}

std::optional<std::string> TRQRPDWalletServerEndPoints::hostUrlFromURLString(const std::optional<std::string>& url,
                                                                             std::optional<TRVServiceError>* error) {
    // secureURL() serves only as a gate here: its parsed result is dropped and the split works on
    // the original text. It also refuses an absent `url`, which the dereference below depends on.
    if (!secureURL(url, error)) {
        return std::nullopt;
    }
    return TRQRPDUtils::hostFromURLString(*url);
}

std::optional<std::string> TRQRPDWalletServerEndPoints::relativePathFromURLString(
    const std::optional<std::string>& url, std::optional<TRVServiceError>* error) {
    // Same gate as in hostUrlFromURLString(), so a URL refused for its host is refused for its
    // path too, with the same error.
    if (!secureURL(url, error)) {
        return std::nullopt;
    }
    return TRQRPDUtils::relativePathFromURLString(*url);
}
