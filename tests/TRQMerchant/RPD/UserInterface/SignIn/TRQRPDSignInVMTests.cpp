/*
 * Runs the wallet sign-in view model against prepared service replies and compares its callbacks,
 * the requests it sent and the screens it asked the coordinator to show. In a typical test a reply
 * is queued with answerSignIn, the credentials are typed, and signIn runs the continue sequence:
 * fetch the legal versions, send them with the credentials, store the reply, then either report
 * that terms need acceptance or open the passcode screen. Some tests skip the network part and
 * hand a reply straight to handleSignInResponse. The service context, feature flags, stored wallet
 * details and cached legal versions outlive a view model, so tests set or wipe them before
 * creating the one they examine.
 */
#include "TRQMerchant/RPD/UserInterface/LegalContent/TRQRPDLegalContentVM.h"
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInVM.h"

#include <gtest/gtest.h>

#include <any>
#include <set>
#include <string>
#include <thread>

#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/Model/TRQRPDUserDetail.h"
#include "TRQMerchant/RPD/Model/TRQRPDWallet.h"
#include "TRQMerchant/RPD/Model/TRQRPDWalletServerEndPoints.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentManager.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentRequest.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDUpdateTnCRequest.h"
#include "TRQMerchant/RPD/RPDService/SignIn/TRQRPDSignInWalletRequest.h"
#include "TRQMerchant/RPD/RPDService/SignIn/TRQRPDSignInWalletResponse.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDFlowCoordinator.h"
#include "TRQMerchant/RPD/UserInterface/OneTimePasscode/TRQRPDOneTimePasscodeFeatureVM.h"
#include "TRQMerchant/RPD/UserInterface/Registration/TRQRPDRegistrationFeatureVM.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDCountry.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDExceptionManager.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDFeatureFlags.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/SupportingComponents/Persistence/TRQWalletPreferenceStore.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQConstants.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "platform/foundation/UUID.h"
#include "platform/foundation/UncaughtExceptionHandler.h"
#include "tests/TRQMerchant/RPD/UserInterface/SignIn/SignInVMFixture.h"
#include "tests/support/RunLoopHelpers.h"

namespace {

using nlohmann::json;
using trqtest::FakeRPDServices;
using trqtest::SignInVMTest;

// Put into the replies by reply() and looked for in the view model, in the passcode screen's view
// model and in the acceptance request, so one value can be followed through the whole hand-over.
constexpr const char* kToken = "secure-token-1";
// The document types as the wallet names them.
constexpr const char* kTerms = "TERMS_CONDITIONS";
constexpr const char* kPrivacy = "PRIVACY_POLICY";

// The default base is https, which the forgotten-password page needs before it opens. A test that
// wants one bad URL builds this object and overwrites the single key.
json endpoints(const std::string& base = "https://wallet.example") {
    return {{"signInUrl", base + "/signin"},         {"checkoutUrl", base + "/checkout"},
            {"verifyOtpUrl", base + "/otp/verify"},  {"sendOtpUrl", base + "/otp/send"},
            {"forgotPasswordUrl", base + "/forgot"}, {"expressPairingUrl", base + "/pairing"}};
}

// A sign-in reply; `agreement` is its agreement data.
json reply(json agreement, json legalDoc = nullptr) {
    // The passcode length is text in the reply, and the view model turns "6" into the number 6.
    // The test of odd lengths replaces the whole stepUp object.
    json body = {{"secureToken", kToken},
                 {"stepUp", {{"length", "6"}}},
                 {"walletServerEndpoints", endpoints()},
                 {"agreementVersionData", std::move(agreement)}};
    // A null argument leaves the key out altogether, so the reply has no legalDoc at all. An empty
    // array is not null and does go in, which keeps "no documents" and "an empty list" two
    // different replies.
    if (!legalDoc.is_null()) {
        body["legalDoc"] = std::move(legalDoc);
    }
    return body;
}

// With this flag true the view model compares no versions itself: the documents that come with the
// reply decide whether the user has to accept something.
json serverChecked() { return {{"isVersionCheckPerformed", true}}; }

// With the flag false the view model compares these accepted versions with the current ones for
// the user's language. The language is a json value rather than a string so that a test can also
// pass null.
json clientCheck(const std::string& terms, const std::string& privacy, json language = "fr_FR") {
    return {{"isVersionCheckPerformed", false},
            {"userAcceptedVersionTNC", terms},
            {"userAcceptedVersionPrivacyPolicy", privacy},
            {"userPrefferedLanguage", std::move(language)}};
}

json doc(const std::string& type, const std::string& url) { return {{"type", type}, {"url", url}}; }

// The phone properties go in untouched, so a test can drop the dial code or the pattern, and a
// null name leaves the name key out. The default name matters for the result: a number is recorded
// with name and dial code joined, as in "US+1".
std::shared_ptr<TRQRPDCountry> country(json phoneProperties, json name = "US") {
    json entry = {{"phoneProperties", std::move(phoneProperties)}};
    if (!name.is_null()) {
        entry["name"] = std::move(name);
    }
    return TRQRPDCountry::initWithDictionary(entry);
}

// Goes through localizedStringForKey, while the other expected texts here come from
// localeProviderText. The sign-in failure message is compared with this source.
std::string somethingWrong() { return TRQUtils::localizedStringForKey("trq_rpd_error_something_wrong"); }

// Gives the tests a common start: a reset wallet, a merchant whose locale is en_US, and legal
// versions for French. GoogleTest builds a new fixture object for each test, so these values are
// set again even if the test before changed them in the shared context.
class TRQRPDSignInVMTest : public SignInVMTest {
protected:
    TRQRPDSignInVMTest() {
        TRQRPDServiceContext::resetWallet();
        TRQRPDServiceContext::context().setMerchantName("Sandbox Merchant");
        TRQRPDServiceContext::context().setMerchantCheckoutId("checkout-7");
        TRQRPDServiceContext::context().setPreferredLocale(platform::Locale("en_US"));
        // fr_FR is the default language of clientCheck, and its versions are looked up under the
        // lower-case, hyphenated key fr-fr. Terms 3.0 and privacy policy 2.1 are therefore the
        // current versions that the accepted ones are measured against.
        setLegalVersions("fr-fr", "3.0", "2.1");
    }

