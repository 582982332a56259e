// What a progressive migration asks of its delegate: the mapping models of
// a step, and news of each step's progress. Both operations are optional:
// the default bodies answer "no mapping models of my own" and ignore the
// progress.
//
// Thread-safety: the migration manager calls its delegate on the thread
// that runs the migration.
#pragma once

#include <memory>
#include <vector>

#include "platform/data/ManagedObjectModel.h"
#include "platform/data/MappingModel.h"

class TRVMigrationManager;

class TRVStorageMigrationDelegate {
public:
    virtual ~TRVStorageMigrationDelegate() = default;

    // The mapping models of the step that starts from `sourceModel`; a
    // non-empty list replaces the one mapping model found in the bundle.
    virtual std::vector<std::shared_ptr<const platform::data::MappingModel>>
    migrationManagerMappingModelsForSourceModel(TRVMigrationManager& /*manager*/,
                                                const std::shared_ptr<const platform::data::ManagedObjectModel>&
                                                /*sourceModel*/) {
        return {};
    }

    // The running step's progress, from 0 to 1, each time it changes.
    virtual void migrationManagerMigrationProgress(TRVMigrationManager& /*manager*/, float /*progress*/) {}
};
