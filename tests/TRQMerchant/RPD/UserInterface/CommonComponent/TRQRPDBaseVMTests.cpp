/*
 * Tests what view models get from TRQRPDBaseVM, using a local probe and two concrete subclasses,
 * TRQRPDTopBarVM and TRQRPDSignInFeatureVM. A recording coordinator stands in for the shared
 * navigation, so a test can read back the screens and pops a view model asked for without opening
 * a window. The answers under test come from process-wide objects such as the SDK context, the
 * service context, the feature flags and the persistence stores. The fixtures therefore put shared
 * values back in their destructors, and a test sets up the state it needs before it calls the view
 * model.
 */
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDBaseVM.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TRQMerchant/Checkout/RPDCheckout/TRQRPDCheckout.h"
#include "TRQMerchant/Checkout/TRQCheckout.h"
#include "TRQMerchant/Checkout/UserInterface/TRQWindowManager.h"
#include "TRQMerchant/Initialization/TRQConfiguration.h"
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/RPDService/TRQRPDServices.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDNavigation.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDTopBarVM.h"
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInFeatureVM.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDCountry.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDExceptionManager.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDFeatureFlags.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDNationalIDProperties.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/SupportingComponents/Persistence/TRQPaymentCardStore.h"
#include "TRQMerchant/SupportingComponents/Persistence/TRQWalletPreferenceStore.h"
#include "platform/foundation/UncaughtExceptionHandler.h"
#include "tests/TRQMerchant/Checkout/CheckoutFixture.h"
#include "tests/TRQMerchant/RPD/RPDService/FakeRPDServices.h"
#include "tests/TRQMerchant/RPD/TRQRPDMerchantFixture.h"
#include "tests/TRQMerchant/SupportingComponents/Persistence/PersistenceFixture.h"
#include "tests/support/RunLoopHelpers.h"

namespace {

// A coordinator that records what the view model asks of it.
class CallsCoordinator : public TRQRPDFlowCoordinator {
public:
    void setUpWindow(const std::shared_ptr<TRQWindow>&) override { calls.push_back("setUpWindow"); }
    void showScreen(std::int64_t screen, std::any params) override {
        // Parameters go to a list of their own, so shownParams[i] belongs to the i-th show, not to
        // calls[i]. After a pop and then a show, calls has two entries and shownParams one.
        calls.push_back("show " + std::to_string(screen));
        shownParams.push_back(std::move(params));
    }
    // The matcher is dropped, so a recorded popTo does not tell which screen was meant.
    void popToViewController(ScreenMatcher) override { calls.push_back("popTo"); }
    void popViewController() override { calls.push_back("pop"); }
    void popToRootViewController() override { calls.push_back("popToRoot"); }

    std::vector<std::string> calls;
    std::vector<std::any> shownParams;
};

// A view model that notes what its default initialization finds.
class ProbeVM : public TRQRPDBaseVM {
public:
    static std::shared_ptr<ProbeVM> create(std::string value) { return make<ProbeVM>(std::move(value)); }

