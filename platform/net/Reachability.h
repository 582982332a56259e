// Network reachability: whether the internet can be reached at all, asked
// synchronously. Every call may come from any thread.
#pragma once

#include <functional>
#include <memory>

namespace platform {

enum class NetworkStatus { notReachable = 0, reachableViaWiFi = 1, reachableViaWWAN = 2 };

class Reachability {
public:
    virtual ~Reachability() = default;

    // The current status, read when asked (no caching, no callbacks).
    virtual NetworkStatus currentReachabilityStatus() const = 0;

    // A new monitor for the internet connection from the installed factory;
    // the default one reports reachable while a non-loopback interface is up
    // and has an address.
    static std::unique_ptr<Reachability> reachabilityForInternetConnection();

    using Factory = std::function<std::unique_ptr<Reachability>()>;
    // Replaces the factory (tests, hosts with their own view of the network);
    // an empty factory restores the default.
    static void setFactory(Factory factory);
};

// A monitor that always reports the status it was made with.
class FixedReachability final : public Reachability {
public:
    explicit FixedReachability(NetworkStatus status) : status_(status) {}
    NetworkStatus currentReachabilityStatus() const override { return status_; }

    // Installs a factory of fixed monitors reporting `status`.
    static void install(NetworkStatus status);

private:
    NetworkStatus status_;
};

}  // namespace platform
