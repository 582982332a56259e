// What a shopper's road left behind, gathered for the secret scan
// (tests/support/SecretScan.h), and the secrets it knows of.
//
// A road's fixture holds a RoadWriteRecorder from before the road starts:
// it sees every message the shared logger hands to its channels (a channel
// of its own beside the library's remote log channel, which it makes again
// as start-up does, so its file lies in the road's sandbox) and every
// analytics event (analytics is switched on, its two notifications
// observed); it can take the remote-log uploads on a loopback server. Once
// the road is done, gatherRoadWrites() reads those, the remote-log events
// the wallet fixture's trace holds, the remote log files,
// and every file under the app sandbox: user defaults, the object store with
// its journal, and the keychain items but the encrypted token and the keys.
// roadSecrets() names what the road's wallet issued (secure and long-lived
// tokens, the passcodes it sent) and the private keys the road stored in the
// keychain; the test adds what its shopper typed.
//
// The road fixtures scan this way after every test through a
// RoadSecretWatch (RoadSecretWatch.h): scanForSecrets(gatherRoadWrites(
// sandboxRoot(), recorder, trace), roadSecrets(wallet, sandboxRoot()) plus
// the typed values) is empty.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/NotificationCenter.h"
#include "sandbox/WalletServer.h"
#include "tests/TRQMerchant/RPD/RPDService/WalletServiceFixture.h"
#include "tests/support/SecretScan.h"

class RecordingChannel;

namespace trqtest {

class RoadWriteRecorder {
public:
    RoadWriteRecorder();
    // Takes its channel off the shared logger, stops observing and puts the
    // analytics switch back.
    ~RoadWriteRecorder();
    RoadWriteRecorder(const RoadWriteRecorder&) = delete;
    RoadWriteRecorder& operator=(const RoadWriteRecorder&) = delete;

    // Makes `server` (on loopback) the library's content host, so the
    // remote-log uploads go there, and keeps their bodies.
    void receiveRemoteLogsOn(sandbox::HttpsServer& server);

    // Waits until the messages logged so far reached every channel (the
    // library's log file included).
    void flush() const;
    // All after flush().
    std::vector<std::string> logMessages() const;
    std::vector<nlohmann::json> analyticsEvents() const;
    std::vector<std::string> remoteLogUploads() const;

private:
    struct Uploads {
        std::mutex mutex;
        std::vector<std::string> bodies;  // guarded by mutex
    };

    // Shared with the server's handler, which may outlive the recorder.
    std::shared_ptr<Uploads> uploads_ = std::make_shared<Uploads>();
    std::shared_ptr<RecordingChannel> channel_;
    bool analyticsWasEnabled_ = false;
    std::vector<platform::NotificationCenter::ObserverToken> observers_;
    mutable std::mutex mutex_;
    std::vector<nlohmann::json> analyticsEvents_;  // guarded by mutex_
};

// Everything the library wrote during the road, each with where it came
// from; flushes `recorder` first.
std::vector<testsupport::ScannedText> gatherRoadWrites(const std::filesystem::path& sandboxRoot,
                                                       const RoadWriteRecorder& recorder, const WalletCallTrace& trace);

// The secrets of the road the test did not type itself.
std::vector<testsupport::KnownSecret> roadSecrets(const sandbox::WalletServer& wallet,
                                                  const std::filesystem::path& sandboxRoot);

}  // namespace trqtest
