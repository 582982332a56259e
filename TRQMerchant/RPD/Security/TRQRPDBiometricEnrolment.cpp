/*
 * Runs the enrolment steps around a checkout as static functions without state of their own; what
 * has to last between them sits in the handler and in the token record. One step obtains a public
 * key, a later one saves the token and then has the handler store the matching private key, and
 * another removes the record. Failures are logged and go no further: no completion here carries an
 * error, so the checkout carries on without biometrics.
 */
#include "TRQMerchant/RPD/Security/TRQRPDBiometricEnrolment.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <limits>

#include "TRQMerchant/RPD/RPDService/Checkout/TRQRPDBiometricsResponse.h"
#include "TRQMerchant/RPD/Security/TRQBiometric.h"
#include "TRQMerchant/RPD/Security/TRQRPDTokenManager.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"
#include "TRVCore/Logger/RemoteLog.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"

namespace {

constexpr const char* kLogTag = "TRQRPDBiometricEnrolment";

}  // namespace

void TRQRPDBiometricEnrolment::generatePublicKey(const std::shared_ptr<TRQBiometric>& handler,
                                                 PublicKeyCompletion completion) {
    if (!handler) {
        // Without a handler the completion runs inside this call, on the caller's thread.
        completion(std::nullopt);
        return;
    }
    // One request per enrolment, however often the handler answers.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    handler->generateKeyPairWithCompletion(
        [answered, completion = std::move(completion)](platform::PrivateKeyPtr, std::optional<std::string> publicKey,
                                                       std::optional<platform::Error> error) {
            // exchange() returns the previous value: the first answer sees false and goes on, a
            // later one sees true and is dropped. The flag is shared so that copies of the
            // callback count as one.
            if (answered->exchange(true)) {
                return;
            }
            if (error) {
                RemoteWarnLog(kLogTag, "generatePublicKey",
                              "no key pair (" + error->localizedDescription() + "); the checkout goes without a key");
                // Drops a key that came along with an error, so the caller never sends one from a
                // failed generation.
                publicKey.reset();
            }
            if (platform::RunLoop::isMainThread()) {
                completion(std::move(publicKey));
                return;
            }
            platform::dispatchAsyncMain(
                [completion, publicKey = std::move(publicKey)]() mutable { completion(std::move(publicKey)); });
        });
}

void TRQRPDBiometricEnrolment::saveLongLivedToken(const std::shared_ptr<const TRQRPDBiometricsResponse>& block,
                                                  const std::shared_ptr<TRQBiometric>& handler,
                                                  std::function<void()> completion) {
    if (!block || !block->encryptedLongLivedToken || block->encryptedLongLivedToken->empty()) {
        // Posted and not called directly, so the completion follows the same queued path as after
        // a real save.
        platform::dispatchAsyncMain(std::move(completion));
        return;
    }
    const auto thresholdDate = TRQRPDUtils::dateByAddingDays(dayCount(block->thresholdTimeInDays.value_or("")));
    const auto expiryDate = TRQRPDUtils::dateByAddingDays(dayCount(block->expiryTimeInDays.value_or("")));
    const TRQRPDTokenManager record(block->encryptedLongLivedToken, block->thresholdTimeInDays, block->expiryTimeInDays,
                                    thresholdDate, expiryDate);
    // The callback holds the handler by shared pointer, which keeps it and its parked key alive
    // until the save has finished.
    record.save([handler, completion = std::move(completion)](std::optional<platform::Error> error) mutable {
        if (error) {
            // Without its token the key could never be used: it is not kept.
            RemoteErrorLog(kLogTag, "saveLongLivedToken",
                           "the long-lived token was not saved (" + error->localizedDescription() +
                               "); the biometric key is not stored");
        } else if (handler) {
            // Nothing is reported back from here; TRQBiometricRouter, for one, deletes the token
            // itself when its key store fails.
            handler->storePrivateKey();
        }
        platform::dispatchAsyncMain(std::move(completion));
    });
}

std::int64_t TRQRPDBiometricEnrolment::dayCount(std::string_view text) {
    std::size_t index = 0;
    // The cast matters: isspace and isdigit are undefined for negative char values, which bytes
    // above 127 can be.
    while (index < text.size() && std::isspace(static_cast<unsigned char>(text[index]))) {
        ++index;
    }
    bool negative = false;
    if (index < text.size() && (text[index] == '+' || text[index] == '-')) {
        negative = text[index] == '-';
        ++index;
    }
    constexpr std::int64_t kLimit = std::numeric_limits<std::int32_t>::max();
    std::int64_t value = 0;
    for (; index < text.size() && std::isdigit(static_cast<unsigned char>(text[index])); ++index) {
        // Clamping at every digit keeps the product far below the 64-bit limit, however long the
        // text is. The cap is one above kLimit because the negative range reaches one further:
        // "-2147483648" must keep its value. For "99999999999" the value sticks at 2147483648 from
        // the tenth digit on, and the last line returns 2147483647.
        value = std::min<std::int64_t>(value * 10 + (text[index] - '0'), kLimit + 1);
    }
    if (negative) {
        return -std::min(value, kLimit + 1);
    }
    return std::min(value, kLimit);
}

void TRQRPDBiometricEnrolment::deleteLongLivedToken(std::function<void()> completion) {
    // The callback moves its completion out, so it is good for one call.
    TRQRPDTokenManager().deleteToken(
        [completion = std::move(completion)](std::optional<platform::Error> error) mutable {
            if (error) {
                RemoteWarnLog(kLogTag, "deleteLongLivedToken",
                              "the long-lived token could not be deleted (" + error->localizedDescription() + ")");
            }
            platform::dispatchAsyncMain(std::move(completion));
        });
}
