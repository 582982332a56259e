/*
 * Runs the SDK start-up through the facade against the fixture's content server and recorded
 * service calls, and checks what callers, the shared context and the sandbox folder end up with. A
 * run reports state 1 and then 2 for success or 3 for failure, while a start refused because
 * another is running reports 3 alone. Reports arrive on the main queue, so the tests wait on a
 * recorder before they read results. The request log and the service-call log carry over between
 * runs within a test, which is why tests clear the one and count the other by difference.
 */
#include "TRQMerchant/Initialization/TRQMerchantInitializer.h"

#include <algorithm>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "TRQMerchant/Initialization/TRQConfiguration.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDCountry.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQConstants.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "TRQMerchant/TRQMerchant.h"
#include "TRVCore/ServiceInfrastructure/Managers/TRVFileManager.h"
#include "TRVCore/SupportingComponents/Utility/TRVUtils.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/Sandbox.h"
#include "platform/net/Reachability.h"
#include "tests/TRQMerchant/Initialization/StartupFixture.h"
#include "tests/support/RunLoopHelpers.h"

namespace {

using trqtest::crashCaptureOn;
using trqtest::StatusRecorder;

class TRQMerchantInitializerTest : public trqtest::StartupTest {
protected:
    // Initializes through the facade and waits for the end.
    void initialize(std::shared_ptr<TRQConfiguration> configuration, StatusRecorder& recorder) {
        TRQMerchant::initializeSDKWithConfiguration(std::move(configuration), recorder.callback());
        // A failed assertion leaves only this helper, not the test that called it, so a test that
        // depends on the end has to check the recorded states as well.
        ASSERT_TRUE(recorder.waitForEnd());
    }

