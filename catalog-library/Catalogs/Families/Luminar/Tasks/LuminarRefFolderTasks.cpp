/*
 * Writes the folder, reference-folder and image rows of one version, and later links the reference
 * folders to each other. The version task checks the file name, writes the volume and folder rows,
 * walks the reference folders and writes the image last. For each new reference folder the walk
 * leaves a parent record in the shared entity generator. The system task turns those records into
 * link rows, so it has to run after the version tasks. Rows and entities are filed as they are
 * made, so a task that throws halfway can have them taken back.
 */
#include "catalog-library/Catalogs/Families/Luminar/Tasks/LuminarRefFolderTasks.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreationState.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/DatabaseTaskFrame.h"
#include "catalog-library/Catalogs/Conversion/Destination/FileCopying.h"
#include "catalog-library/Catalogs/Conversion/RunEndingFailure.h"
#include "catalog-library/Catalogs/Families/Luminar/Schema/LuminarRecords.h"
#include "catalog-library/Catalogs/Families/Luminar/Tasks/LuminarImageCopy.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Catalogs/Model/CatalogHelper.h"
#include "core/Base/Error.h"
#include "core/Utils/Extensions/PathText.h"
#include "database/Database.h"
#include "platform/Volumes/VolumeProvider.h"

#include <nlohmann/json.hpp>

