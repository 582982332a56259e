/*
 * Checks how a downloaded configuration file is validated and what it leaves behind in the SDK
 * context and the feature flags. Most tests write JSON text into the sandbox's documents folder,
 * run the validator on it and compare the report, the stored objects and the flags with values
 * planted beforehand. Planted objects are compared by pointer, which tells an untouched value from
 * a replaced or cleared one. The flags live in a shared instance even where the context belongs to
 * the test, so they are planted and reset separately. The last test fetches the configuration from
 * a local content host and validates it into the process-wide context.
 */
#include "TRQMerchant/Initialization/TRQConfigJSONValidator.h"

#include <array>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "TRQMerchant/Initialization/TRQConfiguration.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDCountry.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDFeatureFlags.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDGlobalConfig.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDSettings.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQConstants.h"
#include "TRVCore/Internationalization/TRVLocaleProvider.h"
#include "TRVCore/ServiceInfrastructure/Managers/TRVFileManager.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Sandbox.h"
#include "platform/security/Certificate.h"
#include "platform/security/ServerTrust.h"
#include "platform/security/testing/TrustAnchorsForTesting.h"
#include "sandbox/ContentHost.h"
#include "tests/TRQMerchant/TRQTextsFixture.h"
#include "tests/support/RunLoopHelpers.h"
#include "tests/support/TestPKI.h"

namespace {

using Json = nlohmann::json;
using Flags = std::array<bool, 7>;

// Takes a snapshot of the shared flags in a fixed order that the Flags literals in these tests
// rely on: biometrics, analytics, app-to-web checkout, express pairing, add card, PIN
// authentication, RPD checkout. Changing the order here silently changes the meaning of those
// literals.
Flags currentFlags() {
    const auto& f = TRQRPDFeatureFlags::sharedInstance();
    return {f.isBiometricsEnabled(),     f.isAnalyticsEnabled(), f.isAppToWebCheckoutEnabled(),
            f.isExpressPairingEnabled(), f.isAddCardEnabled(),   f.isPinAuthenticationEnabled(),
            f.isRPDCheckoutEnabled()};
}

// The flags a failed run must leave alone: an arrangement no configuration
// below produces.
constexpr Flags kSentinelFlags{false, false, false, false, true, false, false};

// What one completion callback delivered. The calls are counted rather than noted as a boolean, so
// a second report for the same run shows up as 2.
struct Report {
    int calls = 0;
    bool success = false;
    std::optional<platform::Error> error;
    std::thread::id thread;
};

// Gives each test its own context, filled with known global, settings and country objects, and
// flags set to the sentinel arrangement. A validator run can then be judged by which of these it
// replaced, cleared or left alone.
class TRQConfigJSONValidatorTest : public trqtest::TRQTextsFixture {
protected:
    // Only "addCard" is switched on, which yields kSentinelFlags: its fifth position is true and
    // the other six are false. The previous objects are members with initializers, so they already
    // exist when this body runs.
    TRQConfigJSONValidatorTest() {
        TRQRPDFeatureFlags::setConfigFlags(Json{{"addCard", true}});
        context_.setGlobalConfig(previousGlobal_);
        context_.setSettings(previousSettings_);
        context_.setRpdSupportedCountries({previousCountry_});
    }
    // The flags outlive the fixture's own context, so they go back to their defaults here;
    // otherwise the sentinel would leak into later tests.
    ~TRQConfigJSONValidatorTest() override { TRQRPDFeatureFlags::sharedInstance().setupDefaultConfiguration(); }

    // Uses the same file name each time, so a later call in the same test replaces the earlier
    // text.
    platform::URL writeConfig(const std::string& text) {
        const auto path = platform::Sandbox::documents() / "config.json";
        platform::writeFileAtomically(path, text);
        return platform::URL::fileURL(path);
    }

    // Runs the validator over `text` and answers its report, waiting for a
    // report from the main queue when none came synchronously.
    Report run(const std::string& text, std::optional<platform::Locale> locale = std::nullopt) {
        return runURL(writeConfig(text), std::move(locale));
    }

