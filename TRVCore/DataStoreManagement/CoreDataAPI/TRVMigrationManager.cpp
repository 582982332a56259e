/*
 * Brings a store file up to a target model in repeated rounds. progressivelyMigrateURL sets a step
 * budget and enters migrate, which reads the file's metadata, stops when the target fits, and
 * otherwise finds the source version, picks a mapping, writes a new file and has
 * backupSourceStoreAtURL swap it in before calling itself again. The store path stays the same
 * throughout, so each round learns the current version from the file itself. The delegate may
 * replace the mappings and receives progress.
 */
#include "TRVCore/DataStoreManagement/CoreDataAPI/TRVMigrationManager.h"

#include <system_error>

#include "TRVCore/DataStoreManagement/CoreDataAPI/TRVCoreDataWrapper.h"
#include "platform/data/ObjectStoreError.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UUID.h"

namespace {

// SQLite appends these to the whole file name, extension included: M.CDBStore has M.CDBStore-wal.
constexpr const char* kSideFileSuffixes[] = {"-wal", "-shm", "-journal"};

platform::ErrorPtr migrationError(const char* description) {
    return platform::makeError(kTRVMigrationManagerErrorDomain, kTRVMigrationManagerErrorCode, description);
}

// A rename, or a copy and removal when the two places are on different
// file systems.
bool moveFile(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& ec) {
    std::filesystem::rename(from, to, ec);
    if (!ec) {
        return true;
    }
    // The copy reports into its own code, so when both ways fail the caller sees the rename's
    // error.
    std::error_code copyError;
    if (!std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, copyError)) {
        return false;
    }
    std::filesystem::remove(from, copyError);
    // The data has arrived by now, so the rename's error must not reach the caller as a failure.
    ec.clear();
    return true;
}

// Side files exist only in some journal states, so a missing one is simply skipped.
void moveSideFiles(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code ec;
    for (const char* suffix : kSideFileSuffixes) {
        const std::filesystem::path side = from.string() + suffix;
        if (std::filesystem::exists(side, ec)) {
            moveFile(side, to.string() + suffix, ec);
        }
    }
}

}  // namespace

// The strong pointer keeps the delegate alive for as long as the caller uses it.
std::shared_ptr<TRVStorageMigrationDelegate> TRVMigrationManager::delegate() const { return delegate_.get().lock(); }

void TRVMigrationManager::setDelegate(std::weak_ptr<TRVStorageMigrationDelegate> delegate) {
    delegate_.set(std::move(delegate));
}

bool TRVMigrationManager::progressivelyMigrateURL(
    const std::filesystem::path& sourceStoreURL, platform::data::StoreType type,
    const std::shared_ptr<const platform::data::ManagedObjectModel>& finalModel, platform::ErrorPtr* error) {
    // Every step moves to another version, so more steps than versions means
    // the mappings go round in a circle.
    return migrate(sourceStoreURL, type, finalModel, error, modelPaths().size() + 1);
}

// Runs one round per call. With three model versions the budget starts at 4, so at most four
// migrations run; the call that gets 0 may still succeed, because the fit is tested before the
// budget.
bool TRVMigrationManager::migrate(const std::filesystem::path& sourceStoreURL, platform::data::StoreType type,
                                  const std::shared_ptr<const platform::data::ManagedObjectModel>& finalModel,
                                  platform::ErrorPtr* error, std::size_t stepsLeft) {
    auto metadata = platform::data::PersistentStoreCoordinator::metadataForPersistentStore(type, sourceStoreURL, error);
    if (!metadata) {
        return false;
    }
    // A null finalModel never fits, so the rounds then go on until a step fails or the budget is
    // spent.
    if (finalModel && finalModel->isConfigurationCompatibleWithStoreMetadata(*metadata)) {
        if (error != nullptr) {
            error->reset();
        }
        return true;
    }
    if (stepsLeft == 0) {
        platform::data::setError(error, migrationError(kTRVMigrationNoMappingModelFound));
        return false;
    }
    // May be null when no version fits the file; getDestinationModel then answers false with an
    // error, so the code below it can rely on a source model.
    auto sourceModel = sourceModelForSourceMetadata(*metadata);
    std::shared_ptr<const platform::data::ManagedObjectModel> destinationModel;
    std::shared_ptr<const platform::data::MappingModel> mappingModel;
    std::string modelName;
    if (!getDestinationModel(&destinationModel, &mappingModel, &modelName, sourceModel, error)) {
        return false;
    }
    std::vector<std::shared_ptr<const platform::data::MappingModel>> mappings = {mappingModel};
    // A non-empty list from the delegate replaces the bundle's mapping, but the destination model
    // and file name stay those found above.
    if (auto current = delegate()) {
        auto supplied = current->migrationManagerMappingModelsForSourceModel(*this, sourceModel);
        if (!supplied.empty()) {
            mappings = std::move(supplied);
        }
    }
    const auto destinationURL = destinationStoreURLWithSourceStoreURL(sourceStoreURL, modelName);
    platform::data::MigrationManager manager(sourceModel, destinationModel);
    // The handler holds a reference to the local manager, so it is detached once the loop ends.
    manager.setProgressHandler([this, &manager](float) { observeValueForKeyPath("migrationProgress", manager); });
    bool migrated = false;
    for (const auto& mapping : mappings) {
        // A failed mapping ends the step: a later one must not hide it.
        migrated = mapping && manager.migrateStoreFromURL(sourceStoreURL, type, destinationURL, type, *mapping, error);
        if (!migrated) {
            break;
        }
    }
    manager.setProgressHandler(nullptr);
    if (!migrated) {
        // A null mapping from the delegate ends the loop without setting an error, so one is
        // filled in here; an error already present is kept.
        if (error != nullptr && !*error) {
            *error = migrationError(kTRVMigrationNoMappingModelFound);
        }
        return false;
    }
    if (!backupSourceStoreAtURL(sourceStoreURL, destinationURL, error)) {
        return false;
    }
    // The subtraction cannot wrap, since a budget of 0 has returned above.
    return migrate(sourceStoreURL, type, finalModel, error, stepsLeft - 1);
}

