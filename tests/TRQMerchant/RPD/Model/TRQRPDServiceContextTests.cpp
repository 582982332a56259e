/*
 * Exercises the wallet, its server endpoints and the process-wide service context that holds the
 * current wallet. A wallet id or URL that is not set can be filled from a default or from the SDK
 * context, so several tests change that context first and then read through the model. Endpoint
 * getters split a stored URL into host and path on demand and report a bad one through an optional
 * error argument. The last test runs the same getters and setters from two threads.
 */
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"

#include <thread>

#include <gtest/gtest.h>

#include "TRQMerchant/RPD/Model/TRQRPDWallet.h"
#include "TRQMerchant/RPD/Model/TRQRPDWalletServerEndPoints.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDAvailableWallet.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDCountry.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRVCore/EnvironmentConfigurations/TRVEnvironmentConfiguration.h"
#include "platform/foundation/KeyedArchiver.h"
#include "tests/TRQMerchant/RPD/TRQRPDMerchantFixture.h"

namespace {

using nlohmann::json;

// The URLs differ in the parts that matter when splitting: two carry a port, two a query and one a
// fragment. Pairing has a host of its own, so a test can tell whether that host or the checkout
// host was used.
const json kEndpoints = {
    {"signInUrl", "https://wallet.example.test/signin"},
    {"checkoutUrl", "https://checkout.example.test:8443/wallet/checkout?x=1"},
    {"verifyOtpUrl", "https://otp.example.test/otp/verify"},
    {"sendOtpUrl", "https://otp.example.test:9443/otp/send#frag"},
    {"forgotPasswordUrl", "https://wallet.example.test/forgot"},
    {"expressPairingUrl", "https://pairing.example.test/pair/x?token=abc"},
};

class TRQRPDServiceContextTest : public trqtest::TRQRPDMerchantFixture {};

// The default id is applied when reading: clearing the id after "102" brings back "101" and does
// not leave the wallet without one.
TEST_F(TRQRPDServiceContextTest, ANewWalletIsTheLibrarysOwn) {
    TRQRPDWallet wallet;
    EXPECT_EQ(wallet.walletId(), "101");
    EXPECT_TRUE(wallet.isRPDEnable());
    wallet.setWalletId("102");
    EXPECT_EQ(wallet.walletId(), "102");
    wallet.setWalletId(std::nullopt);
    EXPECT_EQ(wallet.walletId(), "101");
    wallet.setWalletId("");
    EXPECT_EQ(wallet.walletId(), "101");
    EXPECT_TRUE(wallet.walletServerEndPoints());
    // Two reads must give the same endpoints object. Callers change URLs through this getter, as
    // the thread test does, and a fresh object at each read would lose the change.
    EXPECT_EQ(wallet.walletServerEndPoints(), wallet.walletServerEndPoints());
}

// Wallet "101" is enabled with no country list at all, while any other id tried here needs an
// entry. The lists are replaced step by step: the same wallet 102 under GB does not count, under
// US it does. The list holds the id as the number 102 and still matches the string "102".
TEST_F(TRQRPDServiceContextTest, AnotherWalletIsExpressOnlyWhereTheConfiguredCountryOffersIt) {
    TRQRPDWallet wallet;
    wallet.setWalletId("102");
    EXPECT_FALSE(wallet.isRPDEnable());

    auto& sdk = TRQMerchantSDKContext::context();
    sdk.setRpdSupportedCountries({TRQRPDCountry::initWithDictionary(
        {{"name", "GB"}, {"availableWallets", json::array({{{"walletId", 102}}})}})});
    EXPECT_FALSE(wallet.isRPDEnable());

    sdk.setRpdSupportedCountries({TRQRPDCountry::initWithDictionary(
        {{"name", "US"}, {"availableWallets", json::array({{{"walletId", 102}}})}})});
    EXPECT_TRUE(wallet.isRPDEnable());
    // The country now offers wallets, but not this one, so the answer has to come from the id and
    // not from the country alone.
    wallet.setWalletId("103");
    EXPECT_FALSE(wallet.isRPDEnable());
}

TEST_F(TRQRPDServiceContextTest, EndpointsSplitIntoHostsWithTheirPortsAndPaths) {
    auto endpoints = TRQRPDWalletServerEndPoints::initWithDictionary(kEndpoints);
    EXPECT_EQ(endpoints->signInHostUrl(), "https://wallet.example.test");
    EXPECT_EQ(endpoints->signInRelativePath(), "/signin");
    EXPECT_EQ(endpoints->verifyOtpHostUrl(), "https://otp.example.test");
    EXPECT_EQ(endpoints->verifyOtpRelativePath(), "/otp/verify");
    EXPECT_EQ(endpoints->sendOtpHostUrl(), "https://otp.example.test:9443");
    EXPECT_EQ(endpoints->sendOtpRelativePath(), "/otp/send");
    EXPECT_EQ(endpoints->checkoutHostUrl(), "https://checkout.example.test:8443");
    EXPECT_EQ(endpoints->checkoutRelativePath(), "/wallet/checkout");
    // Pairing: the checkout URL's host, the pairing URL's path.
    EXPECT_EQ(endpoints->expressPairingHostUrl(), "https://checkout.example.test:8443");
    EXPECT_EQ(endpoints->expressPairingRelativePath(), "/pair/x");
}

// The setter takes any text and the check happens when host or path is read. Both getters must
// refuse the same URLs, so a caller never gets a path for an endpoint whose host was refused.
TEST_F(TRQRPDServiceContextTest, EndpointsThatAreNotHttpsAreRefusedWithAServiceError) {
    const struct {
        const char* name;
        std::optional<std::string> url;
    } cases[] = {
        {"plain http", "http://otp.example.test/otp/send"},
        {"no URL", std::nullopt},
        {"empty", ""},
        {"relative", "/otp/send"},
        {"not a URL", "https://otp example/send"},
        {"another scheme", "ftp://otp.example.test/send"},
        {"no host", "https:///otp/send"},
    };
    for (const auto& c : cases) {
        TRQRPDWalletServerEndPoints endpoints;
        endpoints.setSendOtpUrl(c.url);
        std::optional<TRVServiceError> error;
        EXPECT_EQ(endpoints.sendOtpHostUrl(&error), std::nullopt) << c.name;
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->type, TRVServiceErrorType::TRVServiceErrorTypeConnectivity) << c.name;
        EXPECT_EQ(error->code, "INTERNAL_FALIURE") << c.name;
        EXPECT_EQ(error->domain, "com.fendrel.trqmerchant.rpd.service") << c.name;
        // Cleared so that the path getter has to set the error itself; otherwise the one left by
        // the host getter would satisfy the check below.
        error.reset();
        EXPECT_EQ(endpoints.sendOtpRelativePath(&error), std::nullopt) << c.name;
        EXPECT_TRUE(error) << c.name;
        // Without an error place the refusal is only the absent value.
        EXPECT_EQ(endpoints.sendOtpHostUrl(), std::nullopt) << c.name;
    }
    TRQRPDWalletServerEndPoints endpoints;
    // The scheme is compared without regard to case, yet the returned host keeps the spelling it
    // was given.
    endpoints.setSendOtpUrl("HTTPS://otp.example.test/otp/send");
    std::optional<TRVServiceError> error;
    EXPECT_EQ(endpoints.sendOtpHostUrl(&error), "HTTPS://otp.example.test");
    EXPECT_FALSE(error);
}

