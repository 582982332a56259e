/*
 * Drives the select-payment view model from a press on Continue to the merchant's hand-off, with
 * scripted services, biometrics and screen coordinator in place of the real ones. A test first
 * sets up the shared contexts, the configuration and the scripted answers, then lets the fixture
 * build the view model on first use, presses Continue and waits on the main thread for a callback.
 * The request that was sent, the stored cards, the keychain record, the screens shown and the
 * replies handed to the strategy are then compared with what is expected. Much of this state sits
 * in singletons or in fixture members, so tests that loop over cases reset the view model and the
 * recorded callbacks before each new checkout.
 */
#include "TRQMerchant/RPD/UserInterface/SelectPayment/TRQRPDSelectPaymentVM.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TRQMerchant/Analytics/TRQAnalyticsConstants.h"
#include "TRQMerchant/Checkout/Models/TRQPaymentMethod.h"
#include "TRQMerchant/Checkout/TRQCheckout.h"
#include "TRQMerchant/Initialization/TRQConfiguration.h"
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/RPDService/Checkout/TRQRPDCheckoutWithTokenRequest.h"
#include "TRQMerchant/RPD/RPDService/Checkout/TRQRPDCheckoutWithTokenResponse.h"
#include "TRQMerchant/RPD/RPDService/Pairing/TRQRPDAuthorizePairingRequest.h"
#include "TRQMerchant/RPD/Security/TRQBiometricRouter.h"
#include "TRQMerchant/RPD/Security/TRQRPDTokenManager.h"
#include "TRQMerchant/RPD/UserInterface/AddCard/TRQRPDAddCardVM.h"
#include "TRQMerchant/RPD/UserInterface/SelectPayment/TRQRPDSelectPaymentFeatureVM.h"
#include "TRQMerchant/RPD/UserInterface/ThreeDS/TRQRPD3DSVerificationVM.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDFeatureFlags.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/SupportingComponents/Persistence/TRQPaymentCardStore.h"
#include "TRQMerchant/SupportingComponents/Persistence/TRQWalletPreferenceStore.h"
#include "TRVCore/Analytics/TRVAnalyticsManager.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/InternalException.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/security/FileKeychainBackend.h"
#include "platform/security/KeychainBackend.h"
#include "tests/TRQMerchant/RPD/RPDService/FakeRPDServices.h"
#include "tests/TRQMerchant/RPD/UserInterface/SelectPayment/SelectPaymentFixture.h"
#include "tests/support/RunLoopHelpers.h"

namespace {

using nlohmann::json;
using trqtest::checkoutReply;
using trqtest::FakeRPDServices;
using Cards = TRQRPDSelectPaymentVM::Cards;

// What the screen's callbacks received, in order.
struct ScreenCallbacks {
    // Holds "success" or "failure", one entry per callback run, so comparing the whole vector also
    // catches a callback that ran twice.
    std::vector<std::string> calls;
    std::optional<TRVServiceError> error;
    // Starts true and is combined with each callback's own answer, so a single call off the main
    // thread leaves it false even if later calls are on it.
    bool onMain = true;
    // Strategy responses seen when the success callback ran.
    std::size_t handOffsAtSuccess = 0;
};

// Adds one checkout's worth of helpers to the fixture. The fake services are shared with the view
// model, so a test can script answers before the call and read the sent requests afterwards.
class TRQRPDSelectPaymentVMTest : public trqtest::SelectPaymentFixture {
protected:
    // Built on first use, not in the constructor, so a test can change the configuration, flags or
    // biometric script first. Setting viewModel_ to nullptr makes the next call build a new one;
    // without that, a loop's next case would go on with a view model that has already checked out
    // and would send nothing.
    std::shared_ptr<TRQRPDSelectPaymentVM> viewModel() {
        if (!viewModel_) {
            viewModel_ = makeViewModel(services_);
        }
        return viewModel_;
    }

    // Continue with `card` selected and the switch as given.
    void pressContinue(const TRQRPDSelectPaymentVM::Card& card, bool express = false) {
        // The selection and the switch go in before performCheckout because the request is built
        // from them. The call returns before the answer is in, so a test has to wait for a
        // callback before it checks anything the reply changes.
        viewModel()->setSelectedPaymentCard(card);
        viewModel()->switchExpressEnabled(express);
        viewModel()->performCheckout(
            [this](std::shared_ptr<const TRQRPDCheckoutWithTokenResponse>) {
                callbacks_.calls.push_back("success");
                callbacks_.onMain = callbacks_.onMain && platform::RunLoop::isMainThread();
                // Copies the count at this moment. Read after the wait, it could no longer tell
                // whether the hand-off came before or after the success callback.
                callbacks_.handOffsAtSuccess = strategy_->responses.size();
            },
            [this](const TRVServiceError& error) {
                callbacks_.calls.push_back("failure");
                callbacks_.onMain = callbacks_.onMain && platform::RunLoop::isMainThread();
                callbacks_.error = error;
            });
    }
    bool waitForCallback() {
        // Either callback ends the wait, so tests compare calls afterwards to learn which one ran.
        // An entry left from an earlier checkout would end it at once, hence the reset of
        // callbacks_ before a second wait.
        return testsupport::waitOnMain([&] { return !callbacks_.calls.empty(); });
    }
    // The JSON body of the last token checkout sent.
    json sentCheckout() const {
        // Gives a null json when no checkout was sent. Callers keep the body const, and operator[]
        // on a const json needs the key to exist, so a key that may be absent is tested with
        // contains() before it is read.
        const auto sent = services_->requests<TRQRPDCheckoutWithTokenRequest>();
        return sent.empty() ? json() : sent.back()->dictionaryRepresentation();
    }