    // Null when no sign-in has gone out. After several attempts it gives the latest one, which
    // lets a loop look at its own request.
    std::shared_ptr<TRQRPDSignInWalletRequest> lastSignInRequest() const {
        const auto requests = services_->requests<TRQRPDSignInWalletRequest>();
        return requests.empty() ? nullptr : requests.back();
    }
};

// --- Creation

TEST_F(TRQRPDSignInVMTest, CreationKeepsACopyOfTheUserAndReadsTheTextsAndTheRememberedName) {
    makeSettingsRecord();
    // Stored before the view model is made, because the remembered name is read at creation.
    TRQRPDUtils::persistMaskedUserName("ja******@example.com", true);
    auto user = std::make_shared<TRQRPDUserDetail>();
    user->email = "jo@example.com";
    const auto viewModel = makeViewModel(TRQRPDSignInFlowType::returningUserWithoutPin, user, true);

    EXPECT_NE(viewModel->userDetail(), user) << "a copy of its own";
    EXPECT_EQ(viewModel->userDetail()->email, "jo@example.com");
    // Changing the caller's object afterwards shows that the view model took a copy; with a shared
    // pointer to the same user the next line would see the new address.
    user->email = "changed@example.com";
    EXPECT_EQ(viewModel->userDetail()->email, "jo@example.com");
    EXPECT_EQ(viewModel->maskedUserName(), "ja******@example.com");
    EXPECT_EQ(viewModel->navigationTitleText(), TRQUtils::localeProviderText("trq_rpd_welcome_title"));
    EXPECT_EQ(viewModel->walletSelectorLinkText(), TRQUtils::localeProviderText("trq_rpd_lbl_wallet_selector_link"));
    EXPECT_TRUE(viewModel->shouldKeepInNavigationStack());
}

// --- Validation

TEST_F(TRQRPDSignInVMTest, AValidAddressOrNumberReplacesTheOtherAndInvalidInputIsNotRecorded) {
    // The entries alternate between number and address, so each valid one finds the other kind
    // already recorded and has to remove it. The invalid ones in between must leave the recorded
    // value alone, otherwise a typing error would lose an entry that was already good.
    const auto viewModel = makeViewModel();
    const auto us = country({{"regex", "^[0-9]{10}$"}, {"countryCode", "+1"}});
    // Starts with a text so that the nullopt below proves a valid entry clears the message instead
    // of leaving it as it was.
    TRQRPDSignInVM::Message message = "untouched";

    EXPECT_TRUE(viewModel->isValidPhoneNumber("5550101234", us, message));
    EXPECT_EQ(message, std::nullopt);
    ASSERT_TRUE(viewModel->userDetail()->phoneDetails());
    EXPECT_EQ(viewModel->userDetail()->phoneDetails()->phoneNumber, "5550101234");
    // The recorded country code is the country's name followed by its dial code: "US" and "+1"
    // give "US+1".
    EXPECT_EQ(viewModel->userDetail()->phoneDetails()->countryCode, "US+1");

    EXPECT_FALSE(viewModel->isValidEmail("jane@", message));
    EXPECT_EQ(message, TRQUtils::localeProviderText("trq_rpd_email_invalid"));
    EXPECT_TRUE(viewModel->userDetail()->phoneDetails()) << "an invalid address changes nothing";

    EXPECT_TRUE(viewModel->isValidEmail("jane.doe@example.com", message));
    EXPECT_EQ(viewModel->userDetail()->email, "jane.doe@example.com");
    EXPECT_FALSE(viewModel->userDetail()->phoneDetails());

    EXPECT_FALSE(viewModel->isValidPhoneNumber("555", us, message));
    EXPECT_EQ(message, TRQUtils::localeProviderText("trq_rpd_phone_number_not_valid"));
    EXPECT_EQ(viewModel->userDetail()->email, "jane.doe@example.com");
    EXPECT_TRUE(viewModel->isValidPhoneNumber("5550101234", us, message));
    EXPECT_FALSE(viewModel->userDetail()->email);
}

TEST_F(TRQRPDSignInVMTest, WithoutACountryItsNameDialCodeOrPatternNoNumberIsValid) {
    struct Case {
        const char* what;
        std::shared_ptr<TRQRPDCountry> country;
    };
    // The number used below has ten digits and fits the good pattern, so a refusal comes from what
    // the country lacks. The last pattern has an unclosed group and bracket and cannot be
    // compiled; it has to count as a failed match and not end in an exception.
    const Case cases[] = {
        {"no country", nullptr},
        {"no dial code", country({{"regex", "^[0-9]{10}$"}})},
        {"no name", country({{"regex", "^[0-9]{10}$"}, {"countryCode", "+1"}}, nullptr)},
        {"no pattern", country({{"countryCode", "+1"}})},
        {"a broken pattern", country({{"regex", "([0-9"}, {"countryCode", "+1"}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto viewModel = makeViewModel();
        TRQRPDSignInVM::Message message;
        EXPECT_FALSE(viewModel->isValidPhoneNumber("5550101234", c.country, message));
        EXPECT_EQ(message, TRQUtils::localeProviderText("trq_rpd_phone_number_not_valid"));
        EXPECT_FALSE(viewModel->userDetail()->phoneDetails());
        // Run on the same view model after the refusal, to show that a country without usable data
        // blocks phone numbers and leaves the other way to sign in open.
        EXPECT_TRUE(viewModel->isValidEmail("jane.doe@example.com", message)) << "an e-mail address still works";
    }
}

// A refused password replaces the recorded one with an empty string. Keeping the earlier
// "Secret#123" would let a later continue send a password that is no longer in the field.
TEST_F(TRQRPDSignInVMTest, AnInvalidPasswordLeavesNoPasswordBehind) {
    const auto viewModel = makeViewModel();
    TRQRPDSignInVM::Message message;
    EXPECT_TRUE(viewModel->isValidPassword("Secret#123", message));
    EXPECT_EQ(viewModel->userDetail()->password, "Secret#123");
    EXPECT_FALSE(viewModel->isValidPassword("", message));
    EXPECT_EQ(message, "");
    EXPECT_EQ(viewModel->userDetail()->password, "");
    EXPECT_FALSE(viewModel->isValidPassword(std::nullopt, message));
    EXPECT_EQ(viewModel->userDetail()->password, "");
}

// --- Continue

TEST_F(TRQRPDSignInVMTest, ANewSignInFetchesTheVersionsSendsThemAndOpensThePasscodeScreen) {
    // The server has done the version check and sends no documents, so nothing needs acceptance
    // and the sequence runs through to the passcode screen.
    answerSignIn(reply(serverChecked()));
    const auto viewModel = makeViewModel(TRQRPDSignInFlowType::newSignIn, nullptr, true);
    typeEmailAndPassword(*viewModel);

    const auto outcome = signIn(*viewModel);
    // The success value says whether legal terms still have to be accepted. False means they do
    // not, and the view model has opened the passcode screen by itself.
    ASSERT_EQ(outcome.successes, std::vector<bool>{false});
    EXPECT_TRUE(outcome.onMainOnly);
    // Look-ups use the form en-us, while the request below carries the same locale as en_US.
    EXPECT_EQ(legalLookUpLocales(), (std::vector<std::string>{"en-us", "en-us"})) << "the merchant's locale";

    const auto request = lastSignInRequest();
    ASSERT_TRUE(request);
    const json sent = request->dictionaryRepresentation();
    EXPECT_EQ(sent["aemDetails"],
              (json{{"aemTnCVersion", "3.0"}, {"aemPrivacyPolicyVersion", "2.1"}, {"aemLocale", "en_US"}}));
    EXPECT_EQ(sent["userDetails"]["email"], "jane.doe@example.com");
    // Still in the request although the view model has emptied its own password field by now, so
    // clearing that field does not reach the request that was sent.
    EXPECT_EQ(sent["userDetails"]["password"], "Secret#123");
    EXPECT_EQ(sent["walletId"], "101");
    EXPECT_EQ(sent["merchantCheckoutIdentifier"], "checkout-7");
    EXPECT_EQ(sent["merchantName"], "Sandbox Merchant");
    EXPECT_EQ(sent["preferredLanguage"], "en_US");
    const auto instanceId = request->merchantAppInstanceId.value_or("");
    const auto uuid = platform::UUID::fromString(instanceId);
    ASSERT_TRUE(uuid) << instanceId;
    // Parsing the id and printing it again gives its canonical form. Equality therefore shows that
    // the id was sent in that form, which parsing alone would not.
    EXPECT_EQ(uuid->uuidString(), instanceId) << "upper case";
    EXPECT_EQ(viewModel->merchantInstanceId(), instanceId);

    EXPECT_EQ(viewModel->userDetail()->password, "") << "the typed password goes with the reply";
    // The token, the passcode length and the endpoints come from the reply. The endpoints go to
    // the service context, where later steps such as the forgotten-password page read them, and
    // the other two stay on the view model.
    EXPECT_EQ(viewModel->secureToken(), kToken);
    EXPECT_EQ(viewModel->passcodeLength(), 6);
    EXPECT_EQ(TRQRPDServiceContext::context().walletServerEndPoints()->sendOtpUrl(), "https://wallet.example/otp/send");
    ASSERT_EQ(shownScreens(), std::vector<std::int64_t>{3});
    // The pointer form of any_cast gives null when the stored type differs, so a wrong parameter
    // fails the next assertion without throwing. The type has to match exactly, including the
    // shared_ptr around the view model.
    const auto* passcode =
        std::any_cast<std::shared_ptr<TRQRPDOneTimePasscodeFeatureVM>>(&coordinator_->shown[0].params);
    ASSERT_TRUE(passcode && *passcode) << "the passcode screen gets its feature view model";
    EXPECT_EQ((*passcode)->signInFlowType(), TRQRPDSignInFlowType::newSignIn);
    EXPECT_EQ((*passcode)->secureToken(), kToken);
    // The passcode step has to continue with the instance id that the sign-in request carried. A
    // freshly generated one here would no longer match what the server was sent.
    EXPECT_EQ((*passcode)->merchantInstanceId(), instanceId);
    EXPECT_TRUE((*passcode)->isEmail());
    EXPECT_EQ((*passcode)->otpLength(), 6u);
    EXPECT_TRUE((*passcode)->shouldCreatePin());
    EXPECT_TRUE(viewModel->passcodeChannelIsEmail());
    EXPECT_TRUE(viewModel->shouldKeepInNavigationStack()) << "a root sign-in stays under the passcode screen";
    EXPECT_FALSE(viewModel->isSignInInProgress());
}

TEST_F(TRQRPDSignInVMTest, ANewSignInSendsANewInstanceIdEachTimeAndTheOthersTheContexts) {
    // An error reply ends the sequence before the passcode screen, which lets the same view model
    // sign in twice.
    answerSignIn(FakeRPDServices::serverError("INVALID_CREDENTIALS"));
    TRQRPDServiceContext::context().setMerchantInstanceId("context-instance");
    for (const auto flowType : {TRQRPDSignInFlowType::newSignIn, TRQRPDSignInFlowType::signInToAddCard,
                                TRQRPDSignInFlowType::returningUserWithoutPin}) {
        SCOPED_TRACE(static_cast<int>(flowType));
        const auto viewModel = makeViewModel(flowType);
        // A set shows whether the id changed between attempts: two different ids leave two
        // entries, and the same id sent twice leaves one.
        std::set<std::string> sent;
        for (int attempt = 0; attempt < 2; ++attempt) {
            // Typed again for each attempt, because a failed sign-in empties the password.
            typeEmailAndPassword(*viewModel);
            ASSERT_EQ(signIn(*viewModel).failures.size(), 1u);
            sent.insert(lastSignInRequest()->merchantAppInstanceId.value_or(""));
            EXPECT_EQ(viewModel->merchantInstanceId(), lastSignInRequest()->merchantAppInstanceId);
        }
        if (flowType == TRQRPDSignInFlowType::newSignIn) {
            EXPECT_EQ(sent.size(), 2u);
            EXPECT_FALSE(sent.count("context-instance"));
        } else {
            EXPECT_EQ(sent, std::set<std::string>{"context-instance"});
        }
    }
}

TEST_F(TRQRPDSignInVMTest, TheRegisteredLocaleComesBeforeTheMerchantsAndANumberGoesOutAsDigits) {
    makeSettingsRecord();
    // This locale competes with the merchant's en_US from the fixture. The look-ups and aemLocale
    // below both have to follow fr_FR.
    TRQRPDUtils::persistUserRegisteredLocale(platform::Locale("fr_FR"));
    answerSignIn(reply(serverChecked()));
    const auto viewModel = makeViewModel();
    TRQRPDSignInVM::Message message;
    // The pattern "555" covers just part of what was typed, so it need only be found in the number
    // and not match it as a whole. Brackets, blank and hyphen are accepted here and removed for
    // the request: "(555) 010-1234" goes out as "5550101234".
    ASSERT_TRUE(
        viewModel->isValidPhoneNumber("(555) 010-1234", country({{"regex", "555"}, {"countryCode", "+1"}}), message));
    ASSERT_TRUE(viewModel->isValidPassword("Secret#123", message));

    ASSERT_EQ(signIn(*viewModel).successes, std::vector<bool>{false});
    EXPECT_EQ(legalLookUpLocales(), (std::vector<std::string>{"fr-fr", "fr-fr"}));
    const json sent = lastSignInRequest()->dictionaryRepresentation();
    EXPECT_EQ(sent["aemDetails"]["aemLocale"], "fr_FR");
    EXPECT_EQ(sent["userDetails"]["phoneDetails"], (json{{"countryCode", "US+1"}, {"phoneNumber", "5550101234"}}));
    EXPECT_FALSE(viewModel->passcodeChannelIsEmail()) << "the passcode goes by SMS";
}

TEST_F(TRQRPDSignInVMTest, WithoutTheLegalVersionsNothingIsSentAndTheFailureCarriesTheirText) {
    // One missing version is enough to stop the sign-in: the terms version is there and the
    // privacy policy version is not. The good reply queued next stays unused, which shows that the
    // sequence ended before the request and was not refused by the server.
    setLegalVersions("en-us", "3.0", std::nullopt);
    answerSignIn(reply(serverChecked()));
    const auto viewModel = makeViewModel();
    typeEmailAndPassword(*viewModel);

    const auto outcome = signIn(*viewModel);
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_TRUE(outcome.successes.empty());
    const auto& error = outcome.failures[0];
    EXPECT_EQ(error.code, "INTERNAL_FALIURE");
    EXPECT_EQ(error.type, TRVServiceErrorType::TRVServiceErrorTypeConnectivity);
    EXPECT_EQ(error.message, somethingWrong());
    EXPECT_EQ(error.domain, TRQRPDServiceErrorDomain);
    EXPECT_TRUE(services_->requests<TRQRPDSignInWalletRequest>().empty());
    EXPECT_TRUE(shownScreens().empty());
    EXPECT_FALSE(viewModel->isSignInInProgress()) << "continue can be tapped again";
}

TEST_F(TRQRPDSignInVMTest, AFailedSignInEmptiesThePasswordAndPassesTheErrorOnUnchanged) {
    const auto rejected = FakeRPDServices::serverError("AUTH_ACCOUNT_LOCKED", "locked");
    // A refusal by the server and a broken connection take the same path: the password is emptied,
    // no token is kept, and the caller gets the error object as it came, so the code and text can
    // still be told apart there.
    for (const auto& error : {rejected, FakeRPDServices::transportError()}) {
        SCOPED_TRACE(error.code.value_or(""));
        answerSignIn(error);
        const auto viewModel = makeViewModel();
        typeEmailAndPassword(*viewModel);
        const auto outcome = signIn(*viewModel);
        ASSERT_EQ(outcome.failures.size(), 1u);
        EXPECT_EQ(outcome.failures[0], error);
        EXPECT_TRUE(outcome.onMainOnly);
        EXPECT_EQ(viewModel->userDetail()->password, "");
        EXPECT_FALSE(viewModel->secureToken());
        EXPECT_TRUE(shownScreens().empty());
    }
}

TEST_F(TRQRPDSignInVMTest, ContinueIgnoresTapsWhileItsCallRuns) {
    answerSignIn(reply(serverChecked()));
    const auto viewModel = makeViewModel();
    typeEmailAndPassword(*viewModel);
    // Holding the reply back keeps the first call running for as long as the test needs, so the
    // second tap arrives during it whatever the timing.
    services_->holdAnswers();
    const auto first = startSignIn(*viewModel);
    // The request goes out after the legal versions have been fetched, hence the wait. It also
    // makes certain that the first call has got as far as the server before the second tap.
    ASSERT_TRUE(testsupport::waitOnMain([&] { return !services_->requests<TRQRPDSignInWalletRequest>().empty(); }));
    EXPECT_TRUE(viewModel->isSignInInProgress());
    const auto second = startSignIn(*viewModel);
    // Gives the second tap the chance to queue work on the main queue while the first reply is
    // still held.
    testsupport::drainMain();
    services_->releaseAnswers();
    ASSERT_TRUE(testsupport::waitOnMain([&] { return first->callbacks() > 0; }));
    // Waiting for the first callback alone could miss a late second one. The counts below mean
    // something once the remaining work has run.
    settle();

    EXPECT_EQ(services_->requests<TRQRPDSignInWalletRequest>().size(), 1u);
    EXPECT_EQ(first->successes, std::vector<bool>{false});
    // An ignored tap gets neither success nor failure, so a caller cannot wait for an answer to
    // it.
    EXPECT_EQ(second->callbacks(), 0);
    EXPECT_EQ(shownScreens(), std::vector<std::int64_t>{3}) << "one passcode screen";
}

TEST_F(TRQRPDSignInVMTest, AnAnswerForAViewModelThatIsGoneTouchesNothing) {
    answerSignIn(reply(serverChecked()));
    auto viewModel = makeViewModel();
    typeEmailAndPassword(*viewModel);
    services_->holdAnswers();
    const auto outcome = startSignIn(*viewModel);
    ASSERT_TRUE(testsupport::waitOnMain([&] { return !services_->requests<TRQRPDSignInWalletRequest>().empty(); }));
    // Drops the test's reference while the request is under way. If the pending callback kept the
    // view model alive, the released reply would be handled and a passcode screen would appear.
    // The outcome is held separately and can still be read afterwards.
    viewModel.reset();
    services_->releaseAnswers();
    settle();
    EXPECT_EQ(outcome->callbacks(), 0);
    EXPECT_TRUE(shownScreens().empty());
}

// --- Legal terms

TEST_F(TRQRPDSignInVMTest, WhenTheServerCheckedTheVersionsItsDocumentsDecide) {
    const std::string terms = kTerms;
    const std::string privacy = kPrivacy;
    struct Case {
        const char* what;
        json legalDoc;
        bool required;
        TRQRPDLegalContentType type;
    };
    // The content type reads termsAndConditions even when there is no document, so it has a
    // meaning just where acceptance is required. A document of an unknown type counts as none:
    // with COOKIES alone the user goes straight on to the passcode. The order in the list does not
    // matter, as "both" has the privacy policy first.
    const Case cases[] = {
        {"no documents", nullptr, false, TRQRPDLegalContentType::termsAndConditions},
        {"an empty list", json::array(), false, TRQRPDLegalContentType::termsAndConditions},
        {"terms", json::array({doc(terms, "https://t")}), true, TRQRPDLegalContentType::termsAndConditions},
        {"privacy", json::array({doc(privacy, "https://p")}), true, TRQRPDLegalContentType::privacyPolicy},
        {"both", json::array({doc(privacy, "https://p"), doc(terms, "https://t")}), true, TRQRPDLegalContentType::both},
        {"only an unknown type", json::array({doc("COOKIES", "https://c")}), false,
         TRQRPDLegalContentType::termsAndConditions},
    };
    makeSettingsRecord();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        coordinator_->shown.clear();
        answerSignIn(reply(serverChecked(), c.legalDoc));
        const auto viewModel = makeViewModel();
        typeEmailAndPassword(*viewModel);
        ASSERT_EQ(signIn(*viewModel).successes, std::vector<bool>{c.required});
        EXPECT_EQ(viewModel->legalContentType(), c.type);
        // When acceptance is required no screen opens; the sequence stops at the success callback
        // with true and leaves the next step to its caller.
        EXPECT_EQ(shownScreens(), c.required ? std::vector<std::int64_t>{} : std::vector<std::int64_t>{3});
        EXPECT_FALSE(TRQRPDUtils::retrieveUserRegisteredLocale()) << "the server's check persists no locale";
    }
    // Six sign-ins ran above, each needing two versions. Without the cache there would be twelve
    // look-ups.
    EXPECT_EQ(legalLookUpLocales().size(), 2u) << "the versions were fetched once and then cached";
}

TEST_F(TRQRPDSignInVMTest, WhenTheClientChecksTheVersionsOfTheUsersLanguageDecide) {
    setLegalVersions("fr-fr", "3.0", "2.1");
    // Both documents come with each reply, so a type other than "both" below can come just from
    // comparing versions, and both URLs stay known whichever document is out of date.
    const json bothDocs = json::array({doc(kTerms, "https://t"), doc(kPrivacy, "https://p")});
    struct Case {
        const char* terms;
        const char* privacy;
        bool required;
        TRQRPDLegalContentType type;
    };
    // The current versions are 3.0 for the terms and 2.1 for the privacy policy. Accepted terms
    // 2.9 with privacy 2.1 leave only the terms out of date, so the type narrows from both to
    // termsAndConditions and acceptance is required. With 3.0 and 2.1 nothing is out of date: the
    // type keeps the value the documents gave it and the passcode screen opens.
    const Case cases[] = {
        {"3.0", "2.1", false, TRQRPDLegalContentType::both},  // the documents' type stays, no alert
        {"2.9", "2.1", true, TRQRPDLegalContentType::termsAndConditions},
        {"3.0", "2.0", true, TRQRPDLegalContentType::privacyPolicy},
        {"1.0", "1.0", true, TRQRPDLegalContentType::both},
        {"abc", "", true, TRQRPDLegalContentType::both},  // unreadable accepted versions are out of date
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.terms) + " " + c.privacy);
        // The case before persisted fr_FR. Left in place, it would satisfy the check of the
        // registered locale even if this sign-in stored nothing, and it would also become the
        // locale of this sign-in.
        TRQRPDUtils::deleteAllPaymentAndWalletDetails();
        makeSettingsRecord();
        coordinator_->shown.clear();
        answerSignIn(reply(clientCheck(c.terms, c.privacy), bothDocs));
        const auto viewModel = makeViewModel();
        typeEmailAndPassword(*viewModel);

        ASSERT_EQ(signIn(*viewModel).successes, std::vector<bool>{c.required});
        EXPECT_EQ(viewModel->legalContentType(), c.type);
        EXPECT_EQ(viewModel->urlTermsOfService(), "https://t");
        EXPECT_EQ(viewModel->urlPrivacyPolicy(), "https://p");
        EXPECT_EQ(shownScreens(), c.required ? std::vector<std::int64_t>{} : std::vector<std::int64_t>{3});
        const auto registered = TRQRPDUtils::retrieveUserRegisteredLocale();
        ASSERT_TRUE(registered);
        EXPECT_EQ(registered->identifier(), "fr_FR");
        // The sign-in itself ran for en_US. The content manager has to move to the user's
        // language, so that the versions compared are those of the documents this user reads.
        EXPECT_EQ(TRQRPDLegalContentManager::sharedManager().legalContentLocale()->identifier(), "fr_FR");
    }
}

TEST_F(TRQRPDSignInVMTest, WithoutAUsableLanguageNoLocaleIsRememberedAndTheSignInLocaleStandsIn) {
    // A null language and an empty one are treated alike.
    for (const json& language : {json(nullptr), json("")}) {
        SCOPED_TRACE(language.dump());
        TRQRPDUtils::deleteAllPaymentAndWalletDetails();
        makeSettingsRecord();
        // The accepted terms 2.0 are older than the current 3.0 while the privacy policy 2.1 is up
        // to date, so the comparison still takes place and asks for the terms alone.
        answerSignIn(reply(clientCheck("2.0", "2.1", language)));
        const auto viewModel = makeViewModel();
        typeEmailAndPassword(*viewModel);
        ASSERT_EQ(signIn(*viewModel).successes, std::vector<bool>{true});
        EXPECT_EQ(viewModel->legalContentType(), TRQRPDLegalContentType::termsAndConditions);
        EXPECT_FALSE(TRQRPDUtils::retrieveUserRegisteredLocale());
    }
    // A look-up under another key would mean that the unusable language had been taken as a
    // locale.
    for (const auto& locale : legalLookUpLocales()) {
        EXPECT_EQ(locale, "en-us");
    }
}

TEST_F(TRQRPDSignInVMTest, WhenTheUsersVersionsCannotBeFetchedTheSequenceEndsWithTheFailureBlock) {
    // The look-up for the sign-in's own locale still works, so the request goes out and is
    // answered. What fails is the second look-up, for the language named in the reply.
    setLegalVersions("de-de", std::nullopt, std::nullopt);
    makeSettingsRecord();
    answerSignIn(reply(clientCheck("3.0", "2.1", "de_DE")));
    const auto viewModel = makeViewModel();
    typeEmailAndPassword(*viewModel);

    const auto outcome = signIn(*viewModel);
    // This failure has its own block. Neither the success nor the failure callback of continue
    // runs, so a screen that waits for those two alone would not learn that the sequence is over.
    EXPECT_EQ(outcome.legalFailures, 1);
    EXPECT_TRUE(outcome.successes.empty());
    EXPECT_TRUE(outcome.failures.empty());
    EXPECT_TRUE(outcome.onMainOnly);
    // The reply did carry a token and a length, but neither is kept when the versions cannot be
    // compared; the sign-in has to start again.
    EXPECT_FALSE(viewModel->secureToken());
    EXPECT_FALSE(viewModel->otpLength());
    EXPECT_TRUE(shownScreens().empty());
    EXPECT_EQ(TRQRPDUtils::retrieveUserRegisteredLocale()->identifier(), "de_DE") << "persisted before the fetch";
    EXPECT_FALSE(viewModel->isSignInInProgress());
}

TEST_F(TRQRPDSignInVMTest, DocumentURLsAreKeptAcrossRepliesAndBothMakeTypeTwo) {
    const auto viewModel = makeViewModel();
    viewModel->setLegalContentTypeWithLegalDocs({TRQRPDLegalDocInfo::initWithDictionary(doc(kTerms, "https://t"))});
    EXPECT_EQ(viewModel->legalContentType(), TRQRPDLegalContentType::termsAndConditions);
    // The null entry and the unknown type are skipped. The privacy policy is the one new document
    // here, yet the type becomes both, because the terms URL from the first call is still recorded
    // and the type follows from the URLs known so far.
    viewModel->setLegalContentTypeWithLegalDocs({nullptr,
                                                 TRQRPDLegalDocInfo::initWithDictionary(doc("OTHER", "https://o")),
                                                 TRQRPDLegalDocInfo::initWithDictionary(doc(kPrivacy, "https://p"))});
    EXPECT_EQ(viewModel->legalContentType(), TRQRPDLegalContentType::both);
    EXPECT_EQ(viewModel->legalContentURLForType(TRQRPDLegalContentType::termsAndConditions), "https://t");
    EXPECT_EQ(viewModel->legalContentURLForType(TRQRPDLegalContentType::privacyPolicy), "https://p");
    // "Both" names two documents and so has no single URL.
    EXPECT_FALSE(viewModel->legalContentURLForType(TRQRPDLegalContentType::both));

    int completions = 0;
    viewModel->performLegalContentOperation(TRQRPDLegalContentType::privacyPolicy, [&completions] { ++completions; });
    ASSERT_EQ(shownScreens(), std::vector<std::int64_t>{1});
    // This form of any_cast throws on a wrong type, which GoogleTest reports as a failure of the
    // test.
    const auto legal = std::any_cast<std::shared_ptr<TRQRPDLegalContentVM>>(coordinator_->shown[0].params);
    ASSERT_TRUE(legal);
    EXPECT_EQ(legal->legalContentType(), TRQRPDLegalContentType::privacyPolicy);
    ASSERT_TRUE(legal->url());
    EXPECT_EQ(legal->url()->absoluteString(), "https://p");
    // The coordinator in this test records the screen's view model, so the test connects the two
    // itself before it goes back.
    legal->setFlowCoordinator(coordinator_);
    legal->performBackAction();
    EXPECT_EQ(completions, 1) << "leaving the document runs the sign-in's callback";
}

TEST_F(TRQRPDSignInVMTest, AcceptanceSendsTheLastTokenAndInstanceIdAndAnswersOnTheMainQueue) {
    answerSignIn(reply(serverChecked(), json::array({doc(kTerms, "https://t")})));
    const auto viewModel = makeViewModel();
    typeEmailAndPassword(*viewModel);
    // The sign-in has to come first: it is what leaves the token and the instance id that the
    // acceptance request sends. True means that the terms are still open.
    ASSERT_EQ(signIn(*viewModel).successes, std::vector<bool>{true});

    for (const bool accepted : {true, false}) {
        SCOPED_TRACE(accepted);
        if (accepted) {
            // An empty object is enough for success; the acceptance needs no data from its reply.
            legalServices_->answer<TRQRPDUpdateTnCRequest>(json::object());
        } else {
            legalServices_->answer<TRQRPDUpdateTnCRequest>(FakeRPDServices::serverError("INVALID_SECURE_TOKEN"));
        }
        // The callbacks below write to these locals by reference. The settle() further down lets
        // late ones arrive while the locals still exist, and shows a second callback if there is
        // one.
        int successes = 0;
        std::vector<TRVServiceError> failures;
        bool onMain = true;
        viewModel->performUpdateTnC(
            [&] {
                onMain = onMain && platform::DispatchQueue::main()->isCurrent();
                ++successes;
            },
            [&](const TRVServiceError& error) {
                onMain = onMain && platform::DispatchQueue::main()->isCurrent();
                failures.push_back(error);
            });
        ASSERT_TRUE(testsupport::waitOnMain([&] { return successes + failures.size() > 0; }));
        settle();
        EXPECT_EQ(successes, accepted ? 1 : 0);
        ASSERT_EQ(failures.size(), accepted ? 0u : 1u);
        EXPECT_TRUE(onMain);
        const auto sent = legalServices_->requests<TRQRPDUpdateTnCRequest>().back();
        EXPECT_EQ(sent->secureToken, kToken);
        EXPECT_EQ(sent->merchantAppInstanceId, viewModel->merchantInstanceId());
    }
}

// --- The passcode hand-over

TEST_F(TRQRPDSignInVMTest, RememberedUsersGetTheirRememberedChannelAndAPushedSignInLeavesTheStack) {
    makeSettingsRecord();
    // The false flag records that this user's channel is not e-mail. Remembered users type no
    // address here, so the channel has to come from this flag.
    TRQRPDUtils::persistMaskedUserName("\u2022\u2022\u2022\u2022 1234", false);
    struct Case {
        TRQRPDSignInFlowType flowType;
        bool pushed;
        bool expectEmail;
    };
    // A new sign-in goes by what was typed, so its channel is e-mail although the stored flag says
    // otherwise. The stack depends on something else: a pushed sign-in gives up its place when the
    // passcode screen opens and a root one keeps it, whatever the flow type.
    const Case cases[] = {
        {TRQRPDSignInFlowType::signInToAddCard, true, false},           // the remembered flag
        {TRQRPDSignInFlowType::returningUserWithoutPin, false, false},  // the remembered flag
        {TRQRPDSignInFlowType::newSignIn, true, true},                  // the typed address
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.flowType));
        const auto viewModel = makeViewModel(c.flowType);
        viewModel->setIsPushInNavigationController(c.pushed);
        if (c.flowType == TRQRPDSignInFlowType::newSignIn) {
            typeEmailAndPassword(*viewModel);
        }
        viewModel->showOTPScreen();
        EXPECT_EQ(viewModel->passcodeChannelIsEmail(), c.expectEmail);
        EXPECT_EQ(viewModel->shouldKeepInNavigationStack(), !c.pushed);
    }
    EXPECT_EQ(shownScreens(), (std::vector<std::int64_t>{3, 3, 3}));
}

