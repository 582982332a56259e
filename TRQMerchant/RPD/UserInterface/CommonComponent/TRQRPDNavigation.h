// The express flow coordinator of the process. Until the express screens
// exist it stands in for them: the web checkout fallback and the system
// browser are carried out, and every other screen it is asked for is
// recorded instead of shown (number and parameter, in the order the
// requests were carried out), for the example host and the tests to read.
// Asynchronous screens are recorded when the main queue runs them.
//
// Parameters: screens 4 and 5 take a TRQRPDSignInFeatureVM (or a plain
// TRQRPDSignInVM), screen 7 a std::string, each as a std::shared_ptr.
//
// Thread safety: as TRQRPDFlowCoordinator; requestedScreens() and
// clearRequestedScreens() may be called from any thread.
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

// One screen request that was recorded rather than shown.
struct TRQRPDRequestedScreen {
    std::int64_t screen = 0;
    std::any params;
};

class TRQRPDNavigation : public TRQRPDFlowCoordinator, public std::enable_shared_from_this<TRQRPDNavigation> {
public:
    // The one coordinator, made on first use (thread-safe). Other instances
    // (tests) must be owned by a shared_ptr.
    static const std::shared_ptr<TRQRPDNavigation>& sharedManager();

    TRQRPDNavigation() = default;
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
    // The navigation controller at the root of the window; null without a
    // window or when the root is something else. Main thread.
    std::shared_ptr<platform::ui::NavigationController> rootNavigationController() const;
    void record(std::int64_t screen, std::any params);
    // Hands the current checkout over to the web checkout.
    void launchWebCheckoutWithVM(const std::shared_ptr<TRQRPDSignInVM>& viewModel, const std::any& params);
    void launchSafariWithURLString(const std::any& params);

    platform::Guarded<std::weak_ptr<TRQWindow>> rpdWindow_;
    platform::Guarded<std::vector<TRQRPDRequestedScreen>> requestedScreens_;
};
