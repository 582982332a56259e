/*
 * Maps the two text members of a passcode reply to fields and adds the masked recipient to the log
 * entry.
 */
#include "TRQMerchant/RPD/RPDService/OTP/TRQRPDSendOTPResponse.h"

using Reply = TRQRPDSendOTPResponse;

const TRQRPDKeyTable<Reply>& TRQRPDSendOTPResponse::keyTable() {
    static const TRQRPDKeyTable<Reply> table{
        trqrpdmodel::text<Reply>("otp", &Reply::otp),
        trqrpdmodel::text<Reply>("maskedRecipient", &Reply::maskedRecipient),
    };
    return table;
}

nlohmann::json TRQRPDSendOTPResponse::logInfoForRequest(const std::optional<std::string>& feature) const {
    nlohmann::json info = succeededLogInfo(feature);
    // This tests for presence, not content: an empty string would still be logged.
    if (maskedRecipient) {
        info["maskedRecipient"] = *maskedRecipient;
    }
    return info;
}
