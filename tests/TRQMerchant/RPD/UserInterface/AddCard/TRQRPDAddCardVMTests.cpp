/*
 * Checks that a press of Continue on the add-card form sends the right request, and that the reply
 * decides which callback runs, which cards are kept and which screen follows. A test gives the
 * fake services an answer, fills the form through the view model's validators and presses; the
 * callbacks append to calls_, while the coordinator records navigation in its own list. The answer
 * has to be set before the press, and the wait on the main loop has to come before the
 * expectations. The cards live in the shared SDK context, so tests that compare them set that list
 * first.
 */
#include "TRQMerchant/RPD/UserInterface/AddCard/TRQRPDAddCardVM.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TRQMerchant/RPD/Constants/TRQRPDServiceConstants.h"
#include "TRQMerchant/RPD/Model/TRQRPDPaymentCard.h"
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/Model/TRQRPDUserDetail.h"
#include "TRQMerchant/RPD/RPDService/AddCard/TRQRPDAddCardRequest.h"
#include "TRQMerchant/RPD/UserInterface/SelectPayment/TRQRPDSelectPaymentFeatureVM.h"
#include "TRQMerchant/RPD/UserInterface/ThreeDS/TRQRPD3DSVerificationVM.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/SupportingComponents/Persistence/TRQPaymentCardStore.h"
#include "platform/foundation/RunLoop.h"
#include "tests/TRQMerchant/RPD/UserInterface/Registration/RegistrationFixture.h"
#include "tests/support/RunLoopHelpers.h"

namespace {

using nlohmann::json;
using trqtest::FakeRPDServices;

// The reply for a card the service accepted. It has no stepUpUrl, so it takes the direct path; the
// step-up test adds that key itself. isPreferred is false here, yet the tests expect the new card
// to carry the star that marks a preferred card, so the mark cannot come from the reply.
json addedCard(const std::string& id = "new-1") {
    return {{"id", id},
            {"maskedAccountNumber", "\u2022\u2022\u2022\u2022 1111"},
            {"expired", false},
            {"isPreferred", false},
            {"networkDetails", {{"code", "brevant"}, {"name", "Brevant"}}}};
}

class TRQRPDAddCardVMTest : public trqtest::RegistrationFixture {
protected:
    // Both coordinators are set before the view model is handed out, since adding a card uses the
    // services and then the navigation. The token ST-ADD is what the tests look for later, in the
    // request body and in the view model of the next screen.
    std::shared_ptr<TRQRPDAddCardVM> make(TRQRPDAddCardFlowType flowType) {
        auto viewModel = TRQRPDAddCardVM::initWithAddCardFlowType(flowType, std::string("ST-ADD"));
        viewModel->setFlowCoordinator(coordinator_);
        viewModel->setServiceCoordinator(services_);
        return viewModel;
    }
    // The validators also store what they accept: nothing else hands the name, number or postal
    // code to the view model, and yet the request carries them. A fatal assertion needs a void
    // function and leaves only this one, so the caller goes on after a failed check.
    static void fill(TRQRPDAddCardVM& viewModel) {
        TRQRPDAddCardVM::Message message;
        // The country comes from the merchant's supported one and is set before the postal code is
        // checked. It reaches the request as "US".
        viewModel.setUserSelectedCountry(TRQMerchantSDKContext::context().merchantSupportedRPDCountry());
        ASSERT_TRUE(viewModel.isValidFirstName(std::string("Jane"), message));
        ASSERT_TRUE(viewModel.isValidLastName(std::string("Doe"), message));
        viewModel.brandImageForCardNumber(trqtest::kRegistrationCardNumber);
        ASSERT_TRUE(viewModel.isValidCardNumber(std::string(trqtest::kRegistrationCardNumber), message));
        ASSERT_TRUE(viewModel.isValidExpiryDate(std::string("12/30"), &message));
        ASSERT_TRUE(viewModel.isValidCVV(std::string("123"), message));
        ASSERT_TRUE(viewModel.isValidZip(std::string("94105"), message));
    }
    // Presses Continue without touching the form, so a test can press twice or press again after
    // an answer.
    void press(TRQRPDAddCardVM& viewModel) {
        viewModel.performAddCard(
            [this] {
                calls_.push_back("success");
                // The flag is combined with its old value, so a single callback off the main
                // thread keeps it false for the rest of the test.
                onMain_ = onMain_ && platform::RunLoop::isMainThread();
            },
            [this](const TRVServiceError& error) {
                // An error without a code is recorded as "failure " with nothing after it, so it
                // still counts as a call.
                calls_.push_back("failure " + error.code.value_or(""));
                onMain_ = onMain_ && platform::RunLoop::isMainThread();
            });
    }
    // A filled form and Continue; true once a callback came.
    bool addCard(TRQRPDAddCardVM& viewModel) {
        // Entries from an earlier press would end the wait below at once, before the new answer
        // came.
        calls_.clear();
        fill(viewModel);
        press(viewModel);
        return testsupport::waitOnMain([&] { return !calls_.empty(); });
    }
    // The body of the latest request, or a null JSON value when none was sent. Earlier requests
    // stay in the list, so tests that press several times count them separately.
    json sent() const {
        const auto requests = services_->requests<TRQRPDAddCardRequest>();
        return requests.empty() ? json() : requests.back()->dictionaryRepresentation();
    }
    // Without a code the result stays as its initializer made it, which the tests use as a passed
    // verification. With a code it becomes a failure whose description the view model may show:
    // 10000 is shown, 10003 is not.
    static std::shared_ptr<TRQRPD3DSResult> resultOf(std::optional<std::int64_t> errorCode) {
        auto result = TRQRPD3DSResult::initWith3DSFlowType(TRQRPD3DSFlowType::addCard);
        if (errorCode) {
            result->trqRPD3DSResult = TRQRPD3DSResultCode::failure;
            result->error = platform::Error::withDescription("com.fendrel.trqmerchant.exception", *errorCode,
                                                             "The verification failed");
        }
        return result;
    }

