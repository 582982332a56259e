/*
 * Builds the path of the look-up from a fixed prefix and up to three components, and the log entry
 * that goes with it.
 */
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentURLRequest.h"

#include "TRQMerchant/RPD/Constants/TRQRPDServiceConstants.h"
#include "TRQMerchant/RPD/Model/TRQRPDModel.h"

std::string TRQRPDLegalContentURLRequest::relativeURL() const {
    std::string path = kRPDLegalContentURLRelativePath;
    const auto append = [&path](const std::string& component) {
        // Skipping an empty component skips its slash too: country "US", no language and
        // "PrivacyPolicy" give "<prefix>/US/PrivacyPolicy".
        if (!component.empty()) {
            path += "/" + pathComponent(component);
        }
    };
    if (locale) {
        append(locale->countryCode());
        append(locale->languageCode());
    }
    append(urlCategoryCode.value_or(""));
    return path;
}

nlohmann::json TRQRPDLegalContentURLRequest::logInfo() const {
    // The feature is taken from the fixed prefix, because the last component of relativeURL()
    // changes with the document name and locale.
    return logDictionary({{"locale", locale ? trqrpdmodel::nonEmpty(locale->identifier()) : std::nullopt},
                          {"categoryCode", trqrpdmodel::nonEmpty(urlCategoryCode)},
                          {kLogFeature, lastPathComponent(kRPDLegalContentURLRelativePath)}});
}
