// Helpers of the URL-session tests: waiting for completions, and a delegate
// that records its challenges and answers them as a test says.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/net/URLSession.h"

namespace nettest {

using namespace std::chrono_literals;

// The three arguments of a data task's completion, kept together so that they can pass through an
// Outcome.
struct DataResult {
    std::optional<platform::Bytes> data;
    platform::HTTPURLResponsePtr response;
    platform::ErrorPtr error;
};

// What a completion saw, once it has run.
template <class T>
class Outcome {
public:
    // Called from the thread that runs the completion. A second call replaces the first value.
    void set(T value) {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
        changed_.notify_all();
    }
    // The value, waiting at most `timeout` for it.
    std::optional<T> wait(std::chrono::milliseconds timeout = 10s) {
        std::unique_lock lock(mutex_);
        // The predicate covers a value that was set before the wait began, as well as spurious
        // wake-ups.
        changed_.wait_for(lock, timeout, [&] { return value_.has_value(); });
        // Returns a copy and keeps the value, so a test may wait again after a wait that timed
        // out. Empty when the time ran out.
        return value_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<T> value_;
};

inline platform::URLRequest request(const std::string& url) {
    return platform::URLRequest(platform::URL::fromString(url));
}

// Runs a data task to its end; fails the test when it does not end.
inline DataResult runData(platform::URLSession& session, const platform::URLRequest& request) {
    // Shared with the completion, so one that runs after the wait has given up still writes to a
    // live object and not to a stack frame that is gone.
    auto outcome = std::make_shared<Outcome<DataResult>>();
    session
        .dataTaskWithRequest(request,
                             [outcome](auto data, auto response, auto error) {
                                 outcome->set({std::move(data), std::move(response), std::move(error)});
                             })
        ->resume();
    auto result = outcome->wait();
    EXPECT_TRUE(result.has_value()) << "the task did not complete";
    // After a time-out the caller gets a result with no data, no response and a null error. The
    // failed expectation above is then what tells it from a success.
    return result.value_or(DataResult{});
}

// Holds copies, so a test can examine a challenge after the callback has ended.
struct SeenChallenge {
    std::string host;
    int port = 0;
    std::string protocol;
    std::string method;
    std::vector<platform::Bytes> chain;  // as presented, leaf first
};

// The callbacks arrive on the session's delegate queue while the test reads from its own thread,
// so the recorded state is guarded by one mutex.
class RecordingDelegate : public platform::URLSessionDelegate {
public:
    using Answer = std::function<void(const platform::AuthenticationChallenge&, ChallengeCompletion)>;

    // Without an answer the delegate falls back to the default one.
    explicit RecordingDelegate(Answer answer = nullptr) : answer_(std::move(answer)) {}

    void didReceiveChallenge(platform::URLSession& session, const platform::AuthenticationChallenge& challenge,
                             ChallengeCompletion completion) override {
        const auto& space = challenge.protectionSpace();
        SeenChallenge seen{space.host(), space.port(), space.protocol(), space.authenticationMethod(), {}};
        for (const auto& certificate : space.serverTrust()->presentedCertificates()) {
            seen.chain.push_back(certificate->der());
        }
        {
            // The lock ends with this block. The answer below is the test's own code and may take
            // its time or call `challenges`, which locks the same non-recursive mutex.
            std::lock_guard lock(mutex_);
            challenges_.push_back(std::move(seen));
        }
        if (answer_) {
            // The answer now owns the completion and may call it later, call it on another thread,
            // or drop it.
            answer_(challenge, std::move(completion));
        } else {
            URLSessionDelegate::didReceiveChallenge(session, challenge, std::move(completion));
        }
    }

    void didBecomeInvalidWithError(platform::URLSession&, platform::ErrorPtr error) override {
        std::lock_guard lock(mutex_);
        ++invalidations_;
        invalidationError_ = std::move(error);
        // Wakes `waitForInvalidation`, whose predicate reads the counter raised above.
        changed_.notify_all();
    }

    std::vector<SeenChallenge> challenges() const {
        std::lock_guard lock(mutex_);
        return challenges_;
    }
    bool waitForInvalidation(std::chrono::milliseconds timeout = 10s) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return invalidations_ > 0; });
    }
    // A count and not a flag, so a test can show that the callback came exactly once.
    int invalidations() const {
        std::lock_guard lock(mutex_);
        return invalidations_;
    }

private:
    Answer answer_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<SeenChallenge> challenges_;
    int invalidations_ = 0;
    platform::ErrorPtr invalidationError_;
};

}  // namespace nettest