    int initializations = 0;
    std::string valueAtInitialization;
    bool collaboratorsAtInitialization = false;

private:
    // The constructor is private, so the base needs friendship for its make helper to build the
    // probe. Tests go through create.
    friend class TRQRPDBaseVM;
    explicit ProbeVM(std::string value) : value_(std::move(value)) {}
    // Reading value_ here proves the timing. A virtual call made from the base constructor would
    // not reach this override, and the counter would stay at 0.
    void performDefaultInitialization() override {
        ++initializations;
        valueAtInitialization = value_;
        // Both collaborators must already be set when this hook runs; a single null one makes the
        // result false.
        collaboratorsAtInitialization = flowCoordinator() && serviceCoordinator();
    }
    std::string value_;
};

TEST(TRQRPDBaseVM, TheFactoryRunsTheDefaultInitializationOnceWithEveryConstructorDone) {
    const auto viewModel = ProbeVM::create("stored by the constructor");
    EXPECT_EQ(viewModel->initializations, 1);
    EXPECT_EQ(viewModel->valueAtInitialization, "stored by the constructor");
    EXPECT_TRUE(viewModel->collaboratorsAtInitialization);
}

TEST(TRQRPDBaseVM, EachViewModelHasTheSharedCoordinatorAndAServiceClientOfItsOwn) {
    const auto first = TRQRPDTopBarVM::init();
    const auto second = TRQRPDSignInFeatureVM::init();
    EXPECT_EQ(first->flowCoordinator(), TRQRPDNavigation::sharedManager());
    EXPECT_EQ(second->flowCoordinator(), TRQRPDNavigation::sharedManager());
    // The cast checks that the default client is the real service class. The fake set further down
    // replaces it on this one instance.
    ASSERT_TRUE(std::dynamic_pointer_cast<TRQRPDServices>(first->serviceCoordinator()));
    ASSERT_TRUE(std::dynamic_pointer_cast<TRQRPDServices>(second->serviceCoordinator()));
    // Compares the pointers: two view models sharing one client would fail here, although both
    // coordinators are the same object.
    EXPECT_NE(first->serviceCoordinator(), second->serviceCoordinator());

    const auto fake = std::make_shared<trqtest::FakeRPDServices>();
    const auto coordinator = std::make_shared<CallsCoordinator>();
    first->setServiceCoordinator(fake);
    first->setFlowCoordinator(coordinator);
    EXPECT_EQ(first->serviceCoordinator(), fake);
    EXPECT_EQ(first->flowCoordinator(), coordinator);
}

TEST(TRQRPDBaseVM, BackAndAnInvalidTokenPopThroughTheCoordinator) {
    const auto viewModel = TRQRPDTopBarVM::init();
    const auto coordinator = std::make_shared<CallsCoordinator>();
    viewModel->setFlowCoordinator(coordinator);
    viewModel->performBackAction();
    viewModel->handleInavlidSecureToken();
    // Comparing the whole list also shows that neither action asks for anything more: back is one
    // pop, and the invalid token is one pop to the root.
    EXPECT_EQ(coordinator->calls, (std::vector<std::string>{"pop", "popToRoot"}));
}

class TRQRPDBaseVMFeatureTest : public trqtest::TRQRPDMerchantFixture {
protected:
    // These values outlive the test because they sit in process-wide objects. Without the reset, a
    // country or a flag from one case would change the answers in later tests.
    ~TRQRPDBaseVMFeatureTest() override {
        TRQMerchantSDKContext::context().setMerchantSupportedRPDCountry(nullptr);
        TRQRPDFeatureFlags::sharedInstance().setupDefaultConfiguration();
        TRQRPDServiceContext::context().setIsTermsAndConditionsAccepted(false);
    }

