// The library's only entry for the host app. It cannot be instantiated: its
// static operations start the library and forward every other entry to the
// process-wide SDK context. Every entry other than initialize refuses with
// error 10005 "trq_not_initialized" until start-up reports state 2.
//
// Crash capture runs while the library works for the merchant and stops
// whenever control goes back to the host app.
//
// Thread safety: the host calls every operation on the main thread.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/foundation/Error.h"
#include "platform/foundation/URL.h"

class TRQConfiguration;
class TRQFendrelButton;
class TRQMerchantDelegate;
class TRQMerchantSDKContext;
class TRQPaymentMethod;

class TRQMerchant {
public:
    // (the status dictionary {"InitializeStateStatus": n}, the error or
    // nothing), on the main queue.
    using StatusBlock = std::function<void(const nlohmann::json& status, std::optional<platform::Error> error)>;
    using AddPaymentMethodCompletion =
        std::function<void(std::shared_ptr<TRQPaymentMethod> paymentMethod, std::optional<platform::Error> error)>;

    TRQMerchant() = delete;

    // Points the library at its resource bundle (an installed package names
    // it TRQMerchant_BUNDLE_DIR, or bundledir in pkg-config); call before
    // initializing. False, and nothing changes, when `path` is no folder.
    static bool setResourceBundlePath(const std::filesystem::path& path);

    // Starts the library with a new initializer for this call.
    static void initializeSDKWithConfiguration(std::shared_ptr<TRQConfiguration> configuration, StatusBlock onStatus);
    // The wallet button, or none (always none before initialization).
    static std::shared_ptr<TRQFendrelButton> getFendrelButton(std::shared_ptr<TRQMerchantDelegate> delegate);
    // Whether `url` carries a wallet result; the result itself reaches the
    // delegate from the main queue.
    static bool handleFendrelResponse(const std::optional<platform::URL>& url,
                                      std::shared_ptr<TRQMerchantDelegate> delegate);
    static void paymentMethodCheckout(std::shared_ptr<TRQMerchantDelegate> delegate);
    static void pairingWithCheckout(bool withCheckout, std::shared_ptr<TRQMerchantDelegate> delegate);
    // The completion hears the payment method or the error; an analytics
    // event of the outcome follows it.
    static void addFendrelPaymentMethod(std::shared_ptr<TRQMerchantDelegate> delegate,
                                        AddPaymentMethodCompletion completion);
    // The process-wide SDK context.
    static TRQMerchantSDKContext& SDK();

    // For an entry this version does not offer: writes one console line
    // naming it and the SDK version; raises nothing.
    static void doesNotRecognizeSelector(std::string_view selector);
};