TEST_F(TRQRPDSignInVMTest, ThePasscodeLengthIsANumberOrZero) {
    struct Case {
        json length;
        std::int64_t expected;
    };
    // Blanks before the digits are accepted, and so is a plain number. What cannot be read becomes
    // 0, and so do a negative length and the twenty nines, which exceed the 64-bit range of about
    // 9.2e18 and must neither wrap around nor stop at the largest value.
    const Case cases[] = {
        {"6", 6}, {" 8", 8}, {nullptr, 0}, {"abc", 0}, {"-4", 0}, {"", 0}, {"99999999999999999999", 0}, {8, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length.dump());
        const auto viewModel = makeViewModel();
        json body = reply(serverChecked());
        body["stepUp"] = {{"length", c.length}};
        // Handed in on the main queue, the reply is handled before the call returns, so the length
        // can be read on the next line. The completion may be null.
        viewModel->handleSignInResponse(TRQRPDSignInWalletResponse::initWithDictionary(body), nullptr);
        EXPECT_EQ(viewModel->passcodeLength(), c.expected);
    }
}

TEST_F(TRQRPDSignInVMTest, AReplyHandedInFromAnotherThreadIsHandledOnTheMainQueue) {
    const auto viewModel = makeViewModel();
    std::vector<bool> answers;
    bool onMain = false;
    // The main thread waits in join() until the call has returned, so the reply has to be queued
    // for later: a blocking switch to the main queue would hang here. For the same reason the
    // callback cannot write to the locals while the other thread is still running.
    std::thread([&] {
        viewModel->handleSignInResponse(TRQRPDSignInWalletResponse::initWithDictionary(reply(serverChecked())),
                                        [&](bool required) {
                                            onMain = platform::DispatchQueue::main()->isCurrent();
                                            answers.push_back(required);
                                        });
    }).join();
    EXPECT_TRUE(answers.empty()) << "nothing before the main queue runs";
    ASSERT_TRUE(testsupport::waitOnMain([&] { return !answers.empty(); }));
    EXPECT_TRUE(onMain);
    EXPECT_EQ(viewModel->secureToken(), kToken);
    EXPECT_EQ(shownScreens(), std::vector<std::int64_t>{3});

    // An empty reply leaves everything empty; without a language to check
    // the versions for, the sequence ends with the failure block.
    const auto empty = makeViewModel();
    answers.clear();
    int legalFailures = 0;
    // Set before the reply is handed in, because the sequence may reach this block while
    // handleSignInResponse is still running.
    empty->setFetchAEMVersionFailureBlock([&] { ++legalFailures; });
    empty->handleSignInResponse(nullptr, [&](bool required) { answers.push_back(required); });
    settle();
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(legalFailures, 1);
    EXPECT_FALSE(empty->secureToken());
    EXPECT_EQ(empty->passcodeLength(), 0);
}

