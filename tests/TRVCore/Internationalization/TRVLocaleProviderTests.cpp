/*
 * Drives the locale provider against a local content host and checks which texts it shows while a
 * selection is under way and after it. A selection uses the cached file if there is one, asks the
 * host for the manifest, then for the text file whose path contains the manifest's version, and
 * reports its status once through a callback. Texts from the bundle, the cache and the host are
 * worded differently enough to tell the source. The callback runs on other threads, so tests wait
 * on a shared outcome before they look at the final state, the request list or the cached files.
 */
#include "TRVCore/Internationalization/TRVLocaleProvider.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Sandbox.h"
#include "sandbox/ContentHost.h"
#include "tests/TRVCore/ServiceInfrastructure/ServiceTestSupport.h"
#include "tests/support/SandboxServer.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/TestPKI.h"

namespace {

using namespace std::chrono_literals;
using sandbox::ContentHost;

// Part of each manifest and text path the tests expect, so it has to equal the version the
// provider asks for.
constexpr const char* kVersion = "1.0.0";
constexpr const char* kKey = "trv_err_network_not_reachable";
constexpr const char* kBundleEnglish = "The internet connection appears to be offline.";
// Worded differently from the bundle's English on purpose, so that a test can see whether a text
// was downloaded.
constexpr const char* kServedEnglish = "You appear to be offline. Check your connection and try again.";
constexpr const char* kServedFrench = "Vous semblez être hors ligne. Vérifiez votre connexion et réessayez.";

// The status together with where the callback ran, recorded because the queue depends on whether
// something was downloaded.
struct Reported {
    TRVLocaleProviderConfiguration status;
    bool onGlobalQueue = false;
    bool onCallersThread = false;
};

class LocaleProviderTest : public trvtest::ServiceTest {
protected:
    LocaleProviderTest() {
        // The host serves a copy, so tests can overwrite the manifest or a text file without
        // changing the fixtures.
        std::filesystem::copy(ContentHost::defaultFixturesFolder(), served_.path(),
                              std::filesystem::copy_options::recursive);
        host_ = std::make_unique<ContentHost>(testsupport::testPKI().serverCredentials(), served_.path());
        useContentHost(host_->hostAndPort());
    }

    // Selects `locale` and waits for the status.
    std::optional<Reported> select(TRVLocaleProvider& provider, std::optional<platform::Locale> locale) {
        // Shared with the callback, which may still run after this function has given up waiting;
        // a local object would be gone by then.
        auto outcome = std::make_shared<trvtest::Outcome<Reported>>();
        const auto caller = std::this_thread::get_id();
        provider.setLocale(std::move(locale), [outcome, caller](const TRVLocaleProviderConfiguration& status) {
            // Queue and thread are read inside the callback, the only place where they describe
            // the thread that delivers it.
            outcome->set(
                {status, platform::DispatchQueue::global()->isCurrent(), std::this_thread::get_id() == caller});
        });
        auto reported = outcome->wait();
        // When no report arrived in time the empty optional goes back to the caller, whose
        // assertion then fails.
        if (reported) {
            std::this_thread::sleep_for(20ms);  // a second report would come right after the first
            EXPECT_EQ(outcome->calls(), 1) << "a selection reports once";
        }
        return reported;
    }

    // The leading slash has to go: appending an absolute path to a filesystem path would replace
    // the folder instead of extending it.
    std::filesystem::path served(const std::string& urlPath) const { return served_.path() / urlPath.substr(1); }
    // For "fr-FR" this is Localization/fr-FR/fr-FR.json below the application support folder.
    std::filesystem::path cachedTexts(const std::string& id) const {
        return platform::Sandbox::applicationSupport() / "Localization" / id / (id + ".json");
    }
    // Method and path of the requests the host has recorded, so a comparison covers both what was
    // asked and in which order.
    std::vector<std::string> requestedPaths() const {
        std::vector<std::string> paths;
        for (const auto& request : host_->server().requests()) {
            paths.push_back(request.method + " " + request.path);
        }
        return paths;
    }

