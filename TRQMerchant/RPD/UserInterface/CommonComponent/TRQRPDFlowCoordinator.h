// The express flow coordinator: opens the native express screens by number
// in the SDK's window.
//
// Thread safety: setUpWindow on the main queue. showScreen may be called
// from any thread: the web fallback, the recognized-checkout screen, the
// system browser and the card scanner run at once on the calling thread;
// every other screen starts asynchronously on the main queue.
#pragma once

#include <any>
#include <cstdint>
#include <memory>

class TRQWindow;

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
};