    std::shared_ptr<FakeRPDServices> services_ = std::make_shared<FakeRPDServices>();
    std::shared_ptr<TRQRPDSelectPaymentVM> viewModel_;
    ScreenCallbacks callbacks_;
};

// --- Construction

TEST_F(TRQRPDSelectPaymentVMTest, ThePlainConstructorIsRefusedAndTheDesignatedOneLoadsTextsAndARouter) {
    // The unary plus turns each captureless lambda into a plain function pointer. The two lambdas
    // have different closure types, and without the conversion they could not share one
    // initializer list.
    for (const auto& make : {+[] { TRQRPDSelectPaymentVM::init(); }, +[] { TRQRPDSelectPaymentFeatureVM::init(); }}) {
        try {
            make();
            // Reached only if the constructor returned normally. An exception of another type is
            // not caught here and fails the test through the framework.
            ADD_FAILURE() << "no exception";
        } catch (const platform::InternalException& exception) {
            EXPECT_EQ(exception.name(), "Internal Exception");
            EXPECT_NE(exception.reason().find("initWithSecureToken"), std::string::npos);
        }
    }
    const auto made = TRQRPDSelectPaymentFeatureVM::initWithSecureToken("ST-9");
    EXPECT_EQ(made->secureToken(), "ST-9");
    EXPECT_EQ(made->selectPaymentTitleText(), trqtest::kSelectPaymentTitleText);
    EXPECT_EQ(made->noValidCardAlertTitleText(), "trq_rpd_card_not_accepted_alert_title") << "no text: the key";
    EXPECT_EQ(made->doneAlertButtonText(), "trq_rpd_express_chackout_info_alert_donebutton");
    // The cast gives null for a handler of another class, so this checks the concrete type and not
    // just that some handler is set.
    EXPECT_TRUE(std::dynamic_pointer_cast<TRQBiometricRouter>(made->biometricHandler()));
    EXPECT_FALSE(made->selectedCard());
}

// --- Card split

TEST_F(TRQRPDSelectPaymentVMTest, TheCardsSplitIntoAcceptedAndOthersWithThePreferredAcceptedCardFirst) {
    // In the expected ids a trailing star marks a preferred card. In "two preferred: the first
    // wins", c1, c2*, c3* becomes c2*, c1, c3*: the first preferred accepted card moves to the
    // front, the rest keep their order, and c3 keeps its mark.
    struct Case {
        const char* name;
        Cards cards;
        std::vector<std::string> valid, invalid;
        std::optional<std::string> selected;
    };
    // The brand is one the merchant accepts, yet the card belongs with the others: expiry alone is
    // enough to rule a card out.
    const auto expiredTesmo = walletCard("c3", "tesmo", false, true);
    const Case cases[] = {
        {"one of each",
         {walletCard("c1", "brevant"), walletCard("c2", "tesmo", true), expiredTesmo, walletCard("c4", "orlanda")},
         {"c2*", "c1"},
         {"c3", "c4"},
         "c2"},
        {"the only preferred card is expired",
         {walletCard("c1", "brevant"), walletCard("c2", "tesmo"), walletCard("c3", "tesmo", true, true)},
         {"c1", "c2"},
         {"c3*"},
         std::nullopt},
        {"two preferred: the first wins",
         {walletCard("c1", "brevant"), walletCard("c2", "tesmo", true), walletCard("c3", "brevant", true)},
         {"c2*", "c1", "c3*"},
         {},
         "c2"},
        {"a preferred card of a brand not accepted",
         {walletCard("c1", "orlanda", true), walletCard("c2", "brevant")},
         {"c2"},
         {"c1*"},
         std::nullopt},
        {"no cards", {}, {}, {}, std::nullopt},
        {"duplicate ids keep their places",
         {walletCard("c1", "brevant"), walletCard("c1", "tesmo", true)},
         {"c1*", "c1"},
         {},
         "c1"},
    };
    // One view model serves all the cases, so each fetch must replace both lists and the
    // selection. The first case selects c2 and the second expects no selection, which would fail
    // if an earlier choice survived a fetch.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setContextCards(c.cards);
        viewModel()->performFetchCards();
        EXPECT_EQ(idsOf(viewModel()->validCards()), c.valid);
        EXPECT_EQ(idsOf(viewModel()->invalidCards()), c.invalid);
        EXPECT_EQ(viewModel()->selectedCard() ? viewModel()->selectedCard()->cardId : std::nullopt, c.selected);
        if (viewModel()->selectedCard()) {
            // Compares pointers, so the selected card has to be the very object at the front of
            // the list. With duplicate ids, an equal id would not prove that.
            EXPECT_EQ(viewModel()->selectedCard(), viewModel()->validCards().front());
        }
    }
}

// The brand decides the side: without network details or without a code the card counts as not
// accepted, while a card with an accepted brand but no id (shown as "-") or no number stays
// accepted. The null entry appears in neither list.
TEST_F(TRQRPDSelectPaymentVMTest, CardsWithoutBrandOrIdOrNumberAndEmptyEntriesNeverCrashTheSplit) {
    auto noBrand = walletCard("c1", "brevant");
    noBrand->networkDetails = nullptr;
    auto noCode = walletCard("c2", "brevant");
    noCode->networkDetails->code.reset();
    auto noId = TRQRPDPaymentCardBrandInfo::initWithDictionary({{"networkDetails", {{"code", "brevant"}}}});
    auto noNumber = walletCard("c4", "tesmo", true);
    noNumber->setMaskedAccountNumber(std::nullopt);
    setContextCards({noBrand, nullptr, noCode, noId, noNumber});
    viewModel()->performFetchCards();
    EXPECT_EQ(idsOf(viewModel()->validCards()), (std::vector<std::string>{"c4*", "-"}));
    EXPECT_EQ(idsOf(viewModel()->invalidCards()), (std::vector<std::string>{"c1", "c2"}));

    // No list at all is a different input from an empty list. The fetch before this one left two
    // accepted cards, so this also shows that they are cleared.
    TRQMerchantSDKContext::context().setPaymentCards(std::nullopt);
    viewModel()->performFetchCards();
    EXPECT_TRUE(viewModel()->validCards().empty());
    EXPECT_FALSE(viewModel()->selectedCard());
}

TEST_F(TRQRPDSelectPaymentVMTest, AcceptanceFollowsTheCheckoutRequestElseTheExpressContextsCards) {
    // The two sources disagree on purpose: the request accepts brevant and not orlanda, the
    // context the reverse. Whichever card ends up accepted therefore tells which source was used.
    TRQRPDServiceContext::context().setMerchantAllowedCards(TRQRPDServiceContext::CardTypes{TRQCardType(3)});
    setContextCards({walletCard("c1", "brevant"), walletCard("c2", "orlanda")});
    viewModel()->performFetchCards();
    EXPECT_EQ(idsOf(viewModel()->validCards()), std::vector<std::string>{"c1"}) << "the request's card types";

    // The view model is the same as for the fetch above, so the source of the accepted brands is
    // chosen anew at each fetch and not fixed when the view model is built.
    strategy_->setCheckoutRequest(nullptr);  // add-payment-method mode has no request
    viewModel()->performFetchCards();
    EXPECT_EQ(idsOf(viewModel()->validCards()), std::vector<std::string>{"c2"}) << "the context's cards";
}

