/*
 * Extends the checkout fixture with the state that express checkout needs: storage, feature flags,
 * supported countries, the service context and a test client for legal content. The constructor
 * brings these singletons to a neutral start and the destructor resets them, putting back the
 * saved legal client and global configuration. The remaining helpers let a test choose its
 * starting point, such as a supported locale, cached legal versions or a remembered wallet, and
 * read back the look-ups made.
 */
#include "tests/TRQMerchant/Checkout/ExpressCheckoutFixture.h"

#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/Model/TRQRPDWallet.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentManager.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentRequest.h"
#include "TRQMerchant/RPD/UserInterface/CommonComponent/TRQRPDNavigation.h"
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInFeatureVM.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDCountry.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDExceptionManager.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDFeatureFlags.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/SupportingComponents/Persistence/TRQWalletPreferenceStore.h"
#include "TRVCore/DataStoreManagement/TRVStorageManager.h"
#include "tests/TRQMerchant/RPD/RPDService/LegalContentCache.h"
#include "tests/support/RunLoopHelpers.h"

namespace trqtest {

std::shared_ptr<TRQRPDSignInFeatureVM> RecordingFlowCoordinator::lastSignInViewModel() const {
    if (shown.empty()) {
        return nullptr;
    }
    // The pointer form of any_cast gives null on a type mismatch instead of throwing. Only the
    // last screen counts, so an earlier sign-in screen is not found once another has been shown.
    const auto* viewModel = std::any_cast<std::shared_ptr<TRQRPDSignInFeatureVM>>(&shown.back().params);
    return viewModel ? *viewModel : nullptr;
}

ExpressCheckoutTest::ExpressCheckoutTest()
    : previousLegalServices_(TRQRPDLegalContentManager::sharedManager().serviceCoordinator()),
      previousGlobalConfig_(TRQMerchantSDKContext::context().globalConfig()) {
    // Countries without a rule of their own take the global configuration's:
    // none unless a test sets one.
    TRQMerchantSDKContext::context().setGlobalConfig(nullptr);
    // Set before the steps below, so whatever they store goes to this database.
    TRVStorageManager::setSQLiteStorage(std::make_shared<TRVSQLiteStorageAccess>("TRQMerchantDB"));
    TRQRPDFeatureFlags::sharedInstance().setupDefaultConfiguration();
    // Starts with no supported country; a test that needs the en_US one asks for it.
    setMerchantLocaleSupported(false);
    TRQRPDServiceContext::clearContext();
    TRQRPDLegalContentManager::sharedManager().setServiceCoordinator(legalServices_);
    trqtest::emptyLegalContentCache();
    // Other suites' fixtures may have cleared the storyboard registry.
    TRQRPDNavigation::registerStoryboards();
}

ExpressCheckoutTest::~ExpressCheckoutTest() {
    // Every look-up has been answered before the client goes.
    EXPECT_TRUE(legalServices_->waitUntilAnswered());
    // Answers may have queued work on the main loop. It runs now, before the cache is emptied, so
    // it cannot fill the cache again for the next test.
    testsupport::drainMain();
    trqtest::emptyLegalContentCache();
    TRQRPDLegalContentManager::sharedManager().setServiceCoordinator(previousLegalServices_);
    TRQRPDServiceContext::clearContext();
    TRQRPDServiceContext::context().setMerchantUserId(std::nullopt);
    TRQRPDServiceContext::context().setMerchantAllowedCards(std::nullopt);
    TRQMerchantSDKContext::context().setRpdSupportedCountries({});
    TRQMerchantSDKContext::context().setAddPaymentMethodHandler(nullptr);
    TRQMerchantSDKContext::context().setGlobalConfig(previousGlobalConfig_);
    TRQRPDFeatureFlags::sharedInstance().setupDefaultConfiguration();
    TRQRPDExceptionManager::sharedManager()->stopExceptionHandling();
    TRVStorageManager::setSQLiteStorage(nullptr);
}

// Replaces the whole list: one US entry with "en_US" when supported, otherwise an empty list.
void ExpressCheckoutTest::setMerchantLocaleSupported(bool supported) {
    TRQMerchantSDKContext::Countries countries;
    if (supported) {
        countries.push_back(TRQRPDCountry::initWithDictionary({{"name", "US"}, {"supportedLocales", {"en_US"}}}));
    }
    TRQMerchantSDKContext::context().setRpdSupportedCountries(std::move(countries));
}

void ExpressCheckoutTest::cacheLegalContentFor(const platform::Locale& locale) {
    auto& legal = TRQRPDLegalContentManager::sharedManager();
    legal.setLegalContentLocale(locale);
    legal.setTermsOfUseVersion("2.0");
    legal.setPrivacyPolicyVersion("3.1");
}

// Gives one entry per recorded request, in the order the client returns them. A request without a
// locale becomes "", so the size still equals the number of look-ups.
std::vector<std::string> ExpressCheckoutTest::legalLookUpLocales() const {
    std::vector<std::string> locales;
    for (const auto& request : legalServices_->requests<TRQRPDLegalContentRequest>()) {
        locales.push_back(request->locale.value_or(""));
    }
    return locales;
}

void ExpressCheckoutTest::rememberWallet(const std::string& walletId) {
    auto wallet = std::make_shared<TRQRPDWallet>();
    wallet->setWalletId(walletId);
    // The same ID goes into the wallet and beside it, so the two agree.
    TRQWalletPreferenceStore::store().storeOnly(wallet, walletId);
}

}  // namespace trqtest
