/*
 * Runs the event builders of TRQOmnitureManager from a table and compares each returned JSON event
 * as a whole with an expected one. A row pairs a builder call with a function that works out the
 * expected event from the current Setting, and the main test crosses every setting with every row.
 * The suite first installs a copied resource bundle whose analytics table is rewritten, so
 * translated words can be told from raw ones. The merchant configuration sits in the shared SDK
 * context, so it has to be applied before a builder runs, and it is cleared after each test.
 */
#include "TRQMerchant/Analytics/TRQOmnitureManager.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TRQMerchant/Initialization/TRQConfiguration.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Locale.h"
#include "tests/support/TempDirectory.h"

namespace {

using nlohmann::json;

// Every analytics word the builders use gets a text in the test bundle's
// table, "<word>~", except "Select Payment", which must stand as it is.
const std::vector<std::string> kTranslatedWords = {"Landing",
                                                   "MerchantAppInitialization",
                                                   "Loading",
                                                   "LoadingScreen",
                                                   "Checkout",
                                                   "TransactionCompleteRemoteService",
                                                   "WalletManagement",
                                                   "SelectWallet",
                                                   "Registration",
                                                   "ClickBuyWithFendrel",
                                                   "OneTimePassCode",
                                                   "TextMeAgain",
                                                   "OTPSubmit",
                                                   "SelectPayment",
                                                   "ChangeCardInitiated",
                                                   "CardSelected",
                                                   "AuthorizeCheckout",
                                                   "CheckoutInitiated",
                                                   "ForgotPassword",
                                                   "Routing",
                                                   "WalletSelected",
                                                   "RegisterHere",
                                                   "SignInHere",
                                                   "SignIn",
                                                   "ChangeNumber",
                                                   "RegistrationInitiated",
                                                   "LoginSubmit",
                                                   "Register",
                                                   "CardCapture",
                                                   "SubmitAddCard",
                                                   "SubmitVerifyCard",
                                                   "RegistrationComplete",
                                                   "AddPaymentMethod",
                                                   "WalletChannel",
                                                   "TargetDevice",
                                                   "Success",
                                                   "Failure",
                                                   ".error"};

// The marker proves that a word went through the bundle's table: T("Landing") is "Landing~", so a
// builder that wrote the raw "Landing" would fail the comparison. A word used here must also stand
// in kTranslatedWords, or the test table holds no such text for it.
std::string T(const std::string& word) { return word + "~"; }

// The merchant configuration a run of the table reads.
struct Setting {
    // Used only in the trace that names a failing combination.
    const char* label;
    // When false, apply() installs a null configuration and ignores the two fields below.
    bool hasConfiguration;
    // Left empty, the configuration gets no locale, and neither country nor language is expected
    // in any context.
    std::optional<std::string> locale;
    // Read back by a single row, addPaymentMethodCompleteAction.
    bool express;
};

// Expected contexts for one setting.
struct Expect {
    // Held by reference, so the Setting must outlive the Expect. The tests build the Expect as a
    // temporary next to a named Setting.
    const Setting& setting;

    // The channel and the target device are expected under every setting, even with no
    // configuration. Only the part merged in from locale() varies, so the result has four keys for
    // "en_US" and two without a locale.
    json global() const {
        json context = {{"merchant.channel", T("WalletChannel")}, {"merchant.targetdevice", T("TargetDevice")}};
        return merge(context, locale());
    }
    // The values are fixed to US and en and are not derived from the setting's string. A setting
    // with another locale, such as "fr", cannot use this helper, which is why that case has a test
    // with its own checks.
    json locale() const {
        if (!setting.locale) {
            return json::object();
        }
        return {{"merchant.country", "US"}, {"merchant.language", "en"}};
    }
    // The extra keys of the events that carry registration data. The date is the placeholder that
    // normaliseDates() writes, so the two sides agree only after that step has run. The merchant
    // name needs a configuration, while the wallet ID is expected as "101" in all settings.
    json registration() const {
        json context = {{"date", "<date>"}, {"wallet.ID", "101"}};
        if (setting.hasConfiguration) {
            context["merchant.name"] = "Corner Shop";
        }
        return context;
    }
    // Expects both words translated. Rows whose action name comes from the caller write the pair
    // out by hand, because that name has to stay unmarked.
    static json action(const std::string& type, const std::string& name) {
        return {{"merchant.action.type", T(type)}, {"merchant.action.name", T(name)}};
    }
    // Takes the base by value, so a context can be extended several times without changing the
    // caller's copy. On a duplicate key the value from `more` wins.
    static json merge(json base, const json& more) {
        base.update(more);
        return base;
    }
    // Merges from left to right, so `extra` wins over both of the others.
    static json merge(json base, const json& more, const json& extra) {
        return merge(merge(std::move(base), more), extra);
    }
};

// One case of the table. Both functions are run afresh for each setting, so the same row serves
// every configuration.
struct Row {
    // A label for the trace. It may name the case as well as the builder, as one builder can have
    // several rows.
    const char* builder;
    // Receives the manager as const, so only const builders can be listed.
    std::function<json(const TRQOmnitureManager&)> build;
    // Computed at comparison time, because the expected keys depend on the setting.
    std::function<json(const Expect&)> expected;
};

// Fixes the shape only: "2000-01-31 09:05:00" matches, while a single-digit month or a "T" between
// date and time does not. The digits are not checked against a calendar.
const std::string kDatePattern = R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})";

