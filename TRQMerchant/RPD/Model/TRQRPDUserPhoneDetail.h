// The user's phone: the dial code and the number. Written in the full form
// (both keys, null when empty).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "TRQMerchant/RPD/Model/TRQRPDModel.h"

class TRQRPDUserPhoneDetail : public TRQRPDModel {
public:
    TRQRPDUserPhoneDetail() = default;
    TRQRPDUserPhoneDetail(const TRQRPDUserPhoneDetail&) = default;
    TRQRPDUserPhoneDetail& operator=(const TRQRPDUserPhoneDetail&) = default;

    static std::shared_ptr<TRQRPDUserPhoneDetail> initWithDictionary(const nlohmann::json& dictionary);
    static const TRQRPDKeyTable<TRQRPDUserPhoneDetail>& keyTable();

    std::vector<std::string> getArraysOfKeys() const override { return trqrpdmodel::keys(keyTable()); }
    nlohmann::json dictionaryRepresentation() const override;
    std::shared_ptr<TRQRPDUserPhoneDetail> copy() const { return std::make_shared<TRQRPDUserPhoneDetail>(*this); }

    std::optional<std::string> countryCode;  // the dial code
    std::optional<std::string> phoneNumber;
};
