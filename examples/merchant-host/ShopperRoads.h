// The roads a scripted shopper plays through the express screens, one per
// `--road NAME`: where the merchant starts it, how the sandbox wallet and
// the device are set beforehand, the shopper's script and the road's
// documented end. A returning shopper's road runs an earlier visit on the
// device first, in the same process.
#pragma once

#include <functional>
#include <span>
#include <string_view>

#include "ShopperScript.h"

namespace merchanthost {

// Where the merchant starts the road.
enum class RoadEntry { walletButton, addPaymentMethod };

// What ends the road as documented.
enum class RoadEnd {
    checkoutFinished,    // the merchant's didFinishCheckout
    checkoutError,       // the merchant's didReceiveCheckoutError
    paymentMethodAdded,  // the merchant's add-payment-method completion with the wallet
    shopperStays,        // the script's last step; the merchant hears nothing
};

// What a road may set before it starts.
struct RoadSettings {
    sandbox::WalletServer& wallet;
    ShopperAuthentication& authentication;
};

struct Road {
    std::string_view flag;
    std::string_view description;
    RoadEntry entry;
    std::function<void(RoadSettings&)> prepare;
    ShopperScript script;
    RoadEnd end;
    // The road of the earlier visit, run first; empty when none.
    std::string_view earlierVisit;
};

// Every road: the listed ones first, then the earlier visits only other
// roads run.
std::span<const Road> shopperRoads();
// The road named `flag`; null when none is.
const Road* findRoad(std::string_view flag);
// Whether `road` is one `--help` lists.
bool isListed(const Road& road);

}  // namespace merchanthost
