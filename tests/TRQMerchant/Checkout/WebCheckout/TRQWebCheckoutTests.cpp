/*
 * Runs web checkouts through the controller with a recording merchant delegate and checks both
 * ends: the wallet page's URL going out and the result coming back. A test starts a checkout,
 * looks at the page shown in the library window, then delivers a return URL or taps the page's
 * Done button. The delegate's records of answers, finished responses and errors tell what the
 * merchant was told. Further checks cover what remains afterwards: the controller's strategy, the
 * library window and crash capture. Closing steps may be queued, so tests drain the main queue
 * where they depend on them.
 */
#include "TRQMerchant/Checkout/WebCheckout/TRQWebCheckout.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "TRQMerchant/Checkout/TRQCheckout.h"
#include "TRQMerchant/Checkout/TRQCheckoutResponseHandler.h"
#include "TRQMerchant/Checkout/UserInterface/TRQWindow.h"
#include "TRQMerchant/Checkout/UserInterface/TRQWindowManager.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDExceptionManager.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/SupportingComponents/Utility/TRQConstants.h"
#include "TRVCore/EnvironmentConfigurations/TRVEnvironmentConfiguration.h"
#include "TRVCore/WebOperations/TRVSafariVCLoader.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileUtils.h"
#include "platform/foundation/URLComponents.h"
#include "platform/ui/Button.h"
#include "platform/ui/SafariViewController.h"
#include "platform/ui/ViewController.h"
#include "tests/TRQMerchant/Checkout/CheckoutFixture.h"
#include "tests/TRQMerchant/Initialization/StartupFixture.h"
#include "tests/support/RunLoopHelpers.h"
#include "tests/support/TempDirectory.h"

namespace {

using trqtest::RecordingMerchantDelegate;
using Items = std::map<std::string, std::string>;

Items itemsOf(const platform::URL& url) {
    Items items;
    for (const auto& item : platform::URLComponents(url).queryItems().value_or(std::vector<platform::URLQueryItem>{})) {
        items[item.name] = item.value.value_or("<none>");
    }
    return items;
}

// A web checkout started the way pairing starts one: a controller over the
// strategy, the merchant answering the request callback at once.
class TRQWebCheckoutTest : public trqtest::CheckoutTest {
protected:
    // Builds a new delegate, strategy and controller on each call, so a loop over cases starts
    // with empty records. The delegate must be set before the request is handled, since handling
    // it is what asks the merchant for the checkout request.
    void start(std::int64_t type, std::shared_ptr<TRQCheckoutRequest> request = validRequest()) {
        delegate_ = std::make_shared<RecordingMerchantDelegate>();
        // The request is captured by value as a shared pointer, so it outlives this call and the
        // same object is supplied again if the merchant is asked twice.
        delegate_->supply = [request] { return request; };
        web_ = TRQWebCheckout::create(type);
        web_->setMerchantDelegate(delegate_);
        checkout_ = TRQCheckout::initWithCheckoutType(web_);
        TRQMerchantSDKContext::context().setCheckout(checkout_);
        // Crash capture is switched on here, which gives the later checks that it is off something
        // to prove.
        TRQRPDExceptionManager::sharedManager()->startExceptionHandling();
        checkout_->handleCheckoutRequest();
    }

    void returnWith(const std::string& url) { trqtest::deliverReturnURL(*checkout_, url); }

    // The environment configuration of a bundle that names no content host
    // (the fixture puts the real one back).
    void dropContentHost() {
        // Starts from the test bundle's full configuration and removes a single entry, so the
        // other settings stay as they were and a failure can be put down to the missing host.
        auto info = platform::Bundle::atPath(testsupport::resourceBundlePath())->infoDictionary();
        info["SDKConfig"].erase("FENDRELHOST");
        platform::writeFileAtomically(bundleWithoutHost_.path() / "Info.json", info.dump());
        TRVEnvironmentConfiguration::sharedInstance().setFrameworkBundle(
            platform::Bundle::atPath(bundleWithoutHost_.path()));
        ASSERT_FALSE(TRVEnvironmentConfiguration::sharedInstance().fendrelHost());
    }