    std::vector<std::string> calls_;
    bool onMain_ = true;
};

// The first half sends a real request during a checkout; the second builds one for adding a
// payment method and reads it without sending.
TEST_F(TRQRPDAddCardVMTest, TheRequestCarriesTheCardAsDigitsTheHolderAndTheCheckoutOnlyWhenCheckingOut) {
    const auto viewModel = make(TRQRPDAddCardFlowType::fromSelectPayment);
    services_->answer<TRQRPDAddCardRequest>(addedCard());
    ASSERT_TRUE(addCard(*viewModel));
    const json body = sent();
    EXPECT_EQ(body["paymentCardDetails"]["accountNumber"], "4111111111111111");
    EXPECT_EQ(body["paymentCardDetails"]["cardholderName"], "Jane Doe");
    EXPECT_EQ(body["paymentCardDetails"]["country"], "US");
    EXPECT_EQ(body["paymentCardDetails"]["postalCode"], "94105");
    EXPECT_EQ(body["secureToken"], "ST-ADD");
    EXPECT_EQ(body["walletId"], "W-1");
    EXPECT_EQ(body["merchantAppInstanceId"], "instance-1");
    EXPECT_EQ(body["merchantCheckoutIdentifier"], "checkout-1");
    EXPECT_EQ(body["cartId"], "cart-1");
    EXPECT_EQ(body["amount"]["currency"], "USD");
    // The total is compared as serialized text, so 12.34 has to go out with exactly those digits
    // and not as a string or a longer fraction.
    EXPECT_EQ(body["amount"]["total"].dump(), "12.34");

    // The flag sits in the shared service context, not in the view model, and is read when the
    // request is set up. With it on, the amount, checkout and cart keys are absent altogether
    // rather than null.
    TRQRPDServiceContext::context().setIsAddFendrelPaymentMethod(true);
    const auto request = make(TRQRPDAddCardFlowType::fromSelectPayment)->setUpAddCardRequest();
    const json method = request->dictionaryRepresentation();
    EXPECT_FALSE(method.contains("amount"));
    EXPECT_FALSE(method.contains("merchantCheckoutIdentifier"));
    EXPECT_FALSE(method.contains("cartId"));
    EXPECT_EQ(request->logInfo().dump().find("4111"), std::string::npos) << "no card number in the log";
}

TEST_F(TRQRPDAddCardVMTest, TheAddedCardHeadsTheCardsAsTheOnlyPreferredOneAndTheFlowTypeDecidesTheNextScreen) {
    // c1 starts as the preferred card. After the addition the ids read new-1*, c1, c2: the star
    // has moved, and the older cards keep their order behind the new one.
    setContextCards({walletCard("c1", "brevant", true), walletCard("c2", "tesmo")});
    services_->answer<TRQRPDAddCardRequest>(addedCard());
    const auto fromSelect = make(TRQRPDAddCardFlowType::fromSelectPayment);
    ASSERT_TRUE(addCard(*fromSelect));
    EXPECT_EQ(calls_, std::vector<std::string>{"success"});
    EXPECT_TRUE(onMain_);
    EXPECT_EQ(contextIds(), (std::vector<std::string>{"new-1*", "c1", "c2"}));
    // The persistent store is checked as well as the context, because both must hold the three
    // cards with the new one first.
    const auto stored = TRQPaymentCardStore::store().getAllCardsForWallet("W-1");
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), 3u);
    EXPECT_EQ((*stored)[0]->cardId, "new-1");
    EXPECT_EQ(coordinator_->calls, std::vector<std::string>{"popTo"});

    services_->answer<TRQRPDAddCardRequest>(addedCard("new-2"));
    const auto signedInAgain = make(TRQRPDAddCardFlowType::signInAgain);
    ASSERT_TRUE(addCard(*signedInAgain));
    EXPECT_EQ(contextIds(), (std::vector<std::string>{"new-2*", "new-1", "c1", "c2"}));
    // The coordinator's list is not cleared between the two flows, so "popTo" is still the first
    // flow's entry and "show 2" is what signing in again added.
    ASSERT_EQ(coordinator_->calls, (std::vector<std::string>{"popTo", "show 2"}));
    // The pointer form of any_cast gives null for another type instead of throwing, so a wrong
    // parameter fails the assertion below.
    const auto* next = std::any_cast<std::shared_ptr<TRQRPDSelectPaymentFeatureVM>>(&coordinator_->shownParams.back());
    ASSERT_TRUE(next && *next);
    EXPECT_EQ((*next)->secureToken(), "ST-ADD");
}

