// The express flow coordinator: opens the native express screens by number
// in the SDK's window.
//
// Thread safety: setUpWindow on the main queue. showScreen may be called
// from any thread: the web fallback, the recognized-checkout screen, the
// system browser and the card scanner run at once on the calling thread
// (which must then be the main thread); every other screen starts
// asynchronously on the main queue. The pops may be called from any thread
// and run later on the main queue, in the order they were asked for.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>

class TRQWindow;
namespace platform::ui {
class ViewController;
}

// The screens by number; any other number opens nothing.
enum class TRQRPDScreenType : std::int64_t {
    registration = 0,
    legalContent = 1,
    selectPayment = 2,
    oneTimePasscode = 3,
    signIn = 4,
    webCheckoutFallback = 5,
    recognizedCheckout = 6,
    systemBrowser = 7,
    scanCard = 8,
    addCard = 9,
    threeDSVerification = 10,
    accountDetected = 11,
    pin = 12,
};

class TRQRPDFlowCoordinator {
public:
    virtual ~TRQRPDFlowCoordinator() = default;

    // Registers the library's fonts and keeps `window` (not owning it) as
    // the window whose root later screens set.
    virtual void setUpWindow(const std::shared_ptr<TRQWindow>& window) = 0;
    // Opens screen `screen` with its parameter (the screen's view model, a
    // URL, a callback, or nothing), as a std::shared_ptr of its type in
    // `params`. Nothing is reported back.
    virtual void showScreen(std::int64_t screen, std::any params) = 0;

    // Whether a screen of the stack is of the class looked for.
    using ScreenMatcher = std::function<bool(const platform::ui::ViewController& screen)>;
    // Pops the stack to the lowest screen that `matches`, animated; nothing
    // when none does.
    virtual void popToViewController(ScreenMatcher matches) = 0;
    // Pops to the lowest screen of class Screen or a subclass of it.
    template <class Screen>
    void popToViewControllerOfClass() {
        popToViewController(
            [](const platform::ui::ViewController& screen) { return dynamic_cast<const Screen*>(&screen) != nullptr; });
    }
    // Pops the top screen, animated.
    virtual void popViewController() = 0;
    // Pops to the bottom screen of the stack, animated.
    virtual void popToRootViewController() = 0;
};
