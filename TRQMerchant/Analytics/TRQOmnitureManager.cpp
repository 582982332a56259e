/*
 * Builds analytics events as JSON from constant shapes. A builder picks its shape, gathers its own
 * values in `further` and, where a service has answered, an Outcome, and passes them to event().
 * That has newContext() fill in the type, the name and the shape's parts, merges `further` over
 * them and stores a copy under each context key. With an outcome, one more key holds the result,
 * made either as a second context or by remoteServiceAction().
 */
#include "TRQMerchant/Analytics/TRQOmnitureManager.h"

#include <vector>

#include "TRQMerchant/Initialization/TRQConfiguration.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"

namespace {

// The analytics words the builders use besides types and names.
constexpr const char* kWordWalletChannel = "WalletChannel";
constexpr const char* kWordTargetDevice = "TargetDevice";
constexpr const char* kWordSuccess = "Success";
constexpr const char* kWordFailure = "Failure";

// Words pass through here once, in newContext() or in the builder; given names and reasons don't,
// as they are stored untouched.
std::string text(std::string_view word) { return TRQUtils::TRQNSLocalizedStringForAnalytics(word); }

std::string statusText(bool success) { return text(success ? kWordSuccess : kWordFailure); }

// Leaves the key out instead of writing null. An empty string counts as present and is written.
void setIfPresent(nlohmann::json& context, const char* key, const TRQOmnitureManager::Text& value) {
    if (value) {
        context[key] = *value;
    }
}

// Returns a shared pointer, so a caller that keeps it in a local can go on reading that
// configuration even if the SDK context gets another one meanwhile.
std::shared_ptr<TRQConfiguration> merchantConfiguration() { return TRQMerchantSDKContext::context().configuration(); }

// Folds two cases into one empty result: no configuration yet, and a configuration without a
// locale.
std::optional<platform::Locale> merchantLocale() {
    const auto configuration = merchantConfiguration();
    return configuration ? configuration->locale() : std::nullopt;
}

// An empty code means the locale names none.
TRQOmnitureManager::Text nonEmpty(std::string value) {
    if (value.empty()) {
        return std::nullopt;
    }
    return value;
}

// Bit flags, so a shape can join them: kLocalePart | kRegistrationPart is 2 | 4 = 6, which
// newContext() tests bit by bit. A new part needs the next free power of two, 8.
enum Part : unsigned { kNoPart = 0, kGlobalPart = 1, kLocalePart = 2, kRegistrationPart = 4 };

// Decides how event() turns an outcome into the result entry. The two kinds differ on a success
// that comes with a reason: Service drops the reason, RemoteService stores it.
enum class Result {
    None,
    // A second context with the first one's type, name and parts, and the
    // result part (the reason on failure only).
    Service,
    // remoteServiceAction: the global part and the result part (the reason
    // whatever the flag).
    RemoteService,
};

}  // namespace

// Filled by position in the constants below, and several neighbouring fields are plain C strings,
// so swapping two of them would still compile but send values under the wrong keys. Add new fields
// at the end, with a default.
struct TRQOmnitureManager::Shape {
    const char* type;  // analytics word; nullptr: no type
    const char* name;  // analytics word; nullptr: the given name, if any
    // Part flags joined with |.
    unsigned parts;
    std::vector<const char*> contextKeys;  // event keys that hold the context
    Result result = Result::None;
    // Top-level key of the event that holds the result context. Must be set when `result` isn't
    // None, as event() uses it unchecked.
    const char* resultEventKey = nullptr;
    // Stem of the status and error keys inside the result context. Often equal to resultEventKey,
    // but not for kRegistrationComplete.
    const char* resultKey = nullptr;
    // Sends the ".error" suffix through the analytics word lookup as well, so the key itself
    // follows the table's text. Read for Result::Service only.
    bool translatedErrorSuffix = false;
};

