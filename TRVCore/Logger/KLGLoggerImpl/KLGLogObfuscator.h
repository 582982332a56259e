// Hides card numbers, phone numbers and e-mail addresses in log texts:
// a card number keeps only its last four digits (spaces dropped), a phone
// number its last four, an e-mail address its first two characters, the
// "@" with the character after it and the last dot with what follows.
//
// Thread-safety: stateless apart from compiled patterns; any thread.
#pragma once

#include <string>

#include "TRVCore/Logger/KLGLogger/LogObfuscator.h"

// The patterns, in ICU syntax.
inline constexpr const char* kKLGCardNumberPattern =
    R"((?=.{16,23})(([\d]{4})[ ]?([\d]{4})[ ]?([\d]{1,4})[ ]?([\d]{1,4})[ ]?([\d]{1,3})))";
inline constexpr const char* kKLGCardDigitToHidePattern = R"(\d(?=\d{4}))";
inline constexpr const char* kKLGPhoneNumberPattern =
    R"(\s*(?:\+?(\d{1,3}))?[-. (]*(\d{3})[-. )]*(\d{3})[-. ]*(\d{4})(?: *x(\d+))?\s*)";
inline constexpr const char* kKLGPhonePartToHidePattern =
    R"([-. ]?(\d{3})[-. ]?(\d{3})[-. ]?((\d{2})[-. ]?)?(?=\d{4}))";
inline constexpr const char* kKLGEmailPattern =
    R"([\p{L}\p{M}_A-Za-z0-9-\+]+(\.[\p{L}\p{M}_A-Za-z0-9-]+)*@[\p{L}\p{M}A-Za-z0-9-]+(\.[\p{L}\p{M}A-Za-z0-9]+)*(\.[\p{L}\p{M}A-Za-z]{2,3}))";
inline constexpr const char* kKLGEmailCharacterToHidePattern =
    R"((?<=.).(?=[^@]*?@)|(?:(?<=@.)|(?!^)\G(?=[^@]*$)).(?=.*\.))";

class KLGLogObfuscator : public LogObfuscator {
public:
    // maskEmail(maskPhoneNumber(maskCreditCard(text))).
    std::string processLogs(const std::string& text) const override;

    // Every card number with its spaces removed and all digits but the last
    // four replaced by "*".
    std::string maskCreditCard(const std::string& text) const;
    // In every phone number, the digits before the last four (with their
    // separators) replaced by six stars.
    std::string maskPhoneNumber(const std::string& text) const;
    // In every e-mail address, the hidden characters replaced one for one by "*".
    std::string maskEmail(const std::string& text) const;
};
