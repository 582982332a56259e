// A new shopper's token checkout as one road, started the way a merchant
// starts it: the wallet button in the merchant's window (or the merchant's
// request for a payment method), then sign-in, the code from the wallet's
// outbox, a new PIN and card choice, against the sandbox wallet server on
// loopback, with the 3-D Secure page the wallet asks for and a scripted
// biometric prompt. The road ends where the merchant hears of it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TRQMerchant/Checkout/UserInterface/TRQWindow.h"
#include "TRQMerchant/RPD/Model/TRQRPDPaymentCardBrandInfo.h"
#include "TRQMerchant/RPD/RPDService/Checkout/TRQRPDCheckoutWithPasswordRequest.h"
#include "TRQMerchant/RPD/RPDService/Checkout/TRQRPDCheckoutWithPasswordResponse.h"
#include "TRQMerchant/RPD/RPDService/TRQRPDServices.h"
#include "TRQMerchant/RPD/Security/TRQBiometricRouter.h"
#include "TRQMerchant/RPD/Security/TRQRPDTokenManager.h"
#include "TRQMerchant/RPD/UserInterface/AddCard/TRQRPDAddCardVC.h"
#include "TRQMerchant/RPD/UserInterface/CardSelector/TRQRPDCardSelectorVC.h"
#include "TRQMerchant/RPD/UserInterface/RecognizedCheckout/TRQRPDRecognizeCheckoutVC.h"
#include "TRQMerchant/RPD/UserInterface/RecognizedCheckout/TRQRPDRecognizeCheckoutVM.h"
#include "TRQMerchant/RPD/UserInterface/SelectPayment/TRQRPDSelectPaymentConstants.h"
#include "TRQMerchant/RPD/UserInterface/SelectPayment/TRQRPDSelectPaymentVC.h"
#include "TRQMerchant/RPD/UserInterface/ThreeDS/TRQRPD3DSConstants.h"
#include "TRQMerchant/RPD/UserInterface/ThreeDS/TRQRPD3DSVerificationHandler.h"
#include "TRQMerchant/RPD/UserInterface/ThreeDS/TRQRPD3DSVerificationVC.h"
#include "TRQMerchant/RPD/UserInterface/ThreeDS/TRQRPD3DSVerificationVM.h"
#include "TRQMerchant/SupportingComponents/Persistence/TRQPaymentCardStore.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQConstants.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "platform/foundation/Sandbox.h"
#include "platform/security/Keychain.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/WebView.h"
#include "tests/TRQMerchant/RPD/Roads/ExpressRoadFixture.h"
#include "tests/support/KeychainFixture.h"
#include "tests/support/RunLoopHelpers.h"
#include "tests/support/ShopperSteps.h"
#include "tests/support/TempDirectory.h"

namespace {

namespace shopper = testsupport::shopper;
using sandbox::WalletCard;
using sandbox::WalletOperation;
using Answer = testsupport::ScriptedAuthenticationProvider::Answer;

// Where the second process finds the first one's app sandbox, and where it
// writes the token it decrypted.
constexpr const char* kSandboxRootVariable = "TRQ_ROAD_SANDBOX_ROOT";
constexpr const char* kTokenFileVariable = "TRQ_ROAD_TOKEN_FILE";

// "id*" for a preferred card, "id" for another, in order.
std::vector<std::string> idsOf(const std::vector<std::shared_ptr<TRQRPDPaymentCardBrandInfo>>& cards) {
    std::vector<std::string> ids;
    for (const auto& card : cards) {
        ids.push_back(card ? card->cardId.value_or("-") + (card->isPreferred ? "*" : "") : "null");
    }
    return ids;
}

std::vector<std::string> idsOf(const std::shared_ptr<TRQRPDCardSelectorVC::CardList>& cards) {
    return cards ? idsOf(*cards) : std::vector<std::string>{};
}

// The wallet of the roads: an accepted preferred brevant card in third
// place, an accepted tesmo card, a brand the merchant does not take and an
// expired brevant card. Paying with the tesmo card asks for 3-D Secure.
class TokenCheckoutRoadTest : public trqtest::ExpressRoadTest {
protected:
    TokenCheckoutRoadTest() {
        wallet_.setCards({{"card-A", "6011000990139424", "silvane", false, false},
                          {"card-B", "5555555555554444", "tesmo", false, false},
                          {"card-C", "4111111111111111", "brevant", false, true},
                          {"card-D", "4000056655665556", "brevant", true, false}});
        wallet_.updateAccount([](sandbox::WalletAccount& account) { account.stepUpCards = {"card-B"}; });
    }