namespace {

using Shape = TRQOmnitureManager::Shape;

// The shapes hold vectors and so are built during static initialization. A builder must not be
// called from another source file's static initializer, where they may not exist yet.
const Shape kSdkInitialization{"Landing", "MerchantAppInitialization", kGlobalPart, {kMerchantPageViewState}};
const Shape kLoadingScreen{"Loading", "LoadingScreen", kGlobalPart, {kMerchantPageViewState}};
// Neither type nor name: a page view is told apart by the page name that getPageViews() adds.
const Shape kPageView{nullptr, nullptr, kGlobalPart, {kMerchantPageViewState}};
const Shape kTransactionComplete{"Checkout", "TransactionCompleteRemoteService", kGlobalPart, {kMerchantPageViewState}};
const Shape kSelectWallet{"WalletManagement", "SelectWallet", kGlobalPart, {kMerchantSiteClickAction}};
// Two context keys: the click also counts as the start of a registration, and both entries hold
// equal contexts.
const Shape kBuyWithFendrel{
    "Registration", "ClickBuyWithFendrel", kGlobalPart, {kMerchantSiteClickAction, kMerchantRegistrationAction}};
// The one shape with a translated error suffix.
const Shape kTextMeAgain{"OneTimePassCode", "TextMeAgain",         kLocalePart,           {kMerchantSiteClickAction},
                         Result::Service,   kMechantGetOTPService, kMechantGetOTPService, true};
const Shape kOTPSubmit{"OneTimePassCode",          "OTPSubmit",     kLocalePart,
                       {kMerchantSiteClickAction}, Result::Service, kMerchantOTPSubmitService,
                       kMerchantOTPSubmitService};
const Shape kSelectPayment{"SelectPayment", "Select Payment", kLocalePart, {kMerchantSiteClickAction}};
const Shape kChangeCardInitiated{"SelectPayment", "ChangeCardInitiated", kLocalePart, {kMerchantSiteClickAction}};
const Shape kCardSelected{"SelectPayment", "CardSelected", kLocalePart, {kMerchantSiteClickAction}};
const Shape kCheckoutInitiated{"AuthorizeCheckout",
                               "CheckoutInitiated",
                               kLocalePart,
                               {kMerchantSiteClickAction, kMerchantCheckoutInitialization},
                               Result::Service,
                               kMerchantCheckoutInitiatedService,
                               kMerchantCheckoutInitiatedService};
const Shape kForgotPassword{"AuthorizeCheckout", "ForgotPassword", kLocalePart, {kMerchantSiteClickAction}};
// No fixed name, so the caller's name is used; kSignInClick works the same way.
const Shape kRoutingClick{"Routing", nullptr, kGlobalPart, {kMerchantSiteClickAction}};
const Shape kSignInClick{"SignIn", nullptr, kGlobalPart, {kMerchantSiteClickAction}};
// Gives three event keys once an outcome is passed: the click, merchant.reg.init and
// merchant.walletregister.service.
const Shape kRegistrationInitiated{"Routing",
                                   "RegistrationInitiated",
                                   kGlobalPart,
                                   {kMerchantSiteClickAction, kMerchantRegistrationAction},
                                   Result::RemoteService,
                                   kMerchantRegistrationInitService,
                                   kMerchantRegistrationInitService};
const Shape kLoginSubmit{"SignIn",
                         "LoginSubmit",
                         kGlobalPart,
                         {kMerchantSiteClickAction, kMerchantSignInAction},
                         Result::RemoteService,
                         kMerchantLoginService,
                         kMerchantLoginService};
const Shape kCardCapture{"Register", "CardCapture", kGlobalPart, {kMerchantSiteClickAction}};
const Shape kAddCard{"Register",
                     "SubmitAddCard",
                     kGlobalPart,
                     {kMerchantSiteClickAction, kMerchantAddCardAction},
                     Result::RemoteService,
                     kMerchantAddCardService,
                     kMerchantAddCardService};
// Same type and event keys as kAddCard; the action name is what sets the two apart.
const Shape kVerifyCard{"Register",
                        "SubmitVerifyCard",
                        kGlobalPart,
                        {kMerchantSiteClickAction, kMerchantAddCardAction},
                        Result::RemoteService,
                        kMerchantVerifyCardService,
                        kMerchantVerifyCardService};
// Event key and result key differ here: the result sits under merchant.walletlookup.service, with
// its status at wallet.PaymentMethodInitiated.status inside.
const Shape kRegistrationComplete{"Register",
                                  "RegistrationComplete",
                                  kLocalePart | kRegistrationPart,
                                  {kMerchantSiteClickAction, kMerchantRegistrationCompleteAction},
                                  Result::Service,
                                  kMerchantRegistrationCompleteService,
                                  kwalletPaymentMethodInitiated};
const Shape kAddPaymentMethod{
    "AddPaymentMethod", "AddPaymentMethod", kLocalePart | kRegistrationPart, {kMerchantSiteClickAction}};
// Same type and name as kAddPaymentMethod, the click that starts the road; the result entry marks
// this one as its end.
const Shape kAddPaymentMethodComplete{"AddPaymentMethod",           "AddPaymentMethod", kLocalePart | kRegistrationPart,
                                      {kMerchantSiteClickAction},   Result::Service,    kwalletPaymentMethodInitiated,
                                      kwalletPaymentMethodInitiated};

}  // namespace