    // A member rather than a local of the helper, so the directory is still there after the helper
    // returns.
    testsupport::TempDirectory bundleWithoutHost_;
    std::shared_ptr<RecordingMerchantDelegate> delegate_;
    // The test's own reference, needed to inspect the strategy after the controller has let go of
    // it.
    std::shared_ptr<TRQWebCheckout> web_;
    std::shared_ptr<TRQCheckout> checkout_;
};

TEST_F(TRQWebCheckoutTest, TheWalletURLIsTheContentHostThePathAndOneItemPerEntry) {
    // A list is joined with commas into one item and a number is written as text, so 5 becomes
    // "5". The note is full of characters that mean something in a query: left unescaped, its `&`
    // would cut it to "a" and start a second item named "b".
    const auto url = TRQWebCheckout::getFendreWebWalletUrl(
        nlohmann::json{{"allowedCardTypes", {"visa", "master"}}, {"count", 5}, {"note", "a&b=c d+e/?"}},
        kWebCheckoutRelativePath);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), "https");
    EXPECT_EQ(url->host(), "content.fendrel.test");
    EXPECT_EQ(url->path(), "/routing/v2/mobileapi/web-checkout");
    EXPECT_EQ(itemsOf(*url), (Items{{"allowedCardTypes", "visa,master"}, {"count", "5"}, {"note", "a&b=c d+e/?"}}));

    const auto bare = TRQWebCheckout::getFendreWebWalletUrl(std::nullopt, kExpressPairingOnlyRelativePath);
    ASSERT_TRUE(bare);
    // With no entries the query is empty but present, hence the closing question mark.
    EXPECT_EQ(bare->absoluteString(), "https://content.fendrel.test/routing/v2/mobileapi/pairing?");

    dropContentHost();
    // A missing host gives no URL at all, which the caller has to handle.
    EXPECT_FALSE(TRQWebCheckout::getFendreWebWalletUrl(std::nullopt, kWebCheckoutRelativePath));
}

