// The texts behind the keys the library's code names. Screens look their
// texts up in the locale provider's file: the library bundle's English file
// until a download arrives, then the downloaded file of the shopper's
// language. A key missing from the file in use shows on screen as the key
// itself, so every key the code names must have a text in each of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "TRVCore/EnvironmentConfigurations/TRVEnvironmentConfiguration.h"
#include "TRVCore/Internationalization/TRVLocaleProvider.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Sandbox.h"
#include "sandbox/ContentHost.h"
#include "tests/TRQMerchant/TextFiles.h"
#include "tests/support/SandboxFixture.h"
#include "tests/support/TempDirectory.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

json readObject(const fs::path& path) {
    auto object = json::parse(trqtest::readText(path), nullptr, false);
    return object.is_object() ? object : json::object();
}

// Every quoted "trq_", "sdk_" or "trv_" word in the library's sources: its
// text keys, whether written at the look-up or in a constant.
std::set<std::string> keysNamedByTheLibrary() {
    // The fixtures folder is "<source tree>/sandbox/fixtures/content".
    const fs::path sourceTree = sandbox::ContentHost::defaultFixturesFolder().parent_path().parent_path().parent_path();
    const std::regex quotedKey(R"re("((trq|sdk|trv)_[A-Za-z0-9_]+)")re");
    std::set<std::string> keys;
    for (const char* folder : {"TRQMerchant", "TRVCore"}) {
        for (const auto& entry : fs::recursive_directory_iterator(sourceTree / folder)) {
            const auto extension = entry.path().extension();
            if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) {
                continue;
            }
            const std::string source = trqtest::readText(entry.path());
            for (std::sregex_iterator match(source.begin(), source.end(), quotedKey), end; match != end; ++match) {
                keys.insert((*match)[1].str());
            }
        }
    }
    return keys;
}

std::size_t placeholderCount(const std::string& text) {
    std::size_t count = 0;
    for (auto at = text.find("%@"); at != std::string::npos; at = text.find("%@", at + 2)) {
        ++count;
    }
    return count;
}

struct TextSource {
    const char* name;
    const char* testName;
    // Empty for the bundle's own file, which the provider reads when no
    // downloaded file is cached.
    std::string downloadedLocale;
    fs::path file;
};

void PrintTo(const TextSource& source, std::ostream* out) { *out << source.name; }

// A fresh sandbox holding the downloaded file of the source (if any) where
// the library caches it, the built library bundle, and a new locale
// provider that has loaded that file; the previous bundle and provider are
// put back afterwards.
class TRQTextKeysTest : public testsupport::SandboxTest, public ::testing::WithParamInterface<TextSource> {
protected:
    TRQTextKeysTest()
        : previousBundle_(platform::Bundle::libraryBundle()),
          previousProvider_(TRQMerchantSDKContext::context().localeProvider()) {
        auto bundle = platform::Bundle::atPath(testsupport::resourceBundlePath());
        platform::Bundle::setLibraryBundle(bundle);
        TRVEnvironmentConfiguration::sharedInstance().setFrameworkBundle(bundle);
        const auto& locale = GetParam().downloadedLocale;
        auto provider = std::make_shared<TRVLocaleProvider>();
        if (!locale.empty()) {
            platform::writeFileAtomically(
                platform::Sandbox::applicationSupport() / "Localization" / locale / (locale + ".json"),
                trqtest::readText(GetParam().file));
            provider->setDefaultLocale(platform::Locale(locale), nullptr);
        }
        TRQMerchantSDKContext::context().setLocaleProvider(provider);
    }

    ~TRQTextKeysTest() override {
        TRQMerchantSDKContext::context().setLocaleProvider(previousProvider_);
        platform::Bundle::setLibraryBundle(previousBundle_);
        TRVEnvironmentConfiguration::sharedInstance().setFrameworkBundle(previousBundle_);
    }

private:
    std::shared_ptr<platform::Bundle> previousBundle_;
    std::shared_ptr<TRVLocaleProvider> previousProvider_;
};

TEST_P(TRQTextKeysTest, EveryKeyTheLibraryNamesHasATextOfTheFileInUse) {
    const auto keys = keysNamedByTheLibrary();
    ASSERT_TRUE(keys.contains("trq_rpd_btn_back")) << "the library's sources were not read";
    const json file = readObject(GetParam().file);
    ASSERT_FALSE(file.empty()) << GetParam().file;

    std::vector<std::string> shownAsKey;
    for (const auto& key : keys) {
        // The provider alone: several screens do not fall back to the
        // bundle's string table.
        const std::string text = TRQUtils::localeProviderText(key);
        const auto written = file.find(key);
        if (text == key || written == file.end() || !written->is_string() || text != written->get<std::string>()) {
            shownAsKey.push_back(key);
        }
    }
    EXPECT_TRUE(shownAsKey.empty()) << GetParam().name << " has no text for: " << ::testing::PrintToString(shownAsKey);
}

INSTANTIATE_TEST_SUITE_P(
    TextFiles, TRQTextKeysTest,
    ::testing::Values(
        TextSource{"the bundle's English file", "Bundle", "", trqtest::bundleTextFile()},
        TextSource{"the downloaded English file", "DownloadedEnglish", "en-US", trqtest::servedTextFile("en-US")},
        TextSource{"the downloaded French file", "DownloadedFrench", "fr-FR", trqtest::servedTextFile("fr-FR")}),
    [](const ::testing::TestParamInfo<TextSource>& source) { return std::string(source.param.testName); });

// The code fills a format's "%@" placeholders in a fixed number and order,
// so a text of one file must not have more or fewer than the bundle's.
TEST(TRQTextFilesTest, EveryFileGivesAFormatTheBundlesNumberOfPlaceholders) {
    const json bundle = readObject(trqtest::bundleTextFile());
    ASSERT_FALSE(bundle.empty());
    for (const auto& locale : {std::string("en-US"), std::string("fr-FR")}) {
        const json served = readObject(trqtest::servedTextFile(locale));
        ASSERT_FALSE(served.empty()) << locale;
        for (const auto& [key, text] : bundle.items()) {
            if (served.contains(key) && served[key].is_string()) {
                EXPECT_EQ(placeholderCount(served[key].get<std::string>()), placeholderCount(text.get<std::string>()))
                    << locale << " " << key;
            }
        }
    }
}

}  // namespace