    // From the wallet button to card choice: the select-payment screen.
    std::shared_ptr<TRQRPDSelectPaymentVC> tapButtonAndSignInUpToCardChoice() {
        EXPECT_TRUE(tapWalletButton());
        EXPECT_TRUE(signIn());
        EXPECT_TRUE(typeCodeFromOutbox());
        EXPECT_TRUE(createPin());
        return waitForTop<TRQRPDSelectPaymentVC>();
    }

    // In the expanded card list the shopper taps the tesmo card, then
    // Continue; the road goes on to the 3-D Secure page.
    ::testing::AssertionResult payWithTheTesmoCard(const TRQRPDSelectPaymentVC& cardChoice) {
        const auto table = cardChoice.cardSelectorVC() ? cardChoice.cardSelectorVC()->tableView() : nullptr;
        if (!table || !table->tapRow({0, 0}) || !cardChoice.cardSelectorVC()->isExpanded()) {
            return ::testing::AssertionFailure() << "the card list did not expand";
        }
        if (!table->tapRow({0, 1})) {
            return ::testing::AssertionFailure() << "the tesmo card's row takes no tap";
        }
        testsupport::drainMain();
        return shopper::tap(kTRQRPDAccessibilityIDSelectPaymentContinueButton);
    }

    // The step-up URL of the 3-D Secure screen on top.
    std::string stepUpURL() {
        const auto screen = waitForTop<TRQRPD3DSVerificationVC>();
        const auto handler = screen && screen->viewModel() ? screen->viewModel()->obj3DSVerificationHandler() : nullptr;
        return handler ? handler->checkout3DSUrl().value_or("") : "";
    }
};

// Run by the road below in a second process: the saved long-lived token
// opens behind the biometric prompt, with nothing of the first process but
// its app sandbox.
TEST(TokenCheckoutRoadSecondProcess, DecryptsTheSavedTokenBehindThePrompt) {
    const char* root = std::getenv(kSandboxRootVariable);
    const char* tokenFile = std::getenv(kTokenFileVariable);
    if (root == nullptr || tokenFile == nullptr) {
        GTEST_SKIP() << "runs only as the second process of the token checkout road";
    }
    platform::Sandbox::setRoot(root);
    platform::Keychain::setBackend(nullptr);
    auto prompt = std::make_shared<testsupport::ScriptedAuthenticationProvider>();
    testsupport::ScopedAuthenticationProvider installed(prompt);
    prompt->script({Answer::approve});

    const TRQRPDTokenManager record;
    ASSERT_TRUE(record.encryptedToken());
    EXPECT_FALSE(record.isTokenExpired());
    testsupport::Awaited<std::optional<std::string>> decrypted;
    TRQBiometricRouter().decryptLongLivedToken(record.encryptedToken(),
                                               [&](std::optional<std::string> token, auto) { decrypted.set(token); });
    const auto token = decrypted.wait().value_or(std::nullopt);
    ASSERT_TRUE(token);
    EXPECT_EQ(prompt->requests().size(), 1u) << "behind one prompt";
    std::ofstream(tokenFile) << *token;
}

TEST_F(TokenCheckoutRoadTest, FromTheWalletButtonThroughThreeDSecureTheMerchantGetsTheWalletsTransaction) {
    const auto cardChoice = tapButtonAndSignInUpToCardChoice();
    ASSERT_TRUE(cardChoice);
    EXPECT_EQ(wallet_.registeredPin(), "1357");
    const auto selector = cardChoice->cardSelectorVC();
    ASSERT_TRUE(selector);
    EXPECT_EQ(idsOf(selector->cardList()), (std::vector<std::string>{"card-C*", "card-B"})) << "accepted cards first";
    EXPECT_EQ(idsOf(selector->notAcceptedCardList()), (std::vector<std::string>{"card-A", "card-D"}));
    ASSERT_TRUE(selector->selectedCard());
    EXPECT_EQ(selector->selectedCard()->cardId, "card-C") << "the preferred card is selected";

    ASSERT_TRUE(payWithTheTesmoCard(*cardChoice));
    const std::string stepUp = stepUpURL();
    ASSERT_FALSE(stepUp.empty());
    EXPECT_TRUE(delegate_->finished.empty()) << "no answer before the verification";
    const auto sent = wallet_.lastRequest(WalletOperation::checkoutWithToken);
    ASSERT_TRUE(sent && sent->body);
    EXPECT_EQ((*sent->body)["transactionDetails"]["cardId"], "card-B");
    EXPECT_EQ((*sent->body)["transactionDetails"]["cartId"], "cart-1001");
    ASSERT_TRUE((*sent->body)["publicKey"].is_string()) << "the device enrols for biometric checkout";

    ASSERT_TRUE(answerStepUp(true));
    ASSERT_TRUE(testsupport::waitOnMain([&] { return !delegate_->finished.empty(); }, std::chrono::seconds(15)));
    settle();
    ASSERT_EQ(delegate_->finished.size(), 1u) << "one answer";
    EXPECT_TRUE(delegate_->errors.empty());
    EXPECT_TRUE(delegate_->callbacksOnMain);
    const auto& response = *delegate_->finished.front();
    ASSERT_TRUE(response.transactionId);
    EXPECT_EQ(stepUp, wallet_.baseURL() + std::string(sandbox::WalletServer::kStepUpPath) +
                          "?transactionId=" + *response.transactionId)
        << "the transaction the wallet stepped up";
    EXPECT_EQ(response.cartId, "cart-1001");
    EXPECT_EQ(response.responseType, static_cast<std::int64_t>(TRQCheckoutResponseType::Express));
    EXPECT_TRUE(expressStack().empty() || !TRQWindowManager::sharedManager().merchantSDKWindow()->isKeyWindow())
        << "the express screens are closed";
    EXPECT_TRUE(hostWindow_->isKeyWindow());

    const auto stored =
        TRQPaymentCardStore::store().getAllCardsForWallet(std::string(sandbox::WalletServer::kWalletId));
    ASSERT_TRUE(stored);
    EXPECT_EQ(idsOf(*stored), (std::vector<std::string>{"card-B*", "card-A", "card-C", "card-D"}))
        << "the paid card first and the only preferred one";

    // A new process finds the token behind the prompt; the wallet takes it.
    testsupport::TempDirectory scratch;
    const auto tokenFile = scratch.path() / "token";
    ASSERT_TRUE(trqtest::runTestInNewProcess(
        "TokenCheckoutRoadSecondProcess.DecryptsTheSavedTokenBehindThePrompt",
        {{kSandboxRootVariable, sandboxRoot().string()}, {kTokenFileVariable, tokenFile.string()}}));
    std::string token;
    std::getline(std::ifstream(tokenFile), token);
    ASSERT_FALSE(token.empty());
    auto request = std::make_shared<TRQRPDCheckoutWithPasswordRequest>();
    request->walletId = std::string(sandbox::WalletServer::kWalletId);
    request->longLivedToken = token;
    request->setTransactionDetails(nlohmann::json{{"cardId", "card-C"}});
    testsupport::Awaited<std::string> answer;
    TRQRPDServices().checkoutWithPassword(
        request, [&](auto) { answer.set("paid"); },
        [&](const TRVServiceError& error) { answer.set(error.code.value_or("no code")); });
    testsupport::waitOnMain([&] { return answer.calls() > 0; }, std::chrono::seconds(15));
    EXPECT_EQ(answer.wait(), "paid") << "the token the wallet issued to this device";
}

// The shopper fails the bank's challenge, or goes back from it: the road
// turns to recognized checkout, once, as the new root, with the error; the
// merchant hears nothing yet.
struct StepUpEnding {
    const char* name;
    bool back;               // the back button, else the fail link
    std::int64_t errorCode;  // of the error recognized checkout keeps
    bool alert;              // whether recognized checkout shows it
};

void PrintTo(const StepUpEnding& ending, std::ostream* out) { *out << ending.name; }

class TokenCheckoutStepUpEndingTest : public TokenCheckoutRoadTest,
                                      public ::testing::WithParamInterface<StepUpEnding> {};

TEST_P(TokenCheckoutStepUpEndingTest, ReachesRecognizedCheckoutOnceWithItsError) {
    const auto& ending = GetParam();
    const auto cardChoice = tapButtonAndSignInUpToCardChoice();
    ASSERT_TRUE(cardChoice);
    ASSERT_TRUE(payWithTheTesmoCard(*cardChoice));
    ASSERT_FALSE(stepUpURL().empty());
    ASSERT_TRUE(ending.back ? leaveStepUp() : answerStepUp(false));

    ASSERT_TRUE(
        testsupport::waitOnMain([] { return screensOf<TRQRPDRecognizeCheckoutVC>() > 0; }, std::chrono::seconds(15)));
    const auto first = expressStack().front();
    settle();
    const auto stack = expressStack();
    ASSERT_FALSE(stack.empty());
    const auto recognized = std::dynamic_pointer_cast<TRQRPDRecognizeCheckoutVC>(stack.front());
    ASSERT_TRUE(recognized) << "the new root";
    EXPECT_EQ(recognized, first) << "opened once, not again";
    EXPECT_EQ(screensOf<TRQRPDRecognizeCheckoutVC>(), 1u);
    EXPECT_EQ(screensOf<TRQRPDSelectPaymentVC>(), 0u);
    EXPECT_EQ(screensOf<TRQRPD3DSVerificationVC>(), 0u);
    ASSERT_TRUE(recognized->viewModel());
    const auto& kept = recognized->viewModel()->failure3DSError();
    if (ending.alert) {
        const auto alert = shopper::presentedAlert();
        ASSERT_TRUE(alert) << "the error is shown";
        EXPECT_EQ(alert->alertTitle(), TRQUtils::localizedStringForKey("trq_rpd_alert_error_title"));
        EXPECT_EQ(alert->message(), TRQUtils::localizedStringForKey(kTRQRPD3DSVerificationErrorKey));
        EXPECT_FALSE(kept) << "shown once, then let go";
    } else {
        EXPECT_FALSE(shopper::presentedAlert()) << "going back is no failure to show";
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->code(), ending.errorCode);
    }
    EXPECT_TRUE(delegate_->finished.empty());
    EXPECT_TRUE(delegate_->errors.empty());
    EXPECT_EQ(wallet_.requests(WalletOperation::checkoutWithToken).size(), 1u) << "nothing paid again";
}