    // Declared before the host so that it is destroyed after it, and the folder outlives the
    // server reading from it.
    testsupport::TempDirectory served_;
    std::unique_ptr<ContentHost> host_;
};

TEST_F(LocaleProviderTest, ShowsTheBundlesEnglishAtOnceThenSwitchesToTheDownloadedLocale) {
    auto provider = std::make_shared<TRVLocaleProvider>();
    EXPECT_EQ(provider->selectedLocale().languageTag(), "en-US");
    EXPECT_EQ(provider->localizedStringForKey(kKey), kBundleEnglish);

    auto outcome = std::make_shared<trvtest::Outcome<Reported>>();
    // Called directly and not through select(), because the state between the call and the report
    // is checked too.
    provider->setLocale(platform::Locale("fr_FR"), [outcome](const TRVLocaleProviderConfiguration& status) {
        outcome->set({status, platform::DispatchQueue::global()->isCurrent(), false});
    });
    // Nothing cached yet: English from the bundle until the download lands.
    EXPECT_EQ(provider->selectedLocale().languageTag(), "fr-FR");
    const auto reported = outcome->wait();
    ASSERT_TRUE(reported);
    EXPECT_TRUE(reported->status.status);
    // Selected as "fr_FR", reported in the form with a dash that the paths also use.
    EXPECT_EQ(reported->status.localization.languageTag(), "fr-FR");
    EXPECT_TRUE(reported->onGlobalQueue);
    EXPECT_EQ(provider->localizedStringForKey(kKey), kServedFrench);
    EXPECT_EQ(provider->manifestVersion(), "3");
    EXPECT_TRUE(std::filesystem::exists(cachedTexts("fr-FR")));
    EXPECT_TRUE(std::filesystem::exists(platform::Sandbox::applicationSupport() / "manifest.json"));
    // Each file is asked for with HEAD first and fetched with GET because nothing is cached. The
    // manifest has to come first, since its version "3" is part of the text path.
    EXPECT_EQ(requestedPaths(), (std::vector<std::string>{
                                    "HEAD " + ContentHost::manifestPath(kVersion),
                                    "GET " + ContentHost::manifestPath(kVersion),
                                    "HEAD " + ContentHost::textPath(kVersion, "3", "fr-FR"),
                                    "GET " + ContentHost::textPath(kVersion, "3", "fr-FR"),
                                }));
}

TEST_F(LocaleProviderTest, ALaterRunUsesTheCachedFileAtOnceAndDownloadsNothingUnchanged) {
    // The first provider only fills the cache. The second one below shares nothing with it but the
    // files in the sandbox.
    ASSERT_TRUE(select(*std::make_shared<TRVLocaleProvider>(), platform::Locale("fr-FR"))->status.status);
    // Leaves only the requests of the second run in the list compared at the end.
    host_->server().clearRequests();

    auto provider = std::make_shared<TRVLocaleProvider>();
    auto outcome = std::make_shared<trvtest::Outcome<Reported>>();
    provider->setLocale(platform::Locale("fr-FR"), [outcome](const TRVLocaleProviderConfiguration& status) {
        outcome->set({status, platform::DispatchQueue::global()->isCurrent(), false});
    });
    // French is there before the report is awaited, so it comes from the cached file.
    EXPECT_EQ(provider->localizedStringForKey(kKey), kServedFrench);
    const auto reported = outcome->wait();
    ASSERT_TRUE(reported);
    EXPECT_TRUE(reported->status.status);
    EXPECT_EQ(reported->status.localization.languageTag(), "fr-FR");
    // Nothing was downloaded: the status comes from the client's delegate queue.
    EXPECT_FALSE(reported->onGlobalQueue);
    // Two HEAD requests and no GET: the answers showed both files to be unchanged.
    EXPECT_EQ(requestedPaths(), (std::vector<std::string>{"HEAD " + ContentHost::manifestPath(kVersion),
                                                          "HEAD " + ContentHost::textPath(kVersion, "3", "fr-FR")}));
}

TEST_F(LocaleProviderTest, ALocaleTheManifestDoesNotListFallsBackToDownloadedEnglish) {
    auto provider = std::make_shared<TRVLocaleProvider>();
    const auto reported = select(*provider, platform::Locale("de_DE"));
    ASSERT_TRUE(reported);
    EXPECT_TRUE(reported->status.status);
    // The report names the locale actually in use, not the one asked for, and selectedLocale()
    // follows it.
    EXPECT_EQ(reported->status.localization.languageTag(), "en-US");
    EXPECT_EQ(provider->selectedLocale().languageTag(), "en-US");
    EXPECT_EQ(provider->localizedStringForKey(kKey), kServedEnglish);
    // The fallback is cached under its own id, and nothing is stored for the locale that was asked
    // for.
    EXPECT_TRUE(std::filesystem::exists(cachedTexts("en-US")));
    EXPECT_FALSE(std::filesystem::exists(cachedTexts("de-DE")));
}

TEST_F(LocaleProviderTest, TextsTurnDoublyEscapedNewlinesIntoLineBreaksAndFallBackToTheKey) {
    const std::string frenchPath = ContentHost::textPath(kVersion, "3", "fr-FR");
    // In this raw string the JSON holds two backslashes before the n. Parsing leaves one backslash
    // and an n, and the lookup turns that pair into a line break.
    std::ofstream(served(frenchPath), std::ios::trunc)
        << R"({"two_lines": "un\\ndeux", "empty": "", "number": 4, "plain": "texte"})";
    auto provider = std::make_shared<TRVLocaleProvider>();
    ASSERT_TRUE(select(*provider, platform::Locale("fr-FR"))->status.status);

    EXPECT_EQ(provider->localizedStringForKey("two_lines"), "un\ndeux");
    EXPECT_EQ(provider->localizedStringForKey("plain"), "texte");
    // An empty text, a value that is no string and an unknown key all give the key back. So does
    // kKey, which the rewritten file lacks: once French is loaded, the bundle's English does not
    // fill its gaps.
    for (const char* key : {"empty", "number", "no_such_key", kKey}) {
        EXPECT_EQ(provider->localizedStringForKey(key), key);
    }
}

TEST_F(LocaleProviderTest, FailuresReportTheEmptyLocaleAndKeepTheTexts) {
    // One failure: how to bring it about, the locale to select and the exact requests the host
    // should see.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::optional<platform::Locale> locale;
        std::vector<std::string> requests;
    };
    const std::string manifest = ContentHost::manifestPath(kVersion);
    // The malformed locales are refused before anything is sent, so their request lists are empty.
    // The offline list is empty because a stopped host receives nothing. A rewritten manifest
    // stays in place for the later cases, which either rewrite it again or never ask for it.
    const Case cases[] = {
        {"manifest version that is no plain token",
         [&] {
             // The version would become part of the text path, so one containing slashes must end
             // the run after the manifest was fetched.
             std::ofstream(served(manifest), std::ios::trunc)
                 << R"({"manifestVersion": "../../../../logging", "locales": {"fr-FR": {}}})";
         },
         platform::Locale("fr-FR"),
         {"HEAD " + manifest, "GET " + manifest}},
        {"manifest that is no JSON object",
         [&] { std::ofstream(served(manifest), std::ios::trunc) << "[1, 2]"; },
         platform::Locale("fr-FR"),
         {"HEAD " + manifest, "GET " + manifest}},
        {"locale with a path in it", [] {}, platform::Locale("fr_FR/../../x"), {}},
        {"locale with a space", [] {}, platform::Locale("en US"), {}},
        // Last: the host stays down.
        {"content host offline", [&] { host_->stop(); }, platform::Locale("fr-FR"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new sandbox for each case, so that nothing cached by an earlier one can supply texts.
        testsupport::TempDirectory root;
        platform::Sandbox::setRoot(root.path());
        host_->server().clearRequests();
        c.arrange();
        auto provider = std::make_shared<TRVLocaleProvider>();
        const auto reported = select(*provider, c.locale);
        ASSERT_TRUE(reported);
        EXPECT_FALSE(reported->status.status);
        // A failure is reported with an empty identifier, not with the locale that was requested.
        EXPECT_EQ(reported->status.localization.identifier(), "");
        // Holds even for locales refused at once: the callback does not run inside the caller's
        // own setLocale call.
        EXPECT_FALSE(reported->onCallersThread);
        EXPECT_EQ(provider->localizedStringForKey(kKey), kBundleEnglish);
        EXPECT_EQ(requestedPaths(), c.requests);
    }
}

TEST_F(LocaleProviderTest, ADamagedCachedFileFallsBackToTheBundleAndIsDownloadedAgain) {
    ASSERT_TRUE(select(*std::make_shared<TRVLocaleProvider>(), platform::Locale("fr-FR"))->status.status);
    // The download record lies in the caches folder, apart from the text file, so one can be
    // damaged while the other stays valid.
    const auto record = platform::Sandbox::caches() / "fr-FR.log";
    ASSERT_TRUE(std::filesystem::exists(record));
    // The record still matches the server, so only dropping it brings the
    // file back.
    ASSERT_TRUE(platform::writeFileAtomically(cachedTexts("fr-FR"), std::string_view("{\"broken\": ")));

    auto provider = std::make_shared<TRVLocaleProvider>();
    auto outcome = std::make_shared<trvtest::Outcome<Reported>>();
    provider->setLocale(platform::Locale("fr-FR"), [outcome](const TRVLocaleProviderConfiguration& status) {
        outcome->set({status, false, false});
    });
    // The cached file cannot be parsed, so the lookup right after the selection gives the bundle's
    // text and not the key.
    EXPECT_EQ(provider->localizedStringForKey(kKey), kBundleEnglish);
    const auto reported = outcome->wait();
    ASSERT_TRUE(reported);
    EXPECT_TRUE(reported->status.status);
    EXPECT_EQ(provider->localizedStringForKey(kKey), kServedFrench);
    // Read from disk again to show that the damaged file was replaced, not only that the new texts
    // were loaded.
    EXPECT_NE(platform::toString(*platform::readFile(cachedTexts("fr-FR"))).find("hors ligne"), std::string::npos);
}

TEST_F(LocaleProviderTest, ANewerSelectionWinsOverARefreshStillRunning) {
    // The French text file is held back until the test lets it go.
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    const std::string frenchPath = ContentHost::textPath(kVersion, "3", "fr-FR");
    // The handler answers HEAD at once and holds back only GET, which keeps the French refresh
    // stuck in its last step.
    host_->server().get(frenchPath, [&](const auto& request, auto& response) {
        if (request.method == "GET") {
            std::unique_lock lock(mutex);
            // The predicate covers a release that came before the wait began as well as spurious
            // wakeups. The time limit keeps the server thread from waiting forever.
            released.wait_for(lock, 10s, [&] { return release; });
        }
        response.set_content(R"({"trv_err_network_not_reachable": "hors ligne"})", "application/json");
    });
    auto provider = std::make_shared<TRVLocaleProvider>();
    auto french = std::make_shared<trvtest::Outcome<TRVLocaleProviderConfiguration>>();
    provider->setLocale(platform::Locale("fr-FR"),
                        [french](const TRVLocaleProviderConfiguration& status) { french->set(status); });
    // Once the fourth request has arrived the French download is certainly in progress, so the
    // next selection really overtakes it.
    ASSERT_TRUE(host_->server().waitForRequests(4, 10s));  // manifest HEAD, GET; French HEAD, GET

    // Completes while French is still held back, so a new selection does not wait for the running
    // one.
    const auto english = select(*provider, platform::Locale("en-US"));
    {
        std::lock_guard lock(mutex);
        // Set under the mutex so that the handler cannot check the flag and then miss the
        // notification.
        release = true;
    }
    released.notify_all();
    ASSERT_TRUE(english);
    EXPECT_TRUE(english->status.status);
    // The overtaken selection still gets its one report, with a false status, so its caller is not
    // left waiting.
    const auto overtaken = french->wait();
    ASSERT_TRUE(overtaken);
    EXPECT_FALSE(overtaken->status);
    EXPECT_EQ(french->calls(), 1);
    // Checked after the French answer was let go: its late arrival must change neither the locale
    // nor the texts.
    EXPECT_EQ(provider->selectedLocale().languageTag(), "en-US");
    EXPECT_EQ(provider->localizedStringForKey(kKey), kServedEnglish);
}

// Needs no host or sandbox, because both functions are static and work on the string alone.
TEST(TRVLocaleProviderTokenTest, AcceptsOnlyPlainTokens) {
    // Accepted are letters, digits, dashes, underscores and single dots between them, as in
    // "2024.1".
    for (const char* token : {"en-US", "fr_FR", "zh-Hant-TW", "3", "2024.1", "v1_2"}) {
        EXPECT_TRUE(TRVLocaleProvider::isPlainToken(token)) << token;
    }
    // Tokens end up in URLs and file paths, so separators, dot sequences, spaces, percent signs,
    // question marks and non-ASCII letters are refused, as is an empty token.
    for (const char* token : {"", ".", "...", "..", "a..b", "../x", "a/b", "a\\b", "a b", "a%2F", "é", "a?b"}) {
        EXPECT_FALSE(TRVLocaleProvider::isPlainToken(token)) << token;
    }
    EXPECT_EQ(TRVLocaleProvider::formatLocaleString("en_US"), "en-US");
}

}  // namespace
