// The URL error a libcurl result stands for. Internal to platform/net.
#pragma once

#include <curl/curl.h>

#include "platform/net/URLError.h"

namespace platform::net_detail {

// REQUIRES: code != CURLE_OK.
URLErrorCode urlErrorCodeForCurlCode(CURLcode code);

}  // namespace platform::net_detail
