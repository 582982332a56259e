/*
 * Maps the password rules sent with the wallet details to their fields, with flag rows for the
 * yes-or-no rules and integer rows for the length and repetition limits.
 */
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDWalletResponsePasswordPolicyModel.h"

using Policy = TRQRPDWalletResponsePasswordPolicyModel;

const TRQRPDKeyTable<Policy>& TRQRPDWalletResponsePasswordPolicyModel::keyTable() {
    // Built on the first call and shared by later ones, so the returned reference stays valid
    // between calls.
    static const TRQRPDKeyTable<Policy> table{
        trqrpdmodel::optionalFlag<Policy>("alphaNumericCharRequired", &Policy::alphaNumericCharRequired),
        trqrpdmodel::integer<Policy>("maxPasswordLength", &Policy::maxPasswordLength),
        trqrpdmodel::integer<Policy>("minPasswordLength", &Policy::minPasswordLength),
        trqrpdmodel::integer<Policy>("maxRepeatedCharacters", &Policy::maxRepeatedCharacters),
        trqrpdmodel::optionalFlag<Policy>("spaceAllowed", &Policy::spaceAllowed),
        trqrpdmodel::optionalFlag<Policy>("specialCharRequired", &Policy::specialCharRequired),
    };
    return table;
}
