/*
 * Builds the list of card brands from the schema and finds the brand of a typed number by running
 * the brands' compiled patterns. Detection yields an id, and the other lookups start from that id:
 * one searches the list again for the brand record, the other maps it to an image asset through a
 * fixed table. Asking for the image by number also writes the result to the shared data store.
 */
#include "TRQMerchant/RPD/Utilities/TRQRPDCardBrandProvider.h"

#include <array>
#include <utility>

#include "TRVCore/DataStoreManagement/TRVCoreDataStoreManager.h"
#include "platform/foundation/JSON.h"

namespace {

// Brand id -> image asset, tested in this order.
constexpr std::array<std::pair<const char*, const char*>, 6> kBrandImages{{
    {"brevant", "Brevant-light"},
    {"silvane", "silvane-light"},
    {"tesmo", "Tesmo-light"},
    {"orlanda", "Orlanda-light"},
    {"varnel", "Varnel-light"},
    {"kestrin", "Kestrin-light"},
}};

}  // namespace

TRQRPDCardBrandProvider::TRQRPDCardBrandProvider(const nlohmann::json& global) {
    if (const nlohmann::json* bins = platform::json::find(global, kTRQRPDCardBrandDictionaryKey)) {
        setCardBrandBins(*bins);
    }
}

std::shared_ptr<TRQRPDCardBrandProvider> TRQRPDCardBrandProvider::initWithDictionary(
    const std::optional<nlohmann::json>& global) {
    // An absent schema becomes a JSON null, in which no brand list is found, so the result is an
    // empty provider.
    return std::make_shared<TRQRPDCardBrandProvider>(global.value_or(nlohmann::json()));
}

void TRQRPDCardBrandProvider::setCardBrandBins(const nlohmann::json& bins) {
    // Filled aside and moved in at the end, so the old list is replaced as a whole, also by an
    // empty one when the input is no array.
    Brands brands;
    if (bins.is_array()) {
        brands.reserve(bins.size());
        for (const auto& element : bins) {
            if (auto brand = TRQRPDCardBrandDetails::initWithDictionary(element)) {
                brands.push_back(std::move(brand));
            }
        }
    }
    cardBrandBins_ = std::move(brands);
}

std::optional<std::string> TRQRPDCardBrandProvider::getBrandIdentifierFromCardNumber(
    std::string_view cardNumber) const {
    // Points into a brand held by the list, which avoids copying an id for each match; it is
    // copied once on return.
    const std::optional<std::string>* detected = nullptr;
    for (const auto& brand : cardBrandBins_) {
        // The loop goes on after a match because a later brand overrides an earlier one. If
        // patterns "^4" and "^40" stand in that order, "4012" gets the id of the second. A last
        // match without an id yields nothing, even if an earlier one had an id.
        if (brand->matchesCardNumber(cardNumber)) {
            detected = &brand->identifier();
        }
    }
    return detected ? *detected : std::nullopt;
}

std::shared_ptr<const TRQRPDCardBrandDetails> TRQRPDCardBrandProvider::getCardBrandDetailFromCardNumber(
    std::string_view cardNumber) const {
    const auto identifier = getBrandIdentifierFromCardNumber(cardNumber);
    // Needed before the search: two empty optionals compare equal, so a missing id would otherwise
    // select the first brand that has none.
    if (!identifier) {
        return nullptr;
    }
    for (const auto& brand : cardBrandBins_) {
        if (brand->identifier() == identifier) {
            return brand;
        }
    }
    return nullptr;
}

std::optional<std::string> TRQRPDCardBrandProvider::getImageNameFromIdentifier(std::string_view identifier) const {
    for (const auto& [brand, image] : kBrandImages) {
        // The comparison is exact, including case.
        if (identifier == brand) {
            return image;
        }
    }
    return std::nullopt;
}

std::optional<std::string> TRQRPDCardBrandProvider::getBrandImageNameFromCardNumber(std::string_view cardNumber) const {
    const auto identifier = getBrandIdentifierFromCardNumber(cardNumber);
    auto image = identifier ? getImageNameFromIdentifier(*identifier) : std::nullopt;
    // Runs on each call, also when nothing was detected, so the stored image does not outlive the
    // number it belonged to.
    TRVCoreDataStoreManager().storeValue(image ? nlohmann::json(*image) : nlohmann::json(nullptr),
                                         kTRQRPDCardBrandDataStoreKey);
    return image;
}
