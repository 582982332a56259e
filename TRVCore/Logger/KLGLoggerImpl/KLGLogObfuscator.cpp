#include "TRVCore/Logger/KLGLoggerImpl/KLGLogObfuscator.h"

#include <memory>
#include <string>

#include "platform/foundation/InternalException.h"
#include "platform/foundation/Regex.h"
#include "platform/foundation/Text.h"

namespace {

std::shared_ptr<const platform::Regex> compiled(const char* pattern) {
    auto regex = platform::Regex::compile(pattern);
    if (!regex) {
        // The patterns are constants; one that does not compile is a build fault.
        throw platform::InternalException("Internal Exception", std::string("bad log mask pattern ") + pattern);
    }
    return regex;
}

struct Patterns {
    std::shared_ptr<const platform::Regex> cardNumber = compiled(kKLGCardNumberPattern);
    std::shared_ptr<const platform::Regex> cardDigit = compiled(kKLGCardDigitToHidePattern);
    std::shared_ptr<const platform::Regex> phoneNumber = compiled(kKLGPhoneNumberPattern);
    std::shared_ptr<const platform::Regex> phonePart = compiled(kKLGPhonePartToHidePattern);
    std::shared_ptr<const platform::Regex> email = compiled(kKLGEmailPattern);
    std::shared_ptr<const platform::Regex> emailCharacter = compiled(kKLGEmailCharacterToHidePattern);
};

const Patterns& patterns() {
    // Never destroyed: messages are masked on the logging queue, which may
    // still run while the process exits.
    static const auto* shared = new Patterns();
    return *shared;
}

}  // namespace

std::string KLGLogObfuscator::processLogs(const std::string& text) const {
    return maskEmail(maskPhoneNumber(maskCreditCard(text)));
}

// Each mask below replaces matches from the last to the first, so a
// replacement of another length leaves the places of earlier matches alone.

std::string KLGLogObfuscator::maskCreditCard(const std::string& text) const {
    std::string result = text;
    const auto matches = patterns().cardNumber->allMatches(text);
    for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
        const std::string digits =
            platform::text::replacingOccurrences(platform::text::substring16(text, it->range), " ", "");
        result = platform::text::replacing16(result, it->range, patterns().cardDigit->replacingMatches(digits, "*"));
    }
    return result;
}

std::string KLGLogObfuscator::maskPhoneNumber(const std::string& text) const {
    std::string result = text;
    const auto matches = patterns().phoneNumber->allMatches(text);
    for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
        result = patterns().phonePart->replacingMatches(result, it->range, "******");
    }
    return result;
}

std::string KLGLogObfuscator::maskEmail(const std::string& text) const {
    std::string result = text;
    const auto matches = patterns().email->allMatches(text);
    for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
        // The search starts at the address's second character and, as the
        // look-behinds cannot see before it, keeps its first two.
        const platform::Range range{it->range.location + 1, it->range.length};
        result = patterns().emailCharacter->replacingMatches(result, range, "*");
    }
    return result;
}
