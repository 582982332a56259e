/*
 * Exercises the TRQRPDUtils functions that store settings, wallets and cards, wipe them, and
 * decide whether a card is accepted. The utilities take the current wallet and allowed cards from
 * process-wide contexts and keep copies in the persistence stores, so tests set up a context, call
 * the utility, and read the stores back. Settings need a record, which the merchant instance id
 * creates, before other fields stick. For acceptance, a checkout request in the SDK context takes
 * precedence over the service context.
 */
#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "TRQMerchant/Checkout/Models/TRQCheckoutRequest.h"
#include "TRQMerchant/Checkout/TRQCheckout.h"
#include "TRQMerchant/Checkout/TRQCheckoutDelegate.h"
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/Security/TRQRPDTokenManager.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/SupportingComponents/Persistence/TRQPaymentCardStore.h"
#include "TRQMerchant/SupportingComponents/Persistence/TRQSettingsStore.h"
#include "TRQMerchant/SupportingComponents/Persistence/TRQWalletPreferenceStore.h"
#include "tests/TRQMerchant/SupportingComponents/Persistence/PersistenceFixture.h"

namespace {

using trqtest::PersistenceFixture;

class RequestOnlyStrategy : public TRQCheckoutDelegate {
public:
    void handleCheckoutRequest() override {}
    void handleCheckoutResponse(nlohmann::json) override {}
};

class TRQRPDUtilsPersistenceTest : public PersistenceFixture {
protected:
    TRQRPDUtilsPersistenceTest() {
        // Both contexts are shared with other tests, so their values are kept for the destructor
        // to put back.
        previousWallet_ = TRQRPDServiceContext::context().wallet();
        previousAllowed_ = TRQRPDServiceContext::context().merchantAllowedCards();
        previousCheckout_ = TRQMerchantSDKContext::context().checkout();
        // A checkout left by another test would make its request decide card acceptance.
        TRQMerchantSDKContext::context().setCheckout(nullptr);
    }
    ~TRQRPDUtilsPersistenceTest() override {
        TRQRPDServiceContext::context().setWallet(previousWallet_);
        TRQRPDServiceContext::context().setMerchantAllowedCards(previousAllowed_);
        TRQMerchantSDKContext::context().setCheckout(previousCheckout_);
        TRQMerchantSDKContext::context().setPaymentCards(std::nullopt);
    }

    // Covers the places the wipe must reach: both stores, the settings, the SDK context's cards
    // and the token. The service context ends up with a wallet whose id is 101, not with none.
    static void expectWiped(const std::string& id) {
        EXPECT_FALSE(TRQWalletPreferenceStore::store().getWalletForId(id));
        EXPECT_FALSE(TRQPaymentCardStore::store().getAllCardsForWallet(id));
        EXPECT_FALSE(TRQRPDUtils::retrieveMerchantInstanceId());
        EXPECT_FALSE(TRQRPDUtils::isRecognizedUser());
        EXPECT_FALSE(TRQMerchantSDKContext::context().paymentCards());
        ASSERT_TRUE(TRQRPDServiceContext::context().wallet());
        EXPECT_EQ(TRQRPDServiceContext::context().wallet()->walletId(), "101");
        EXPECT_TRUE(tokenGone());
    }