    // Runs one validation to its end and returns a copy of the report. The callback shares
    // ownership of the report, so it stays valid for as long as the validator keeps the callback.
    Report runURL(const platform::URL& url, std::optional<platform::Locale> locale = std::nullopt) {
        auto report = std::make_shared<Report>();
        TRQConfigJSONValidator validator(context_);
        validator.downloadAndParseConfigJSON(
            url,
            [report](bool success, std::optional<platform::Error> error) {
                ++report->calls;
                report->success = success;
                report->error = std::move(error);
                report->thread = std::this_thread::get_id();
            },
            std::move(locale));
        // Sampled before the main queue is drained, so it is true only if exactly one report came
        // during the call itself. A report delivered through the main queue leaves it false, even
        // though the returned copy may contain it.
        synchronous_ = report->calls == 1;
        // Lets a late or duplicate report arrive before the copy is made, so that the call count
        // covers it.
        testsupport::drainMain();
        return *report;
    }

    // The validator is constructed on this context and writes its results here, not into the
    // process-wide one.
    TRQMerchantSDKContext context_;
    // Describes the latest run only; each runURL overwrites it.
    bool synchronous_ = false;
    const std::shared_ptr<TRQRPDGlobalConfig> previousGlobal_ = std::make_shared<TRQRPDGlobalConfig>();
    const std::shared_ptr<TRQRPDSettings> previousSettings_ = std::make_shared<TRQRPDSettings>();
    const std::shared_ptr<TRQRPDCountry> previousCountry_ = std::make_shared<TRQRPDCountry>();
};

// A bare object member without enclosing braces; config() adds those. Its "biometrics" flag makes
// a successful run differ visibly from the sentinel flags.
const char* kValidGlobal =
    R"("globalConfig": {"phoneProperties": {"regex": "^[0-9]+$"}, "addressProperties": {},
                        "featureFlagsState": {"biometrics": true}})";
const char* kValidSettings = R"("settings": {"defaults": {}, "locales": []})";

// Joins member fragments into one JSON object and leaves out the empty ones. A comma is added only
// when something already follows the opening brace: with an empty global part the size is still 1,
// so the result is "{" + settings + "}" with no stray comma.
std::string config(const std::string& global, const std::string& settings, const std::string& countries = "") {
    std::string text = "{" + global;
    if (!settings.empty()) {
        text += (text.size() > 1 ? "," : "") + settings;
    }
    if (!countries.empty()) {
        text += (text.size() > 1 ? "," : "") + countries;
    }
    return text + "}";
}

// The expected state of a context slot after a run: Previous is the very object the fixture
// planted, None is a null pointer, and New is anything else.
enum class Stored { Previous, New, None };