    // With present false the other two arguments have no effect, and the context receives a null
    // country.
    static void setCountry(bool present, bool nationalIDRequired, bool toggle) {
        std::shared_ptr<TRQRPDCountry> country;
        if (present) {
            country = std::make_shared<TRQRPDCountry>();
            country->setName("US");
            auto properties = std::make_shared<TRQRPDNationalIDProperties>();
            properties->setIsNationalIDRequired(nationalIDRequired);
            country->setNationalIDProperties(properties);
            country->setExpressPairingToggleState(toggle);
        }
        TRQMerchantSDKContext::context().setMerchantSupportedRPDCountry(country);
    }
};

TEST_F(TRQRPDBaseVMFeatureTest, TheQuestionsFollowTheConfigurationTheCountryAndForAFeatureViewModelTheFlag) {
    // The first five fields are inputs, the last four the expected answers. The base's express
    // answer follows the configuration alone, while the feature view model also needs the pairing
    // flag. Each toggle answer is that express answer combined with the country's toggle. In the
    // second row configuration and toggle are on and the flag is off, so the base answers true and
    // true, the feature false and false.
    struct Case {
        bool configurationExpress;
        bool country;
        bool nationalID;
        bool toggle;
        bool pairingFlag;
        bool baseExpress, baseToggle, featureExpress, featureToggle;
    };
    const Case cases[] = {
        {true, true, true, true, true, true, true, true, true},
        {true, true, false, true, false, true, true, false, false},   // the flag narrows the feature answer
        {false, true, true, true, true, false, false, false, false},  // express off: no toggle, whatever the country
        {true, true, true, false, true, true, false, true, false},    // the country's toggle off
        {true, false, false, false, true, true, false, true, false},  // no country
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.configurationExpress << c.country << c.nationalID << c.toggle
                                        << c.pairingFlag);
        configuration()->setExpressCheckoutEnabled(c.configurationExpress);
        setCountry(c.country, c.nationalID, c.toggle);
        TRQRPDFeatureFlags::sharedInstance().setExpressPairingEnabled(c.pairingFlag);
        // Both flags are on in each pass, so the base's two false answers below cannot come from a
        // flag that is off.
        TRQRPDFeatureFlags::sharedInstance().setPinAuthenticationEnabled(true);
        TRQRPDFeatureFlags::sharedInstance().setAppToWebCheckoutEnabled(true);

        const auto base = TRQRPDTopBarVM::init();
        const auto feature = TRQRPDSignInFeatureVM::init();
        EXPECT_EQ(base->isExpressCheckoutEnabled(), c.baseExpress);
        EXPECT_EQ(base->expressPairingToggleState(), c.baseToggle);
        EXPECT_EQ(feature->isExpressCheckoutEnabled(), c.featureExpress);
        EXPECT_EQ(feature->expressPairingToggleState(), c.featureToggle);
        // The national ID answer depends on the country alone: the third row has express off and
        // still expects true.
        EXPECT_EQ(base->isNationalIDRequired(), c.country && c.nationalID);
        EXPECT_FALSE(base->isPinAuthenticationEnabled()) << "the base offers no PIN";
        EXPECT_FALSE(base->isAppToWebCheckoutEnabled());
        EXPECT_TRUE(feature->isPinAuthenticationEnabled());
        // Calls through a base reference to show that the override is reached. The second row
        // tells the two apart, since the base would answer true there and the feature answers
        // false.
        const TRQRPDBaseVM& asBase = *feature;
        EXPECT_EQ(asBase.isExpressCheckoutEnabled(), c.featureExpress) << "the feature answer through the base";
    }
}

TEST_F(TRQRPDBaseVMFeatureTest, WithoutAConfigurationExpressIsOff) {
    TRQMerchantSDKContext::context().setConfiguration(nullptr);
    // The country has its toggle on, so the false toggle answer can only come from the missing
    // configuration.
    setCountry(true, true, true);
    EXPECT_FALSE(TRQRPDTopBarVM::init()->isExpressCheckoutEnabled());
    EXPECT_FALSE(TRQRPDTopBarVM::init()->expressPairingToggleState());
}

TEST_F(TRQRPDBaseVMFeatureTest, TheTermsFlagAndTheAddPaymentMethodModeAreTheExpressContexts) {
    // Created before either value changes, so the checks show that it works on the shared service
    // context at the time of the call and not on a copy taken at creation.
    const auto viewModel = TRQRPDTopBarVM::init();
    auto& context = TRQRPDServiceContext::context();
    viewModel->setTermsAndConditions(true);
    EXPECT_TRUE(context.isTermsAndConditionsAccepted());
    viewModel->setTermsAndConditions(false);
    EXPECT_FALSE(context.isTermsAndConditionsAccepted());
    context.setIsAddFendrelPaymentMethod(true);
    EXPECT_TRUE(viewModel->isAddFendrelPaymentMethod());
    context.setIsAddFendrelPaymentMethod(false);
    EXPECT_FALSE(viewModel->isAddFendrelPaymentMethod());
}

class TRQRPDBaseVMStoreTest : public trqtest::PersistenceFixture {
protected:
    // The wallet is saved before the test body runs, because signing out puts another one into the
    // shared service context.
    TRQRPDBaseVMStoreTest() : previousWallet_(TRQRPDServiceContext::context().wallet()) {}
    ~TRQRPDBaseVMStoreTest() override {
        TRQRPDServiceContext::context().setWallet(previousWallet_);
        TRQMerchantSDKContext::context().setPaymentCards(std::nullopt);
    }

    std::shared_ptr<TRQRPDWallet> previousWallet_;
};

