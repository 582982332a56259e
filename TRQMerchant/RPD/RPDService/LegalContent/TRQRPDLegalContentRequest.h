// The look-up of a legal document's current version for one locale: a GET
// without body to "dm/content/consentmanagement/legalcontent/fd/<locale>/
// fd-reg/<category code>", sending only "Content-Type". The activity
// indicator is shown when the caller asks for it.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "TRQMerchant/ServiceInfrastructure/TRQServiceRequest.h"

class TRQRPDLegalContentRequest : public TRQServiceRequest {
public:
    TRQRPDLegalContentRequest() = default;

    // The locale and the category code are escaped as path components.
    std::string relativeURL() const override;
    TRVCRUDOption getCRUDOption() const override { return TRVCRUDOption::Get; }
    std::map<std::string, std::string> requestHeaders() const override { return contentTypeOnlyHeaders(); }
    bool isSecure() const override { return false; }
    bool shouldShowIndicator() const override { return showIndicator; }
    // "categoryCode", "locale" and "feature" "legalcontent"; empty values
    // leave their key out.
    nlohmann::json logInfo() const override;

    // "tu" (terms of use) or "pn" (privacy notice).
    std::optional<std::string> categoryCode;
    // As the wallet writes it: "en-us".
    std::optional<std::string> locale;
    bool showIndicator = false;
};
