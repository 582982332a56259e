#include <fstream>

#include "TRQMerchant/Initialization/TRQConfigJSONValidator.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDFeatureFlags.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzScratch.h"
#include "fuzz/FuzzTargets.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/RunLoop.h"

namespace trqfuzz {
namespace {

// Puts the process-wide feature flags back as they were, since a valid
// configuration applies its own.
class FeatureFlagsRestorer {
public:
    FeatureFlagsRestorer() : saved_(TRQRPDFeatureFlags::sharedInstance().flags()) {}
    ~FeatureFlagsRestorer() {
        auto& flags = TRQRPDFeatureFlags::sharedInstance();
        flags.setBiometricsEnabled(saved_.biometrics);
        flags.setAnalyticsEnabled(saved_.analytics);
        flags.setAppToWebCheckoutEnabled(saved_.appToWebCheckout);
        flags.setExpressPairingEnabled(saved_.expressPairing);
        flags.setAddCardEnabled(saved_.addCard);
        flags.setPinAuthenticationEnabled(saved_.pinAuthentication);
        flags.setRPDCheckoutEnabled(saved_.rpdCheckout);
    }
    FeatureFlagsRestorer(const FeatureFlagsRestorer&) = delete;
    FeatureFlagsRestorer& operator=(const FeatureFlagsRestorer&) = delete;

private:
    TRQRPDFeatureFlags::Flags saved_;
};

// The checks start-up does not run, on every country of the file.
void checkEveryCountry(const std::string_view text) {
    const auto config = platform::json::parseObject(text);
    const nlohmann::json* countries = config ? platform::json::array(*config, "countries") : nullptr;
    if (countries == nullptr) {
        return;
    }
    for (const auto& country : *countries) {
        std::optional<platform::Error> error;
        TRQConfigJSONValidator::isValidCountryJSON(country, &error);
        TRQConfigJSONValidator::isValidSignInURL(platform::json::find(country, "environments"), &error);
    }
}

}  // namespace

void fuzzConfigValidator(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path file = scratchFolder() / "config.json";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const FeatureFlagsRestorer restorer;
    // A context of its own, so nothing a run stores reaches the next one.
    TRQMerchantSDKContext context;
    int reports = 0;
    {
        TRQConfigJSONValidator validator(context);
        validator.downloadAndParseConfigJSON(
            platform::URL::fileURL(file), [&reports](bool, std::optional<platform::Error>) { ++reports; },
            platform::Locale("en_US"));
        // An unreadable file is reported from the main queue.
        platform::RunLoop::main().drain();
    }
    require(reports == 1, "a run reports once");
    checkEveryCountry(asText(data, size));
    std::filesystem::remove(file);
}

}  // namespace trqfuzz
