// The user's details as the sign-in and registration requests send them:
// names, e-mail address, password and phone. Written in the sparse form,
// the phone as its own dictionary.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "TRQMerchant/RPD/Model/TRQRPDModel.h"
#include "TRQMerchant/RPD/Model/TRQRPDUserPhoneDetail.h"

class TRQRPDUserDetail : public TRQRPDModel {
public:
    TRQRPDUserDetail() = default;

    static std::shared_ptr<TRQRPDUserDetail> initWithDictionary(const nlohmann::json& dictionary);
    static const TRQRPDKeyTable<TRQRPDUserDetail>& keyTable();

    std::vector<std::string> getArraysOfKeys() const override { return trqrpdmodel::keys(keyTable()); }
    nlohmann::json dictionaryRepresentation() const override;
    // A deep copy: the strings and a phone of its own.
    std::shared_ptr<TRQRPDUserDetail> copy() const;

    std::optional<std::string> firstName;
    std::optional<std::string> lastName;
    std::optional<std::string> email;
    std::optional<std::string> password;

    // The phone held; the requests reduce its number to digits in place.
    const std::shared_ptr<TRQRPDUserPhoneDetail>& phoneDetails() const { return phoneDetails_; }
    // Stores a new phone filled from the given one's dictionary, so the
    // caller's object is not shared; nullptr: no phone.
    void setPhoneDetails(const std::shared_ptr<const TRQRPDUserPhoneDetail>& phone);
    // A new phone filled from the dictionary; null: no phone.
    void setPhoneDetails(const nlohmann::json& dictionary);
    // Reduces the held phone's number to its digits, as the wallet takes it.
    void trimPhoneNumberToDigits();

private:
    std::shared_ptr<TRQRPDUserPhoneDetail> phoneDetails_;
};
