// The pairing block of the checkout, registration and pairing requests:
// the merchant's user id, the callback URL and the checkout version. Its
// dictionary form is the full form when the user id has a value and nothing
// (null) otherwise, so a block without a user id is never sent.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "TRQMerchant/RPD/Model/TRQRPDModel.h"

inline constexpr const char* kCheckoutVersion = "v7";

class TRQRPDPairingIntegration : public TRQRPDModel {
public:
    // The merchant user id of the configuration held by the SDK context (none
    // without one), the empty callback URL and kCheckoutVersion.
    TRQRPDPairingIntegration();

    // Starts from an empty block: the defaults above are not applied.
    static std::shared_ptr<TRQRPDPairingIntegration> initWithDictionary(const nlohmann::json& dictionary);
    static const TRQRPDKeyTable<TRQRPDPairingIntegration>& keyTable();

    std::vector<std::string> getArraysOfKeys() const override { return trqrpdmodel::keys(keyTable()); }
    nlohmann::json dictionaryRepresentation() const override;
    // The text of the dictionary form.
    std::string description() const;

    std::optional<std::string> userId;
    std::optional<std::string> callbackUrl;
    std::optional<std::string> checkoutVersion;

private:
    struct Unfilled {};
    explicit TRQRPDPairingIntegration(Unfilled) {}
};
