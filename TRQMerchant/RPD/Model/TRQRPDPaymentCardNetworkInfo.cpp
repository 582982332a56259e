/*
 * Carries the card network between JSON and the keyed archive, with one key table driving both. A
 * row added to the table is thus also archived and restored.
 */
#include "TRQMerchant/RPD/Model/TRQRPDPaymentCardNetworkInfo.h"

using Network = TRQRPDPaymentCardNetworkInfo;

const TRQRPDKeyTable<Network>& TRQRPDPaymentCardNetworkInfo::keyTable() {
    static const TRQRPDKeyTable<Network> table{
        trqrpdmodel::text<Network>("code", &Network::code),
        trqrpdmodel::text<Network>("name", &Network::name),
        trqrpdmodel::text<Network>("logoUrl", &Network::logoUrl),
    };
    return table;
}

std::shared_ptr<Network> TRQRPDPaymentCardNetworkInfo::initWithDictionary(const nlohmann::json& dictionary) {
    return trqrpdmodel::filled<Network>(dictionary);
}

nlohmann::json TRQRPDPaymentCardNetworkInfo::dictionaryRepresentation() const {
    return trqrpdmodel::write(*this, keyTable(), TRQRPDDictionaryForm::Full);
}

void TRQRPDPaymentCardNetworkInfo::encodeWithCoder(platform::Coder& coder) const {
    // The archive keys are the JSON keys.
    for (const auto& entry : keyTable()) {
        // A field without a value leaves no archive entry. The get call throws on a value that is
        // not a string, so this loop depends on the table holding text rows only.
        if (auto value = entry.write(*this)) {
            coder.encode(entry.key, value->get<std::string>());
        }
    }
}

std::shared_ptr<Network> TRQRPDPaymentCardNetworkInfo::initWithCoder(const platform::Coder& coder) {
    auto network = std::make_shared<Network>();
    for (const auto& entry : keyTable()) {
        if (auto value = coder.decodeString(entry.key)) {
            // The row's reader takes a JSON value, so the decoded string is wrapped first. Keys
            // not found leave their field unset.
            const nlohmann::json text(*value);
            entry.read(*network, &text);
        }
    }
    return network;
}
