/*
 * Drives the view model of a remembered-wallet checkout from the cards it offers, through the
 * request it sends and the reply it gets, to the hand-off to the merchant. A typical test scripts
 * a reply by request type, makes a view model, confirms through checkout() and then pumps the main
 * queue with settle() or waitOnMain(), because the outcome arrives later. Results are read from
 * recorders: CheckoutReport for the screen's callbacks, coordinator_->shown for opened screens,
 * delegate_->finished for merchant hand-offs. Stored cards, the token record, the feature flags
 * and the service context live outside the view model, so a second view model in the same test
 * sees what the first one left.
 */
#include "TRQMerchant/RPD/UserInterface/RecognizedCheckout/TRQRPDRecognizeCheckoutVM.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "TRQMerchant/Checkout/TRQCheckout.h"
#include "TRQMerchant/Initialization/TRQConfiguration.h"
#include "TRQMerchant/RPD/Model/TRQRPDPaymentCardBrandInfo.h"
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/Model/TRQRPDWallet.h"
#include "TRQMerchant/RPD/Model/TRQRPDWalletServerEndPoints.h"
#include "TRQMerchant/RPD/RPDService/Checkout/TRQRPDCheckoutWithPasswordRequest.h"
#include "TRQMerchant/RPD/RPDService/Checkout/TRQRPDCheckoutWithTokenRequest.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentManager.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDUpdateTnCRequest.h"
#include "TRQMerchant/RPD/RPDService/SignIn/TRQRPDLegalDocInfo.h"
#include "TRQMerchant/RPD/RPDService/SignIn/TRQRPDSignInWithPinRequest.h"
#include "TRQMerchant/RPD/Security/TRQBiometricRouter.h"
#include "TRQMerchant/RPD/Security/TRQRPDCryptoImpl.h"
#include "TRQMerchant/RPD/UserInterface/LegalContent/TRQRPDLegalContentVM.h"
#include "TRQMerchant/RPD/UserInterface/OneTimePasscode/TRQRPDOneTimePasscodeFeatureVM.h"
#include "TRQMerchant/RPD/UserInterface/PinOperation/TRQRPDPinOperationConstants.h"
#include "TRQMerchant/RPD/UserInterface/RecognizedCheckout/TRQRPDRecognizeCheckoutFeatureVM.h"
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInFeatureVM.h"
#include "TRQMerchant/RPD/UserInterface/ThreeDS/TRQRPD3DSVerificationVM.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDFeatureFlags.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/SupportingComponents/Persistence/TRQPaymentCardStore.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQConstants.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/security/PublicKey.h"
#include "tests/TRQMerchant/RPD/UserInterface/RecognizedCheckout/RecognizeCheckoutFixture.h"
#include "tests/support/KeychainFixture.h"
#include "tests/support/RunLoopHelpers.h"

namespace {

using trqtest::CheckoutReport;
using trqtest::FakeRPDServices;
using trqtest::kInstanceId;
using trqtest::kWalletId;
using Answer = testsupport::ScriptedAuthenticationProvider::Answer;
using VM = TRQRPDRecognizeCheckoutVM;
using LegalType = TRQRPDLegalContentType;

std::vector<std::string> idsOf(const VM::Cards& cards) {
    std::vector<std::string> ids;
    for (const auto& card : cards) {
        ids.push_back(card->cardId.value_or("<none>"));
    }
    return ids;
}

// Reads the store directly, past the view model, to show what was really saved. A store that
// returns nothing for the wallet and one that returns an empty list both read as an empty vector
// here.
std::vector<std::string> storedCardIds() {
    const auto cards = TRQPaymentCardStore::store().getAllCardsForWallet(kWalletId);
    return cards ? idsOf(*cards) : std::vector<std::string>{};
}

// A reply the wallet accepted: a transaction, and the server checked the
// legal versions itself.
nlohmann::json completedReply(nlohmann::json changes = nlohmann::json::object()) {
    // The defaults describe the shortest road: there is a transaction, no legalDoc and no
    // stepUpUrl, so a checkout answered with this reply ends in "success 0" and a hand-off to the
    // merchant.
    nlohmann::json reply = {{"transactionId", "txn-1"},
                            {"checkoutResourceUrl", "https://wallet.test/resource/1"},
                            {"pairingTransactionId", "pair-1"},
                            {"secureToken", "secure-1"},
                            {"agreementVersionData", {{"isVersionCheckPerformed", true}}}};
    // A JSON merge patch works key by key inside nested objects but replaces arrays whole, and a
    // null value would remove its key. Patching agreementVersionData with isVersionCheckPerformed
    // false therefore overwrites that flag and adds further keys beside it, while transactionId
    // and the other defaults stay.
    reply.merge_patch(changes);
    return reply;
}

// A biometric handler that records what the view model asks of it.
class RecordingBiometric : public TRQBiometric {
public:
    // The overrides with empty bodies drop their completions. A test that installs this handler
    // must not wait for a prompt, a keychain write or a decryption, since no answer would come.
    void performBiometricAuthentication(PromptCompletion) override {}
    void generateKeyPairWithCompletion(const KeyPairCompletion& completion) override {
        // Counted before the failure branch, so a failed attempt counts too. The completion runs
        // before this method returns, which lets a test read the key on the line after the
        // enrolment call.
        ++generated;
        if (failGeneration) {
            // A failure delivers an error and no key text; the view model has to turn that into a
            // missing public key for its caller.
            completion(nullptr, std::nullopt, platform::Error("keychain", -25293));
            return;
        }
        // The running number makes every generated key distinct and predictable: the first pair
        // gives "public-key-1", the value the enrolment test later passes back by hand.
        completion(nullptr, "public-key-" + std::to_string(generated), std::nullopt);
    }
    void base64EncodedASN1FromattedPublicKey(const std::string&, const TextCompletion&) override {}
    void storeToKeyChain(const std::string&, const std::optional<platform::Bytes>&, const ErrorCompletion&) override {}
    void deleteStoreKeyChain(const std::string&, ErrorCompletion) override {}
    void evaluateBiometricAvailableWithCompletion(AvailabilityCompletion) override {}
    bool isBiometricsAvailable() override { return available; }
    TRQBiometryType biometricsType() override { return type; }
    void decryptLongLivedToken(const std::optional<std::string>&, TextCompletion) override {}
    // Generating a pair and storing its private key are separate calls on the handler. Counting
    // the second alone shows when the view model commits to a new key.
    void storePrivateKey() override { ++privateKeysStored; }
    std::optional<std::string> cancelTitle() const override { return title; }
    void setCancelTitle(std::optional<std::string> value) override { title = std::move(value); }

    bool available = true;
    bool failGeneration = false;
    TRQBiometryType type = TRQBiometryType::Fingerprint;
    int generated = 0;
    // Atomic, so the count stays well defined if the view model stores the key on a thread other
    // than the one that reads it.
    std::atomic<int> privateKeysStored{0};
    std::optional<std::string> title;
};

// Gives the tests one known starting point: all three wallet features on and the merchant's
// express checkout off. A test then switches off, or on, just the setting it is about.
class TRQRPDRecognizeCheckoutVMTest : public trqtest::RecognizeCheckoutTest {
protected:
    TRQRPDRecognizeCheckoutVMTest() {
        // The flags are one shared object, so a value set by an earlier test would still be there.
        // Setting all three here keeps the tests independent of the order they run in.
        auto& flags = TRQRPDFeatureFlags::sharedInstance();
        flags.setBiometricsEnabled(true);
        flags.setPinAuthenticationEnabled(true);
        flags.setExpressPairingEnabled(true);
        // Off by default because the merchant's express checkout changes two things at once: it
        // rules out biometrics and it adds the pairing block to the checkout request.
        configuration_->setExpressCheckoutEnabled(false);
    }

