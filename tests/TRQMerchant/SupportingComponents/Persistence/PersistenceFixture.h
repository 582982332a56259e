// Tests of the persistent stores and the express helpers over them: a fresh
// sandbox, known texts, a library bundle holding the real object-store model
// and resource bundle, the SQLite storage registered as start-up registers
// it, and the default keychain backend. The storage is unregistered
// afterwards.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TRQMerchant/RPD/Model/TRQRPDPaymentCardBrandInfo.h"
#include "TRQMerchant/RPD/Utilities/TRQRPDUtils.h"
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
        : TRQTextsFixture({{kTRQRPDCardBrandInvalidKey, kCardBrandInvalidText}}, nlohmann::json::object()) {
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