TEST_F(TRQWebCheckoutTest, EachTypeShowsItsPageInTheSDKWindow) {
    struct Case {
        std::int64_t type;
        const char* path;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    // Type 1002 is the one that opens the pairing path. Types 1003 and 1005 ask for pairing along
    // with the checkout and leave out `supress3DS`, while 1001 and 1004 send it and do not ask for
    // pairing.
    const std::vector<Case> cases = {
        {1001,
         "/routing/v2/mobileapi/web-checkout",
         {"amount", "cartId", "supress3DS", "merchantName"},
         {"requestPairing", "userId"}},
        {1002, "/routing/v2/mobileapi/pairing", {"checkoutId", "userId"}, {"amount", "cartId", "supress3DS"}},
        {1003, "/routing/v2/mobileapi/web-checkout", {"amount", "requestPairing", "userId"}, {"supress3DS"}},
        {1004, "/routing/v2/mobileapi/web-checkout", {"amount", "supress3DS"}, {"requestPairing"}},
        {1005, "/routing/v2/mobileapi/web-checkout", {"amount", "requestPairing", "userId"}, {"supress3DS"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        start(c.type);
        // The merchant's answer must have been accepted once before the page is worth looking at.
        ASSERT_EQ(delegate_->answers, std::vector<bool>{true});
        const auto page = trqtest::shownWalletPage();
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(sdkWindowIsKey());
        EXPECT_EQ(page->url().path(), c.path);
        const auto items = itemsOf(page->url());
        for (const auto& name : c.present) {
            EXPECT_TRUE(items.contains(name)) << name;
        }
        for (const auto& name : c.absent) {
            EXPECT_FALSE(items.contains(name)) << name;
        }
        if (c.type == 1002) {
            // Compares the whole map, so an extra item on the pairing page fails here even if it
            // is not in the `absent` list.
            EXPECT_EQ(items, (Items{{"checkoutId", "checkout-1"}, {"userId", kMerchantUserId}}));
        }
        EXPECT_TRUE(delegate_->errors.empty());
        checkout_->resetCheckout();
        // The reset leaves the window's removal to the main queue, so the check below and the next
        // case both need this drain.
        testsupport::drainMain();
        EXPECT_EQ(TRQWindowManager::sharedManager().merchantSDKWindow(), nullptr);
        EXPECT_FALSE(web_->safariVCLoader()->isSafariViewPresented());
    }
}

TEST_F(TRQWebCheckoutTest, TheWalletsResultReachesTheMerchantAndEndsTheCheckout) {
    struct Case {
        std::string label;
        std::int64_t type;
        std::string query;
        std::int64_t responseType;  // 0: an error is expected
        std::int64_t errorCode;
        const char* errorDomain;
    };
    // The inner URL is percent-encoded so that it stays one query value. It must come back
    // decoded, and its last path segment, T-42, is expected as the transaction id.
    const std::string resource = "checkout_resource_url=https%3A%2F%2Fwallet.test%2Fcheckouts%2FT-42";
    // A successful status gives response type 2 for types 1001 and 1004, 3 for 1002 and 4 for 1003
    // and 1005. A cancel is told apart from other failures by both code and domain: 10012 for the
    // cancel, 10009 for a status that is unknown or empty.
    const std::vector<Case> cases = {
        {"checkout", 1001, "fdstatus=success&cartId=other&" + resource, 2, 0, nullptr},
        {"pairing only", 1002, "fdstatus=success&pairing_token=P-1", 3, 0, nullptr},
        {"pairing with checkout", 1003, "fdstatus=success&" + resource, 4, 0, nullptr},
        {"checkout, another wallet", 1004, "fdstatus=success&" + resource, 2, 0, nullptr},
        {"pairing with checkout, another wallet", 1005, "fdstatus=success&" + resource, 4, 0, nullptr},
        {"cancel", 1001, "fdstatus=cancel", 0, 10012, TRQMerchantSDKTransactionCancelDomain},
        {"unknown status", 1003, "fdstatus=pending", 0, 10009, TRQMerchantSDKTransactionErrorDomain},
        {"empty status", 1001, "fdstatus=", 0, 10009, TRQMerchantSDKTransactionErrorDomain},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        start(c.type);
        ASSERT_NE(trqtest::shownWalletPage(), nullptr);
        returnWith("merchantapp://fendrel/return?" + c.query);

        if (c.responseType != 0) {
            ASSERT_EQ(delegate_->finished.size(), 1u);
            EXPECT_TRUE(delegate_->errors.empty());
            const auto& response = *delegate_->finished[0];
            EXPECT_EQ(response.responseType, c.responseType);
            EXPECT_EQ(response.cartId, "cart-1") << "the request's cart id, whatever the URL says";
            EXPECT_EQ(response.pairingUserID, kMerchantUserId);
            if (c.type != 1002) {
                EXPECT_EQ(response.transactionId, "T-42");
                EXPECT_EQ(response.checkoutResourceURL, "https://wallet.test/checkouts/T-42");
            } else {
                // Pairing alone has no checkout resource to take a transaction id from; its token
                // is reported as the pairing transaction id instead.
                EXPECT_FALSE(response.transactionId);
                EXPECT_EQ(response.pairingTransactionID, "P-1");
            }
        } else {
            EXPECT_TRUE(delegate_->finished.empty());
            ASSERT_EQ(delegate_->errors.size(), 1u);
            EXPECT_EQ(delegate_->errors[0].code(), c.errorCode);
            EXPECT_EQ(delegate_->errors[0].domain(), c.errorDomain);
            EXPECT_EQ(delegate_->errors[0].localizedDescription(),
                      c.errorCode == 10012 ? "The checkout was cancelled." : "The checkout could not be completed.");
        }
        EXPECT_EQ(trqtest::shownWalletPage(), nullptr);
        // These checks hold for responses and errors alike: a returned result releases the
        // strategy, its delegate, the page and the window, and the host's window is key again.
        EXPECT_EQ(checkout_->checkoutStrategy(), nullptr);
        EXPECT_EQ(web_->merchantDelegate(), nullptr);
        EXPECT_EQ(TRQWindowManager::sharedManager().merchantSDKWindow(), nullptr);
        EXPECT_TRUE(hostWindow_->isKeyWindow());
        EXPECT_FALSE(trqtest::crashCaptureOn());
    }
}

TEST_F(TRQWebCheckoutTest, ABrokenResultEndsInAnErrorNeverInAResponse) {
    struct Case {
        std::string label;
        std::string query;
        std::string description;
    };
    const std::string failed = "The checkout could not be completed.";
    // Both parameters are meant to carry base64 text holding a JSON object. The rows break this
    // step by step: `$` is outside the base64 alphabet, a list or a bare string is valid JSON but
    // no object, and the third row is an object that lacks a status.
    const std::vector<Case> cases = {
        {"app result with broken base64", "transactionInfo=eyJh$$", failed},
        {"app result holding a list", "transactionInfo=" + platform::base64Encode("[1,2]"), failed},
        {"app result without status", "transactionInfo=" + platform::base64Encode(R"({"cartId":"cart-1"})"), failed},
        {"error with broken base64", "error=eyJh$$", ""},
        {"error that is no object", "error=" + platform::base64Encode("\"declined\""), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        start(kTRQWebPairingWithCheckoutType);
        returnWith("merchantapp://fendrel/return?" + c.query);
        EXPECT_TRUE(delegate_->finished.empty());
        // Exactly one error is expected, so a result that fails to decode may neither pass
        // silently nor be reported twice.
        ASSERT_EQ(delegate_->errors.size(), 1u);
        EXPECT_EQ(delegate_->errors[0].code(), 10009);
        EXPECT_EQ(delegate_->errors[0].localizedDescription(), c.description);
        EXPECT_EQ(checkout_->checkoutStrategy(), nullptr);
    }
}

TEST_F(TRQWebCheckoutTest, ClosingThePageCancelsWithoutResettingTheController) {
    for (const std::int64_t type : {kTRQWebCheckoutType, kTRQWebCheckoutOtherWalletType}) {
        SCOPED_TRACE(type);
        start(type);
        const auto page = trqtest::shownWalletPage();
        ASSERT_NE(page, nullptr);
        // Stands for the user closing the page inside the app, where no return URL arrives.
        ASSERT_TRUE(page->doneButton()->tap());
        testsupport::drainMain();

        ASSERT_EQ(delegate_->errors.size(), 1u);
        EXPECT_EQ(delegate_->errors[0].code(), 10012);
        EXPECT_EQ(delegate_->errors[0].domain(), TRQMerchantSDKTransactionCancelDomain);
        EXPECT_TRUE(delegate_->finished.empty());
        EXPECT_EQ(trqtest::shownWalletPage(), nullptr);
        // Unlike a cancel that arrives by return URL, this one leaves the strategy and its request
        // in place.
        EXPECT_EQ(checkout_->checkoutStrategy(), web_);
        EXPECT_NE(web_->checkoutRequest(), nullptr);
        EXPECT_FALSE(trqtest::crashCaptureOn());
        // The express screens of "another wallet" stay beneath the page.
        EXPECT_EQ(sdkWindowIsKey(), type == kTRQWebCheckoutOtherWalletType);
        // Since closing the page did not clear the controller, the test does so before the next
        // type starts.
        checkout_->resetCheckout();
        testsupport::drainMain();
    }
}

TEST_F(TRQWebCheckoutTest, APageThatCannotBeShownFailsTheCheckout) {
    // Has to come before the start, because the page's URL is built from the host while the
    // request is being handled.
    dropContentHost();
    start(kTRQWebPairingWithCheckoutType);
    testsupport::drainMain();

    // The merchant's answer itself was valid and is accepted; the failure comes afterwards, when
    // there is no URL to show, and reaches the merchant as an error.
    EXPECT_EQ(delegate_->answers, std::vector<bool>{true});
    ASSERT_EQ(delegate_->errors.size(), 1u);
    EXPECT_EQ(delegate_->errors[0].code(), 10009);
    EXPECT_EQ(trqtest::shownWalletPage(), nullptr);
    EXPECT_EQ(TRQWindowManager::sharedManager().merchantSDKWindow(), nullptr);
    EXPECT_FALSE(trqtest::crashCaptureOn());
}

TEST_F(TRQWebCheckoutTest, ARepeatedRequestKeepsTheShownPageAndItsCancel) {
    start(kTRQWebCheckoutType);
    const auto page = trqtest::shownWalletPage();
    ASSERT_NE(page, nullptr);
    checkout_->handleCheckoutRequest();  // the merchant answers again
    EXPECT_EQ(delegate_->answers, (std::vector<bool>{true, true}));
    // Same page object, so the second answer neither replaced the page nor opened another over it.
    EXPECT_EQ(trqtest::shownWalletPage(), page);
    EXPECT_TRUE(delegate_->errors.empty());

    ASSERT_TRUE(page->doneButton()->tap());
    testsupport::drainMain();
    ASSERT_EQ(delegate_->errors.size(), 1u) << "the shown page's Done still reports";
    EXPECT_EQ(delegate_->errors[0].code(), 10012);
}

}  // namespace
