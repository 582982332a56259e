// Biometric enrolment as the checkout screens run it: a new device key
// pair whose public key goes with a checkout, and the long-lived token the
// wallet answers with, saved in the keychain with its renewal and expiry
// dates; the key pair's private key is stored only once the token that was
// encrypted to it is saved, so a failed checkout or save leaves the earlier
// key (and token) usable.
//
// Thread safety: call from the main queue. Key-pair generation completes
// on the calling thread; the save and the deletion run on a background
// queue and complete on the main queue.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class TRQBiometric;
class TRQRPDBiometricsResponse;

class TRQRPDLongLivedTokenEnrolment {
public:
    // The longest lifetime a token record is given, about a hundred years:
    // larger day counts would overflow the calendar.
    static constexpr std::int64_t kMaximumDays = 36500;

    TRQRPDLongLivedTokenEnrolment() = delete;

    // A whole number as the wallet writes it: leading spaces, a sign, then
    // digits up to the first other character. Nothing readable gives 0; a
    // value beyond the 64-bit range saturates.
    static std::int64_t integerValue(const std::optional<std::string>& text);
    // A lifetime in days: integerValue() within 0...kMaximumDays, so a
    // missing, unreadable or negative count gives a record that has already
    // run out (biometrics is not offered, the next checkout enrols again).
    static std::int64_t dayCount(const std::optional<std::string>& text);

    // A new key pair from `handler`; completion(public key) on the calling
    // thread, or completion(nothing) when there is no handler or the
    // generation failed. The handler keeps the private key until
    // storePrivateKey().
    static void generateKeyPair(const std::shared_ptr<TRQBiometric>& handler,
                                std::function<void(std::optional<std::string> publicKey)> completion);

    // When `block` carries an encrypted token: saves it as the token record
    // (replacing the earlier one) and, when the save succeeded and
    // `keyPairMade` says this confirmation sent the public key of a key pair
    // made with `handler`, stores that pair's private key. Then, on the main
    // queue and whatever the outcome, `completion`. Without a token nothing
    // is saved and `completion` runs later on the main queue.
    static void saveLongLivedToken(const std::shared_ptr<const TRQRPDBiometricsResponse>& block,
                                   std::shared_ptr<TRQBiometric> handler, bool keyPairMade,
                                   std::function<void()> completion);

    // Deletes the stored token record; `completion` then runs on the main
    // queue whatever the outcome.
    static void deleteLongLivedToken(std::function<void()> completion);
};