// --- The token checkout request

TEST_F(TRQRPDSelectPaymentVMTest, TheRequestCarriesTheContextTheMerchantsRequestAndTheSelectedCard) {
    // A scripted answer has to be in place before Continue is pressed. It is not used up by one
    // request: it serves later ones too until another is set for the same request type, which is
    // why the loops below set it once.
    services_->answer<TRQRPDCheckoutWithTokenRequest>(checkoutReply());
    const auto card = walletCard("c7", "brevant");
    pressContinue(card);
    ASSERT_TRUE(waitForCallback());
    const json body = sentCheckout();
    EXPECT_EQ(body["merchantAppInstanceId"], "instance-1");
    EXPECT_EQ(body["merchantCheckoutIdentifier"], "checkout-1");
    EXPECT_EQ(body["secureToken"], "ST-1");
    EXPECT_EQ(body["merchantName"], "Merchant");
    EXPECT_EQ(body["merchantCountryCode"], "US");
    // The currency goes out twice: here as the ISO 4217 number in text form, and in the
    // transaction details as the letter code USD. The total beside it is a json number, not a
    // string.
    EXPECT_EQ(body["currencyNumber"], "840");
    EXPECT_EQ(body["supress3ds"], false);
    EXPECT_EQ(body["walletId"], "W-1");
    EXPECT_EQ(body["preferredLanguage"], "en_US");
    EXPECT_EQ(body["transactionDetails"],
              (json{{"cardId", "c7"}, {"cartId", "cart-1"}, {"amount", {{"currency", "USD"}, {"total", 12.34}}}}));
    // The key is sent with a null value. Leaving it out would be a different body, and reading it
    // from the const json would then not be allowed.
    EXPECT_TRUE(body["extensionPoint"].is_null());
}

// The sent value is true only if the merchant, the flag and the switch all agree, while the
// pairing block needs just the first two. With 1, 1, 0 the body says false but still carries the
// block; with 1, 0, 1 it says false and has none.
TEST_F(TRQRPDSelectPaymentVMTest, ExpressCheckoutIsSentOnlyWhenTheMerchantAndTheFlagAllowIt) {
    struct Case {
        bool merchantExpress, pairingFlag, switchOn;
        bool sentExpress, pairingBlock;
    };
    const Case cases[] = {
        {true, true, true, true, true},
        {true, true, false, false, true},  // the switch off: NO, the block still goes
        {true, false, true, false, false},
        {false, true, true, false, false},
    };
    services_->answer<TRQRPDCheckoutWithTokenRequest>(checkoutReply());
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.merchantExpress << c.pairingFlag << c.switchOn);
        configuration_->setExpressCheckoutEnabled(c.merchantExpress);
        TRQRPDFeatureFlags::sharedInstance().setExpressPairingEnabled(c.pairingFlag);
        // The settings are changed first and the view model is then rebuilt, so each case starts
        // from its own settings and with no checkout already done.
        viewModel_ = nullptr;
        callbacks_ = {};
        pressContinue(walletCard("c1", "brevant"), c.switchOn);
        ASSERT_TRUE(waitForCallback());
        const json body = sentCheckout();
        EXPECT_EQ(body["expressCheckoutEnabled"], c.sentExpress);
        EXPECT_EQ(body.contains("pairingIntegrationModel"), c.pairingBlock);
        if (c.pairingBlock) {
            EXPECT_EQ(body["pairingIntegrationModel"]["userId"], "merchant-user");
        }
        // This question looks at the merchant's setting alone: in the third case it is true
        // although the pairing flag keeps express checkout out of the request.
        EXPECT_EQ(viewModel()->isExpressCheckoutEnabledByMerchant(), c.merchantExpress);
    }
}

// A key pair is asked for only with the biometrics flag on, biometry on the device and no express
// checkout at the merchant. In the last case it is asked for once and fails, so the count is 1
// while the key sent is null, and the payment still goes through.
TEST_F(TRQRPDSelectPaymentVMTest, ADeviceEnrolsWithANewPublicKeyOnlyWhenTheMerchantHasNoExpressCheckout) {
    struct Case {
        const char* name;
        bool merchantExpress, biometricsFlag, deviceBiometry, keyPairWorks;
        int keyPairs;
        json publicKey;
    };
    const Case cases[] = {
        {"enrols", false, true, true, true, 1, "UFVCTElDLUtFWQ=="},
        {"the merchant has express checkout", true, true, true, true, 0, nullptr},
        {"the biometrics flag is off", false, false, true, true, 0, nullptr},
        {"no biometry on the device", false, true, false, true, 0, nullptr},
        {"the key pair fails", false, true, true, false, 1, nullptr},
    };
    services_->answer<TRQRPDCheckoutWithTokenRequest>(checkoutReply());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        configuration_->setExpressCheckoutEnabled(c.merchantExpress);
        TRQRPDFeatureFlags::sharedInstance().setBiometricsEnabled(c.biometricsFlag);
        // A new script per case starts the key pair count at zero. The view model is dropped below
        // so that the next one is built with this script and not the previous case's.
        biometric_ = std::make_shared<trqtest::ScriptedBiometric>();
        biometric_->available = c.deviceBiometry;
        if (!c.keyPairWorks) {
            biometric_->publicKey.reset();
        }
        viewModel_ = nullptr;
        callbacks_ = {};
        pressContinue(walletCard("c1", "brevant"));
        ASSERT_TRUE(waitForCallback());
        EXPECT_EQ(callbacks_.calls, std::vector<std::string>{"success"}) << "the checkout goes on";
        EXPECT_EQ(biometric_->keyPairs(), c.keyPairs);
        const json body = sentCheckout();
        // The key is part of the body in each case, with null when there is nothing to enrol. The
        // check also guards the read on the next line, which needs the key to exist.
        ASSERT_TRUE(body.contains("publicKey"));
        EXPECT_EQ(body["publicKey"], c.publicKey);
    }
}

// --- A successful checkout

