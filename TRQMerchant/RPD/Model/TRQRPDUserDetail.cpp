/*
 * Maps the user's details to and from JSON and keeps a phone object of its own. Setters and copy()
 * make a new phone, because trimPhoneNumberToDigits() edits the held one in place and would
 * otherwise alter someone else's.
 */
#include "TRQMerchant/RPD/Model/TRQRPDUserDetail.h"

#include "TRQMerchant/RPD/Utilities/TRQRPDStringUtils.h"

using User = TRQRPDUserDetail;

const TRQRPDKeyTable<User>& TRQRPDUserDetail::keyTable() {
    static const TRQRPDKeyTable<User> table{
        trqrpdmodel::text<User>("firstName", &User::firstName),
        trqrpdmodel::text<User>("lastName", &User::lastName),
        trqrpdmodel::text<User>("email", &User::email),
        trqrpdmodel::text<User>("password", &User::password),
        trqrpdmodel::property<User>("phoneDetails", &User::phoneDetails, &User::setPhoneDetails),
    };
    return table;
}

std::shared_ptr<User> TRQRPDUserDetail::initWithDictionary(const nlohmann::json& dictionary) {
    return trqrpdmodel::filled<User>(dictionary);
}

nlohmann::json TRQRPDUserDetail::dictionaryRepresentation() const {
    return trqrpdmodel::write(*this, keyTable(), TRQRPDDictionaryForm::Sparse);
}

std::shared_ptr<User> TRQRPDUserDetail::copy() const {
    auto copied = std::make_shared<User>(*this);
    // The copy constructor above copied only the pointer, so both users share a phone until this
    // line. Without it, trimming the copy would change the original too.
    copied->phoneDetails_ = phoneDetails_ ? phoneDetails_->copy() : nullptr;
    return copied;
}

void TRQRPDUserDetail::setPhoneDetails(const std::shared_ptr<const TRQRPDUserPhoneDetail>& phone) {
    // Unlike the amount in the transaction details, a null pointer here leaves no object at all.
    phoneDetails_ = phone ? TRQRPDUserPhoneDetail::initWithDictionary(phone->dictionaryRepresentation()) : nullptr;
}

void TRQRPDUserDetail::setPhoneDetails(const nlohmann::json& dictionary) {
    // Only JSON null removes the phone; an empty object still creates one.
    phoneDetails_ = dictionary.is_null() ? nullptr : TRQRPDUserPhoneDetail::initWithDictionary(dictionary);
}

// Does nothing without a phone. The change is visible to anyone holding the pointer from
// phoneDetails(), so take a copy() first if the number as typed is still needed.
void TRQRPDUserDetail::trimPhoneNumberToDigits() {
    if (phoneDetails_) {
        phoneDetails_->phoneNumber = TRQRPDStringUtils::trimSpecialCharecterForMobile(phoneDetails_->phoneNumber);
    }
}
