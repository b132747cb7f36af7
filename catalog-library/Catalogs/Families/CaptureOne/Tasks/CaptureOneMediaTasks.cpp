#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneMediaTasks.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/TaskSubjects.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneTaskContext.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneNumberText.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneCollectionRows.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneImageRows.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneVariantRows.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Catalogs/Model/CatalogHelper.h"
#include "catalog-library/Metadata/MetaContainer.h"
#include "platform/Volumes/VolumeProvider.h"

namespace quor {

namespace {

// The folder's rows, the image and the membership; the image entity, or none when a step failed.
// `membershipWritten` says whether the membership is in (a master goes on without it, a video not).
std::optional<GenericEntity> writeImage(Database& db, CaptureOneTaskContext& context,
                                        ConversionCoordinator& coordinator, TaskFilings& filings,
                                        const CatalogObject& object, const std::string& folderPath,
                                        const std::optional<std::string>& fileName,
                                        const ImportSessionDefinition* session, const VolumeProvider& volumes,
                                        bool& membershipWritten) {
    auto& generator = *context.entityGenerator;
    const auto [location, collection] = capture_one_rows::getAndInsertPathLocation(
        db, folderPath, generator, filings, volumes, context.catalogRootPath);
    if (!location || !collection)
        return std::nullopt;
    const auto image = capture_one_rows::getAndInsertImage(db, object, coordinator, context, *location,
                                                           generator, session, filings, fileName);
    if (!image)
        return std::nullopt;
    membershipWritten =
        capture_one_rows::appendMasterToCatalogObject(collection->uuid, image, object.uuid(), collection,
                                                      generator, context.targetLibraryVersion, db, filings);
    if (!membershipWritten)
        QUOR_CATALOG_LOG(LogLevel::error, capture_one_task::kRunOperation,
                         "Failed to add the master {} to the folder collection {}", object.uuid(),
                         collection->data);
    return image;
}

std::string describedEntity(std::string_view task, const std::string& uuid,
                            const std::optional<std::string>& text) {
    return std::string(task) + " for entity " + uuid + ", " + capture_one_text::optionalText(text);
}

std::optional<std::string> captionOf(const CatalogObject& object) {
    const auto container = makeMetaContainer(object, false);
    return container ? container->description : std::nullopt;
}

} // namespace

CaptureOneVariantTask::CaptureOneVariantTask(std::shared_ptr<const MasterDefinition> master,
                                             std::shared_ptr<const VersionDefinition> version,
                                             AdjustmentConversionQuality conversionQuality,
                                             bool useIPTCStatusForVersionName, bool isPreview)
    : master(std::move(master)), version(std::move(version)), conversionQuality(conversionQuality),
      useIPTCStatusForVersionName(useIPTCStatusForVersionName), isPreview(isPreview) {}

std::string CaptureOneVariantTask::debugDescription() const {
    return describedEntity("CaptureOneMasterCreationTask", master->uuid(), captionOf(*master));
}

std::optional<TaskSubject> CaptureOneVariantTask::subject(const SourceCatalog&) const {
    return task_subjects::photo(version.get(), master.get());
}

bool CaptureOneVariantTask::writeVariant(Database& db, CaptureOneTaskContext& context, TaskFilings& filings,
                                         ConversionCoordinator& coordinator) const {
    return capture_one_rows::getAndInsertVariant(db, context, coordinator, *version, *master,
                                                 conversionQuality, *context.entityGenerator, filings,
                                                 useIPTCStatusForVersionName, isPreview)
        .has_value();
}

CaptureOneMasterCreationTask::CaptureOneMasterCreationTask(
    std::shared_ptr<const MasterDefinition> master, std::shared_ptr<const VersionDefinition> version,
    AdjustmentConversionQuality conversionQuality,
    std::shared_ptr<const ImportSessionDefinition> importSession, std::string fullFolderPath,
    bool useIPTCStatusForVersionName, bool isPreview, std::optional<std::string> fileName)
    : CaptureOneVariantTask(std::move(master), std::move(version), conversionQuality,
                            useIPTCStatusForVersionName, isPreview),
      importSession(std::move(importSession)), fullFolderPath(std::move(fullFolderPath)),
      fileName(std::move(fileName)), volumes(&VolumeProvider::system()) {}

TaskResultPtr CaptureOneMasterCreationTask::runTask(Database& db, CaptureOneTaskContext& context,
                                                    TaskFilings& filings,
                                                    ConversionCoordinator& coordinator) {
    bool membership = false;
    if (!writeImage(db, context, coordinator, filings, *master, fullFolderPath, fileName, importSession.get(),
                    *volumes, membership) ||
        !writeVariant(db, context, filings, coordinator))
        return capture_one_task::rolledBack(description());
    return isPreview ? BasicTaskResult::make(true, 0, 0, 1) : BasicTaskResult::make(true, 1, 1, 0);
}

TaskResultPtr CaptureOneVersionCreationTask::runTask(Database& db, CaptureOneTaskContext& context,
                                                     TaskFilings& filings,
                                                     ConversionCoordinator& coordinator) {
    if (!writeVariant(db, context, filings, coordinator))
        return capture_one_task::rolledBack(description());
    return BasicTaskResult::make(true, 0, 1, 0);
}

CaptureOneVideoCreationTask::CaptureOneVideoCreationTask(
    std::shared_ptr<const VideoMasterDefinition> video,
    std::shared_ptr<const VideoVersionDefinition> masterVideoVersion,
    std::shared_ptr<const ImportSessionDefinition> importSession, std::string fullFolderPath,
    bool useIPTCStatusForVersionName, std::optional<std::string> fileName)
    : video(std::move(video)), masterVideoVersion(std::move(masterVideoVersion)),
      importSession(std::move(importSession)), fullFolderPath(std::move(fullFolderPath)),
      useIPTCStatusForVersionName(useIPTCStatusForVersionName), fileName(std::move(fileName)),
      volumes(&VolumeProvider::system()) {}

std::string CaptureOneVideoCreationTask::debugDescription() const {
    return describedEntity("CaptureOneVideoCreationTask", video->uuid(), video->fileName());
}

std::optional<TaskSubject> CaptureOneVideoCreationTask::subject(const SourceCatalog&) const {
    return task_subjects::video(*video);
}

TaskResultPtr CaptureOneVideoCreationTask::runTask(Database& db, CaptureOneTaskContext& context,
                                                   TaskFilings& filings, ConversionCoordinator& coordinator) {
    bool membership = false;
    if (!writeImage(db, context, coordinator, filings, *video, fullFolderPath, fileName, importSession.get(),
                    *volumes, membership))
        return capture_one_task::rolledBack(description());
    // The variant is written even after a failed membership, and then rolled back with it.
    const auto variant = capture_one_rows::getAndInsertVariantFor(
        *video, masterVideoVersion.get(), db, context, coordinator, *context.entityGenerator, filings);
    if (!variant || !membership)
        return capture_one_task::rolledBack(description());
    return BasicTaskResult::videos(true, 1, 1);
}

} // namespace quor
