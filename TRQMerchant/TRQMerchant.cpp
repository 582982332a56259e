/*
 * Serves the host app's static calls without keeping state here: start-up goes to a newly created
 * initializer, and the button, response, checkout, pairing and add-payment calls go to the context
 * that SDK() returns. The button and add-payment calls also switch on the shared exception manager
 * before forwarding. The button call switches it off before it returns, while the add-payment call
 * leaves it on until the result has been delivered and tracked.
 */
#include "TRQMerchant/TRQMerchant.h"

#include <iostream>

#include "TRQMerchant/Analytics/TRQOmnitureManager.h"
#include "TRQMerchant/Initialization/TRQMerchantInitializer.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDExceptionManager.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRVCore/Analytics/TRVAnalyticsManager.h"
#include "TRVCore/EnvironmentConfigurations/TRVEnvironmentConfiguration.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Text.h"

namespace {

constexpr const char* kDefaultExceptionMessage = "is not supported by your SDK version";
constexpr const char* kCanonicalSDKVersion = "Merchant SDK Version";
constexpr const char* kContactMessage = "Please contact the developer for more information.";

}  // namespace

bool TRQMerchant::setResourceBundlePath(const std::filesystem::path& path) {
    auto bundle = platform::Bundle::atPath(path);
    if (!bundle) {
        return false;
    }
    // The move has to come second, because it may leave `bundle` empty for any later use.
    platform::Bundle::setLibraryBundle(bundle);
    TRVEnvironmentConfiguration::sharedInstance().setFrameworkBundle(std::move(bundle));
    return true;
}

void TRQMerchant::initializeSDKWithConfiguration(std::shared_ptr<TRQConfiguration> configuration,
                                                 StatusBlock onStatus) {
    TRQMerchantInitializer::create()->initializeSDKWithConfiguration(std::move(configuration), std::move(onStatus));
}

std::shared_ptr<TRQFendrelButton> TRQMerchant::getFendrelButton(std::shared_ptr<TRQMerchantDelegate> delegate) {
    const auto exceptions = TRQRPDExceptionManager::sharedManager();
    exceptions->startExceptionHandling();
    // Held in a local so that exception handling can be stopped after the context has answered and
    // before the host gets the button.
    auto button = SDK().getFendrelButton(std::move(delegate));
    exceptions->stopExceptionHandling();
    return button;
}

bool TRQMerchant::handleFendrelResponse(const std::optional<platform::URL>& url,
                                        std::shared_ptr<TRQMerchantDelegate> delegate) {
    return SDK().handleFendrelResponse(url, std::move(delegate));
}

void TRQMerchant::paymentMethodCheckout(std::shared_ptr<TRQMerchantDelegate> delegate) {
    SDK().paymentMethodCheckout(std::move(delegate));
}

void TRQMerchant::pairingWithCheckout(bool withCheckout, std::shared_ptr<TRQMerchantDelegate> delegate) {
    SDK().pairingWithCheckout(withCheckout, std::move(delegate));
}

void TRQMerchant::addFendrelPaymentMethod(std::shared_ptr<TRQMerchantDelegate> delegate,
                                          AddPaymentMethodCompletion completion) {
    // Stays on after this function returns; the callback below is what stops it, as its last step.
    TRQRPDExceptionManager::sharedManager()->startExceptionHandling();
    SDK().addFendrelPaymentMethod(
        std::move(delegate), [completion = std::move(completion)](std::shared_ptr<TRQPaymentMethod> paymentMethod,
                                                                  std::optional<platform::Error> error) {
            // The outcome and its text are read before the error is moved into the completion,
            // because tracking still needs both afterwards.
            const bool success = !error.has_value();
            const std::string reason = error ? error->localizedDescription() : std::string();
            // An empty completion is accepted; tracking and the stop still run.
            if (completion) {
                completion(std::move(paymentMethod), std::move(error));
            }
            TRVAnalyticsManager::sharedManager().trackStateWithDictionary(
                TRQOmnitureManager::sharedManager().addPaymentMethodCompleteAction(success, reason));
            TRQRPDExceptionManager::sharedManager()->stopExceptionHandling();
        });
}

TRQMerchantSDKContext& TRQMerchant::SDK() { return TRQMerchantSDKContext::context(); }

void TRQMerchant::doesNotRecognizeSelector(std::string_view selector) {
    const auto version = TRVEnvironmentConfiguration::sharedInstance().canonicalSDKVersion();
    // The five placeholders are filled in order. For the selector "foo" and version "1.0" the line
    // reads "foo is not supported by your SDK version (Merchant SDK Version: 1.0). Please contact
    // the developer for more information."
    std::cerr << platform::text::formatPlaceholders(
                     "%@ %@ (%@: %@). %@ ", {std::string(selector), kDefaultExceptionMessage, kCanonicalSDKVersion,
                                             version.value_or(""), kContactMessage})
              << "\n";
}
