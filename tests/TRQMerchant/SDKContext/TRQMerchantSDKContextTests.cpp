/*
 * Checks how the SDK context finds and remembers the merchant's country and wallet. The
 * configuration's locale picks a country from the supported list, that country is cached once
 * found, and the wallet is derived from it on demand with US as the fallback. Clearing the cached
 * look-ups drops the country, the user's selection and the wallet override together but leaves the
 * configuration, the list and the global config. Further tests cover the shared instance,
 * snapshots, and background writes running against reads.
 */
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "TRQMerchant/Initialization/TRQConfiguration.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDAvailableWallet.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDCountry.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDGlobalConfig.h"
#include "tests/TRQMerchant/TRQTextsFixture.h"

namespace {

using Json = nlohmann::json;

// Builds a country through the same dictionary initializer as service data. The tenant id joins
// country and wallet, so country("FR", {"101"}) has a wallet with tenant "FR-101" and a test can
// tell which country a wallet came from. Wallet ids must be numeric text, since std::stoi throws
// otherwise.
std::shared_ptr<TRQRPDCountry> country(const char* name, std::vector<std::string> walletIds,
                                       Json extra = Json::object()) {
    Json wallets = Json::array();
    for (const auto& id : walletIds) {
        wallets.push_back({{"tenantId", std::string(name) + "-" + id}, {"walletId", std::stoi(id)}});
    }
    Json entry = {{"name", name}, {"availableWallets", wallets}};
    // Keys in extra replace those already in the entry, so a caller can add locales or
    // capabilities, or override the defaults above.
    entry.update(extra);
    return TRQRPDCountry::initWithDictionary(entry);
}

class TRQMerchantSDKContextTest : public trqtest::TRQTextsFixture {
protected:
    // Installs a whole new configuration. It does not clear the cached look-ups, so a test that
    // needs a new search has to do that itself.
    void merchantLocale(const char* identifier) {
        auto configuration = std::make_shared<TRQConfiguration>();
        configuration->setLocale(platform::Locale(identifier));
        context_.setConfiguration(configuration);
    }