INSTANTIATE_TEST_SUITE_P(
    Endings, TokenCheckoutStepUpEndingTest,
    ::testing::Values(
        StepUpEnding{"FailLink", false, static_cast<std::int64_t>(TRQErrorCode::MandatoryValueMissing), true},
        StepUpEnding{"BackButton", true, static_cast<std::int64_t>(TRQErrorCode::ThreeDSBackAction), false}),
    [](const ::testing::TestParamInfo<StepUpEnding>& each) { return std::string(each.param.name); });

// A page of another host that looks like the wallet's outcome page ends
// nothing: the verification goes on and the wallet's own pass link still
// completes the checkout, once.
TEST_F(TokenCheckoutRoadTest, AnOutcomePageFromAnotherHostChangesNothing) {
    const auto cardChoice = tapButtonAndSignInUpToCardChoice();
    ASSERT_TRUE(cardChoice);
    ASSERT_TRUE(payWithTheTesmoCard(*cardChoice));
    const auto screen = waitForTop<TRQRPD3DSVerificationVC>();
    const auto web = loadedStepUpPage();
    ASSERT_TRUE(web);
    const auto pass = stepUpLink(*web, true);
    ASSERT_TRUE(pass);
    for (const char* elsewhere :
         {"https://elsewhere.test/wallet/3dswidget?fdstatus=failure",
          "https://elsewhere.test/wallet/3dswidget?fdstatus=success", "https://127.0.0.1.elsewhere.test/null"}) {
        SCOPED_TRACE(elsewhere);
        web->simulateNavigation(*platform::URL::fromString(elsewhere));
        settle();
        EXPECT_EQ(top<TRQRPD3DSVerificationVC>(), screen);
        EXPECT_TRUE(screen->viewModel()->obj3DSVerificationHandler()) << "the verification goes on";
        EXPECT_EQ(screensOf<TRQRPDRecognizeCheckoutVC>(), 0u);
        EXPECT_TRUE(delegate_->finished.empty());
        EXPECT_TRUE(delegate_->errors.empty());
    }

    ASSERT_TRUE(followStepUpLink(*web, *pass));
    ASSERT_TRUE(testsupport::waitOnMain([&] { return !delegate_->finished.empty(); }, std::chrono::seconds(15)));
    settle();
    EXPECT_EQ(delegate_->finished.size(), 1u);
    EXPECT_TRUE(delegate_->errors.empty());
}