TEST_F(TRQRPDAddCardVMTest, ACardAddedWithoutACardListStartsOne) {
    // No list at all is a different state from an empty one; the view model has to create the list
    // before it can put the card in front.
    TRQMerchantSDKContext::context().setPaymentCards(std::nullopt);
    services_->answer<TRQRPDAddCardRequest>(addedCard());
    ASSERT_TRUE(addCard(*make(TRQRPDAddCardFlowType::fromSelectPayment)));
    EXPECT_EQ(contextIds(), std::vector<std::string>{"new-1*"});
}

TEST_F(TRQRPDAddCardVMTest, RefusalsAndRepliesWithoutACardKeepTheCardsAndLetTheNextContinueRun) {
    setContextCards({walletCard("c1", "brevant", true)});
    struct Case {
        FakeRPDServices::Answer answer;
        std::string call;
    };
    // The last two replies are successful calls without a usable card: one has no keys, the other
    // has null values. Both end as an internal failure, and the null stepUpUrl must not open a
    // verification, which the empty coordinator list confirms at the end.
    const Case cases[] = {
        {FakeRPDServices::serverError(kTRQRPDServiceTokenExpired),
         std::string("failure ") + kTRQRPDServiceTokenExpired},
        {FakeRPDServices::transportError(), "failure NETERROR"},
        {json::object(), std::string("failure ") + kTRVServiceErrorCodeInternalFailure},
        {json{{"stepUpUrl", nullptr}, {"id", nullptr}}, std::string("failure ") + kTRVServiceErrorCodeInternalFailure},
    };
    // One view model serves all the cases on purpose. If a failure left it busy, the next press
    // would be ignored and the final count of requests would fall short of the number of cases.
    const auto viewModel = make(TRQRPDAddCardFlowType::fromSelectPayment);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        services_->answer<TRQRPDAddCardRequest>(c.answer);
        ASSERT_TRUE(addCard(*viewModel));
        EXPECT_EQ(calls_, std::vector<std::string>{c.call});
        EXPECT_TRUE(onMain_);
        EXPECT_FALSE(viewModel->isAddingCard());
        EXPECT_EQ(viewModel->userDetail()->firstName, "Jane") << "the form keeps what was typed";
    }
    EXPECT_EQ(contextIds(), std::vector<std::string>{"c1*"});
    EXPECT_TRUE(coordinator_->calls.empty());
    EXPECT_EQ(services_->requests<TRQRPDAddCardRequest>().size(), std::size(cases));
}

TEST_F(TRQRPDAddCardVMTest, ASecondContinueWhileTheCallRunsIsIgnored) {
    const auto viewModel = make(TRQRPDAddCardFlowType::fromSelectPayment);
    services_->answer<TRQRPDAddCardRequest>(addedCard());
    // Holding the answers keeps the first call open, so the second press surely falls within it.
    services_->holdAnswers();
    fill(*viewModel);
    press(*viewModel);
    press(*viewModel);
    services_->releaseAnswers();
    ASSERT_TRUE(testsupport::waitOnMain([&] { return !calls_.empty(); }));
    // The wait ends at the first callback; draining the main loop gives a wrong second one the
    // chance to show up before the counts are checked.
    testsupport::drainMain();
    EXPECT_EQ(services_->requests<TRQRPDAddCardRequest>().size(), 1u);
    EXPECT_EQ(calls_, std::vector<std::string>{"success"});
    press(*viewModel);
    ASSERT_TRUE(testsupport::waitOnMain([&] { return calls_.size() == 2; }));
    EXPECT_EQ(services_->requests<TRQRPDAddCardRequest>().size(), 2u) << "a new Continue after the answer runs";
}