    // Reduces the recorded navigation to the screen numbers in the order they were opened, so one
    // comparison shows both which screens came and that no other did.
    std::vector<std::int64_t> shownScreens() const {
        std::vector<std::int64_t> screens;
        for (const auto& shown : coordinator_->shown) {
            screens.push_back(shown.screen);
        }
        return screens;
    }
};

// --- Cards

TEST_F(TRQRPDRecognizeCheckoutVMTest, StoredCardsAreSplitAndTheFirstValidPreferredCardIsSelectedAndMovedToTheFront) {
    // The expected lists hold the state after the selected card was moved, not the stored order.
    struct Case {
        const char* label;
        std::vector<nlohmann::json> cards;
        std::vector<std::string> valid;
        std::vector<std::string> invalid;
        std::optional<std::string> selected;
    };
    // In the second case the stored order is a, b, c with b and c preferred: b is picked and moved
    // ahead of a, and c keeps its place, giving b, a, c. In the first case both preferred cards
    // are invalid, a by expiry and b by brand, so c is selected where it stands.
    const std::vector<Case> cases = {
        {"an expired or unaccepted preferred card is invalid; the first valid one is selected in place",
         {card("a", "brevant", true, true), card("b", "varnel", false, true), card("c", "tesmo"), card("d", "brevant")},
         {"c", "d"},
         {"a", "b"},
         "c"},
        {"of two valid preferred cards the first goes to the front",
         {card("a", "brevant"), card("b", "tesmo", false, true), card("c", "brevant", false, true)},
         {"b", "a", "c"},
         {},
         "b"},
        {"cards without a brand or an id are listed but never offered",
         {card("", "brevant", false, true), card("x", ""), card("y", "tesmo")},
         {"y"},
         {"<none>", "x"},
         "y"},
        {"no valid card: nothing selected", {card("a", "kestrin")}, {}, {"a"}, std::nullopt},
        {"nothing stored", {}, {}, {}, std::nullopt},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.label);
        // The store outlives the view model, so the cards of the previous case would otherwise be
        // fetched again.
        TRQPaymentCardStore::store().deleteAllRecords();
        // With no cards the store is left untouched after the deletion, so the last case covers a
        // wallet for which nothing was ever saved, not one with an empty list.
        if (!test.cards.empty()) {
            storeCards(test.cards);
        }
        const auto viewModel = makeViewModel();
        // The lists and the selection are read after this call, since it is what splits the stored
        // cards.
        viewModel->fetchCards();
        EXPECT_EQ(idsOf(viewModel->validCards()), test.valid);
        EXPECT_EQ(idsOf(viewModel->invalidCards()), test.invalid);
        const auto& selected = viewModel->selectedCard();
        // An absent selection and a selected card without an id would both give nullopt here. The
        // third case rules the second reading out, because the card without an id is expected
        // among the invalid ones.
        EXPECT_EQ(selected ? selected->cardId : std::nullopt, test.selected);
    }
}

// --- The authentication choice

TEST_F(TRQRPDRecognizeCheckoutVMTest, BiometricsNeedsTheFlagTheDeviceAFutureTokenAndNoMerchantExpressCheckout) {
    // Each case after the first breaks one condition and leaves the others as they were, so a
    // wrong result points at the condition that was ignored.
    struct Case {
        const char* label;
        bool flag;
        bool tokenStored;
        double expiryDays;
        bool merchantExpress;
        bool canUseBiometric;
    };
    // An expiry of -1 days puts the end of the token one day before now, while 30 leaves it well
    // in the future. The threshold is 10 days in each stored record and plays no part in this
    // choice.
    const std::vector<Case> cases = {
        {"everything holds", true, true, 30, false, true},
        {"the biometrics flag is off", false, true, 30, false, false},
        {"no token record", true, false, 30, false, false},
        {"the token has expired", true, true, -1, false, false},
        {"the merchant enables express checkout", true, true, 30, true, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.label);
        // Needed before each case, because a record saved by the previous one would make "no token
        // record" pass for the wrong reason.
        deleteTokenRecord();
        if (test.tokenStored) {
            saveTokenRecord("encrypted", 10, test.expiryDays);
        }
        // Both settings are in place before the view model is made, so anything it works out while
        // being built already rests on this case's values.
        TRQRPDFeatureFlags::sharedInstance().setBiometricsEnabled(test.flag);
        configuration_->setExpressCheckoutEnabled(test.merchantExpress);
        const auto viewModel = makeViewModel();
        EXPECT_EQ(viewModel->canUseBiometric(), test.canUseBiometric);
        // No PIN has been created in this test, so without biometrics the choice falls to the
        // password, which has no image.
        EXPECT_EQ(viewModel->imageAssetName(),
                  test.canUseBiometric ? std::optional<std::string>("touchid") : std::nullopt);
    }
}

TEST_F(TRQRPDRecognizeCheckoutVMTest, PinNeedsTheFlagAndACreatedPinAndNamesThePromptsFallback) {
    // The PIN flag is on from the fixture, so the missing created PIN is the one thing that keeps
    // the PIN from being offered.
    const auto withoutPin = makeViewModel();
    EXPECT_FALSE(withoutPin->canUsePin());
    // The prompt's cancel button carries the name of what follows a cancel: the password here, the
    // PIN once one exists.
    EXPECT_EQ(withoutPin->biometricHandler()->cancelTitle(),
              TRQUtils::localeProviderText("trq_rpd_checkout_use_password"));

    TRQRPDUtils::persistIsPinCreated(true);
    // A second view model is made after the PIN was recorded, because the cancel title checked
    // below belongs to a handler that is set up with the view model.
    const auto withPin = makeViewModel();
    EXPECT_TRUE(withPin->canUsePin());
    EXPECT_EQ(withPin->biometricHandler()->cancelTitle(), TRQUtils::localizedStringForKey("trq_rpd_checkout_use_pin"));
    EXPECT_EQ(withPin->imageAssetName(), "pin") << "no token: the PIN is the choice";

    // Switched under a view model that already exists: canUsePin() must follow the flag at the
    // time of the call and not a value kept from construction.
    TRQRPDFeatureFlags::sharedInstance().setPinAuthenticationEnabled(false);
    EXPECT_FALSE(withPin->canUsePin());
    // Works out the choice anew. The PIN is now barred and there is no token, so the image that
    // was "pin" a moment ago has to go.
    withPin->setButtonConfirmText();
    EXPECT_EQ(withPin->imageAssetName(), std::nullopt) << "the password: no image";
}

// --- The checkout request

TEST_F(TRQRPDRecognizeCheckoutVMTest, TheCheckoutCarriesExactlyOneCredentialAndTheKeyOnlyWhenGiven) {
    // One valid preferred card, so fetchCards() selects it and its id is the one expected in the
    // transaction details.
    storeCards({card("card-1", "brevant", false, true)});
    // The accepted terms version in the request, "2.0", comes from this cached content, and the
    // request takes its language from the same locale.
    cacheLegalContentFor(platform::Locale("en_US"));
    const auto viewModel = makeViewModel();
    viewModel->fetchCards();

    struct Case {
        std::optional<std::string> password, pin, publicKey, token;
        std::optional<std::string> sentPassword, sentPin, sentToken;
    };
    // Given a password and a token, the token goes alone; given a password and a PIN, the PIN goes
    // alone. With nothing given, the request carries an empty password instead of no credential at
    // all.
    const std::vector<Case> cases = {
        {"typed", std::nullopt, std::nullopt, "llt", std::nullopt, std::nullopt, "llt"},
        {"typed", "1234", "pk", std::nullopt, std::nullopt, "1234", std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, "", std::nullopt, std::nullopt},
    };
    for (const auto& test : cases) {
        // The public key travels independently of the credential: it is compared with the input
        // itself, so it must be absent in the cases that give none.
        const auto request =
            viewModel->setupTRQRPDCheckoutRequest(test.password, test.pin, test.publicKey, test.token, true);
        EXPECT_EQ(request->password, test.sentPassword);
        EXPECT_EQ(request->pin, test.sentPin);
        EXPECT_EQ(request->longLivedToken, test.sentToken);
        EXPECT_EQ(request->publicKey, test.publicKey);
    }

    // One plain password request for checking the fields that do not depend on the credential. The
    // final true is the user's express switch, which matters once the merchant setting changes
    // below.
    const auto request = viewModel->setupTRQRPDCheckoutRequest("p", std::nullopt, std::nullopt, std::nullopt, true);
    EXPECT_EQ(request->walletId, kWalletId);
    EXPECT_EQ(request->merchantAppInstanceId, kInstanceId);
    EXPECT_EQ(request->merchantCheckoutIdentifier, "checkout-1");
    EXPECT_EQ(request->preferredLanguage, "en_US");
    EXPECT_EQ(request->currencyNumber, "840");
    EXPECT_FALSE(request->supress3ds);
    EXPECT_EQ(request->transactionDetails()->cardId, "card-1");
    EXPECT_EQ(request->transactionDetails()->cartId, "cart-1");
    EXPECT_EQ(request->aemDetails()->aemTnCVersion, "2.0");
    EXPECT_FALSE(request->expressCheckoutEnabled) << "the merchant does not enable express checkout";
    EXPECT_FALSE(request->pairingIntegrationModel());

    // Express checkout needs both sides. With the merchant setting on, the user's switch decides
    // the flag in the request, while the pairing block follows the merchant setting alone.
    configuration_->setExpressCheckoutEnabled(true);
    const auto expressOff = viewModel->setupTRQRPDCheckoutRequest("p", std::nullopt, std::nullopt, std::nullopt, false);
    EXPECT_FALSE(expressOff->expressCheckoutEnabled) << "the switch is off";
    EXPECT_TRUE(expressOff->pairingIntegrationModel()) << "and the pairing block still goes";
    EXPECT_TRUE(viewModel->setupTRQRPDCheckoutRequest("p", std::nullopt, std::nullopt, std::nullopt, true)
                    ->expressCheckoutEnabled);
    // Checked while the merchant setting is still on: the checkout that runs after a legal
    // acceptance does not ask for express checkout even then.
    EXPECT_FALSE(viewModel->setupTRQRPDCheckoutWithTokenRequest()->expressCheckoutEnabled);
}

