/*
 * Runs the shared legal content manager against a fake service: the two version look-ups with
 * their cache, the version comparison, the address look-up with its fallback, and the terms
 * update. The manager is a singleton, so the fixture puts a fake coordinator in and empties the
 * cache before a test, and undoes both afterwards. A test scripts answers on the fake, calls the
 * manager, waits, then compares the result with the requests the fake recorded and the cached
 * values. Fetch and update callbacks need the main queue to be driven, while the address reply
 * comes on another thread, so whatever callbacks store is guarded by a mutex.
 */
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentManager.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentRequest.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentResponse.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentURLRequest.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentURLResponse.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDUpdateTnCRequest.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDUpdateTnCResponse.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDAvailableWallet.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQConstants.h"
#include "platform/foundation/RunLoop.h"
#include "tests/TRQMerchant/RPD/RPDService/FakeRPDServices.h"
#include "tests/TRQMerchant/TRQTextsFixture.h"
#include "tests/support/RunLoopHelpers.h"

namespace {

using nlohmann::json;
using Manager = TRQRPDLegalContentManager;
using trqtest::FakeRPDServices;

constexpr char kSomethingWrong[] = "Something went wrong here";

// What the fetch completions received, and where.
class FetchRecorder {
public:
    // The defaults describe a failure away from the main thread, so an outcome that was never
    // filled in cannot pass for a success.
    struct Outcome {
        bool success = false;
        std::optional<platform::Error> error;
        bool onMain = false;
    };

    // The closure keeps a plain pointer to this recorder, so the recorder must live until the
    // completion has run. The tests call waitForOne on a local recorder before it leaves its
    // scope.
    Manager::FetchCompletion completion() {
        return [this](bool success, std::optional<platform::Error> error) {
            std::lock_guard lock(mutex_);
            // The thread has to be noted inside the callback; by the time the test reads the
            // outcome that knowledge is gone.
            outcomes_.push_back({success, std::move(error), platform::RunLoop::isMainThread()});
        };
    }
    // Hands out a copy made under the lock, so callers can go through it while a completion may
    // still be adding to the original.
    std::vector<Outcome> outcomes() const {
        std::lock_guard lock(mutex_);
        return outcomes_;
    }
    // Drives the main queue until a completion came, then a little longer
    // so that a second one would show.
    Outcome waitForOne() const {
        EXPECT_TRUE(testsupport::waitOnMain([this] { return !outcomes().empty(); }));
        // The condition is never true, so this spends the full 50 ms driving the queue. Its result
        // is ignored because running out of time is the expected end.
        testsupport::waitOnMain([] { return false; }, std::chrono::milliseconds(50));
        const auto all = outcomes();
        EXPECT_EQ(all.size(), 1u) << "the completion runs exactly once";
        // With no outcome, front() on the empty vector would be undefined; the default outcome
        // lets the caller's own checks fail instead.
        return all.empty() ? Outcome{} : all.front();
    }

private:
    mutable std::mutex mutex_;
    std::vector<Outcome> outcomes_;
};

// The version the wallet gives for a category code and a locale: "tu" 3.0
// and "pn" 2.1 in "en-us", 7.0 and 6.0 in any other.
json versionReply(const TRQRPDLegalContentRequest& request) {
    // The comparison is exact, so the English versions are given only if the manager turned
    // "en_US" into "en-us". An unset locale counts as not English. The "currentVersion" of 9.9
    // matches no expected cache value, which shows up a manager that caches the wrong member.
    const bool english = request.locale == "en-us";
    const bool terms = request.categoryCode == "tu";
    return {{"currentVersion", "9.9"},
            {"reacceptedVersion", english ? (terms ? "3.0" : "2.1") : (terms ? "7.0" : "6.0")},
            {"locale", request.locale.value_or("")}};
}

// Isolates a test from the state that outlives it: the manager's coordinator and cache, and the
// wallet in the SDK context. The base fixture receives the one text that the fetch error is
// expected to carry.
class TRQRPDLegalContentManagerTest : public trqtest::TRQTextsFixture {
protected:
    // The former coordinator is read in the initializer list, before the body replaces it. The
    // fake already exists by then, because its member initializer runs before the body.
    TRQRPDLegalContentManagerTest()
        : TRQTextsFixture({{"trq_rpd_error_something_wrong", kSomethingWrong}}, json::object()),
          previousCoordinator_(Manager::sharedManager().serviceCoordinator()) {
        emptyCache();
        Manager::sharedManager().setServiceCoordinator(fake_);
        fake_->onCall<TRQRPDLegalContentRequest>(versionReply);
    }
    // The order matters. Held answers are released first, so that the wait can end; draining the
    // main queue then runs callbacks still pending there. Only after that are the coordinator
    // restored and the cache emptied, since a late callback could otherwise write into the cache
    // of the next test.
    ~TRQRPDLegalContentManagerTest() override {
        fake_->releaseAnswers();
        EXPECT_TRUE(fake_->waitUntilAnswered());
        testsupport::drainMain();
        Manager::sharedManager().setServiceCoordinator(previousCoordinator_);
        emptyCache();
        TRQMerchantSDKContext::context().setFendrelAvailableWallet(nullptr);
    }

