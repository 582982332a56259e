#include "tests/TRQMerchant/Checkout/ExpressCheckoutFixture.h"

#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/Model/TRQRPDWallet.h"
#include "TRQMerchant/RPD/RPDService/LegalContent/TRQRPDLegalContentManager.h"
#include "TRQMerchant/RPD/UserInterface/SignIn/TRQRPDSignInFeatureVM.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDCountry.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDExceptionManager.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDFeatureFlags.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRQMerchant/SupportingComponents/Persistence/TRQWalletPreferenceStore.h"
#include "TRVCore/DataStoreManagement/TRVStorageManager.h"
#include "TRVCore/ServiceInfrastructure/Models/TRVServiceError.h"
#include "platform/foundation/DispatchQueue.h"
#include "tests/support/RunLoopHelpers.h"

namespace trqtest {

std::shared_ptr<TRQRPDSignInFeatureVM> RecordingFlowCoordinator::lastSignInViewModel() const {
    if (shown.empty()) {
        return nullptr;
    }
    const auto* viewModel = std::any_cast<std::shared_ptr<TRQRPDSignInFeatureVM>>(&shown.back().params);
    return viewModel ? *viewModel : nullptr;
}

namespace {

TRVServiceError unreachable() {
    TRVServiceError error;
    error.type = TRVServiceErrorType::TRVServiceErrorTypeConnectivity;
    error.code = kTRVServiceErrorCodeNetwork;
    return error;
}

}  // namespace

void RefusingLegalServices::legalContentVersion(std::shared_ptr<TRQRPDLegalContentRequest>,
                                                Success<TRQRPDLegalContentResponse>, Failure onFailure) {
    ++lookUps;
    platform::DispatchQueue::global()->async([onFailure = std::move(onFailure)] { onFailure(unreachable()); });
}

void RefusingLegalServices::legalContentURL(std::shared_ptr<TRQRPDLegalContentURLRequest>,
                                            Success<TRQRPDLegalContentURLResponse>, Failure onFailure) {
    ++lookUps;
    platform::DispatchQueue::global()->async([onFailure = std::move(onFailure)] { onFailure(unreachable()); });
}

namespace {

void emptyLegalCache() {
    auto& legal = TRQRPDLegalContentManager::sharedManager();
    legal.setTermsOfUseVersion(std::nullopt);
    legal.setPrivacyPolicyVersion(std::nullopt);
    legal.setLegalContentLocale(std::nullopt);
}

}  // namespace

ExpressCheckoutTest::ExpressCheckoutTest()
    : previousLegalServices_(TRQRPDLegalContentManager::sharedManager().serviceCoordinator()) {
    TRVStorageManager::setSQLiteStorage(std::make_shared<TRVSQLiteStorageAccess>("TRQMerchantDB"));
    TRQRPDFeatureFlags::sharedInstance().setupDefaultConfiguration();
    setMerchantLocaleSupported(false);
    TRQRPDServiceContext::clearContext();
    TRQRPDLegalContentManager::sharedManager().setServiceCoordinator(legalServices_);
    emptyLegalCache();
}

ExpressCheckoutTest::~ExpressCheckoutTest() {
    testsupport::drainMain();
    emptyLegalCache();
    TRQRPDLegalContentManager::sharedManager().setServiceCoordinator(previousLegalServices_);
    TRQRPDServiceContext::clearContext();
    TRQRPDServiceContext::context().setMerchantUserId(std::nullopt);
    TRQRPDServiceContext::context().setMerchantAllowedCards(std::nullopt);
    TRQMerchantSDKContext::context().setRpdSupportedCountries({});
    TRQMerchantSDKContext::context().setAddPaymentMethodHandler(nullptr);
    TRQRPDFeatureFlags::sharedInstance().setupDefaultConfiguration();
    TRQRPDExceptionManager::sharedManager()->stopExceptionHandling();
    TRVStorageManager::setSQLiteStorage(nullptr);
}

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

void ExpressCheckoutTest::rememberWallet(const std::string& walletId) {
    auto wallet = std::make_shared<TRQRPDWallet>();
    wallet->setWalletId(walletId);
    TRQWalletPreferenceStore::store().storeOnly(wallet, walletId);
}

}  // namespace trqtest
