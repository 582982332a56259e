/*
 * Reports whether the machine has a usable network interface, through a monitor that an installed
 * factory can replace. The default monitor sends nothing, so "reachable" means that an interface
 * is up with an address, not that any host answers.
 */
#include "platform/net/Reachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <mutex>

namespace platform {
namespace {

class InterfaceReachability final : public Reachability {
public:
    NetworkStatus currentReachabilityStatus() const override {
        ifaddrs* list = nullptr;
        if (getifaddrs(&list) != 0) {
            return NetworkStatus::notReachable;
        }
        bool up = false;
        for (ifaddrs* it = list; it != nullptr && !up; it = it->ifa_next) {
            // An interface may be listed without an address, so this check must precede the read
            // of its family.
            if (it->ifa_addr == nullptr) {
                continue;
            }
            const int family = it->ifa_addr->sa_family;
            const bool hasAddress = family == AF_INET || family == AF_INET6;
            const bool running = (it->ifa_flags & IFF_UP) != 0 && (it->ifa_flags & IFF_RUNNING) != 0;
            const bool loopback = (it->ifa_flags & IFF_LOOPBACK) != 0;
            up = hasAddress && running && !loopback;
        }
        freeifaddrs(list);
        // The kind of interface is not examined; any match reports WiFi.
        return up ? NetworkStatus::reachableViaWiFi : NetworkStatus::notReachable;
    }
};

// Function-local statics are built on first use, so static initialisers elsewhere may already
// install a factory.
std::mutex& factoryMutex() {
    static std::mutex mutex;
    return mutex;
}

Reachability::Factory& installedFactory() {
    static Reachability::Factory factory;
    return factory;
}

}  // namespace

std::unique_ptr<Reachability> Reachability::reachabilityForInternetConnection() {
    // The factory is copied under the lock but called outside it, so it may itself call
    // setFactory() without deadlock.
    Factory factory;
    {
        std::lock_guard lock(factoryMutex());
        factory = installedFactory();
    }
    if (factory) {
        // A factory that returns null falls back to the default monitor.
        if (auto monitor = factory()) {
            return monitor;
        }
    }
    return std::make_unique<InterfaceReachability>();
}

void Reachability::setFactory(Factory factory) {
    std::lock_guard lock(factoryMutex());
    installedFactory() = std::move(factory);
}

void FixedReachability::install(NetworkStatus status) {
    setFactory([status] { return std::make_unique<FixedReachability>(status); });
}

}  // namespace platform
