/*
 * Ties the recorder to the wallet and to the typed values, and turns the scan's findings into a
 * test expectation. The secrets are collected anew at each check, so tokens issued since the last
 * one are included.
 */
#include "tests/TRQMerchant/RPD/Roads/RoadSecretWatch.h"

#include <algorithm>
#include <chrono>

#include <gtest/gtest.h>

#include "tests/support/RunLoopHelpers.h"

namespace trqtest {

RoadSecretWatch::RoadSecretWatch(sandbox::WalletServer& wallet) : wallet_(wallet) {}

void RoadSecretWatch::receiveRemoteLogs() { recorder_.receiveRemoteLogsOn(wallet_.server()); }

void RoadSecretWatch::typed(testsupport::SecretKind kind, const std::string& label, const std::string& value) {
    // Duplicates are judged by value alone, so the first kind and label given for a value are the
    // ones a report shows.
    const bool known = std::any_of(typed_.begin(), typed_.end(),
                                   [&](const testsupport::KnownSecret& each) { return each.value == value; });
    if (!known) {
        typed_.push_back({kind, label, value});
    }
}

std::vector<testsupport::KnownSecret> RoadSecretWatch::secrets(const std::filesystem::path& sandboxRoot) const {
    auto known = roadSecrets(wallet_, sandboxRoot);
    known.insert(known.end(), typed_.begin(), typed_.end());
    return known;
}

void RoadSecretWatch::expectNoSecretWritten(const std::filesystem::path& sandboxRoot,
                                            const WalletCallTrace& trace) const {
    // Failures from EXPECT macros don't stop the scan; only fatal ones do.
    if (skipped_ || ::testing::Test::HasFatalFailure() || ::testing::Test::IsSkipped()) {
        return;
    }
    // The condition is never true, so this uses its full 300 ms to let late answers in before the
    // writes are gathered.
    testsupport::waitOnMain([] { return false; }, std::chrono::milliseconds(300));
    testsupport::drainMain();
    const auto findings =
        testsupport::scanForSecrets(gatherRoadWrites(sandboxRoot, recorder_, trace), secrets(sandboxRoot));
    EXPECT_TRUE(findings.empty()) << "the road wrote secrets:\n" << testsupport::describeFindings(findings);
}

}  // namespace trqtest