// Checks each context's "date" and replaces it by "<date>" so events compare whole.
void normaliseDates(json& event) {
    // Looks one level down, since an event maps names to contexts and the date sits directly in a
    // context. The loop variables refer into the event, so the replacement below changes the
    // caller's object.
    for (auto& [key, context] : event.items()) {
        if (context.is_object() && context.contains("date")) {
            // An expectation rather than an assertion, so a malformed date is reported under its
            // event name and the remaining contexts are still normalised.
            EXPECT_TRUE(std::regex_match(context["date"].get<std::string>(), std::regex(kDatePattern)))
                << key << ": " << context["date"];
            // Replaced even after a mismatch, which keeps one bad date from also failing the
            // comparison of the whole event.
            context["date"] = "<date>";
        }
    }
}

// The lambdas capture nothing and take whatever setting they are handed, so the table can be
// shared by all runs. The builder lambdas are generic, and their `m` is deduced as a const manager
// from the signature in Row.
const std::vector<Row>& rows() {
    using E = Expect;
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid.
    static const std::vector<Row> table = {
        {"sdkInitializationState", [](auto& m) { return m.sdkInitializationState(); },
         [](const E& e) {
             // With "en_US" this is one context of six keys: type "Landing~", name
             // "MerchantAppInitialization~", channel, target device, country and language. Without
             // a locale the last two fall away.
             return json{
                 {"merchant.pageview", E::merge(E::action("Landing", "MerchantAppInitialization"), e.global())}};
         }},
        {"loadingScreenState", [](auto& m) { return m.loadingScreenState(); },
         [](const E& e) {
             return json{{"merchant.pageview", E::merge(E::action("Loading", "LoadingScreen"), e.global())}};
         }},
        {"getPageViews", [](auto& m) { return m.getPageViews("SignIn"); },
         [](const E& e) {
             // The page name is the caller's text and passes through raw. "SignIn" is a word of
             // the table, so a builder that translated it would give "SignIn~" and fail here.
             return json{{"merchant.pageview", E::merge({{"merchant.pagename", "SignIn"}}, e.global())}};
         }},
        {"transactionComplete success",
         [](auto& m) { return m.transactionCompleteRemoteServiceState(true, std::nullopt); },
         [](const E& e) {
             // The outcome is a translated word, while the app ID and version are expected as
             // plain text. With no reason given, the failure reason key must be missing
             // altogether, not empty.
             return json{{"merchant.pageview",
                          E::merge(E::action("Checkout", "TransactionCompleteRemoteService"), e.global(),
                                   {{"merchant.transactionCompleteRemoteService.transactionSuccess", T("Success")},
                                    {"merchant.transactionCompleteRemoteService.appID", "com.fendrel.trqmerchant"},
                                    {"merchant.transactionCompleteRemoteService.appVersion", "1"}})}};
         }},
        {"transactionComplete failure",
         [](auto& m) { return m.transactionCompleteRemoteServiceState(false, "declined"); },
         [](const E& e) {
             // The reason is the caller's text and stays unmarked, unlike the outcome beside it.
             return json{{"merchant.pageview",
                          E::merge(E::action("Checkout", "TransactionCompleteRemoteService"), e.global(),
                                   {{"merchant.transactionCompleteRemoteService.transactionSuccess", T("Failure")},
                                    {"merchant.transactionCompleteRemoteService.transactionFailedReason", "declined"},
                                    {"merchant.transactionCompleteRemoteService.appID", "com.fendrel.trqmerchant"},
                                    {"merchant.transactionCompleteRemoteService.appVersion", "1"}})}};
         }},
        {"selectWalletAction", [](auto& m) { return m.selectWalletAction("w-7"); },
         [](const E& e) {
             return json{{"merchant.siteclick", E::merge(E::action("WalletManagement", "SelectWallet"), e.global(),
                                                         {{"merchant.selectWallet.selectedWalletId", "w-7"}})}};
         }},
        {"buyWithFendrel with wallet", [](auto& m) { return m.buyWithFendrelAction("card", "101", "Fendrel"); },
         [](const E& e) {
             // One click produces two events with the same context, so it is built once and placed
             // under both keys.
             json context = E::merge(E::action("Registration", "ClickBuyWithFendrel"), e.global(),
                                     {{"merchant.buyWithFD.paymentType", "card"},
                                      {"merchant.buyWithFD.walletId", "101"},
                                      {"merchant.buyWithFD.walletName", "Fendrel"}});
             // The shop name comes from the configuration, so the key is absent when there is
             // none.
             if (e.setting.hasConfiguration) {
                 context["merchant.buyWithFD.name"] = "Corner Shop";
             }
             return json{{"merchant.siteclick", context}, {"merchant.reg.init", context}};
         }},
        {"buyWithFendrel without wallet name", [](auto& m) { return m.buyWithFendrelAction("card", "101", ""); },
         [](const E& e) {
             // An empty wallet name drops the wallet ID as well, although "101" was passed. The
             // two wallet keys appear together or not at all.
             json context = E::merge(E::action("Registration", "ClickBuyWithFendrel"), e.global(),
                                     {{"merchant.buyWithFD.paymentType", "card"}});
             if (e.setting.hasConfiguration) {
                 context["merchant.buyWithFD.name"] = "Corner Shop";
             }
             return json{{"merchant.siteclick", context}, {"merchant.reg.init", context}};
         }},
        {"getOneTimePassCode success", [](auto& m) { return m.getOneTimePassCode(true, "unused"); },
         [](const E& e) {
             // Built on locale() and not global(), so the one-time code events must not contain
             // the channel or the target device.
             json context = E::merge(E::action("OneTimePassCode", "TextMeAgain"), e.locale());
             // On success the reason passed in, "unused", must not show up in either context.
             // Other builders, such as loginSubmitAction, do keep it.
             return json{
                 {"merchant.siteclick", context},
                 {"merchant.sendotp.service", E::merge(context, {{"merchant.sendotp.service.status", T("Success")}})}};
         }},
        {"getOneTimePassCode failure", [](auto& m) { return m.getOneTimePassCode(false, "timeout"); },
         [](const E& e) {
             json context = E::merge(E::action("OneTimePassCode", "TextMeAgain"), e.locale());
             // This builder's error suffix is itself an analytics word.
             return json{{"merchant.siteclick", context},
                         {"merchant.sendotp.service",
                          E::merge(context, {{"merchant.sendotp.service.status", T("Failure")},
                                             {"merchant.sendotp.service" + T(".error"), "timeout"}})}};
         }},
        {"OTPSubmit failure", [](auto& m) { return m.OTPSubmit(false, "wrong code"); },
         [](const E& e) {
             // Has the same form as the code request above, but here the error key ends in a plain
             // ".error".
             json context = E::merge(E::action("OneTimePassCode", "OTPSubmit"), e.locale());
             return json{{"merchant.siteclick", context},
                         {"merchant.verifyotp.service",
                          E::merge(context, {{"merchant.verifyotp.service.status", T("Failure")},
                                             {"merchant.verifyotp.service.error", "wrong code"}})}};
         }},
        {"selectPayment", [](auto& m) { return m.selectPayment(); },
         [](const E& e) {
             // "Select Payment" has no text in the table, so the word stands.
             return json{{"merchant.siteclick", E::merge({{"merchant.action.type", T("SelectPayment")},
                                                          {"merchant.action.name", "Select Payment"}},
                                                         e.locale())}};
         }},
        {"changeCardInitiated", [](auto& m) { return m.changeCardInitiated(); },
         [](const E& e) {
             return json{
                 {"merchant.siteclick", E::merge(E::action("SelectPayment", "ChangeCardInitiated"), e.locale())}};
         }},
        {"cardSelected", [](auto& m) { return m.cardSelected(); },
         [](const E& e) {
             return json{{"merchant.siteclick", E::merge(E::action("SelectPayment", "CardSelected"), e.locale())}};
         }},
        {"checkoutInitiated failure", [](auto& m) { return m.checkoutInitiated(false, "limit"); },
         [](const E& e) {
             // Three events come from one call. The click and the init event are identical, and
             // the service event extends that same context, so it repeats the action keys.
             json context = E::merge(E::action("AuthorizeCheckout", "CheckoutInitiated"), e.locale());
             return json{
                 {"merchant.siteclick", context},
                 {"merchant.checkout.init", context},
                 {"merchant.checkout.service", E::merge(context, {{"merchant.checkout.service.status", T("Failure")},
                                                                  {"merchant.checkout.service.error", "limit"}})}};
         }},
        {"forgotPassword", [](auto& m) { return m.forgotPassword(); },
         [](const E& e) {
             return json{
                 {"merchant.siteclick", E::merge(E::action("AuthorizeCheckout", "ForgotPassword"), e.locale())}};
         }},
        {"siteClickRoutingAction", [](auto& m) { return m.siteClickRoutingAction("Banner"); },
         [](const E& e) {
             // Only the type is translated. "Banner" comes from the caller and has to arrive
             // unchanged.
             return json{
                 {"merchant.siteclick",
                  E::merge({{"merchant.action.type", T("Routing")}, {"merchant.action.name", "Banner"}}, e.global())}};
         }},
        {"siteClickWalletSelectedAction", [](auto& m) { return m.siteClickWalletSelectedAction(); },
         [](const E& e) {
             return json{{"merchant.siteclick", E::merge(E::action("Routing", "WalletSelected"), e.global())}};
         }},
        {"siteClickRegisterHereAction", [](auto& m) { return m.siteClickRegisterHereAction(); },
         [](const E& e) {
             return json{{"merchant.siteclick", E::merge(E::action("Routing", "RegisterHere"), e.global())}};
         }},
        {"siteClickSignInHereAction", [](auto& m) { return m.siteClickSignInHereAction(); },
         [](const E& e) {
             return json{{"merchant.siteclick", E::merge(E::action("Routing", "SignInHere"), e.global())}};
         }},
        {"siteClickSignInAction", [](auto& m) { return m.siteClickSignInAction("Help"); },
         [](const E& e) {
             // Here too the name is the caller's: "Help" is expected without the marker.
             return json{
                 {"merchant.siteclick",
                  E::merge({{"merchant.action.type", T("SignIn")}, {"merchant.action.name", "Help"}}, e.global())}};
         }},
        {"siteClickChangeNumberAction", [](auto& m) { return m.siteClickChangeNumberAction(); },
         [](const E& e) {
             return json{{"merchant.siteclick", E::merge(E::action("SignIn", "ChangeNumber"), e.global())}};
         }},
        {"siteClickForgotPasswordAction", [](auto& m) { return m.siteClickForgotPasswordAction(); },
         [](const E& e) {
             return json{{"merchant.siteclick", E::merge(E::action("SignIn", "ForgotPassword"), e.global())}};
         }},
        {"registrationInitiatedAction failure", [](auto& m) { return m.registrationInitiatedAction(false, "taken"); },
         [](const E& e) {
             json context = E::merge(E::action("Routing", "RegistrationInitiated"), e.global());
             // The service event starts from global() and not from the click context, so it must
             // carry no action type or name. That sets it apart from checkoutInitiated, whose
             // service event repeats them.
             return json{{"merchant.siteclick", context},
                         {"merchant.reg.init", context},
                         {"merchant.walletregister.service",
                          E::merge(e.global(), {{"merchant.walletregister.service.status", T("Failure")},
                                                {"merchant.walletregister.service.error", "taken"}})}};
         }},
        {"loginSubmitAction success keeps the reason", [](auto& m) { return m.loginSubmitAction(true, "note"); },
         [](const E& e) {
             json context = E::merge(E::action("SignIn", "LoginSubmit"), e.global());
             // The flag decides the status only. A reason given with a success is still written,
             // so "note" stands next to "Success~".
             return json{
                 {"merchant.siteclick", context},
                 {"merchant.login.init", context},
                 {"merchant.signin.service", E::merge(e.global(), {{"merchant.signin.service.status", T("Success")},
                                                                   {"merchant.signin.service.error", "note"}})}};
         }},
        {"siteClickCardCaptureAction", [](auto& m) { return m.siteClickCardCaptureAction(); },
         [](const E& e) {
             return json{{"merchant.siteclick", E::merge(E::action("Register", "CardCapture"), e.global())}};
         }},
        {"addCardAction failure without reason", [](auto& m) { return m.addCardAction(false, std::nullopt); },
         [](const E& e) {
             json context = E::merge(E::action("Register", "SubmitAddCard"), e.global());
             // A failure without a reason gives a status and no error key. An empty or null error
             // value would fail the comparison.
             return json{{"merchant.siteclick", context},
                         {"merchant.addcard", context},
                         {"merchant.featuredwallets.service",
                          E::merge(e.global(), {{"merchant.featuredwallets.service.status", T("Failure")}})}};
         }},
        {"verifyCardAction success", [](auto& m) { return m.verifyCardAction(true, "fine"); },
         [](const E& e) {
             json context = E::merge(E::action("Register", "SubmitVerifyCard"), e.global());
             // Uses the same three event names as addCardAction, so only the action name tells the
             // two apart. The reason "fine" is kept despite the success.
             return json{{"merchant.siteclick", context},
                         {"merchant.addcard", context},
                         {"merchant.featuredwallets.service",
                          E::merge(e.global(), {{"merchant.featuredwallets.service.status", T("Success")},
                                                {"merchant.featuredwallets.service.error", "fine"}})}};
         }},
        {"registrationCompleteAction failure", [](auto& m) { return m.registrationCompleteAction(false, "no card"); },
         [](const E& e) {
             // Kept apart from the click context because the service event is built from it too,
             // and that one must not have the payment method key added next.
             json base = E::merge(E::action("Register", "RegistrationComplete"), e.locale(), e.registration());
             json context = E::merge(base, {{"payment.Method", "RPD"}});
             return json{{"merchant.siteclick", context},
                         {"merchant.reg.comp", context},
                         {"merchant.walletlookup.service",
                          E::merge(base, {{"wallet.PaymentMethodInitiated.status", T("Failure")},
                                          {"wallet.PaymentMethodInitiated.error", "no card"}})}};
         }},
        {"siteClickAddPaymentMethodAction", [](auto& m) { return m.siteClickAddPaymentMethodAction(); },
         [](const E& e) {
             // The same word serves as type and name, so both values are "AddPaymentMethod~".
             return json{{"merchant.siteclick",
                          E::merge(E::action("AddPaymentMethod", "AddPaymentMethod"), e.locale(), e.registration())}};
         }},
        {"addPaymentMethodCompleteAction success", [](auto& m) { return m.addPaymentMethodCompleteAction(true, "x"); },
         [](const E& e) {
             json base = E::merge(E::action("AddPaymentMethod", "AddPaymentMethod"), e.locale(), e.registration());
             // Both added values are JSON booleans, so the text "true" would not match. The
             // express value follows the setting: true for "configured en_US" and false for the
             // other two, including the run with no configuration. The reason "x" must not appear,
             // since this is a success.
             return json{{"merchant.siteclick", E::merge(base, {{"mechant.expressEnabled", e.setting.express},
                                                                {"completed.paymentFlow", true}})},
                         {"wallet.PaymentMethodInitiated",
                          E::merge(base, {{"wallet.PaymentMethodInitiated.status", T("Success")}})}};
         }},
    };
    return table;
}