    std::shared_ptr<TRQRPDWallet> previousWallet_;
    std::optional<TRQRPDServiceContext::CardTypes> previousAllowed_;
    std::shared_ptr<TRQCheckout> previousCheckout_;
};

TEST_F(TRQRPDUtilsPersistenceTest, TheInstanceIdStartsANewRecordThatTheOtherFieldsUpdate) {
    // Without a settings record these three calls have nothing to update and their values are
    // lost; they are not held back for a later record.
    TRQRPDUtils::persistIsPinCreated(true);
    TRQRPDUtils::persistMaskedUserName(std::string("**34"), false);
    TRQRPDUtils::persistUserRegisteredLocale(platform::Locale("en_GB"));
    EXPECT_FALSE(TRQRPDUtils::retrieveIsPinCreated()) << "no record: nothing is stored";
    EXPECT_FALSE(TRQRPDUtils::retrieveMaskedUserName());
    EXPECT_FALSE(TRQRPDUtils::retrieveUserRegisteredLocale());

    TRQRPDUtils::persistMerchantInstanceId(std::string("instance-1"));
    TRQRPDUtils::persistMaskedUserName(std::string("jo***@example.com"), true);
    TRQRPDUtils::persistUserRegisteredLocale(platform::Locale("en_GB"));
    TRQRPDUtils::persistIsPinCreated(true);
    EXPECT_EQ(TRQRPDUtils::retrieveMerchantInstanceId(), "instance-1");
    EXPECT_EQ(TRQRPDUtils::retrieveMaskedUserName(), "jo***@example.com");
    EXPECT_TRUE(TRQRPDUtils::retrieveIsEmail());
    EXPECT_EQ(TRQRPDUtils::retrieveUserRegisteredLocale()->identifier(), "en_GB");
    EXPECT_TRUE(TRQRPDUtils::retrieveIsPinCreated());

    // A new instance id replaces the record instead of editing it: the user name, email flag and
    // PIN flag fall back to empty or false, and the count stays 1.
    TRQRPDUtils::persistMerchantInstanceId(std::string("instance-2"));
    EXPECT_EQ(TRQRPDUtils::retrieveMerchantInstanceId(), "instance-2");
    EXPECT_FALSE(TRQRPDUtils::retrieveMaskedUserName());
    EXPECT_FALSE(TRQRPDUtils::retrieveIsEmail());
    EXPECT_FALSE(TRQRPDUtils::retrieveIsPinCreated());
    EXPECT_EQ(records(kTRQSettingsEntityName)->getAllRecordCounts(), 1);
}

TEST_F(TRQRPDUtilsPersistenceTest, TheSelectedWalletAndItsCardsAreCopiedIn) {
    selectWallet("W-old");
    TRQRPDUtils::storeWalletDetails();
    selectWallet("W-new");
    TRQRPDUtils::storeWalletDetails();
    auto remembered = TRQWalletPreferenceStore::store().allRecords();
    ASSERT_EQ(remembered.size(), 1u) << "the selected wallet is the only one remembered";
    EXPECT_EQ(remembered.front()->walletId(), "W-new");
    EXPECT_NE(remembered.front(), TRQRPDServiceContext::context().wallet()) << "a copy, not the context's object";
    EXPECT_TRUE(TRQRPDUtils::isRecognizedUser());

    auto cards = std::vector{card("c1"), card("c2")};
    TRQRPDUtils::storePaymentCards(cards);
    // The store holds its own copies, so a change to the caller's object must not show up in the
    // ids read back.
    cards.front()->cardId = "changed later";
    EXPECT_EQ(ids(TRQPaymentCardStore::store().getAllCardsForWallet("W-new")), (std::vector<std::string>{"c1", "c2"}));
    // nullopt and an empty vector differ: the first leaves the two stored cards alone, the second
    // replaces them with a list that exists but is empty.
    TRQRPDUtils::storePaymentCards(std::nullopt);
    EXPECT_EQ(TRQPaymentCardStore::store().getPaymentCardsCountForWallet("W-new"), 2u);
    TRQRPDUtils::storePaymentCards(std::vector<std::shared_ptr<TRQRPDPaymentCardBrandInfo>>{});
    ASSERT_TRUE(TRQPaymentCardStore::store().getAllCardsForWallet("W-new"));
    EXPECT_TRUE(TRQPaymentCardStore::store().getAllCardsForWallet("W-new")->empty());

    TRQRPDUtils::deletePaymentCards();
    EXPECT_EQ(records(kTRQPaymentCardEntityName)->getAllRecordCounts(), 0);
}

TEST_F(TRQRPDUtilsPersistenceTest, TheWipeRemovesTheContextWalletsDataAndTheToken) {
    rememberEverything("W-7");
    TRQRPDUtils::deleteAllPaymentAndWalletDetails();
    expectWiped("W-7");
    EXPECT_EQ(records(kTRQWalletPreferenceEntityName)->getAllRecordCounts(), 0);
    EXPECT_EQ(records(kTRQPaymentCardEntityName)->getAllRecordCounts(), 0);
}

TEST_F(TRQRPDUtilsPersistenceTest, WithoutAWalletInTheContextTheWipeUsesTheRememberedOne) {
    // The wallet is remembered before the context is cleared, so the wipe has to find its id in
    // the store.
    rememberEverything("W-8");
    TRQRPDServiceContext::clearContext();
    ASSERT_FALSE(TRQRPDServiceContext::context().wallet());
    TRQRPDUtils::deleteAllPaymentAndWalletDetails();
    expectWiped("W-8");
    EXPECT_EQ(records(kTRQWalletPreferenceEntityName)->getAllRecordCounts(), 0);
    EXPECT_EQ(records(kTRQPaymentCardEntityName)->getAllRecordCounts(), 0);
}

TEST_F(TRQRPDUtilsPersistenceTest, CardAcceptanceFollowsTheRequestElseTheExpressContext) {
    auto& express = TRQRPDServiceContext::context();
    express.setMerchantAllowedCards(TRQRPDServiceContext::CardTypes{TRQCardType(1)});  // tesmo
    auto strategy = std::make_shared<RequestOnlyStrategy>();
    auto request = std::make_shared<TRQCheckoutRequest>();
    // The two sources allow different types, so the result shows which one was asked.
    request->allowedCardTypes = std::set<TRQCardType>{TRQCardType(0)};  // brevant
    strategy->setCheckoutRequest(request);

    struct Case {
        const char* number;
        bool withRequest;
        bool accepted;
        bool message;
    };
    // 5111 1111 1111 1118 gives true without a request and false with one, as type 0 is then the
    // one allowed. Too few digits return false like a refusal, but leave the message alone.
    const Case cases[] = {
        {"4111 1", false, false, false},              // five digits: no verdict, no message
        {"5111 1111 1111 1118", false, true, false},  // tesmo, accepted by the express context
        {"4111 1111 1111 1111", false, false, true},  // brevant, not accepted there
        {"9111 1111", false, false, true},            // novum: no card type has it
        {"0000 0000", false, false, true},            // no brand detected
        {"4111 1111 1111 1111", true, true, false},   // the request decides
        {"5111 1111 1111 1118", true, false, true},
    };
    for (const auto& c : cases) {
        TRQMerchantSDKContext::context().setCheckout(c.withRequest ? std::make_shared<TRQCheckout>(strategy) : nullptr);
        // A marker value shows whether the function wrote to the message or left it as it was.
        std::string message = "untouched";
        EXPECT_EQ(TRQRPDUtils::isMerchantSupportingCardNumber(c.number, &message), c.accepted) << c.number;
        EXPECT_EQ(message, c.message ? trqtest::kCardBrandInvalidText : "untouched") << c.number;
    }

    // The last row left a checkout in place, so it has to go before the service context decides
    // again.
    TRQMerchantSDKContext::context().setCheckout(nullptr);
    EXPECT_TRUE(TRQRPDUtils::isCardAccepted("tesmo"));
    EXPECT_FALSE(TRQRPDUtils::isCardAccepted("brevant"));
    // No list means no card is accepted, not that every card is.
    express.setMerchantAllowedCards(std::nullopt);
    EXPECT_FALSE(TRQRPDUtils::isCardAccepted("tesmo"));
    // Changed through the shared request, which the strategy still holds, so the new checkout sees
    // the missing list.
    request->allowedCardTypes = std::nullopt;
    TRQMerchantSDKContext::context().setCheckout(std::make_shared<TRQCheckout>(strategy));
    EXPECT_FALSE(TRQRPDUtils::isCardAccepted("brevant")) << "a request without card types accepts none";
}

}  // namespace