// Two taps on confirm send one checkout (the second would charge twice).
TEST_F(TRQRPDRecognizeCheckoutVMTest, ConfirmIsIgnoredWhileItsCheckoutRuns) {
    services_->answer<TRQRPDCheckoutWithPasswordRequest>(FakeRPDServices::serverError("INCORRECT_PASSWORD", "wrong"));
    // Holding the reply keeps the first checkout in flight, so the second confirm is certain to
    // meet a running one. Without it the outcome would depend on how fast the fake answers.
    services_->holdAnswers();
    const auto viewModel = makeViewModel();
    CheckoutReport first;
    CheckoutReport second;
    checkout(*viewModel, first);
    // Expected to do nothing: no request and no callback. The second report must stay empty even
    // after the first one has been answered.
    checkout(*viewModel, second);
    EXPECT_EQ(services_->requests<TRQRPDCheckoutWithPasswordRequest>().size(), 1u);
    EXPECT_TRUE(viewModel->isCheckoutRunning());

    services_->releaseAnswers();
    ASSERT_TRUE(settle(first));
    // The "-" stands where a code would be: the wallet's INCORRECT_PASSWORD is not passed to the
    // screen, unlike the card codes checked further down.
    EXPECT_EQ(first.calls, std::vector<std::string>{"failure wrong -"});
    EXPECT_TRUE(second.calls.empty());

    CheckoutReport retry;
    // The scripted failure still answers this request type, so the retry ends as the first did.
    // What counts is that the running state was cleared by the failure.
    checkout(*viewModel, retry);
    ASSERT_TRUE(settle(retry));
    EXPECT_EQ(services_->requests<TRQRPDCheckoutWithPasswordRequest>().size(), 2u) << "after the reply a new one goes";
}

// The wallet's callbacks hold the view model weakly and nothing of the
// screen, so nothing of the screen is released on the wallet's queue; the
// screen's callbacks are given up once one of them ran.
TEST_F(TRQRPDRecognizeCheckoutVMTest, TheScreensCallbacksStayWithTheViewModelUntilOneRuns) {
    services_->answer<TRQRPDCheckoutWithPasswordRequest>(completedReply());
    services_->holdAnswers();
    const auto viewModel = makeViewModel();
    // Stands in for the screen. Its use count tells who still holds the callbacks that captured
    // it.
    const auto screen = std::make_shared<int>(0);
    CheckoutReport report;
    viewModel->performCheckoutWithPassword(
        "pw", std::nullopt, std::nullopt, std::nullopt, false,
        [screen, &report](bool) { report.calls.push_back("success"); },
        [screen](std::optional<std::string>, std::optional<std::string>) {});
    // Each of the two lambdas captured its own copy, so 1 + 2 = 3 while the reply is held. A
    // further copy inside the callbacks given to the wallet client would show up as a higher
    // count.
    EXPECT_EQ(screen.use_count(), 3) << "the test's and the view model's two";
    services_->releaseAnswers();
    ASSERT_TRUE(settle(report));
    // Back to 1 means that the failure callback was dropped as well, although just the success
    // callback ran. Keeping the unused one would keep the screen alive.
    EXPECT_EQ(screen.use_count(), 1);
}

// --- Replies

TEST_F(TRQRPDRecognizeCheckoutVMTest, AServerCheckedReplyHandsOffOrAsksForTheLegalDocuments) {
    services_->answer<TRQRPDCheckoutWithPasswordRequest>(completedReply());
    const auto viewModel = makeViewModel();
    CheckoutReport report;
    checkout(*viewModel, report);
    ASSERT_TRUE(settle(report));
    // The number is the success callback's argument: 0 means no legal acceptance is needed, 1
    // means the screen must ask for one first.
    EXPECT_EQ(report.calls, std::vector<std::string>{"success 0"});
    ASSERT_EQ(delegate_->finished.size(), 1u) << "the merchant hears of the checkout";
    EXPECT_EQ(viewModel->secureToken(), "secure-1");

    // Of the two documents one has a type the view model does not know. It must be ignored, or the
    // result below would be something other than the privacy policy alone.
    services_->answer<TRQRPDCheckoutWithPasswordRequest>(completedReply(
        {{"legalDoc", {{{"type", "PRIVACY_POLICY"}, {"url", "https://wallet.test/pp"}}, {{"type", "OTHER"}}}}}));
    CheckoutReport legal;
    checkout(*viewModel, legal);
    ASSERT_TRUE(settle(legal));
    EXPECT_EQ(legal.calls, std::vector<std::string>{"success 1"});
    EXPECT_EQ(viewModel->legalContentType(), LegalType::privacyPolicy);
    // The count of 1 is still the hand-off of the first checkout, since the delegate is shared by
    // both confirmations in this test.
    EXPECT_EQ(delegate_->finished.size(), 1u) << "waits for the acceptance";
}

TEST_F(TRQRPDRecognizeCheckoutVMTest, TheDeviceComparesTheAcceptedVersionsWithTheFetchedOnes) {
    struct Case {
        const char* tnc;
        const char* privacy;
        const char* expected;
        std::optional<LegalType> type;
    };
    // The cached documents are at 2.0 for the terms and 3.1 for the privacy policy. Accepted
    // versions of 2.0 and 3.0 therefore leave the privacy policy open, 1.9 and 3.1 leave the
    // terms, and 1.0 with 1.0 leaves both.
    const std::vector<Case> cases = {
        {"2.0", "3.1", "success 0", std::nullopt},
        {"2.0", "3.0", "success 1", LegalType::privacyPolicy},
        {"1.9", "3.1", "success 1", LegalType::termsAndConditions},
        {"1.0", "1.0", "success 1", LegalType::both},
    };
    // Cached once for all the cases, under the same locale that each reply names, so the
    // comparison finds its versions without a lookup.
    cacheLegalContentFor(platform::Locale("en_US"));
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.tnc) + " " + test.privacy);
        // Setting isVersionCheckPerformed to false is what moves the comparison from the server to
        // the device; the accepted versions are then read from the same block.
        services_->answer<TRQRPDCheckoutWithPasswordRequest>(
            completedReply({{"agreementVersionData",
                             {{"isVersionCheckPerformed", false},
                              {"userAcceptedVersionTNC", test.tnc},
                              {"userAcceptedVersionPrivacyPolicy", test.privacy},
                              {"userPrefferedLanguage", "en_US"}}}}));
        const auto viewModel = makeViewModel();
        CheckoutReport report;
        checkout(*viewModel, report);
        ASSERT_TRUE(settle(report));
        EXPECT_EQ(report.calls, std::vector<std::string>{test.expected});
        if (test.type) {
            EXPECT_EQ(viewModel->legalContentType(), *test.type);
        }
    }
    EXPECT_EQ(delegate_->finished.size(), 1u) << "only the reply that needs no acceptance is handed off";
}