    // The locale goes together with the versions because it says which language they belong to. A
    // locale left behind would make the next fetch for it start from a state the test did not set
    // up.
    static void emptyCache() {
        auto& manager = Manager::sharedManager();
        manager.setTermsOfUseVersion(std::nullopt);
        manager.setPrivacyPolicyVersion(std::nullopt);
        manager.setLegalContentLocale(std::nullopt);
    }
    // "categoryCode locale" of every version look-up so far.
    std::vector<std::string> lookUps() const {
        std::vector<std::string> found;
        for (const auto& request : fake_->requests<TRQRPDLegalContentRequest>()) {
            // An unset code or locale becomes empty text, so it shows as a mismatch in the
            // expected list, for example "tu " instead of "tu en-us".
            found.push_back(request->categoryCode.value_or("") + " " + request->locale.value_or(""));
        }
        return found;
    }
    // Passing nullopt demands an unset value; a cached empty string would not match it.
    static void expectCache(const std::optional<std::string>& terms, const std::optional<std::string>& privacy,
                            const std::optional<platform::Locale>& locale) {
        const auto& manager = Manager::sharedManager();
        EXPECT_EQ(manager.termsOfUseVersion(), terms);
        EXPECT_EQ(manager.privacyPolicyVersion(), privacy);
        EXPECT_EQ(manager.legalContentLocale(), locale);
    }
    static void expectFetchError(const FetchRecorder::Outcome& outcome) {
        EXPECT_FALSE(outcome.success);
        // Guards the dereferences below. A failed ASSERT leaves only this helper, and the calling
        // test goes on.
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->domain(), TRQMerchantSDKLegalContentErrorDomain);
        EXPECT_EQ(outcome.error->code(), 10015);
        EXPECT_EQ(outcome.error->localizedDescription(), kSomethingWrong);
    }

    // Shared with the manager, which uses it as its coordinator. A test may replace it, but must
    // then hand the new one to the manager as well.
    std::shared_ptr<FakeRPDServices> fake_ = std::make_shared<FakeRPDServices>();

private:
    std::shared_ptr<TRQRPDServicesProtocol> previousCoordinator_;
};

