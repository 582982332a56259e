/*
 * Drives a web checkout or pairing from the request to the merchant's callback.
 * handleCheckoutRequest() turns the type and the request into a wallet URL, makes the SDK window
 * key and presents the page; later handleCheckoutResponse() completes the returned values and
 * picks the success, cancel or failure handler. Those handlers send the analytics event first and
 * then tell the merchant delegate, if there is one. A page that was closed or never shown also
 * goes through endShownPage(), while the response path leaves the window and the crash capture
 * untouched.
 */
#include "TRQMerchant/Checkout/WebCheckout/TRQWebCheckout.h"

#include <string>
#include <vector>

#include "TRQMerchant/Analytics/TRQOmnitureManager.h"
#include "TRQMerchant/Checkout/Models/TRQCheckoutRequest.h"
#include "TRQMerchant/Checkout/Models/TRQCheckoutResponse.h"
#include "TRQMerchant/Checkout/TRQMerchantDelegate.h"
#include "TRQMerchant/Checkout/TRQNavigation.h"
#include "TRQMerchant/Checkout/UserInterface/TRQWindowManager.h"
#include "TRQMerchant/Initialization/TRQConfiguration.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDExceptionManager.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "TRVCore/Analytics/TRVAnalyticsManager.h"
#include "TRVCore/EnvironmentConfigurations/TRVEnvironmentConfiguration.h"
#include "TRVCore/WebOperations/TRVSafariVCLoader.h"
#include "platform/foundation/URLComponents.h"

namespace {

// For these two types endShownPage() leaves the SDK window key; for the other types it gives the
// window up.
bool keepsExpressScreens(std::int64_t type) {
    return type == kTRQWebCheckoutOtherWalletType || type == kTRQWebPairingWithCheckoutOtherWalletType;
}

// The recursion flattens nested lists: ["a", [1, 2]] becomes "a,1,2". An empty list gives an empty
// text.
std::string queryValueText(const nlohmann::json& value) {
    if (value.is_string()) {
        return value.get<std::string>();
    }
    if (value.is_array()) {
        std::string joined;
        for (std::size_t i = 0; i < value.size(); ++i) {
            joined += (i == 0 ? "" : ",") + queryValueText(value[i]);
        }
        return joined;
    }
    // Other kinds get their JSON text as well: true gives "true", null gives "null", and an object
    // keeps its braces and quotes.
    return value.dump();  // numbers as their decimal text
}

void setOrErase(nlohmann::json& dictionary, const char* key, const std::optional<std::string>& value) {
    // Needs a JSON object. Erasing matters as much as setting: when the SDK has no value of its
    // own, one that arrived in the web result under the same key must not pass for it.
    if (value) {
        dictionary[key] = *value;
    } else {
        dictionary.erase(key);
    }
}

}  // namespace

TRQWebCheckout::TRQWebCheckout() : flowCoordinator_(std::make_shared<TRQNavigation>()) {}

TRQWebCheckout::~TRQWebCheckout() = default;

std::shared_ptr<TRQWebCheckout> TRQWebCheckout::create(std::int64_t webCheckoutType) {
    auto strategy = std::make_shared<TRQWebCheckout>();
    strategy->setWebCheckoutType(webCheckoutType);
    return strategy;
}

std::optional<platform::URL> TRQWebCheckout::walletURL() const {
    // The request may be null. Its query is then left out, but the URL is still built for the
    // type's path.
    const auto& request = checkoutRequest();
    switch (webCheckoutType_) {
        case kTRQWebCheckoutType:
        case kTRQWebCheckoutOtherWalletType:
            return getFendreWebWalletUrl(
                request ? std::optional(request->requestAppToWebCheckoutURLQuery()) : std::nullopt,
                kWebCheckoutRelativePath);
        case kTRQWebPairingOnlyType:
            return getFendreWebWalletUrl(
                request ? std::optional(request->requestAppToWebPairingOnlyURLQuery()) : std::nullopt,
                kExpressPairingOnlyRelativePath);
        case kTRQWebPairingWithCheckoutType:
        case kTRQWebPairingWithCheckoutOtherWalletType:
            return getFendreWebWalletUrl(
                request ? std::optional(request->requestAppToWebPairingCheckoutURLQuery()) : std::nullopt,
                kWebCheckoutRelativePath);
        // A type that was never set is 0 and ends up here.
        default:
            return getFendreWebWalletUrl(std::nullopt, kWebCheckoutRelativePath);
    }
}

