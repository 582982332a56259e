// The reply of a pairing authorization: the pairing transaction id.
// Written in the full form.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "TRQMerchant/RPD/Model/TRQRPDModel.h"
#include "TRQMerchant/ServiceInfrastructure/TRQServiceResponse.h"

// Carries the transaction id of an authorized pairing between JSON and a typed field. One static
// key table drives both the written dictionary and the list of keys, so a further member needs a
// field here and an entry there.
class TRQRPDAuthorizePairingResponse : public TRQServiceResponse {
public:
    TRQRPDAuthorizePairingResponse() = default;

    static std::shared_ptr<TRQRPDAuthorizePairingResponse> initWithDictionary(const nlohmann::json& dictionary) {
        return trqrpdmodel::filled<TRQRPDAuthorizePairingResponse>(dictionary, TRQRPDAbsentValue::Skips);
    }
    static const TRQRPDKeyTable<TRQRPDAuthorizePairingResponse>& keyTable();

    std::vector<std::string> getArraysOfKeys() const override { return trqrpdmodel::keys(keyTable()); }
    nlohmann::json dictionaryRepresentation() const override {
        return trqrpdmodel::write(*this, keyTable(), TRQRPDDictionaryForm::Full);
    }
    // The transaction id is left out of the log entry.
    nlohmann::json logInfoForRequest(const std::optional<std::string>& feature) const override {
        return succeededLogInfo(feature);
    }

    // Empty when the server sent no id, so test it before dereferencing.
    std::optional<std::string> pairingTransactionId;
};
