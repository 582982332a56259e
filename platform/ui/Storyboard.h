// Storyboards as a registry: a storyboard name and a scene identifier lead
// to a factory that builds the scene's controller (typically giving it a
// view loader that builds the views and connects the outlets, and its
// embed segues; see ViewController.h). Screens instantiate scenes by name
// and identifier, as they load storyboards of the resource bundle.
//
// Thread-safety: the registry locks, so scenes may be registered from any
// thread; instantiating runs the factory and must be on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::ui {

class ViewController;

class Storyboard : public std::enable_shared_from_this<Storyboard> {
    struct ConstructorTag {
        explicit ConstructorTag() = default;
    };

public:
    using Factory = std::function<std::shared_ptr<ViewController>()>;

    // Adds (or replaces) scene `identifier` of storyboard `storyboard`;
    // `initial` makes it the storyboard's initial scene.
    static void registerScene(const std::string& storyboard, const std::string& identifier, Factory factory,
                              bool initial = false);
    static void removeStoryboard(const std::string& storyboard);
    static void removeAllStoryboards();

    // The storyboard `name`; throws InternalException
    // ("NSInvalidArgumentException") when none is registered, as the
    // platform raises for a storyboard missing from the bundle.
    static std::shared_ptr<Storyboard> named(const std::string& name);

    explicit Storyboard(ConstructorTag, std::string name);

    const std::string& name() const { return name_; }
    bool hasScene(const std::string& identifier) const;
    std::vector<std::string> sceneIdentifiers() const;

    // A new controller of the scene: the factory's, told which storyboard
    // made it, after awakeFromNib(). An unknown identifier, or a factory
    // that makes nothing, throws InternalException. REQUIRES: main thread.
    std::shared_ptr<ViewController> instantiateViewController(const std::string& identifier);
    // The initial scene's controller; null when the storyboard has none.
    std::shared_ptr<ViewController> instantiateInitialViewController();

private:
    std::string name_;
};

}  // namespace platform::ui
