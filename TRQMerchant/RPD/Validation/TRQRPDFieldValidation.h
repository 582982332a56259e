// The checks of every field a shopper types on an express screen. Each
// answers whether the text is valid and leaves the ready localized text to
// show under the field in the caller's message variable, in one of three
// states given per check: the empty message (""), no message (nothing), or
// untouched (what the caller put there). Lengths count UTF-16 code units.
//
// Patterns from the downloaded configuration (phone, postal code, national
// ID) and the pattern built from a wallet's password policy run under the
// platform's match time limit: a pattern that does not compile, or one that
// backtracks too long, answers "not valid" with the field's message.
//
// Thread safety: stateless; any thread (the screens call it on the main
// thread). The texts follow the locale provider's current state.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDWalletResponsePasswordPolicyModel.h"

class TRQRPDFieldValidation {
public:
    using Message = std::optional<std::string>;
    using PasswordPolicy = TRQRPDWalletResponsePasswordPolicyModel;

    TRQRPDFieldValidation() = delete;

    // A leading "0" while `allowLeadingZero` holds false: the leading-zero
    // text. Absent or empty: "". Then the pattern, case-insensitive, found
    // anywhere in the text: valid, no message; otherwise, and for a missing
    // or bad pattern, the not-valid text.
    static bool isValidPhoneNumber(const std::optional<std::string>& phone, const std::optional<std::string>& pattern,
                                   std::optional<bool> allowLeadingZero, Message& message);

    // Absent or empty: ""; over kTRQRPDEmailLength: the max-limit text; the
    // whole text must match kTRQRPDEmailRegularEx (valid: no message).
    static bool isValidEmail(const std::optional<std::string>& email, Message& message);

    // True when the text holds only "0123456789()-" (the empty text too);
    // the sign-in field then switches to mobile mode.
    static bool isPhoneInput(const std::optional<std::string>& text);

    // Absent or empty: ""; no policy: valid, no message; otherwise the
    // policy's answer below.
    static bool isValidPassword(const std::optional<std::string>& password,
                                const std::shared_ptr<const PasswordPolicy>& policy, Message& message);
    // The whole-text pattern of a policy: length lookahead, repeat limit,
    // letters-or-digits and symbol lookaheads.
    static std::string getRegexForPasswordPolicy(const PasswordPolicy& policy);
    // A space or tab where none are allowed: the contain-space text. Else a
    // match: valid, no message. Else the min-limit or max-limit text, or the
    // generic text listing the rules of the policy (no message without
    // rules).
    static bool passwordFieldValidationMessageWithPassword(const std::string& password, const PasswordPolicy& policy,
                                                           Message& message);

    // Absent or empty: ""; over 30 units: the max-limit text; valid: "".
    static bool isValidFirstName(const std::optional<std::string>& name, Message& message);
    static bool isValidLastName(const std::optional<std::string>& name, Message& message);

    // For a number no card brand recognizes: never valid; "" while it holds
    // no decimal digit, else the card-number text.
    static bool isValidCardNumber(const std::optional<std::string>& number, Message& message);

    // "MM/YY" not yet expired; valid: "". `message` may be nullptr, then
    // nothing is written.
    static bool isValidExpiryDate(const std::optional<std::string>& expiry, Message* message);

    // 3 or 4 units: valid, ""; fewer: the min-limit text with 3; more: the
    // max-limit text; absent or empty: "".
    static bool isValidCVV(const std::optional<std::string>& cvv, Message& message);

    // The configuration's null value (a JSON null) for `pattern`: at least
    // kTRQRPDZipCodeLength units, even for an empty text. nullptr, a
    // non-string or an empty pattern: the same length rule after the empty
    // check; a pattern: the whole text must match. Valid leaves `message`
    // untouched; invalid gives the invalid text, empty gives "".
    static bool isValidZip(const std::optional<std::string>& zip, const nlohmann::json* pattern, Message& message);
    static bool isValidZip(const std::optional<std::string>& zip, const std::optional<std::string>& pattern,
                           Message& message);

    // Absent or empty: ""; a pattern the whole text does not match: the
    // invalid text; valid (also with no pattern) leaves `message` untouched.
    static bool isValidNationalID(const std::optional<std::string>& nationalID,
                                  const std::optional<std::string>& pattern, Message& message);

    static bool isNotEmptyString(const std::optional<std::string>& text);

    // Valid with at least one character; the length is not compared and the
    // message is never written.
    static bool isValidOTP(const std::optional<std::string>& passcode, std::int64_t maxLength, Message& message);

    // Absent or empty: ""; two equal neighbours: the repeating text; every
    // neighbour one up from the last (or a single character): the sequence
    // text; otherwise valid with `message` untouched.
    static bool isValidPin(const std::optional<std::string>& pin, Message& message);
};
