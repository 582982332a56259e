// The card scanner the host app supplies, if any: its camera view's class,
// registered under one name in the view-class registry
// (ViewClassRegistry.h), as the platform finds a class by name at run time.
// Screens offer card scanning only while isAvailable(); by default no
// scanner is registered, so there is none (and no camera button).
//
// A host registers a factory of its CardScannerView subclass: a view that
// honours the settings of CardScannerView and tells its delegate of each
// card read, with the card's number and expiry (ScannedCard.h). The camera
// permission is asked separately (platform/auth/CameraAuthorization.h).
//
// Thread-safety: registration and isAvailable() may be called from any
// thread; makeScannerView() runs the factory on the calling thread, which
// must be the main thread.
#pragma once

#include <functional>
#include <memory>

namespace platform::ui {

class CardScannerView;

// The name the scanner's view class is looked up by.
inline constexpr const char* kCardScannerViewClassName = "CardScannerView";

class CardScannerRegistry {
public:
    using Factory = std::function<std::shared_ptr<CardScannerView>()>;

    CardScannerRegistry() = delete;

    // Registers the scanner's view class (replacing an earlier one); an
    // empty factory removes it.
    static void registerScanner(Factory factory);
    static void removeScanner();
    // Whether a scanner's view class can be found by name.
    static bool isAvailable();
    // A new camera view of the registered scanner; null when none is
    // registered, or when the class of that name makes no CardScannerView.
    static std::shared_ptr<CardScannerView> makeScannerView();
};

}  // namespace platform::ui