// A payment the wallet completed reaches the merchant even when the legal
// versions cannot be fetched afterwards; without a transaction the road
// ends and the secure token goes.
TEST_F(TRQRPDRecognizeCheckoutVMTest, AFailedVersionFetchSkipsOnlyTheLegalPromptOfACompletedPayment) {
    // No legal content is cached in this test and no answer is scripted for it, so the device
    // check this reply demands has to fetch the versions and fails.
    const nlohmann::json deviceCheck = {
        {"agreementVersionData", {{"isVersionCheckPerformed", false}, {"userAcceptedVersionTNC", "1.0"}}}};
    services_->answer<TRQRPDCheckoutWithPasswordRequest>(completedReply(deviceCheck));
    const auto viewModel = makeViewModel();
    int fetchFailures = 0;
    viewModel->setFetchAEMVersionFailureBlock([&] { ++fetchFailures; });
    CheckoutReport report;
    checkout(*viewModel, report);
    ASSERT_TRUE(settle(report));
    // The accepted version 1.0 cannot be compared with anything, yet the reply has a transaction.
    // The payment is done, so it is reported without a legal prompt.
    EXPECT_EQ(report.calls, std::vector<std::string>{"success 0"});
    ASSERT_EQ(delegate_->finished.size(), 1u);
    EXPECT_EQ(fetchFailures, 0);

    // The same reply without its transaction id. That one key decides between going on and
    // stopping when the versions cannot be fetched.
    auto pending = completedReply(deviceCheck);
    pending.erase("transactionId");
    services_->answer<TRQRPDCheckoutWithPasswordRequest>(pending);
    CheckoutReport notCompleted;
    checkout(*viewModel, notCompleted);
    // Waits for the fetch-failure block and not with settle(), because neither checkout callback
    // runs on this road and the report would stay empty until the wait gave up.
    ASSERT_TRUE(testsupport::waitOnMain([&] { return fetchFailures == 1; }));
    EXPECT_TRUE(notCompleted.calls.empty());
    EXPECT_EQ(viewModel->secureToken(), std::nullopt);
    EXPECT_FALSE(viewModel->isCheckoutRunning()) << "the user may confirm again";
    EXPECT_EQ(delegate_->finished.size(), 1u);
}

TEST_F(TRQRPDRecognizeCheckoutVMTest, TheUsersLocaleIsPersistedOnlyWhenTheWalletNamesOne) {
    // The registered locale differs from the en_US used elsewhere in these tests, so falling back
    // to that one instead would be noticed.
    TRQRPDUtils::persistUserRegisteredLocale(platform::Locale("en_GB"));
    cacheLegalContentFor(platform::Locale("en_GB"));
    // An empty language string must count as no language. Saving it would overwrite en_GB with a
    // locale that names nothing.
    services_->answer<TRQRPDCheckoutWithPasswordRequest>(completedReply(
        {{"agreementVersionData", {{"isVersionCheckPerformed", false}, {"userPrefferedLanguage", ""}}}}));
    const auto viewModel = makeViewModel();
    CheckoutReport report;
    checkout(*viewModel, report);
    ASSERT_TRUE(settle(report));
    // Read back from storage after the reply was handled, to show that the registered locale
    // survived it.
    const auto registered = TRQRPDUtils::retrieveUserRegisteredLocale();
    ASSERT_TRUE(registered);
    EXPECT_EQ(registered->identifier(), "en_GB");
    EXPECT_TRUE(legalLookUpLocales().empty()) << "the versions of the registered locale were used";
}

// --- Failures

TEST_F(TRQRPDRecognizeCheckoutVMTest, ACardFailureStoresTheWalletsCardsAndReportsItsCode) {
    // A card stored beforehand shows that the server's list replaces the old one: "old" must be
    // gone afterwards, not merged with the new cards.
    storeCards({card("old", "brevant")});
    auto expired = FakeRPDServices::serverError("CARD_EXPIRED", "expired");
    // The string between the two cards is skipped and the cards around it are kept, so one bad
    // entry does not cost the rest of the list.
    expired.additionalData = {{"paymentCardData", {card("new-1", "brevant"), "not a card", card("new-2", "tesmo")}}};
    services_->answer<TRQRPDCheckoutWithPasswordRequest>(expired);
    const auto viewModel = makeViewModel();
    CheckoutReport report;
    checkout(*viewModel, report);
    ASSERT_TRUE(settle(report));
    EXPECT_EQ(report.calls, std::vector<std::string>{"failure expired CARD_EXPIRED"});
    EXPECT_TRUE(viewModel->cardExpiredOrDeleted());
    EXPECT_EQ(storedCardIds(), (std::vector<std::string>{"new-1", "new-2"}));

    // Four replies without a usable card: an empty array, a text in place of the array, an array
    // of numbers, and no data at all. In none of them may the stored cards be wiped.
    for (const nlohmann::json& data :
         {nlohmann::json{{"paymentCardData", nlohmann::json::array()}}, nlohmann::json{{"paymentCardData", "x"}},
          nlohmann::json{{"paymentCardData", {1, 2}}}, nlohmann::json()}) {
        auto deleted = FakeRPDServices::serverError("CARD_DELETED", "deleted");
        deleted.additionalData = data;
        // Replaces the answer scripted before for this request type, so each pass gets its own
        // payload with the same view model.
        services_->answer<TRQRPDCheckoutWithPasswordRequest>(deleted);
        CheckoutReport again;
        checkout(*viewModel, again);
        ASSERT_TRUE(settle(again));
        // The failure and its code still reach the screen when the card data is unusable; the
        // payload affects the store and not the report.
        EXPECT_EQ(again.calls, std::vector<std::string>{"failure deleted CARD_DELETED"}) << data.dump();
        EXPECT_EQ(storedCardIds(), (std::vector<std::string>{"new-1", "new-2"})) << data.dump();
    }
    EXPECT_EQ(viewModel->alertTitleWithErrorCode("CARD_EXPIRED"), viewModel->texts().cardExpiredAlertTitleText);
}

TEST_F(TRQRPDRecognizeCheckoutVMTest, APinCheckoutFailureGoesToThePinScreenAfterTheCardsAreStored) {
    auto expired = FakeRPDServices::serverError("CARD_EXPIRED", "expired");
    expired.additionalData = {{"paymentCardData", {card("server", "brevant")}}};
    services_->answer<TRQRPDCheckoutWithPasswordRequest>(expired);
    const auto viewModel = makeViewModel();
    std::vector<std::string> pinFailures;
    // Reads the store from inside the callback. A count of 1 proves that the server's card was
    // saved before the PIN screen heard of the failure, because nothing was stored at the start.
    viewModel->setSignInPINFailureBlock([&](const TRVServiceError& error) {
        pinFailures.push_back(error.code.value_or("") + " cards " + std::to_string(storedCardIds().size()));
    });
    CheckoutReport report;
    // A password is passed along with the PIN on purpose: the PIN decides where the failure goes,
    // as it also decides which credential is sent.
    checkout(*viewModel, report, "typed", "1234");
    // The ordinary report stays empty on this road, so the wait is on the PIN failure itself.
    ASSERT_TRUE(testsupport::waitOnMain([&] { return !pinFailures.empty(); }));
    EXPECT_EQ(pinFailures, std::vector<std::string>{"CARD_EXPIRED cards 1"});
    EXPECT_TRUE(report.calls.empty());
    EXPECT_FALSE(viewModel->cardExpiredOrDeleted()) << "the classification is not touched";
}

TEST_F(TRQRPDRecognizeCheckoutVMTest, AnExpiredLongLivedTokenIsDeletedBeforeTheFailureIsReported) {
    // The record is well inside its 30 days by the device's own reckoning. It is the wallet's
    // error code that ends it, not the date.
    saveTokenRecord("encrypted", 10, 30);
    services_->answer<TRQRPDCheckoutWithPasswordRequest>(
        FakeRPDServices::serverError("LONG_LIVE_TOKEN_ALREADY_EXPIRED", "enrol again"));
    const auto viewModel = makeViewModel();
    bool recordGoneAtReport = false;
    CheckoutReport report;
    // Called directly and not through the checkout() helper, because the failure callback has to
    // look at the keychain at the moment it runs.
    viewModel->performCheckoutWithPassword(
        std::nullopt, std::nullopt, std::nullopt, "llt", false, [](bool) {},
        [&](std::optional<std::string> message, std::optional<std::string>) {
            report.calls.push_back(message.value_or(""));
            // Captured here instead of after settle(): a deletion that finished just after the
            // report would pass a later check but leave the screen with a dead token.
            recordGoneAtReport = !storedTokenRecord();
        });
    ASSERT_TRUE(settle(report));
    EXPECT_EQ(report.calls, std::vector<std::string>{"enrol again"});
    EXPECT_TRUE(viewModel->longLivedTokenAlreadExpired());
    EXPECT_TRUE(recordGoneAtReport);
    EXPECT_TRUE(viewModel->isTokenExpired()) << "the next PIN or password checkout enrols again";
}

