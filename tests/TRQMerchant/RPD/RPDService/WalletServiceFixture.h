// Wallet calls against an HTTPS sandbox on 127.0.0.1 whose routes each test
// scripts: a fresh sandbox and stores, a library bundle whose wallet host is
// that server and whose resource bundle pins the test PKI's root CA (as
// "L1K.cer"), the root CA trusted, known texts, a merchant configuration
// ("en_US"), the wallet encryption certificate stored for sealing, and the
// express context with a new wallet. Everything is put back afterwards.
//
// What a call does is recorded in one trace, in the order it happened on
// whatever thread: "start" and "stop" (network activity), "request",
// "response" and "failure event" (remote-log events), "account <name>
// <message>" (account notifications), "success" and "failure" (callbacks).
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "TRQMerchant/RPD/RPDService/TRQRPDServices.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDLogger.h"
#include "TRQMerchant/ServiceInfrastructure/TRQServiceResponse.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/TRQMerchant/SupportingComponents/Persistence/PersistenceFixture.h"
#include "tests/support/SandboxServer.h"

class TRQConfiguration;
class TRQRPDWallet;

namespace trqtest {

inline constexpr char kWalletInternalFailureText[] = "Something went wrong";
inline constexpr char kWalletOfflineText[] = "You are offline";

// What the calls of a test did, in order.
class WalletCallTrace {
public:
    struct LogEvent {
        TRQRPDLoggerEvent event;
        nlohmann::json information;
    };

    void add(std::string entry);
    void addEvent(TRQRPDLoggerEvent event, const nlohmann::json& information);
    std::vector<std::string> entries() const;
    std::vector<LogEvent> events() const;
    // Drives the main queue until `count` entries were recorded (true) or
    // `timeout` passed, then for a moment longer, so that an entry too many
    // shows as well.
    bool waitForEntries(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> entries_;
    std::vector<LogEvent> events_;
};

// The outcome of one call: its reply or error, the thread it came on and
// how many callbacks ran.
struct WalletCallOutcome {
    std::shared_ptr<const TRQServiceResponse> reply;
    std::optional<TRVServiceError> error;
    int callbacks = 0;
    bool onMain = false;
};

class WalletServiceFixture : public PersistenceFixture {
protected:
    WalletServiceFixture();
    ~WalletServiceFixture() override;

    // The wallet host of the bundle: "127.0.0.1:<port>" (the sandbox's by
    // default).
    void setWalletHost(const std::string& hostAndPort);
    // Replaces the pinned certificate of the resource bundle.
    void pinOnly(const std::vector<std::uint8_t>& der);
    // The express context's wallet gets these server endpoints.
    static void setWalletEndpoints(const nlohmann::json& urls);

    // Answers `method` on the wallet path `path` (no leading "/") with
    // `status`, `body` and `type`.
    void answer(const std::string& method, const std::string& path, int status, std::string body,
                std::string type = "application/json");

    // Callbacks that record into the trace and into the shared outcome.
    template <class Reply>
    TRQRPDServicesProtocol::Success<Reply> success() {
        return [this](std::shared_ptr<const Reply> reply) { record("success", reply, std::nullopt); };
    }
    TRQRPDServicesProtocol::Failure failure() {
        return [this](const TRVServiceError& error) { record("failure", nullptr, error); };
    }
    WalletCallOutcome outcome() const;

    testsupport::HttpsSandbox server;
    WalletCallTrace trace;

private:
    void record(const char* entry, std::shared_ptr<const TRQServiceResponse> reply,
                std::optional<TRVServiceError> error);
    void writeInfo();

    std::shared_ptr<TRQConfiguration> previousConfiguration_;
    std::shared_ptr<TRQRPDWallet> previousExpressWallet_;
    std::string walletHost_;
    std::vector<platform::NotificationCenter::ObserverToken> observers_;
    mutable std::mutex mutex_;
    WalletCallOutcome outcome_;
};

}  // namespace trqtest
