// The wallet's content host on loopback HTTPS: serves a folder of fixtures
// laid out as the host's URL paths (the localisation manifest and text files
// under "fendrel-switch/mobilecheckout/ios/<version>/", the remote
// configuration beside them, the card-brand schema under
// "fendrel-switch/mobilecheckout/common/") with strong ETags and 304s, and
// takes the remote-log uploads (POST "/logging/remotelog"), keeping each body.
// The wallet's logos are served the same way under kWalletLogosPath:
// kValidLogo, kBrokenLogo (cut-off XML) and kScriptedLogo, a drawable logo
// whose script and onload handler would request kScriptRanPath from the
// host that served it, so a test sees a script that ran (no such request may
// ever arrive). The wallet's legal pages lie under "wallet/legal/"; the
// wallet server serves them (WalletServer.h).
//
// It also stands in for the wallet's web checkout pages that the library
// opens in an in-app browser: GET kWebCheckoutPath (checkout, or checkout
// with pairing when the query has requestPairing=true) and kPairingPath. A
// visit with its required items answers 302 to the merchant's return URL
// carrying the chosen outcome, as the wallet's pages send the shopper back to
// the app; one without answers 400 and a text naming the item. Every visit is
// recorded with its decoded query items in order.
//
// Files are read at each request, so a test that changes a file in the
// served folder sees the new content and ETag at once; serve a copy of the
// fixtures to change them. More routes can be added through server().
//
// Thread safety: every member may be called from any thread at the same time.
#pragma once

#include "sandbox/Credentials.h"
#include "sandbox/HttpsServer.h"

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sandbox {

// What the web checkout pages report back to the merchant app:
// fdstatus=success (with the transaction and pairing token the visit asks
// for), fdstatus=cancel, fdstatus=failed, or the single item
// error=<base64 of {"errormessage": "..."}>.
enum class WebCheckoutOutcome { success, cancel, failure, error };

struct WebCheckoutVisit {
    std::string path;
    std::vector<std::pair<std::string, std::string>> query;  // decoded, in the order sent
    std::string transactionId;                               // the one a successful checkout issued, or empty
    int status = 0;                                          // 302, or 400 for a missing required item
};

class ContentHost {
public:
    static constexpr std::string_view kRemoteLogPath = "/logging/remotelog";
    static constexpr std::string_view kWebCheckoutPath = "/routing/v2/mobileapi/web-checkout";
    static constexpr std::string_view kPairingPath = "/routing/v2/mobileapi/pairing";
    static constexpr std::string_view kDefaultWebCheckoutReturnURL = "merchanthost://fendrel/return";
    static constexpr std::string_view kWalletLogosPath = "/wallet/logos/";
    static constexpr std::string_view kValidLogo = "wallet.svg";
    static constexpr std::string_view kBrokenLogo = "broken.svg";
    static constexpr std::string_view kScriptedLogo = "scripted.svg";
    static constexpr std::string_view kScriptRanPath = "/wallet/logos/script-ran";

    // Starts serving `fixturesFolder` with `credentials`. Throws
    // std::invalid_argument when the folder does not exist and
    // std::runtime_error when the server cannot start.
    ContentHost(const Credentials& credentials, const std::filesystem::path& fixturesFolder);

    ContentHost(const ContentHost&) = delete;
    ContentHost& operator=(const ContentHost&) = delete;

    // The fixtures kept in the source tree ("sandbox/fixtures/content"), or
    // an empty path when the build did not say where they are.
    static std::filesystem::path defaultFixturesFolder();

    // URL paths of the localisation files.
    static std::string manifestPath(std::string_view sdkVersion);
    static std::string textPath(std::string_view sdkVersion, std::string_view manifestVersion, std::string_view locale);
    // kWalletLogosPath + `name`.
    static std::string walletLogoPath(std::string_view name);

    HttpsServer& server() { return server_; }
    const HttpsServer& server() const { return server_; }
    const std::filesystem::path& fixturesFolder() const { return folder_; }
    int port() const { return server_.port(); }
    // "https://127.0.0.1:<port>".
    std::string baseURL() const { return server_.baseURL(); }
    // "127.0.0.1:<port>", as the bundle's "FENDRELHOST" names a host.
    std::string hostAndPort() const;

    // Makes every served remote configuration malformed JSON (the file of
    // each SDK version in the served folder), as a broken deployment would.
    void breakRemoteConfiguration();

    // The status the remote-log upload answers (200 unless changed).
    void setRemoteLogStatus(int status);
    // The bodies of the remote-log uploads so far, oldest first.
    std::vector<std::string> remoteLogUploads() const;

    // Where the web checkout pages send the shopper back
    // (kDefaultWebCheckoutReturnURL unless changed); the result items follow
    // its own query when it has one.
    void setWebCheckoutReturnURL(std::string returnURL);
    // What the next visits report (success unless changed).
    void setWebCheckoutOutcome(WebCheckoutOutcome outcome);
    // The visits to the web checkout pages so far, oldest first.
    std::vector<WebCheckoutVisit> webCheckoutVisits() const;

    // Stops serving; see HttpsServer::stop().
    void stop() { server_.stop(); }

private:
    void answerWebCheckoutPage(const Request& request, Response& response);

    std::filesystem::path folder_;
    mutable std::mutex mutex_;
    int remoteLogStatus_ = 200;
    std::vector<std::string> remoteLogUploads_;
    std::string webCheckoutReturnURL_{kDefaultWebCheckoutReturnURL};
    WebCheckoutOutcome webCheckoutOutcome_ = WebCheckoutOutcome::success;
    std::vector<WebCheckoutVisit> webCheckoutVisits_;
    unsigned long long issued_ = 0;  // transaction ids and pairing tokens made so far
    // Last, so it stops before the state its handlers use goes away.
    HttpsServer server_;
};

}  // namespace sandbox
