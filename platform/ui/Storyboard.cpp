/*
 * Maps storyboard names and scene identifiers to controller factories in one process-wide table
 * behind a mutex. A Storyboard object carries just its name and looks the table up when asked, so
 * it sees scenes registered or removed after named() returned. Instantiating copies the factory
 * under the lock, runs it outside, then sets the storyboard and calls awakeFromNib() before
 * handing the controller over.
 */
#include "platform/ui/Storyboard.h"

#include <map>
#include <mutex>

#include "platform/foundation/InternalException.h"
#include "platform/ui/MainThread.h"
#include "platform/ui/ViewController.h"

namespace platform::ui {

namespace {

struct Scenes {
    std::map<std::string, Storyboard::Factory> factories;
    // Identifier of the initial scene; stays empty until a scene is registered with `initial`.
    std::string initial;
};

struct Registry {
    std::mutex mutex;
    std::map<std::string, Scenes> storyboards;
};

Registry& registry() {
    static Registry* instance = new Registry();  // never destroyed
    return *instance;
}

}  // namespace

void Storyboard::registerScene(const std::string& storyboard, const std::string& identifier, Factory factory,
                               bool initial) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto& scenes = r.storyboards[storyboard];
    scenes.factories[identifier] = std::move(factory);
    // Registering without `initial` leaves an earlier choice in place, even when it replaces that
    // same scene; a later initial scene takes over from the former one.
    if (initial) {
        scenes.initial = identifier;
    }
}

void Storyboard::removeStoryboard(const std::string& storyboard) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.storyboards.erase(storyboard);
}

void Storyboard::removeAllStoryboards() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.storyboards.clear();
}

std::shared_ptr<Storyboard> Storyboard::named(const std::string& name) {
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        if (r.storyboards.count(name) == 0) {
            throw InternalException("NSInvalidArgumentException",
                                    "Could not find a storyboard named '" + name + "' in bundle");
        }
    }
    return std::make_shared<Storyboard>(ConstructorTag{}, name);
}

Storyboard::Storyboard(ConstructorTag, std::string name) : name_(std::move(name)) {}

bool Storyboard::hasScene(const std::string& identifier) const {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto found = r.storyboards.find(name_);
    return found != r.storyboards.end() && found->second.factories.count(identifier) != 0;
}

std::vector<std::string> Storyboard::sceneIdentifiers() const {
    std::vector<std::string> identifiers;
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    if (auto found = r.storyboards.find(name_); found != r.storyboards.end()) {
        for (const auto& [identifier, factory] : found->second.factories) {
            identifiers.push_back(identifier);
        }
    }
    return identifiers;
}

std::shared_ptr<ViewController> Storyboard::instantiateViewController(const std::string& identifier) {
    requireMainThread("instantiateViewController");
    // Copied out so that the lock is released before the factory runs: std::mutex is not
    // recursive, and a factory that registers or instantiates another scene would otherwise lock
    // it twice.
    Factory factory;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        auto found = r.storyboards.find(name_);
        if (found != r.storyboards.end()) {
            auto scene = found->second.factories.find(identifier);
            if (scene != found->second.factories.end()) {
                factory = scene->second;
            }
        }
    }
    // Still empty when the storyboard was removed, the scene is unknown, or an empty function was
    // registered for it.
    if (!factory) {
        throw InternalException(
            "NSInvalidArgumentException",
            "Storyboard (" + name_ + ") doesn't contain a view controller with identifier '" + identifier + "'");
    }
    auto controller = factory();
    if (!controller) {
        throw InternalException("NSInternalInconsistencyException",
                                "the scene '" + identifier + "' of storyboard " + name_ + " made no controller");
    }
    // Set before awakeFromNib(), so an override finds the storyboard already given.
    // shared_from_this() works because named() makes storyboards with make_shared.
    controller->setStoryboard(shared_from_this());
    controller->awakeFromNib();
    return controller;
}

std::shared_ptr<ViewController> Storyboard::instantiateInitialViewController() {
    // Only the identifier is read under the lock, because instantiateViewController() takes the
    // same lock itself.
    std::string initial;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        if (auto found = r.storyboards.find(name_); found != r.storyboards.end()) {
            initial = found->second.initial;
        }
    }
    return initial.empty() ? nullptr : instantiateViewController(initial);
}

}  // namespace platform::ui