// Shows the order of sources for a URL: the endpoint's own value first, then the configured wallet
// for sign-in and forgotten password. The value taken from the configured wallet is stored in the
// endpoints object at the first read, so later changes to the configuration do not reach it.
TEST_F(TRQRPDServiceContextTest, SignInAndForgotPasswordFallBackToTheConfiguredWalletAndKeepIt) {
    auto configured = std::make_shared<TRQRPDAvailableWallet>();
    configured->setSignInURL("https://configured.example.test/signin");
    configured->setForgotPasswordURL("https://configured.example.test/forgot");
    TRQMerchantSDKContext::context().setFendrelAvailableWallet(configured);

    auto endpoints = TRQRPDWalletServerEndPoints::initWithDictionary({{"signInUrl", "https://own.example.test/s"}});
    EXPECT_EQ(endpoints->signInUrl(), "https://own.example.test/s");
    EXPECT_EQ(endpoints->forgotPasswordUrl(), "https://configured.example.test/forgot");
    // The one-time-password URL has no such fallback and stays absent.
    EXPECT_EQ(endpoints->verifyOtpUrl(), std::nullopt);

    // Kept once read, and archived.
    configured->setForgotPasswordURL("https://changed.example.test/forgot");
    EXPECT_EQ(endpoints->forgotPasswordUrl(), "https://configured.example.test/forgot");
    auto decoded = platform::KeyedUnarchiver::unarchivedObject<TRQRPDWalletServerEndPoints>(
        platform::KeyedArchiver::archivedData(*endpoints));
    ASSERT_TRUE(decoded);
    // The configured wallet is taken away before the decoded object is read, so its URL can come
    // only from the archive.
    TRQMerchantSDKContext::context().setFendrelAvailableWallet(nullptr);
    EXPECT_EQ(decoded->forgotPasswordUrl(), "https://configured.example.test/forgot");
    // Unlike the card model, the endpoints write their six keys even when a value is missing, with
    // null in its place.
    EXPECT_EQ(decoded->dictionaryRepresentation(),
              json({{"signInUrl", "https://own.example.test/s"},
                    {"checkoutUrl", nullptr},
                    {"verifyOtpUrl", nullptr},
                    {"sendOtpUrl", nullptr},
                    {"forgotPasswordUrl", "https://configured.example.test/forgot"},
                    {"expressPairingUrl", nullptr}}));
}

