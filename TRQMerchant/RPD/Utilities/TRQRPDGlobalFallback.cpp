#include "TRQMerchant/RPD/Utilities/TRQRPDGlobalFallback.h"

#include "TRQMerchant/RPD/Utilities/TRQRPDGlobalConfig.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"

namespace trqrpd {

std::shared_ptr<const TRQRPDGlobalConfig> currentGlobalConfig() {
    return TRQMerchantSDKContext::context().globalConfig();
}

void setGiven(platform::Guarded<GivenFlag>& flag, bool state) {
    flag.with([state](GivenFlag& current) {
        current.state = state;
        // A flag set on purpose must survive the next read.
        if (current.marker.is_null()) {
            current.marker = state;
        }
    });
}

}  // namespace trqrpd
