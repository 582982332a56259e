// Biometric enrolment as the checkout view models run it: a new device key
// pair whose public key goes with the checkout request, and, once the wallet
// answers with a long-lived token encrypted to that key, the token record
// saved and the kept private key stored under biometric access control.
// The key is stored only after the token was saved, so a key never lands
// without its token: a renewal keeps the earlier key (and token) usable until
// the new token is saved. A caller that sent no new public key passes no
// handler to the save, so no key is stored.
//
// Thread safety: call the operations on the main thread. The token record
// is saved (or deleted) on the global queue and the private key stored
// there; every completion runs on the main queue.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class TRQBiometric;
class TRQRPDBiometricsResponse;

class TRQRPDBiometricEnrolment {
public:
    using PublicKeyCompletion = std::function<void(std::optional<std::string> publicKey)>;

    // Asks `handler` for a new key pair (it keeps the private key) and
    // completes once with the public key as base64 SubjectPublicKeyInfo, or
    // nothing when the generation failed or there is no handler. A handler
    // that answers on the main thread is answered at once; one that answers
    // elsewhere is answered later on the main queue.
    static void generatePublicKey(const std::shared_ptr<TRQBiometric>& handler, PublicKeyCompletion completion);

    // With a token in `block`: a new token record (the token, both day
    // counts as sent, and now plus each count in whole days) replaces the
    // stored one; when that save succeeds, `handler` stores its kept private
    // key. Then `completion`, later, on the main queue, whatever the save
    // gave. Without a block or a token, `completion` runs later on the main
    // queue with nothing saved.
    static void saveLongLivedToken(const std::shared_ptr<const TRQRPDBiometricsResponse>& block,
                                   const std::shared_ptr<TRQBiometric>& handler, std::function<void()> completion);

    // A day count as the wallet writes it: optional spaces and sign, then
    // decimal digits, read up to the first other character; 0 without
    // digits, clamped to the 32-bit range.
    static std::int64_t dayCount(std::string_view text);

    // Deletes the stored token record (one the wallet no longer takes), so
    // the next checkout enrols again; then `completion` on the main queue,
    // whatever the deletion gave.
    static void deleteLongLivedToken(std::function<void()> completion);
};