// --- The long-lived token and the device key

TEST_F(TRQRPDRecognizeCheckoutVMTest, ThePrivateKeyIsStoredOnlyAfterTheTokenOfThisConfirmationsKeyIsSaved) {
    const auto viewModel = makeViewModel();
    const auto handler = std::make_shared<RecordingBiometric>();
    viewModel->setBiometricHandler(handler);
    // The two day counts are sent as strings, and the view model must read them as numbers. One
    // reply serves both successful confirmations below.
    const nlohmann::json token = {
        {"rpdBiometricResponse",
         {{"encryptedLongLivedToken", "ZW5jcnlwdGVk"}, {"thresholdTimeInDays", "10"}, {"expiryTimeInDays", "30"}}}};

    // An enrolment that fails at the wallet keeps the key pair unstored.
    std::optional<std::string> publicKey;
    // Generates the first pair through the recording handler. The pair stays pending in the view
    // model until a checkout made with its public key brings a token.
    viewModel->performBiometricsEnrollment([&](std::optional<std::string> key) { publicKey = key; });
    ASSERT_EQ(publicKey, "public-key-1");
    services_->answer<TRQRPDCheckoutWithPasswordRequest>(FakeRPDServices::serverError("INCORRECT_PASSWORD", "no"));
    CheckoutReport failed;
    checkout(*viewModel, failed, "pw", std::nullopt, publicKey);
    ASSERT_TRUE(settle(failed));
    EXPECT_EQ(handler->privateKeysStored, 0);

    // A later confirmation without a key pair gets a token: the pair kept
    // from before is not stored with it.
    services_->answer<TRQRPDCheckoutWithPasswordRequest>(completedReply(token));
    CheckoutReport withoutKey;
    // No public key goes with this confirmation, so the token in its reply cannot belong to the
    // pending pair. Storing that private key would pair the token with a key that does not open
    // it.
    checkout(*viewModel, withoutKey);
    ASSERT_TRUE(settle(withoutKey));
    EXPECT_EQ(handler->privateKeysStored, 0);
    // The token itself is saved even so; it is just the key that is held back.
    EXPECT_TRUE(storedTokenRecord());

    // With this confirmation's key the pair is stored once the token is.
    CheckoutReport withKey;
    // Passes the text of the pair generated at the start, without a new enrolment. The match
    // between this key and the pending pair is what allows the private key to be stored.
    checkout(*viewModel, withKey, "pw", std::nullopt, "public-key-1");
    ASSERT_TRUE(settle(withKey));
    EXPECT_EQ(handler->privateKeysStored, 1);
    EXPECT_EQ(withKey.calls, std::vector<std::string>{"success 0"});
}

TEST_F(TRQRPDRecognizeCheckoutVMTest, KeyPairFailuresFallBackToThePinOrGoOnWithoutAKey) {
    const auto viewModel = makeViewModel();
    const auto handler = std::make_shared<RecordingBiometric>();
    handler->failGeneration = true;
    viewModel->setBiometricHandler(handler);
    int pinFallbacks = 0;
    viewModel->setFallbackToCheckoutWithPin([&] { ++pinFallbacks; });

    // The placeholder text tells two outcomes apart: a callback that ran with no key leaves
    // nullopt, one that did not run leaves "unset".
    std::optional<std::string> renewedKey = "unset";
    std::function<void()> fallback;
    // A renewal that gets no key pair also hands its caller a way out. The caller decides when to
    // take it, so the PIN fallback runs when that function is called.
    viewModel->performBiometricCheckoutWithTokenRenewal("token", [&](auto key, auto given) {
        renewedKey = key;
        fallback = given;
    });
    EXPECT_EQ(renewedKey, std::nullopt);
    ASSERT_TRUE(fallback);
    fallback();
    EXPECT_EQ(pinFallbacks, 1);

    // Enrolment differs from renewal here: its callback carries just the missing key, and the
    // checkout can go on with the password and without a token.
    std::optional<std::string> enrolledKey = "unset";
    viewModel->performBiometricsEnrollment([&](auto key) { enrolledKey = key; });
    EXPECT_EQ(enrolledKey, std::nullopt);
}

// The device key and token for real: enrol with the password, the wallet
// sends a token encrypted to the key, and the next checkout decrypts it
// behind the biometric prompt.
TEST_F(TRQRPDRecognizeCheckoutVMTest, AnEnrolledTokenIsDecryptedBehindThePromptForTheNextCheckout) {
    // The view model keeps its own biometric handler in this test, so the key pair and the
    // decryption are real and just the prompt is scripted.
    const auto viewModel = makeViewModel();
    std::optional<std::string> publicKey;
    viewModel->performBiometricsEnrollment([&](std::optional<std::string> key) { publicKey = key; });
    ASSERT_TRUE(publicKey);

    const std::string plain = "llt-plain-42";
    // The key text is Base64 over a DER SubjectPublicKeyInfo, the form sent to the wallet.
    // Decoding it again shows that the receiving side can rebuild the key from it.
    const auto devicePublicKey = platform::PublicKey::fromSubjectPublicKeyInfoDER(*platform::base64Decode(*publicKey));
    // The test plays the wallet's part and encrypts the token to the device's public key, so the
    // private key kept on the device is needed to read it.
    const auto cipher = TRQRPDCryptoImpl().rsaEncrypt(platform::toBytes(plain), devicePublicKey, 1, nullptr);
    // The threshold marks when a token should be renewed and the expiry when it stops working.
    // With 0 and 30 days this one is due for renewal at once but remains usable.
    services_->answer<TRQRPDCheckoutWithPasswordRequest>(
        completedReply({{"rpdBiometricResponse",
                         {{"encryptedLongLivedToken", platform::base64Encode(*cipher)},
                          {"thresholdTimeInDays", "0"},
                          {"expiryTimeInDays", "30"}}}}));
    CheckoutReport report;
    checkout(*viewModel, report, "pw", std::nullopt, publicKey);
    ASSERT_TRUE(settle(report));

    // A new view model has none of the first one's memory, so what it decrypts must come from the
    // stored token and the stored private key.
    const auto next = makeViewModel();
    EXPECT_TRUE(next->canUseBiometric());
    // Scripted before the call, since the prompt takes its answer from the script when it comes
    // up.
    authentication_->script({Answer::approve});
    testsupport::Awaited<std::pair<bool, std::optional<std::string>>> decrypted;
    next->performBiometricsAuthentication([&](bool crossed, std::optional<std::string> token) {
        decrypted.set({crossed, token});
    });
    // A missing result would mean that the callback did not come in time, so it is ruled out
    // before the pair inside is read.
    const auto result = decrypted.wait();
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->first) << "a threshold of 0 days is crossed at once";
    EXPECT_EQ(result->second, plain);

    authentication_->script({Answer::cancel});
    testsupport::Awaited<std::pair<bool, std::optional<std::string>>> cancelled;
    next->performBiometricsAuthentication([&](bool crossed, std::optional<std::string> token) {
        cancelled.set({crossed, token});
    });
    // After a cancel the flag is false as well, although the threshold has been crossed: without a
    // token there is nothing to renew.
    EXPECT_EQ(cancelled.wait(), (std::pair<bool, std::optional<std::string>>{false, std::nullopt}));

    // A renewal whose checkout fails leaves the old key: the old token
    // still opens.
    std::optional<std::string> renewedKey;
    // Makes a new key pair while the old private key is still the stored one. The text differs
    // from the first key, which shows that the old pair is not reused.
    next->performBiometricCheckoutWithTokenRenewal(plain, [&](auto key, auto) { renewedKey = key; });
    ASSERT_TRUE(renewedKey);
    EXPECT_NE(renewedKey, publicKey);
    services_->answer<TRQRPDCheckoutWithPasswordRequest>(FakeRPDServices::serverError("INTERNAL_FALIURE", "down"));
    CheckoutReport renewal;
    // The empty password is not what pays: the decrypted token is given too and takes precedence,
    // and the renewed key goes along so the wallet could encrypt a new token to it.
    checkout(*next, renewal, "", std::nullopt, renewedKey, plain);
    ASSERT_TRUE(settle(renewal));
    authentication_->script({Answer::approve});
    testsupport::Awaited<std::optional<std::string>> again;
    // Another fresh view model, so the old key must still be in the keychain. It is a temporary
    // that the test lets go at the end of the statement, and the answer still has to arrive.
    makeViewModel()->performBiometricsAuthentication([&](bool, std::optional<std::string> token) { again.set(token); });
    // The outer optional says whether an answer came at all and the inner one whether it held a
    // token. Both must be present for the values to be equal.
    EXPECT_EQ(again.wait(), std::optional<std::optional<std::string>>(plain));
}

