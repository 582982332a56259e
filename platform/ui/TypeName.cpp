/*
 * Demangles a type's name and strips its namespaces, keeping the raw name when demangling fails.
 */
#include "platform/ui/TypeName.h"

#include <cxxabi.h>
#include <cstdlib>

namespace platform::ui {

std::string shortTypeName(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled != nullptr ? demangled : type.name();
    std::free(demangled);
    auto templateStart = name.find('<');
    // Searching back from "<" skips "::" inside template arguments: "a::Box<b::Item>" becomes
    // "Box<b::Item>".
    auto lastColon = name.rfind("::", templateStart);
    if (lastColon != std::string::npos) {
        name = name.substr(lastColon + 2);
    }
    return name;
}

}  // namespace platform::ui
