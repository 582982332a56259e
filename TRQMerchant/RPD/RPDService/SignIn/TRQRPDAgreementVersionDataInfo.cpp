/*
 * Binds the agreement data's four JSON keys to its fields in one table, built on the first call
 * and shared after that; filling, key listing and writing in the header all read it.
 */
#include "TRQMerchant/RPD/RPDService/SignIn/TRQRPDAgreementVersionDataInfo.h"

using Agreement = TRQRPDAgreementVersionDataInfo;

const TRQRPDKeyTable<Agreement>& TRQRPDAgreementVersionDataInfo::keyTable() {
    static const TRQRPDKeyTable<Agreement> table{
        trqrpdmodel::flag<Agreement>("isVersionCheckPerformed", &Agreement::isVersionCheckPerformed),
        trqrpdmodel::text<Agreement>("userAcceptedVersionPrivacyPolicy", &Agreement::userAcceptedVersionPrivacyPolicy),
        trqrpdmodel::text<Agreement>("userAcceptedVersionTNC", &Agreement::userAcceptedVersionTNC),
        trqrpdmodel::text<Agreement>("userPrefferedLanguage", &Agreement::userPrefferedLanguage),
    };
    return table;
}
