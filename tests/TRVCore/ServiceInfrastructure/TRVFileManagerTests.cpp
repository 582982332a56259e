// GCC 12 at -O2 reports a bogus memcmp bound inside std::set<Bytes> and
// vector comparisons (a known false positive of -Wstringop-overread).
#pragma GCC diagnostic ignored "-Wstringop-overread"

#include "TRVCore/ServiceInfrastructure/Managers/TRVFileManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "TRVCore/SupportingComponents/Utility/TRVUtils.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Sandbox.h"
#include "platform/net/URLError.h"
#include "tests/TRVCore/ServiceInfrastructure/ServiceTestSupport.h"
#include "tests/support/SandboxFixture.h"
#include "tests/support/SandboxServer.h"
#include "tests/support/TempDirectory.h"

namespace {

using namespace std::chrono_literals;

// `error` is set only by the failure callback, so `success == false` without an error means that
// the success callback itself reported false.
struct DownloadOutcome {
    bool success = false;
    std::optional<platform::Error> error;
};

// Blocks until one of the two callbacks has run, or returns empty after the default wait of
// `Outcome`. Tests that dereference the result directly rely on a callback having come.
std::optional<DownloadOutcome> fetch(const std::optional<platform::URL>& url, const platform::URL& target) {
    auto outcome = std::make_shared<trvtest::Outcome<DownloadOutcome>>();
    TRVFileManager::fileWithURL(
        url, target, std::nullopt,
        [outcome](bool success) {
            outcome->set({success, std::nullopt});
        },
        [outcome](const platform::Error& error) {
            outcome->set({false, error});
        });
    return outcome->wait();
}

// The marker text lets a comparison fail with a readable message when the file is absent, where an
// empty string could pass for an empty file.
std::string contents(const std::filesystem::path& path) {
    const auto bytes = platform::readFile(path);
    return bytes ? platform::toString(*bytes) : std::string("<missing>");
}

// A content host whose one file a test rewrites; the server tags it by content.
class ConditionalDownloadTest : public trvtest::ServiceTest {
protected:
    // The base fixture has already set up the sandbox and the anchors when this body runs, so the
    // `Sandbox` paths belong to this test. The file is written before the first request can ask
    // for it.
    ConditionalDownloadTest() {
        writeServed(R"({"version": 1})");
        server_.serveDirectory("/fendrel-switch", served_.path());
        target_ = platform::URL::fileURL(platform::Sandbox::documents() / "config.json");
        remote_ = platform::URL::fromString(server_.baseURL() + "/fendrel-switch/config.json");
    }

    // A failed ASSERT leaves only this helper, not the calling test. It sits in a void function
    // because ASSERT macros cannot be used directly in a constructor.
    void writeServed(const std::string& text) {
        ASSERT_TRUE(platform::writeFileAtomically(served_.path() / "config.json", text));
    }

    // Methods in the order the server recorded them, which shows whether a download stopped after
    // its HEAD or went on to a GET.
    std::vector<std::string> methods() const {
        std::vector<std::string> seen;
        for (const auto& request : server_.requests()) {
            seen.push_back(request.method);
        }
        return seen;
    }

    // The record takes the target's base name: `config.json` in documents is tracked by
    // `config.log` in caches.
    std::filesystem::path record() const { return platform::Sandbox::caches() / "config.log"; }

    testsupport::HttpsSandbox server_;
    testsupport::TempDirectory served_;
    // Only a placeholder; the constructor body assigns the real target.
    platform::URL target_ = platform::URL::fileURL("/");
    std::optional<platform::URL> remote_;
};

TEST_F(ConditionalDownloadTest, FetchesTheFileOnlyWhenItsETagChanged) {
    // With no record yet, the HEAD cannot match anything and a GET follows.
    ASSERT_TRUE(fetch(remote_, target_)->success);
    EXPECT_EQ(methods(), (std::vector<std::string>{"HEAD", "GET"}));
    EXPECT_EQ(contents(target_.filePath()), R"({"version": 1})");
    // The record holds the tag exactly as the server sent it, with its quotes, which is why the
    // first character is checked below.
    const std::string firstTag = contents(record());
    EXPECT_EQ(firstTag.front(), '"');
    EXPECT_TRUE(platform::isExcludedFromBackup(record()));

    server_.clearRequests();
    // The tag from the HEAD equals the recorded one and the target exists, so no GET is sent.
    ASSERT_TRUE(fetch(remote_, target_)->success);
    EXPECT_EQ(methods(), (std::vector<std::string>{"HEAD"}));

    server_.clearRequests();
    // New content gives a new tag, so the same call downloads again and replaces both the file and
    // the record.
    writeServed(R"({"version": 2})");
    ASSERT_TRUE(fetch(remote_, target_)->success);
    EXPECT_EQ(methods(), (std::vector<std::string>{"HEAD", "GET"}));
    EXPECT_EQ(contents(target_.filePath()), R"({"version": 2})");
    EXPECT_NE(contents(record()), firstTag);

    server_.clearRequests();
    // The record still matches the server here. The GET that follows shows that a matching tag is
    // not enough when the target itself is gone.
    std::filesystem::remove(target_.filePath());
    ASSERT_TRUE(fetch(remote_, target_)->success);
    EXPECT_EQ(methods(), (std::vector<std::string>{"HEAD", "GET"}));
    EXPECT_EQ(contents(target_.filePath()), R"({"version": 2})");
}

TEST_F(ConditionalDownloadTest, AServerWithoutETagsIsDownloadedEveryTime) {
    std::atomic<int> served{0};
    server_.get("/plain/config.json", [&](const auto&, auto& response) {
        // The handler also runs for HEAD, so the counter moves on both requests of a download: v1
        // for the first HEAD, v2 for its GET, v3 for the second HEAD and v4 for its GET. That is
        // why the file ends as "v4" after two downloads.
        std::string text = "v";
        text += std::to_string(++served);
        response.set_content(text, "text/plain");
    });
    const auto remote = platform::URL::fromString(server_.baseURL() + "/plain/config.json");
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(fetch(remote, target_)->success);
    }
    EXPECT_EQ(methods(), (std::vector<std::string>{"HEAD", "GET", "HEAD", "GET"}));
    EXPECT_EQ(contents(target_.filePath()), "v4");
    // Without a tag there is nothing to record, so the next call has nothing to compare and must
    // download again.
    EXPECT_FALSE(std::filesystem::exists(record()));
}