void TRQWebCheckout::handleCheckoutRequest() {
    if (safariVCLoader_ && safariVCLoader_->isSafariViewPresented()) {
        return;  // the wallet's page is up already; a second one could not be shown over it
    }
    // The URL is empty when there is no content host. The loader is made all the same, and the
    // problem surfaces below when showing the page returns false.
    safariVCLoader_ = TRVSafariVCLoader::initWithJavascriptPageURL(walletURL());
    // The strategy owns the loader and the loader keeps this block, so a strong capture would form
    // a cycle that keeps both alive. If the strategy is already gone, closing the page reports
    // nothing.
    safariVCLoader_->setCancelTransaction([weakSelf = weak_from_this()] {
        if (const auto self = weakSelf.lock()) {
            self->handleCancelResponse();
            self->endShownPage();
        }
    });
    auto& windows = TRQWindowManager::sharedManager();
    // The order counts: this call creates the window when there is none, so merchantSDKWindow()
    // has one to give, and the coordinator must have that window before it is asked for its top
    // view controller.
    windows.makeMerchantSDKWindiowAsKeyWindow();
    flowCoordinator_->setUpWindow(windows.merchantSDKWindow());
    // The merchant hears of the failure before the window is given up, the same order as in the
    // cancel block.
    if (!safariVCLoader_->showInViewController(flowCoordinator_->topViewController(), true)) {
        handleFailureResponse();
        endShownPage();
    }
}

void TRQWebCheckout::endShownPage() {
    if (!keepsExpressScreens(webCheckoutType_)) {
        // The resigning itself is queued on the main queue, so the window is still in place when
        // this method returns.
        TRQWindowManager::sharedManager().resignMerchantSDKKeyWindow();
    }
    TRQRPDExceptionManager::sharedManager()->stopExceptionHandling();
}

void TRQWebCheckout::handleCheckoutResponse(nlohmann::json responseParameters) {
    // Writing by key into a JSON value such as a list or a text would throw. An empty object takes
    // the writes below and then ends as a failure, since it holds no status.
    if (!responseParameters.is_object()) {
        responseParameters = nlohmann::json::object();
    }
    const auto& request = checkoutRequest();
    setOrErase(responseParameters, kTransactionCartId, request ? request->cartId : std::nullopt);
    const auto configuration = TRQMerchantSDKContext::context().configuration();
    setOrErase(responseParameters, kCheckoutResponseUserIdKey,
               configuration ? configuration->merchantUserId() : std::nullopt);

    // A missing or non-string status becomes an empty text and falls to the failure branch, as
    // does an unknown word. The comparison is exact, so "Success" with a capital counts as a
    // failure too.
    const auto status = responseParameters.find(kWebCheckoutStatusKey);
    const std::string value =
        status != responseParameters.end() && status->is_string() ? status->get<std::string>() : std::string();
    if (value == kWebCheckoutStatusValueSuccess) {
        handleSuccessResponse(std::move(responseParameters));
    } else if (value == kWebCheckoutStatusValueCancel) {
        handleCancelResponse();
    } else {
        handleFailureResponse();
    }
}

