/*
 * Builds the GET path of the version look-up from fixed segments and two escaped values, and the
 * matching log entry.
 */
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentRequest.h"

#include "TRQMerchant/RPD/Constants/TRQRPDServiceConstants.h"
#include "TRQMerchant/RPD/Model/TRQRPDModel.h"

std::string TRQRPDLegalContentRequest::relativeURL() const {
    // A missing locale or category code is passed on as empty text, so the surrounding slashes
    // stay in place.
    return std::string(kRPDLegalContentRelativePath) + "/" + kRPDLegalContentProvider + "/" +
           pathComponent(locale.value_or("")) + "/" + kRPDLegalContentRegistration + "/" +
           pathComponent(categoryCode.value_or(""));
}

nlohmann::json TRQRPDLegalContentRequest::logInfo() const {
    return logDictionary({{"categoryCode", trqrpdmodel::nonEmpty(categoryCode)},
                          {"locale", trqrpdmodel::nonEmpty(locale)},
                          {kLogFeature, lastPathComponent(kRPDLegalContentRelativePath)}});
}
