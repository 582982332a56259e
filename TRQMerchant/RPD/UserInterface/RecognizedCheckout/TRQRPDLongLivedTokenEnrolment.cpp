/*
 * Handles the key pair and token record behind biometric checkouts. A caller first makes a key
 * pair, sends its public key with a checkout, then passes the wallet's answer to
 * saveLongLivedToken, which stores the private key only after the token is saved. The day counts
 * in the answer are read as text and limited before they become dates. Save and deletion finish by
 * queuing the caller's completion on the main queue.
 */
#include "TRQMerchant/RPD/UserInterface/RecognizedCheckout/TRQRPDLongLivedTokenEnrolment.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "TRQMerchant/RPD/RPDService/Checkout/TRQRPDBiometricsResponse.h"
#include "TRQMerchant/RPD/Security/TRQBiometric.h"
#include "TRQMerchant/RPD/Security/TRQRPDTokenManager.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"
#include "TRVCore/Logger/RemoteLog.h"
#include "platform/foundation/DispatchQueue.h"

namespace {

constexpr const char* kLogTag = "TRQRPDLongLivedTokenEnrolment";

}  // namespace

std::int64_t TRQRPDLongLivedTokenEnrolment::integerValue(const std::optional<std::string>& text) {
    if (!text) {
        return 0;
    }
    std::size_t at = 0;
    // The cast to unsigned char is needed because isspace and isdigit are undefined for negative
    // char values, which bytes outside ASCII can give.
    while (at < text->size() && std::isspace(static_cast<unsigned char>((*text)[at]))) {
        ++at;
    }
    bool negative = false;
    if (at < text->size() && ((*text)[at] == '-' || (*text)[at] == '+')) {
        negative = (*text)[at] == '-';
        ++at;
    }
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    for (; at < text->size() && std::isdigit(static_cast<unsigned char>((*text)[at])); ++at) {
        const int digit = (*text)[at] - '0';
        // Tests before multiplying, so the sum can't overflow. With value 922337203685477580 a
        // digit 7 still fits and gives the maximum, while a digit 8 makes the limit
        // 922337203685477579 and saturates.
        if (value > (kMax - digit) / 10) {
            return negative ? std::numeric_limits<std::int64_t>::min() : kMax;
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

std::int64_t TRQRPDLongLivedTokenEnrolment::dayCount(const std::optional<std::string>& text) {
    // Text such as "-5" or "abc" gives 0 and "99999" gives 36500, so the dates made from the
    // result are between today and the longest lifetime.
    return std::clamp<std::int64_t>(integerValue(text), 0, kMaximumDays);
}

void TRQRPDLongLivedTokenEnrolment::generateKeyPair(
    const std::shared_ptr<TRQBiometric>& handler,
    std::function<void(std::optional<std::string> publicKey)> completion) {
    if (!handler) {
        completion(std::nullopt);
        return;
    }
    handler->generateKeyPairWithCompletion([&completion](platform::PrivateKeyPtr, std::optional<std::string> publicKey,
                                                         std::optional<platform::Error> error) {
        if (error || !publicKey) {
            RemoteWarnLog(kLogTag, "generateKeyPair",
                          "no key pair: " + (error ? error->localizedDescription() : std::string("no public key")));
            completion(std::nullopt);
            return;
        }
        completion(std::move(publicKey));
    });
}

void TRQRPDLongLivedTokenEnrolment::saveLongLivedToken(const std::shared_ptr<const TRQRPDBiometricsResponse>& block,
                                                       std::shared_ptr<TRQBiometric> handler, bool keyPairMade,
                                                       std::function<void()> completion) {
    if (!block || !block->encryptedLongLivedToken) {
        platform::dispatchAsyncMain(std::move(completion));
        return;
    }
    // The record keeps the wallet's day counts as text beside the dates worked out from them now,
    // so the lifetime runs from the moment of saving.
    const TRQRPDTokenManager record(block->encryptedLongLivedToken, block->thresholdTimeInDays, block->expiryTimeInDays,
                                    TRQRPDUtils::dateByAddingDays(dayCount(block->thresholdTimeInDays)),
                                    TRQRPDUtils::dateByAddingDays(dayCount(block->expiryTimeInDays)));
    record.save([handler = std::move(handler), keyPairMade,
                 completion = std::move(completion)](std::optional<platform::Error> error) mutable {
        platform::dispatchAsyncMain([handler = std::move(handler), keyPairMade, failed = error.has_value(),
                                     completion = std::move(completion)] {
            if (failed) {
                // The earlier key stays: it still opens the earlier token.
                RemoteWarnLog(kLogTag, "saveLongLivedToken", "the long-lived token could not be saved");
            } else if (keyPairMade && handler) {
                // Storing the key before the save had succeeded would replace the one that the
                // earlier token still needs.
                handler->storePrivateKey();
            }
            completion();
        });
    });
}

void TRQRPDLongLivedTokenEnrolment::deleteLongLivedToken(std::function<void()> completion) {
    // The error is ignored on purpose of the contract: completion runs after a failed deletion
    // too.
    TRQRPDTokenManager().deleteToken([completion = std::move(completion)](std::optional<platform::Error>) mutable {
        platform::dispatchAsyncMain(std::move(completion));
    });
}