// The nested endpoints must survive the archive together with the wallet, which is why the full
// set of URLs is compared and not just one.
TEST_F(TRQRPDServiceContextTest, WalletArchiveKeepsIdNameAndEveryEndpoint) {
    TRQRPDWallet wallet;
    wallet.setWalletId("102");
    wallet.setName("Partner");
    wallet.setWalletServerEndPoints(TRQRPDWalletServerEndPoints::initWithDictionary(kEndpoints));

    auto decoded =
        platform::KeyedUnarchiver::unarchivedObject<TRQRPDWallet>(platform::KeyedArchiver::archivedData(wallet));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->walletId(), "102");
    EXPECT_EQ(decoded->name(), "Partner");
    EXPECT_EQ(decoded->walletServerEndPoints()->dictionaryRepresentation(), kEndpoints);
    EXPECT_EQ(decoded->dictionaryRepresentation(),
              json({{"walletId", "102"}, {"name", "Partner"}, {"walletServerEndPoints", kEndpoints}}));

    // An empty wallet is archived with its defaults.
    auto empty = platform::KeyedUnarchiver::unarchivedObject<TRQRPDWallet>(
        platform::KeyedArchiver::archivedData(TRQRPDWallet()));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->walletId(), "101");
    // The name has no default: it is written as null, while the id and the endpoints are filled
    // in.
    EXPECT_EQ(empty->dictionaryRepresentation().at("name"), nullptr);
    EXPECT_TRUE(empty->dictionaryRepresentation().at("walletServerEndPoints").is_object());

    // Damaged bytes are no wallet.
    EXPECT_FALSE(platform::KeyedUnarchiver::unarchivedObject<TRQRPDWallet>(platform::toBytes("{\"$top\":1}")));
}

// A null id in the dictionary counts as not set, so the default applies; the nested dictionary
// becomes an endpoints object.
TEST_F(TRQRPDServiceContextTest, WalletFilledFromADictionary) {
    auto wallet = TRQRPDWallet::initWithDictionary(
        {{"walletId", nullptr}, {"name", "N"}, {"walletServerEndPoints", {{"checkoutUrl", "https://c.example/x"}}}});
    EXPECT_EQ(wallet->walletId(), "101");
    EXPECT_EQ(wallet->walletServerEndPoints()->checkoutUrl(), "https://c.example/x");
    EXPECT_EQ(TRQRPDWallet().getArraysOfKeys(),
              (std::vector<std::string>{"walletId", "name", "walletServerEndPoints"}));
    EXPECT_EQ(TRQRPDWalletServerEndPoints().getArraysOfKeys(),
              (std::vector<std::string>{"signInUrl", "checkoutUrl", "verifyOtpUrl", "sendOtpUrl", "forgotPasswordUrl",
                                        "expressPairingUrl"}));
}

