/*
 * Turns one crash into keyed-archive fields and back. encodeWithCoder writes under the same three
 * keys that initWithCoder reads, so changing a key cuts off that field in records already stored.
 */
#include "TRQMerchant/RPD/Utilities/TRQRPDCrashRecord.h"

#include <utility>

namespace {

constexpr const char* kNameKey = "name";
constexpr const char* kReasonKey = "reason";
constexpr const char* kUserInfoKey = "userInfo";

}  // namespace

TRQRPDCrashRecord::TRQRPDCrashRecord(std::string name, std::string reason, nlohmann::json userInfo)
    : name_(std::move(name)),
      reason_(std::move(reason)),
      userInfo_(userInfo.is_object() ? std::move(userInfo) : nlohmann::json::object()) {}

std::string TRQRPDCrashRecord::description() const { return name_ + ": " + reason_; }

void TRQRPDCrashRecord::encodeWithCoder(platform::Coder& coder) const {
    coder.encode(kNameKey, name_);
    coder.encode(kReasonKey, reason_);
    coder.encodeJSON(kUserInfoKey, userInfo_);
}

std::shared_ptr<TRQRPDCrashRecord> TRQRPDCrashRecord::initWithCoder(const platform::Coder& coder) {
    auto name = coder.decodeString(kNameKey);
    if (!name) {
        return nullptr;
    }
    // Only the name is mandatory. An archive with the name "E" but no reason still gives a record,
    // with an empty reason and {} as user info.
    return std::make_shared<TRQRPDCrashRecord>(std::move(*name), coder.decodeString(kReasonKey).value_or(""),
                                               coder.decodeJSON(kUserInfoKey).value_or(nlohmann::json::object()));
}
