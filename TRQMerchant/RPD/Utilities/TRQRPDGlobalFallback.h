// The global configuration the country records fall back to: the SDK
// context's, read without holding any record lock.
#pragma once

#include <memory>

class TRQRPDGlobalConfig;

namespace trqrpd {

// The SDK context's global configuration; nullptr before one was parsed.
std::shared_ptr<TRQRPDGlobalConfig> currentGlobalConfig();

}  // namespace trqrpd
