/*
 * Text is searched three ways: for card numbers, for PEM key headers and for values the caller
 * knows. scanForSecrets() runs these finders over each input as it stands, then over the bytes of
 * every base64 run in it that decodes. Decoding goes one level deep, so base64 inside a decoded
 * run is not opened. All finders append to one list without comparing results, so a known card
 * number can be reported both as a card and under its label.
 */
#include "tests/support/SecretScan.h"

#include <algorithm>
#include <cctype>
#include <regex>
#include <sstream>

#include "platform/foundation/Base64.h"

namespace testsupport {

namespace {

constexpr std::size_t kShortestBase64Run = 8;
// 64 base64 characters stand for the first 48 bytes. A PEM body breaks its lines after 64
// characters, so the prefix fits on the first line and no line break splits it.
constexpr std::size_t kKeyPrefixLength = 64;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Both alphabets are accepted here, but not "=", which the caller takes separately because it can
// only end a run.
bool isBase64Character(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '/' || c == '-' || c == '_';
}

bool digitsOnly(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Enough of a value to recognise it in a message without printing it whole.
std::string masked(const std::string& value) {
    // Up to four characters are hidden entirely, since the two shown at each end would otherwise
    // reveal the whole value. A 16-digit number keeps four digits and gets 12 stars.
    if (value.size() <= 4) {
        return std::string(value.size(), '*');
    }
    return value.substr(0, 2) + std::string(value.size() - 4, '*') + value.substr(value.size() - 2);
}

std::string percentEncoded(const std::string& value) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : value) {
        // The unsigned cast matters for bytes above 0x7F: as a negative char they would be invalid
        // input to isalnum and give a negative index into kHex.
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) != 0 || c == '-' || c == '.' || c == '_' || c == '~') {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        }
    }
    return encoded;
}

// A run of base64 in the standard alphabet, padded: URL-safe runs and runs
// without their "=" decode as well.
std::string standardBase64(std::string run) {
    std::replace(run.begin(), run.end(), '-', '+');
    std::replace(run.begin(), run.end(), '_', '/');
    // An unpadded length is rounded up to a multiple of four: 10 characters become (10 + 3) / 4 *
    // 4 = 12, adding two "=", while 8 stay 8. A run that already carries "=" keeps its length.
    run.resize(run.find_first_of('=') == std::string::npos ? (run.size() + 3) / 4 * 4 : run.size(), '=');
    return run;
}

// Whether the character at `index` makes the digits beside it part of a
// word, as in a hex identifier ("1B4E-2FA1"): a letter, but one that ends an
// escape ("\n", "%3D").
bool joinsWord(const std::string& content, std::size_t index) {
    if (std::isalpha(static_cast<unsigned char>(content[index])) == 0) {
        return false;
    }
    // In "\n" the backslash is one place before the letter; in "%3D" the percent sign is two
    // places before the D. The index tests keep the look back inside the string.
    const bool escape = (index >= 1 && content[index - 1] == '\\') || (index >= 2 && content[index - 2] == '%');
    return !escape;
}

// Whether the digits at `at` stand as a number of their own: no digit and no
// letter of a word right beside them.
bool standsAlone(const std::string& content, std::size_t at, std::size_t length) {
    const auto joins = [&](std::size_t index) { return isDigit(content[index]) || joinsWord(content, index); };
    // The start and the end of the content count as free sides, and the bounds tests stop joins()
    // from reading past them.
    const bool before = at > 0 && joins(at - 1);
    const bool after = at + length < content.size() && joins(at + length);
    return !before && !after;
}

// An offset and length in the scanned content; the separators between groups belong to none of
// them.
struct Group {
    std::size_t start;
    std::size_t length;
};

// Digit groups of 13 to 19 digits in all: one group alone, or consecutive
// groups of 3 to 6 digits each (as cards are printed).
void findCardNumbers(const std::string& content, const std::string& source, std::vector<SecretFinding>& findings) {
    std::size_t index = 0;
    while (index < content.size()) {
        if (!isDigit(content[index])) {
            ++index;
            continue;
        }
        // The whole row of groups is collected first: "4111 1111 1111 1111" gives starts 0, 5, 10
        // and 15, each of length 4. Two separators in a row, or one with no digit after it, end
        // the row.
        std::vector<Group> groups;
        std::size_t cursor = index;
        while (true) {
            const std::size_t start = cursor;
            while (cursor < content.size() && isDigit(content[cursor])) {
                ++cursor;
            }
            groups.push_back({start, cursor - start});
            const bool separated = cursor + 1 < content.size() && (content[cursor] == ' ' || content[cursor] == '-') &&
                                   isDigit(content[cursor + 1]);
            if (!separated) {
                break;
            }
            ++cursor;
        }
        // The search resumes after the whole row, so its later groups are not collected a second
        // time as a shorter row.
        index = cursor;
        // Each group is tried as the first one. In "12 4111 1111 1111 1111" the start at "12"
        // fails because two digits are too few to join, and the start at the next group finds all
        // 16.
        for (std::size_t first = 0; first < groups.size(); ++first) {
            std::string digits;
            for (std::size_t last = first; last < groups.size(); ++last) {
                const auto& group = groups[last];
                const bool single = last == first;
                // The limit of 3 to 6 applies only when groups are joined, so an unbroken run of
                // 16 digits still passes as a single group.
                if (!single &&
                    (group.length < 3 || group.length > 6 || groups[first].length < 3 || groups[first].length > 6)) {
                    break;
                }
                digits += content.substr(group.start, group.length);
                // Further groups only add digits, so no longer candidate from this start can fit.
                if (digits.size() > 19) {
                    break;
                }
                const auto end = group.start + group.length;
                // The span given to standsAlone() includes the separators: four groups of four
                // digits cover 19 characters, not 16.
                if (digits.size() >= 13 && passesLuhn(digits) &&
                    standsAlone(content, groups[first].start, end - groups[first].start)) {
                    findings.push_back(
                        {SecretKind::cardNumber, source, groups[first].start, "a card number " + masked(digits)});
                }
            }
        }
    }
}

