// The reply of a sign-in with PIN: the same fields, rules and forms as the
// sign-in reply, over its own key order.
#pragma once

#include <memory>

#include "TRQMerchant/RPD/RPDService/SignIn/TRQRPDSignInWalletResponse.h"

class TRQRPDSignInWithPinResponse : public TRQRPDSignInWalletResponse {
public:
    TRQRPDSignInWithPinResponse() = default;

    static std::shared_ptr<TRQRPDSignInWithPinResponse> initWithDictionary(const nlohmann::json& dictionary);
    static const TRQRPDKeyTable<TRQRPDSignInWalletResponse>& keyTable();

    std::vector<std::string> getArraysOfKeys() const override { return trqrpdmodel::keys(keyTable()); }
    nlohmann::json dictionaryRepresentation() const override {
        return trqrpdmodel::write<TRQRPDSignInWalletResponse>(*this, keyTable(), TRQRPDDictionaryForm::Sparse);
    }
};
