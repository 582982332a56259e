/*
 * Decides whether the text typed into a field is acceptable and picks the localized text that
 * explains a refusal. The checks tend to settle absent or empty input first, so the later length
 * and format steps can read the optional text directly. Patterns that arrive at run time pass
 * through one per-thread cache of compiled expressions, while the fixed e-mail and
 * repeated-character patterns are compiled once per process. A password takes a longer path: its
 * policy is turned into a single pattern, and after a failed match the policy is read again to
 * choose the text. No check depends on an earlier call, since the cache only saves compiling.
 */
#include "TRQMerchant/RPD/Validation/TRQRPDFieldValidation.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <vector>

#include "TRQMerchant/RPD/Utilities/TRQRPDStringUtils.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"
#include "TRQMerchant/RPD/Validation/TRQRPDValidationConstants.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "platform/foundation/Regex.h"
#include "platform/foundation/Text.h"

namespace {

// The locale provider's text for `key`, filled as a format when `args` are
// given. Downloaded texts only ever have "%@" replaced.
std::string text(std::string_view key, const std::vector<std::string>& args = {}) {
    std::string loaded = TRQUtils::localeProviderText(key);
    // Without arguments the text skips formatting, so a "%@" in it would be shown as it stands.
    return args.empty() ? loaded : platform::text::formatObjectPlaceholders(loaded, args);
}

bool isAbsentOrEmpty(const std::optional<std::string>& value) { return !value || value->empty(); }

// Counts UTF-16 units, not the bytes of the std::string: an emoji outside the basic plane counts
// as two.
std::size_t length(const std::string& value) { return platform::text::length16(value); }

// A pattern of the downloaded configuration or of a wallet's policy, under
// the match time limit; nullptr when it does not compile. Compiling costs far
// more than matching a typed field, and a form checks the same few patterns
// on every keystroke, so each thread keeps its last few, failures included.
// Per thread, so no lock and nothing shared.
std::shared_ptr<const platform::Regex> timeLimited(std::string_view pattern, bool caseInsensitive = false) {
    // The case flag is part of the key, because the same pattern compiled with and without it
    // gives different matchers. A null regex records a pattern that did not compile, so it is not
    // compiled again while the entry stays.
    struct Compiled {
        std::string pattern;
        bool caseInsensitive;
        std::shared_ptr<const platform::Regex> regex;
    };
    constexpr std::size_t kKept = 8;
    thread_local std::vector<Compiled> recent;
    const auto found = std::find_if(recent.begin(), recent.end(), [&](const Compiled& entry) {
        return entry.caseInsensitive == caseInsensitive && entry.pattern == pattern;
    });
    if (found != recent.end()) {
        // Moves the found entry to the front and shifts those before it back by one: A B C with C
        // found becomes C A B. Afterwards the iterator no longer points at the found entry, which
        // is why the result is read from the front.
        std::rotate(recent.begin(), found, found + 1);  // most recent first
        return recent.front().regex;
    }
    platform::RegexOptions options;
    options.caseInsensitive = caseInsensitive;
    // These patterns are not fixed in the code, so one that backtracks heavily must not hold up
    // the calling thread.
    options.limitMatchTime = true;
    auto regex = platform::Regex::compile(pattern, options);
    // The list is kept in order of use, so the last entry is the one unused for longest. Dropping
    // it before the insertion keeps the list at eight entries at most.
    if (recent.size() == kKept) {
        recent.pop_back();
    }
    // The entry owns a copy of the pattern, since the view may point into a temporary, as it does
    // for a pattern just built from a password policy.
    recent.insert(recent.begin(), Compiled{std::string(pattern), caseInsensitive, regex});
    return regex;
}

// A pattern that does not compile counts as no match, so a caller refuses the value instead of
// letting it through.
bool matchesWhole(std::string_view pattern, const std::string& value) {
    const auto regex = timeLimited(pattern);
    return regex && regex->matchesEntire(value);
}

// The static is initialised once, even with several threads arriving together. The result is
// dereferenced without a test, so the constant must stay a pattern that compiles.
const platform::Regex& emailRegex() {
    static const auto regex = platform::Regex::compile(kTRQRPDEmailRegularEx);
    return *regex;
}

// Used as a whole-text match: the outer ".*" parts let the pair stand anywhere. "1223" matches
// through its "22", while "1212" does not, as its equal characters are not neighbours.
const platform::Regex& repeatedCharacterRegex() {
    static const auto regex = platform::Regex::compile(R"(.*(.)\1{1,}.*)");
    return *regex;
}

// A policy number read as a 32-bit signed integer (absent reads 0); numbers
// past that range are held at its edges.
std::int32_t policyNumber(const std::optional<std::int64_t>& value) {
    if (!value) {
        return 0;
    }
    // Clamping comes before the cast because a bare cast would wrap: 5000000000 is held at
    // 2147483647 instead of turning into 705032704.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(*value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// An absent flag reads as false, so a policy that says nothing about spaces forbids them.
bool policyFlag(const std::optional<bool>& value) { return value.value_or(false); }

// Joins the texts of the active rules in a fixed order: symbols, letters or numbers, repeats. With
// the first and last active the list reads "symbols and repeats", using the localized word for
// "and". Length limits are not listed, because the caller reports those with texts of their own.
std::optional<std::string> composedPasswordMessage(const TRQRPDWalletResponsePasswordPolicyModel& policy) {
    std::vector<std::string> pieces;
    if (policyFlag(policy.specialCharRequired)) {
        pieces.push_back(text("trq_rpd_password_policy_symbols"));
    }
    if (policyFlag(policy.alphaNumericCharRequired)) {
        pieces.push_back(text("trq_rpd_password_policy_letters_or_numbers"));
    }
    // Zero or a negative number means no repeat limit, the same test the pattern builder uses, so
    // the text does not name a rule the pattern lacks.
    if (const std::int32_t repeats = policyNumber(policy.maxRepeatedCharacters); repeats > 0) {
        pieces.push_back(text("trq_rpd_password_policy_repeating_char", {std::to_string(repeats)}));
    }
    std::string list;
    switch (pieces.size()) {
        case 0:
            return std::nullopt;
        case 1:
            list = pieces[0];
            break;
        case 2:
            list = platform::text::formatObjectPlaceholders(
                "%@ %@ %@", {pieces[0], text("trq_rpd_password_policy_and"), pieces[1]});
            break;
        // Three pieces are the most that can be collected above, so this case stands for exactly
        // three.
        default:
            list = platform::text::formatObjectPlaceholders(
                "%@, %@ %@ %@", {pieces[0], pieces[1], text("trq_rpd_password_policy_and"), pieces[2]});
            break;
    }
    return text("trq_rpd_password_policy_generic_message", {list});
}

bool isValidName(const std::optional<std::string>& name, std::int32_t maxLength, std::string_view maxLimitKey,
                 std::optional<std::string>& message) {
    if (isAbsentOrEmpty(name)) {
        message = "";
        return false;
    }
    // The limit itself is still accepted: with a limit of 30, a name of 30 units passes and one of
    // 31 is refused.
    if (length(*name) > static_cast<std::size_t>(maxLength)) {
        message = text(maxLimitKey);
        return false;
    }
    message = "";
    return true;
}

bool hasMinimumZipLength(const std::optional<std::string>& zip) {
    return zip && length(*zip) >= static_cast<std::size_t>(kTRQRPDZipCodeLength);
}

}  // namespace

bool TRQRPDFieldValidation::isValidPhoneNumber(const std::optional<std::string>& phone,
                                               const std::optional<std::string>& pattern,
                                               std::optional<bool> allowLeadingZero, Message& message) {
    // Only an explicit false refuses a leading zero; an absent setting does not compare equal to
    // false and lets the number go on to the pattern.
    if (allowLeadingZero == false && phone && TRQRPDStringUtils::hasLeadingZero(*phone)) {
        message = text("trq_rpd_phone_number_leading_zero");
        return false;
    }
    if (isAbsentOrEmpty(phone)) {
        message = "";
        return false;
    }
    // Without a pattern there is nothing the number could be confirmed by.
    const auto regex = isAbsentOrEmpty(pattern) ? nullptr : timeLimited(*pattern, true);
    // The pattern may match any part of the number, so it must bring its own anchors to cover the
    // whole: "\d{3}" alone would accept "12345".
    if (regex && regex->matches(*phone)) {
        message = std::nullopt;
        return true;
    }
    message = text("trq_rpd_phone_number_not_valid");
    return false;
}

bool TRQRPDFieldValidation::isValidEmail(const std::optional<std::string>& email, Message& message) {
    if (isAbsentOrEmpty(email)) {
        message = "";
        return false;
    }
    // Checking the length first also bounds the text that the pattern has to work through.
    if (length(*email) > static_cast<std::size_t>(kTRQRPDEmailLength)) {
        message = text("trq_rpd_email_max_limit");
        return false;
    }
    if (emailRegex().matchesEntire(*email)) {
        message = std::nullopt;
        return true;
    }
    message = text("trq_rpd_email_invalid");
    return false;
}

bool TRQRPDFieldValidation::isPhoneInput(const std::optional<std::string>& value) {
    // A plus sign or a space is outside the set, so "555-1234" counts as phone input and "+1 555"
    // does not.
    return value && value->find_first_not_of("0123456789()-") == std::string::npos;
}

bool TRQRPDFieldValidation::isValidPassword(const std::optional<std::string>& password,
                                            const std::shared_ptr<const PasswordPolicy>& policy, Message& message) {
    if (isAbsentOrEmpty(password)) {
        message = "";
        return false;
    }
    if (!policy) {
        message = std::nullopt;
        return true;
    }
    return passwordFieldValidationMessageWithPassword(*password, *policy, message);
}

// Each active rule adds a lookahead at the start, so the rules are tested independently and their
// order in the password does not matter. A minimum of 8, a maximum of 20 and required letters or
// digits give "^(?=.{8,20}$)(?=.*[a-zA-Z0-9]).+$". A limit of zero or less adds nothing.
std::string TRQRPDFieldValidation::getRegexForPasswordPolicy(const PasswordPolicy& policy) {
    using platform::text::formatObjectPlaceholders;
    const std::int32_t minimum = policyNumber(policy.minPasswordLength);
    const std::int32_t maximum = policyNumber(policy.maxPasswordLength);
    const std::int32_t repeats = policyNumber(policy.maxRepeatedCharacters);
    std::string pattern = "^";
    if (minimum >= 1 && maximum >= 1) {
        pattern += formatObjectPlaceholders("(?=.{%@,%@}$)", {std::to_string(minimum), std::to_string(maximum)});
    } else if (minimum >= 1) {
        pattern += formatObjectPlaceholders("(?=.{%@,}$)", {std::to_string(minimum)});
    } else if (maximum >= 1) {
        pattern += formatObjectPlaceholders("(?=.{0,%@}$)", {std::to_string(maximum)});
    }
    if (repeats > 0) {
        // The back-reference counts the copies after the first character: with a limit of 2, "aa"
        // passes and "aaa" is refused. It refers to group 1, so no capturing group may be added
        // ahead of it. The doubled percent sign is harmless inside a character class, whether or
        // not formatting reduces it to one.
        pattern += formatObjectPlaceholders(R"((?!.*([A-Za-z0-9-+_!@#$%%^&*.,?])\1{%@}))", {std::to_string(repeats)});
    }
    if (policyFlag(policy.alphaNumericCharRequired)) {
        pattern += "(?=.*[a-zA-Z0-9])";
    }
    if (policyFlag(policy.specialCharRequired)) {
        pattern += "(?=.*[-+_!@#$%^&*.,?])";
    }
    // Lookaheads consume no text, so this part is what lets a whole-text match cover the password.
    pattern += ".+$";
    return pattern;
}

bool TRQRPDFieldValidation::passwordFieldValidationMessageWithPassword(const std::string& password,
                                                                       const PasswordPolicy& policy, Message& message) {
    // A policy whose minimum exceeds its maximum gives a pattern that does
    // not compile: no password matches, and the length texts below say why.
    const bool matched = matchesWhole(getRegexForPasswordPolicy(policy), password);
    // The pattern accepts spaces, so they are refused here, ahead of the match result; otherwise a
    // password that satisfies the other rules would pass with a space in it.
    if (!policyFlag(policy.spaceAllowed) && password.find_first_of(" \t") != std::string::npos) {
        message = text("trq_rpd_password_policy_contain_space");
        return false;
    }
    if (matched) {
        message = std::nullopt;
        return true;
    }
    const std::int32_t minimum = policyNumber(policy.minPasswordLength);
    const std::int32_t maximum = policyNumber(policy.maxPasswordLength);
    const std::size_t passwordLength = length(password);
    // The bounds apply under the same conditions as in the pattern. With a minimum of 8, "abc"
    // gets the minimum text even if it breaks other rules too.
    if (minimum > 0 && passwordLength < static_cast<std::size_t>(minimum)) {
        message = text("trq_rpd_password_min_limit", {std::to_string(minimum)});
    } else if (maximum > 0 && passwordLength > static_cast<std::size_t>(maximum)) {
        message = text("trq_rpd_password_max_limit", {std::to_string(maximum)});
    } else {
        // The length is within bounds here, so the text lists the policy's other rules, not just
        // the broken one. It may be absent, so callers must rely on the returned bool rather than
        // on the presence of a message.
        message = composedPasswordMessage(policy);
    }
    return false;
}

bool TRQRPDFieldValidation::isValidFirstName(const std::optional<std::string>& name, Message& message) {
    return isValidName(name, kTRQRPDFirstNameLength, "trq_rpd_addcard_validation_firstname_maxlimit", message);
}

bool TRQRPDFieldValidation::isValidLastName(const std::optional<std::string>& name, Message& message) {
    return isValidName(name, kTRQRPDLastNameLength, "trq_rpd_addcard_validation_lastname_maxlimit", message);
}

bool TRQRPDFieldValidation::isValidCardNumber(const std::optional<std::string>& number, Message& message) {
    // Looks for digits rather than any text, so separators alone do not yet bring up an error.
    const bool hasDigit = number && !platform::text::decimalDigits(*number).empty();
    message = hasDigit ? text("trq_rpd_validation_cardnumber") : "";
    return false;
}

bool TRQRPDFieldValidation::isValidExpiryDate(const std::optional<std::string>& expiry, Message* message) {
    // Gives every exit one place that writes the message, so the null test for the pointer is not
    // repeated.
    const auto answer = [message](bool valid, std::string shown) {
        if (message) {
            *message = std::move(shown);
        }
        return valid;
    };
    if (isAbsentOrEmpty(expiry)) {
        return answer(false, "");
    }
    const auto parts = platform::text::components(*expiry, kTRQRPDPathSeparator);
    // The count is tested first because the second part does not exist when the separator is
    // missing. "05/" has two parts, but the empty year fails its length test and reads as
    // incomplete.
    if (parts.size() < 2 || length(parts[0]) != static_cast<std::size_t>(kTRQRPDExpiryMonthLength) ||
        length(parts[1]) != static_cast<std::size_t>(kTRQRPDExpiryYearLength)) {
        return answer(false, text("trq_rpd_addcard_validation_expirydate_incomplete"));
    }
    // This test also answers true for a month outside 1 to 12, so "13/30" gets the expired text.
    if (TRQRPDUtils::isCardExpired(*expiry)) {
        return answer(false, text("trq_rpd_addcard_validation_expirydate_expired"));
    }
    return answer(true, "");
}

bool TRQRPDFieldValidation::isValidCVV(const std::optional<std::string>& cvv, Message& message) {
    if (isAbsentOrEmpty(cvv)) {
        message = "";
        return false;
    }
    const std::size_t cvvLength = length(*cvv);
    if (cvvLength < static_cast<std::size_t>(kTRQRPDCVVMinLength)) {
        message = text("trq_rpd_addcard_validation_cvv_minlimit", {std::to_string(kTRQRPDCVVMinLength)});
        return false;
    }
    if (cvvLength <= static_cast<std::size_t>(kTRQRPDCVVMaxLength)) {
        message = "";
        return true;
    }
    message = text("trq_rpd_addcard_validation_cvv_maxlimit");
    return false;
}

bool TRQRPDFieldValidation::isValidZip(const std::optional<std::string>& zip, const nlohmann::json* pattern,
                                       Message& message) {
    bool valid;
    // A JSON null must be handled before the empty check: an empty postal code then fails the
    // length rule and gets the invalid text instead of the empty message.
    if (pattern && pattern->is_null()) {
        valid = hasMinimumZipLength(zip);
    } else if (isAbsentOrEmpty(zip)) {
        message = "";
        return false;
    } else if (pattern && pattern->is_string() && !pattern->get_ref<const std::string&>().empty()) {
        valid = matchesWhole(pattern->get_ref<const std::string&>(), *zip);
    } else {
        valid = hasMinimumZipLength(zip);
    }
    if (!valid) {
        message = text("trq_rpd_addcard_validation_zip_invalid");
    }
    return valid;
}

bool TRQRPDFieldValidation::isValidZip(const std::optional<std::string>& zip, const std::optional<std::string>& pattern,
                                       Message& message) {
    if (!pattern) {
        // An absent pattern travels as a null pointer, not as a JSON null, so an empty postal code
        // gets the empty message here.
        return isValidZip(zip, static_cast<const nlohmann::json*>(nullptr), message);
    }
    const nlohmann::json value = *pattern;
    return isValidZip(zip, &value, message);
}

bool TRQRPDFieldValidation::isValidNationalID(const std::optional<std::string>& nationalID,
                                              const std::optional<std::string>& pattern, Message& message) {
    if (isAbsentOrEmpty(nationalID)) {
        message = "";
        return false;
    }
    // Without a pattern any non-empty ID is accepted; the first test also guards the dereference
    // in the second.
    if (!isAbsentOrEmpty(pattern) && !matchesWhole(*pattern, *nationalID)) {
        message = text("trq_rpd_validation_national_id_invalid");
        return false;
    }
    return true;
}

bool TRQRPDFieldValidation::isNotEmptyString(const std::optional<std::string>& value) {
    return !isAbsentOrEmpty(value);
}

bool TRQRPDFieldValidation::isValidOTP(const std::optional<std::string>& passcode, std::int64_t /*maxLength*/,
                                       Message& /*message*/) {
    return !isAbsentOrEmpty(passcode);
}

bool TRQRPDFieldValidation::isValidPin(const std::optional<std::string>& pin, Message& message) {
    if (isAbsentOrEmpty(pin)) {
        message = "";
        return false;
    }
    if (repeatedCharacterRegex().matchesEntire(*pin)) {
        message = TRQUtils::localizedStringForKey("trq_rpd_pin_error_repeating");
        return false;
    }
    const std::u16string units = platform::text::toUTF16(*pin);
    for (std::size_t i = 1; i < units.size(); ++i) {
        // One step that is not exactly one up ends the search as valid. "1235" has steps 1, 1 and
        // 2 and passes, while "1234" runs through the loop and is refused below. The units are
        // widened to int so that a downward step gives a negative difference.
        if (static_cast<int>(units[i]) - static_cast<int>(units[i - 1]) != 1) {
            return true;
        }
    }
    message = TRQUtils::localizedStringForKey("trq_rpd_pin_error_sequencial");
    return false;
}
