/*
 * Builds a temporary library bundle and a cached English text file, then points the process-wide
 * bundle, environment configuration and locale provider at them until the fixture is destroyed.
 * The order matters: the files are written first, and the bundle and provider that read them are
 * created afterwards.
 */
#include "tests/TRQMerchant/TRQTextsFixture.h"

#include <filesystem>

#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRVCore/EnvironmentConfigurations/TRVEnvironmentConfiguration.h"
#include "TRVCore/Internationalization/TRVLocaleProvider.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/Sandbox.h"

namespace trqtest {

namespace {

// Short markers in place of real sentences, so an expected message shows which key and which
// argument went into it: "invalid(%@)" filled with amount reads "invalid(amount)".
nlohmann::json standardProviderTexts() {
    return {{"sdk_err_invalid_value_provided", "invalid(%@)"},
            {"sdk_err_null_value_is_not_expected", "null(%@)"},
            {"sdk_err_mandatory_parameter_missing", "missing(%@)"},
            {"sdk_err_nil_parameter", "nil"},
            {"trv_err_network_not_reachable", "offline"}};
}

}  // namespace

TRQTextsFixture::TRQTextsFixture() : TRQTextsFixture(standardProviderTexts(), nlohmann::json::object()) {}

TRQTextsFixture::TRQTextsFixture(const nlohmann::json& providerTexts, const nlohmann::json& rpdTable,
                                 const nlohmann::json& analyticsTable)
    : previousBundle_(platform::Bundle::libraryBundle()),
      previousProvider_(TRQMerchantSDKContext::context().localeProvider()) {
    // The previous bundle and provider were saved in the initializer list, before anything below
    // replaces them.
    const auto& folder = bundleFolder_.path();
    std::filesystem::copy_file(testsupport::resourceBundlePath() / "Info.json", folder / "Info.json");
    platform::writeFileAtomically(folder / "TRQRPD.strings", platform::json::dump(rpdTable));
    platform::writeFileAtomically(folder / "TRQAnalytics.strings", platform::json::dump(analyticsTable));
    auto bundle = platform::Bundle::atPath(folder);
    platform::Bundle::setLibraryBundle(bundle);
    TRVEnvironmentConfiguration::sharedInstance().setFrameworkBundle(bundle);

    // The provider prefers the device's cached English file to the bundle's.
    platform::writeFileAtomically(platform::Sandbox::applicationSupport() / "Localization" / "en-US" / "en-US.json",
                                  platform::json::dump(providerTexts));
    TRQMerchantSDKContext::context().setLocaleProvider(std::make_shared<TRVLocaleProvider>());
}

// This body runs before the member bundleFolder_ is destroyed, so the shared objects have let go
// of the temporary bundle by the time its folder object goes away.
TRQTextsFixture::~TRQTextsFixture() {
    TRQMerchantSDKContext::context().setLocaleProvider(previousProvider_);
    platform::Bundle::setLibraryBundle(previousBundle_);
    TRVEnvironmentConfiguration::sharedInstance().setFrameworkBundle(previousBundle_);
}

}  // namespace trqtest
