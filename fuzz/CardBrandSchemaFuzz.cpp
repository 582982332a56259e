/*
 * Feeds the fuzz input to the card brand loader as if it were the downloaded schema: the bytes are
 * written into a scratch sandbox, loaded, turned into a provider, and each brand is asked about a
 * fixed set of numbers. Most answers are dropped, since the calls only have to get through
 * malformed schemas; two conditions are required outright.
 */
#include <array>
#include <fstream>

#include "TRQMerchant/RPD/Utilities/TRQRPDCardBrandDetails.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDCardBrandProvider.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtilitiesConstants.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzScratch.h"
#include "fuzz/FuzzTargets.h"
#include "platform/foundation/Sandbox.h"

namespace trqfuzz {
namespace {

// Numbers a shopper may type: every brand is asked about each.
constexpr std::array<std::string_view, 7> kTypedNumbers{
    "", "4", "4111 1111 1111 1111", "5500005555555559", "3714-496353-98431", "6011000990139424123", "abc\xe2\x80\xa2"};

// The sandbox root of the process put back after a run, whose downloaded
// schema is removed.
class SandboxRootSwap {
public:
    // The old root is saved in the initializer, before the body replaces it.
    SandboxRootSwap() : previous_(platform::Sandbox::root()) {
        platform::Sandbox::setRoot(scratchFolder() / "sandbox");
    }
    ~SandboxRootSwap() {
        std::error_code ignored;
        // Removal has to come before the root is put back: at this point the root is still the
        // scratch one, and in the other order the process's own sandbox would be deleted. The
        // error code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(platform::Sandbox::root(), ignored);
        platform::Sandbox::setRoot(previous_);
    }
    // A copy would remove and restore a second time.
    SandboxRootSwap(const SandboxRootSwap&) = delete;
    SandboxRootSwap& operator=(const SandboxRootSwap&) = delete;

private:
    std::filesystem::path previous_;
};

void askEveryBrand(const TRQRPDCardBrandProvider& provider) {
    for (const std::string_view number : kTypedNumbers) {
        provider.getBrandIdentifierFromCardNumber(number);
        if (const auto detected = provider.getCardBrandDetailFromCardNumber(number)) {
            require(detected->identifier().has_value(), "a detected brand has an id");
            provider.getImageNameFromIdentifier(*detected->identifier());
        }
        for (const auto& brand : provider.cardBrandBins()) {
            brand->matchesCardNumber(number);
            brand->formatCardNumberForBrand(number);
            brand->validateCardLength(number);
            brand->validateCardCVVLength(number);
            brand->trimCVVNumber(number);
            brand->passesLuhnCheck(number);
        }
    }
}

}  // namespace

void fuzzCardBrandSchema(const std::uint8_t* data, std::size_t size) {
    // Declared first so that it is destroyed last, after the provider and the loaded schema.
    const SandboxRootSwap swap;
    {
        // The inner scope closes the stream, so the bytes are flushed before the loader reads
        // them.
        std::ofstream out(platform::Sandbox::documents() / kCardBrandFileName, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const auto global = TRQRPDUtils::loadCardBrandBinDetailsWithFileName(kTRQRPDCardBrandDictionaryFileName);
    const auto provider = TRQRPDCardBrandProvider::initWithDictionary(global);
    require(provider != nullptr, "there is always a provider");
    askEveryBrand(*provider);
}

}  // namespace trqfuzz