    // Each test gets its own context, so these look-ups neither see nor change the shared one.
    TRQMerchantSDKContext context_;
};

TEST_F(TRQMerchantSDKContextTest, MerchantCountryIsSearchedUntilFoundThenKeptUntilCleared) {
    EXPECT_EQ(context_.merchantSupportedRPDCountry(), nullptr);  // no configuration yet
    merchantLocale("fr_FR");
    // The list has no FR, so the search finds nothing. That miss must not be cached: the next list
    // is searched again and gives a result.
    context_.setRpdSupportedCountries({country("US", {"101"})});
    EXPECT_EQ(context_.merchantSupportedRPDCountry(), nullptr);

    // Two equal FR entries. The comparison is by pointer, so it proves that the first match in
    // list order wins.
    const auto first = country("FR", {"101"});
    const auto second = country("FR", {"101"});
    context_.setRpdSupportedCountries({country("US", {}), first, second});
    EXPECT_EQ(context_.merchantSupportedRPDCountry(), first);

    // Cached: a new country list is not followed until start-up clears it.
    const auto replacement = country("FR", {});
    context_.setRpdSupportedCountries({replacement});
    EXPECT_EQ(context_.merchantSupportedRPDCountry(), first);

    const auto selected = country("US", {});
    // Fills the selection and the override, which are not searched for, so that the clearing below
    // has something of each kind to remove.
    context_.setUserSelectedCountry(selected);
    context_.setFendrelAvailableWallet(std::make_shared<TRQRPDAvailableWallet>());
    context_.clearCachedLookups();
    EXPECT_EQ(context_.userSelectedCountry(), nullptr);
    // The replacement has been in the list since before the clearing, but it is found only now
    // because the cached country is gone.
    EXPECT_EQ(context_.merchantSupportedRPDCountry(), replacement);
    EXPECT_EQ(context_.fendrelAvailableWallet(), nullptr);  // the override went too
}

TEST_F(TRQMerchantSDKContextTest, WalletComesFromTheMerchantCountryElseFromUSAndIsNotStored) {
    merchantLocale("fr_FR");
    // The wanted wallet stands second on purpose: it has to be matched by its id "101", not by its
    // position.
    const auto us = country("US", {"202", "101"});
    context_.setRpdSupportedCountries({country("FR", {"101"}), us});
    auto wallet = context_.fendrelAvailableWallet();
    ASSERT_NE(wallet, nullptr);
    EXPECT_EQ(wallet->tenantId(), "FR-101");

    // A merchant country without the library's wallet falls back to US.
    context_.clearCachedLookups();
    context_.setRpdSupportedCountries({country("FR", {"202"}), us});
    wallet = context_.fendrelAvailableWallet();
    ASSERT_NE(wallet, nullptr);
    EXPECT_EQ(wallet->tenantId(), "US-101");

    // Searched on every call: without US there is none.
    context_.setRpdSupportedCountries({country("FR", {"202"})});
    context_.clearCachedLookups();
    EXPECT_EQ(context_.fendrelAvailableWallet(), nullptr);

    const auto override = std::make_shared<TRQRPDAvailableWallet>();
    context_.setFendrelAvailableWallet(override);
    EXPECT_EQ(context_.fendrelAvailableWallet(), override);
}

// The country FR lists "fr-FR" with a hyphen and CA lists "fr_CA" with an underscore. With locale
// fr_FR the locale test therefore fails although the country matches, and the wallet selector
// test, which goes by the country's capabilities, passes.
TEST_F(TRQMerchantSDKContextTest, LocaleAndMarketTestsCompareExactly) {
    context_.setRpdSupportedCountries(
        {country("FR", {}, {{"supportedLocales", {"fr-FR"}}, {"countryCapabilities", {"WALLET_SELECTOR"}}}),
         country("CA", {}, {{"supportedLocales", {"fr_CA"}}})});
    EXPECT_FALSE(context_.isMerchantLocaleRPDSupported());  // no configuration
    EXPECT_FALSE(context_.isWalletSelectorMarket());

    merchantLocale("fr_FR");
    EXPECT_FALSE(context_.isMerchantLocaleRPDSupported());  // "fr-FR" is not the identifier "fr_FR"
    EXPECT_TRUE(context_.isWalletSelectorMarket());

    // No clearing is done here, yet both answers must follow the new locale at once.
    merchantLocale("fr_CA");
    EXPECT_TRUE(context_.isMerchantLocaleRPDSupported());
    EXPECT_FALSE(context_.isWalletSelectorMarket());
}

TEST_F(TRQMerchantSDKContextTest, CardBrandProviderIsBuiltOnce) {
    const auto provider = context_.cardBrandProvider();
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(context_.cardBrandProvider(), provider);
}

TEST_F(TRQMerchantSDKContextTest, TheSharedContextIsOneAndClearContextEmptiesItsLookUps) {
    auto& shared = TRQMerchantSDKContext::context();
    EXPECT_EQ(&shared, &TRQMerchantSDKContext::context());
    EXPECT_NE(shared.localeProvider(), nullptr);
    shared.setUserSelectedCountry(country("US", {}));
    shared.setMerchantSupportedRPDCountry(country("US", {}));
    shared.setFendrelAvailableWallet(std::make_shared<TRQRPDAvailableWallet>());
    // The context is emptied in place, so the reference taken before the call stays valid and
    // shows the cleared values.
    TRQMerchantSDKContext::clearContext();
    EXPECT_EQ(shared.userSelectedCountry(), nullptr);
    EXPECT_EQ(shared.merchantSupportedRPDCountry(), nullptr);
    EXPECT_EQ(shared.fendrelAvailableWallet(), nullptr);
}

TEST_F(TRQMerchantSDKContextTest, ASnapshotHoldsWhatTheGettersGiveAndClearingTakesTheLookUpsTogether) {
    merchantLocale("en_US");
    const auto us = country("US", {"101"});
    const auto selected = country("CA", {});
    const auto global = std::make_shared<TRQRPDGlobalConfig>();
    const auto override = std::make_shared<TRQRPDAvailableWallet>();
    context_.setRpdSupportedCountries({us});
    context_.setGlobalConfig(global);
    context_.setSdkInitializationState(TRQSDKInitializationState::Initialized);
    context_.setUserSelectedCountry(selected);
    context_.setFendrelAvailableWallet(override);
    // This read is a needed step, not just a check: it puts the country in the cache, from which
    // the snapshot takes it.
    ASSERT_EQ(context_.merchantSupportedRPDCountry(), us);  // now cached

    auto picture = context_.snapshot();
    EXPECT_EQ(picture.configuration, context_.configuration());
    EXPECT_TRUE(picture.isInitialized());
    ASSERT_EQ(picture.countries.size(), 1u);
    EXPECT_EQ(picture.countries[0], us);
    EXPECT_EQ(picture.globalConfig, global);
    // Nothing in this test sets any settings, so the snapshot has to show null there.
    EXPECT_EQ(picture.settings, nullptr);
    EXPECT_EQ(picture.merchantCountry, us);
    EXPECT_EQ(picture.userSelectedCountry, selected);
    EXPECT_EQ(picture.wallet, override);

    context_.clearCachedLookups();
    picture = context_.snapshot();
    // US is still in the list and still matches en_US, so the getter could find it again. The
    // snapshot gives null because it copies what is cached and starts no search; the same holds
    // for the wallet below.
    EXPECT_EQ(picture.merchantCountry, nullptr);
    EXPECT_EQ(picture.userSelectedCountry, nullptr);
    EXPECT_EQ(picture.wallet, nullptr);
    EXPECT_NE(picture.configuration, nullptr);  // the rest stays
    EXPECT_EQ(picture.countries.size(), 1u);
    EXPECT_EQ(picture.globalConfig, global);
}

TEST_F(TRQMerchantSDKContextTest, BackgroundWritesAndMainQueueReadsDoNotRace) {
    // Start-up writes from background queues while screens read; run under
    // the thread sanitizer this shows any unguarded field.
    merchantLocale("en_US");
    std::atomic<bool> done{false};
    // The writer captures the test's locals and context by reference, so it must be joined before
    // the test returns.
    std::thread writer([&] {
        // The last pass has i = 299, which is odd, so the state ends as Initialized. The check
        // after the join relies on this; an odd number of passes would end in Started.
        for (int i = 0; i < 300; ++i) {
            context_.setRpdSupportedCountries({country("US", {"101"}, {{"supportedLocales", {"en_US"}}})});
            context_.setGlobalConfig(std::make_shared<TRQRPDGlobalConfig>());
            context_.setSdkInitializationState(i % 2 == 0 ? TRQSDKInitializationState::Started
                                                          : TRQSDKInitializationState::Initialized);
            // Clearing on each pass makes the readers search again while the list is being
            // replaced, instead of living on one cached country.
            context_.clearCachedLookups();
        }
        done = true;
    });
    while (!done) {
        // Whatever list a read sees, it is whole: its US country has its wallet.
        if (const auto country = context_.merchantSupportedRPDCountry()) {
            // The country may be null before the first list is written, but one that is found must
            // have its single wallet.
            EXPECT_EQ(country->availableWallets().size(), 1u);
        }
        (void)context_.isMerchantLocaleRPDSupported();
        (void)context_.isInitialized();
        (void)context_.globalConfig();
        (void)context_.fendrelAvailableWallet();
        (void)context_.snapshot();
    }
    writer.join();
    EXPECT_TRUE(context_.isInitialized());
    const auto wallet = context_.fendrelAvailableWallet();
    ASSERT_NE(wallet, nullptr);
    // The id went in as the number 101 and comes out as text.
    EXPECT_EQ(wallet->walletId(), "101");
}

}  // namespace