// The shared pointer is allocated and not deleted, so no destructor runs at exit and the reference
// stays valid even for code that runs during shutdown.
TRQOmnitureManager& TRQOmnitureManager::sharedManager() {
    // Kept for the process, like the base's instance.
    static auto* const manager = new std::shared_ptr<TRQOmnitureManager>(create());
    return **manager;
}

// The constructor is private, which rules out make_shared. Observing starts once the shared
// pointer owns the object, so an instance from here is returned already observing.
std::shared_ptr<TRQOmnitureManager> TRQOmnitureManager::create() {
    std::shared_ptr<TRQOmnitureManager> manager(new TRQOmnitureManager());
    manager->startObserving();
    return manager;
}

TRQOmnitureManager::Text TRQOmnitureManager::getCountry() const {
    const auto locale = merchantLocale();
    return locale ? nonEmpty(locale->countryCode()) : std::nullopt;
}

TRQOmnitureManager::Text TRQOmnitureManager::getLanguage() const {
    const auto locale = merchantLocale();
    return locale ? nonEmpty(locale->languageCode()) : std::nullopt;
}

std::string TRQOmnitureManager::getTargetDevice() const { return text(kWordTargetDevice); }

// Unlike country and language, an empty name isn't filtered out, so it would be stored as empty
// text.
TRQOmnitureManager::Text TRQOmnitureManager::getMerchantName() const {
    const auto configuration = merchantConfiguration();
    return configuration ? configuration->merchantName() : std::nullopt;
}

bool TRQOmnitureManager::isExpressEnabled() const {
    const auto configuration = merchantConfiguration();
    return configuration && configuration->expressCheckoutEnabled();
}

// Channel and device are written whatever the configuration holds; country and language only when
// the locale gives them. Writes over these four keys if `context` has them already.
void TRQOmnitureManager::setGlobalContextVariables(nlohmann::json& context) const {
    context[kMerchantChannel] = text(kWordWalletChannel);
    setIfPresent(context, kMerchantCountry, getCountry());
    context[kMerchantTargetDevice] = getTargetDevice();
    setIfPresent(context, kMerchantLanguage, getLanguage());
}

// The country and language half of the global part, for events that carry no channel or device.
void TRQOmnitureManager::setLocaleContextVariables(nlohmann::json& context) const {
    setIfPresent(context, kMerchantCountry, getCountry());
    setIfPresent(context, kMerchantLanguage, getLanguage());
}

// Date and wallet id are written without a presence check; the merchant name may be missing.
void TRQOmnitureManager::setRegistrationContextVariables(nlohmann::json& context) const {
    context[kDate] = TRQUtils::getCurrentDate();
    setIfPresent(context, kMerchantMerchantName, getMerchantName());
    context[kwalletID] = TRQUtils::getWalletID();
}

// Makes a fresh context from the shape alone. event() calls it a second time for a Service result,
// so the values are read again and the two contexts share no data.
nlohmann::json TRQOmnitureManager::newContext(const Shape& shape, const Text& givenName) const {
    auto context = nlohmann::json::object();
    if (shape.type) {
        context[kMerchantActionType] = text(shape.type);
    }
    // A fixed name wins and is looked up; a given name is used only when the shape has none, and
    // is stored as it is. With neither, the key is left out.
    setIfPresent(context, kMerchantActionName, shape.name ? Text(text(shape.name)) : givenName);
    if (shape.parts & kGlobalPart) {
        setGlobalContextVariables(context);
    }
    if (shape.parts & kLocalePart) {
        setLocaleContextVariables(context);
    }
    if (shape.parts & kRegistrationPart) {
        setRegistrationContextVariables(context);
    }
    return context;
}