TEST_F(ConditionalDownloadTest, AnErrorReplyKeepsTheFileAndItsRecordAndFailsWith10005) {
    ASSERT_TRUE(fetch(remote_, target_)->success);
    const std::string tag = contents(record());
    // Removing the served file makes the next request a 404 while the earlier download and its
    // record are still in place.
    std::filesystem::remove(served_.path() / "config.json");

    const auto outcome = fetch(remote_, target_);
    ASSERT_TRUE(outcome);
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->error->domain(), TRVErrorDomain);
    EXPECT_EQ(outcome->error->code(), 10005);
    EXPECT_EQ(outcome->error->localizedDescription(), "Request failed: not found (404)");
    // The old content and the old tag must survive together; a changed record beside an old file
    // could make a later call skip a download it needs.
    EXPECT_EQ(contents(target_.filePath()), R"({"version": 1})");
    EXPECT_EQ(contents(record()), tag);
}

TEST_F(ConditionalDownloadTest, KeepsThePortAndDropsTheQuery) {
    const auto remote = platform::URL::fromString(server_.baseURL() + "/fendrel-switch/config.json?lang=fr#top");
    ASSERT_TRUE(fetch(remote, target_)->success);
    // One HEAD and one GET, and the loop checks that both lost `?lang=fr` and `#top`. Reaching
    // this server at all shows that the port was kept.
    ASSERT_EQ(server_.requests().size(), 2u);
    for (const auto& request : server_.requests()) {
        EXPECT_EQ(request.target, "/fendrel-switch/config.json");
    }
}

TEST_F(ConditionalDownloadTest, FailuresWithoutAReplyCarryTheirReason) {
    std::string closedBase;
    {
        // The server lives only in this block, so afterwards its address is well formed but nobody
        // listens on it.
        testsupport::HttpsSandbox closed;
        closedBase = closed.baseURL();
    }
    const auto offline = fetch(platform::URL::fromString(closedBase + "/config.json"), target_);
    ASSERT_TRUE(offline && offline->error);
    EXPECT_EQ(offline->error->code(), 10005);
    EXPECT_EQ(offline->error->localizedDescription(),
              platform::urlErrorDescription(platform::URLErrorCode::cannotConnectToHost));

    // A missing URL also ends in the failure callback, with the same code but a general text in
    // place of a transport reason.
    const auto noURL = fetch(std::nullopt, target_);
    ASSERT_TRUE(noURL && noURL->error);
    EXPECT_EQ(noURL->error->code(), 10005);
    EXPECT_EQ(noURL->error->localizedDescription(), "Internal error. Please contact developer support.");
    // Neither failed call may leave a file behind, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(target_.filePath()));
}

class TRVFileManagerTest : public testsupport::SandboxTest {};

TEST_F(TRVFileManagerTest, NamesRecordsSavesExcludedFilesAndMakesFoldersInsideTheSandbox) {
    const auto& root = sandboxRoot();
    // The folder of the target is ignored and only its last component counts. The extension is
    // replaced by `.log`, or added when there is none, as with `noext`. Two targets with the same
    // base name therefore share one record.
    EXPECT_EQ(TRVFileManager::logFileURLWithFileName(platform::URL::fileURL("/docs/config.json")),
              (platform::Sandbox::caches() / "config.log").string());
    EXPECT_EQ(TRVFileManager::logFileURLWithFileName(platform::URL::fileURL("/a/fr-FR.json")),
              (platform::Sandbox::caches() / "fr-FR.log").string());
    EXPECT_EQ(TRVFileManager::logFileURLWithFileName(platform::URL::fileURL("/a/noext")),
              (platform::Sandbox::caches() / "noext.log").string());

    const std::string saved = (root / "saved.txt").string();
    EXPECT_EQ(TRVFileManager::save(std::string_view("\"tag\""), saved), std::nullopt);
    EXPECT_EQ(contents(saved), "\"tag\"");
    EXPECT_TRUE(platform::isExcludedFromBackup(saved));
    // `saved` is a regular file, so nothing can be created below it and an error must come back.
    EXPECT_TRUE(TRVFileManager::save(std::string_view("x"), saved + "/child"));

    EXPECT_EQ(TRVFileManager::createApplicationSupportSubdirectory("Localization/fr-FR"), std::nullopt);
    EXPECT_TRUE(std::filesystem::is_directory(platform::Sandbox::applicationSupport() / "Localization" / "fr-FR"));
    // Creating a folder that already exists counts as success, so callers need not check first.
    EXPECT_EQ(TRVFileManager::createApplicationSupportSubdirectory("Localization/fr-FR"), std::nullopt);
    // The path would climb out of Application Support into its parent. It must give an error, and
    // the next line checks that no folder was made there.
    EXPECT_TRUE(TRVFileManager::createApplicationSupportSubdirectory("../outside"));
    EXPECT_FALSE(std::filesystem::exists(platform::Sandbox::library() / "outside"));
}

}  // namespace
