/*
 * Runs a ContentHost on a loopback port and questions it over TLS with clients that trust the test
 * PKI. Each fixture-based test works on its own temporary copy of the default fixtures, so served
 * files can be rewritten without touching the originals. A manifest is fetched first, because the
 * paths of the texts are built from the version and the locales it names. Further tests cover
 * ETags, recorded log uploads and a missing folder.
 */
#include "sandbox/ContentHost.h"
#include "tests/support/SandboxServer.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/TestPKI.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using sandbox::ContentHost;

constexpr const char* kVersion = "1.0.0";

class ContentHostTest : public ::testing::Test {
protected:
    // The members are constructed before this body runs, so the host starts on an empty folder and
    // the files arrive afterwards. That works only while the host reads its files on request, not
    // at construction.
    ContentHostTest() {
        std::filesystem::copy(ContentHost::defaultFixturesFolder(), fixtures_.path(),
                              std::filesystem::copy_options::recursive);
    }

    std::unique_ptr<sandbox::LoopbackClient> client() const {
        return testsupport::trustingTestPKI("127.0.0.1", host_.port());
    }

    testsupport::TempDirectory fixtures_;
    // Declared after fixtures_ because it takes its path, and so destroyed first, while the folder
    // still exists.
    ContentHost host_{testsupport::testPKI().serverCredentials(), fixtures_.path()};
};

TEST_F(ContentHostTest, ServesTheManifestAndEveryLocaleItLists) {
    EXPECT_EQ(host_.hostAndPort(), "127.0.0.1:" + std::to_string(host_.port()));
    const auto manifest = client()->get(ContentHost::manifestPath(kVersion));
    ASSERT_TRUE(manifest);
    ASSERT_EQ(manifest->status, 200);
    const auto document = nlohmann::json::parse(manifest->body);
    const std::string manifestVersion = document.at("manifestVersion").get<std::string>();
    ASSERT_TRUE(document.at("locales").contains("en-US"));
    ASSERT_TRUE(document.at("locales").contains("fr-FR"));

    for (const auto& [locale, entry] : document.at("locales").items()) {
        SCOPED_TRACE(locale);
        const auto text = client()->get(ContentHost::textPath(kVersion, manifestVersion, locale));
        ASSERT_TRUE(text);
        ASSERT_EQ(text->status, 200);
        const auto texts = nlohmann::json::parse(text->body);
        EXPECT_TRUE(texts.is_object());
        EXPECT_TRUE(texts.contains("trq_rpd_alert_error_title"));
    }
    // A locale absent from the fixtures and an unknown version must both give 404, not a fallback
    // to some other text.
    EXPECT_EQ(client()->get(ContentHost::textPath(kVersion, manifestVersion, "de-DE"))->status, 404);
    EXPECT_EQ(client()->get(ContentHost::manifestPath("9.9.9"))->status, 404);
}

// Once a download has replaced the bundle's English, a key missing from the
// served texts is shown bare ("sdk_err_invalid_value_provided", without the
// field's name). The served texts may hold more keys: the screens' own.
TEST_F(ContentHostTest, EveryServedTextCarriesEveryKeyOfTheBundlesTable) {
    const auto readJSON = [](const std::filesystem::path& path) { return nlohmann::json::parse(std::ifstream(path)); };
    const auto table = readJSON(testsupport::resourceBundlePath() / "TRQRPD.strings");
    ASSERT_TRUE(table.is_object());
    // With an empty table missingKeys would find nothing missing, and the checks below would pass
    // without comparing anything.
    ASSERT_FALSE(table.empty());
    // Compares in one direction only: a table with keys a and b against texts with b and c yields
    // just a.
    const auto missingKeys = [&table](const nlohmann::json& texts) {
        std::vector<std::string> missing;
        for (const auto& [key, text] : table.items()) {
            if (!texts.contains(key)) {
                missing.push_back(key);
            }
        }
        return missing;
    };

    EXPECT_THAT(missingKeys(readJSON(testsupport::resourceBundlePath() / "TRQRPDResources.bundle" / "en-US.json")),
                ::testing::IsEmpty())
        << "the bundle's English texts";
    const auto manifest = nlohmann::json::parse(client()->get(ContentHost::manifestPath(kVersion))->body);
    const std::string manifestVersion = manifest.at("manifestVersion").get<std::string>();
    for (const auto& [locale, entry] : manifest.at("locales").items()) {
        const auto text = client()->get(ContentHost::textPath(kVersion, manifestVersion, locale));
        ASSERT_TRUE(text);
        ASSERT_EQ(text->status, 200) << locale;
        EXPECT_THAT(missingKeys(nlohmann::json::parse(text->body)), ::testing::IsEmpty()) << "the served " << locale;
    }
}

TEST_F(ContentHostTest, AnswersConditionalRequestsWithTheCurrentFileTag) {
    const std::string path = ContentHost::manifestPath(kVersion);
    const auto first = client()->get(path);
    ASSERT_TRUE(first);
    const std::string tag = first->get_header_value("ETag");
    ASSERT_FALSE(tag.empty());

    const auto unchanged = client()->get(path, {{"If-None-Match", tag}});
    ASSERT_TRUE(unchanged);
    EXPECT_EQ(unchanged->status, 304);

    // The path starts with a slash, and appending an absolute path with operator/ would discard
    // the temporary folder; the leading dot keeps it relative. The temporary stream closes at the
    // end of the statement, so the next request sees the whole file.
    std::ofstream(fixtures_.path() / ("." + path), std::ios::trunc) << R"({"manifestVersion": "4", "locales": {}})";
    const auto changed = client()->get(path, {{"If-None-Match", tag}});
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->status, 200);
    EXPECT_NE(changed->get_header_value("ETag"), tag);
    EXPECT_EQ(nlohmann::json::parse(changed->body).at("manifestVersion"), "4");
}

TEST_F(ContentHostTest, KeepsRemoteLogUploadsAndAnswersTheChosenStatus) {
    const std::string path(ContentHost::kRemoteLogPath);
    const auto accepted = client()->post(path, R"([{"event": "a"}])", "application/json");
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->status, 200);

    host_.setRemoteLogStatus(503);
    const auto refused = client()->post(path, R"([{"event": "b"}])", "application/json");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 503);

    // The upload answered with 503 is kept too, in order of arrival: the chosen status changes the
    // answer, not the recording.
    EXPECT_EQ(host_.remoteLogUploads(), (std::vector<std::string>{R"([{"event": "a"}])", R"([{"event": "b"}])"}));
}

TEST(ContentHostSetUpTest, RefusesAMissingFixturesFolder) {
    // The constructor itself has to throw, so this test does without the fixture, which would
    // first build a working host.
    EXPECT_THROW(ContentHost(testsupport::testPKI().serverCredentials(), "/nonexistent/fixtures"),
                 std::invalid_argument);
}

}  // namespace