// Joins the shape, the builder's values and the outcome into the finished event. `further` must be
// a JSON object, even if empty, because update() throws on other kinds. Example:
// checkoutInitiated(false, "x") gives the same context under merchant.siteclick and
// merchant.checkout.init, and under merchant.checkout.service a context with the Failure word and
// "x".
nlohmann::json TRQOmnitureManager::event(const Shape& shape, const Text& givenName, const nlohmann::json& further,
                                         const std::optional<Outcome>& outcome) const {
    auto context = newContext(shape, givenName);
    // Merged last, so a builder's value replaces a shape value with the same key.
    context.update(further);

    auto result = nlohmann::json::object();
    for (const char* key : shape.contextKeys) {
        // Copies the context, so each event key owns its own.
        result[key] = context;
    }
    // A shape with a result kind but no outcome gives the click entries alone.
    if (shape.result == Result::RemoteService && outcome) {
        result[shape.resultEventKey] = remoteServiceAction(shape.resultKey, outcome->success, outcome->reason);
    } else if (shape.result == Result::Service && outcome) {
        // Starts anew instead of copying `context`, which keeps `further` out of the result:
        // payment.Method, for one, appears under the click keys but not here.
        auto service = newContext(shape, givenName);
        const std::string key = shape.resultKey;
        service[key + kStatusSuffix] = statusText(outcome->success);
        // A reason passed along with success is dropped here, unlike in remoteServiceAction().
        if (!outcome->success && outcome->reason) {
            const std::string suffix = shape.translatedErrorSuffix ? text(kErrorSuffix) : kErrorSuffix;
            service[key + suffix] = *outcome->reason;
        }
        result[shape.resultEventKey] = std::move(service);
    }
    return result;
}

// Carries no action type or name, so its result is tied to an action by `resultKey` and by the
// click entries beside it in the event.
nlohmann::json TRQOmnitureManager::remoteServiceAction(const std::string& resultKey, bool success,
                                                       Text failureReason) const {
    auto context = nlohmann::json::object();
    setGlobalContextVariables(context);
    context[resultKey + kStatusSuffix] = statusText(success);
    // The joined key is a temporary that lives until the call ends, which is long enough because
    // the JSON object copies it.
    setIfPresent(context, (resultKey + kErrorSuffix).c_str(), failureReason);
    return context;
}

nlohmann::json TRQOmnitureManager::sdkInitializationState() const { return event(kSdkInitialization); }

nlohmann::json TRQOmnitureManager::loadingScreenState() const { return event(kLoadingScreen); }

nlohmann::json TRQOmnitureManager::getPageViews(Text pageName) const {
    // Must start as an object: a default-made value is null, and without a page name it would
    // reach update() that way and throw.
    auto further = nlohmann::json::object();
    setIfPresent(further, kMerchantPageName, pageName);
    return event(kPageView, std::nullopt, further);
}

// The result goes into the page view context itself, not under a service key of its own. The
// reason is stored whatever the flag.
nlohmann::json TRQOmnitureManager::transactionCompleteRemoteServiceState(bool success, Text failureReason) const {
    nlohmann::json further = {
        {kMerchantTransactionCompleteSuccess, statusText(success)},
        {kMerchantTransactionCompleteServiceAppId, kTRQAnalyticsApplicationIdentifier},
        {kMerchantTransactionCompleteServiceAppVersion, kTRQAnalyticsApplicationVersion},
    };
    setIfPresent(further, kMerchantTransactionCompleteFailedReason, failureReason);
    return event(kTransactionComplete, std::nullopt, further);
}

nlohmann::json TRQOmnitureManager::selectWalletAction(Text walletId) const {
    auto further = nlohmann::json::object();
    setIfPresent(further, kMerchantSelectedWalletId, walletId);
    return event(kSelectWallet, std::nullopt, further);
}

nlohmann::json TRQOmnitureManager::buyWithFendrelAction(Text paymentType, Text walletId, Text walletName) const {
    auto further = nlohmann::json::object();
    setIfPresent(further, kMerchantBuyWithFendrelName, getMerchantName());
    setIfPresent(further, kMerchantPaymentType, paymentType);
    // Id and name go in as a pair: an id of "7" with an empty name leaves both out. The payment
    // type has no such check and may be stored empty.
    if (walletId && !walletId->empty() && walletName && !walletName->empty()) {
        further[kMerchantDynamicButtonWalletId] = *walletId;
        further[kMerchantDynamicButtonWalletName] = *walletName;
    }
    return event(kBuyWithFendrel, std::nullopt, further);
}