    TRQMerchantSDKContext& context() { return TRQMerchantSDKContext::context(); }
};

TEST_F(TRQMerchantInitializerTest, ReportsStartedThenInitializedOnTheMainQueueAndFillsTheContext) {
    StatusRecorder recorder;
    bool captureDuringStart = false;
    auto record = recorder.callback();
    // The callback holds the flag and the recorder's function by reference, so the test has to
    // wait for the end before these locals go out of scope.
    TRQMerchant::initializeSDKWithConfiguration(
        validConfiguration(), [&](const nlohmann::json& status, std::optional<platform::Error> error) {
            // A status without the key reads as 0 and so is not taken for the start.
            if (status.value(kInitializeStateKey, 0) == 1) {
                // Crash capture is sampled inside the first callback because it is off again once
                // the run has ended, as the check after the wait shows.
                captureDuringStart = crashCaptureOn();
            }
            // Passing the report on is what lets waitForEnd() see the final state.
            record(status, std::move(error));
        });
    // State 1 is stored at once; its callback waits for the main queue.
    EXPECT_EQ(context().sdkInitializationState(), TRQSDKInitializationState::Started);
    EXPECT_TRUE(recorder.reports().empty());
    ASSERT_TRUE(recorder.waitForEnd());

    const auto reports = recorder.reports();
    // Comparing the whole list rules out repeated or extra reports as well as a wrong order.
    ASSERT_EQ(recorder.states(), (std::vector<std::int64_t>{1, 2}));
    for (const auto& report : reports) {
        EXPECT_TRUE(report.wellFormed);
        EXPECT_TRUE(report.onMain);
        EXPECT_FALSE(report.error) << report.error->localizedDescription();
    }
    EXPECT_TRUE(captureDuringStart);
    EXPECT_FALSE(crashCaptureOn());

    EXPECT_EQ(context().sdkInitializationState(), TRQSDKInitializationState::Initialized);
    ASSERT_TRUE(context().configuration());
    EXPECT_EQ(context().configuration()->merchantName(), "Merchant");
    EXPECT_TRUE(context().globalConfig());
    EXPECT_TRUE(context().settings());
    EXPECT_EQ(context().rpdSupportedCountries().size(), 3u);
    ASSERT_TRUE(context().merchantSupportedRPDCountry());
    EXPECT_EQ(context().merchantSupportedRPDCountry()->name(), "US");

    const auto documents = platform::Sandbox::documents();
    EXPECT_EQ(platform::readFile(documents / "config.json"), platform::readFile(served(kConfigPath)));
    // The schema download runs beside the configuration's and may end later.
    EXPECT_TRUE(testsupport::waitOnMain([&] {
        return platform::readFile(documents / "default-card-schema.json") == platform::readFile(served(kSchemaPath));
    }));
    // A first start sends a HEAD and then a GET for the configuration; the warm start in the next
    // test stops after the HEAD.
    EXPECT_EQ(requestsTo(kConfigPath),
              (std::vector<std::string>{std::string("HEAD ") + kConfigPath, std::string("GET ") + kConfigPath}));
    // The exact list fixes the order of the three side calls too, and shows that the legal
    // versions are asked for with the configuration's locale.
    EXPECT_EQ(services_->calls(), (std::vector<std::string>{"listener", "certificate", "legal en_US"}));
}

TEST_F(TRQMerchantInitializerTest, AWarmStartDownloadsNothingUnchangedAndClearsTheCachedCountry) {
    StatusRecorder first;
    initialize(validConfiguration(), first);
    ASSERT_EQ(first.states(), (std::vector<std::int64_t>{1, 2}));
    // The schema's download ends once its file and then the record of its
    // version are stored, after the server saw the GET.
    const auto schema = platform::URL::fileURL(platform::Sandbox::documents() / "default-card-schema.json");
    // Both conditions matter: without the version record the next start might not recognise the
    // schema as unchanged, and would then download it again.
    ASSERT_TRUE(testsupport::waitOnMain([&] {
        return platform::readFile(schema.path()) == platform::readFile(served(kSchemaPath)) &&
               platform::readFile(TRVFileManager::logFileURLWithFileName(schema));
    }));
    // Drops the first run's requests, so that the lists compared below hold only those of the warm
    // start.
    host_->server().clearRequests();
    // Plants a blank country in the shared context. Had the second start kept it, the name check
    // at the end would not find US.
    context().setMerchantSupportedRPDCountry(std::make_shared<TRQRPDCountry>());

    StatusRecorder second;
    // Called directly and not through initialize(), because the Started state has to be observed
    // before the wait lets the run finish.
    TRQMerchant::initializeSDKWithConfiguration(validConfiguration(), second.callback());
    EXPECT_EQ(context().sdkInitializationState(), TRQSDKInitializationState::Started);
    ASSERT_TRUE(second.waitForEnd());
    EXPECT_EQ(second.states(), (std::vector<std::int64_t>{1, 2}));
    // The end of the run does not wait for the schema, so its first request has to be awaited
    // before the list can be compared.
    ASSERT_TRUE(testsupport::waitOnMain([&] { return !requestsTo(kSchemaPath).empty(); }));
    // A lone HEAD means that the stored copy was found to be current; a changed file would have
    // been followed by a GET.
    EXPECT_EQ(requestsTo(kConfigPath), (std::vector<std::string>{std::string("HEAD ") + kConfigPath}));
    EXPECT_EQ(requestsTo(kSchemaPath), (std::vector<std::string>{std::string("HEAD ") + kSchemaPath}));
    // The placeholder country went with the cleared look-ups.
    ASSERT_TRUE(context().merchantSupportedRPDCountry());
    EXPECT_EQ(context().merchantSupportedRPDCountry()->name(), "US");
}

TEST_F(TRQMerchantInitializerTest, FailedRoadsReportStartedThenFailedWithTheirError) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<TRQConfiguration>(TRQMerchantInitializerTest&)> arrange;
        const char* domain;  // nullptr: any error, or none
        std::int64_t code;
        const char* textKey;  // the description's key, or nullptr
        bool configFetched;
        std::size_t prefetchCalls;
    };
    // The first four rows fail before the configuration is requested, the last two after it. Only
    // the case without a configuration makes 2 prefetch calls, because there is no locale to ask
    // the legal versions for. The broken file leaves the domain null, so its error is not pinned,
    // only the states.
    const Case cases[] = {
        {"no configuration", [](auto&) { return std::shared_ptr<TRQConfiguration>(); },
         TRQMerchantSDKInitializationErrorDomain, 10005, "sdk_err_internal_failure", false, 2},
        {"offline",
         [](auto&) {
             // Takes effect for this row alone, as the loop puts the Wi-Fi reachability back
             // before the next case is arranged.
             platform::FixedReachability::install(platform::NetworkStatus::notReachable);
             return validConfiguration();
         },
         TRQMerchantSDKInitializationErrorDomain, 10006, "trv_err_network_not_reachable", false, 3},
        {"no merchant name",
         [](auto&) {
             auto configuration = validConfiguration();
             configuration->setMerchantName(std::nullopt);
             return configuration;
         },
         TRQMerchantSDKInitializationErrorDomain, 10002, nullptr, false, 3},
        {"express without user id",
         [](auto&) {
             auto configuration = validConfiguration();
             configuration->setExpressCheckoutEnabled(true);
             return configuration;
         },
         TRQMerchantSDKInitializationErrorDomain, 10002, nullptr, false, 3},
        {"remote configuration missing",
         [](TRQMerchantInitializerTest& test) {
             // The request is still made and only its answer fails, hence configFetched is true
             // for this row.
             std::filesystem::remove(test.served(kConfigPath));
             return validConfiguration();
         },
         TRVErrorDomain, 10005, nullptr, true, 3},
        {"remote configuration broken",
         [](TRQMerchantInitializerTest& test) {
             // The text stops inside an open array, so the file arrives but cannot be parsed as
             // JSON.
             platform::writeFileAtomically(test.served(kConfigPath), "{\"globalConfig\": [");
             return validConfiguration();
         },
         nullptr, 0, nullptr, true, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a finished start-up of its own.
        platform::FixedReachability::install(platform::NetworkStatus::reachableViaWiFi);
        // The last two rows delete or overwrite a served file, so the folder is rebuilt from the
        // fixtures for each case.
        std::filesystem::remove_all(served_.path());
        std::filesystem::copy(sandbox::ContentHost::defaultFixturesFolder(), served_.path(),
                              std::filesystem::copy_options::recursive);
        // Removes a configuration left in the sandbox by an earlier run, so no case can find a
        // stored copy. If there is none, remove() just returns false.
        std::filesystem::remove(platform::Sandbox::documents() / "config.json");
        host_->server().clearRequests();
        // The service log is not cleared between cases, so only its growth is compared: with 2
        // calls logged before, the offline case expects 5.
        const auto before = services_->calls().size();

        StatusRecorder recorder;
        // The argument is evaluated before the helper's body runs, so changes to reachability or
        // served files are in place when the start-up begins.
        initialize(c.arrange(*this), recorder);
        const auto reports = recorder.reports();
        // Even a missing configuration is reported as started first. The assertion also guarantees
        // that index 1 exists for the checks below.
        ASSERT_EQ(recorder.states(), (std::vector<std::int64_t>{1, 3}));
        EXPECT_TRUE(reports[1].onMain);
        if (c.domain) {
            ASSERT_TRUE(reports[1].error);
            EXPECT_EQ(reports[1].error->domain(), c.domain);
            EXPECT_EQ(reports[1].error->code(), c.code);
        }
        // A row with a text key needs a domain as well, because only the branch above makes sure
        // that there is an error to read.
        if (c.textKey) {
            EXPECT_TRUE(knownTexts(c.textKey).contains(reports[1].error->localizedDescription()))
                << reports[1].error->localizedDescription();
        }
        EXPECT_EQ(context().sdkInitializationState(), TRQSDKInitializationState::Failed);
        // Failure has to switch crash capture off just as success does.
        EXPECT_FALSE(crashCaptureOn());
        // Invalid or offline starts must end without contacting the server for the configuration.
        EXPECT_EQ(!requestsTo(kConfigPath).empty(), c.configFetched);
        // The locale and the express prefetch start whatever the configuration work does;
        // the legal versions need a locale.
        EXPECT_EQ(services_->calls().size(), before + c.prefetchCalls);
        // The schema download can outlast the run. Left going, it could touch the files and the
        // request log that the next case resets.
        settleSchemaDownload();
    }
}