// One fetch makes two look-ups, "tu" and then "pn", and reports once after both. The second fetch
// for the same locale is answered from the cache, even though it asks for an indicator.
TEST_F(TRQRPDLegalContentManagerTest, AFetchCachesBothReacceptedVersionsAndASecondOneAsksNothing) {
    FetchRecorder first;
    Manager::fetchAEMVersionForLocale(platform::Locale("en_US"), false, first.completion());
    const auto outcome = first.waitForOne();
    EXPECT_TRUE(outcome.success);
    EXPECT_FALSE(outcome.error);
    EXPECT_TRUE(outcome.onMain);
    EXPECT_EQ(lookUps(), (std::vector<std::string>{"tu en-us", "pn en-us"}));
    // The false given to the fetch must reach both requests, not just the first.
    for (const auto& request : fake_->requests<TRQRPDLegalContentRequest>()) {
        EXPECT_FALSE(request->shouldShowIndicator());
    }
    // The cache keeps the locale as the caller gave it, while the requests carry the lower-case
    // form with a hyphen.
    expectCache("3.0", "2.1", platform::Locale("en_US"));

    FetchRecorder second;
    Manager::fetchAEMVersionForLocale(platform::Locale("en_US"), true, second.completion());
    // Checked before the main queue is driven: even when the answer is already known, the
    // completion is not called from within the fetch.
    EXPECT_TRUE(second.outcomes().empty()) << "the completion waits for the main queue";
    const auto cached = second.waitForOne();
    EXPECT_TRUE(cached.success);
    EXPECT_TRUE(cached.onMain);
    // Both operations stem from the first fetch. This counts all operations on the fake, so a
    // request of another type would show too.
    EXPECT_EQ(fake_->operations().size(), 2u);
}

// Without emptying, the English 3.0 and 2.1 could be taken for French versions while the new
// look-ups are under way.
TEST_F(TRQRPDLegalContentManagerTest, AFetchForAnotherLocaleEmptiesTheCacheFirst) {
    FetchRecorder english;
    Manager::fetchAEMVersionForLocale(platform::Locale("en_US"), false, english.completion());
    english.waitForOne();

    // Holding the answers keeps the French fetch open, so the state between its start and its
    // replies can be looked at.
    fake_->holdAnswers();
    FetchRecorder french;
    Manager::fetchAEMVersionForLocale(platform::Locale("fr_FR"), true, french.completion());
    auto& manager = Manager::sharedManager();
    // Both versions are gone as soon as the call returns, before any French reply has come.
    EXPECT_FALSE(manager.termsOfUseVersion());
    EXPECT_FALSE(manager.privacyPolicyVersion());
    fake_->releaseAnswers();
    EXPECT_TRUE(french.waitForOne().success);
    EXPECT_EQ(lookUps(), (std::vector<std::string>{"tu en-us", "pn en-us", "tu fr-fr", "pn fr-fr"}));
    EXPECT_TRUE(fake_->requests<TRQRPDLegalContentRequest>().back()->shouldShowIndicator());
    expectCache("7.0", "6.0", platform::Locale("fr_FR"));
}

