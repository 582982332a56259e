// Nib files as a registry: a name leads to a factory that builds the nib's
// top-level views for an owner (a view or a controller, the nib's "File's
// Owner"), connecting the owner's outlets as it goes. Loading calls
// awakeFromNib() on every view the nib made, children first.
//
// Thread-safety: the registry locks; load() must be on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::ui {

class Responder;
class View;

class Nib {
public:
    // `owner` may be null; factories dynamic_cast it to the class they
    // connect outlets on.
    using Factory = std::function<std::vector<std::shared_ptr<View>>(Responder* owner)>;

    static void registerNib(const std::string& name, Factory factory);
    static void removeNib(const std::string& name);
    static void removeAllNibs();
    static bool exists(const std::string& name);

    // The nib's top-level views. A name with no nib throws
    // InternalException, as the platform raises for a missing nib.
    static std::vector<std::shared_ptr<View>> load(const std::string& name, Responder* owner);
};

}  // namespace platform::ui
