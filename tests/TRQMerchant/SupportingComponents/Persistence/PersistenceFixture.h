// Tests of the persistent stores and the express helpers over them: a fresh
// sandbox, known texts, a library bundle holding the real object-store model
// and resource bundle, the SQLite storage registered as start-up registers
// it, and the default keychain backend. The storage is unregistered
// afterwards.
#pragma once

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "TRQMerchant/RPD/Model/TRQRPDPaymentCardBrandInfo.h"
#include "TRQMerchant/RPD/Model/TRQRPDServiceContext.h"
#include "TRQMerchant/RPD/Security/TRQRPDTokenManager.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"
#include "TRQMerchant/SDKContext/TRQMerchantSDKContext.h"
#include "TRVCore/DataStoreManagement/TRVStorageManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/security/Keychain.h"
#include "tests/TRQMerchant/TRQTextsFixture.h"
#include "tests/support/TempDirectory.h"

namespace trqtest {

inline constexpr char kCardBrandInvalidText[] = "This card is not accepted here";

class PersistenceFixture : public TRQTextsFixture {
protected:
    PersistenceFixture()
        : PersistenceFixture({{kTRQRPDCardBrandInvalidKey, kCardBrandInvalidText}}, nlohmann::json::object()) {}
    // With the locale provider's texts and the bundle's "TRQRPD" table given.
    PersistenceFixture(const nlohmann::json& providerTexts, const nlohmann::json& rpdTable)
        : TRQTextsFixture(providerTexts, rpdTable) {
        const auto folder = platform::Bundle::libraryBundle()->path();
        const auto resources = testsupport::resourceBundlePath();
        for (const char* name : {"TRQMerchantDB.momd", "TRQRPDResources.bundle"}) {
            std::filesystem::copy(resources / name, folder / name, std::filesystem::copy_options::recursive);
        }
        platform::Keychain::setBackend(nullptr);
        registerStorage();
    }
    ~PersistenceFixture() override {
        TRVStorageManager::setSQLiteStorage(nullptr);
        platform::Keychain::setBackend(nullptr);
    }

    // A new storage access over the library bundle's model, as start-up makes it.
    static void registerStorage() {
        TRVStorageManager::setSQLiteStorage(std::make_shared<TRVSQLiteStorageAccess>("TRQMerchantDB"));
    }

    static std::shared_ptr<TRVStorageAccess> records(const std::string& entity) {
        return TRVStorageManager::SQLiteStoreForEntity(entity);
    }

    static std::shared_ptr<TRQRPDPaymentCardBrandInfo> card(const std::string& id, bool preferred = false) {
        auto result = std::make_shared<TRQRPDPaymentCardBrandInfo>();
        result->cardId = id;
        result->isPreferred = preferred;
        result->setMaskedAccountNumber("4111111111111111");
        return result;
    }

    static void selectWallet(const std::string& id) {
        auto wallet = std::make_shared<TRQRPDWallet>();
        wallet->setWalletId(id);
        TRQRPDServiceContext::context().setWallet(wallet);
    }

    // Remembers wallet `id` with one card, a settings record and a token.
    static void rememberEverything(const std::string& id) {
        selectWallet(id);
        TRQRPDUtils::storeWalletDetails();
        TRQRPDUtils::storePaymentCards(std::vector{card("c1")});
        TRQRPDUtils::persistMerchantInstanceId(std::string("instance"));
        std::promise<void> saved;
        TRQRPDTokenManager("TOKEN==", "1", "30", std::nullopt, std::nullopt).save([&](auto) { saved.set_value(); });
        saved.get_future().wait();
        TRQMerchantSDKContext::context().setPaymentCards(TRQMerchantSDKContext::PaymentCards{card("c1")});
        ASSERT_TRUE(TRQRPDTokenManager::retriveStoredToken());
    }

    // The token delete completes in the background.
    static bool tokenGone() {
        for (int i = 0; i < 200; ++i) {
            if (!TRQRPDTokenManager::retriveStoredToken()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    static std::vector<std::string> ids(
        const std::optional<std::vector<std::shared_ptr<TRQRPDPaymentCardBrandInfo>>>& cards) {
        std::vector<std::string> result;
        for (const auto& each : cards.value_or(std::vector<std::shared_ptr<TRQRPDPaymentCardBrandInfo>>{})) {
            result.push_back(each->cardId.value_or("-") + (each->isPreferred ? "*" : ""));
        }
        return result;
    }
};

}  // namespace trqtest
