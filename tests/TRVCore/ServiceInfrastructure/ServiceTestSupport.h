// Fixtures for the tests of the service stack: a fresh app sandbox, the
// test CA trusted as a system anchor, the library bundle pointed at a copy
// whose content host is a loopback server, and a collector for callbacks
// that arrive on the client's queues.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "TRVCore/ServiceInfrastructure/Managers/TRVServiceManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/security/Certificate.h"
#include "tests/support/SandboxFixture.h"
#include "tests/support/TempDirectory.h"

namespace trvtest {

using namespace std::chrono_literals;

// The certificate of the test PKI's root CA.
platform::CertificatePtr testRootCertificate();

// A test with a fresh sandbox root and the test CA among the system anchors,
// so the platform's default trust accepts the loopback servers. Restores the
// library bundle, the environment and the anchors afterwards.
class ServiceTest : public testsupport::SandboxTest {
protected:
    ServiceTest();
    ~ServiceTest() override;

    // Makes a copy of the resource bundle whose "FENDRELHOST" is
    // `hostAndPort` the library bundle and the environment's bundle.
    void useContentHost(const std::string& hostAndPort);

private:
    std::shared_ptr<platform::Bundle> previousBundle_;
    std::vector<platform::CertificatePtr> previousAnchors_;
    std::unique_ptr<testsupport::TempDirectory> bundleCopy_;
};

// Collects the first value handed over from any thread and counts the rest.
template <class T>
class Outcome {
public:
    void set(T value) {
        std::lock_guard lock(mutex_);
        ++calls_;
        if (!value_) {
            value_ = std::move(value);
        }
        changed_.notify_all();
    }

    // The first value, once it has come, within `timeout`.
    std::optional<T> wait(std::chrono::milliseconds timeout = 10s) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, timeout, [&] { return value_.has_value(); });
        return value_;
    }

    int calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<T> value_;
    int calls_ = 0;
};

// What one service call ended with, and where its callback ran.
struct CallResult {
    std::shared_ptr<TRVServiceResponse> response;
    std::optional<TRVServiceError> error;
    bool onDelegateQueue = false;  // an operation of the client's delegate queue
    bool onGlobalQueue = false;    // the global default-priority queue
};

// Runs `option` on `manager` and waits for its callback.
std::optional<CallResult> perform(const std::shared_ptr<TRVServiceManager>& manager, TRVCRUDOption option,
                                  std::chrono::milliseconds timeout = 10s);

// The body of a response as text ("" when it has none).
std::string bodyText(const TRVServiceResponse& response);

}  // namespace trvtest