// --- Other actions

TEST_F(TRQRPDSignInVMTest, TheForgottenPasswordPageOpensOnlyOverHttps) {
    struct Case {
        const char* url;
        bool opened;
    };
    // The scheme decides, not the host: the same address is opened over https and refused over
    // http. An empty URL is refused in the same way, without an error.
    const Case cases[] = {
        {"https://wallet.example/forgot", true},
        {"http://wallet.example/forgot", false},
        {"javascript:alert(1)", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        coordinator_->shown.clear();
        json urls = endpoints();
        urls["forgotPasswordUrl"] = c.url;
        // The page address is read from the wallet's endpoints, which a sign-in reply would
        // otherwise fill. Setting them directly makes a sign-in unnecessary.
        TRQRPDServiceContext::context().wallet()->setWalletServerEndPoints(
            TRQRPDWalletServerEndPoints::initWithDictionary(urls));
        // The view model is a temporary and is gone at the end of this line, so the screen has to
        // be requested before performForgotPassword returns.
        makeViewModel()->performForgotPassword();
        if (!c.opened) {
            EXPECT_TRUE(shownScreens().empty());
            continue;
        }
        ASSERT_EQ(shownScreens(), std::vector<std::int64_t>{7});
        const auto* url = std::any_cast<std::shared_ptr<std::string>>(&coordinator_->shown[0].params);
        ASSERT_TRUE(url && *url);
        EXPECT_EQ(**url, c.url);
    }
}

TEST_F(TRQRPDSignInVMTest, RegistrationAndAnotherWalletOpenTheirScreens) {
    const auto viewModel = makeViewModel();
    TRQRPDSignInVM::Message message;
    ASSERT_TRUE(viewModel->isValidEmail(std::string("jane.doe@example.com"), message));
    ASSERT_TRUE(viewModel->isValidPassword(std::string("Secret#123"), message));
    viewModel->performNavigateToRegistration();
    viewModel->performWalletSelectionInWeb();
    // Registration opens as screen 0 and the wallet selection as screen 5. The two get different
    // things: registration a view model with its own copy of the user, the wallet selection this
    // sign-in view model itself.
    ASSERT_EQ(shownScreens(), (std::vector<std::int64_t>{0, 5}));
    const auto* registration =
        std::any_cast<std::shared_ptr<TRQRPDRegistrationFeatureVM>>(&coordinator_->shown[0].params);
    ASSERT_TRUE(registration && *registration) << "registration opens with its view model";
    EXPECT_EQ((*registration)->flowCoordinator(), viewModel->flowCoordinator()) << "in the same flow";
    EXPECT_NE((*registration)->userDetail(), viewModel->userDetail()) << "a copy of what was typed";
    EXPECT_EQ((*registration)->userDetail()->email, "jane.doe@example.com");
    // The password is missing from the copy rather than empty, while the sign-in keeps its own.
    // Passing it on would put a password into the registration that was typed for another purpose.
    EXPECT_FALSE((*registration)->userDetail()->password) << "the sign-in's password stays behind";
    EXPECT_EQ(viewModel->userDetail()->password, "Secret#123");
    EXPECT_TRUE(viewModel->lookingForAdditionalWallet());
    const auto* given = std::any_cast<std::shared_ptr<TRQRPDSignInVM>>(&coordinator_->shown[1].params);
    ASSERT_TRUE(given);
    EXPECT_EQ(given->get(), viewModel.get());
}

// --- Back, the change button and the flow reset

class TRQRPDSignInVMBackTest : public TRQRPDSignInVMTest {
protected:
    TRQRPDSignInVMBackTest() {
        // Capture left running by an earlier test would otherwise be saved as the outside handler,
        // and leftTheFlow() would answer the wrong way round.
        TRQRPDExceptionManager::sharedManager()->stopExceptionHandling();
        handlerBefore_ = platform::getUncaughtExceptionHandler();
        TRQMerchantSDKContext::context().setAddPaymentMethodHandler(
            [this](std::shared_ptr<TRQPaymentMethod> method, std::optional<platform::Error> error) {
                EXPECT_FALSE(method);
                // ASSERT returns from the callback here, which keeps the next line from reading a
                // missing error.
                ASSERT_TRUE(error);
                errors_.push_back(*error);
            });
    }
    // The flag sits in the shared context and changes both the back action and the change button,
    // so it must not reach the next test.
    ~TRQRPDSignInVMBackTest() override { TRQRPDServiceContext::context().setIsAddFendrelPaymentMethod(false); }

    // Whether the express flow was left (crash capture stopped).
    bool leftTheFlow() const { return platform::getUncaughtExceptionHandler() == handlerBefore_; }

    platform::UncaughtExceptionHandler handlerBefore_ = nullptr;
    // The number of entries matters as much as their content: the merchant may be told just once
    // that registration was not completed.
    std::vector<platform::Error> errors_;
};

TEST_F(TRQRPDSignInVMBackTest, APushedScreenPopsUnlessTheChangeButtonIsNeededAndARootOneLeaves) {
    struct Case {
        const char* what;
        bool pushed;
        bool rememberedWithoutPin;
        bool addPaymentMethod;
        bool expectPop;
        bool expectError;
    };
    // Pushed with a remembered wallet and no PIN means that the change button is needed, and back
    // then leaves the flow instead of popping. While a payment method is being added the button is
    // not needed, so the same pushed screen pops again and reports nothing. A root screen has
    // nothing to pop to and leaves; it reports an error when a payment method was being added.
    const Case cases[] = {
        {"pushed", true, false, false, true, false},
        {"pushed, change button", true, true, false, false, false},
        {"root", false, false, false, false, false},
        {"root, adding a payment method", false, false, true, false, true},
        // A pushed screen only pops, also while adding a payment method.
        {"pushed, adding a payment method", true, true, true, true, false},
    };
    // Switched on for all cases, so that the need for the change button depends on the remembered
    // wallet and on adding a payment method.
    TRQRPDFeatureFlags::sharedInstance().setPinAuthenticationEnabled(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TRQRPDUtils::deleteAllPaymentAndWalletDetails();
        if (c.rememberedWithoutPin) {
            rememberWallet("101");
        }
        TRQRPDServiceContext::context().setIsAddFendrelPaymentMethod(c.addPaymentMethod);
        // Stopping and starting again puts each case inside a running flow, even when the case
        // before left it. The assertion after it confirms this, so a later true from leftTheFlow()
        // is the work of the back action.
        TRQRPDExceptionManager::sharedManager()->stopExceptionHandling();
        TRQRPDExceptionManager::sharedManager()->startExceptionHandling();
        ASSERT_FALSE(leftTheFlow());
        coordinator_->pops = 0;
        errors_.clear();

        const auto viewModel = makeViewModel();
        viewModel->setIsPushInNavigationController(c.pushed);
        viewModel->performBackAction();
        testsupport::drainMain();
        EXPECT_EQ(coordinator_->pops, c.expectPop ? 1 : 0);
        // Popping and leaving exclude each other: a pop goes back to a screen inside the flow, so
        // crash capture has to go on.
        EXPECT_EQ(leftTheFlow(), !c.expectPop);
        ASSERT_EQ(errors_.size(), c.expectError ? 1u : 0u);
        if (c.expectError) {
            EXPECT_EQ(errors_[0].domain(), TRQMerchantSDKPaymentMethodErrorDomain);
            EXPECT_EQ(errors_[0].code(), 10013);
            EXPECT_EQ(errors_[0].localizedDescription(), "Registration not completed");
            viewModel->performBackAction();
            EXPECT_EQ(errors_.size(), 1u) << "the merchant hears once";
        }
    }
}

TEST_F(TRQRPDSignInVMTest, TheChangeButtonNeedsARememberedWalletPinAuthenticationAndNoPin) {
    struct Case {
        bool remembered;
        bool pinFlag;
        bool pinCreated;
        bool addPaymentMethod;
        bool expected;
    };
    // The first row meets the four conditions, and each later row breaks one of them: no
    // remembered wallet, PIN authentication off, a PIN already created, a payment method being
    // added. That way no condition can hide behind another.
    const Case cases[] = {
        {true, true, false, false, true}, {false, true, false, false, false}, {true, false, false, false, false},
        {true, true, true, false, false}, {true, true, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.remembered << c.pinFlag << c.pinCreated << c.addPaymentMethod);
        TRQRPDUtils::deleteAllPaymentAndWalletDetails();
        if (c.remembered) {
            rememberWallet("101");
        }
        makeSettingsRecord();
        // Written after the wipe and after the settings record is made, since the wipe at the top
        // of the loop would remove it.
        TRQRPDUtils::persistIsPinCreated(c.pinCreated);
        TRQRPDFeatureFlags::sharedInstance().setPinAuthenticationEnabled(c.pinFlag);
        TRQRPDServiceContext::context().setIsAddFendrelPaymentMethod(c.addPaymentMethod);
        EXPECT_EQ(makeViewModel()->isChangeButtonRequired(), c.expected);
    }
}

TEST_F(TRQRPDSignInVMTest, ResettingToANewSignInWipesTheRememberedWallet) {
    rememberWallet("101");
    makeSettingsRecord();
    const auto viewModel = makeViewModel(TRQRPDSignInFlowType::newSignIn);
    // The view model was created for a new sign-in and the wallet is still there afterwards, so
    // creation wipes nothing. It takes a reset call with newSignIn to do that.
    viewModel->resetSignInFlowType(TRQRPDSignInFlowType::returningUserWithoutPin);
    EXPECT_EQ(viewModel->signInFlowType(), TRQRPDSignInFlowType::returningUserWithoutPin);
    EXPECT_TRUE(TRQWalletPreferenceStore::store().getFirstWallet()) << "only a new sign-in wipes";
    EXPECT_TRUE(TRQRPDUtils::retrieveMerchantInstanceId());

    viewModel->resetSignInFlowType(TRQRPDSignInFlowType::newSignIn);
    EXPECT_EQ(viewModel->signInFlowType(), TRQRPDSignInFlowType::newSignIn);
    EXPECT_FALSE(TRQWalletPreferenceStore::store().getFirstWallet());
    // The instance id goes together with the wallet, so the next sign-in does not continue under
    // the id of the forgotten user.
    EXPECT_FALSE(TRQRPDUtils::retrieveMerchantInstanceId());
}

TEST_F(TRQRPDSignInVMTest, TheMerchantsSwitchAloneAndTheSelectedCountry) {
    // Switching express pairing off has to turn off express checkout as a whole, while the
    // merchant's own setting still reads as enabled. The two questions must stay separate.
    TRQRPDFeatureFlags::sharedInstance().setExpressPairingEnabled(false);
    const auto viewModel = makeViewModel();
    EXPECT_FALSE(viewModel->isExpressCheckoutEnabled());
    EXPECT_TRUE(viewModel->isExpressCheckoutEnabledByMerchant());
    const auto us = country({{"countryCode", "+1"}});
    viewModel->updateUserSelectedCountry(us);
    EXPECT_EQ(TRQMerchantSDKContext::context().userSelectedCountry(), us);
    // The SDK context outlives this test, and a country left in it would count as the user's
    // choice in the tests that follow.
    TRQMerchantSDKContext::context().setUserSelectedCountry(nullptr);
}

}  // namespace
