// The wallet's details in the register replies: login and activation URLs,
// name and logo. Written in the sparse form.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "TRQMerchant/RPD/Model/TRQRPDModel.h"

class TRQRPDWalletInfo : public TRQRPDModel {
public:
    TRQRPDWalletInfo() = default;

    static std::shared_ptr<TRQRPDWalletInfo> initWithDictionary(const nlohmann::json& dictionary) {
        return trqrpdmodel::filled<TRQRPDWalletInfo>(dictionary);
    }
    static const TRQRPDKeyTable<TRQRPDWalletInfo>& keyTable();

    std::vector<std::string> getArraysOfKeys() const override { return trqrpdmodel::keys(keyTable()); }
    nlohmann::json dictionaryRepresentation() const override {
        return trqrpdmodel::write(*this, keyTable(), TRQRPDDictionaryForm::Sparse);
    }

    std::optional<std::string> loginUrl;
    std::optional<std::string> activateUrl;
    std::optional<std::string> walletName;
    std::optional<std::string> logoUrl;
};
