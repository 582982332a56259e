#include "sandbox/ContentHost.h"

#include <stdexcept>
#include <system_error>

namespace sandbox {

namespace {

constexpr const char* kLocalizationRoot = "/fendrel-switch/mobilecheckout/ios/";

}  // namespace

ContentHost::ContentHost(const Credentials& credentials, const std::filesystem::path& fixturesFolder)
    : folder_(fixturesFolder), server_(credentials) {
    server_.serveDirectory("", folder_);
    server_.post(std::string(kRemoteLogPath), [this](const httplib::Request& request, httplib::Response& response) {
        int status = 200;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            remoteLogUploads_.push_back(request.body);
            status = remoteLogStatus_;
        }
        response.status = status;
        response.set_content("{}", "application/json");
    });
}

std::filesystem::path ContentHost::defaultFixturesFolder() {
#ifdef TRQ_SANDBOX_FIXTURES_DIR
    return std::filesystem::path(TRQ_SANDBOX_FIXTURES_DIR) / "content";
#else
    return {};
#endif
}

std::string ContentHost::manifestPath(std::string_view sdkVersion) {
    return std::string(kLocalizationRoot) + std::string(sdkVersion) + "/manifest.json";
}

std::string ContentHost::textPath(std::string_view sdkVersion, std::string_view manifestVersion,
                                  std::string_view locale) {
    return std::string(kLocalizationRoot) + std::string(sdkVersion) + "/default/" + std::string(manifestVersion) + "/" +
           std::string(locale) + "/text.json";
}

std::string ContentHost::hostAndPort() const { return "127.0.0.1:" + std::to_string(server_.port()); }

void ContentHost::setRemoteLogStatus(int status) {
    std::lock_guard<std::mutex> lock(mutex_);
    remoteLogStatus_ = status;
}

std::vector<std::string> ContentHost::remoteLogUploads() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return remoteLogUploads_;
}

}  // namespace sandbox
