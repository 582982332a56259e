// A scan of what the library wrote (logs, stored files, events) for secrets
// that must never be there: card numbers that pass the Luhn check (13 to 19
// digits, alone or in groups of 3 to 6 split by one space or dash), PEM
// private-key blocks, and the values a test knows to be secret (what the
// shopper typed, what the wallet issued, the keys made on the way).
//
// A known value is found as it stands, percent-encoded, and inside any run
// of base64 (standard or URL-safe, 8 characters or more, padded or not)
// that decodes. A card number, and a known value of digits only, counts
// where neither a digit nor a letter stands right beside it (a letter that
// ends an escape, "\n" or "%3D", does not count), so a PIN is not found
// inside a longer number nor a card number inside a hex identifier such as
// a UUID. A key is also found by the first 64 characters of its base64, as a
// PEM body or a stored text begins.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace testsupport {

enum class SecretKind {
    cardNumber = 0,
    securityCode = 1,
    typedSecret = 2,  // a password, PIN or passcode the shopper typed
    token = 3,
    privateKey = 4,
};

const char* secretKindName(SecretKind kind);

// A value a test knows to be secret; `value` holds text or raw bytes (a
// key's DER). `label` says what it is in a finding ("the PIN").
struct KnownSecret {
    SecretKind kind;
    std::string label;
    std::string value;
};

// What was read and where from ("user defaults", "Library/Logs/...").
struct ScannedText {
    std::string source;
    std::string content;
};

struct SecretFinding {
    SecretKind kind;
    std::string source;  // the ScannedText's, with the base64 run it sat in
    std::size_t offset;  // in the content (or in the decoded run)
    std::string what;    // the value, masked, or the known secret's label
};

std::vector<SecretFinding> scanForSecrets(const std::vector<ScannedText>& inputs,
                                          const std::vector<KnownSecret>& known);

// One line per finding, for a failure message.
std::string describeFindings(const std::vector<SecretFinding>& findings);

// The Luhn check of a run of decimal digits.
bool passesLuhn(const std::string& digits);

void PrintTo(const SecretFinding& finding, std::ostream* out);

}  // namespace testsupport
