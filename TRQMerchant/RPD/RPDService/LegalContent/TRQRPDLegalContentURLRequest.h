// The look-up of a legal document's address: a GET without body to
// "convergedmobile/clientapi/walletapi/public/v6/fendrel/legalnotice/
// <country>/<language>/<document name>", sending only "Content-Type", with
// the activity indicator. A locale without a country or a language leaves
// that component out.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "TRQMerchant/ServiceInfrastructure/TRQServiceRequest.h"
#include "platform/foundation/Locale.h"

class TRQRPDLegalContentURLRequest : public TRQServiceRequest {
public:
    TRQRPDLegalContentURLRequest() = default;

    std::string relativeURL() const override;
    TRVCRUDOption getCRUDOption() const override { return TRVCRUDOption::Get; }
    std::map<std::string, std::string> requestHeaders() const override { return contentTypeOnlyHeaders(); }
    bool isSecure() const override { return false; }
    // "locale" (the identifier, "en_US"), "categoryCode" (the document
    // name) and "feature" "legalnotice"; empty values leave their key out.
    nlohmann::json logInfo() const override;

    // "TermsAndConditions" or "PrivacyPolicy".
    std::optional<std::string> urlCategoryCode;
    std::optional<platform::Locale> locale;
};