namespace quor {

namespace {

constexpr std::string_view kRun = "run(db:with:coordinator:)";
constexpr std::string_view kRefFolderOperation =
    "getAndInsertRefFolder(db:masterPathEntity:masterVolumeEntity:masterFolderURL:volumeInfoJSON:"
    "relativePath:entityGenerator:masterFolderName:)";
constexpr std::string_view kSystemOperation = "getAndInsertRefFolderSystem(db:entityGenerator:)";

// For every reference folder (by the decimal text of its id), the folder row reference ("<volume
// id>:<key>") of the folder above it; no data for a top folder. Not a table: the hierarchy task
// reads it to link each folder to its parent.
constexpr std::string_view kParentCategory = "RefFolderParent";

std::string printed(const std::optional<std::string>& value) {
    return value ? "Optional(\"" + *value + "\")" : "nil";
}

// The walk's display text of a level: the top's name, then the level below it.
std::string displayPath(const std::string& masterFolderName, const std::string& level) {
    // For the name Photos, the level /2020/May gives Photos/2020/May, and a level of slashes alone
    // gives just Photos.
    const std::string below = removingLeadingSlashes(level);
    return below.empty() ? masterFolderName : appendingPathComponent(masterFolderName, below);
}

// The reference folder of one folder row: the one already made, or a new one with its row and its
// parent's folder reference, both filed. Nothing when its row cannot be written (logged; the entity
// taken back).
std::optional<GenericEntity> refFolderOf(Database& db, const GenericEntity& pathEntity,
                                         const std::string& data,
                                         const std::optional<std::string>& parentPathReference,
                                         GenericEntityGenerator& generator, TaskFilings& filings) {
    // The key is the id of the folder row, so further versions in the same folder find the entity
    // made by the first and add no second row.
    const std::string reference = std::to_string(pathEntity.id_local);
    const std::string category(luminar_columns::reffolders.name);
    if (auto known = generator.entity(reference, category))
        return known;
    // The entity has to exist before the insert, because the row takes its id and uuid from it.
    const auto entity = *generator.createEntity(reference, category, data);
    if (!filings.filedWhenWritten(generator, entity, [&] {
            return database_task_frame::tolerated(
                db, kRefFolderOperation,
                "Failed to write refFolder info in LuminarRefFolderCreationTask because of error ", [&] {
                    db.insert(LuminarRefFolder{entity.id_local, pathEntity.id_local, entity.uuid});
                });
        }))
        return std::nullopt;
    // Keyed by the new reference folder's own id, which is how the system pass looks it up. A top
    // folder gets a record with empty data rather than none, because an id without a record is
    // skipped there and would get no link row.
    const auto parent = *generator.createEntity(std::to_string(entity.id_local), std::string(kParentCategory),
                                                parentPathReference.value_or(""));
    // The record has a filing of its own, so a task that fails later takes it back too and the
    // system pass skips the id.
    filings.filed(generator, parent);
    return entity;
}

} // namespace

namespace luminar_rows {

// Handles the top folder first, then the levels from the deepest upwards. With the top /Photos and
// the relative path /2020/May it makes /Photos, /Photos/2020/May and /Photos/2020, in that order,
// and answers with the entity of the last.
std::optional<GenericEntity>
getAndInsertRefFolder(Database& db, const GenericEntity&, const GenericEntity& masterVolumeEntity,
                      const std::string& masterFolderURL, const nlohmann::ordered_json& volumeInfoJSON,
                      const std::string& relativePath, GenericEntityGenerator& generator,
                      const std::string& masterFolderName, TaskFilings& filings) {
    // The reference must be spelled like the key under which folder rows are found in the
    // generator, for example 3: followed by the folder's key, because the system pass looks it up
    // unchanged.
    const std::string volume = std::to_string(masterVolumeEntity.id_local) + ":";
    // The parent is noted as a text reference and not as an id because the walk goes upwards: when
    // /2020/May is handled, the row of /2020 may not exist yet.
    const auto parentReference = [&](const std::string& level) {
        // For the level /2020/May the parent is the top joined with 2020. For /2020 nothing but
        // slashes is left above it, so the parent is the top folder itself.
        const std::string above = deletingLastPathComponent(level);
        const std::string folder =
            removingLeadingSlashes(above).empty()
                ? masterFolderURL
                : appendingPathComponent(masterFolderURL, removingLeadingSlashes(above));
        return volume + folderKey(folder, volumeInfoJSON);
    };

    std::optional<GenericEntity> result;
    // A top folder without a folder row does not end the walk: the result stays empty and the
    // lower levels are still tried. Only a reference folder that cannot be written returns early.
    if (const auto top = getAndInsertPath(db, masterFolderURL, masterVolumeEntity, volumeInfoJSON, generator,
                                          filings, std::string())) {
        result = refFolderOf(db, *top, masterFolderName, std::nullopt, generator, filings);
        if (!result)
            return std::nullopt;
    }
    const std::string trimmedTop = trimmingOuterSlashes(masterFolderURL);
    std::string level = relativePath;
    while (!level.empty()) {
        // The top was dealt with before the loop, so the walk ends at the root of the relative
        // path or at a level that spells the top folder itself. Outer slashes are ignored in that
        // comparison, so /Photos/ matches /Photos.
        if (level == "/" || trimmingOuterSlashes(level) == trimmedTop)
            break;
        const std::string full = appendingPathComponent(masterFolderURL, removingLeadingSlashes(level));
        // A level that gets no folder row is passed over, and the result keeps the entity of the
        // level handled before it.
        if (const auto path =
                getAndInsertPath(db, full, masterVolumeEntity, volumeInfoJSON, generator, filings, level)) {
            result = refFolderOf(db, *path, displayPath(masterFolderName, level), parentReference(level),
                                 generator, filings);
            if (!result)
                return std::nullopt;
        }
        std::string above = deletingLastPathComponent(level);
        // A path that is its own parent would otherwise keep the loop running forever.
        if (above == level)
            break;
        level = std::move(above);
    }
    return result;
}

void getAndInsertRefFolderSystem(Database& db, GenericEntityGenerator& generator) {
    const std::string category(luminar_columns::reffolders.name);
    const std::string paths(luminar_columns::paths.name);
    const std::string parents(kParentCategory);
    // When no reference folder has been made, the last id counts as 0 and the loop does not run.
    const std::int64_t last = generator.lastId(category).value_or(0);
    // Reference folders are numbered in the order they were made; those of the template and those
    // taken back have no parent record.
    for (std::int64_t id = 1; id <= last; ++id) {
        const auto parent = generator.entity(std::to_string(id), parents);
        if (!parent)
            continue;
        // Follows the parent record to the reference folder above. If folder 7 has the reference
        // of folder row 12, and row 12 belongs to reference folder 5, the row written is 5, 7. The
        // ancestor stays 1 for empty data and also when either lookup finds nothing.
        std::int64_t ancestor = 1;
        if (!parent->data.empty())
            if (const auto path = generator.entity(parent->data, paths))
                if (const auto folder = generator.entity(std::to_string(path->id_local), category))
                    ancestor = folder->id_local;
        database_task_frame::tolerated(
            db, kSystemOperation,
            "Failed to write luRefFolderSystem info in LuminarRefFolderCreationTask because of error ", [&] {
                db.insert(LuminarRefFolderSystem{ancestor, id});
            });
    }
}

} // namespace luminar_rows

LuminarVersionInRefFolderCreationTask::LuminarVersionInRefFolderCreationTask(
    GenericEntity libraryFolderEntity, std::shared_ptr<const MasterDefinition> master,
    std::shared_ptr<const VersionDefinition> version, std::shared_ptr<GenericEntityGenerator> entityGenerator,
    std::string fullFolderPath, std::string masterFolderURL, std::string relativeFolderPath,
    std::string masterFolderName, std::shared_ptr<const ImportSessionDefinition> importSession, bool isMaster,
    bool isPreview, std::string storedFileName, bool isReferenced)
    : libraryFolderEntity(std::move(libraryFolderEntity)), master(std::move(master)),
      version(std::move(version)), entityGenerator(std::move(entityGenerator)),
      fullFolderPath(std::move(fullFolderPath)), masterFolderURL(std::move(masterFolderURL)),
      relativeFolderPath(std::move(relativeFolderPath)), masterFolderName(std::move(masterFolderName)),
      importSession(std::move(importSession)), isMaster(isMaster), isPreview(isPreview),
      storedFileName(std::move(storedFileName)), isReferenced(isReferenced),
      _volumes(&VolumeProvider::system()) {}

std::string LuminarVersionInRefFolderCreationTask::debugDescription() const {
    return "LuminarRefFolderCreationTask for entity " + std::to_string(libraryFolderEntity.id_local) + ", " +
           libraryFolderEntity.key() + ", " + printed(libraryFolderEntity.category);
}

TaskResultPtr LuminarVersionInRefFolderCreationTask::runTask(Database& db, LuminarTaskContext& context,
                                                             TaskFilings& filings,
                                                             ConversionCoordinator& coordinator) {
    const std::string name = description();
    if (!entityGenerator)
        return TaskResult::failure(name, "Internal error [missing EntityGenerator]", std::nullopt);
    // The catalog finds the file by its folder row and this name.
    if (!luminar_rows::isOneComponent(storedFileName)) {
        // The name is checked before any row is written, so this failure is returned as a plain
        // result with nothing to take back. The failures further down throw, because rows have
        // been filed by then.
        QUOR_CATALOG_LOG(LogLevel::error, kRun, "Failed to write the version because of its file name: {}",
                         storedFileName);
        return TaskResult::failure(
            name, "Internal error [invalid file name for master image '" + storedFileName + "']",
            std::nullopt);
    }
    auto& generator = *entityGenerator;
    const auto fail = [&](const std::string& reason) {
        return CatalogCreatorError::failedToRunTask(name, reason);
    };
    // A copy's image names the name planned for it; the copy follows in the file phase, and the image
    // follows it after every copy when it takes another (LuminarImageCopy.h).
    const std::string fileName = copy ? copy->plannedName() : storedFileName;
    // These rows come first: the reference folders need the volume entity and its description, and
    // the image needs the folder entity.
    const auto rows = luminar_rows::getAndInsertFolder(db, name, masterFolderURL, fullFolderPath, generator,
                                                       filings, *_volumes, relativeFolderPath);
    // Only the presence of an entity matters here, not which level it stands for. An empty answer
    // stops the task before it writes an image.
    if (!luminar_rows::getAndInsertRefFolder(db, rows.folder, rows.volume, masterFolderURL,
                                             *rows.volumeDescription, relativeFolderPath, generator,
                                             masterFolderName, filings))
        throw fail("Database error [Failed to create the reference folder]");
    bool withoutSize = false;
    const auto image = luminar_rows::getAndInsertImage(
        db, *master, *version, fileName, rows.folder, generator, filings, importSession.get(),
        context.appVersion, luminar_rows::takenWallClock(coordinator, *master), false, &withoutSize);
    // An image without a size still counts as written and is only noted in the context. When the
    // master has no path, the note names the folder and file name written here.
    if (image && withoutSize)
        context.noteWrittenWithoutSize(*master,
                                       master->masterPath().value_or(fullFolderPath + "/" + fileName));
    if (!image)
        throw fail("Database error [Failed to write the image data for '" +
                   master->preferredFileName().value_or("???") + "']");
    if (copy) {
        // Set only once the image is written, because the file phase makes the copy only for such
        // an image.
        copy->rowsWritten = true;
        // Resets the flag if the task's work is taken back, so that no copy is made for an image
        // whose row is gone. The callback holds its own shared pointer, which keeps the copy alive
        // until then.
        filings.filed([copy = copy] { copy->rowsWritten = false; });
    }
    // A master kept in place was counted by its own creation task, which wrote the same image.
    if (isReferenced)
        return TaskResult::make(true, 0, 0, 0);
    // A master that is not a preview adds 1 to both counts, a further version that is not a
    // preview adds 0 and 1, and a preview adds nothing to either.
    return TaskResult::make(true, isMaster && !isPreview ? 1 : 0, isPreview ? 0 : 1, 0);
}

std::optional<CoordinatorTaskList>
LuminarVersionInRefFolderCreationTask::secondaryDatabaseTasks(ConversionCoordinator& coordinator) {
    return migrationFollowUp(coordinator, master, version);
}

TaskResultPtr LuminarRefFolderSystemCreationTask::runTask(Database& db, LuminarTaskContext&, TaskFilings&,
                                                          ConversionCoordinator&) {
    if (!entityGenerator)
        return TaskResult::failure(description(), "Internal error [missing EntityGenerator]", std::nullopt);
    // Refused rows are tolerated inside this call, so the task reports success even when some
    // links were left out.
    luminar_rows::getAndInsertRefFolderSystem(db, *entityGenerator);
    return TaskResult::defaultSuccess();
}

} // namespace quor