// A damaged record or a token that does not decode reads as no token.
TEST_F(TRQRPDRecognizeCheckoutVMTest, ADamagedTokenRecordOrAnUnreadableTokenFallsBackQuietly) {
    // Writes raw bytes under the key of the token record, so the record exists but cannot be read
    // back as one. Checking for mere presence would wrongly offer biometrics.
    TRQBiometricRouter().storeToKeyChain(kBiometricsEncryptedLongLivedTokenKey, platform::toBytes("not an archive"),
                                         [](std::optional<platform::Error> error) { EXPECT_FALSE(error); });
    const auto damaged = makeViewModel();
    EXPECT_TRUE(damaged->isTokenExpired());
    EXPECT_FALSE(damaged->canUseBiometric());

    // Now the record itself is intact and valid for 30 days, and just the token text inside it is
    // unusable, so the failure moves from the record to the decryption.
    saveTokenRecord("%%% not base64 %%%", 10, 30);
    const auto viewModel = makeViewModel();
    std::optional<std::string> key;
    // Creates a key pair first, so that a missing key is not what makes the decryption fail.
    viewModel->performBiometricsEnrollment([&](auto given) { key = given; });
    ASSERT_TRUE(key);
    authentication_->script({Answer::approve});
    testsupport::Awaited<std::pair<bool, std::optional<std::string>>> decrypted;
    viewModel->performBiometricsAuthentication([&](bool crossed, std::optional<std::string> token) {
        decrypted.set({crossed, token});
    });
    // The user approved, yet the outcome equals that of a cancel: no crossed threshold and no
    // token. The caller can then fall back in the same way for both.
    EXPECT_EQ(decrypted.wait(), (std::pair<bool, std::optional<std::string>>{false, std::nullopt}));
}

// --- 3-D Secure

TEST_F(TRQRPDRecognizeCheckoutVMTest, AStepUpOpens3DSecureAndItsResultHandsOnTheCheckoutReply) {
    // A stepUpUrl in an otherwise complete reply means that the user must be verified first, so
    // the transaction in it must not be reported yet.
    services_->answer<TRQRPDCheckoutWithPasswordRequest>(completedReply({{"stepUpUrl", "https://wallet.test/3ds"}}));
    const auto viewModel = makeViewModel();
    CheckoutReport report;
    checkout(*viewModel, report);
    ASSERT_TRUE(settle(report));
    EXPECT_EQ(shownScreens(), std::vector<std::int64_t>{10});
    ASSERT_TRUE(viewModel->threeDSHandOver());
    EXPECT_EQ(viewModel->threeDSHandOver()->url, "https://wallet.test/3ds");
    const auto verification = viewModel->threeDSVerificationVM();
    ASSERT_TRUE(verification);
    // The screen and the view model must share one verification object. With a copy, the result
    // set on the screen's object would not come back here.
    EXPECT_EQ(std::any_cast<std::shared_ptr<TRQRPD3DSVerificationVM>>(coordinator_->shown.back().params), verification);
    EXPECT_EQ(verification->checkout3DSUrl(), "https://wallet.test/3ds");
    // The merchant hears nothing while the verification is open, although the checkout reply is
    // already there.
    EXPECT_TRUE(delegate_->finished.empty());

    // The verification's result comes through its view model's callback.
    verification->handle3DSResult()(TRQRPD3DSResult::init());
    // The reply kept from before the verification is what is handed on now; no second request is
    // needed.
    ASSERT_EQ(delegate_->finished.size(), 1u);
    // Both the hand-over and the verification are cleared with the result, which is how a late
    // second result can be recognised and dropped.
    EXPECT_FALSE(viewModel->threeDSHandOver());
    EXPECT_FALSE(viewModel->threeDSVerificationVM());

    CheckoutReport again;
    // The same step-up reply answers again, which opens a second verification on the same view
    // model.
    checkout(*viewModel, again);
    ASSERT_TRUE(settle(again));
    ASSERT_TRUE(viewModel->threeDSVerificationVM());
    // A null result counts as a failure: the screen is popped once and an error is kept for the
    // user, while the merchant count stays at 1.
    viewModel->threeDSVerificationVM()->handle3DSResult()(nullptr);
    EXPECT_EQ(coordinator_->pops, 1) << "no result is no success";
    ASSERT_TRUE(viewModel->retrieve3DSfailureError());
    // The error has to be cleared explicitly after it was shown, or a later look would show it
    // again.
    viewModel->resetFailure3DSError();
    EXPECT_FALSE(viewModel->retrieve3DSfailureError());

    viewModel->handle3DSVerificationResult(platform::Error(TRQMerchantErrorDomain, 10000));
    EXPECT_EQ(coordinator_->pops, 1) << "a result without a running verification is dropped";
    EXPECT_EQ(delegate_->finished.size(), 1u);
}

TEST_F(TRQRPDRecognizeCheckoutVMTest, AStepUpPageThatIsNotHttpsFailsHereAndNothingOpens) {
    // Differs from the accepted address of the previous test just in its scheme, so the refusal
    // can have no other cause.
    services_->answer<TRQRPDCheckoutWithPasswordRequest>(completedReply({{"stepUpUrl", "http://wallet.test/3ds"}}));
    const auto viewModel = makeViewModel();
    CheckoutReport report;
    checkout(*viewModel, report);
    ASSERT_TRUE(settle(report));
    ASSERT_EQ(report.calls.size(), 1u);
    // Compares the start of the text, because the wording of the message does not matter here,
    // just that the failure callback ran.
    EXPECT_EQ(report.calls[0].rfind("failure ", 0), 0u) << report.calls[0];
    EXPECT_TRUE(coordinator_->shown.empty());
    EXPECT_TRUE(delegate_->finished.empty());
}

TEST_F(TRQRPDRecognizeCheckoutVMTest, AGoBackFrom3DSecureIsNeverShown) {
    // The filter sits in the construction: code 10003 is dropped there and code 10000 in the same
    // domain is kept, so the screen can show whatever error it finds.
    EXPECT_FALSE(TRQRPDRecognizeCheckoutFeatureVM::initWith3DSError(platform::Error(TRQMerchantErrorDomain, 10003))
                     ->retrieve3DSfailureError());
    const auto shown =
        TRQRPDRecognizeCheckoutFeatureVM::initWith3DSError(platform::Error(TRQMerchantErrorDomain, 10000));
    ASSERT_TRUE(shown->retrieve3DSfailureError());
    EXPECT_EQ(shown->retrieve3DSfailureError()->code(), 10000);
}

// --- Acceptance and the token checkout

TEST_F(TRQRPDRecognizeCheckoutVMTest, AfterAcceptanceTheTokenCheckoutGoesWithTheSecureTokenAndHandsOff) {
    // The terms need accepting, so this reply stops before the merchant is told. Its secure token
    // is what the second checkout needs later.
    services_->answer<TRQRPDCheckoutWithPasswordRequest>(
        completedReply({{"legalDoc", {{{"type", "TERMS_CONDITIONS"}, {"url", "https://wallet.test/tc"}}}}}));
    services_->answer<TRQRPDCheckoutWithTokenRequest>(nlohmann::json{{"transactionId", "txn-2"}});
    // The acceptance goes to the legal services' own fake client, so it is scripted there and not
    // on services_.
    legalServices_->answer<TRQRPDUpdateTnCRequest>(nlohmann::json::object());
    cacheLegalContentFor(platform::Locale("en_US"));
    const auto viewModel = makeViewModel();
    CheckoutReport report;
    checkout(*viewModel, report);
    ASSERT_TRUE(settle(report));
    ASSERT_EQ(report.calls, std::vector<std::string>{"success 1"});

    int accepted = 0;
    viewModel->performUpdateTnC([&] { ++accepted; }, [](const TRVServiceError&) {});
    // The token checkout is started after the acceptance was confirmed; that is the order the
    // screen follows.
    ASSERT_TRUE(testsupport::waitOnMain([&] { return accepted == 1; }));
    int finished = 0;
    // Two calls in a row, as from a double tap. The first marks the checkout as running before it
    // returns, so the second is turned away without a request and without a callback.
    viewModel->performCheckoutWithTokenWithSuccess([&] { ++finished; }, [](std::optional<TRVServiceError>) {});
    viewModel->performCheckoutWithTokenWithSuccess([&] { ++finished; }, [](std::optional<TRVServiceError>) {});
    ASSERT_TRUE(testsupport::waitOnMain([&] { return finished == 1; }));
    const auto requests = services_->requests<TRQRPDCheckoutWithTokenRequest>();
    ASSERT_EQ(requests.size(), 1u) << "a second acceptance tap sends nothing";
    EXPECT_EQ(requests[0]->secureToken, "secure-1");
    // Exactly one hand-off for the whole road: none came from the password checkout, which was
    // waiting for the acceptance, and one came from the token checkout.
    ASSERT_EQ(delegate_->finished.size(), 1u);
}