// Passes an empty object for `further` just to reach the outcome argument, as the other result
// builders without values of their own do.
nlohmann::json TRQOmnitureManager::getOneTimePassCode(bool success, Text error) const {
    return event(kTextMeAgain, std::nullopt, nlohmann::json::object(), Outcome{success, std::move(error)});
}

nlohmann::json TRQOmnitureManager::OTPSubmit(bool success, Text error) const {
    return event(kOTPSubmit, std::nullopt, nlohmann::json::object(), Outcome{success, std::move(error)});
}

nlohmann::json TRQOmnitureManager::selectPayment() const { return event(kSelectPayment); }

nlohmann::json TRQOmnitureManager::changeCardInitiated() const { return event(kChangeCardInitiated); }

nlohmann::json TRQOmnitureManager::cardSelected() const { return event(kCardSelected); }

nlohmann::json TRQOmnitureManager::checkoutInitiated(bool success, Text error) const {
    return event(kCheckoutInitiated, std::nullopt, nlohmann::json::object(), Outcome{success, std::move(error)});
}

// The forgotten-password click at checkout, with the locale part only.
// siteClickForgotPasswordAction() builds the one of the sign-in screen, with type SignIn and the
// global part.
nlohmann::json TRQOmnitureManager::forgotPassword() const { return event(kForgotPassword); }

nlohmann::json TRQOmnitureManager::siteClickRoutingAction(Text actionName) const {
    return event(kRoutingClick, actionName);
}

nlohmann::json TRQOmnitureManager::siteClickWalletSelectedAction() const {
    // Looked up here because event() stores given names as they are; without text() the raw word
    // would be sent. The other fixed-name clicks below do the same.
    return siteClickRoutingAction(text("WalletSelected"));
}

nlohmann::json TRQOmnitureManager::siteClickRegisterHereAction() const {
    return siteClickRoutingAction(text("RegisterHere"));
}

nlohmann::json TRQOmnitureManager::siteClickSignInHereAction() const {
    return siteClickRoutingAction(text("SignInHere"));
}

nlohmann::json TRQOmnitureManager::siteClickSignInAction(Text actionName) const {
    return event(kSignInClick, actionName);
}

nlohmann::json TRQOmnitureManager::siteClickChangeNumberAction() const {
    return siteClickSignInAction(text("ChangeNumber"));
}

nlohmann::json TRQOmnitureManager::siteClickForgotPasswordAction() const {
    return siteClickSignInAction(text("ForgotPassword"));
}

nlohmann::json TRQOmnitureManager::registrationInitiatedAction(bool success, Text failureReason) const {
    return event(kRegistrationInitiated, std::nullopt, nlohmann::json::object(),
                 Outcome{success, std::move(failureReason)});
}

nlohmann::json TRQOmnitureManager::loginSubmitAction(bool success, Text failureReason) const {
    return event(kLoginSubmit, std::nullopt, nlohmann::json::object(), Outcome{success, std::move(failureReason)});
}

nlohmann::json TRQOmnitureManager::siteClickCardCaptureAction() const { return event(kCardCapture); }

nlohmann::json TRQOmnitureManager::addCardAction(bool success, Text failureReason) const {
    return event(kAddCard, std::nullopt, nlohmann::json::object(), Outcome{success, std::move(failureReason)});
}

nlohmann::json TRQOmnitureManager::verifyCardAction(bool success, Text failureReason) const {
    return event(kVerifyCard, std::nullopt, nlohmann::json::object(), Outcome{success, std::move(failureReason)});
}

nlohmann::json TRQOmnitureManager::registrationCompleteAction(bool success, Text failureReason) const {
    // Both pairs of braces are needed: {{key, value}} makes an object, while {key, value} would
    // make an array, which update() rejects.
    const nlohmann::json further = {{kPaymentMethod, TRQUtils::getPaymentMethod()}};
    return event(kRegistrationComplete, std::nullopt, further, Outcome{success, std::move(failureReason)});
}

nlohmann::json TRQOmnitureManager::siteClickAddPaymentMethodAction() const { return event(kAddPaymentMethod); }

nlohmann::json TRQOmnitureManager::addPaymentMethodCompleteAction(bool success, Text failureReason) const {
    // completed.paymentFlow is true whatever the flag; success or failure is told by the status in
    // the result entry.
    const nlohmann::json further = {{kMerchantExpressEnabled, isExpressEnabled()}, {kCompletedPaymentFlow, true}};
    return event(kAddPaymentMethodComplete, std::nullopt, further, Outcome{success, std::move(failureReason)});
}
