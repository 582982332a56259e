// One sort key of a fetch: an attribute and a direction. A plain value.
// Objects without a value sort before every value when ascending.
#pragma once

#include <string>

namespace platform::data {

struct SortDescriptor {
    std::string key;
    bool ascending = true;
};

}  // namespace platform::data