// --- The PIN screen

TEST_F(TRQRPDRecognizeCheckoutVMTest, ThePinScreenOffersTheBiometricKeyOnlyToPayAndItsActionsLeadOn) {
    // A valid token and a created PIN together, so biometrics can be offered on the PIN screen and
    // leaving it out for a new card is a decision, not a lack of a token.
    saveTokenRecord("encrypted", 10, 30);
    TRQRPDUtils::persistIsPinCreated(true);
    const auto viewModel = makeViewModel();
    std::vector<std::string> calls;
    viewModel->setCheckoutWithPin([&](const std::string& pin) { calls.push_back("pin " + pin); });
    viewModel->setFallbackToCheckoutWithPassword([&] { calls.push_back("password"); });
    viewModel->setCheckoutWithBiomatric([&] { calls.push_back("biometric"); });

    // The first argument tells paying (true) from adding a card (false). It decides what the PIN
    // screen offers and where its actions lead.
    viewModel->launchPinAuthenticationWithCheckout(true, nullptr);
    EXPECT_EQ(shownScreens(), std::vector<std::int64_t>{12});
    const auto pinViewModel = viewModel->pinOperationVM();
    ASSERT_TRUE(pinViewModel);
    // The coordinator got the very object the view model keeps, so the completion called below is
    // the one the screen would call.
    EXPECT_EQ(std::any_cast<std::shared_ptr<TRQRPDPinOperationVM>>(coordinator_->shown[0].params), pinViewModel);
    EXPECT_EQ(pinViewModel->pinOperationType(), TRQRPDPinOperationType::enter);
    EXPECT_EQ(pinViewModel->biometricsType(), static_cast<unsigned>(TRQBiometryType::Fingerprint));
    pinViewModel->pinOperationCompletion()("1234", TRQRPDPinOperationAction::pinEntered);
    EXPECT_EQ(calls, std::vector<std::string>{"pin 1234"}) << "the PIN screen's completion leads here";
    calls.clear();
    // Calls the handler directly for the remaining actions; the line above already showed that the
    // screen's completion arrives there.
    viewModel->handlePinOperationAction("1234", TRQRPDPinOperationAction::pinEntered);
    viewModel->handlePinOperationAction(std::nullopt, TRQRPDPinOperationAction::usePassword);
    viewModel->handlePinOperationAction(std::nullopt, TRQRPDPinOperationAction::biometricKey);
    EXPECT_EQ(calls, (std::vector<std::string>{"pin 1234", "password", "biometric"}));
    // Counts the pops of the four actions taken since the screen opened, the one through the
    // completion included.
    EXPECT_EQ(coordinator_->pops, 2);
    // Resetting the PIN leads to a sign-in that creates a new one, so shouldCreatePin() is true
    // although a PIN exists on this device.
    viewModel->handlePinOperationAction(std::nullopt, TRQRPDPinOperationAction::resetPin);
    auto signIn = coordinator_->lastSignInViewModel();
    ASSERT_TRUE(signIn);
    EXPECT_EQ(signIn->signInFlowType(), TRQRPDSignInFlowType::returningUserWithoutPin);
    EXPECT_TRUE(signIn->shouldCreatePin());
    EXPECT_TRUE(signIn->isPushInNavigationController());

    // Opens the PIN screen again on the same view model, now for adding a card, which replaces the
    // PIN view model kept before.
    viewModel->launchPinAuthenticationWithCheckout(false, nullptr);
    EXPECT_EQ(viewModel->pinOperationVM()->biometricsType(), 0u) << "never to add a card";
    // The same action that led to the password checkout while paying leads to a sign-in here,
    // because there is no payment to confirm.
    viewModel->handlePinOperationAction(std::nullopt, TRQRPDPinOperationAction::usePassword);
    signIn = coordinator_->lastSignInViewModel();
    ASSERT_TRUE(signIn);
    EXPECT_EQ(signIn->signInFlowType(), TRQRPDSignInFlowType::signInToAddCard);
    EXPECT_FALSE(signIn->shouldCreatePin()) << "a PIN exists";
}

TEST_F(TRQRPDRecognizeCheckoutVMTest, TheForegroundRefreshPostsTheBiometricKeyWhilePaying) {
    saveTokenRecord("encrypted", 10, 30);
    std::vector<nlohmann::json> posted;
    // The observer writes into a local vector by reference, so it is removed again before the test
    // ends.
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        kTRQRPDBiomatricStatusChangedNotification, nullptr, nullptr,
        [&](const platform::Notification& notification) { posted.push_back(notification.userInfo); });
    const auto viewModel = makeViewModel();
    viewModel->setBiomatricType();
    EXPECT_TRUE(posted.empty()) << "no PIN screen yet";

    viewModel->launchPinAuthenticationWithCheckout(false, nullptr);
    viewModel->setBiomatricType();
    EXPECT_TRUE(posted.empty()) << "adding a card";

    viewModel->launchPinAuthenticationWithCheckout(true, nullptr);
    viewModel->setBiomatricType();
    // Changed between two refreshes of one open PIN screen: the second must post 0 to take the
    // biometric key away, not stay silent.
    configuration_->setExpressCheckoutEnabled(true);
    viewModel->setBiomatricType();
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    ASSERT_EQ(posted.size(), 2u);
    // The token is valid and the screen is open for paying, so the first refresh posts 1.
    EXPECT_EQ(posted[0], nlohmann::json({{kTRQRPDBiomatricType, 1}}));
    EXPECT_EQ(posted[1], nlohmann::json({{kTRQRPDBiomatricType, 0}})) << "express checkout by the merchant";
}

// --- Sign-in with PIN before adding a card

