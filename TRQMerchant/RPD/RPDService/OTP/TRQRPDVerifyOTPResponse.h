// The reply of a passcode check: the wallet's cards and the checkout URL.
// Written in the full form, the cards as their dictionaries.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TRQMerchant/RPD/Model/TRQRPDModel.h"
#include "TRQMerchant/RPD/Model/TRQRPDPaymentCardBrandInfo.h"
#include "TRQMerchant/ServiceInfrastructure/TRQServiceResponse.h"

// Carries the outcome of a passcode check from the server's JSON to the checkout code and back to
// JSON. The static key table drives both the written dictionary and the list of keys, so the
// fields and the table have to be changed together.
class TRQRPDVerifyOTPResponse : public TRQServiceResponse {
public:
    using Cards = std::vector<std::shared_ptr<TRQRPDPaymentCardBrandInfo>>;

    TRQRPDVerifyOTPResponse() = default;

    static std::shared_ptr<TRQRPDVerifyOTPResponse> initWithDictionary(const nlohmann::json& dictionary) {
        return trqrpdmodel::filled<TRQRPDVerifyOTPResponse>(dictionary, TRQRPDAbsentValue::Skips);
    }
    static const TRQRPDKeyTable<TRQRPDVerifyOTPResponse>& keyTable();

    std::vector<std::string> getArraysOfKeys() const override { return trqrpdmodel::keys(keyTable()); }
    nlohmann::json dictionaryRepresentation() const override {
        return trqrpdmodel::write(*this, keyTable(), TRQRPDDictionaryForm::Full);
    }
    // Reports success and the feature alone; the cards and the checkout address stay out of the
    // log.
    nlohmann::json logInfoForRequest(const std::optional<std::string>& feature) const override {
        return succeededLogInfo(feature);
    }

    // An absent list and an empty list are distinct states here. Copying the vector shares the
    // card objects.
    std::optional<Cards> paymentCardsDetails;
    std::optional<std::string> checkoutUrl;
};