// Pins down how far a failing run gets. The rows show the order: the global configuration is
// stored before its fields are checked, settings follow once it passes, then the countries, and
// the flags change only on success. With an empty regex, for example, the global object is New
// while settings and countries are still the previous ones; with bad "defaults" the settings are
// New too, and only the countries are untouched.
TEST_F(TRQConfigJSONValidatorTest, FailureTable) {
    struct Case {
        const char* name;
        std::string text;
        bool success;
        // "-" for a failure without an error object, "" for success.
        const char* field;
        Stored global;
        Stored settings;
        // Counts what is stored, not what the file lists: for an object, the number 5 and another
        // object, the run fails at the second entry and keeps 1.
        int countries;  // -1: the previous list
    };
    const std::string G = kValidGlobal;
    const std::string S = kValidSettings;
    const Case cases[] = {
        {"valid", config(G, S), true, "", Stored::New, Stored::New, 0},
        {"no globalConfig", config("", S), false, "-", Stored::None, Stored::Previous, -1},
        {"globalConfig an array", config(R"("globalConfig": [1])", S), false, "-", Stored::None, Stored::Previous, -1},
        {"globalConfig null", config(R"("globalConfig": null)", S), false, "-", Stored::None, Stored::Previous, -1},
        {"empty regex", config(R"("globalConfig": {"phoneProperties": {"regex": ""}, "addressProperties": {}})", S),
         false, "regex", Stored::New, Stored::Previous, -1},
        {"blank regex", config(R"("globalConfig": {"phoneProperties": {"regex": " \n "}, "addressProperties": {}})", S),
         false, "regex", Stored::New, Stored::Previous, -1},
        {"numeric regex", config(R"("globalConfig": {"phoneProperties": {"regex": 5}, "addressProperties": {}})", S),
         false, "regex", Stored::New, Stored::Previous, -1},
        {"no phoneProperties", config(R"("globalConfig": {"addressProperties": {}})", S), false, "regex", Stored::New,
         Stored::Previous, -1},
        {"phoneProperties an array",
         config(R"("globalConfig": {"phoneProperties": [{"regex": "x"}], "addressProperties": {}})", S), false, "regex",
         Stored::New, Stored::Previous, -1},
        {"allowLeadingZero a string at the global level",
         config(R"("globalConfig": {"phoneProperties": {"regex": "x"}, "allowLeadingZero": "no",
                                    "addressProperties": {}})",
                S),
         false, "allowLeadingZero", Stored::New, Stored::Previous, -1},
        {"allowLeadingZero a string inside phoneProperties is not checked",
         config(R"("globalConfig": {"phoneProperties": {"regex": "x", "allowLeadingZero": "no"},
                                    "addressProperties": {}})",
                S),
         true, "", Stored::New, Stored::New, 0},
        {"allowLeadingZero a boolean, a number or null",
         config(R"("globalConfig": {"phoneProperties": {"regex": "x"}, "allowLeadingZero": 0,
                                    "addressProperties": {"isPostalCodeRequired": "yes"}})",
                S),
         true, "", Stored::New, Stored::New, 0},
        {"no addressProperties", config(R"("globalConfig": {"phoneProperties": {"regex": "x"}})", S), false, "-",
         Stored::New, Stored::Previous, -1},
        {"addressProperties a string",
         config(R"("globalConfig": {"phoneProperties": {"regex": "x"}, "addressProperties": "none"})", S), false, "-",
         Stored::New, Stored::Previous, -1},
        {"no settings", config(G, ""), false, "-", Stored::New, Stored::None, -1},
        {"settings an array", config(G, R"("settings": [])"), false, "-", Stored::New, Stored::None, -1},
        {"no defaults", config(G, R"("settings": {"locales": []})"), false, "defaults", Stored::New, Stored::New, -1},
        {"defaults an array", config(G, R"("settings": {"defaults": [], "locales": []})"), false, "defaults",
         Stored::New, Stored::New, -1},
        {"locales an object", config(G, R"("settings": {"defaults": {}, "locales": {}})"), false, "locales",
         Stored::New, Stored::New, -1},
        {"locales null", config(G, R"("settings": {"defaults": {}, "locales": null})"), false, "locales", Stored::New,
         Stored::New, -1},
        {"a country that is not an object", config(G, S, R"("countries": [{"name": "US"}, 5, {"name": "AE"}])"), false,
         "-", Stored::New, Stored::New, 1},
        {"countries an object", config(G, S, R"("countries": {"name": "US"})"), false, "-", Stored::New, Stored::New,
         0},
        {"countries null", config(G, S, R"("countries": null)"), true, "", Stored::New, Stored::New, 0},
        {"two countries", config(G, S, R"("countries": [{"name": "US"}, {"name": "US"}])"), true, "", Stored::New,
         Stored::New, 2},
    };
    // The rows share one context and one set of flags, so both are planted again for each row.
    // Without that, a New or null slot left by one row would be taken for the result of the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRQRPDFeatureFlags::setConfigFlags(Json{{"addCard", true}});
        context_.setGlobalConfig(previousGlobal_);
        context_.setSettings(previousSettings_);
        context_.setRpdSupportedCountries({previousCountry_});

        const Report report = run(c.text);
        EXPECT_EQ(report.calls, 1);
        EXPECT_TRUE(synchronous_);
        EXPECT_EQ(report.success, c.success);
        // Both markers expect no error object; whether the run succeeded was already compared
        // above, so a failure without an error is still told from a success.
        if (std::string(c.field).empty() || std::string(c.field) == "-") {
            EXPECT_FALSE(report.error.has_value());
        } else {
            // A failed ASSERT leaves the whole test, not just this row, which keeps the
            // dereferences below from touching an empty optional.
            ASSERT_TRUE(report.error.has_value());
            EXPECT_EQ(report.error->domain(), TRQMerchantSDKTransactionErrorDomain);
            EXPECT_EQ(report.error->code(), 10000);
            // The field name is embedded in the text, so a bad regex reads "missing(regex), nil".
            // A blank or wrongly typed value gives the same text as an absent one.
            EXPECT_EQ(report.error->localizedDescription(), "missing(" + std::string(c.field) + "), nil");
        }

        const auto global = context_.globalConfig();
        // Two yes-or-no comparisons cover the three states: Previous gives true and false, None
        // gives false and true, and New gives false for both.
        EXPECT_EQ(global == previousGlobal_, c.global == Stored::Previous);
        EXPECT_EQ(global == nullptr, c.global == Stored::None);
        const auto settings = context_.settings();
        EXPECT_EQ(settings == previousSettings_, c.settings == Stored::Previous);
        EXPECT_EQ(settings == nullptr, c.settings == Stored::None);
        const auto countries = context_.rpdSupportedCountries();
        // For -1 the size alone would not do, because a new list with one country also has size 1;
        // the pointer shows that it is the planted entry.
        if (c.countries < 0) {
            ASSERT_EQ(countries.size(), 1u);
            EXPECT_EQ(countries[0], previousCountry_);
        } else {
            EXPECT_EQ(countries.size(), static_cast<std::size_t>(c.countries));
        }
        // A success has to move the flags away from the sentinel, and a failure has to leave them
        // exactly there, even when the global configuration was already stored.
        if (c.success) {
            EXPECT_NE(currentFlags(), kSentinelFlags);
        } else {
            EXPECT_EQ(currentFlags(), kSentinelFlags);
        }
    }
}