TEST_F(TRQRPDRecognizeCheckoutVMTest, ASignInWithPinLeadsToThePasscodeScreenWithWhatItNeeds) {
    // The passcode length arrives as the text "6" and is expected as the number 6 further down.
    // The agreement block says that the versions were checked, so no legal prompt comes in
    // between.
    services_->answer<TRQRPDSignInWithPinRequest>(
        nlohmann::json{{"secureToken", "pin-secure"},
                       {"stepUp", {{"length", "6"}}},
                       {"walletServerEndpoints", {{"sendOtpUrl", "https://wallet.test/otp/send"}}},
                       {"agreementVersionData", {{"isVersionCheckPerformed", true}}}});
    const auto viewModel = makeViewModel();
    std::vector<bool> reports;
    // With false the entered PIN signs the user in and sends no checkout. The callback's argument
    // says whether legal documents must be accepted first.
    viewModel->launchPinAuthenticationWithCheckout(false, [&](bool legal) { reports.push_back(legal); });
    viewModel->handlePinOperationAction("9876", TRQRPDPinOperationAction::pinEntered);
    ASSERT_TRUE(testsupport::waitOnMain([&] { return !reports.empty(); }));
    EXPECT_EQ(reports, std::vector<bool>{false});
    const auto sent = services_->requests<TRQRPDSignInWithPinRequest>();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->pin, "9876");
    EXPECT_EQ(sent[0]->walletId, kWalletId);
    EXPECT_EQ(shownScreens(), (std::vector<std::int64_t>{12, 3}));
    const auto& handOver = viewModel->oneTimePasscodeHandOver();
    ASSERT_TRUE(handOver);
    EXPECT_EQ(handOver->secureToken, "pin-secure");
    EXPECT_EQ(handOver->otpLength, 6);
    EXPECT_FALSE(handOver->isEmail);
    // This test records no created PIN, which is what turns the flag on; it is passed along to the
    // passcode screen's view model.
    EXPECT_TRUE(handOver->shouldCreatePin) << "no PIN was created on this device";
    EXPECT_EQ(handOver->merchantInstanceId, kInstanceId);
    // The cast throws unless the parameter has exactly this type, so it also checks what kind of
    // object the screen receives.
    const auto passcode =
        std::any_cast<std::shared_ptr<TRQRPDOneTimePasscodeFeatureVM>>(coordinator_->shown.back().params);
    ASSERT_TRUE(passcode) << "the passcode screen gets its view model";
    EXPECT_EQ(passcode->signInFlowType(), TRQRPDSignInFlowType::signInToAddCard);
    EXPECT_EQ(passcode->secureToken(), "pin-secure");
    EXPECT_EQ(passcode->otpLength(), 6u);
    EXPECT_TRUE(passcode->shouldCreatePin());
    // The endpoints from the reply are kept in the shared service context, where the later
    // passcode requests can find them.
    EXPECT_EQ(TRQRPDServiceContext::context().walletServerEndPoints()->sendOtpUrl(), "https://wallet.test/otp/send");

    // A reply without a secure token still leads on, with none to hand over.
    services_->answer<TRQRPDSignInWithPinRequest>(
        nlohmann::json{{"agreementVersionData", {{"isVersionCheckPerformed", true}}}});
    // Emptied so that the next wait ends with the new report and not at once with the old one.
    reports.clear();
    viewModel->handlePinOperationAction("9876", TRQRPDPinOperationAction::pinEntered);
    ASSERT_TRUE(testsupport::waitOnMain([&] { return !reports.empty(); }));
    ASSERT_TRUE(viewModel->oneTimePasscodeHandOver());
    EXPECT_EQ(viewModel->oneTimePasscodeHandOver()->secureToken, std::nullopt);
    // Without a stepUp block the length is 0, which must not be the 6 left from the reply before.
    EXPECT_EQ(viewModel->oneTimePasscodeHandOver()->otpLength, 0);

    services_->answer<TRQRPDSignInWithPinRequest>(FakeRPDServices::serverError("INCORRECT_PIN", "wrong PIN"));
    std::vector<std::string> failures;
    // Reads the code without checking for it, which works because the scripted error carries one.
    viewModel->setSignInPINFailureBlock([&](const TRVServiceError& error) { failures.push_back(*error.code); });
    viewModel->handlePinOperationAction("0000", TRQRPDPinOperationAction::pinEntered);
    ASSERT_TRUE(testsupport::waitOnMain([&] { return !failures.empty(); }));
    EXPECT_EQ(failures, std::vector<std::string>{"INCORRECT_PIN"});
}

TEST_F(TRQRPDRecognizeCheckoutVMTest, ASignInWithPinChecksTheVersionsOnTheDeviceBeforeThePasscodeScreen) {
    cacheLegalContentFor(platform::Locale("en_US"));
    // The accepted terms are at 1.0 against the cached 2.0 and the privacy policy matches at 3.1,
    // so just the terms are open. The language is a parameter to switch between a cached locale
    // and one that is not.
    const auto reply = [](const char* language) {
        return nlohmann::json{{"secureToken", "pin-secure"},
                              {"agreementVersionData",
                               {{"isVersionCheckPerformed", false},
                                {"userAcceptedVersionTNC", "1.0"},
                                {"userAcceptedVersionPrivacyPolicy", "3.1"},
                                {"userPrefferedLanguage", language}}}};
    };
    services_->answer<TRQRPDSignInWithPinRequest>(reply("en_US"));
    const auto viewModel = makeViewModel();
    std::vector<bool> reports;
    int fetchFailures = 0;
    viewModel->setFetchAEMVersionFailureBlock([&] { ++fetchFailures; });
    viewModel->launchPinAuthenticationWithCheckout(false, [&](bool legal) { reports.push_back(legal); });
    viewModel->handlePinOperationAction("9876", TRQRPDPinOperationAction::pinEntered);
    ASSERT_TRUE(testsupport::waitOnMain([&] { return !reports.empty(); }));
    EXPECT_EQ(reports, std::vector<bool>{true});
    EXPECT_EQ(viewModel->legalContentType(), LegalType::termsAndConditions);
    EXPECT_EQ(shownScreens(), std::vector<std::int64_t>{12}) << "the passcode screen waits for the acceptance";
    // Kept while the user reads the terms, since the sign-in goes on with it after the acceptance.
    EXPECT_EQ(viewModel->secureToken(), "pin-secure");

    // Nothing is cached for fr_FR, so the versions have to be fetched and that fails. There is no
    // payment to save here, so the road ends.
    services_->answer<TRQRPDSignInWithPinRequest>(reply("fr_FR"));
    viewModel->handlePinOperationAction("9876", TRQRPDPinOperationAction::pinEntered);
    ASSERT_TRUE(testsupport::waitOnMain([&] { return fetchFailures == 1; }));
    // Still the report of the first sign-in: a failed fetch goes to its own block and does not
    // report a legal result.
    EXPECT_EQ(reports.size(), 1u);
    // The secure token is dropped with the failure, so the unfinished sign-in cannot be continued
    // later with it.
    EXPECT_EQ(viewModel->secureToken(), std::nullopt);
    EXPECT_EQ(legalLookUpLocales().size(), 2u) << "both documents looked up for fr_FR, and failed";
}

// --- Pages the wallet names

TEST_F(TRQRPDRecognizeCheckoutVMTest, WalletPagesOpenOnlyOverHttps) {
    const auto viewModel = makeViewModel();
    auto endPoints = std::make_shared<TRQRPDWalletServerEndPoints>();
    endPoints->setForgotPasswordUrl("javascript:alert(1)");
    // The wallet keeps the shared object and not a copy. That is why changing the address through
    // endPoints below is enough, without setting it again.
    TRQRPDServiceContext::context().wallet()->setWalletServerEndPoints(endPoints);
    viewModel->launchForgotPasswordFlow();
    EXPECT_TRUE(coordinator_->shown.empty());
    endPoints->setForgotPasswordUrl("https://wallet.test/forgot");
    viewModel->launchForgotPasswordFlow();
    ASSERT_EQ(shownScreens(), std::vector<std::int64_t>{7});
    EXPECT_EQ(*std::any_cast<std::shared_ptr<std::string>>(coordinator_->shown[0].params),
              "https://wallet.test/forgot");

    // The first document's address has a scheme that may not be opened, the second one's is fine.
    // Both still count towards the type, because the address is checked when a document is opened.
    viewModel->setLegalContentTypeWithLegalDocs(VM::LegalDocs{
        TRQRPDLegalDocInfo::initWithDictionary({{"type", "TERMS_CONDITIONS"}, {"url", "file:///etc/passwd"}}),
        TRQRPDLegalDocInfo::initWithDictionary({{"type", "PRIVACY_POLICY"}, {"url", "https://wallet.test/pp"}})});
    EXPECT_EQ(viewModel->legalContentType(), LegalType::both);
    int returned = 0;
    // The callback is the way back to the legal prompt. It must run even when the page is refused,
    // or the user would be left without the prompt.
    viewModel->performLegalContentOperation(LegalType::termsAndConditions, [&] { ++returned; });
    EXPECT_EQ(returned, 1) << "nothing opened: the prompt comes back at once";
    EXPECT_EQ(shownScreens(), std::vector<std::int64_t>{7});
    // This page opens, so the callback waits: the count stays at 1 until the document screen calls
    // its completion handler below.
    viewModel->performLegalContentOperation(LegalType::privacyPolicy, [&] { ++returned; });
    EXPECT_EQ(shownScreens(), (std::vector<std::int64_t>{7, 1}));
    const auto legal = viewModel->legalContentVM();
    ASSERT_TRUE(legal);
    EXPECT_EQ(std::any_cast<std::shared_ptr<TRQRPDLegalContentVM>>(coordinator_->shown.back().params), legal);
    ASSERT_TRUE(legal->url());
    EXPECT_EQ(legal->url()->absoluteString(), "https://wallet.test/pp");
    EXPECT_EQ(legal->legalContentType(), LegalType::privacyPolicy);
    legal->completionHandler()();
    EXPECT_EQ(returned, 2) << "the document's return reaches the prompt";
}

}  // namespace
