/*
 * Checks the sign-in view models without a screen or a wallet: what the factories fill in, the
 * numbers behind the flow types, and three yes-or-no queries. The factory tests read the new
 * object back, and a counting subclass shows that the text set-up runs once per object. The query
 * tests write the shared feature flags and the merchant configuration, then ask a fresh view
 * model. Both are process-wide, so a fixture puts the configuration back and resets the flags
 * after each test.
 */
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInFeatureVM.h"

#include <gtest/gtest.h>

#include "TRQMerchant/Initialization/TRQConfiguration.h"
#include "TRQMerchant/RPD/Model/TRQRPDUserDetail.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDFeatureFlags.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"

namespace {

// A view model that counts its text set-up, to see the factories run it.
class CountingSignInVM : public TRQRPDSignInVM {
public:
    static std::shared_ptr<CountingSignInVM> create() {
        return make<CountingSignInVM>(TRQRPDSignInFlowType::signInToAddCard, nullptr, false);
    }
    int textSetUps = 0;

private:
    // Inherited constructors keep the access they have in the base, so the factory in TRQRPDBaseVM
    // needs this friendship to build the subclass.
    friend class TRQRPDBaseVM;
    using TRQRPDSignInVM::TRQRPDSignInVM;
    // The count can rise only if the set-up runs after construction: a virtual call made inside a
    // base constructor would not reach this override.
    void performDefaultInitialization() override { ++textSetUps; }
};

void expectPlainDefaults(const TRQRPDSignInVM& viewModel) {
    EXPECT_EQ(viewModel.signInFlowType(), TRQRPDSignInFlowType::newSignIn);
    ASSERT_TRUE(viewModel.userDetails());
    // The two details are different objects, so their dictionaries are compared and not the
    // pointers.
    EXPECT_EQ(viewModel.userDetails()->dictionaryRepresentation(), TRQRPDUserDetail().dictionaryRepresentation());
    EXPECT_FALSE(viewModel.shouldCreatePin());
    EXPECT_TRUE(viewModel.keepInNavigationStack());
    EXPECT_FALSE(viewModel.isPushInNavigationController());
    EXPECT_FALSE(viewModel.lookingForAdditionalWallet());
}

TEST(TRQRPDSignInVM, ThePlainFactoriesMakeANewSignInWithAnEmptyDetailOfItsOwn) {
    const auto plain = TRQRPDSignInVM::init();
    const auto feature = TRQRPDSignInFeatureVM::init();
    expectPlainDefaults(*plain);
    expectPlainDefaults(*feature);
    // `feature` keeps its detail alive during the comparison, so the second detail cannot turn up
    // at the same address by chance.
    EXPECT_NE(TRQRPDSignInFeatureVM::init()->userDetails(), feature->userDetails()) << "each gets a new detail";
}

TEST(TRQRPDSignInVM, TheDesignatedFactoryKeepsWhatItIsGivenTheUserAsACopy) {
    auto details = std::make_shared<TRQRPDUserDetail>();
    details->email = "jo@example.com";
    const auto given =
        TRQRPDSignInFeatureVM::initWithSignInFlowType(TRQRPDSignInFlowType::returningUserWithoutPin, details, true);
    // The flow type and the PIN flag passed in both differ from the plain defaults, so a factory
    // that dropped its arguments would fail here.
    EXPECT_EQ(given->signInFlowType(), TRQRPDSignInFlowType::returningUserWithoutPin);
    EXPECT_EQ(given->userDetails()->email, "jo@example.com");
    EXPECT_TRUE(given->shouldCreatePin());
    EXPECT_TRUE(given->keepInNavigationStack());

    const auto withoutDetails =
        TRQRPDSignInVM::initWithSignInFlowType(TRQRPDSignInFlowType::signInToAddCard, nullptr, false);
    EXPECT_EQ(withoutDetails->signInFlowType(), TRQRPDSignInFlowType::signInToAddCard);
    // A null user is allowed; the view model then holds a detail of its own, and callers need no
    // null check.
    EXPECT_TRUE(withoutDetails->userDetails());
}

TEST(TRQRPDSignInVM, TheFactoriesSetUpTheScreenTextsOnce) { EXPECT_EQ(CountingSignInVM::create()->textSetUps, 1); }

TEST(TRQRPDSignInFlowType, TheValuesAreTheOnesTheScreensExchange) {
    // The numbers are pinned because a new enumerator put before an existing one would shift those
    // after it.
    EXPECT_EQ(static_cast<std::int64_t>(TRQRPDSignInFlowType::newSignIn), 0);
    EXPECT_EQ(static_cast<std::int64_t>(TRQRPDSignInFlowType::signInToAddCard), 1);
    EXPECT_EQ(static_cast<std::int64_t>(TRQRPDSignInFlowType::returningUserWithoutPin), 2);
}

class TRQRPDSignInFeatureVMTest : public ::testing::Test {
protected:
    TRQRPDSignInFeatureVMTest() : previousConfiguration_(TRQMerchantSDKContext::context().configuration()) {}
    ~TRQRPDSignInFeatureVMTest() override {
        // The configuration returns to what the constructor saved, while the flags go to their
        // defaults, whatever they were before.
        TRQMerchantSDKContext::context().setConfiguration(previousConfiguration_);
        TRQRPDFeatureFlags::sharedInstance().setupDefaultConfiguration();
    }

    std::shared_ptr<TRQConfiguration> previousConfiguration_;
};

TEST_F(TRQRPDSignInFeatureVMTest, TheQueriesFollowTheFlagsAndTheMerchantConfiguration) {
    struct Case {
        bool expressPairing;
        bool pinAuthentication;
        bool appToWebCheckout;
        std::optional<bool> configurationExpress;  // nothing: no configuration
        bool expectExpress;
    };
    // Express needs both the flag and the configuration, so only the first row expects it. PIN and
    // app-to-web are opposite in every row, so two swapped queries could not pass.
    const Case cases[] = {
        {true, false, true, true, true},           // both on
        {false, true, false, true, false},         // the flag off
        {true, true, false, false, false},         // the configuration off
        {true, false, true, std::nullopt, false},  // no configuration
        {false, false, true, false, false},        // both off
    };
    auto& flags = TRQRPDFeatureFlags::sharedInstance();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.expressPairing << c.pinAuthentication << c.appToWebCheckout << " config "
                                        << (c.configurationExpress ? int(*c.configurationExpress) : -1));
        flags.setExpressPairingEnabled(c.expressPairing);
        flags.setPinAuthenticationEnabled(c.pinAuthentication);
        flags.setAppToWebCheckoutEnabled(c.appToWebCheckout);
        std::shared_ptr<TRQConfiguration> configuration;
        if (c.configurationExpress) {
            configuration = std::make_shared<TRQConfiguration>();
            configuration->setExpressCheckoutEnabled(*c.configurationExpress);
        }
        // This is set in every round, also to null, so that the fourth row does not see the
        // configuration of the third.
        TRQMerchantSDKContext::context().setConfiguration(configuration);

        const auto viewModel = TRQRPDSignInFeatureVM::init();
        EXPECT_EQ(viewModel->isExpressCheckoutEnabled(), c.expectExpress);
        EXPECT_EQ(viewModel->isPinAuthenticationEnabled(), c.pinAuthentication);
        EXPECT_EQ(viewModel->isAppToWebCheckoutEnabled(), c.appToWebCheckout);
    }
}

}  // namespace
