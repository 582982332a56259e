/*
 * Keeps a process-wide map from class names to factories behind one mutex. Registration, removal
 * and lookup work entirely under the lock; make() takes it only to copy the factory out, then
 * builds the view on the main thread.
 */
#include "platform/ui/ViewClassRegistry.h"

#include <map>
#include <mutex>

#include "platform/ui/MainThread.h"

namespace platform::ui {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, ViewClassRegistry::Factory> classes;
};

Registry& registry() {
    static Registry* instance = new Registry();  // never destroyed
    return *instance;
}

}  // namespace

void ViewClassRegistry::registerClass(const std::string& name, Factory factory) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.classes[name] = std::move(factory);
}

void ViewClassRegistry::removeClass(const std::string& name) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.classes.erase(name);
}

bool ViewClassRegistry::hasClass(const std::string& name) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    return r.classes.count(name) != 0;
}

std::shared_ptr<View> ViewClassRegistry::make(const std::string& name) {
    requireMainThread("ViewClassRegistry::make");
    // The copy lets the factory run unlocked: one that calls back into the registry would
    // otherwise lock a non-recursive mutex twice. An unknown name leaves it empty, giving null.
    Factory factory;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        if (auto found = r.classes.find(name); found != r.classes.end()) {
            factory = found->second;
        }
    }
    return factory ? factory() : nullptr;
}

}  // namespace platform::ui
