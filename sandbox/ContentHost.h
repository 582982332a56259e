// The wallet's content host on loopback HTTPS: serves a folder of fixtures
// laid out as the host's URL paths (the localisation manifest and text files
// under "fendrel-switch/mobilecheckout/ios/<version>/", the remote
// configuration beside them, the card-brand schema under
// "fendrel-switch/mobilecheckout/common/") with strong ETags and 304s, and
// takes the remote-log uploads (POST "/logging/remotelog"), keeping each body.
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
#include <vector>

namespace sandbox {

class ContentHost {
public:
    static constexpr std::string_view kRemoteLogPath = "/logging/remotelog";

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
    static std::string textPath(std::string_view sdkVersion, std::string_view manifestVersion,
                                std::string_view locale);

    HttpsServer& server() { return server_; }
    const HttpsServer& server() const { return server_; }
    const std::filesystem::path& fixturesFolder() const { return folder_; }
    int port() const { return server_.port(); }
    // "https://127.0.0.1:<port>".
    std::string baseURL() const { return server_.baseURL(); }
    // "127.0.0.1:<port>", as the bundle's "FENDRELHOST" names a host.
    std::string hostAndPort() const;

    // The status the remote-log upload answers (200 unless changed).
    void setRemoteLogStatus(int status);
    // The bodies of the remote-log uploads so far, oldest first.
    std::vector<std::string> remoteLogUploads() const;

    // Stops serving; see HttpsServer::stop().
    void stop() { server_.stop(); }

private:
    std::filesystem::path folder_;
    mutable std::mutex mutex_;
    int remoteLogStatus_ = 200;
    std::vector<std::string> remoteLogUploads_;
    // Last, so it stops before the state its handlers use goes away.
    HttpsServer server_;
};

}  // namespace sandbox
