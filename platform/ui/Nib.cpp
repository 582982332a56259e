/*
 * Keeps one process-wide map of factories behind a mutex. load() copies a factory out under the
 * lock, runs it unlocked, then wakes the views it returned.
 */
#include "platform/ui/Nib.h"

#include <map>
#include <mutex>

#include "platform/foundation/InternalException.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/View.h"

namespace platform::ui {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, Nib::Factory> nibs;
};

Registry& registry() {
    // Leaving it alive lets code that runs during static destruction still use the registry.
    static Registry* instance = new Registry();  // never destroyed
    return *instance;
}

void awakeAll(const std::shared_ptr<View>& view) {
    // A copy, so an awakeFromNib() that adds or removes siblings does not disturb the loop.
    auto children = view->subviews();
    for (const auto& child : children) {
        awakeAll(child);
    }
    view->awakeFromNib();
}

}  // namespace

void Nib::registerNib(const std::string& name, Factory factory) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // Registering a name again replaces its factory.
    r.nibs[name] = std::move(factory);
}

void Nib::removeNib(const std::string& name) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.nibs.erase(name);
}

void Nib::removeAllNibs() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.nibs.clear();
}

bool Nib::exists(const std::string& name) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    return r.nibs.count(name) != 0;
}

std::vector<std::shared_ptr<View>> Nib::load(const std::string& name, Responder* owner) {
    requireMainThread("Nib::load");
    // Copied out so the lock is released before the call: a factory that loads or registers
    // another nib would otherwise deadlock on the non-recursive mutex.
    Factory factory;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        if (auto found = r.nibs.find(name); found != r.nibs.end()) {
            factory = found->second;
        }
    }
    // True for an unknown name and also for one registered with an empty function.
    if (!factory) {
        throw InternalException("NSInternalInconsistencyException",
                                "Could not load NIB in bundle with name '" + name + "'");
    }
    auto views = factory(owner);
    for (const auto& view : views) {
        if (view) {
            awakeAll(view);
        }
    }
    return views;
}

}  // namespace platform::ui