// The rewritten bundle is installed once for the whole suite, as it is costly to copy and the same
// for each test. The configuration changes from test to test and is removed in TearDown().
class OmnitureBuilderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Owned through a raw static pointer, so the directory lasts from the first test to the
        // last and is released at a known point in TearDownTestSuite().
        bundleDir_ = new testsupport::TempDirectory();
        const auto root = bundleDir_->path() / "TRQMerchant.bundle";
        // Works on a copy, so rewriting one table leaves the real resource bundle untouched and
        // its other files still available.
        std::filesystem::copy(testsupport::resourceBundlePath(), root, std::filesystem::copy_options::recursive);
        json table = json::object();
        for (const auto& word : kTranslatedWords) {
            table[word] = T(word);
        }
        // Replaces the copied table with a JSON object such as {"Landing": "Landing~"}. The stream
        // is a temporary that closes at the end of this statement, so the text is on disk before
        // the bundle is opened on the next line.
        std::ofstream(root / "TRQAnalytics.strings", std::ios::trunc) << table.dump();
        platform::Bundle::setLibraryBundle(platform::Bundle::atPath(root));
    }
    static void TearDownTestSuite() {
        // The library lets go of the bundle before the directory object behind it is destroyed.
        platform::Bundle::setLibraryBundle(nullptr);
        delete bundleDir_;
        bundleDir_ = nullptr;
    }
    // The SDK context is a singleton, so a configuration left here would carry over into whatever
    // test runs next.
    void TearDown() override { TRQMerchantSDKContext::context().setConfiguration(nullptr); }

    // Sets the shared context to match a setting. It replaces the configuration outright and can
    // be called repeatedly within one test.
    static void apply(const Setting& setting) {
        if (!setting.hasConfiguration) {
            TRQMerchantSDKContext::context().setConfiguration(nullptr);
            return;
        }
        // A new object each time, so a locale or express flag from the previous setting cannot
        // linger.
        auto configuration = std::make_shared<TRQConfiguration>();
        configuration->setMerchantName("Corner Shop");
        configuration->setExpressCheckoutEnabled(setting.express);
        // Without a locale the setter is not called at all, leaving the configuration in its
        // initial state.
        if (setting.locale) {
            configuration->setLocale(platform::Locale(*setting.locale));
        }
        TRQMerchantSDKContext::context().setConfiguration(configuration);
    }

    // Static because the suite-level set-up and tear-down run without a fixture object.
    static testsupport::TempDirectory* bundleDir_;
};

