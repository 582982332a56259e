/*
 * Ties the passcode instructions' keys to optional strings in one shared table; the length is
 * bound as text like its neighbours, so a caller needing a number converts it.
 */
#include "TRQMerchant/RPD/RPDService/SignIn/TRQRPDStepUpInfo.h"

using StepUp = TRQRPDStepUpInfo;

const TRQRPDKeyTable<StepUp>& TRQRPDStepUpInfo::keyTable() {
    static const TRQRPDKeyTable<StepUp> table{
        trqrpdmodel::text<StepUp>("method", &StepUp::method),
        trqrpdmodel::text<StepUp>("verifyOtpUrl", &StepUp::verifyOtpUrl),
        trqrpdmodel::text<StepUp>("sendOtpUrl", &StepUp::sendOtpUrl),
        trqrpdmodel::text<StepUp>("length", &StepUp::length),
        trqrpdmodel::text<StepUp>("maskedRecipient", &StepUp::maskedRecipient),
    };
    return table;
}