// Covers files that never become a JSON object. Unlike the failures in the table above, these are
// not reported during the call, and they leave the context and the flags as planted, so the rows
// need no reset in between.
TEST_F(TRQConfigJSONValidatorTest, UnreadableFilesAreReportedFromTheMainQueueAndChangeNothing) {
    struct Case {
        const char* name;
        std::optional<std::string> text;
        std::int64_t code;
    };
    // Truncated text and well-formed JSON with an array at the top share one code; a file that
    // cannot be read has its own.
    for (const Case& c : {Case{"not JSON", std::string("{\"globalConfig\": "), kTRQConfigFileNotJSON},
                          Case{"an array", std::string("[{}]"), kTRQConfigFileNotJSON},
                          Case{"missing", std::nullopt, kTRQConfigFileUnreadable}}) {
        SCOPED_TRACE(c.name);
        auto report = std::make_shared<Report>();
        TRQConfigJSONValidator validator(context_);
        // The absent file has a name of its own, because config.json still exists from the rows
        // before it.
        const auto url =
            c.text ? writeConfig(*c.text) : platform::URL::fileURL(platform::Sandbox::documents() / "absent.json");
        validator.downloadAndParseConfigJSON(url, [report](bool success, std::optional<platform::Error> error) {
            ++report->calls;
            report->success = success;
            report->error = std::move(error);
        });
        // Nothing may arrive before the main queue runs; a callback made inside the call would
        // already count 1 here.
        EXPECT_EQ(report->calls, 0);
        ASSERT_TRUE(testsupport::waitOnMain([&] { return report->calls > 0; }));
        // The wait ends at the first report, so the queue is drained once more to let a duplicate
        // show up in the count below.
        testsupport::drainMain();
        EXPECT_EQ(report->calls, 1);
        EXPECT_FALSE(report->success);
        ASSERT_TRUE(report->error.has_value());
        EXPECT_EQ(report->error->domain(), kTRQConfigFileErrorDomain);
        EXPECT_EQ(report->error->code(), c.code);
        EXPECT_EQ(context_.globalConfig(), previousGlobal_);
        EXPECT_EQ(context_.settings(), previousSettings_);
        EXPECT_EQ(context_.rpdSupportedCountries().size(), 1u);
        EXPECT_EQ(currentFlags(), kSentinelFlags);
    }
}

