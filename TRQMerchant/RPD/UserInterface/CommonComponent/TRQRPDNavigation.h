// The express flow coordinator of the process: opens the express screens by
// number in the SDK window, inside one navigation controller that becomes
// the window's root. The first screen of a flow becomes a new root (screen
// 4 with a view model that is not pushed, and screen 6); the others are
// pushed, and a push first drops every screen of the stack whose
// keepInNavigationStack answers false. Screen 5 hands the current checkout
// over to the web checkout, screen 7 opens an http or https URL in the
// system browser (any other URL is ignored).
//
// Screens come from the storyboard registry (registerStoryboards()), one
// scene per screen as the table in the source names them. A web checkout
// fallback that finds no checkout to continue is recorded (number and the
// parameter as asked for) for the example host and the tests to read.
// Every screen is a TRQRPDAbstractVC: it takes its parameter through
// setScreenParameter() before it is shown (one it refuses is logged and
// not given) and answers keepInNavigationStack() at each push.
//
// Parameters, each as a std::shared_ptr of its type: screens 4 and 5 a
// TRQRPDSignInFeatureVM (or a plain TRQRPDSignInVM), screen 7 a
// std::string, the other screens their view model (8: the scanner's
// callback); 6 takes none or its view model. A parameter of another kind
// for 4, 5 or 7 is treated as none. Bad requests (an unknown number, a
// parameter of the wrong kind, a missing scene, no window or no navigation
// controller to act on, a URL that is not http or https) change nothing,
// are logged and never reported to the caller.
//
// Thread safety: as TRQRPDFlowCoordinator; screens 6 and 8 asked for off
// the main thread are moved to the main queue (and logged).
// requestedScreens() and clearRequestedScreens() may be called from any
// thread.
#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <vector>

#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDFlowCoordinator.h"
#include "platform/foundation/Guarded.h"

class TRQRPDSignInVM;
namespace platform::ui {
class NavigationController;
}

// A screen asked for that nothing could show, with the parameter it was asked for.
struct TRQRPDRequestedScreen {
    std::int64_t screen = 0;
    std::any params;
};

// Storyboard names and the identifier of the root navigation controller.
inline constexpr const char* kTRQRPDNavigationControllerStoryboard = "TRQRPDNavigationController";
inline constexpr const char* kTRQRPDNavigationControllerIdentifier = "TRQRPDNavigationController";

class TRQRPDNavigation : public TRQRPDFlowCoordinator, public std::enable_shared_from_this<TRQRPDNavigation> {
public:
    // The one coordinator, made on first use (thread-safe). Other instances
    // (tests) must be owned by a shared_ptr.
    static const std::shared_ptr<TRQRPDNavigation>& sharedManager();

    // Registers (again) every express scene and the navigation controller in
    // the storyboard registry. The first coordinator made does it once.
    static void registerStoryboards();

    TRQRPDNavigation();
    TRQRPDNavigation(const TRQRPDNavigation&) = delete;
    TRQRPDNavigation& operator=(const TRQRPDNavigation&) = delete;

    void setUpWindow(const std::shared_ptr<TRQWindow>& window) override;
    void showScreen(std::int64_t screen, std::any params) override;
    void popToViewController(ScreenMatcher matches) override;
    void popViewController() override;
    void popToRootViewController() override;

    // The window given to setUpWindow while it is alive.
    std::shared_ptr<TRQWindow> rpdWindow() const { return rpdWindow_.get().lock(); }

    std::vector<TRQRPDRequestedScreen> requestedScreens() const { return requestedScreens_.get(); }
    void clearRequestedScreens() { requestedScreens_.set({}); }

private:
    // Builds and shows screen `screen`. Main thread.
    void launchScreen(std::int64_t screen, std::any params);
    // Hands the current checkout over to the web checkout.
    void launchWebCheckoutWithVM(const std::shared_ptr<TRQRPDSignInVM>& viewModel, const std::any& params);
    void launchSafariWithURLString(const std::any& params);
    // A new root holding `screen` alone.
    void initalizeNavigationControllerWithViewController(const std::shared_ptr<platform::ui::ViewController>& screen);
    void pushToRPDNavigationController(const std::shared_ptr<platform::ui::ViewController>& screen);
    // The navigation controller at the root of the window; null without a
    // window or when the root is something else. Main thread.
    std::shared_ptr<platform::ui::NavigationController> rootNavigationController() const;
    void record(std::int64_t screen, std::any params);

    platform::Guarded<std::weak_ptr<TRQWindow>> rpdWindow_;
    platform::Guarded<std::vector<TRQRPDRequestedScreen>> requestedScreens_;
};
