// The secret scan of a road fixture (RoadSecretScan.h): a RoadWriteRecorder
// from before the road starts, the values the fixture's shopper typed, and
// at the end of each test the scan of everything the road wrote, which must
// find nothing.
//
// A fixture holds one as a member (after its wallet server), calls
// receiveRemoteLogs() once the library bundle names its wallet host (which
// points the remote-log uploads elsewhere), notes every secret its helpers
// type with typed(), and calls expectNoSecretWritten() from its TearDown().
//
// Thread-safety: the test's own thread; the recorder guards what the
// library's queues and the server's handler hand it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "sandbox/WalletServer.h"
#include "tests/TRQMerchant/RPD/RPDService/WalletServiceFixture.h"
#include "tests/TRQMerchant/RPD/Roads/RoadSecretScan.h"
#include "tests/support/SecretScan.h"

namespace trqtest {

class RoadSecretWatch {
public:
    explicit RoadSecretWatch(sandbox::WalletServer& wallet);

    // The remote-log uploads go to the wallet's server from now on.
    void receiveRemoteLogs();
    // A value the shopper typed on the road; the same value twice is kept once.
    void typed(testsupport::SecretKind kind, const std::string& label, const std::string& value);
    // For a test that writes secrets on purpose: no scan after it.
    void skipScan() { skipped_ = true; }

    // What the wallet issued, the keys the road stored and what was typed.
    std::vector<testsupport::KnownSecret> secrets(const std::filesystem::path& sandboxRoot) const;
    // Once the answers in flight arrived, nothing secret in what the road
    // wrote; not checked after a fatal failure, a skipped test or skipScan().
    void expectNoSecretWritten(const std::filesystem::path& sandboxRoot, const WalletCallTrace& trace) const;

    const RoadWriteRecorder& recorder() const { return recorder_; }

private:
    sandbox::WalletServer& wallet_;
    RoadWriteRecorder recorder_;
    std::vector<testsupport::KnownSecret> typed_;
    bool skipped_ = false;
};

}  // namespace trqtest
