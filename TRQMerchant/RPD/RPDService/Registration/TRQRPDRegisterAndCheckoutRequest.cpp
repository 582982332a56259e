/*
 * Joins a wallet registration and a payment in one request body. The nested registration request
 * supplies the base dictionary, and this class lays the transaction and merchant values over it;
 * the log entry is layered in the same way. The nested models come in through setters that take an
 * object or JSON.
 */
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDRegisterAndCheckoutRequest.h"

#include "TRQMerchant/RPD/Constants/TRQRPDServiceConstants.h"

using Request = TRQRPDRegisterAndCheckoutRequest;

const TRQRPDKeyTable<Request>& TRQRPDRegisterAndCheckoutRequest::keyTable() {
    static const TRQRPDKeyTable<Request> table{
        trqrpdmodel::property<Request>("transactionDetails", &Request::transactionDetails,
                                       &Request::setTransactionDetails),
        trqrpdmodel::text<Request>("publicKey", &Request::publicKey),
    };
    return table;
}

std::shared_ptr<Request> TRQRPDRegisterAndCheckoutRequest::initWithDictionary(const nlohmann::json& dictionary) {
    auto request = std::make_shared<Request>();
    // The registration reads the same flat dictionary as the outer fields, not a nested member,
    // which matches the merged body written below.
    request->setRegisterWalletRequest(dictionary);
    // The outer values, read as the key list reads its own.
    static const TRQRPDKeyTable<Request> outer{
        trqrpdmodel::text<Request>("merchantCountryCode", &Request::merchantCountryCode),
        trqrpdmodel::text<Request>("merchantName", &Request::merchantName),
        trqrpdmodel::text<Request>("currencyNumber", &Request::currencyNumber),
        trqrpdmodel::flag<Request>("supress3ds", &Request::supress3ds),
    };
    trqrpdmodel::fill(*request, dictionary, keyTable());
    // The outer fields are not in keyTable(), so without this second pass they would keep their
    // defaults.
    trqrpdmodel::fill(*request, dictionary, outer);
    return request;
}

std::string TRQRPDRegisterAndCheckoutRequest::relativeURL() const { return kRPDRegisterAndCheckoutRelativePath; }

nlohmann::json TRQRPDRegisterAndCheckoutRequest::dictionaryRepresentation() const {
    using trqrpdmodel::modelDictionary;
    using trqrpdmodel::setOrRemove;
    // Starting from the registration's members means the values below win where names coincide. An
    // absent value here also removes a member of that name which the registration wrote.
    nlohmann::json body = registerWallet_ ? registerWallet_->dictionaryRepresentation() : nlohmann::json::object();
    setOrRemove(body, "transactionDetails", modelDictionary(transactionDetails_));
    setOrRemove(body, "publicKey", publicKey);
    // Assigned directly, so the flag is sent even when false.
    body["supress3ds"] = supress3ds;
    setOrRemove(body, "currencyNumber", currencyNumber);
    setOrRemove(body, "merchantCountryCode", merchantCountryCode);
    setOrRemove(body, "merchantName", merchantName);
    if (registerWallet_ && registerWallet_->expressCheckoutEnabled) {
        // Each call with express checkout enabled makes a new block and drops the one from the
        // call before, although the method is const.
        pairing_ = std::make_shared<TRQRPDPairingIntegration>();
        setOrRemove(body, "pairingIntegrationModel", modelDictionary(pairing_));
    }
    return body;
}

nlohmann::json TRQRPDRegisterAndCheckoutRequest::logInfo() const {
    nlohmann::json info = registerWallet_ ? registerWallet_->logInfo() : nlohmann::json::object();
    // The conditional yields a temporary, which the const reference keeps alive until the method
    // returns.
    const auto& amount = transactionDetails_ ? transactionDetails_->amount() : nullptr;
    // The total is logged when the details, their amount and its "total" member are all present;
    // otherwise the "amount" key is not set here.
    if (auto total = amount ? trqrpdmodel::modelDictionary(amount) : std::nullopt; total && total->contains("total")) {
        info["amount"] = total->at("total");
    }
    // Set last, so this request's own path names the feature in place of one the registration may
    // have logged.
    if (auto feature = lastPathComponent(relativeURL())) {
        info[kLogFeature] = *feature;
    }
    return info;
}

void TRQRPDRegisterAndCheckoutRequest::setRegisterWalletRequest(std::shared_ptr<TRQRPDRegisterWalletRequest> request) {
    // A null argument is stored as an empty registration, so the body and log methods then take
    // the branch for a present one.
    registerWallet_ = trqrpdmodel::keptOrEmpty(std::move(request));
}

void TRQRPDRegisterAndCheckoutRequest::setRegisterWalletRequest(const nlohmann::json& dictionary) {
    registerWallet_ = trqrpdmodel::filledFrom<TRQRPDRegisterWalletRequest>(dictionary);
}

void TRQRPDRegisterAndCheckoutRequest::setTransactionDetails(std::shared_ptr<TRQRPDTransactionDetails> details) {
    transactionDetails_ = trqrpdmodel::keptOrEmpty(std::move(details));
}

void TRQRPDRegisterAndCheckoutRequest::setTransactionDetails(const nlohmann::json& dictionary) {
    // Replaces the details as a whole; values from an earlier call are not merged in.
    transactionDetails_ = trqrpdmodel::filledFrom<TRQRPDTransactionDetails>(dictionary);
}
