/*
 * Plays a road in one or two legs and judges where each ends. start() sets the screen watch going
 * and runs the earlier visit, if there is one, before the road itself. runLeg() sets the leg's
 * state, lets the merchant begin and gives the shopper's script to the player. The merchant's
 * callback or the script's outcome then ends the leg through endLeg(), which prints the verdict
 * and passes it on. Callbacks given to the library and the run loop hold a weak pointer to alive_
 * and do nothing once it has expired.
 */
#include "RoadRun.h"

#include "ExpressCheckoutRun.h"
#include "HostDelegate.h"
#include "ShopperAuthentication.h"
#include "ShopperScript.h"
#include "ShownScreen.h"

#include <chrono>
#include <optional>
#include <utility>

#include "TRQMerchant/Checkout/Models/TRQPaymentMethod.h"
#include "TRQMerchant/Checkout/UserInterface/TRQFendrelButton.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDNavigation.h"
#include "TRQMerchant/TRQMerchant.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "sandbox/WalletServer.h"

namespace merchanthost {

namespace {

using namespace std::chrono_literals;

const char* endName(RoadEnd end) {
    switch (end) {
        case RoadEnd::checkoutFinished:
            return "the merchant's didFinishCheckout";
        case RoadEnd::checkoutError:
            return "the merchant's didReceiveCheckoutError";
        case RoadEnd::paymentMethodAdded:
            return "the merchant's add-payment-method completion";
        case RoadEnd::shopperStays:
            return "the shopper's last step, the merchant hearing nothing";
    }
    return "an end";
}

}  // namespace

// player_ is built from the member, not the parameter, which has been moved from by then; this
// relies on authentication_ being declared before player_.
RoadRun::RoadRun(std::ostream& out, sandbox::WalletServer& wallet,
                 std::shared_ptr<ShopperAuthentication> authentication, std::string trustedCA,
                 std::function<void(bool)> onEnd)
    : out_(out),
      wallet_(wallet),
      authentication_(std::move(authentication)),
      onEnd_(std::move(onEnd)),
      player_(std::make_shared<ShopperScriptPlayer>(out, wallet, *authentication_, std::move(trustedCA))) {}

// The player's callbacks hold a bare this, so it is stopped while the object still exists.
RoadRun::~RoadRun() { player_->stop(); }

void RoadRun::start(const Road& road) {
    watchScreens();
    const Road* earlier = road.earlierVisit.empty() ? nullptr : findRoad(road.earlierVisit);
    if (!earlier) {
        runLeg(road, [this](bool reached) { onEnd_(reached); });
        return;
    }
    out_ << "[road] first, an earlier visit on this device: " << earlier->flag << std::endl;
    // The road is held by reference and used again after the earlier visit has ended, so it must
    // outlive this call.
    runLeg(*earlier, [this, &road](bool reached) {
        if (!reached) {
            onEnd_(false);
            return;
        }
        // The earlier visit's screens close before the shopper comes back.
        platform::RunLoop::main().postAfter(500ms, [this, &road, alive = std::weak_ptr<bool>(alive_)] {
            if (alive.lock()) {
                runLeg(road, [this](bool again) { onEnd_(again); });
            }
        });
    });
}

void RoadRun::runLeg(const Road& road, std::function<void(bool)> then) {
    // The leg's state is set before the merchant acts, because a callback may come while the
    // merchant's call is still running and endLeg() needs it.
    legEnd_ = std::move(then);
    expectedEnd_ = road.end;
    merchantHeard_ = false;
    out_ << "[road] " << road.flag << ": " << road.description << std::endl;
    if (road.prepare) {
        RoadSettings settings{wallet_, *authentication_};
        road.prepare(settings);
    }
    TRQRPDNavigation::sharedManager()->clearRequestedScreens();
    // The library may keep the delegate past this run.
    delegate_ = std::make_shared<HostDelegate>(out_, [this, alive = std::weak_ptr<bool>(alive_)](bool finished) {
        if (!alive.lock()) {
            return;
        }
        merchantHeard_ = true;
        // The callback has to match the expected end: a finished checkout on a road that documents
        // checkoutError gives false, although the checkout itself succeeded.
        endLeg(finished ? expectedEnd_ == RoadEnd::checkoutFinished : expectedEnd_ == RoadEnd::checkoutError,
               finished ? "didFinishCheckout" : "didReceiveCheckoutError");
    });

    if (road.entry == RoadEntry::walletButton) {
        if (!tapWalletButton(out_, delegate_, button_)) {
            if (button_) {
                endLeg(false, "the wallet button");
            }
            return;  // else the delegate has heard why
        }
    } else {
        out_ << "[checkout] the merchant adds the wallet as its payment method" << std::endl;
        TRQMerchant::addFendrelPaymentMethod(
            delegate_, [this, alive = std::weak_ptr<bool>(alive_)](std::shared_ptr<TRQPaymentMethod> method,
                                                                   std::optional<platform::Error> error) {
                if (!alive.lock()) {
                    return;
                }
                merchantHeard_ = true;
                if (method) {
                    out_ << "[checkout] payment method added: " << method->paymentMethodName().value_or("no name")
                         << " " << method->paymentMethodID().value_or("no id") << ", pairing transaction "
                         << method->pairingTransactionID().value_or("none") << std::endl;
                } else {
                    out_ << "[checkout] no payment method: error "
                         << (error ? error->domain() + " " + std::to_string(error->code()) : "none") << std::endl;
                }
                endLeg(method && expectedEnd_ == RoadEnd::paymentMethodAdded, "the add-payment-method completion");
            });
    }

    player_->play(
        road.script,
        [this](bool played) {
            if (!played) {
                endLeg(false, "the shopper's script");
            } else if (expectedEnd_ == RoadEnd::shopperStays) {
                // This end is a silence, so a merchant callback during the leg rules it out.
                endLeg(!merchantHeard_, "the shopper's last step");
            }
            // Otherwise the merchant's callback ends the road.
        },
        [this] { noteScreen(); });
}

void RoadRun::endLeg(bool reached, const std::string& how) {
    // An empty legEnd_ means the leg is already over; a second end, such as the script's after the
    // merchant's, is dropped.
    if (!legEnd_) {
        return;
    }
    player_->stop();
    noteScreen();
    out_ << "[road] ended by " << how << " on " << (lastScreen_.empty() ? "no screen" : lastScreen_) << ": "
         << (reached ? "as documented" : std::string("not as documented (") + endName(expectedEnd_) + ")") << std::endl;
    // What the wallet was asked to pay with, as its records show.
    const auto requests = wallet_.requests();
    // Walks from the newest record back and stops at the first checkout with a JSON object as its
    // body, so with checkouts A, then B, then some other request, B is reported.
    for (auto request = requests.rbegin(); request != requests.rend(); ++request) {
        if ((request->operation == sandbox::WalletOperation::checkoutWithToken ||
             request->operation == sandbox::WalletOperation::checkoutWithPassword) &&
            request->body && request->body->is_object()) {
            // A path missing from the body gives null instead of throwing, and null prints as no
            // card.
            const auto card = request->body->value("/transactionDetails/cardId"_json_pointer, nlohmann::json());
            out_ << "[wallet] the last checkout asked to pay with "
                 << (card.is_string() ? card.get<std::string>() : std::string("no card")) << std::endl;
            break;
        }
    }
    if (const int prompts = authentication_->promptsShown()) {
        out_ << "[road] biometric prompts shown so far: " << prompts << std::endl;
    }
    // Emptied before the call, so the callback may lead to a new leg without its legEnd_ being
    // cleared afterwards.
    std::exchange(legEnd_, nullptr)(reached);
}

void RoadRun::noteScreen() {
    const auto name = shownScreenName();
    if (name != lastScreen_) {
        lastScreen_ = name;
        out_ << "[screen] " << name << std::endl;
    }
}

void RoadRun::watchScreens() {
    noteScreen();
    // Each look schedules the next, and the chain ends when alive_ expires. start() calls this
    // once, so both legs share one watch.
    platform::RunLoop::main().postAfter(50ms, [this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.lock()) {
            watchScreens();
        }
    });
}

}  // namespace merchanthost
