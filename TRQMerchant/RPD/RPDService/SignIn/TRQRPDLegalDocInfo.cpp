/*
 * Maps the legal document's two keys to optional strings, the single table behind its filling,
 * listing and writing.
 */
#include "TRQMerchant/RPD/RPDService/SignIn/TRQRPDLegalDocInfo.h"

using LegalDoc = TRQRPDLegalDocInfo;

const TRQRPDKeyTable<LegalDoc>& TRQRPDLegalDocInfo::keyTable() {
    static const TRQRPDKeyTable<LegalDoc> table{
        trqrpdmodel::text<LegalDoc>("type", &LegalDoc::type),
        trqrpdmodel::text<LegalDoc>("url", &LegalDoc::url),
    };
    return table;
}
