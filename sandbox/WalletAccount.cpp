/*
 * Answers questions about the shopper's account from its stored fields and from request JSON.
 * signsIn and takeShopper read "userDetails" through the same tolerant helpers, so a missing or
 * mistyped member reads as empty text instead of throwing. The rest derive masked, split or
 * lowercased text without changing the account.
 */
#include "sandbox/WalletAccount.h"

#include <algorithm>
#include <cctype>

namespace sandbox {
namespace {

std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

std::string digitsOf(const std::string& text) {
    std::string digits;
    std::copy_if(text.begin(), text.end(), std::back_inserter(digits),
                 [](unsigned char c) { return c >= '0' && c <= '9'; });
    return digits;
}

std::string stringMember(const nlohmann::json& object, const char* key) {
    const auto found = object.is_object() ? object.find(key) : object.end();
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

const nlohmann::json& objectMember(const nlohmann::json& object, const char* key) {
    // Static, so the reference returned for a missing member stays valid after the call; otherwise
    // the result points into `object`.
    static const nlohmann::json kNone = nlohmann::json::object();
    const auto found = object.is_object() ? object.find(key) : object.end();
    return found != object.end() && found->is_object() ? *found : kNone;
}

bool WalletAccount::signsIn(const nlohmann::json& userDetails) const {
    const std::string typedEmail = stringMember(userDetails, "email");
    const std::string typedMobile = digitsOf(stringMember(objectMember(userDetails, "phoneDetails"), "phoneNumber"));
    // A typed e-mail decides alone: the number counts only when no e-mail was given, and an empty
    // number matches no account.
    const bool named = !typedEmail.empty() ? lowercased(typedEmail) == lowercased(email)
                                           : !typedMobile.empty() && typedMobile == mobile;
    return named && stringMember(userDetails, "password") == password;
}

void WalletAccount::takeShopper(const nlohmann::json& userDetails) {
    // Absent members overwrite the old values with empty text.
    email = stringMember(userDetails, "email");
    mobile = digitsOf(stringMember(objectMember(userDetails, "phoneDetails"), "phoneNumber"));
    password = stringMember(userDetails, "password");
}

std::string WalletAccount::maskedRecipient(bool toEmail) const {
    if (!toEmail) {
        // "5550101234" has 10 digits, so substr(8) gives "**34"; the min keeps shorter numbers in
        // range.
        return "**" + mobile.substr(mobile.size() - std::min<std::size_t>(2, mobile.size()));
    }
    const std::size_t at = email.find('@');
    const std::size_t local = at == std::string::npos ? email.size() : at;
    std::string masked = email;
    for (std::size_t i = 2; i < local; ++i) {
        masked[i] = '*';
    }
    return masked;
}

const WalletCard* WalletAccount::card(const std::string& id) const {
    const auto found = std::find_if(cards.begin(), cards.end(), [&](const WalletCard& card) { return card.id == id; });
    // The pointer leads into `cards` and dangles once that vector reallocates.
    return found != cards.end() ? &*found : nullptr;
}

std::string WalletAccount::languageCode() const { return language.substr(0, language.find('_')); }

std::string WalletAccount::country() const {
    const std::size_t separator = language.find('_');
    return separator == std::string::npos ? std::string() : language.substr(separator + 1);
}

std::string WalletAccount::legalLocale() const {
    std::string locale = lowercased(language);
    std::replace(locale.begin(), locale.end(), '_', '-');
    return locale;
}

}  // namespace sandbox