TEST_F(TRQRPDBaseVMStoreTest, SigningOutWipesTheWalletAndItsCardsAndOpensANewSignInAsRoot) {
    rememberEverything("W-7");
    const auto viewModel = TRQRPDTopBarVM::init();
    const auto coordinator = std::make_shared<CallsCoordinator>();
    viewModel->setFlowCoordinator(coordinator);

    viewModel->signOutUser();

    EXPECT_FALSE(TRQWalletPreferenceStore::store().getFirstWallet());
    EXPECT_FALSE(TRQPaymentCardStore::store().getAllCardsForWallet("W-7"));
    EXPECT_FALSE(TRQRPDUtils::retrieveMerchantInstanceId());
    EXPECT_FALSE(TRQMerchantSDKContext::context().paymentCards());
    // The context is not left without a wallet: after sign-out it holds one with the id 101 in
    // place of W-7.
    ASSERT_TRUE(TRQRPDServiceContext::context().wallet());
    EXPECT_EQ(TRQRPDServiceContext::context().wallet()->walletId(), "101");
    EXPECT_TRUE(tokenGone());

    // One call and no pops: the sign-in screen is expected to replace the stack by itself, which
    // is why its view model must not ask to be pushed.
    ASSERT_EQ(coordinator->calls, std::vector<std::string>{"show 4"});
    // any_cast needs the exact stored type. A shared pointer to a base view model would throw
    // here, so callers must pass the feature view model's own pointer type.
    const auto signIn = std::any_cast<std::shared_ptr<TRQRPDSignInFeatureVM>>(coordinator->shownParams[0]);
    ASSERT_TRUE(signIn);
    EXPECT_EQ(signIn->signInFlowType(), TRQRPDSignInFlowType::newSignIn);
    EXPECT_TRUE(signIn->shouldCreatePin());
    EXPECT_FALSE(signIn->isPushInNavigationController()) << "a new root";
}

TEST_F(TRQRPDBaseVMStoreTest, KeepingTheWalletStoresItsCardsOnlyWhenThereAreAny) {
    const auto viewModel = TRQRPDTopBarVM::init();
    selectWallet("W-1");
    // With no card list at all the wallet is still stored, but nothing is stored for its cards, so
    // the lookup below finds none.
    TRQMerchantSDKContext::context().setPaymentCards(std::nullopt);
    viewModel->storeCardsAndWalletDetails();
    ASSERT_TRUE(TRQWalletPreferenceStore::store().getFirstWallet());
    EXPECT_EQ(TRQWalletPreferenceStore::store().getFirstWallet()->walletId(), "W-1");
    EXPECT_FALSE(TRQPaymentCardStore::store().getAllCardsForWallet("W-1"));

    selectWallet("W-2");
    TRQMerchantSDKContext::context().setPaymentCards(TRQMerchantSDKContext::PaymentCards{card("c1", true), card("c2")});
    viewModel->storeCardsAndWalletDetails();
    EXPECT_EQ(TRQWalletPreferenceStore::store().getFirstWallet()->walletId(), "W-2") << "replaces the earlier one";
    EXPECT_FALSE(TRQWalletPreferenceStore::store().getWalletForId("W-1"));
    // The star marks the card built with true as its second argument, so the check covers that
    // mark and the order as well as the ids.
    EXPECT_EQ(ids(TRQPaymentCardStore::store().getAllCardsForWallet("W-2")), (std::vector<std::string>{"c1*", "c2"}));
}

class TRQRPDBaseVMBackTest : public trqtest::CheckoutTest {
protected:
    // The cleanup also covers a test that ended early with crash capture still running. The main
    // queue is drained last, so work queued by the test or by these calls does not run into the
    // next one.
    ~TRQRPDBaseVMBackTest() override {
        TRQRPDServiceContext::context().setIsAddFendrelPaymentMethod(false);
        TRQMerchantSDKContext::context().setCheckout(nullptr);
        TRQRPDExceptionManager::sharedManager()->stopExceptionHandling();
        testsupport::drainMain();
    }

