// The shopper account the sandbox wallet server answers from: who may sign
// in and with what, the cards of the wallet, the PIN, the legal versions the
// shopper accepted, and the switches a test turns to make the wallet answer
// one way or another. A plain record: tests read it with
// WalletServer::account() and change it with WalletServer::updateAccount().
//
// The defaults are one shopper, Jane Doe, signing in as
// "jane.doe@example.com" or "5550101234" with the password "Secret#123",
// with three cards and no PIN.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sandbox {

// A card of the wallet as the server keeps it.
struct WalletCard {
    std::string id;
    std::string accountNumber;  // the replies mask it
    std::string network;        // the brand code: "brevant", "tesmo", "orlanda", ...
    bool expired = false;
    bool preferred = false;
};

// A one-time passcode the wallet sent, as the shopper would find it in the
// mail or among the text messages.
struct WalletMessage {
    std::string channel;    // "EMAIL" or "SMS"
    std::string recipient;  // the account's e-mail address or mobile number
    std::string code;
    bool resend = false;  // the device asked for it again
};

struct WalletAccount {
    // Sign-in takes the e-mail address (in any case) or the mobile number
    // (its digits) with the password; checkout with password takes the
    // password. Passcodes go to the address or number.
    std::string email = "jane.doe@example.com";
    std::string mobile = "5550101234";
    std::string password = "Secret#123";
    // The shopper's language ("userPrefferedLanguage"): the legal versions
    // of its locale are the ones compared with the accepted ones.
    std::string language = "en_US";
    std::vector<WalletCard> cards{{"card-1", "4111111111111111", "brevant", false, true},
                                  {"card-2", "5555555555554444", "tesmo", false, false},
                                  {"card-3", "371449635398431", "orlanda", true, false}};
    // Card ids (for a payment) or account numbers (for a card added or
    // registered) whose operation asks for 3-D Secure.
    std::set<std::string> stepUpCards;

    std::optional<std::string> pin;
    // Wrong PINs in a row so far; at maxPinTries the PIN is locked
    // ("ACCOUNT_LOCKED_BY_PIN") until a new one is registered.
    int wrongPins = 0;
    int maxPinTries = 3;
    // Wrong passcodes one sent passcode takes; the last one voids it
    // ("RPD_AUTHCODE_RETRY_COUNT_EXCEEDED").
    int maxPasscodeTries = 3;
    std::string passcodeLength = "6";

    // The lifetimes of the long-lived tokens issued from now on, in days.
    std::string thresholdDays = "25";
    std::string expiryDays = "30";

    std::string acceptedTermsOfUse = "3.0";
    std::string acceptedPrivacyPolicy = "2.1";
    // Whether the wallet compares the legal versions itself
    // ("isVersionCheckPerformed"); either way the replies list the documents
    // whose current version is newer than the accepted one, and a checkout
    // with password then waits for the acceptance instead of paying.
    bool serverChecksLegalVersions = false;

    // false: the endpoints of the sign-in and registration replies are http.
    bool secureEndpoints = true;
    // false: the pairing authorization answers without a pairing id.
    bool pairingGivesId = true;
    // false: a register-and-checkout that asks for 3-D Secure answers
    // without its transaction, which the completion page then carries.
    bool registrationStepUpCarriesTransaction = true;

    // The addresses and numbers that already have a wallet: a registration
    // with one is refused ("INVALID_EMAIL", "INVALID_MOBILE"). A
    // registration makes its shopper the account and its card the preferred
    // one of the cards, but adds nothing here.
    std::set<std::string> takenEmails{"jane.doe@example.com"};
    std::set<std::string> takenMobiles{"5550101234"};

    // Whether the "userDetails" of a sign-in name this shopper with the
    // right password.
    bool signsIn(const nlohmann::json& userDetails) const;
    // Takes the shopper of a registration's "userDetails".
    void takeShopper(const nlohmann::json& userDetails);
    // "ja******@example.com" for the e-mail, "**34" for the mobile number.
    std::string maskedRecipient(bool email) const;
    // The card of `id`, or null.
    const WalletCard* card(const std::string& id) const;
    // The legal-content locale of the language: "en-us".
    std::string legalLocale() const;
    // "US" and "en".
    std::string country() const;
    std::string languageCode() const;
};

// The digits of `text`, in order.
std::string digitsOf(const std::string& text);
// The string member `key` of `object`; empty when it is absent or no string.
std::string stringMember(const nlohmann::json& object, const char* key);
// The object member `key` of `object`; an empty object when it is absent or
// no object.
const nlohmann::json& objectMember(const nlohmann::json& object, const char* key);

}  // namespace sandbox
