/*
 * Writes an independent master image for a version's preview, taking data from two sides. File
 * size, aspect ratio and capture time come from the preview's master; name, flag, label, rating
 * and metadata come from the source version. The image id is given in advance, not generated, and
 * all dependent rows use it. Two uuids are in play: the original one finds stored metadata, the
 * new one identifies the image written here.
 */
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRVirtualCopyPreviewCreationTask.h"

#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LRVersionRows.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Metadata/MetaContainer.h"
#include "database/Database.h"

#include <utility>

namespace quor {

namespace rows = lr_version_rows;

std::string LRVirtualCopyPreviewCreationTask::description() const {
    return "LRVirtualCopyPreviewCreationTask";
}

std::string LRVirtualCopyPreviewCreationTask::debugDescription() const {
    return "LRVirtualCopyPreviewCreationTask - master:" +
           (masterDefinition ? masterDefinition->uuid() : std::string()) +
           " - master_id_local:" + std::to_string(master_id_local);
}

// Both definitions are dereferenced, so the task must be built with a master and a version.
TaskResultPtr LRVirtualCopyPreviewCreationTask::runTask(Database& db, LRTaskContext& context,
                                                        TaskFilings& filings,
                                                        ConversionCoordinator& coordinator) {
    auto& generator = context.entityGenerator();
    // The export registered the image for the preview's master: its import link finds it there.
    if (masterDefinition)
        lr_filings::ownsRowId(filings, coordinator, masterDefinition->uuid(), master_id_local);
    const auto& master = *masterDefinition;
    const auto& version = *versionDefinition;

    // Passing false asks for no develop settings entity, and nothing below reads one.
    const auto entities = rows::makeVersionEntities(generator, false);
    // Stored metadata is kept under the original version's uuid, so looking it up by
    // newVersionUuid would miss it.
    const auto container = rows::metadataContainer(coordinator, originalVersionUuid, version);

    rows::ImageRow row;
    // masterImage is left unset, so the row does not point at the source photo's image as a
    // virtual copy would.
    row.id_local = master_id_local;
    row.id_global = rows::imageGlobalId(newVersionUuid);
    row.rootFile = masterForPreviewFile.value_or(-1);
    // A preview made into a master is no photo of the source's: its own date, by the rule.
    const WrittenTime& taken = coordinator.written().of(master).time();
    row.captureTime = rows::captureTimeText(taken);
    row.fileFormat = "JPG";
    row.propertiesCache = entities.imageProperties.id_local;
    row.aspectRatioCache = master.catalogAspectRatio().value_or(-1);
    row.fileWidth = master.fileWidth();
    row.fileHeight = master.fileHeight();
    row.copyName = version.versionName();
    row.rating = container ? container->rating : std::nullopt;
    row.pick = rows::flagStatus(version);
    row.colorLabel = rows::colorTag(version);
    // The preview stands for the source's version: it carries that version's last edit.
    std::optional<Date> lastEdit = version.lastEditedDate();
    // The given version's date comes first. The source catalog is asked for the original version
    // only when that is missing, and if neither has a date, setTouch receives an empty one along
    // with the conversion date.
    if (!lastEdit)
        if (const auto original = coordinator.source().version(originalVersionUuid))
            lastEdit = original->lastEditedDate();
    rows::setTouch(row, lastEdit, context.conversionDate());
    rows::insertImageRow(db, filings, row);

    // The orientation is the fixed code "AB": this task reads no rotation or flip, unlike the one
    // for ordinary versions.
    if (coordinator.source().readerQueries().hasDetectedFaces(version))
        rows::insertFaceProcessRow(db, filings, generator, master_id_local, "AB");

    rows::SatelliteRows satellites;
    satellites.image = master_id_local;
    satellites.isRawFile = version.hasRawMaster();
    satellites.xmp = rows::xmpBlob(rows::storedXMP(coordinator, originalVersionUuid));
    satellites.otherSearchIndex = rows::otherSearchIndexText(coordinator.source().typeName());
    if (container) {
        satellites.caption = container->description;
        satellites.copyright = container->rights;
    }
    satellites.isDNG = rows::imageType(master.fileFormat()) == ImageType::DNG;
    rows::insertSatelliteRows(db, filings, generator, entities, std::move(satellites));
    // Takes the same written time that gave the image row its captureTime, so the two agree.
    rows::insertHarvestedRows(db, filings, generator, coordinator, master_id_local, container.get(),
                              taken.wallClock);

    filings.registerRowId(coordinator, newVersionUuid, master_id_local);
    // The release is unconditional, so the task that writes the original version must run earlier,
    // with releasesStoredMetadata false, to leave the container and XMP text for this one.
    rows::releaseStoredMetadata(coordinator, originalVersionUuid);
    return BasicTaskResult::make(true, 0, 0, 1);
}

} // namespace quor
