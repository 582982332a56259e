// The merchant host's shopper roads (ShopperRoads.h), run once the library
// is initialized: the merchant starts the road (the wallet button in its
// window, or its request for the wallet as a payment method), the shopper's
// script plays on the screens, the host prints each screen it reaches and
// the merchant's final callback, and the run ends at the road's documented
// end (true) or anywhere else (false). A road with an earlier visit plays
// that visit to its own end first.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "ShopperRoads.h"

class TRQFendrelButton;

namespace merchanthost {

class HostDelegate;
class ShopperAuthentication;
class ShopperScriptPlayer;

class RoadRun {
public:
    // `trustedCA`: the PEM the shopper's browser trusts (the sandbox's own).
    RoadRun(std::ostream& out, sandbox::WalletServer& wallet, std::shared_ptr<ShopperAuthentication> authentication,
            std::string trustedCA, std::function<void(bool)> onEnd);
    ~RoadRun();

    // REQUIRES: the main thread, the library initialized.
    void start(const Road& road);

private:
    // Plays `road` on its own; `then` hears whether it reached its end.
    void runLeg(const Road& road, std::function<void(bool)> then);
    // The leg's end, once: the player stops and `legEnd_` hears it.
    void endLeg(bool reached, const std::string& how);
    // Prints the screen on top when it changed.
    void noteScreen();
    // Looks at the screen on top every 50 ms.
    void watchScreens();

    std::ostream& out_;
    sandbox::WalletServer& wallet_;
    std::shared_ptr<ShopperAuthentication> authentication_;
    std::function<void(bool)> onEnd_;
    std::shared_ptr<ShopperScriptPlayer> player_;
    std::shared_ptr<HostDelegate> delegate_;
    std::shared_ptr<TRQFendrelButton> button_;
    std::function<void(bool)> legEnd_;
    RoadEnd expectedEnd_ = RoadEnd::checkoutFinished;
    bool merchantHeard_ = false;
    std::string lastScreen_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace merchanthost