TEST_F(TRQRPDServiceContextTest, ClearingKeepsTheMerchantUserIdAndAllowedCardsOnly) {
    // This is the one shared context, so the values set here replace whatever an earlier step
    // left. Each field gets a value first, or its absence after clearing would prove nothing.
    auto& context = TRQRPDServiceContext::context();
    context.setMerchantCheckoutId("checkout");
    context.setMerchantInstanceId("instance");
    context.setMerchantName("Merchant");
    context.setMerchantCountryCode("US");
    context.setMerchantUserId("user");
    context.setPreferredLocale(platform::Locale("en_US"));
    context.setMerchantAllowedCards(TRQRPDServiceContext::CardTypes{TRQCardType(0), TRQCardType(2)});
    context.setIsAddFendrelPaymentMethod(true);
    context.setIsTermsAndConditionsAccepted(true);

    TRQRPDServiceContext::clearContext();
    // The check reads one snapshot taken after clearing, where the wallet field can be seen as
    // empty.
    const auto snapshot = context.snapshot();
    EXPECT_FALSE(snapshot.merchantCheckoutId);
    EXPECT_FALSE(snapshot.merchantInstanceId);
    EXPECT_FALSE(snapshot.merchantName);
    EXPECT_FALSE(snapshot.merchantCountryCode);
    EXPECT_FALSE(snapshot.preferredLocale);
    EXPECT_FALSE(snapshot.wallet);
    EXPECT_FALSE(snapshot.isAddFendrelPaymentMethod);
    EXPECT_FALSE(snapshot.isTermsAndConditionsAccepted);
    EXPECT_EQ(snapshot.merchantUserId, "user");
    ASSERT_TRUE(snapshot.merchantAllowedCards);
    EXPECT_EQ(snapshot.merchantAllowedCards->size(), 2u);

    // Clearing leaves the context without a wallet; this separate call puts a new one with the
    // default id in place.
    TRQRPDServiceContext::resetWallet();
    ASSERT_TRUE(context.wallet());
    EXPECT_EQ(context.wallet()->walletId(), "101");
}

// Screens and the service client use the context and its wallet from
// different threads; every read must see whole values (run under tsan).
TEST_F(TRQRPDServiceContextTest, ContextAndWalletAreSharedBetweenThreads) {
    auto& context = TRQRPDServiceContext::context();
    // Taken once, before the writer starts, so both threads work on the same wallet object.
    auto wallet = context.wallet();
    ASSERT_TRUE(wallet);
    // Set before the writer exists, because the reader expects a send URL from its first round on.
    wallet->setWalletServerEndPoints(TRQRPDWalletServerEndPoints::initWithDictionary(kEndpoints));
    std::thread writer([&] {
        for (int i = 0; i < 200; ++i) {
            context.setMerchantCheckoutId("checkout-" + std::to_string(i));
            // Odd rounds store "102" and even rounds clear the id, which reads as "101". Those are
            // the two values the reader may see; anything else would be a torn read.
            wallet->setWalletId(i % 2 ? std::optional<std::string>("102") : std::nullopt);
            // The URL is changed in place and then the whole endpoints object is replaced. Either
            // state has a valid https send URL, so the reader must find a host at any moment.
            wallet->walletServerEndPoints()->setSendOtpUrl("https://otp.example.test/" + std::to_string(i));
            wallet->setWalletServerEndPoints(TRQRPDWalletServerEndPoints::initWithDictionary(kEndpoints));
        }
    });
    // Uses EXPECT and not ASSERT while the writer runs: an early return would destroy a joinable
    // thread, which ends the process.
    for (int i = 0; i < 200; ++i) {
        const auto id = wallet->walletId();
        EXPECT_TRUE(id == "101" || id == "102");
        EXPECT_TRUE(wallet->walletServerEndPoints()->sendOtpHostUrl());
        (void)context.snapshot();
        (void)wallet->dictionaryRepresentation();
    }
    // The writer holds references to locals of this test, so it has to finish before they go out
    // of scope.
    writer.join();
}

}  // namespace
