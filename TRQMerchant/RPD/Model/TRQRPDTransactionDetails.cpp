/*
 * Holds the cart id with its own amount and authentication options. Incoming models are rebuilt
 * from their dictionaries, so later changes to the caller's objects do not reach this one. Reading
 * uses the key table, but writing is done by hand because the two nested models follow different
 * rules when empty.
 */
#include "TRQMerchant/RPD/Model/TRQRPDTransactionDetails.h"

using Details = TRQRPDTransactionDetails;

TRQRPDTransactionDetails::TRQRPDTransactionDetails()
    : amount_(std::make_shared<TRQRPDAmount>()), options_(std::make_shared<TRQRPDAuthenticationOptions>()) {}

// The nested rows name the overloaded setters, so a fill goes through the same rebuilding as a
// direct call.
const TRQRPDKeyTable<Details>& TRQRPDTransactionDetails::keyTable() {
    static const TRQRPDKeyTable<Details> table{
        trqrpdmodel::text<Details>("cartId", &Details::cartId),
        trqrpdmodel::property<Details>("amount", &Details::amount, &Details::setAmount),
        trqrpdmodel::property<Details>("authenticationOptions", &Details::authenticationOptions,
                                       &Details::setAuthenticationOptions),
    };
    return table;
}

std::shared_ptr<Details> TRQRPDTransactionDetails::initWithDictionary(const nlohmann::json& dictionary) {
    // Begins with null models, sparing the empty ones the public constructor would allocate before
    // the fill replaces them.
    std::shared_ptr<Details> details(new Details(Unfilled{}));
    trqrpdmodel::fill(*details, dictionary, keyTable());
    return details;
}

nlohmann::json TRQRPDTransactionDetails::dictionaryRepresentation() const {
    nlohmann::json dictionary = nlohmann::json::object();
    trqrpdmodel::setOrRemove(dictionary, "cartId", cartId);
    // An amount that is held is written even if its own dictionary has no entries.
    if (amount_) {
        dictionary["amount"] = amount_->dictionaryRepresentation();
    }
    if (options_) {
        nlohmann::json options = options_->dictionaryRepresentation();
        // For JSON, empty() is true for both null and {}, so either result leaves the key out.
        if (!options.empty()) {
            dictionary["authenticationOptions"] = std::move(options);
        }
    }
    return dictionary;
}

void TRQRPDTransactionDetails::setAmount(const std::shared_ptr<const TRQRPDAmount>& amount) {
    // Only what the dictionary form carries survives this round trip. A null pointer becomes a
    // null JSON value, which clears the contents but still leaves an amount object.
    amount_ = TRQRPDAmount::initWithDictionary(amount ? amount->dictionaryRepresentation() : nlohmann::json());
}

void TRQRPDTransactionDetails::setAmount(const nlohmann::json& dictionary) {
    amount_ = TRQRPDAmount::initWithDictionary(dictionary);
}

void TRQRPDTransactionDetails::setAuthenticationOptions(
    const std::shared_ptr<const TRQRPDAuthenticationOptions>& options) {
    // Passing nullptr stores empty options, which dictionaryRepresentation() then leaves out.
    options_ = TRQRPDAuthenticationOptions::initWithDictionary(options ? options->dictionaryRepresentation()
                                                                       : nlohmann::json());
}

void TRQRPDTransactionDetails::setAuthenticationOptions(const nlohmann::json& dictionary) {
    options_ = TRQRPDAuthenticationOptions::initWithDictionary(dictionary);
}
