#pragma once

// The reference folders of a Luminar catalog: one reffolders row per folder that holds written
// images (and per folder between it and the top of its tree), and the reffolder_system rows that tie
// every reference folder to the one above it.
//
// A folder's parent is found through the folder row (volume and key) recorded for its parent during
// the walk, not through its display text: two equally named trees on two volumes stay apart.

#include "catalog-library/Catalogs/Conversion/TaskSubjects.h"
#include "catalog-library/Catalogs/Families/Luminar/Tasks/LuminarDatabaseTasks.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"

#include <memory>
#include <optional>
#include <string>

namespace quor {

class ImportSessionDefinition;
struct LuminarImageCopy;
class MasterDefinition;
class VersionDefinition;
class VolumeProvider;

// Writes one version together with the reference folders of its folder: the volume and folder rows
// (found again when the master task of the same version wrote them), a reffolders row for the top
// folder and for every folder between it and the version's folder, then the image rows.
//
// It serves a master kept in place (after that master's creation task, which already counted it:
// `isReferenced`, and the task reports no increments) and a file the writer copies into the
// destination (`copy`, LuminarImageCopy.h): its image names the name planned for the copy
// (`storedFileName`), and the copy is made in the file phase only for an image whose rows were
// written; after every copy the image follows what the copy made.
class LuminarVersionInRefFolderCreationTask final : public LuminarDatabaseTask {
public:
    LuminarVersionInRefFolderCreationTask(GenericEntity libraryFolderEntity,
                                          std::shared_ptr<const MasterDefinition> master,
                                          std::shared_ptr<const VersionDefinition> version,
                                          std::shared_ptr<GenericEntityGenerator> entityGenerator,
                                          std::string fullFolderPath, std::string masterFolderURL,
                                          std::string relativeFolderPath, std::string masterFolderName,
                                          std::shared_ptr<const ImportSessionDefinition> importSession,
                                          bool isMaster, bool isPreview, std::string storedFileName,
                                          bool isReferenced);

    // "Create Luminar reference folder": the task's name in results, errors and intervals.
    std::string description() const override { return "Create Luminar reference folder"; }
    // "LuminarRefFolderCreationTask for entity <id>, <key>, <category as an optional>".
    std::string debugDescription() const override;
    std::optional<TaskSubject> subject(const SourceCatalog&) const override {
        return task_subjects::photo(version.get(), master.get());
    }
    TaskResultPtr runTask(Database& db, LuminarTaskContext& context, TaskFilings& filings,
                          ConversionCoordinator& coordinator) override;
    // The version's migration task (which writes its row once, whichever task asks first).
    std::optional<CoordinatorTaskList> secondaryDatabaseTasks(ConversionCoordinator& coordinator) override;

    // The volumes are described from; this machine's unless a test says otherwise.
    void setVolumeProvider(const VolumeProvider& provider) { _volumes = &provider; }

    // The copy the image names, told once its rows are written; none for a master kept in place.
    std::shared_ptr<LuminarImageCopy> copy;

    const GenericEntity libraryFolderEntity;
    const std::shared_ptr<const MasterDefinition> master;
    const std::shared_ptr<const VersionDefinition> version;
    const std::shared_ptr<GenericEntityGenerator> entityGenerator;
    // The folder that holds the file, the top of its reference-folder tree, the folder relative to
    // that top, and the top's display name.
    const std::string fullFolderPath;
    const std::string masterFolderURL;
    const std::string relativeFolderPath;
    const std::string masterFolderName;
    const std::shared_ptr<const ImportSessionDefinition> importSession;
    // The version stands for its master in the counts; the written file is a preview.
    const bool isMaster;
    const bool isPreview;
    // The file's name in `fullFolderPath` (images.path_wide_ch), or the name planned for the copy:
    // one path component.
    const std::string storedFileName;
    // The master stays in place and its creation task counted it.
    const bool isReferenced;

private:
    const VolumeProvider* _volumes;
};

// Writes the reffolder_system rows of every reference folder of the export, once, after all version
// tasks.
class LuminarRefFolderSystemCreationTask final : public LuminarDatabaseTask {
public:
    explicit LuminarRefFolderSystemCreationTask(std::shared_ptr<GenericEntityGenerator> entityGenerator)
        : entityGenerator(std::move(entityGenerator)) {}

    std::string description() const override { return "Create Luminar reference folder system"; }
    std::string debugDescription() const override { return "LuminarRefFolderSystemCreationTask"; }
    // A row SQLite refuses is logged and the others are written; only an error that ends the run is
    // thrown on.
    TaskResultPtr runTask(Database& db, LuminarTaskContext& context, TaskFilings& filings,
                          ConversionCoordinator& coordinator) override;

    const std::shared_ptr<GenericEntityGenerator> entityGenerator;
};

namespace luminar_rows {

// The reffolders row of the top folder `masterFolderURL` and of every folder between it and
// `relativePath` below it, each made once per folder row. The answer is the entity of the last level
// walked that has a folder row (the topmost folder below the top, or the top itself for an empty
// relative path); nothing when no level got one, or when a row insert failed (the walk stops there).
// `masterPathEntity` (the version's folder row) is not consulted. What it keeps is filed in
// `filings`.
std::optional<GenericEntity> getAndInsertRefFolder(Database& db, const GenericEntity& masterPathEntity,
                                                   const GenericEntity& masterVolumeEntity,
                                                   const std::string& masterFolderURL,
                                                   const nlohmann::ordered_json& volumeInfoJSON,
                                                   const std::string& relativePath,
                                                   GenericEntityGenerator& entityGenerator,
                                                   const std::string& masterFolderName, TaskFilings& filings);

// One reffolder_system row per reference folder of the export: its parent's reference folder, or 1
// for a top folder. A row SQLite refuses is logged and left out; an error that ends the run is thrown
// on.
void getAndInsertRefFolderSystem(Database& db, GenericEntityGenerator& entityGenerator);

} // namespace luminar_rows

} // namespace quor
