#pragma once

// The single-row tasks of a Photos export that the asset rows point at: a volume holding referenced
// files, an import session, a keyword. Each one's one write is its last statement, so the frame opens
// no savepoint around it (writesOneStatement()); each files its row in the generator under the source
// object's reference, where the asset tasks find it, and the frame takes that back when the task fails.

#include "catalog-library/Catalogs/Conversion/CoordinatorTask.h"
#include "catalog-library/Catalogs/Conversion/DatabaseTaskFrame.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosTaskContext.h"
#include "catalog-library/Catalogs/Model/CatalogHelper.h"
#include "catalog-library/Catalogs/Model/CatalogKeyword.h"
#include "catalog-library/Catalogs/Model/CatalogVolume.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"

#include <memory>
#include <optional>
#include <string>

namespace quor {

class NewApplePhotosEntityFiler;

// One ZFILESYSTEMVOLUME row, category "ZFILESYSTEMVOLUME" under the volume's UUID text. The row's
// ZVOLUMEUUIDSTRING is the UUID the platform reports for the volume, NULL when it reports none (the
// placeholder digest of a volume without one is never written as a volume's UUID).
class NewApplePhotosVolumeTask final : public TypedDatabaseTask<NewApplePhotosTaskContext> {
public:
    explicit NewApplePhotosVolumeTask(CatalogVolume catalogVolume)
        : catalogVolume(std::move(catalogVolume)) {}

    const CatalogVolume catalogVolume;

    std::string description() const override { return "NewApplePhotosVolumeTask"; }
    std::string debugDescription() const override;
    std::optional<TaskSubject> subject(const SourceCatalog&) const override;

    TaskResultPtr runTask(Database& db, NewApplePhotosTaskContext& context, TaskFilings& filings,
                          ConversionCoordinator& coordinator) override;
    bool writesOneStatement() const override { return true; }
    static std::optional<GenericEntity> createVolume(Database& db, const CatalogVolume& volume,
                                                     NewApplePhotosEntityFiler& filer);
};

// One ZGENERICALBUM row of kind 1506 (entity "ImportSession"), categories "ZIMPORTSESSION" (its
// ZIMPORTSESSIONID) and "ZGENERICALBUM" (its row) under the session's uuid. The start and end dates
// are those of the session's masters that have a capture date, NULL when none has; its cached counts
// start at 0 (the export's last database task counts the assets written in it).
class NewApplePhotosImportSessionTask final : public TypedDatabaseTask<NewApplePhotosTaskContext> {
public:
    explicit NewApplePhotosImportSessionTask(std::shared_ptr<const ImportSessionDefinition> importSession)
        : importSession(std::move(importSession)) {}

    const std::shared_ptr<const ImportSessionDefinition> importSession;

    std::string description() const override { return "NewApplePhotosImportSessionTask"; }
    std::string debugDescription() const override;
    // The import, by its date.
    std::optional<TaskSubject> subject(const SourceCatalog&) const override;

    TaskResultPtr runTask(Database& db, NewApplePhotosTaskContext& context, TaskFilings& filings,
                          ConversionCoordinator& coordinator) override;
    bool writesOneStatement() const override { return true; }
    static std::optional<GenericEntity> createImportSession(Database& db, ConversionCoordinator& coordinator,
                                                            const ImportSessionDefinition& session,
                                                            NewApplePhotosEntityFiler& filer);
};

// One ZKEYWORD row, category "ZKEYWORD" under the keyword's uuid. Titles are unique in a library
// (UNIQUE (ZTITLE)): a keyword whose title a row already has shares that row, its uuid filed to it,
// so that its assets still get the keyword.
class NewApplePhotosKeywordTask final : public TypedDatabaseTask<NewApplePhotosTaskContext> {
public:
    explicit NewApplePhotosKeywordTask(CatalogKeyword keyword) : keyword(std::move(keyword)) {}

    const CatalogKeyword keyword;

    std::string description() const override { return "NewApplePhotosKeywordTask"; }
    std::optional<TaskSubject> subject(const SourceCatalog&) const override;
    std::string debugDescription() const override;

    // A success counts one keyword.
    TaskResultPtr runTask(Database& db, NewApplePhotosTaskContext& context, TaskFilings& filings,
                          ConversionCoordinator& coordinator) override;
    bool writesOneStatement() const override { return true; }
    static std::optional<GenericEntity> createKeyWord(Database& db, const CatalogKeyword& keyword,
                                                      NewApplePhotosEntityFiler& filer);
};

} // namespace quor
