// A fresh sandbox root and a fresh library bundle (a temporary folder that
// a test fills with model versions, mapping files and seeds) for each test
// of the record API. The previous bundle and the error-log hook are put back
// afterwards.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "TRVCore/DataStoreManagement/CoreDataAPI/TRVCoreDataWrapper.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileUtils.h"
#include "tests/platform/data/ModelFiles.h"
#include "tests/support/SandboxFixture.h"
#include "tests/support/TempDirectory.h"

namespace storetest {

using namespace datatest;

// The shop model used across these suites, in three versions.
inline List shopV1() {
    return {entity("Card",
                   {attribute("walletId", "string"), attribute("number", "integer32"), attribute("cards", "binary")}),
            entity("Ticket", {attribute("code", "string", false)})};
}
inline List shopV2() {  // adds an attribute with a default and an entity
    return {entity("Card", {attribute("walletId", "string"), attribute("number", "integer32"),
                            attribute("cards", "binary"), attribute("tier", "integer16", false, 1)}),
            entity("Ticket", {attribute("code", "string", false)}), entity("Note", {attribute("text", "string")})};
}
inline List shopV3() {  // drops an attribute and an entity
    return {entity("Card", {attribute("walletId", "string"), attribute("tier", "integer16", false, 1),
                            attribute("cards", "binary")}),
            entity("Note", {attribute("text", "string")})};
}

class StoreTest : public testsupport::SandboxTest {
protected:
    StoreTest() : previousBundle_(platform::Bundle::libraryBundle()) {
        platform::Bundle::setLibraryBundle(platform::Bundle::atPath(bundle_.path()));
        TRVCoreDataWrapper::setErrorLogHook([this](const platform::Error& error) {
            std::lock_guard lock(loggedMutex_);
            logged_.push_back(error);
        });
    }
    ~StoreTest() override {
        TRVCoreDataWrapper::setErrorLogHook(nullptr);
        platform::Bundle::setLibraryBundle(previousBundle_);
    }

    const std::filesystem::path& bundlePath() const { return bundle_.path(); }
    std::filesystem::path momd(const std::string& model = "Shop") const { return bundle_.path() / (model + ".momd"); }

    // Writes the versions into Shop.momd and makes `current` the current one.
    void installShop(const std::vector<std::pair<std::string, List>>& versions, const std::string& current) {
        for (const auto& [name, entities] : versions) {
            writeModelVersion(momd(), name, entities);
        }
        writeCurrentVersion(momd(), current);
    }

    std::filesystem::path shopStoreFile() const { return sandboxRoot() / "Library" / "Shop" / "Shop.CDBStore"; }

    std::vector<platform::Error> logged() {
        std::lock_guard lock(loggedMutex_);
        return logged_;
    }

private:
    std::shared_ptr<platform::Bundle> previousBundle_;
    testsupport::TempDirectory bundle_;
    std::mutex loggedMutex_;
    std::vector<platform::Error> logged_;
};

}  // namespace storetest