std::shared_ptr<const platform::data::ManagedObjectModel> TRVMigrationManager::sourceModelForSourceMetadata(
    const nlohmann::json& sourceMetadata) {
    // Load errors are dropped, so an unreadable version is passed over and the search goes on.
    for (const auto& path : modelPaths()) {
        auto model = platform::data::ManagedObjectModel::loadFromPath(path, nullptr);
        if (model && model->isConfigurationCompatibleWithStoreMetadata(sourceMetadata)) {
            return model;
        }
    }
    return nullptr;
}

std::vector<std::filesystem::path> TRVMigrationManager::modelPaths() {
    auto bundle = TRVCoreDataWrapper::mainBundle();
    // An empty list gives progressivelyMigrateURL a budget of one and makes getDestinationModel
    // report that there are no models.
    if (!bundle) {
        return {};
    }
    return platform::data::ManagedObjectModel::versionPathsInBundle(*bundle);
}

bool TRVMigrationManager::getDestinationModel(
    std::shared_ptr<const platform::data::ManagedObjectModel>* destinationModel,
    std::shared_ptr<const platform::data::MappingModel>* mappingModel, std::string* modelName,
    const std::shared_ptr<const platform::data::ManagedObjectModel>& sourceModel, platform::ErrorPtr* error) {
    const auto paths = modelPaths();
    if (paths.empty()) {
        platform::data::setError(error, migrationError(kTRVMigrationNoModelsFound));
        return false;
    }
    auto bundle = TRVCoreDataWrapper::mainBundle();
    if (sourceModel && bundle) {
        // The target model plays no part here: with mappings from V1 to both V2 and V3, and V2
        // listed first, V2 is taken and the next round starts from there.
        for (const auto& path : paths) {
            auto model = platform::data::ManagedObjectModel::loadFromPath(path, nullptr);
            // Skipping equivalent models avoids a step that would leave the store at the version
            // it already has.
            if (!model || model->isEquivalentTo(*sourceModel)) {
                continue;
            }
            if (auto mapping = platform::data::MappingModel::findInBundle(*bundle, sourceModel, model)) {
                *destinationModel = model;
                *mappingModel = mapping;
                *modelName = path.stem().string();
                return true;
            }
        }
    }
    platform::data::setError(error, migrationError(kTRVMigrationNoMappingModelFound));
    return false;
}

std::filesystem::path TRVMigrationManager::destinationStoreURLWithSourceStoreURL(
    const std::filesystem::path& sourceStoreURL, const std::string& modelName) {
    auto extension = sourceStoreURL.extension().string();
    // extension() includes the dot, which is added again below. Db.CDBStore with V2 gives
    // Db.V2.CDBStore, and a later step to V3 gives Db.V3.CDBStore, because the source has its
    // original name again by then. A store without an extension ends in a dot: Db.V2.
    if (!extension.empty()) {
        extension.erase(0, 1);
    }
    const auto withoutExtension = sourceStoreURL.parent_path() / sourceStoreURL.stem();
    return withoutExtension.string() + "." + modelName + "." + extension;
}

bool TRVMigrationManager::backupSourceStoreAtURL(const std::filesystem::path& sourceStoreURL,
                                                 const std::filesystem::path& destinationStoreURL,
                                                 platform::ErrorPtr* error) {
    // A random name keeps the backups of successive steps apart; after a successful swap the old
    // store remains there.
    const auto backup = platform::Sandbox::tmp() / platform::UUID::random().uuidString();
    const auto fail = [error](const std::string& what, const std::error_code& ec) {
        platform::data::setError(
            error, platform::data::makeObjectStoreError(platform::data::ObjectStoreErrorCode::StoreIOFailed,
                                                        what + ": " + ec.message()));
        return false;
    };
    std::error_code ec;
    // Nothing has been changed if this first move fails, so there is nothing to undo.
    if (!moveFile(sourceStoreURL, backup, ec)) {
        return fail("Cannot move the store aside", ec);
    }
    // The log and shared-memory files belong to the store they were made
    // for; left beside the migrated file they would be applied to it.
    moveSideFiles(sourceStoreURL, backup);
    if (!moveFile(destinationStoreURL, sourceStoreURL, ec)) {
        // The rollback uses a separate code so that the error reported is the one that stopped the
        // swap. The side files go back too, since the old store may need its log.
        std::error_code ignored;
        moveFile(backup, sourceStoreURL, ignored);
        moveSideFiles(backup, sourceStoreURL);
        return fail("Cannot move the migrated store into place", ec);
    }
    return true;
}

void TRVMigrationManager::observeValueForKeyPath(const std::string& keyPath,
                                                 const platform::data::MigrationManager& migrationManager) {
    if (keyPath != "migrationProgress") {
        return;
    }
    // The delegate is looked up at each report, so one that goes away during a migration just
    // stops receiving progress.
    if (auto current = delegate()) {
        current->migrationManagerMigrationProgress(*this, migrationManager.migrationProgress());
    }
}