TEST_F(TRQRPDAddCardVMTest, AStepUpRunsTheVerificationFirstAndItsResultDecides) {
    setContextCards({walletCard("c1", "brevant", true)});
    json reply = addedCard();
    // The reply carries both a card and a stepUpUrl. The URL takes precedence: success is reported
    // so the form can empty, but the card is held back until the verification ends.
    reply["stepUpUrl"] = "https://wallet.example/3ds/add";
    services_->answer<TRQRPDAddCardRequest>(reply);
    const auto viewModel = make(TRQRPDAddCardFlowType::fromSelectPayment);
    ASSERT_TRUE(addCard(*viewModel));
    EXPECT_EQ(calls_, std::vector<std::string>{"success"}) << "the form empties at once";
    ASSERT_EQ(coordinator_->calls, std::vector<std::string>{"show 10"});
    const auto verification = viewModel->obj3DSVerificationVM();
    ASSERT_TRUE(verification);
    EXPECT_EQ(verification->checkout3DSUrl(), "https://wallet.example/3ds/add");
    EXPECT_EQ(verification->flowType3DS(), TRQRPD3DSFlowType::addCard);
    EXPECT_EQ(contextIds(), std::vector<std::string>{"c1*"}) << "nothing stored before the verification";
    press(*viewModel);
    EXPECT_EQ(services_->requests<TRQRPDAddCardRequest>().size(), 1u) << "Continue waits for the verification";

    // A failed verification pops its screen, drops its view model and keeps the error until it is
    // reset. The card from the reply is not stored.
    verification->handle3DSResult()(resultOf(10000));
    testsupport::drainMain();
    EXPECT_EQ(coordinator_->calls, (std::vector<std::string>{"show 10", "pop"}));
    EXPECT_FALSE(viewModel->obj3DSVerificationVM());
    ASSERT_TRUE(viewModel->retrieve3DSfailureError());
    EXPECT_EQ(viewModel->retrieve3DSfailureError()->localizedDescription(), "The verification failed");
    viewModel->resetFailure3DSError();
    EXPECT_FALSE(viewModel->retrieve3DSfailureError()) << "shown once";
    EXPECT_EQ(contextIds(), std::vector<std::string>{"c1*"});

    // The failure has to end the waiting state, or this press would be ignored like the one made
    // during the verification. The verification view model is read afresh, since the previous one
    // was dropped.
    ASSERT_TRUE(addCard(*viewModel));
    ASSERT_TRUE(viewModel->obj3DSVerificationVM());
    viewModel->obj3DSVerificationVM()->handle3DSResult()(resultOf(10003));
    testsupport::drainMain();
    EXPECT_FALSE(viewModel->retrieve3DSfailureError()) << "going back shows nothing";

    ASSERT_TRUE(addCard(*viewModel));
    ASSERT_TRUE(viewModel->obj3DSVerificationVM());
    // A result without an error finally stores the card: c1* becomes new-1*, c1, and the flow
    // leaves by popTo as it does without a step-up.
    viewModel->obj3DSVerificationVM()->handle3DSResult()(resultOf(std::nullopt));
    testsupport::drainMain();
    EXPECT_EQ(contextIds(), (std::vector<std::string>{"new-1*", "c1"}));
    EXPECT_EQ(coordinator_->calls.back(), "popTo");
}

TEST_F(TRQRPDAddCardVMTest, ConstructionLoadsTheTextsAndTheCountryChosenAtSignIn) {
    TRQMerchantSDKContext::context().setUserSelectedCountry(country_);
    // The plain initializer falls back to the select-payment flow and has no token. The country
    // must already be in the context, because it is picked up during construction.
    const auto viewModel = TRQRPDAddCardVM::init();
    EXPECT_EQ(viewModel->addCardFlowType(), TRQRPDAddCardFlowType::fromSelectPayment);
    EXPECT_FALSE(viewModel->secureToken());
    EXPECT_EQ(viewModel->selectedCountry(), country_);
    EXPECT_EQ(viewModel->countries().size(), 1u);
    EXPECT_EQ(viewModel->navigationTitleText(), "trq_rpd_addcard_title");
    EXPECT_EQ(viewModel->cardNumberPlaceholderText(), "trq_rpd_addcard_txt_cardnumber");
    EXPECT_TRUE(viewModel->paymentCard());
    // The chosen country is shared state and would otherwise reach view models built later.
    TRQMerchantSDKContext::context().setUserSelectedCountry(nullptr);
}

}  // namespace
