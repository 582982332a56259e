// The legal-content manager's cache as tests set it up and put it back.
#pragma once

#include <optional>

#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentManager.h"

namespace trqtest {

// Forgets the cached versions and their locale: the next fetch asks the
// wallet.
inline void emptyLegalContentCache() {
    auto& legal = TRQRPDLegalContentManager::sharedManager();
    legal.setTermsOfUseVersion(std::nullopt);
    legal.setPrivacyPolicyVersion(std::nullopt);
    legal.setLegalContentLocale(std::nullopt);
}

}  // namespace trqtest
