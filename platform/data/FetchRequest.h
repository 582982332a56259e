// What a fetch asks for: the objects of one entity, optionally filtered and
// sorted. Objects come back fully loaded. With no sort descriptors they come
// in the order they were first saved; sort descriptors apply in order, and
// that order breaks their ties. A plain value.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/data/Predicate.h"
#include "platform/data/SortDescriptor.h"

namespace platform::data {

struct FetchRequest {
    std::string entityName;
    std::optional<Predicate> predicate;  // none: every object
    std::vector<SortDescriptor> sortDescriptors;
};

}  // namespace platform::data
