// A start-up against the sandbox content host on 127.0.0.1: a fresh app
// sandbox, a served copy of the content fixtures, a library bundle whose
// content host is that server, the test CA trusted, a reachable network,
// and the express services replaced by a recorder. Everything is put back
// afterwards.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TRQMerchant/Initialization/TRQExpressStartupServices.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Error.h"
#include "platform/security/Certificate.h"
#include "sandbox/ContentHost.h"
#include "tests/support/SandboxFixture.h"
#include "tests/support/TempDirectory.h"

class TRQConfiguration;

namespace trqtest {

// What the express services were asked, in order.
class RecordingStartupServices : public TRQExpressStartupServices {
public:
    void startAccountStateListener() override { record("listener"); }
    void downloadWalletCertificateChain() override { record("certificate"); }
    void fetchLegalContentVersions(const platform::Locale& locale) override { record("legal " + locale.identifier()); }
    void deleteBiometricTokenData() override { record("delete token"); }
    std::vector<std::string> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    void record(std::string call) {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

// One status callback: the state, the error, and whether it ran on the main
// queue with the expected dictionary.
struct StatusReport {
    std::int64_t state = 0;
    std::optional<platform::Error> error;
    bool onMain = false;
    bool wellFormed = false;
};

class StatusRecorder {
public:
    // The status callback to hand to initialize.
    std::function<void(const nlohmann::json&, std::optional<platform::Error>)> callback();
    std::vector<StatusReport> reports() const;
    std::vector<std::int64_t> states() const;
    // Drives the main queue until a report of 2 or 3 came (true) or 10 s passed.
    bool waitForEnd() const;

private:
    mutable std::mutex mutex_;
    std::shared_ptr<std::vector<StatusReport>> reports_ = std::make_shared<std::vector<StatusReport>>();
};

class StartupTest : public testsupport::SandboxTest {
protected:
    StartupTest();
    ~StartupTest() override;

    // A valid configuration: "Merchant", "en_US", express checkout off.
    static std::shared_ptr<TRQConfiguration> validConfiguration(const char* locale = "en_US");

public:
    // The served file at the URL path `urlPath` ("/fendrel-switch/...").
    std::filesystem::path served(const std::string& urlPath) const;
    // The texts `key` has in the bundle's English and in the served English
    // (the locale provider may hold either while a download runs).
    std::set<std::string> knownTexts(const std::string& key) const;
    // Waits until a schema download that was asked for has written its file,
    // so no write lands after the test's sandbox is gone.
    void settleSchemaDownload() const;
    // "METHOD path" of every request so far whose path starts with `prefix`.
    std::vector<std::string> requestsTo(const std::string& prefix) const;

protected:
    static constexpr const char* kConfigPath = "/fendrel-switch/mobilecheckout/ios/1.0.0/environments_config.json";
    static constexpr const char* kSchemaPath = "/fendrel-switch/mobilecheckout/common/default-card-schema.json";

    testsupport::TempDirectory served_;
    std::unique_ptr<sandbox::ContentHost> host_;
    std::shared_ptr<RecordingStartupServices> services_ = std::make_shared<RecordingStartupServices>();

private:
    testsupport::TempDirectory bundleCopy_;
    std::shared_ptr<platform::Bundle> previousBundle_;
    std::vector<platform::CertificatePtr> previousAnchors_;
};

// Whether crash capture is on (its hook installed).
bool crashCaptureOn();

}  // namespace trqtest
