// The web checkout strategy: runs a checkout or a pairing in the wallet's web
// pages. It builds the wallet URL on the content host from the request,
// shows it in the Safari view inside the SDK window and, once the wallet
// has sent the shopper back through the return URL, turns the web result
// into a checkout response or an error for the merchant. One strategy
// serves the five web checkout types (kTRQWebCheckoutType and the others of
// TRQCheckoutRequest.h).
//
// Closing the Safari view reports the cancellation at once but leaves the
// controller as it is: for the "another wallet" types the SDK window stays
// key so that the express screens beneath remain.
//
// Thread safety: main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "TRQMerchant/Checkout/TRQCheckoutDelegate.h"
#include "platform/foundation/URL.h"

class TRQNavigation;
class TRVSafariVCLoader;

inline constexpr const char* kWebCheckoutRelativePath = "routing/v2/mobileapi/web-checkout?";
inline constexpr const char* kExpressPairingOnlyRelativePath = "routing/v2/mobileapi/pairing?";

// Result keys and values of the wallet's return URL and of the response.
inline constexpr const char* kWebCheckoutStatusKey = "fdstatus";
inline constexpr const char* kWebCheckoutStatusValueSuccess = "success";
inline constexpr const char* kWebCheckoutStatusValueCancel = "cancel";
inline constexpr const char* kCheckoutResourceURLKey = "checkout_resource_url";
inline constexpr const char* kTransactionIdKey = "transactionId";
inline constexpr const char* kTransactionCartId = "cartId";
inline constexpr const char* kTransactionResponseStatusKey = "status";
inline constexpr const char* kTransactionResponseSuccessStatus = "TransactionSuccess";

class TRQWebCheckout : public TRQCheckoutDelegate, public std::enable_shared_from_this<TRQWebCheckout> {
public:
    // A strategy with a new flow coordinator and no type, request or delegate.
    TRQWebCheckout();
    ~TRQWebCheckout() override;
    static std::shared_ptr<TRQWebCheckout> create(std::int64_t webCheckoutType);

    // Builds the URL for the type and shows it over the SDK window's root
    // view controller, the SDK window made key. A page that cannot be shown
    // (no content host, nothing to present from) is reported as a failed
    // checkout. While the page is shown a repeated start keeps it.
    // REQUIRES: owned by a shared_ptr.
    void handleCheckoutRequest() override;
    // The web result values: "cartId" becomes the request's, "userId" the
    // merchant user id; then by "fdstatus".
    void handleCheckoutResponse(nlohmann::json responseParameters) override;
    // Dismisses the Safari view when it is shown.
    void resetCheckout() override;

    // "transactionId" from the last path component of "checkout_resource_url",
    // "status" "TransactionSuccess", then didFinishCheckout with a response of
    // this type's response type.
    void handleSuccessResponse(nlohmann::json responseParameters);
    // Error 10012 "trq_cancel_web_checkout" in the transaction-cancel domain.
    void handleCancelResponse();
    // Error 10009 "trq_err_web_checkout".
    void handleFailureResponse();

    // 2 for 1001 and 1004, 3 for 1002, 4 for 1003 and 1005 (and 2 for any
    // other type).
    std::int64_t getResponesTypeBasedOnWebCheckoutType() const;
    // "<content host>/<relativePath>" with one query item per entry of
    // `query` (lists joined with ",", numbers as decimal text); with no
    // query the URL ends with "?". Nothing without a content host.
    static std::optional<platform::URL> getFendreWebWalletUrl(const std::optional<nlohmann::json>& query,
                                                              std::string_view relativePath);

    std::int64_t webCheckoutType() const { return webCheckoutType_; }
    void setWebCheckoutType(std::int64_t type) { webCheckoutType_ = type; }
    const std::shared_ptr<TRQNavigation>& flowCoordinator() const { return flowCoordinator_; }
    void setFlowCoordinator(std::shared_ptr<TRQNavigation> coordinator) { flowCoordinator_ = std::move(coordinator); }
    const std::shared_ptr<TRVSafariVCLoader>& safariVCLoader() const { return safariVCLoader_; }
    void setSafariVCLoader(std::shared_ptr<TRVSafariVCLoader> loader) { safariVCLoader_ = std::move(loader); }

private:
    // The type's query and path; any other type: the web-checkout path, no query.
    std::optional<platform::URL> walletURL() const;
    // The end of a page the shopper left or that never showed: unless the
    // express screens stay beneath, the SDK window resigns; crash capture stops.
    void endShownPage();
    void trackTransactionComplete(bool success, std::string_view reason) const;

    std::int64_t webCheckoutType_ = 0;
    std::shared_ptr<TRQNavigation> flowCoordinator_;
    std::shared_ptr<TRVSafariVCLoader> safariVCLoader_;
};
