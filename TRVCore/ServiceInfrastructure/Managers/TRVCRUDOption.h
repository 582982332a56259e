// The option of a service call: which HTTP exchange the service manager
// runs. Values outside 0-6 send nothing.
#pragma once

#include <cstdint>

enum class TRVCRUDOption : std::int32_t {
    Get = 0,
    Post = 1,
    Update = 2,  // sent as a POST, like Post
    Delete = 3,
    Download = 4,
    Upload = 5,
    Head = 6,
};
