// The readable name of a type, without namespaces ("Button", "MyScreenVC"),
// for dumps and messages. Any thread may call it.
#pragma once

#include <string>
#include <typeinfo>

namespace platform::ui {

std::string shortTypeName(const std::type_info& type);

}  // namespace platform::ui
