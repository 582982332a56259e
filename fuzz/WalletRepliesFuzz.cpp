/*
 * Takes the input as the body of a wallet server reply and follows the client's path:
 * parseResponse() gives a dictionary or another outcome, and only a dictionary goes on. That
 * dictionary is offered to each reply type listed, whichever operation it might belong to, so the
 * builders meet missing, extra and wrongly typed values. A reply that gets built is turned back
 * into a dictionary and dumped. No built reply is compared with the input; the run shows that
 * building and writing neither crash nor throw.
 */
#include <variant>

#include "TRQMerchant/RPD/RPDService/AddCard/TRQRPDAddCardResponse.h"
#include "TRQMerchant/RPD/RPDService/Certificate/TRQRPDWalletCertificateChainResponse.h"
#include "TRQMerchant/RPD/RPDService/Checkout/TRQRPDBiometricsResponse.h"
#include "TRQMerchant/RPD/RPDService/Checkout/TRQRPDCheckoutWithPasswordResponse.h"
#include "TRQMerchant/RPD/RPDService/Checkout/TRQRPDCheckoutWithTokenResponse.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentResponse.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentURLResponse.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDUpdateTnCResponse.h"
#include "TRQMerchant/RPD/RPDService/OTP/TRQRPDSendOTPResponse.h"
#include "TRQMerchant/RPD/RPDService/OTP/TRQRPDVerifyOTPResponse.h"
#include "TRQMerchant/RPD/RPDService/Pairing/TRQRPDAuthorizePairingResponse.h"
#include "TRQMerchant/RPD/RPDService/Pairing/TRQRPDInitPairingResponse.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDRegisterAndCheckoutResponse.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDRegisterPinResponse.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDRegisterWalletResponse.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDVerifyCardResponse.h"
#include "TRQMerchant/RPD/RPDService/Registration/TRQRPDWalletResponse.h"
#include "TRQMerchant/RPD/RPDService/SignIn/TRQRPDSignInWalletResponse.h"
#include "TRQMerchant/RPD/RPDService/SignIn/TRQRPDSignInWithPinResponse.h"
#include "TRQMerchant/RPD/RPDService/TRQRPDServices.h"
#include "TRVCore/ServiceInfrastructure/Models/TRVServiceResponse.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzTargets.h"
#include "platform/foundation/JSON.h"

namespace trqfuzz {
namespace {

// The reply of one operation built from the dictionary the client parsed,
// as the client builds it, then written out again.
template <class Reply>
void buildReply(const nlohmann::json& dictionary) {
    // Null means the type refused the dictionary. That is an accepted outcome and ends this type's
    // turn, not the run.
    const std::shared_ptr<Reply> reply = Reply::initWithDictionary(dictionary);
    if (!reply) {
        return;
    }
    platform::json::dump(reply->dictionaryRepresentation());
    reply->getArraysOfKeys();
}

// Every reply type in turn.
template <class... Replies>
void buildReplies(const nlohmann::json& dictionary) {
    (buildReply<Replies>(dictionary), ...);
}

}  // namespace

void fuzzWalletReplies(const std::uint8_t* data, std::size_t size) {
    // The body of a data exchange, as the HTTP client hands it over.
    TRVServiceResponse response;
    // The whole input is the body, with no byte set aside to choose a type; the response's other
    // fields stay as constructed.
    response.responseObject = platform::Bytes(data, data + size);
    const auto parsed = TRQRPDServices::parseResponse(response);
    // get_if gives null when the variant holds anything but a dictionary, and the run then ends
    // normally. The pointer looks into parsed, so parsed must outlive the builders below.
    const nlohmann::json* dictionary = std::get_if<nlohmann::json>(&parsed);
    if (dictionary == nullptr) {
        return;
    }
    require(dictionary->is_object(), "a parsed reply is an object");
    // The types run left to right on the same const dictionary. A type added here needs
    // initWithDictionary() giving a shared_ptr, dictionaryRepresentation() and getArraysOfKeys().
    buildReplies<TRQRPDAddCardResponse, TRQRPDWalletCertificateChainResponse, TRQRPDBiometricsResponse,
                 TRQRPDCheckoutWithPasswordResponse, TRQRPDCheckoutWithTokenResponse, TRQRPDLegalContentResponse,
                 TRQRPDLegalContentURLResponse, TRQRPDUpdateTnCResponse, TRQRPDSendOTPResponse, TRQRPDVerifyOTPResponse,
                 TRQRPDAuthorizePairingResponse, TRQRPDRegisterAndCheckoutResponse, TRQRPDRegisterPinResponse,
                 TRQRPDRegisterWalletResponse, TRQRPDVerifyCardResponse, TRQRPDWalletResponse,
                 TRQRPDSignInWalletResponse, TRQRPDSignInWithPinResponse>(*dictionary);
    // A plain record without a dictionary form.
    TRQRPDInitPairingResponse::initWithDictionary(*dictionary);
}

}  // namespace trqfuzz
