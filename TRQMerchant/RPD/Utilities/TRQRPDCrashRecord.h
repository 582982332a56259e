// One recorded crash: the uncaught exception's name, reason and user
// information (its own entries plus the hook's frames and the exception's
// call stack). Kept in user defaults as a keyed archive.
//
// Thread-safety: an immutable value once made; any thread may read it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/foundation/KeyedArchiver.h"

class TRQRPDCrashRecord : public platform::Archivable {
public:
    static constexpr std::string_view kClassName = "TRQRPDCrashRecord";

    // `userInfo` is kept when it is an object; anything else becomes {}.
    TRQRPDCrashRecord(std::string name, std::string reason, nlohmann::json userInfo);

    const std::string& name() const { return name_; }
    const std::string& reason() const { return reason_; }
    // Always an object.
    const nlohmann::json& userInfo() const { return userInfo_; }
    // "<name>: <reason>", the record as the last-crash event shows it.
    std::string description() const;

    std::string className() const override { return std::string(kClassName); }
    void encodeWithCoder(platform::Coder& coder) const override;
    // nullptr when the name is missing.
    static std::shared_ptr<TRQRPDCrashRecord> initWithCoder(const platform::Coder& coder);

private:
    std::string name_;
    std::string reason_;
    nlohmann::json userInfo_;
};