    // A checkout whose express strategy holds a request and a delegate, the
    // SDK window key and crash capture running.
    void startExpressCheckout() {
        delegate_ = std::make_shared<trqtest::RecordingMerchantDelegate>();
        strategy_ = std::make_shared<TRQRPDCheckout>();
        strategy_->setCheckoutRequest(validRequest());
        strategy_->setMerchantDelegate(delegate_);
        checkout_ = TRQCheckout::initWithCheckoutType(strategy_);
        TRQMerchantSDKContext::context().setCheckout(checkout_);
        TRQWindowManager::sharedManager().makeMerchantSDKWindiowAsKeyWindow();
        // Read before capture starts, so that a later equal value means the earlier handler is
        // back in place.
        handlerBefore_ = platform::getUncaughtExceptionHandler();
        TRQRPDExceptionManager::sharedManager()->startExceptionHandling();
        // Proves that capture really installed a handler. Without this, the later comparisons with
        // handlerBefore_ would pass even if nothing had been stopped. A failure here only leaves
        // this helper; the calling test goes on.
        ASSERT_NE(platform::getUncaughtExceptionHandler(), handlerBefore_);
    }

    std::shared_ptr<trqtest::RecordingMerchantDelegate> delegate_;
    std::shared_ptr<TRQRPDCheckout> strategy_;
    std::shared_ptr<TRQCheckout> checkout_;
    platform::UncaughtExceptionHandler handlerBefore_ = nullptr;
};

TEST_F(TRQRPDBaseVMBackTest, InCheckoutModeTheControllerGetsAFreshExpressStrategyAndTheWindowGoes) {
    startExpressCheckout();
    TRQRPDTopBarVM::init()->backToMerchantApp();

    // The controller object stays the same and only its strategy is exchanged. The new one keeps
    // the merchant delegate but has no request, so the old request cannot be started again through
    // it.
    const auto fresh = std::dynamic_pointer_cast<TRQRPDCheckout>(checkout_->checkoutStrategy());
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh, strategy_);
    EXPECT_FALSE(fresh->checkoutRequest());
    EXPECT_EQ(fresh->merchantDelegate(), delegate_);
    EXPECT_EQ(platform::getUncaughtExceptionHandler(), handlerBefore_) << "crash capture stopped";
    // The strategy and the handler were checked before this drain, so both change within the call.
    // The window is checked only after the main queue has run.
    testsupport::drainMain();
    EXPECT_FALSE(sdkWindowIsKey());
    EXPECT_TRUE(delegate_->finished.empty());
    EXPECT_TRUE(delegate_->errors.empty()) << "the merchant hears nothing";
}

TEST_F(TRQRPDBaseVMBackTest, InAddPaymentMethodModeOnlyTheWindowGoes) {
    startExpressCheckout();
    TRQRPDServiceContext::context().setIsAddFendrelPaymentMethod(true);
    TRQRPDTopBarVM::init()->backToMerchantApp();

    // In this mode the existing strategy stays in place with its request, unlike the checkout
    // case, where a new one without a request is installed.
    EXPECT_EQ(checkout_->checkoutStrategy(), strategy_) << "the controller is not touched";
    EXPECT_TRUE(strategy_->checkoutRequest());
    // Crash capture stops in this mode too, and again before the main queue runs.
    EXPECT_EQ(platform::getUncaughtExceptionHandler(), handlerBefore_);
    testsupport::drainMain();
    EXPECT_FALSE(sdkWindowIsKey());
    EXPECT_TRUE(delegate_->errors.empty());
}

TEST_F(TRQRPDBaseVMBackTest, WithoutACheckoutLeavingStillStopsCrashCapture) {
    // startExpressCheckout is not used here, so the test saves the handler itself.
    handlerBefore_ = platform::getUncaughtExceptionHandler();
    TRQRPDExceptionManager::sharedManager()->startExceptionHandling();
    // With no controller there is no strategy to exchange, and the call must still get as far as
    // stopping the capture.
    TRQMerchantSDKContext::context().setCheckout(nullptr);
    TRQRPDTopBarVM::init()->backToMerchantApp();
    EXPECT_EQ(platform::getUncaughtExceptionHandler(), handlerBefore_);
}

}  // namespace