// The terms look-up succeeds in each case and only the privacy one fails. An empty or null
// reaccepted version counts as a failure just like a transport or server error.
TEST_F(TRQRPDLegalContentManagerTest, AFailedLookUpFailsTheFetchAndIsTheOnlyOneAskedAgain) {
    const struct {
        const char* name;
        FakeRPDServices::Answer privacyAnswer;
    } cases[] = {
        {"transport failure", FakeRPDServices::transportError()},
        {"server error", FakeRPDServices::serverError("INTERNAL_ERROR")},
        {"reply without a reaccepted version", json{{"currentVersion", "2.1"}, {"reacceptedVersion", nullptr}}},
        {"reply with an empty reaccepted version", json{{"reacceptedVersion", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        emptyCache();
        // A new fake gives each case an empty request list, so the look-ups compared below belong
        // to this case alone.
        fake_ = std::make_shared<FakeRPDServices>();
        Manager::sharedManager().setServiceCoordinator(fake_);
        // The handler refers to the loop's case, so it may run only during this round; it is
        // replaced below before the retry. Wrapping the version reply gives both branches the type
        // Answer.
        fake_->onCall<TRQRPDLegalContentRequest>([&c](const TRQRPDLegalContentRequest& request) {
            return request.categoryCode == "pn" ? c.privacyAnswer : FakeRPDServices::Answer(versionReply(request));
        });

        FetchRecorder failing;
        Manager::fetchAEMVersionForLocale(platform::Locale("en_US"), false, failing.completion());
        const auto outcome = failing.waitForOne();
        expectFetchError(outcome);
        EXPECT_TRUE(outcome.onMain);
        auto& manager = Manager::sharedManager();
        // The half that succeeded stays cached together with the locale. That is what lets the
        // retry skip "tu" and ask for "pn" alone.
        expectCache("3.0", std::nullopt, platform::Locale("en_US"));

        fake_->onCall<TRQRPDLegalContentRequest>(versionReply);
        FetchRecorder retry;
        Manager::fetchAEMVersionForLocale(platform::Locale("en_US"), false, retry.completion());
        EXPECT_TRUE(retry.waitForOne().success);
        // The first two entries come from the failed fetch, the third from the retry.
        EXPECT_EQ(lookUps(), (std::vector<std::string>{"tu en-us", "pn en-us", "pn en-us"}));
        EXPECT_EQ(manager.privacyPolicyVersion(), "2.1");
    }
}

TEST_F(TRQRPDLegalContentManagerTest, AFetchWithoutCompletionStillFillsTheCache) {
    Manager::fetchAEMVersionForLocale(platform::Locale("en_US"), false, nullptr);
    auto& manager = Manager::sharedManager();
    // There is no completion to wait for, so the test watches the locale; both versions are
    // expected to be there once it is set.
    ASSERT_TRUE(testsupport::waitOnMain([&manager] { return manager.legalContentLocale().has_value(); }));
    expectCache("3.0", "2.1", platform::Locale("en_US"));
}

TEST_F(TRQRPDLegalContentManagerTest, RepliesForALocaleNoLongerAskedForAreDropped) {
    // The English look-ups are answered only after the French fetch ended.
    fake_->holdAnswers();
    FetchRecorder english;
    Manager::fetchAEMVersionForLocale(platform::Locale("en_US"), false, english.completion());
    // Applies to requests made from here on: the French look-ups are answered at once, while the
    // two English ones stay held.
    fake_->passNewAnswers();
    FetchRecorder french;
    Manager::fetchAEMVersionForLocale(platform::Locale("fr_FR"), false, french.completion());
    EXPECT_TRUE(french.waitForOne().success);

    fake_->releaseAnswers();
    const auto late = english.waitForOne();
    // The overtaken fetch still reports, as a failure, although its look-ups got valid replies.
    // Its 3.0 and 2.1 must not replace the French 7.0 and 6.0.
    expectFetchError(late);
    EXPECT_TRUE(late.onMain);
    expectCache("7.0", "6.0", platform::Locale("fr_FR"));
}

// isVersion(a, b) holds only if a is strictly higher than b. Components compare from the left as
// numbers, so "1.10" beats "1.9" because 10 exceeds 9. Missing components count as zero, which
// makes "2.0" and "2" equal. "3a.1" beats "3.0" because "3a" reads as 3 and then 1 exceeds 0,
// while "abc" reads as 0. The long numbers do not fit into 64 bits, so an implementation must not
// rely on converting them to such an integer.
TEST_F(TRQRPDLegalContentManagerTest, VersionsCompareComponentByComponentAsNumbers) {
    const struct {
        const char* a;
        const char* b;
        bool higher;
    } cases[] = {
        {"2.0", "1.9", true},
        {"1.10", "1.9", true},
        {"2.0", "1.10", true},
        {"1.10", "2.0", false},
        {"2.0", "2.0", false},
        {"2.0", "2", false},
        {"2", "2.0.0", false},
        {"2.0.1", "2.0", true},
        {"2.0", "2.0.1", false},
        {"10", "9", true},
        {"010", "9", true},
        {"", "", false},
        {"", "1.0", false},
        {"1.0", "", true},
        {"0.0", "", false},
        {"0.0.1", "", true},
        {"3a.1", "3.0", true},
        {"abc", "0", false},
        {"100000000000000000000001", "100000000000000000000000", true},
        {"99999999999999999999", "100000000000000000000", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Manager::isVersion(c.a, c.b), c.higher) << c.a << " against " << c.b;
    }

    auto& manager = Manager::sharedManager();
    EXPECT_FALSE(Manager::tncAcceptanceRequiredVersion("")) << "an empty cache asks for nothing";
    EXPECT_FALSE(Manager::ppAcceptanceRequiredVersion(""));
    // The cached version is compared with the accepted one passed in. Terms 2.0 need a new
    // acceptance after 1.9 or 1.10, but not after 2.0; privacy 1.10 needs one after 1.9, but not
    // after 2.0.
    manager.setTermsOfUseVersion("2.0");
    manager.setPrivacyPolicyVersion("1.10");
    EXPECT_FALSE(Manager::tncAcceptanceRequiredVersion("2.0"));
    EXPECT_TRUE(Manager::tncAcceptanceRequiredVersion("1.9"));
    EXPECT_TRUE(Manager::tncAcceptanceRequiredVersion("1.10"));
    EXPECT_TRUE(Manager::ppAcceptanceRequiredVersion("1.9"));
    EXPECT_FALSE(Manager::ppAcceptanceRequiredVersion("2.0"));
}

TEST_F(TRQRPDLegalContentManagerTest, TheAddressLookUpFallsBackToTheConfiguredWallet) {
    auto wallet = std::make_shared<TRQRPDAvailableWallet>();
    wallet->setTAndCUrl("https://wallet.example/terms");
    wallet->setPrivacyUrl("https://wallet.example/privacy");
    TRQMerchantSDKContext::context().setFendrelAvailableWallet(wallet);
    EXPECT_EQ(Manager::getDefaultURLForContentCategory(TRQRPDLegalContentCategory::termsOfUse),
              "https://wallet.example/terms");
    EXPECT_EQ(Manager::getDefaultURLForContentCategory(TRQRPDLegalContentCategory::privacyNotice),
              "https://wallet.example/privacy");

    // Shared between the test and the callback, which runs on another thread after the look-up has
    // returned. onMain starts as true, so a callback that never ran fails the thread check as
    // well.
    struct Received {
        std::mutex mutex;
        std::shared_ptr<const TRQRPDLegalContentURLResponse> reply;
        int calls = 0;
        bool onMain = true;
    };
    const auto lookUp = [](TRQRPDLegalContentCategory category) {
        auto received = std::make_shared<Received>();
        Manager::getLegalContentURLForLocale(platform::Locale("en_US"), category, [received](auto reply) {
            std::lock_guard lock(received->mutex);
            received->reply = std::move(reply);
            ++received->calls;
            received->onMain = platform::RunLoop::isMainThread();
        });
        return received;
    };
    // The wait comes before the lock, because the callback needs the same mutex to store its
    // reply. The main queue is not driven here, so a reply that depended on it would not arrive.
    const auto settled = [this](const std::shared_ptr<Received>& received) {
        EXPECT_TRUE(fake_->waitUntilAnswered());
        std::lock_guard lock(received->mutex);
        EXPECT_EQ(received->calls, 1);
        EXPECT_FALSE(received->onMain) << "the address arrives on the service queue";
        return received->reply;
    };

    fake_->answer<TRQRPDLegalContentURLRequest>(
        json{{"language", "en"}, {"country", "US"}, {"url", "https://legal.example/tc"}, {"documentName", "TC"}});
    // The wallet also has a terms address at this point, but the service's answer takes
    // precedence.
    auto reply = settled(lookUp(TRQRPDLegalContentCategory::termsOfUse));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->urlString, "https://legal.example/tc");
    EXPECT_EQ(reply->documentName, "TC");

    // From here on the service fails, yet the callback still gets a reply instead of null. It is
    // put together from the locale ("en_US" gives "en" and "US") and the wallet's address for the
    // category, with an empty document name.
    fake_->answer<TRQRPDLegalContentURLRequest>(FakeRPDServices::transportError());
    for (const auto& [category, address, document] :
         {std::tuple{TRQRPDLegalContentCategory::privacyNotice, "https://wallet.example/privacy", "PrivacyPolicy"},
          std::tuple{TRQRPDLegalContentCategory::termsOfUse, "https://wallet.example/terms", "TermsAndConditions"}}) {
        SCOPED_TRACE(document);
        reply = settled(lookUp(category));
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->language, "en");
        EXPECT_EQ(reply->country, "US");
        EXPECT_EQ(reply->urlString, address);
        EXPECT_EQ(reply->documentName, "");
        const auto request = fake_->requests<TRQRPDLegalContentURLRequest>().back();
        EXPECT_EQ(request->relativeURL(),
                  std::string("convergedmobile/clientapi/walletapi/public/v6/fendrel/legalnotice/US/en/") + document);
    }
}

TEST_F(TRQRPDLegalContentManagerTest, TheTermsUpdatePostsTheCachedVersionsAndAnswersOnTheMainQueue) {
    struct Callbacks {
        std::mutex mutex;
        std::vector<std::string> calls;
        std::optional<TRVServiceError> error;
    };
    auto seen = std::make_shared<Callbacks>();
    const auto update = [seen] {
        Manager::updateTnCWithSecureToken(
            std::string("token-1"), std::string("instance-1"),
            [seen] {
                std::lock_guard lock(seen->mutex);
                seen->calls.push_back(platform::RunLoop::isMainThread() ? "success on main" : "success elsewhere");
            },
            [seen](const TRVServiceError& error) {
                std::lock_guard lock(seen->mutex);
                seen->calls.push_back(platform::RunLoop::isMainThread() ? "failure on main" : "failure elsewhere");
                seen->error = error;
            });
    };
    // The callbacks are queued on the main thread after the answer, so the order is to wait for
    // the answer, drain the queue and then read. The exchange empties the list, so the next update
    // starts from no calls.
    const auto callsAfterSettling = [this, seen] {
        EXPECT_TRUE(fake_->waitUntilAnswered());
        testsupport::drainMain();
        std::lock_guard lock(seen->mutex);
        return std::exchange(seen->calls, {});
    };

    fake_->answer<TRQRPDUpdateTnCRequest>(json{{"message", "ok"}});
    update();
    EXPECT_EQ(callsAfterSettling(), std::vector<std::string>{"success on main"});
    // Nothing is cached yet, so the body has no keys for the versions at all.
    EXPECT_EQ(fake_->requests<TRQRPDUpdateTnCRequest>().back()->dictionaryRepresentation(),
              json({{"merchantAppInstanceId", "instance-1"}, {"secureToken", "token-1"}}));

    auto& manager = Manager::sharedManager();
    manager.setTermsOfUseVersion("3.0");
    manager.setPrivacyPolicyVersion("2.1");
    const auto server = FakeRPDServices::serverError("SECURE_TOKEN_USAGE_EXCEED", "token used up");
    fake_->answer<TRQRPDUpdateTnCRequest>(server);
    update();
    EXPECT_EQ(callsAfterSettling(), std::vector<std::string>{"failure on main"});
    // The service's error reaches the failure callback unchanged, without being turned into the
    // general error that a fetch reports.
    EXPECT_EQ(seen->error, server);
    EXPECT_EQ(fake_->requests<TRQRPDUpdateTnCRequest>().back()->dictionaryRepresentation(),
              json({{"merchantAppInstanceId", "instance-1"},
                    {"secureToken", "token-1"},
                    {"acceptedTermsOfUseVersion", "3.0"},
                    {"acceptedPrivacyPolicyVersion", "2.1"}}));

    // Without callbacks the versions are still posted.
    Manager::updateTnCWithSecureToken(std::nullopt, std::nullopt, nullptr, nullptr);
    EXPECT_TRUE(fake_->waitUntilAnswered());
    // Two updates from above and this one, which had neither tokens nor callbacks.
    EXPECT_EQ(fake_->requests<TRQRPDUpdateTnCRequest>().size(), 3u);
}

}  // namespace
