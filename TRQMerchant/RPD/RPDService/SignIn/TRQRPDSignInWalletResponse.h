// The reply of a sign-in: the secure token later operations send, the
// wallet id, the passcode instructions, the legal documents, the wallet's
// cards, the agreement data and the wallet-server endpoints.
//
// Filled by the reply rule (present, non-null keys only); nested values that
// are not objects give empty models, card and document values that are not
// lists give none. Its dictionary form is the sparse form, an in-memory view
// that nothing sends.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TRQMerchant/RPD/Model/TRQRPDModel.h"
#include "TRQMerchant/RPD/Model/TRQRPDPaymentCardBrandInfo.h"
#include "TRQMerchant/RPD/Model/TRQRPDWalletServerEndPoints.h"
#include "TRQMerchant/RPD/RPDService/SignIn/TRQRPDAgreementVersionDataInfo.h"
#include "TRQMerchant/RPD/RPDService/SignIn/TRQRPDLegalDocInfo.h"
#include "TRQMerchant/RPD/RPDService/SignIn/TRQRPDStepUpInfo.h"
#include "TRQMerchant/ServiceInfrastructure/TRQServiceResponse.h"

class TRQRPDSignInWalletResponse : public TRQServiceResponse {
public:
    using Cards = std::vector<std::shared_ptr<TRQRPDPaymentCardBrandInfo>>;
    using LegalDocs = std::vector<std::shared_ptr<TRQRPDLegalDocInfo>>;

    TRQRPDSignInWalletResponse() = default;

    static std::shared_ptr<TRQRPDSignInWalletResponse> initWithDictionary(const nlohmann::json& dictionary) {
        return trqrpdmodel::filled<TRQRPDSignInWalletResponse>(dictionary, TRQRPDAbsentValue::Skips);
    }
    static const TRQRPDKeyTable<TRQRPDSignInWalletResponse>& keyTable();

    std::vector<std::string> getArraysOfKeys() const override { return trqrpdmodel::keys(keyTable()); }
    nlohmann::json dictionaryRepresentation() const override {
        return trqrpdmodel::write(*this, keyTable(), TRQRPDDictionaryForm::Sparse);
    }
    nlohmann::json logInfoForRequest(const std::optional<std::string>& feature) const override {
        return succeededLogInfo(feature);
    }

    std::optional<std::string> secureToken;
    std::optional<std::string> walletId;
    std::shared_ptr<TRQRPDStepUpInfo> stepUp;
    std::optional<LegalDocs> legalDoc;
    std::optional<Cards> paymentCardsDetails;
    std::shared_ptr<TRQRPDAgreementVersionDataInfo> agreementVersionData;
    std::shared_ptr<TRQRPDWalletServerEndPoints> walletServerEndpoints;

protected:
    // The table's entries by key, for replies that list the same keys in
    // another order.
    static const TRQRPDModelKey<TRQRPDSignInWalletResponse>& entry(std::string_view key);
};