void findPrivateKeyBlocks(const std::string& content, const std::string& source, std::vector<SecretFinding>& findings) {
    // Only the header line is matched, so a cut-off block is reported too. The words before
    // "PRIVATE KEY" may be absent, or name a type such as "RSA" or "EC".
    static const std::regex header("-----BEGIN [A-Z0-9 ]*PRIVATE KEY-----");
    for (auto match = std::sregex_iterator(content.begin(), content.end(), header); match != std::sregex_iterator();
         ++match) {
        findings.push_back({SecretKind::privateKey, source, static_cast<std::size_t>(match->position()),
                            "a PEM block \"" + match->str() + "\""});
    }
}

void findKnownSecrets(const std::string& content, const std::string& source, const std::vector<KnownSecret>& known,
                      std::vector<SecretFinding>& findings) {
    for (const auto& secret : known) {
        // An empty value would match at every offset and bury the real findings.
        if (secret.value.empty()) {
            continue;
        }
        std::vector<std::string> forms{secret.value};
        // When nothing needs escaping the two forms are equal, and searching for both would report
        // each place twice.
        if (const auto encoded = percentEncoded(secret.value); encoded != secret.value) {
            forms.push_back(encoded);
        }
        if (secret.kind == SecretKind::privateKey) {
            forms.push_back(platform::base64Encode(secret.value).substr(0, kKeyPrefixLength));
        }
        const bool numeric = digitsOnly(secret.value);
        for (const auto& form : forms) {
            // The search moves on by one character rather than by the length of the match, so
            // overlapping occurrences are found: "aba" in "ababa" at 0 and 2.
            for (auto at = content.find(form); at != std::string::npos; at = content.find(form, at + 1)) {
                if (!numeric || standsAlone(content, at, form.size())) {
                    findings.push_back({secret.kind, source, at, secret.label});
                }
            }
        }
    }
}

void scanContent(const std::string& content, const std::string& source, const std::vector<KnownSecret>& known,
                 std::vector<SecretFinding>& findings) {
    findCardNumbers(content, source, findings);
    findPrivateKeyBlocks(content, source, findings);
    findKnownSecrets(content, source, known, findings);
}

}  // namespace

const char* secretKindName(SecretKind kind) {
    switch (kind) {
        case SecretKind::cardNumber:
            return "card number";
        case SecretKind::securityCode:
            return "security code";
        case SecretKind::typedSecret:
            return "typed secret";
        case SecretKind::token:
            return "token";
        case SecretKind::privateKey:
            return "private key";
    }
    return "secret";
}

bool passesLuhn(const std::string& digits) {
    // The table below is indexed by digit, so other characters must be turned away first. Empty
    // text fails too; its sum of 0 would otherwise pass.
    if (!digitsOnly(digits)) {
        return false;
    }
    // Every second digit from the right counts doubled, its digits summed.
    static constexpr int kDoubled[] = {0, 2, 4, 6, 8, 1, 3, 5, 7, 9};
    int sum = 0;
    // Counting starts at the right so that the last digit is never doubled, whatever the length.
    // For "18", 8 is added as it is and 1 counts as 2, making 10, which passes; a 7 in a doubled
    // place counts as 1 + 4 = 5.
    for (std::size_t fromRight = 0; fromRight < digits.size(); ++fromRight) {
        const int digit = digits[digits.size() - 1 - fromRight] - '0';
        sum += fromRight % 2 == 1 ? kDoubled[digit] : digit;
    }
    return sum % 10 == 0;
}

std::vector<SecretFinding> scanForSecrets(const std::vector<ScannedText>& inputs,
                                          const std::vector<KnownSecret>& known) {
    std::vector<SecretFinding> findings;
    for (const auto& input : inputs) {
        const auto& content = input.content;
        scanContent(content, input.source, known, findings);
        // Stored data and packed values travel as base64: look inside.
        std::size_t index = 0;
        while (index < content.size()) {
            if (!isBase64Character(content[index])) {
                ++index;
                continue;
            }
            const std::size_t start = index;
            while (index < content.size() && isBase64Character(content[index])) {
                ++index;
            }
            while (index < content.size() && content[index] == '=') {
                ++index;
            }
            // The length includes any "=". Skipping is enough here, as index already stands past
            // the run.
            if (index - start < kShortestBase64Run) {
                continue;
            }
            const auto decoded = platform::base64Decode(standardBase64(content.substr(start, index - start)));
            // Ordinary long words also look like base64, so a run that fails to decode is passed
            // over rather than treated as an error.
            if (decoded && !decoded->empty()) {
                scanContent(std::string(decoded->begin(), decoded->end()),
                            input.source + " (base64 at " + std::to_string(start) + ")", known, findings);
            }
        }
    }
    return findings;
}

std::string describeFindings(const std::vector<SecretFinding>& findings) {
    std::ostringstream out;
    for (const auto& finding : findings) {
        PrintTo(finding, &out);
        out << "\n";
    }
    return out.str();
}

// GoogleTest finds a function of this name through the argument's namespace and uses it to print a
// finding in a failed assertion.
void PrintTo(const SecretFinding& finding, std::ostream* out) {
    *out << secretKindName(finding.kind) << " in " << finding.source << " at " << finding.offset << ": "
         << finding.what;
}

}  // namespace testsupport
