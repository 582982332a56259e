/*
 * Maps the four wallet texts to their JSON keys; the same table reads them, lists the keys and
 * writes the sparse form.
 */
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDWalletInfo.h"

using Info = TRQRPDWalletInfo;

const TRQRPDKeyTable<Info>& TRQRPDWalletInfo::keyTable() {
    static const TRQRPDKeyTable<Info> table{
        trqrpdmodel::text<Info>("loginUrl", &Info::loginUrl),
        trqrpdmodel::text<Info>("activateUrl", &Info::activateUrl),
        trqrpdmodel::text<Info>("walletName", &Info::walletName),
        trqrpdmodel::text<Info>("logoUrl", &Info::logoUrl),
    };
    return table;
}