TEST_F(TRQRPDSelectPaymentVMTest, ThePaidCardBecomesTheOnlyPreferredOneFirstInTheStoredCardsThenTheReplyIsHandedOff) {
    // The same card object goes into the context and is later selected. Paying with c3 turns c1*,
    // c2, c3 into c3*, c1, c2: the mark moves, c3 goes to the front, and the other two keep their
    // order.
    const auto paid = walletCard("c3", "tesmo");
    setContextCards({walletCard("c1", "brevant", true), walletCard("c2", "brevant"), paid});
    viewModel()->performFetchCards();
    services_->answer<TRQRPDCheckoutWithTokenRequest>(checkoutReply());
    pressContinue(paid);
    ASSERT_TRUE(waitForCallback());

    EXPECT_EQ(contextIds(), (std::vector<std::string>{"c3*", "c1", "c2"}));
    EXPECT_EQ(ids(TRQPaymentCardStore::store().getAllCardsForWallet("W-1")),
              (std::vector<std::string>{"c3*", "c1", "c2"}));
    // Asserted, not just expected, because the next line dereferences the result.
    ASSERT_TRUE(TRQWalletPreferenceStore::store().getFirstWallet());
    EXPECT_EQ(TRQWalletPreferenceStore::store().getFirstWallet()->walletId(), "W-1");

    ASSERT_EQ(strategy_->responses.size(), 1u);
    EXPECT_TRUE(strategy_->onMain);
    const json& handed = strategy_->responses.front();
    EXPECT_EQ(handed["transactionId"], "TX-1");
    EXPECT_EQ(handed["checkoutResourceUrl"], "https://wallet.example/checkout/TX-1");
    EXPECT_EQ(handed["pairingTransactionId"], "PAIR-1");
    EXPECT_EQ(handed["stepupPending"], false);
    EXPECT_EQ(callbacks_.calls, std::vector<std::string>{"success"});
    EXPECT_EQ(callbacks_.handOffsAtSuccess, 1u) << "the success callback comes after the hand-off";
    EXPECT_TRUE(callbacks_.onMain);
    // The reset drops the strategy from the controller, so a test that hands off more than once
    // with the same controller has to set the strategy again before the next checkout.
    EXPECT_FALSE(checkout_->checkoutStrategy()) << "the controller reset after the hand-off";
}

// Two cards share the id c1 and only the second is paid with. Matching by id would mark both or
// move the wrong one; the expected c1*, c1, c2 shows that the paid object alone is marked and that
// c2 loses its mark.
TEST_F(TRQRPDSelectPaymentVMTest, OnlyThePaidCardObjectIsPreferredWhenIdsRepeat) {
    const auto first = walletCard("c1", "brevant", true);
    const auto paid = walletCard("c1", "tesmo");
    setContextCards({first, walletCard("c2", "brevant", true), paid});
    services_->answer<TRQRPDCheckoutWithTokenRequest>(checkoutReply());
    pressContinue(paid);
    ASSERT_TRUE(waitForCallback());
    const auto cards = *TRQMerchantSDKContext::context().paymentCards();
    EXPECT_EQ(cards.front(), paid);
    EXPECT_EQ(contextIds(), (std::vector<std::string>{"c1*", "c1", "c2"}));
    // The old mark is cleared on the card object itself, so anyone else who holds that card sees
    // the change as well.
    EXPECT_FALSE(first->isPreferred);
}

TEST_F(TRQRPDSelectPaymentVMTest, ContinueIsPostedToAnalyticsOnceTheCallStarted) {
    // The observer is added before Continue is pressed so that no notification is missed. It
    // writes to the local states vector by reference, so it must be removed before that vector
    // goes out of scope.
    TRVAnalyticsManager::sharedManager().setEnableAnalytics(true);
    std::vector<json> states;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        kCoreTrackStateNotification, nullptr, nullptr,
        [&](const platform::Notification& note) { states.push_back(note.userInfo); });
    services_->answer<TRQRPDCheckoutWithTokenRequest>(checkoutReply());
    pressContinue(walletCard("c1", "brevant"));
    ASSERT_TRUE(waitForCallback());
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    // Searches the whole dumped payload, so the test does not depend on the key that carries the
    // name. Other tracked states may be posted as well; only the matching ones are counted.
    const auto initiated = std::count_if(states.begin(), states.end(), [](const json& state) {
        return state.dump().find("CheckoutInitiated") != std::string::npos;
    });
    EXPECT_EQ(initiated, 1);
}