// The required outline is intact here: a usable regex, an address object, a defaults object, a
// locales array and countries that are objects. Wrong types below that level, even a number as a
// country's name or as a locale entry, do not fail the run, and both countries are stored.
TEST_F(TRQConfigJSONValidatorTest, WrongShapesInsideRecordsAreTolerated) {
    const std::string text = R"({
        "globalConfig": {"phoneProperties": {"regex": "x", "allowLeadingZero": "no"},
                         "addressProperties": {"isPostalCodeRequired": [], "postalCodeRegex": 5},
                         "nationalIDProperties": [1], "expressPairingToggleState": "true",
                         "featureFlagsState": "on"},
        "settings": {"defaults": {"rememberWallet": "x"}, "locales": [1, "a", {"locale": 5}, null],
                     "isInitializePairingRequired": "no"},
        "countries": [{"name": 5, "supportedLocales": "en_US", "marketProperty": [],
                       "phoneProperties": [], "addressProperties": 7, "nationalIDProperties": "x",
                       "expressPairingToggleState": {}, "availableWallets": {"walletId": 101},
                       "countryCapabilities": "WALLET_SELECTOR", "featureFlagsState": null},
                      {"name": null, "availableWallets": [5, {"walletId": "101", "environments": [1],
                                                            "passwordPolicy": "strict"}]}]
    })";
    const Report report = run(text);
    EXPECT_EQ(report.calls, 1);
    EXPECT_TRUE(report.success);
    EXPECT_FALSE(report.error.has_value());
    EXPECT_NE(context_.globalConfig(), nullptr);
    EXPECT_NE(context_.settings(), nullptr);
    EXPECT_EQ(context_.rpdSupportedCountries().size(), 2u);
    // A global flag set that is not an object is no set: everything is off.
    EXPECT_EQ(currentFlags(), (Flags{false, false, false, false, false, false, false}));
}

// Country flags overlay the global ones, so the two countries give different results. Global has
// biometrics and express pairing on; US adds PIN authentication, which makes three flags, while AE
// turns biometrics off, which leaves express pairing alone.
const char* kFlagsConfig = R"({
    "globalConfig": {"phoneProperties": {"regex": "x"}, "addressProperties": {},
                     "featureFlagsState": {"biometrics": true, "expressPairing": true}},
    "settings": {"defaults": {}, "locales": []},
    "countries": [{"name": "US", "featureFlagsState": {"pinAuthentication": true}},
                  {"name": "AE", "featureFlagsState": {"biometrics": false}}]
})";

// Establishes which locale picks the country whose flags are overlaid: the one passed by the
// caller first, then the merchant configuration's, then the locale provider's.
TEST_F(TRQConfigJSONValidatorTest, FlagsFollowTheLocaleAskedFor) {
    // The merchant asked for ar_AE; the locale provider meanwhile fell back to
    // en-US (its manifest lacked the locale). The flags are AE's.
    auto configuration = std::make_shared<TRQConfiguration>();
    configuration->setLocale(platform::Locale("ar_AE"));
    context_.setConfiguration(configuration);
    // The test proves something only if the two sources disagree, so it stops here unless the
    // provider says US while the configuration says AE.
    ASSERT_EQ(context_.localeProvider()->selectedLocale().countryCode(), "US");

    EXPECT_TRUE(run(kFlagsConfig).success);
    EXPECT_EQ(currentFlags(), (Flags{false, false, false, true, false, false, false}));

    // A locale given by the caller wins over the configuration's.
    EXPECT_TRUE(run(kFlagsConfig, platform::Locale("en_US")).success);
    EXPECT_EQ(currentFlags(), (Flags{true, false, false, true, false, true, false}));

    // Without a merchant configuration, the provider's selected locale.
    context_.setConfiguration(nullptr);
    // The previous run already left the US flags in place. Clearing them first makes the next
    // comparison show that this run set them again.
    TRQRPDFeatureFlags::setConfigFlags(Json::object());
    EXPECT_TRUE(run(kFlagsConfig).success);
    EXPECT_EQ(currentFlags(), (Flags{true, false, false, true, false, true, false}));
}

