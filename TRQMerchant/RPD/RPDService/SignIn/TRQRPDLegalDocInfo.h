// A legal document of a sign-in or checkout reply: its type
// (kTRQRPDLegalContentTermsOfService or kTRQRPDLegalContentPrivacyPolicy)
// and its address. Filled by the reply rule; written in the full form.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "TRQMerchant/RPD/Model/TRQRPDModel.h"
#include "TRQMerchant/ServiceInfrastructure/TRQServiceResponse.h"

class TRQRPDLegalDocInfo : public TRQServiceResponse {
public:
    TRQRPDLegalDocInfo() = default;

    static std::shared_ptr<TRQRPDLegalDocInfo> initWithDictionary(const nlohmann::json& dictionary) {
        return trqrpdmodel::filled<TRQRPDLegalDocInfo>(dictionary, TRQRPDAbsentValue::Skips);
    }
    static const TRQRPDKeyTable<TRQRPDLegalDocInfo>& keyTable();

    std::vector<std::string> getArraysOfKeys() const override { return trqrpdmodel::keys(keyTable()); }
    nlohmann::json dictionaryRepresentation() const override {
        return trqrpdmodel::write(*this, keyTable(), TRQRPDDictionaryForm::Full);
    }

    std::optional<std::string> type;
    std::optional<std::string> url;
};
