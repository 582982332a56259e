// The base of the SDK's analytics event builder: it listens to the analytics
// gate's state and action notifications and hands their user info to two
// hooks on the main queue. The hooks do nothing here; a subclass may
// forward the events elsewhere.
//
// Instances are made by factories (create(), and the subclasses' own) that
// register the observers once the object is owned by a shared_ptr; the
// observers hold it weakly and are removed when it goes away.
//
// Thread safety: construction and destruction from any thread; the hooks
// run on the main queue only.
#pragma once

#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/NotificationCenter.h"

class TRVOmnitureManager : public std::enable_shared_from_this<TRVOmnitureManager> {
public:
    // The process-wide instance of this class, made on first use
    // (thread-safe) and kept for the process. Each subclass keeps its own
    // instance behind its own sharedManager(), so a caller never gets an
    // object of a class other than the one it asked for.
    static TRVOmnitureManager& sharedManager();

    // A new observing instance.
    static std::shared_ptr<TRVOmnitureManager> create();

    virtual ~TRVOmnitureManager();
    TRVOmnitureManager(const TRVOmnitureManager&) = delete;
    TRVOmnitureManager& operator=(const TRVOmnitureManager&) = delete;

    // Called on the main queue with the user info of each state or action
    // notification. The base does nothing.
    virtual void trackStateWithData(const nlohmann::json& data);
    virtual void trackActionWithData(const nlohmann::json& data);

protected:
    TRVOmnitureManager() = default;

    // Registers the state, action and lifecycle observers on the default
    // centre, delivered on the main queue. The lifecycle observer does
    // nothing. REQUIRES: this object is owned by a shared_ptr; called once.
    void startObserving();

private:
    std::vector<platform::NotificationCenter::ObserverToken> observers_;
};