testsupport::TempDirectory* OmnitureBuilderTest::bundleDir_ = nullptr;

TEST_F(OmnitureBuilderTest, EveryBuilderAnswersItsEvent) {
    // The three settings separate the sources of optional keys: a configuration with a locale, one
    // without, and none. The second still expects the merchant name, and the third does not.
    const Setting settings[] = {
        {"configured en_US", true, "en_US", true},
        {"configured without locale", true, std::nullopt, false},
        {"no configuration", false, std::nullopt, false},
    };
    auto& manager = TRQOmnitureManager::sharedManager();
    for (const auto& setting : settings) {
        apply(setting);
        for (const auto& row : rows()) {
            // Names the combination in any failure below, for example "configured en_US /
            // getPageViews".
            SCOPED_TRACE(std::string(setting.label) + " / " + row.builder);
            json event = row.build(manager);
            // Has to come before the comparison, because the expected side holds the placeholder
            // and not a real time.
            normaliseDates(event);
            // Comparing whole objects also catches keys that should not be there. A mismatch
            // prints the indented event and the loop goes on, so one run shows all failing rows.
            EXPECT_EQ(event, row.expected(Expect{setting})) << event.dump(2);
        }
    }
}

TEST_F(OmnitureBuilderTest, ALocaleWithoutRegionLeavesOnlyTheCountryOut) {
    // "fr" has a language part but no region, so the two locale keys must be handled separately:
    // the language is written and the country is left out.
    apply({"language only", true, "fr", false});
    const auto event = TRQOmnitureManager::sharedManager().sdkInitializationState();
    // at() throws if the event is missing, so the test cannot pass on an empty result.
    const auto& context = event.at("merchant.pageview");
    EXPECT_FALSE(context.contains("merchant.country"));
    EXPECT_EQ(context.at("merchant.language"), "fr");
}

// Calls the shared service helper directly. The given name becomes the key prefix, so "svc" yields
// "svc.status" and "svc.error", and the result is a bare context, not an event keyed by name.
TEST_F(OmnitureBuilderTest, RemoteServiceContextWritesTheReasonWhateverTheFlag) {
    const Setting setting{"configured en_US", true, "en_US", true};
    apply(setting);
    const auto& manager = TRQOmnitureManager::sharedManager();
    EXPECT_EQ(manager.remoteServiceAction("svc", true, "why"),
              Expect::merge(Expect{setting}.global(), {{"svc.status", T("Success")}, {"svc.error", "why"}}));
    // Without a reason the failure has its status alone, which shows that the presence of the
    // reason, and not the flag, decides about the error key.
    EXPECT_EQ(manager.remoteServiceAction("svc", false, std::nullopt),
              Expect::merge(Expect{setting}.global(), {{"svc.status", T("Failure")}}));
}

}  // namespace