// The merchant asks for the wallet as a payment method: the same sign-in,
// code and PIN, then card choice ends in the merchant's completion with the
// wallet's payment method and the pairing the wallet authorized; no checkout
// is paid and the merchant's delegate hears nothing of a checkout.
TEST_F(TokenCheckoutRoadTest, TheAddPaymentMethodRoadEndsInTheMerchantsCompletionWithTheWalletsPaymentMethod) {
    addPaymentMethod();
    ASSERT_TRUE(signIn());
    EXPECT_EQ(delegate_->addPaymentMethodRequests, 1);
    ASSERT_TRUE(typeCodeFromOutbox());
    ASSERT_TRUE(createPin());
    const auto cardChoice = waitForTop<TRQRPDSelectPaymentVC>();
    ASSERT_TRUE(cardChoice);
    const auto selector = cardChoice->cardSelectorVC();
    ASSERT_TRUE(selector);
    EXPECT_EQ(idsOf(selector->cardList()), (std::vector<std::string>{"card-C*", "card-B"}))
        << "the merchant's accepted cards";
    ASSERT_TRUE(shopper::tap(kTRQRPDAccessibilityIDSelectPaymentContinueButton));

    ASSERT_TRUE(testsupport::waitOnMain([&] { return !paymentMethods_.empty(); }, std::chrono::seconds(15)));
    settle();
    ASSERT_EQ(paymentMethods_.size(), 1u) << "one completion";
    const auto& outcome = paymentMethods_.front();
    EXPECT_TRUE(outcome.onMain);
    EXPECT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.paymentMethod);
    EXPECT_EQ(outcome.paymentMethod->paymentMethodID(), "101");
    EXPECT_EQ(outcome.paymentMethod->paymentMethodName(), "Fendrel");
    EXPECT_EQ(outcome.paymentMethod->paymentMethodLastFourDigits(), "\u2022\u2022\u2022\u2022 1111");
    EXPECT_EQ(outcome.paymentMethod->pairingTransactionID().value_or("").rfind("PAIR", 0), 0u)
        << outcome.paymentMethod->pairingTransactionID().value_or("none");
    const auto pairing = wallet_.lastRequest(WalletOperation::authorizePairing);
    ASSERT_TRUE(pairing && pairing->body);
    EXPECT_EQ((*pairing->body)["pairingIntegrationModel"]["userId"], kMerchantUserId);
    EXPECT_EQ((*pairing->body)["merchantCheckoutIdentifier"], "sandbox-checkout");
    EXPECT_TRUE(wallet_.requests(WalletOperation::checkoutWithToken).empty());
    EXPECT_TRUE(delegate_->finished.empty());
    EXPECT_TRUE(delegate_->errors.empty());
    EXPECT_TRUE(hostWindow_->isKeyWindow()) << "back in the merchant's app";
}