// Calls the country check directly. It is stricter than what a configuration run demands: the
// table above succeeds with countries that have nothing but a name, whereas here a country without
// phone properties is rejected.
TEST_F(TRQConfigJSONValidatorTest, CountryChecksNameTheFirstBadField) {
    // The sign-in address sits under the environment's name, so the check depends on the current
    // environment as well as on the wallet.
    const Json wallet = {
        {"tenantId", "t"}, {"walletId", 101}, {"environments", {{"sandbox", {{"signInUrl", "https://w/s"}}}}}};
    const Json valid = {{"name", "US"},
                        {"supportedLocales", {"en_US"}},
                        {"phoneProperties", {{"countryCode", "+1"}}},
                        {"marketProperty", "US"},
                        {"availableWallets", {wallet}}};
    struct Case {
        const char* name;
        Json country;
        bool valid;
        const char* field;  // "-" without an error object
    };
    // Copies the valid country and replaces one field, so each case has a single defect. A null
    // value is stored as null; the key stays in the object.
    auto with = [&](const char* key, Json value) {
        Json country = valid;
        country[key] = std::move(value);
        return country;
    };
    // Does the same one level down, but here null removes the key from the wallet, so these cases
    // test real absence.
    auto walletWith = [&](const char* key, Json value) {
        Json w = wallet;
        if (value.is_null()) {
            w.erase(key);
        } else {
            w[key] = std::move(value);
        }
        // Json::array spells out the one-element list, since braces around a single JSON value can
        // be taken for a plain copy.
        return with("availableWallets", Json::array({w}));
    };
    // A wrong type is named like a missing field, as the market given as the number 3 shows. A
    // blank locale and null phone properties fail without an error object, and null wallets are
    // accepted.
    const Case cases[] = {
        {"valid", valid, true, ""},
        {"blank name", with("name", " "), false, "name"},
        {"blank locale", with("supportedLocales", {"en_US", ""}), false, "-"},
        {"no phoneProperties", with("phoneProperties", nullptr), false, "-"},
        {"no country code", with("phoneProperties", Json::object()), false, "countryCode"},
        {"no market", with("marketProperty", 3), false, "marketProperty"},
        {"no tenant", walletWith("tenantId", nullptr), false, "tenantId"},
        {"no wallet id", walletWith("walletId", nullptr), false, "walletId"},
        {"no sign-in address for this environment",
         walletWith("environments", Json{{"production", {{"signInUrl", "https://w/s"}}}}), false, "signInUrl"},
        {"no wallets", with("availableWallets", nullptr), true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop so that each case starts without an error; one left from an
        // earlier case would break the check for none.
        std::optional<platform::Error> error;
        EXPECT_EQ(TRQConfigJSONValidator::isValidCountryJSON(c.country, &error), c.valid);
        if (c.valid || std::string(c.field) == "-") {
            EXPECT_FALSE(error.has_value());
        } else {
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(error->localizedDescription(), "missing(" + std::string(c.field) + "), nil");
        }
    }
}

// The start-up path: the remote configuration fetched from the sandbox
// content host with the conditional download, validated on the download's
// report thread into the process-wide context.
class TRQConfigJSONValidatorContentHostTest : public trqtest::TRQTextsFixture {
protected:
    // The content host presents a certificate from the test authority, so its root is added to the
    // system anchors before a test makes a connection.
    TRQConfigJSONValidatorContentHostTest() {
        platform::TrustAnchorsForTesting::setAdditionalSystemAnchors(
            {platform::Certificate::fromDER(testsupport::testPKI().rootCA().der)});
    }
    // This test writes into the process-wide context, so each part it filled is emptied again. The
    // cached lookups are cleared after the configuration and countries, so no answer worked out
    // from them carries over to a later test.
    ~TRQConfigJSONValidatorContentHostTest() override {
        platform::TrustAnchorsForTesting::setAdditionalSystemAnchors({});
        auto& context = TRQMerchantSDKContext::context();
        context.setConfiguration(nullptr);
        context.setGlobalConfig(nullptr);
        context.setSettings(nullptr);
        context.setRpdSupportedCountries({});
        context.clearCachedLookups();
        TRQRPDFeatureFlags::sharedInstance().setupDefaultConfiguration();
    }

    sandbox::ContentHost server_{testsupport::testPKI().serverCredentials(),
                                 sandbox::ContentHost::defaultFixturesFolder()};
};

// Follows the whole chain: download to the documents folder, validation from the download's
// completion, then the lookups that the context answers from the stored result.
TEST_F(TRQConfigJSONValidatorContentHostTest, TheSandboxConfigurationValidatesIntoTheContext) {
    auto& context = TRQMerchantSDKContext::context();
    auto configuration = std::make_shared<TRQConfiguration>();
    configuration->setLocale(platform::Locale("en_US"));
    configuration->setMerchantName("Shop");
    context.setConfiguration(configuration);

    // The callbacks may run on another thread, so the two results are written under this mutex.
    // They are captured by reference, which is why the test blocks below until one of them is set.
    std::mutex mutex;
    std::condition_variable done;
    std::optional<Report> report;
    std::optional<platform::Error> downloadError;
    // Built without a context argument; the results are read from the process-wide context below.
    TRQConfigJSONValidator validator;
    const auto target = TRVFileManager::documentsDirectoryURLPath().appendingPathComponent("config.json");
    const auto remote = platform::URL::fromString(server_.baseURL() +
                                                  "/fendrel-switch/mobilecheckout/ios/1.0.0/environments_config.json");
    // Validation starts inside the success callback, because the target file is there to read only
    // once the download has completed. The callback's boolean is ignored, so the file is validated
    // whichever value it has.
    TRVFileManager::fileWithURL(
        remote, target, std::nullopt,
        [&](bool) {
            validator.downloadAndParseConfigJSON(target, [&](bool success, std::optional<platform::Error> error) {
                std::lock_guard lock(mutex);
                report = Report{1, success, std::move(error), std::this_thread::get_id()};
                done.notify_all();
            });
        },
        [&](const platform::Error& error) {
            // A failed download wakes the same wait, so the test reports the error at once instead
            // of running into the ten-second limit.
            std::lock_guard lock(mutex);
            downloadError = error;
            done.notify_all();
        });
    {
        std::unique_lock lock(mutex);
        // The predicate is checked before sleeping as well as after each wake-up, so a result that
        // arrived before this line is not missed.
        ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(10), [&] { return report || downloadError; }));
    }
    // The message is evaluated only when the assertion fails, that is, when an error is present to
    // be dereferenced.
    ASSERT_FALSE(downloadError.has_value()) << downloadError->localizedDescription();
    EXPECT_TRUE(report->success);
    EXPECT_FALSE(report->error.has_value());

    const auto global = context.globalConfig();
    ASSERT_NE(global, nullptr);
    ASSERT_NE(global->phoneProperties, nullptr);
    EXPECT_EQ(global->phoneProperties->regex, "^[0-9]{7,15}$");
    const auto settings = context.settings();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->globalSettingsLocales.size(), 2u);

    const auto countries = context.rpdSupportedCountries();
    ASSERT_EQ(countries.size(), 3u);
    EXPECT_EQ(countries[0]->name(), "US");
    EXPECT_EQ(countries[1]->name(), "AE");
    EXPECT_EQ(countries[2]->name(), "GB");
    // AE leaves its phone pattern to the global one and has no wallet address
    // for the sandbox environment.
    ASSERT_NE(countries[1]->phoneProperties(), nullptr);
    // The same pattern as the global one above, seen through the country object: the fallback is
    // already resolved when the country is asked.
    EXPECT_EQ(countries[1]->phoneProperties()->regex(), "^[0-9]{7,15}$");
    ASSERT_EQ(countries[1]->availableWallets().size(), 1u);
    // A missing address for this environment does not drop the wallet or fail the run; the wallet
    // is kept and simply answers with no address.
    EXPECT_FALSE(countries[1]->availableWallets()[0]->signInURL().has_value());

    EXPECT_TRUE(context.isMerchantLocaleRPDSupported());
    EXPECT_TRUE(context.isWalletSelectorMarket());
    // Compares pointers: for en_US the lookup has to return the stored US entry itself, not an
    // equal copy.
    EXPECT_EQ(context.merchantSupportedRPDCountry(), countries[0]);
    const auto wallet = context.fendrelAvailableWallet();
    ASSERT_NE(wallet, nullptr);
    EXPECT_EQ(wallet->walletId(), "101");
    EXPECT_EQ(wallet->signInURL(), "https://wallet.fendrel.test/wallet/signin");

    // US overlays PIN authentication; "addCard" is in neither set.
    EXPECT_EQ(currentFlags(), (Flags{true, true, true, true, false, true, true}));
}

}  // namespace
