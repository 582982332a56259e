// View classes looked up by name at run time, as the platform finds a
// class from its name: a host that supplies an optional component (a card
// scanner's view) registers it, and screens offer the feature only when
// the name is known.
//
// Thread-safety: the registry locks; make() runs the factory on the
// calling thread, which must be the main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace platform::ui {

class View;

class ViewClassRegistry {
public:
    using Factory = std::function<std::shared_ptr<View>()>;

    static void registerClass(const std::string& name, Factory factory);
    static void removeClass(const std::string& name);
    static bool hasClass(const std::string& name);
    // A new view of the class; null when the name is unknown.
    static std::shared_ptr<View> make(const std::string& name);
};

}  // namespace platform::ui
