// The reply of a checkout with password: the transaction and pairing ids,
// the checkout resource URL, the secure token, a pending 3-D Secure step
// (flag and page), and possibly the wallet's cards, legal documents, a new
// long-lived token block and the agreement data.
//
// Filled by the reply rule. Its dictionary form, which the screens hand to
// the checkout controller, is the sparse form without the cards and legal
// documents, "stepupPending" always present.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TRQMerchant/RPD/Model/TRQRPDModel.h"
#include "TRQMerchant/RPD/Model/TRQRPDPaymentCardBrandInfo.h"
#include "TRQMerchant/RPD/RPDService/Checkout/TRQRPDBiometricsResponse.h"
#include "TRQMerchant/RPD/RPDService/SignIn/TRQRPDAgreementVersionDataInfo.h"
#include "TRQMerchant/RPD/RPDService/SignIn/TRQRPDLegalDocInfo.h"
#include "TRQMerchant/ServiceInfrastructure/TRQServiceResponse.h"

class TRQRPDCheckoutWithPasswordResponse : public TRQServiceResponse {
public:
    using Cards = std::vector<std::shared_ptr<TRQRPDPaymentCardBrandInfo>>;
    using LegalDocs = std::vector<std::shared_ptr<TRQRPDLegalDocInfo>>;

    TRQRPDCheckoutWithPasswordResponse() = default;

    static std::shared_ptr<TRQRPDCheckoutWithPasswordResponse> initWithDictionary(const nlohmann::json& dictionary) {
        return trqrpdmodel::filled<TRQRPDCheckoutWithPasswordResponse>(dictionary, TRQRPDAbsentValue::Skips);
    }
    static const TRQRPDKeyTable<TRQRPDCheckoutWithPasswordResponse>& keyTable();

    std::vector<std::string> getArraysOfKeys() const override { return trqrpdmodel::keys(keyTable()); }
    nlohmann::json dictionaryRepresentation() const override;
    nlohmann::json logInfoForRequest(const std::optional<std::string>& feature) const override {
        return succeededLogInfo(feature);
    }

    std::optional<std::string> transactionId;
    std::optional<std::string> checkoutResourceUrl;
    std::optional<std::string> pairingTransactionId;
    std::optional<std::string> secureToken;
    std::optional<std::string> stepUpUrl;
    bool stepupPending = false;
    std::optional<Cards> paymentCardsDetails;
    std::optional<LegalDocs> legalDoc;
    std::shared_ptr<TRQRPDBiometricsResponse> rpdBiometricResponse;
    std::shared_ptr<TRQRPDAgreementVersionDataInfo> agreementVersionData;
};
