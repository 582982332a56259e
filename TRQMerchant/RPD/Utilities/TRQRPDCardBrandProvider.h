// The card brands of the card-brand schema, in schema order, and the
// detection of a typed number's brand. The SDK context builds one provider
// on first request and keeps it; the express card forms ask it for the brand
// of the number being typed, then ask the brand for lengths and formats.
//
// Each brand's pattern is compiled once, when the provider is built, so
// detection per keystroke only runs the compiled patterns.
//
// Thread safety: after building, every const member may be called from any
// thread at once. setCardBrandBins() must not race with readers.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "TRQMerchant/RPD/Utilities/TRQRPDCardBrandDetails.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtilitiesConstants.h"

class TRQRPDCardBrandProvider {
public:
    using Brands = std::vector<std::shared_ptr<const TRQRPDCardBrandDetails>>;

    TRQRPDCardBrandProvider() = default;
    // The brands of the schema's "global" object; anything else (null, not
    // an object, no "cardBrandBins") gives a provider without brands.
    explicit TRQRPDCardBrandProvider(const nlohmann::json& global);
    TRQRPDCardBrandProvider(const TRQRPDCardBrandProvider&) = delete;
    TRQRPDCardBrandProvider& operator=(const TRQRPDCardBrandProvider&) = delete;

    // Never nullptr: no schema gives a provider without brands.
    static std::shared_ptr<TRQRPDCardBrandProvider> initWithDictionary(const std::optional<nlohmann::json>& global);

    // Replaces the brands with one per object element of `bins`, in order;
    // other elements are skipped, anything but an array gives none.
    void setCardBrandBins(const nlohmann::json& bins);
    const Brands& cardBrandBins() const { return cardBrandBins_; }

    // Every brand is tried in schema order; the last whose pattern matches
    // somewhere in `cardNumber` gives its id. Nothing when none matches.
    std::optional<std::string> getBrandIdentifierFromCardNumber(std::string_view cardNumber) const;
    // The first brand whose id is the detected one; nullptr when none.
    std::shared_ptr<const TRQRPDCardBrandDetails> getCardBrandDetailFromCardNumber(std::string_view cardNumber) const;
    // The image asset of a brand id; nothing for an id outside the table.
    std::optional<std::string> getImageNameFromIdentifier(std::string_view identifier) const;
    // The image of the detected brand, also stored in the key-value store
    // under kTRQRPDCardBrandDataStoreKey (removed there when there is none).
    std::optional<std::string> getBrandImageNameFromCardNumber(std::string_view cardNumber) const;

private:
    Brands cardBrandBins_;
};
