// A segue performed from a storyboard scene: here, the embed segues that
// put a child controller into a container view while the scene's view
// loads. The source gets prepareForSegue() with it before the child is
// added.
//
// Thread-safety: main thread only.
#pragma once

#include <memory>
#include <string>

namespace platform::ui {

class ViewController;

class StoryboardSegue {
public:
    StoryboardSegue(std::string identifier, std::shared_ptr<ViewController> source,
                    std::shared_ptr<ViewController> destination)
        : identifier_(std::move(identifier)), source_(std::move(source)), destination_(std::move(destination)) {}

    const std::string& identifier() const { return identifier_; }
    const std::shared_ptr<ViewController>& sourceViewController() const { return source_; }
    const std::shared_ptr<ViewController>& destinationViewController() const { return destination_; }

private:
    std::string identifier_;
    std::shared_ptr<ViewController> source_;
    std::shared_ptr<ViewController> destination_;
};

}  // namespace platform::ui
