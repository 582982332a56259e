// The SDK's analytics event builder: each builder answers one event, a JSON
// object of one to three event keys, each holding a context object (action
// type and name, the merchant's country, language, channel and device, and
// the builder's own values). Callers hand the event to the analytics gate
// (TRVAnalyticsManager), which drops it unless analytics is enabled.
//
// Words shown to analytics (types, names, "Success", the channel, ...) are
// looked up in the bundle's "TRQAnalytics" table and stand as they are when
// it has no text for them; merchant values, reasons and caller-given names
// are stored as given. A value that is absent (no reason, no configuration,
// no locale, a locale without a region) leaves its key out.
//
// Thread safety: builders keep no state and may run on any thread; they read
// the SDK context's merchant configuration at each call.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "TRQMerchant/Analytics/TRQAnalyticsConstants.h"
#include "TRVCore/Analytics/Omniture/TRVOmnitureManager.h"

class TRQOmnitureManager : public TRVOmnitureManager {
public:
    using Text = std::optional<std::string>;

    // The process-wide builder every caller uses (thread-safe, made once).
    static TRQOmnitureManager& sharedManager();
    // A new observing instance.
    static std::shared_ptr<TRQOmnitureManager> create();

    // Values read from the SDK context's merchant configuration.
    Text getCountry() const;   // the locale's region code
    Text getLanguage() const;  // the locale's language code
    std::string getTargetDevice() const;
    Text getMerchantName() const;
    bool isExpressEnabled() const;  // false without a configuration
    std::string getMerchantId() const { return {}; }
    std::string getWalletIssuer() const { return {}; }

    // Adds channel, country, target device and language to `context`.
    void setGlobalContextVariables(nlohmann::json& context) const;

    // Page views and screen results.
    nlohmann::json sdkInitializationState() const;
    nlohmann::json loadingScreenState() const;
    nlohmann::json getPageViews(Text pageName) const;
    nlohmann::json transactionCompleteRemoteServiceState(bool success, Text failureReason) const;

    // Wallet choice and the buy button.
    nlohmann::json selectWalletAction(Text walletId) const;
    nlohmann::json buyWithFendrelAction(Text paymentType, Text walletId, Text walletName) const;

    // One-time passcode, card choice and checkout.
    nlohmann::json getOneTimePassCode(bool success, Text error) const;
    nlohmann::json OTPSubmit(bool success, Text error) const;
    nlohmann::json selectPayment() const;
    nlohmann::json changeCardInitiated() const;
    nlohmann::json cardSelected() const;
    nlohmann::json checkoutInitiated(bool success, Text error) const;
    nlohmann::json forgotPassword() const;

    // Routing and sign-in clicks; the named forms pass `actionName` as it is.
    nlohmann::json siteClickRoutingAction(Text actionName) const;
    nlohmann::json siteClickWalletSelectedAction() const;
    nlohmann::json siteClickRegisterHereAction() const;
    nlohmann::json siteClickSignInHereAction() const;
    nlohmann::json siteClickSignInAction(Text actionName) const;
    nlohmann::json siteClickChangeNumberAction() const;
    nlohmann::json siteClickForgotPasswordAction() const;

    // Wallet calls with their results.
    nlohmann::json registrationInitiatedAction(bool success, Text failureReason) const;
    nlohmann::json loginSubmitAction(bool success, Text failureReason) const;
    nlohmann::json siteClickCardCaptureAction() const;
    nlohmann::json addCardAction(bool success, Text failureReason) const;
    nlohmann::json verifyCardAction(bool success, Text failureReason) const;
    nlohmann::json registrationCompleteAction(bool success, Text failureReason) const;
    nlohmann::json siteClickAddPaymentMethodAction() const;
    nlohmann::json addPaymentMethodCompleteAction(bool success, Text failureReason) const;

    // A context of the global part, resultKey + ".status" (the text of
    // "Success" or "Failure") and resultKey + ".error" holding the reason
    // whatever the flag.
    nlohmann::json remoteServiceAction(const std::string& resultKey, bool success, Text failureReason) const;

    // The fixed make-up of one builder's event (defined beside the builders).
    struct Shape;

private:
    struct Outcome {
        bool success;
        Text reason;
    };

    TRQOmnitureManager() = default;

    nlohmann::json newContext(const Shape& shape, const Text& givenName) const;
    nlohmann::json event(const Shape& shape, const Text& givenName = std::nullopt,
                         const nlohmann::json& further = nlohmann::json::object(),
                         const std::optional<Outcome>& outcome = std::nullopt) const;
    void setLocaleContextVariables(nlohmann::json& context) const;
    void setRegistrationContextVariables(nlohmann::json& context) const;
};