void TRQWebCheckout::handleSuccessResponse(nlohmann::json responseParameters) {
    // A resource path ending in "/checkout/123" gives the transaction id "123". Text that is no
    // URL removes the id, while a missing or non-string resource leaves whatever id the web result
    // carried.
    const auto resource = responseParameters.find(kCheckoutResourceURLKey);
    if (resource != responseParameters.end() && resource->is_string()) {
        const auto url = platform::URL::fromString(resource->get<std::string>());
        setOrErase(responseParameters, kTransactionIdKey, url ? std::optional(url->lastPathComponent()) : std::nullopt);
    }
    // Replaces a "status" that came with the web result, so the merchant reads the SDK's own word
    // for success.
    responseParameters[kTransactionResponseStatusKey] = kTransactionResponseSuccessStatus;
    trackTransactionComplete(true, "");
    auto response = std::make_shared<TRQCheckoutResponse>(responseParameters, getResponesTypeBasedOnWebCheckoutType());
    // Without a delegate the outcome is tracked but goes nowhere else.
    if (const auto& delegate = merchantDelegate()) {
        delegate->didFinishCheckout(std::move(response));
    }
}

// Reached both from a page the shopper closed and from a "cancel" status in the web result; only
// the first also ends the page through endShownPage().
void TRQWebCheckout::handleCancelResponse() {
    auto error = TRQUtils::errorForEntry(TRQErrors::kWebCheckoutCancelled);
    trackTransactionComplete(false, error.localizedDescription());
    if (const auto& delegate = merchantDelegate()) {
        delegate->didReceiveCheckoutError(error);
    }
}

void TRQWebCheckout::handleFailureResponse() {
    auto error = TRQUtils::errorForEntry(TRQErrors::kWebCheckoutFailed);
    trackTransactionComplete(false, error.localizedDescription());
    if (const auto& delegate = merchantDelegate()) {
        delegate->didReceiveCheckoutError(error);
    }
}

void TRQWebCheckout::trackTransactionComplete(bool success, std::string_view reason) const {
    TRVAnalyticsManager::sharedManager().trackActionWithDictionary(
        TRQOmnitureManager::sharedManager().transactionCompleteRemoteServiceState(success, std::string(reason)));
}

void TRQWebCheckout::resetCheckout() {
    // Only the page goes away here: the window keeps its state and the loader stays in its field.
    // Once the page is no longer presented, the next start replaces that loader.
    if (safariVCLoader_ && safariVCLoader_->isSafariViewPresented()) {
        safariVCLoader_->dismissSafariView();
    }
}

std::int64_t TRQWebCheckout::getResponesTypeBasedOnWebCheckoutType() const {
    switch (webCheckoutType_) {
        case kTRQWebPairingOnlyType:
            return static_cast<std::int64_t>(TRQCheckoutResponseType::PairingOnly);
        case kTRQWebPairingWithCheckoutType:
        case kTRQWebPairingWithCheckoutOtherWalletType:
            return static_cast<std::int64_t>(TRQCheckoutResponseType::PairingWithCheckout);
        default:
            return static_cast<std::int64_t>(TRQCheckoutResponseType::WebCheckout);
    }
}

std::optional<platform::URL> TRQWebCheckout::getFendreWebWalletUrl(const std::optional<nlohmann::json>& query,
                                                                   std::string_view relativePath) {
    const auto host = TRVEnvironmentConfiguration::sharedInstance().fendrelHost();
    if (!host || host->empty()) {
        return std::nullopt;
    }
    // Both path constants already end in "?", so the parsed URL has an empty query for
    // setQueryItems() to fill.
    auto components = platform::URLComponents::fromString(*host + "/" + std::string(relativePath));
    if (!components) {
        return std::nullopt;
    }
    std::vector<platform::URLQueryItem> items;
    // A JSON object of this library keeps its keys sorted, so the items come out in name order,
    // whatever order the request added them in. A query that is not an object adds no items.
    if (query && query->is_object()) {
        for (const auto& [name, value] : query->items()) {
            items.push_back({name, queryValueText(value)});
        }
    }
    components->setQueryItems(items);
    return components->url();
}
