#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRVideoVirtualCopyCreationTask.h"

#include "catalog-library/Catalogs/Conversion/CatalogCreationState.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Adjustments/LightroomDevelopDefaults.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LRVersionRows.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomDevelopSettingsRows.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Metadata/MetaContainer.h"
#include "core/Localization/Localized.h"
#include "database/Database.h"

#include <utility>

namespace quor {

namespace rows = lr_version_rows;

namespace {

constexpr LocalizedText kNoVideo{
    "LR.Creation.Error.CannotFindVideo",
    "Error thrown when the master video for a given uuid cannot be found.Takes 1 "
    "%@ parameter for the video UUID."};
constexpr LocalizedText kNoVideoVersion{"LR.Creation.Error.CannotFindVideoVersion",
                                        "Error thrown when the video version for a given uuid cannot be "
                                        "found.Takes 1 %@ parameter for the version UUID."};

} // namespace

std::string LRVideoVirtualCopyCreationTask::description() const {
    return "LRVideoVirtualCopyCreationTask";
}

std::string LRVideoVirtualCopyCreationTask::debugDescription() const {
    return "LRVideoVirtualCopyCreationTask - uuid:" + uuid;
}

TaskResultPtr LRVideoVirtualCopyCreationTask::runTask(Database& db, LRTaskContext& context,
                                                      TaskFilings& filings,
                                                      ConversionCoordinator& coordinator) {
    using namespace lightroom_develop;
    auto& generator = context.entityGenerator();
    // The video's own version writes the image the export registered for the video.
    if (isMasterVersion)
        lr_filings::ownsRowId(filings, coordinator, masterUuid, master_id_local);

    const SourceCatalog& source = coordinator.source();
    const auto master = source.video(masterUuid);
    if (!master)
        throw CatalogCreatorError::cannotCreateVideo(rows::missingSourceObject(kNoVideo, masterUuid));
    const auto version = source.videoVersion(uuid);
    if (!version)
        throw CatalogCreatorError::cannotCreateVideo(rows::missingSourceObject(kNoVideoVersion, uuid));

    const auto entities = rows::makeVersionEntities(generator, true);
    // Reserved beside the other identities of the version; no row uses it.
    generator.nextId();
    const std::int64_t image = isMasterVersion ? master_id_local : generator.nextId();
    const auto container = rows::metadataContainer(coordinator, uuid, *version);

    rows::ImageRow row;
    row.masterImage = isMasterVersion ? std::nullopt : std::optional<std::int64_t>(master_id_local);
    row.id_local = image;
    row.id_global = rows::imageGlobalId(uuid);
    row.rootFile = rootVideoFile.value_or(-1);
    const WrittenTime& taken = coordinator.written().of(*master).time();
    row.captureTime = rows::captureTimeText(taken);
    row.fileFormat = "VIDEO";
    row.propertiesCache = entities.imageProperties.id_local;
    row.aspectRatioCache = version->catalogAspectRatio().value_or(-1);
    row.fileWidth = master->fileWidth();
    row.fileHeight = master->fileHeight();
    row.orientation = rows::orientationCode(master->rotation()).value_or("AB");
    row.bitDepth = 0;
    row.colorMode = -1;
    row.colorChannels = 0;
    row.copyName = version->versionName();
    row.rating = container ? container->rating : std::nullopt;
    row.developSettingsIDCache = entities.developSettings->id_local;
    row.pick = rows::flagStatus(*version);
    row.colorLabel = rows::colorTag(*version);
    // Video versions carry no edit time of their own in the neutral model: they are touched at the
    // conversion.
    rows::setTouch(row, std::nullopt, context.conversionDate());
    rows::insertImageRow(db, filings, row);

    rows::insertFiled(db, filings, "AgVideoInfo", query_agVideoInfo,
                      {generator.nextId(), master->duration(), nullptr, std::int64_t{1}, std::int64_t{1},
                       image, zeroTime, std::int64_t{0}, zeroTime, zeroTime});

    std::optional<std::int64_t> beforeSettingsId;
    if (context.targetLibraryVersion != LRLibraryVersion::v10) {
        const auto before = generator.createUnfiledEntity();
        rows::insertFiled(db, filings, "Adobe_imageDevelopBeforeSettings", developBeforeSettingsInsertSQL,
                          {before.id_local, md5Hex(defaultBeforeSettingsText_11_3), std::int64_t{-1}, nullptr,
                           defaultBeforeSettingsText_11_3, entities.developSettings->id_local});
        beforeSettingsId = before.id_local;
    }
    rows::insertFiled(db, filings, "Adobe_imageDevelopSettings", developSettingsInsertSQL,
                      {entities.developSettings->id_local,
                       image,
                       std::int64_t{1},
                       beforeSettingsId,
                       master->fileHeight(),
                       master->fileWidth(),
                       developSettingsDigest,
                       master->fileHeight(),
                       master->fileWidth(),
                       std::int64_t{0},
                       nullptr,
                       std::int64_t{-1},
                       nullptr,
                       "11.0",
                       std::int64_t{0},
                       std::int64_t{0},
                       nullptr,
                       nullptr,
                       "",
                       std::int64_t{3},
                       "As Shot"});

    rows::SatelliteRows satellites;
    satellites.image = image;
    // A video's XMP is whatever was stored under its master; the writer computes none.
    satellites.xmp = rows::xmpBlob(rows::storedXMP(coordinator, masterUuid));
    satellites.otherSearchIndex = rows::otherSearchIndexText(source.typeName());
    if (container) {
        satellites.caption = container->description;
        satellites.copyright = container->rights;
    }
    rows::insertSatelliteRows(db, filings, generator, entities, std::move(satellites));
    rows::insertHarvestedRows(db, filings, generator, coordinator, image, container.get(), taken.wallClock);

    filings.registerRowId(coordinator, uuid, image);
    return BasicTaskResult::videos(true, isMasterVersion ? 1 : 0, 1);
}

} // namespace quor