// A signed-in shopper adds a card from card choice: the wallet steps the
// new card up, the shopper passes, and pays with it, which is then the
// first card and the preferred one.
TEST_F(TokenCheckoutRoadTest, ACardAddedFromCardChoicePassesThreeDSecureAndPaysFirstAndPreferred) {
    constexpr const char* kNewCard = "4000000000000002";
    wallet_.updateAccount([&](sandbox::WalletAccount& account) { account.stepUpCards.insert(kNewCard); });
    const auto cardChoice = tapButtonAndSignInUpToCardChoice();
    ASSERT_TRUE(cardChoice);
    const auto table = cardChoice->cardSelectorVC() ? cardChoice->cardSelectorVC()->tableView() : nullptr;
    ASSERT_TRUE(table && table->tapRow({0, 0}) && cardChoice->cardSelectorVC()->isExpanded());
    ASSERT_TRUE(table->tapRow({2, 0})) << "the add-card row";
    const auto addCard = waitForTop<TRQRPDAddCardVC>();
    ASSERT_TRUE(addCard);
    ASSERT_TRUE(typeNewCard(*addCard, kNewCard, "737"));
    ASSERT_TRUE(answerStepUp(true));
    ASSERT_EQ(waitForTop<TRQRPDSelectPaymentVC>(), cardChoice) << "back on card choice";
    testsupport::drainMain();

    std::string newId;
    for (const auto& card : wallet_.account().cards) {
        if (card.accountNumber == kNewCard) {
            newId = card.id;
        }
    }
    ASSERT_FALSE(newId.empty()) << "the wallet holds the added card";
    const auto selector = cardChoice->cardSelectorVC();
    ASSERT_TRUE(selector->selectedCard());
    EXPECT_EQ(selector->selectedCard()->cardId, newId) << "the added card is the choice";
    ASSERT_FALSE(idsOf(selector->cardList()).empty());
    EXPECT_EQ(idsOf(selector->cardList()).front(), newId + "*") << "first and preferred";

    ASSERT_TRUE(shopper::tap(kTRQRPDAccessibilityIDSelectPaymentContinueButton));
    ASSERT_TRUE(testsupport::waitOnMain([&] { return !delegate_->finished.empty(); }, std::chrono::seconds(15)));
    settle();
    EXPECT_EQ(delegate_->finished.size(), 1u);
    EXPECT_TRUE(delegate_->errors.empty());
    const auto sent = wallet_.lastRequest(WalletOperation::checkoutWithToken);
    ASSERT_TRUE(sent && sent->body);
    EXPECT_EQ((*sent->body)["transactionDetails"]["cardId"], newId) << "paid with the added card";
    const auto stored =
        TRQPaymentCardStore::store().getAllCardsForWallet(std::string(sandbox::WalletServer::kWalletId));
    ASSERT_TRUE(stored && !stored->empty());
    EXPECT_EQ(idsOf(*stored).front(), newId + "*") << "stored first and preferred";
}

}  // namespace