TEST_F(TRQMerchantInitializerTest, ASecondInitializeDuringStartUpIsRefusedToItsOwnCallerOnly) {
    StatusRecorder first;
    StatusRecorder second;
    TRQMerchant::initializeSDKWithConfiguration(validConfiguration(), first.callback());
    // Made before the main queue has had a chance to run, so the first start-up is certain to be
    // still in progress.
    TRQMerchant::initializeSDKWithConfiguration(validConfiguration(), second.callback());
    // The running start-up keeps its state.
    EXPECT_EQ(context().sdkInitializationState(), TRQSDKInitializationState::Started);
    ASSERT_TRUE(second.waitForEnd());
    ASSERT_TRUE(first.waitForEnd());

    const auto refused = second.reports();
    // No state 1 comes before the refusal, since this call never began a start-up of its own.
    ASSERT_EQ(second.states(), (std::vector<std::int64_t>{3}));
    ASSERT_TRUE(refused[0].error);
    EXPECT_EQ(refused[0].error->domain(), TRQMerchantSDKInitializationErrorDomain);
    EXPECT_EQ(refused[0].error->code(), 10014);
    EXPECT_TRUE(knownTexts("trq_sdk_initalization_started").contains(refused[0].error->localizedDescription()));
    EXPECT_TRUE(refused[0].onMain);

    // The first caller sees an ordinary run: the refusal adds no report to its list.
    EXPECT_EQ(first.states(), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(context().sdkInitializationState(), TRQSDKInitializationState::Initialized);
    EXPECT_FALSE(crashCaptureOn());
    // Only the running start-up fetched the configuration.
    EXPECT_EQ(requestsTo(kConfigPath).size(), 2u);
}

TEST_F(TRQMerchantInitializerTest, FlagsThatSwitchBiometricsOffRemoveTheStoredTokenOnce) {
    // Counts over the whole test, so each expected number below is a running total and not the
    // count of one run.
    const auto deletions = [this] {
        const auto calls = services_->calls();
        return std::count(calls.begin(), calls.end(), "delete token");
    };
    // A failed run applies no flags; its observer must not linger into the next start-up.
    const auto servedConfig = platform::readFile(served(kConfigPath));
    ASSERT_TRUE(servedConfig);
    platform::writeFileAtomically(served(kConfigPath), "{\"globalConfig\": [");
    StatusRecorder broken;
    // With the served flags this locale has biometrics switched off, which the successful run
    // below confirms by deleting the token.
    initialize(validConfiguration("en_AE"), broken);
    ASSERT_EQ(broken.states(), (std::vector<std::int64_t>{1, 3}));
    settleSchemaDownload();
    EXPECT_EQ(deletions(), 0);

    // Puts the intact configuration back, so the same locale now gets as far as applying its
    // flags.
    platform::writeFileAtomically(served(kConfigPath), *servedConfig);
    StatusRecorder recorder;
    initialize(validConfiguration("en_AE"), recorder);
    ASSERT_EQ(recorder.states(), (std::vector<std::int64_t>{1, 2}));
    // An observer left over from the broken run would react to the same flags and raise the total
    // to 2.
    EXPECT_EQ(deletions(), 1);

    StatusRecorder withBiometrics;
    initialize(validConfiguration("en_US"), withBiometrics);
    // The total stays at 1: a locale that keeps biometrics on must not delete the token.
    EXPECT_EQ(deletions(), 1);
}

// Only the addresses are built here; nothing is started. Both must be the test host's base address
// followed directly by the served path.
TEST_F(TRQMerchantInitializerTest, TheConfigurationComesFromTheEnvironmentsFolderOutsideProduction) {
    const auto initializer = TRQMerchantInitializer::create();
    const auto url = initializer->getEnvironmentSpecificConfigURL();
    ASSERT_TRUE(url);
    EXPECT_EQ(url->absoluteString(), host_->baseURL() + kConfigPath);
    ASSERT_TRUE(initializer->getCardBrandJsonURL());
    EXPECT_EQ(initializer->getCardBrandJsonURL()->absoluteString(), host_->baseURL() + kSchemaPath);
}

}  // namespace
