/*
 * Fills and writes the pairing block through one table of JSON keys and member pointers, so both
 * directions stay in step. A default-built block takes its user id from the SDK context, while one
 * built from a dictionary bypasses those defaults through a private constructor.
 */
#include "TRQMerchant/RPD/Model/TRQRPDPairingIntegration.h"

#include "TRQMerchant/Initialization/TRQConfiguration.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"

using Pairing = TRQRPDPairingIntegration;

TRQRPDPairingIntegration::TRQRPDPairingIntegration() : callbackUrl(""), checkoutVersion(kCheckoutVersion) {
    // The id is copied here, so a configuration set later does not change an existing block.
    if (auto configuration = TRQMerchantSDKContext::context().configuration()) {
        userId = configuration->merchantUserId();
    }
}

const TRQRPDKeyTable<Pairing>& TRQRPDPairingIntegration::keyTable() {
    static const TRQRPDKeyTable<Pairing> table{
        trqrpdmodel::text<Pairing>("userId", &Pairing::userId),
        trqrpdmodel::text<Pairing>("callbackUrl", &Pairing::callbackUrl),
        trqrpdmodel::text<Pairing>("checkoutVersion", &Pairing::checkoutVersion),
    };
    return table;
}

std::shared_ptr<Pairing> TRQRPDPairingIntegration::initWithDictionary(const nlohmann::json& dictionary) {
    // Plain new is needed because std::make_shared cannot reach the private constructor.
    std::shared_ptr<Pairing> pairing(new Pairing(Unfilled{}));
    trqrpdmodel::fill(*pairing, dictionary, keyTable());
    return pairing;
}

nlohmann::json TRQRPDPairingIntegration::dictionaryRepresentation() const {
    // The user id alone decides: a block with only a callback URL and version still becomes null.
    if (!trqrpdmodel::hasValue(userId)) {
        return nullptr;
    }
    return trqrpdmodel::write(*this, keyTable(), TRQRPDDictionaryForm::Full);
}

std::string TRQRPDPairingIntegration::description() const { return platform::json::dump(dictionaryRepresentation()); }