TEST_F(TRQRPDSelectPaymentVMTest, ASecondContinueWhileTheCheckoutRunsOrAfterItSucceededSendsNothing) {
    services_->answer<TRQRPDCheckoutWithTokenRequest>(checkoutReply());
    // Holding the answers keeps the first checkout running when Continue is pressed again. Without
    // it the first could finish in between, and the overlapping press would go untested.
    services_->holdAnswers();
    const auto card = walletCard("c1", "brevant");
    pressContinue(card);
    pressContinue(card);
    services_->releaseAnswers();
    ASSERT_TRUE(waitForCallback());
    pressContinue(card);
    // The condition is always false, so this simply lets the main thread run for 100 ms. An
    // unwanted third request or callback gets time to show up before the counts are checked.
    testsupport::waitOnMain([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(services_->requests<TRQRPDCheckoutWithTokenRequest>().size(), 1u) << "no double charge";
    EXPECT_EQ(callbacks_.calls, std::vector<std::string>{"success"});
    EXPECT_EQ(strategy_->responses.size(), 1u);
}

// --- Failures

TEST_F(TRQRPDSelectPaymentVMTest, AFailureReachesTheScreenOnTheMainQueueChangesNothingAndContinueWorksAgain) {
    // The card paid with is not the preferred one, so a wrong update after the failure would be
    // visible as a changed order or mark in the context.
    const auto preferred = walletCard("c1", "brevant", true);
    const auto other = walletCard("c2", "tesmo");
    setContextCards({preferred, other});
    services_->answer<TRQRPDCheckoutWithTokenRequest>(FakeRPDServices::serverError("CARD_EXPIRED", "Card expired"));
    pressContinue(other);
    ASSERT_TRUE(waitForCallback());
    EXPECT_EQ(callbacks_.calls, std::vector<std::string>{"failure"});
    EXPECT_TRUE(callbacks_.onMain);
    ASSERT_TRUE(callbacks_.error);
    EXPECT_EQ(callbacks_.error->code, "CARD_EXPIRED");
    EXPECT_EQ(callbacks_.error->message, "Card expired");
    EXPECT_EQ(contextIds(), (std::vector<std::string>{"c1*", "c2"}));
    // The store has no entry at all for the wallet, which is not the same as an entry with an
    // empty list: nothing was written.
    EXPECT_FALSE(TRQPaymentCardStore::store().getAllCardsForWallet("W-1"));
    EXPECT_FALSE(TRQWalletPreferenceStore::store().getFirstWallet());
    EXPECT_TRUE(strategy_->responses.empty());

    // Replaces the error answer for the same view model. The second request shows that a failure
    // lifts the block against repeated presses, while a success keeps it.
    services_->answer<TRQRPDCheckoutWithTokenRequest>(checkoutReply());
    callbacks_ = {};
    pressContinue(other);
    ASSERT_TRUE(waitForCallback());
    EXPECT_EQ(callbacks_.calls, std::vector<std::string>{"success"}) << "a retry after a failure is sent";
    EXPECT_EQ(services_->requests<TRQRPDCheckoutWithTokenRequest>().size(), 2u);
}

TEST_F(TRQRPDSelectPaymentVMTest,
       WithoutACheckoutControllerTheCheckoutGoesWithoutTheMerchantsValuesAndNothingIsHanded) {
    // The strategy is reached through the controller, so without one there is neither a merchant
    // request to read nor anyone to hand the reply to. No card is selected either. The values
    // concerned are left out of the body as keys, not sent as null, and the success callback still
    // runs.
    TRQMerchantSDKContext::context().setCheckout(nullptr);
    services_->answer<TRQRPDCheckoutWithTokenRequest>(checkoutReply());
    pressContinue(nullptr);
    ASSERT_TRUE(waitForCallback());
    const json body = sentCheckout();
    EXPECT_FALSE(body.contains("currencyNumber"));
    EXPECT_FALSE(body["transactionDetails"].contains("cardId"));
    EXPECT_FALSE(body["transactionDetails"].contains("cartId"));
    EXPECT_TRUE(strategy_->responses.empty());
    EXPECT_EQ(callbacks_.calls, std::vector<std::string>{"success"});
}

// --- The long-lived token

class TRQRPDSelectPaymentTokenTest : public TRQRPDSelectPaymentVMTest {
protected:
    // The record the keychain holds now.
    static TRQRPDTokenManager storedRecord() { return TRQRPDTokenManager(); }
    static double daysFromNow(const std::optional<platform::Date>& date) {
        // A missing date gives a hugely negative number, so a near-comparison fails with a
        // readable value where a dereference would be undefined. The divisor is the number of
        // seconds in a day.
        return date ? (date->timeIntervalSince1970() - platform::Date::now().timeIntervalSince1970()) / 86400.0 : -1e9;
    }
};

TEST_F(TRQRPDSelectPaymentTokenTest, TheTokenIsSavedThenTheKeyStoredBeforeTheHandOff) {
    services_->answer<TRQRPDCheckoutWithTokenRequest>(checkoutReply(
        {{"rpdBiometricResponse",
          {{"encryptedLongLivedToken", "TExULTE="}, {"thresholdTimeInDays", "30"}, {"expiryTimeInDays", "90"}}}}));
    // Starts at -1 to tell a hand-off that did not happen from one that happened with 0 keys
    // stored.
    int storedAtHandOff = -1;
    struct KeyWatch : trqtest::RecordingStrategy {
        std::shared_ptr<trqtest::ScriptedBiometric> biometric;
        int* storedAtHandOff = nullptr;
        // Reads the key count during the hand-off itself. Checked after the callback, the count
        // would be 1 in either order and prove nothing. The base class then records the reply as
        // usual.
        void handleCheckoutResponse(nlohmann::json parameters) override {
            *storedAtHandOff = biometric->storedKeys();
            RecordingStrategy::handleCheckoutResponse(std::move(parameters));
        }
    };
    auto watch = std::make_shared<KeyWatch>();
    watch->biometric = biometric_;
    watch->storedAtHandOff = &storedAtHandOff;
    // The view model reads the merchant's request from the current strategy, so the replacement
    // needs it as well before it takes over from the fixture's own.
    watch->setCheckoutRequest(request_);
    checkout_->setCheckoutStrategy(watch);

    pressContinue(walletCard("c1", "brevant"));
    ASSERT_TRUE(waitForCallback());
    EXPECT_EQ(storedAtHandOff, 1) << "the key was stored before the hand-off";
    const auto record = storedRecord();
    EXPECT_EQ(record.encryptedToken(), "TExULTE=");
    EXPECT_EQ(record.thresholdTime(), "30");
    EXPECT_EQ(record.expiryTime(), "90");
    // The dates count from the moment of saving and are compared a little later. The tolerance of
    // 0.05 days is 72 minutes, ample for that delay and far below one day.
    EXPECT_NEAR(daysFromNow(record.thresholdDate()), 30, 0.05);
    EXPECT_NEAR(daysFromNow(record.expiryDate()), 90, 0.05);
    EXPECT_FALSE(record.isTokenExpired());
}

// An empty token counts like no block: no record and no key. The damaged block is stored as it
// came, along with its key, and the unreadable day counts only make the record count as expired;
// they do not stop the payment.
TEST_F(TRQRPDSelectPaymentTokenTest, ABlockWithoutATokenSavesNothingAndADamagedOneStillLetsTheCheckoutGoOn) {
    struct Case {
        const char* name;
        json block;
        bool saved;
        int keys;
    };
    const Case cases[] = {
        {"no block", nullptr, false, 0},
        {"an empty token", {{"encryptedLongLivedToken", ""}, {"thresholdTimeInDays", "1"}}, false, 0},
        {"days that are no numbers, a token that is no base64",
         {{"encryptedLongLivedToken", "not base64!"}, {"thresholdTimeInDays", "soon"}, {"expiryTimeInDays", "x9"}},
         true,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The keychain record outlives a case, so it is removed and its absence checked first.
        // Otherwise a token from an earlier case could pass for one saved by the current case.
        TRQRPDTokenManager().deleteToken([](auto) {});
        ASSERT_TRUE(tokenGone());
        biometric_ = std::make_shared<trqtest::ScriptedBiometric>();
        services_->answer<TRQRPDCheckoutWithTokenRequest>(checkoutReply({{"rpdBiometricResponse", c.block}}));
        viewModel_ = nullptr;
        callbacks_ = {};
        strategy_->responses.clear();
        // The hand-off of the previous case made the controller drop its strategy, so it is set
        // again here; without it this case's reply would not be handed to anyone.
        checkout_->setCheckoutStrategy(strategy_);
        pressContinue(walletCard("c1", "brevant"));
        ASSERT_TRUE(waitForCallback());
        EXPECT_EQ(callbacks_.calls, std::vector<std::string>{"success"});
        EXPECT_EQ(strategy_->responses.size(), 1u) << "handed off";
        EXPECT_EQ(biometric_->storedKeys(), c.keys);
        const auto record = storedRecord();
        EXPECT_EQ(record.encryptedToken().has_value(), c.saved);
        if (c.saved) {
            EXPECT_EQ(record.thresholdTime(), "soon") << "the counts are kept as sent";
            EXPECT_TRUE(record.isTokenExpired()) << "no whole days: it expires at once";
        }
    }
}

// Refuses to store the long-lived token item.
class RefusingTokenBackend : public platform::ForwardingKeychainBackend {
public:
    RefusingTokenBackend() : ForwardingKeychainBackend(std::make_shared<platform::FileKeychainBackend>()) {}
    // Both add and replace are refused, so the save fails whether or not an item is already there.
    // All other items go on to the file keychain and behave normally.
    platform::OSStatus add(const platform::KeychainItem& item) override {
        return isToken(item) ? platform::errSecIO : ForwardingKeychainBackend::add(item);
    }
    platform::OSStatus replace(const platform::KeychainItem& item) override {
        return isToken(item) ? platform::errSecIO : ForwardingKeychainBackend::replace(item);
    }

private:
    static bool isToken(const platform::KeychainItem& item) {
        // The constant is wrapped in an optional to match the type of the item's service. An item
        // without a service then compares unequal and is passed on.
        return item.service == std::optional<std::string>(kBiometricsEncryptedLongLivedTokenKey);
    }
};

TEST_F(TRQRPDSelectPaymentTokenTest, WhenTheTokenCannotBeSavedTheKeyIsNotStoredAndTheCheckoutStillEnds) {
    // Set before Continue so that the save during the checkout meets the refusal. The biometric
    // key depends on the saved token: with the save failed, the key count stays 0, yet the reply
    // is handed off and the screen gets its success.
    platform::Keychain::setBackend(std::make_shared<RefusingTokenBackend>());
    services_->answer<TRQRPDCheckoutWithTokenRequest>(checkoutReply(
        {{"rpdBiometricResponse",
          {{"encryptedLongLivedToken", "TExULTE="}, {"thresholdTimeInDays", "30"}, {"expiryTimeInDays", "90"}}}}));
    pressContinue(walletCard("c1", "brevant"));
    ASSERT_TRUE(waitForCallback());
    EXPECT_EQ(biometric_->storedKeys(), 0);
    EXPECT_FALSE(storedRecord().encryptedToken());
    EXPECT_EQ(strategy_->responses.size(), 1u);
    EXPECT_EQ(callbacks_.calls, std::vector<std::string>{"success"});
}

// --- 3-D Secure

TEST_F(TRQRPDSelectPaymentVMTest, AStepUpWaitsForTheVerificationWhoseSuccessHandsOffTheReplyUnchanged) {
    // Kept as a whole because the same reply is used below to work out what the strategy should
    // receive.
    const json reply = checkoutReply({{"stepupPending", true}, {"stepUpUrl", "https://acs.example/3ds"}});
    services_->answer<TRQRPDCheckoutWithTokenRequest>(reply);
    pressContinue(walletCard("c1", "brevant"));
    ASSERT_TRUE(waitForCallback());
    EXPECT_EQ(callbacks_.calls, std::vector<std::string>{"success"});
    EXPECT_EQ(callbacks_.handOffsAtSuccess, 0u);
    EXPECT_TRUE(strategy_->responses.empty()) << "no hand-off before the result";
    ASSERT_EQ(coordinator_->calls, std::vector<std::string>{"show 10"});
    // The pointer form of any_cast returns null on another type where the value form would throw.
    // The stored type must match exactly, including the shared_ptr around it.
    const auto* shown = std::any_cast<std::shared_ptr<TRQRPD3DSVerificationVM>>(&coordinator_->shownParams.front());
    ASSERT_TRUE(shown) << "screen 10 opens with the verification's view model";
    EXPECT_EQ(*shown, viewModel()->obj3DSVerificationVM());
    EXPECT_EQ((*shown)->checkout3DSUrl(), "https://acs.example/3ds");
    EXPECT_EQ((*shown)->flowType3DS(), TRQRPD3DSFlowType::checkout);
    const auto pending = viewModel()->pending3DSVerification();
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->checkout3DSUrl, "https://acs.example/3ds");
    EXPECT_EQ(pending->flowType3DS, 0);

    // No error means the verification succeeded. The check right after it shows that the call
    // itself hands nothing off; that happens once the main queue runs.
    pending->handle3DSResult(std::nullopt);
    EXPECT_TRUE(strategy_->responses.empty()) << "the result hops to the main queue";
    ASSERT_TRUE(testsupport::waitOnMain([&] { return !strategy_->responses.empty(); }));
    // The reply is passed through the response model first, since the strategy receives the
    // model's dictionary and not the raw json of the service.
    const auto expected = TRQRPDCheckoutWithTokenResponse::initWithDictionary(reply)->dictionaryRepresentation();
    EXPECT_EQ(strategy_->responses.front(), expected);
    EXPECT_FALSE(viewModel()->pending3DSVerification()) << "released with its result";
    EXPECT_EQ(coordinator_->calls, std::vector<std::string>{"show 10"});
}

// The step-up has already opened screen 10 and counted as a success for the screen's callback. A
// failed verification then opens screen 6, and the same error is kept on the view model for that
// screen to use.
TEST_F(TRQRPDSelectPaymentVMTest, AFailedVerificationOpensRecognizedCheckoutWithItsErrorAndHandsNothing) {
    services_->answer<TRQRPDCheckoutWithTokenRequest>(
        checkoutReply({{"stepupPending", true}, {"stepUpUrl", "https://acs.example/3ds"}}));
    pressContinue(walletCard("c1", "brevant"));
    ASSERT_TRUE(waitForCallback());
    const auto pending = viewModel()->pending3DSVerification();
    ASSERT_TRUE(pending);
    const auto error = platform::Error::withDescription("com.fendrel.trqmerchant.exception", 10003, "back");
    pending->handle3DSResult(error);
    ASSERT_TRUE(testsupport::waitOnMain([&] { return coordinator_->calls.size() == 2; }));
    EXPECT_EQ(coordinator_->calls, (std::vector<std::string>{"show 10", "show 6"}));
    EXPECT_EQ(viewModel()->recognizeCheckout3DSError(), error);
    EXPECT_TRUE(strategy_->responses.empty());
    EXPECT_FALSE(viewModel()->pending3DSVerification());
}

TEST_F(TRQRPDSelectPaymentVMTest, TheVerificationsResultReachesTheViewModelOnceAndReleasesIt) {
    const json reply = checkoutReply({{"stepupPending", true}, {"stepUpUrl", "https://acs.example/3ds"}});
    for (const bool verified : {true, false}) {
        SCOPED_TRACE(verified);
        viewModel_ = nullptr;
        callbacks_ = {};
        coordinator_->calls.clear();
        coordinator_->shownParams.clear();
        strategy_->responses.clear();
        services_->answer<TRQRPDCheckoutWithTokenRequest>(reply);
        pressContinue(walletCard("c1", "brevant"));
        ASSERT_TRUE(waitForCallback());
        ASSERT_EQ(coordinator_->shownParams.size(), 1u);
        const auto threeDS = std::any_cast<std::shared_ptr<TRQRPD3DSVerificationVM>>(coordinator_->shownParams[0]);
        ASSERT_TRUE(threeDS);

        // A new result has no error and so stands for success. Only the failing case fills it in.
        auto result = TRQRPD3DSResult::init();
        if (!verified) {
            result->error = platform::Error::withDescription("com.fendrel.trqmerchant.exception", 10000, "failed");
        }
        // Delivered twice past the verification's own once-only guard.
        threeDS->handle3DSResult()(result);
        threeDS->handle3DSResult()(result);
        // Runs everything both deliveries queued before the counts are read. If the second one
        // were acted on, a success would give two replies and a failure a second "show 6".
        testsupport::drainMain();
        EXPECT_EQ(strategy_->responses.size(), verified ? 1u : 0u);
        EXPECT_EQ(coordinator_->calls,
                  verified ? std::vector<std::string>{"show 10"} : (std::vector<std::string>{"show 10", "show 6"}));
        EXPECT_FALSE(viewModel()->obj3DSVerificationVM()) << "released with its result";
    }
}

TEST_F(TRQRPDSelectPaymentVMTest, AVerificationResultAfterTheViewModelWentDoesNothing) {
    services_->answer<TRQRPDCheckoutWithTokenRequest>(
        checkoutReply({{"stepupPending", true}, {"stepUpUrl", "https://acs.example/3ds"}}));
    pressContinue(walletCard("c1", "brevant"));
    ASSERT_TRUE(waitForCallback());
    // The callback can arrive while the service is still finishing its answer. Waiting for that
    // end keeps a call in progress from holding the view model when its release is checked below.
    ASSERT_TRUE(services_->waitUntilAnswered());
    // A copy of the handler, so it can still be called after the view model and its pending
    // verification are gone.
    const auto handler = viewModel()->pending3DSVerification()->handle3DSResult;
    std::weak_ptr<TRQRPDSelectPaymentVM> gone = viewModel_;
    viewModel_ = nullptr;
    // Blocks already queued on the main thread may hold the view model for a moment, so they are
    // run before the weak pointer is checked.
    testsupport::drainMain();
    EXPECT_TRUE(gone.expired()) << "the verification does not keep the view model";
    handler(std::nullopt);
    testsupport::drainMain();
    EXPECT_TRUE(strategy_->responses.empty());
}

// --- Add card and back

TEST_F(TRQRPDSelectPaymentVMTest, AddCardOpensScreenNineAndBackPopsToTheFirstScreen) {
    viewModel()->performAddCard();
    viewModel()->performBackAction();
    EXPECT_EQ(coordinator_->calls, (std::vector<std::string>{"show 9", "popToRoot"}));
    const auto* addCard = std::any_cast<std::shared_ptr<TRQRPDAddCardVM>>(&coordinator_->shownParams.front());
    ASSERT_TRUE(addCard && *addCard);
    EXPECT_EQ((*addCard)->addCardFlowType(), TRQRPDAddCardFlowType::fromSelectPayment);
    EXPECT_EQ((*addCard)->secureToken(), viewModel()->secureToken());
}

// --- The add-payment-method ending

class TRQRPDSelectPaymentAddMethodTest : public TRQRPDSelectPaymentVMTest {
protected:
    // Puts the shared contexts into the add-payment-method mode, with no checkout request on the
    // strategy. The handler captures this and appends one method and one error per call, so equal
    // indexes in the two vectors belong to the same call.
    TRQRPDSelectPaymentAddMethodTest() {
        TRQRPDServiceContext::context().setIsAddFendrelPaymentMethod(true);
        strategy_->setCheckoutRequest(nullptr);
        TRQMerchantSDKContext::context().setAddPaymentMethodHandler(
            [this](std::shared_ptr<TRQPaymentMethod> method, std::optional<platform::Error> error) {
                methods_.push_back(std::move(method));
                errors_.push_back(std::move(error));
                onMain_ = onMain_ && platform::RunLoop::isMainThread();
            });
    }
    ~TRQRPDSelectPaymentAddMethodTest() override {
        // Queued work may still call the handler, which writes to this object's members, so it
        // runs before the members are destroyed. The handler is then removed because the shared
        // context outlives the test and would be left with a dangling pointer.
        testsupport::drainMain();
        TRQMerchantSDKContext::context().setAddPaymentMethodHandler(nullptr);
        TRQRPDServiceContext::context().setIsAddFendrelPaymentMethod(false);
    }

    std::vector<std::shared_ptr<TRQPaymentMethod>> methods_;
    std::vector<std::optional<platform::Error>> errors_;
    bool onMain_ = true;
};

TEST_F(TRQRPDSelectPaymentAddMethodTest, TheAcceptedCardsAreStoredAndThePairedMethodGoesToTheMerchant) {
    const auto chosen = walletCard("1234", "brevant");
    setContextCards({walletCard("c0", "orlanda"), chosen, walletCard("c2", "tesmo")});
    services_->answer<TRQRPDAuthorizePairingRequest>(json{{"pairingTransactionId", "PAIR-9"}});
    viewModel()->setSelectedPaymentCard(chosen);
    viewModel()->performAddFendrelPaymentMethodWithLocalWalletDetails({chosen, walletCard("c2", "tesmo")});

    // Checked before any wait, so the cards are stored within the call itself and do not depend on
    // the pairing answer. The context started with c0 as well; it goes because it is not in the
    // list passed in.
    EXPECT_EQ(contextIds(), (std::vector<std::string>{"1234", "c2"})) << "the accepted cards only";
    EXPECT_EQ(ids(TRQPaymentCardStore::store().getAllCardsForWallet("W-1")), (std::vector<std::string>{"1234", "c2"}));
    ASSERT_TRUE(testsupport::waitOnMain([&] { return !methods_.empty(); }));

    const auto sent = services_->requests<TRQRPDAuthorizePairingRequest>();
    ASSERT_EQ(sent.size(), 1u);
    const json body = sent.front()->dictionaryRepresentation();
    EXPECT_EQ(body["merchantAppInstanceId"], "instance-1");
    EXPECT_EQ(body["secureToken"], "ST-1");
    EXPECT_EQ(body["walletId"], "W-1");
    EXPECT_EQ(body["merchantCheckoutIdentifier"], "checkout-1");
    EXPECT_EQ(body["preferredLanguage"], "en_US");
    EXPECT_EQ(body["pairingIntegrationModel"]["userId"], "merchant-user");
    EXPECT_TRUE(body["extensionPoint"].is_null());

    ASSERT_EQ(methods_.size(), 1u);
    const auto& method = methods_.front();
    ASSERT_TRUE(method);
    EXPECT_EQ(method->paymentMethodID(), "101");
    EXPECT_EQ(method->paymentMethodName(), "Fendrel");
    EXPECT_EQ(method->pairingTransactionID(), "PAIR-9");
    // The text is four bullets, a space and the last four digits. The chosen card's 1234 shows
    // that the method describes the selected card and not simply the last one in the list.
    EXPECT_EQ(method->paymentMethodLastFourDigits(), "\u2022\u2022\u2022\u2022 1234");
    EXPECT_FALSE(errors_.front());
    EXPECT_TRUE(onMain_);
    EXPECT_EQ(checkout_->checkoutStrategy(), strategy_) << "leaving in this mode leaves the controller";
}

// A failed pairing is not reported as an error. The merchant gets the same payment method with the
// pairing id left empty, and the error argument stays empty, so the missing id is the only sign of
// the failure.
TEST_F(TRQRPDSelectPaymentAddMethodTest, AFailedPairingStillGivesThePaymentMethodWithoutAPairingId) {
    const auto chosen = walletCard("5678", "brevant");
    services_->answer<TRQRPDAuthorizePairingRequest>(FakeRPDServices::serverError("INVALID_SECURE_TOKEN"));
    viewModel()->setSelectedPaymentCard(chosen);
    viewModel()->performAddFendrelPaymentMethodWithLocalWalletDetails({chosen});
    ASSERT_TRUE(testsupport::waitOnMain([&] { return !methods_.empty(); }));
    ASSERT_TRUE(methods_.front());
    EXPECT_EQ(methods_.front()->paymentMethodID(), "101");
    EXPECT_EQ(methods_.front()->paymentMethodName(), "Fendrel");
    EXPECT_EQ(methods_.front()->paymentMethodLastFourDigits(), "\u2022\u2022\u2022\u2022 5678");
    EXPECT_FALSE(methods_.front()->pairingTransactionID());
    EXPECT_FALSE(errors_.front());
}

TEST_F(TRQRPDSelectPaymentAddMethodTest, ASecondContinueGivesNoSecondPairingAndNoCompletionIsNoCrash) {
    services_->answer<TRQRPDAuthorizePairingRequest>(json{{"pairingTransactionId", "PAIR-9"}});
    const auto chosen = walletCard("c1", "brevant");
    viewModel()->setSelectedPaymentCard(chosen);
    viewModel()->performAddFendrelPaymentMethodWithLocalWalletDetails({chosen});
    viewModel()->performAddFendrelPaymentMethodWithLocalWalletDetails({chosen});
    ASSERT_TRUE(testsupport::waitOnMain([&] { return !methods_.empty(); }));
    // Gives a second pairing or a second call of the handler 100 ms to appear before both are
    // counted.
    testsupport::waitOnMain([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(services_->requests<TRQRPDAuthorizePairingRequest>().size(), 1u);
    EXPECT_EQ(methods_.size(), 1u);

    TRQMerchantSDKContext::context().setAddPaymentMethodHandler(nullptr);
    // The block on repeated calls belongs to one view model, so a new one is needed to send again.
    // The total of 2 requests includes the one sent by the first view model.
    viewModel_ = nullptr;
    viewModel()->performAddFendrelPaymentMethodWithLocalWalletDetails({});
    // With no handler set there is no result to wait for, so the service's own end is used and the
    // main queue is then emptied. The empty list passed in replaces the cards in the context.
    ASSERT_TRUE(services_->waitUntilAnswered());
    testsupport::drainMain();
    EXPECT_EQ(services_->requests<TRQRPDAuthorizePairingRequest>().size(), 2u);
    EXPECT_EQ(contextIds(), std::vector<std::string>{});
}

// --- The feature view model's questions

TEST_F(TRQRPDSelectPaymentVMTest, TheFeatureViewModelNarrowsExpressCheckoutAndBiometricsWithTheFlags) {
    struct Case {
        bool merchantExpress, pairingFlag, biometricsFlag, device;
        bool express, biometrics, baseExpress, baseBiometrics;
    };
    const Case cases[] = {
        {true, true, true, true, true, true, true, true},
        {true, false, false, true, false, false, true, true},
        {false, true, true, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.merchantExpress << c.pairingFlag << c.biometricsFlag << c.device);
        configuration_->setExpressCheckoutEnabled(c.merchantExpress);
        TRQRPDFeatureFlags::sharedInstance().setExpressPairingEnabled(c.pairingFlag);
        TRQRPDFeatureFlags::sharedInstance().setBiometricsEnabled(c.biometricsFlag);
        biometric_->available = c.device;
        const auto feature = makeViewModel(services_);
        const auto base = TRQRPDSelectPaymentVM::initWithSecureToken("ST-1");
        // Gives the base view model the same scripted device that sets the feature's answers, so a
        // difference between the two can come only from the flags.
        base->setBiometricHandler(biometric_);
        EXPECT_EQ(feature->isExpressCheckoutEnabled(), c.express);
        EXPECT_EQ(feature->isBiometricsAvailable(), c.biometrics);
        EXPECT_EQ(feature->isExpressCheckoutEnabledByMerchant(), c.merchantExpress);
        EXPECT_EQ(base->isExpressCheckoutEnabled(), c.baseExpress);
        EXPECT_EQ(base->isBiometricsAvailable(), c.baseBiometrics);
    }
}

}  // namespace
