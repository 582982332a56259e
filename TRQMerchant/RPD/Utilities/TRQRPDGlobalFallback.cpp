#include "TRQMerchant/RPD/Utilities/TRQRPDGlobalFallback.h"

#include "TRQMerchant/RPD/Utilities/TRQRPDGlobalConfig.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"

namespace trqrpd {

std::shared_ptr<TRQRPDGlobalConfig> currentGlobalConfig() { return TRQMerchantSDKContext::context().globalConfig(); }

}  // namespace trqrpd
