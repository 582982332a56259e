#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TRQMerchant/Checkout/Models/TRQPaymentMethod.h"
#include "TRQMerchant/Checkout/TRQCheckout.h"
#include "TRQMerchant/Checkout/WebCheckout/TRQWebCheckout.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDFeatureFlags.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQConstants.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQUtils.h"
#include "TRQMerchant/TRQMerchant.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Image.h"
#include "tests/TRQMerchant/Checkout/CheckoutFixture.h"
#include "tests/TRQMerchant/Initialization/StartupFixture.h"
#include "tests/support/RunLoopHelpers.h"

namespace {

using trqtest::RecordingMerchantDelegate;

// The entries of an initialized library, with the feature flags each test
// sets and the defaults put back afterwards.
class TRQCheckoutEntriesTest : public trqtest::CheckoutTest {
protected:
    ~TRQCheckoutEntriesTest() override { TRQRPDFeatureFlags::sharedInstance().setupDefaultConfiguration(); }

    static void setFlags(bool expressPairing, bool appToWeb) {
        auto& flags = TRQRPDFeatureFlags::sharedInstance();
        flags.setExpressPairingEnabled(expressPairing);
        flags.setAppToWebCheckoutEnabled(appToWeb);
        flags.setRPDCheckoutEnabled(false);
    }

    static std::shared_ptr<TRQWebCheckout> currentWebStrategy() {
        const auto checkout = TRQMerchantSDKContext::context().checkout();
        return std::dynamic_pointer_cast<TRQWebCheckout>(checkout ? checkout->checkoutStrategy() : nullptr);
    }
};

TEST_F(TRQCheckoutEntriesTest, PairingInstallsAWebCheckoutOfItsTypeWhenTheFlagsAllow) {
    struct Case {
        const char* label;
        bool withCheckout;
        bool expressPairing;
        bool appToWeb;
        std::int64_t installedType;  // 0: refused
    };
    const std::vector<Case> cases = {
        {"pairing only", false, true, false, kTRQWebPairingOnlyType},
        {"pairing with checkout", true, true, true, kTRQWebPairingWithCheckoutType},
        {"pairing with checkout, app-to-web off", true, true, false, 0},
        {"pairing only, express pairing off", false, false, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TRQMerchantSDKContext::context().setCheckout(nullptr);
        setFlags(c.expressPairing, c.appToWeb);
        auto delegate = std::make_shared<RecordingMerchantDelegate>();
        TRQMerchant::pairingWithCheckout(c.withCheckout, delegate);

        if (c.installedType != 0) {
            const auto web = currentWebStrategy();
            ASSERT_NE(web, nullptr);
            EXPECT_EQ(web->webCheckoutType(), c.installedType);
            EXPECT_EQ(web->merchantDelegate(), delegate);
            EXPECT_EQ(delegate->requestsAsked, 1);
            EXPECT_TRUE(delegate->errors.empty());
            EXPECT_TRUE(trqtest::crashCaptureOn());
            TRQMerchantSDKContext::context().checkout()->resetCheckout();
            testsupport::drainMain();
        } else {
            EXPECT_EQ(TRQMerchantSDKContext::context().checkout(), nullptr);
            EXPECT_EQ(delegate->requestsAsked, 0);
            ASSERT_EQ(delegate->errors.size(), 1u);
            EXPECT_EQ(delegate->errors[0].domain(), TRQMerchantSDKTransactionErrorDomain);
            EXPECT_EQ(delegate->errors[0].code(), 10005);
            EXPECT_EQ(delegate->errors[0].localizedDescription(),
                      TRQUtils::localizedStringForKey("sdk_err_for_feature_toggle"));
        }
        EXPECT_FALSE(trqtest::crashCaptureOn());
    }
}

TEST_F(TRQCheckoutEntriesTest, AReturnURLEndsThePairingOnceAndAReplayFindsNoCheckout) {
    setFlags(true, false);
    auto delegate = std::make_shared<RecordingMerchantDelegate>();
    delegate->supply = [] {
        auto request = std::make_shared<TRQCheckoutRequest>();
        request->checkoutId = "checkout-1";
        return request;
    };
    TRQMerchant::pairingWithCheckout(false, delegate);
    ASSERT_EQ(delegate->answers, std::vector<bool>{true});

    const auto url = platform::URL::fromString("merchantapp://fendrel/return?fdstatus=success&pairing_token=P-7");
    auto urlDelegate = std::make_shared<RecordingMerchantDelegate>();
    EXPECT_TRUE(TRQMerchant::handleFendrelResponse(url, urlDelegate));
    EXPECT_TRUE(delegate->finished.empty()) << "the result comes from the main queue";
    testsupport::drainMain();
    ASSERT_EQ(delegate->finished.size(), 1u);
    EXPECT_EQ(delegate->finished[0]->responseType, 3);
    EXPECT_EQ(delegate->finished[0]->pairingTransactionID, "P-7");
    EXPECT_EQ(delegate->finished[0]->pairingUserID, kMerchantUserId);
    EXPECT_TRUE(urlDelegate->errors.empty());

    // The checkout ended: the same URL again is still the wallet's, but no
    // checkout takes it.
    EXPECT_TRUE(TRQMerchant::handleFendrelResponse(url, urlDelegate));
    testsupport::drainMain();
    EXPECT_EQ(delegate->finished.size(), 1u);
    ASSERT_EQ(urlDelegate->errors.size(), 1u);
    EXPECT_EQ(urlDelegate->errors[0].code(), 10005);
    EXPECT_EQ(urlDelegate->errors[0].localizedDescription(), TRQUtils::localeProviderText("trq_no_checkout"));
}

TEST_F(TRQCheckoutEntriesTest, WithoutExpressTheWalletIsAddedAsTheFixedPaymentMethodFromTheMainQueue) {
    setFlags(false, true);
    std::vector<std::shared_ptr<TRQPaymentMethod>> methods;
    std::vector<platform::Error> errors;
    const auto record = [&](std::shared_ptr<TRQPaymentMethod> method, std::optional<platform::Error> error) {
        methods.push_back(method);
        if (error) {
            errors.push_back(*error);
        }
    };
    TRQMerchant::addFendrelPaymentMethod(std::make_shared<RecordingMerchantDelegate>(), record);
    EXPECT_TRUE(methods.empty());
    testsupport::drainMain();
    ASSERT_EQ(methods.size(), 1u);
    EXPECT_TRUE(errors.empty());
    ASSERT_NE(methods[0], nullptr);
    EXPECT_EQ(methods[0]->paymentMethodID(), "101");
    EXPECT_EQ(methods[0]->paymentMethodName(), "Fendrel");
    ASSERT_NE(methods[0]->paymentMethodLogo(), nullptr) << "the bundle's logo image";

    setFlags(false, false);
    TRQMerchant::addFendrelPaymentMethod(nullptr, record);
    testsupport::drainMain();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].domain(), TRQMerchantSDKPaymentMethodErrorDomain);
    EXPECT_EQ(errors[0].code(), 10005);
    EXPECT_EQ(methods.back(), nullptr);
}

}  // namespace
