/*
 * Turns one source version into catalog rows, in an order set by what each step needs. It looks up
 * the master and version, settles the image id and orientation, inserts the image row, then adds
 * the face, develop, satellite and harvested rows that refer to that id. The isMasterVersion flag
 * decides whose id is used and whether the row points at another image. The filings object goes
 * into each insert helper, and the coordinator supplies the stored metadata and receives the
 * finished id at the end.
 */
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRVirtualCopyCreationTask.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreationState.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LRVersionRows.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomDevelopSettingsRows.h"
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomVersionDefinition.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Metadata/MetaContainer.h"
#include "core/Localization/Localized.h"
#include "database/Database.h"

#include <utility>

namespace quor {

namespace rows = lr_version_rows;

namespace {

constexpr LocalizedText kNoMaster{"LR.Creation.Error.CannotFindMaster",
                                  "Error thrown when the master for a given uuid cannot be found.Takes 1 %@ "
                                  "parameter for the master UUID."};
constexpr LocalizedText kNoVersion{"LR.Creation.Error.CannotFindVersion",
                                   "Error thrown when the version for a given uuid cannot be found.Takes 1 "
                                   "%@ parameter for the version UUID."};

} // namespace

std::string LRVirtualCopyCreationTask::description() const {
    return "LRVirtualCopyCreationTask";
}

std::string LRVirtualCopyCreationTask::debugDescription() const {
    return "LRVirtualCopyCreationTask - uuid:" + uuid + " - master:" + masterUuid +
           " - master_id_local:" + std::to_string(master_id_local);
}

// An exception from a look-up or an insert leaves the function before registerRowId and before the
// stored metadata is released. Keep those two steps after the last insert.
TaskResultPtr LRVirtualCopyCreationTask::runTask(Database& db, LRTaskContext& context, TaskFilings& filings,
                                                 ConversionCoordinator& coordinator) {
    auto& generator = context.entityGenerator();
    // The master's own version writes the image the export registered for the master.
    if (isMasterVersion)
        lr_filings::ownsRowId(filings, coordinator, masterUuid, master_id_local);

    // Both look-ups come before the first generated id and the first insert, so an unknown uuid
    // uses up no ids.
    const SourceCatalog& source = coordinator.source();
    const auto master = source.master(masterUuid);
    if (!master)
        throw CatalogCreatorError::cannotCreateVirtualCopy(rows::missingSourceObject(kNoMaster, masterUuid));
    const auto version = source.version(uuid);
    if (!version)
        throw CatalogCreatorError::cannotCreateVirtualCopy(rows::missingSourceObject(kNoVersion, uuid));

    // Passing true asks for a develop settings entity as well. It is dereferenced below without a
    // check, so this argument must stay true here; the preview task passes false and never touches
    // it.
    const auto entities = rows::makeVersionEntities(generator, true);
    // With master_id_local 500, the master's own version is written as image 500 with no
    // masterImage. A virtual copy takes the generator's next id, say 731, and gets masterImage
    // 500.
    const std::int64_t image = isMasterVersion ? master_id_local : generator.nextId();
    const auto stack = version->adjustments();

    // The version's own rotation wins, then the master's, and "AB" is used when neither gives a
    // code.
    std::string orientation = rows::orientationCode(version->rotation())
                                  .value_or(rows::orientationCode(master->rotation()).value_or("AB"));
    // A flip counts only when it is enabled, and it is applied to the code already settled from
    // the rotation, so it must come after it. The result goes into both the image row and the
    // face-process row, which keeps the two in agreement.
    if (stack) {
        if (const auto flip = stack->flipAdjustment(); flip && flip->isEnabled)
            orientation = rows::mirroredOrientation(orientation, flip->type);
    }

    // The container can be null; each use below tests for that or passes the pointer on as it is.
    const auto container = rows::metadataContainer(coordinator, uuid, *version);
    const auto format = rows::imageType(master->fileFormat());

    rows::ImageRow row;
    row.masterImage = isMasterVersion ? std::nullopt : std::optional<std::int64_t>(master_id_local);
    row.id_local = image;
    row.id_global = rows::imageGlobalId(uuid);
    // A master without a library file row is written with -1 as its rootFile.
    row.rootFile = masterFile.value_or(-1);
    // One computation supplies both date texts of the image row and the wall-clock time given to
    // the harvested rows, so they cannot drift apart.
    const auto dates = rows::captureDates(coordinator.written().of(*master), *version);
    row.captureTime = dates.captureText;
    row.writesOriginalCaptureTime = true;
    row.originalCaptureTime = dates.originalCaptureText;
    row.fileFormat = std::string(image_type::lightroomFileFormat(format));
    // The id was drawn in makeVersionEntities, and the same entities go to insertSatelliteRows
    // later. The image row can therefore name it in advance.
    row.propertiesCache = entities.imageProperties.id_local;
    row.aspectRatioCache = master->catalogAspectRatio().value_or(-1);
    row.fileWidth = master->fileWidth();
    row.fileHeight = master->fileHeight();
    row.orientation = orientation;
    row.colorMode = version->hasRawMaster() ? 32803 : 2;
    row.copyName = version->versionName();
    row.rating = container ? container->rating : std::nullopt;
    // Only a virtual copy names its develop settings here. For the master's version the field
    // keeps its default, although a develop settings row is inserted below in both cases.
    if (!isMasterVersion)
        row.developSettingsIDCache = entities.developSettings->id_local;
    row.pick = rows::flagStatus(*version);
    row.colorLabel = rows::colorTag(*version);
    rows::setTouch(row, version->lastEditedDate(), context.conversionDate());
    rows::insertImageRow(db, filings, row);

    if (source.readerQueries().hasDetectedFaces(*version))
        rows::insertFaceProcessRow(db, filings, generator, image, orientation);

    // Both branches below receive this same bundle, so default and converted settings are written
    // under the one develop id that a copy's image row already names.
    const lightroom_develop::DevelopSettingsRowVersion developVersion{
        uuid, image, entities.developSettings->id_local, master->fileWidth(), master->fileHeight()};
    // A version without an adjustment stack still gets a develop settings row, filled with
    // defaults.
    if (!stack) {
        lightroom_develop::insertDefaultDevelopSettings(db, filings, context, developVersion);
    } else {
        QUOR_CATALOG_LOG(LogLevel::debug, "run(db:with:coordinator:)", "Image Adjustments for version {}",
                         version->versionName().value_or("Untitled"));
        QUOR_CATALOG_LOG(LogLevel::debug, "run(db:with:coordinator:)", "-------------------");
        QUOR_CATALOG_LOG(LogLevel::debug, "run(db:with:coordinator:)", "{}", stack->description());
        QUOR_CATALOG_LOG(LogLevel::debug, "run(db:with:coordinator:)", "-------------------");
        lightroom_develop::DevelopSynthesisVersion synthesisVersion;
        synthesisVersion.masterIsRaw = version->hasRawMaster();
        // The pixel size is passed on only when the master knows it; otherwise the field keeps its
        // default value.
        if (const auto size = master->pixelSize())
            synthesisVersion.masterPixelSize = Size{size->first, size->second};
        const auto synthesis = lightroom_develop::synthesizeDevelopSettings(
            *stack, synthesisVersion, lightroom_develop::developSynthesisSettings(context));
        lightroom_develop::insertSynthesizedDevelopSettings(db, filings, context, developVersion, synthesis);
    }

    rows::SatelliteRows satellites;
    satellites.image = image;
    satellites.isRawFile = version->hasRawMaster();
    satellites.xmp = rows::xmpBlob(rows::storedXMP(coordinator, uuid));
    satellites.otherSearchIndex = rows::otherSearchIndexText(source.typeName());
    if (container) {
        satellites.caption = container->description;
        satellites.copyright = container->rights;
    }
    // Uses the format derived from the master's file, the same value that gave the image row its
    // fileFormat text.
    satellites.isDNG = format == ImageType::DNG;
    rows::insertSatelliteRows(db, filings, generator, entities, std::move(satellites));
    rows::insertHarvestedRows(db, filings, generator, coordinator, image, container.get(),
                              dates.captureTime.wallClock);

    // The keyword tasks find their image through this uuid. If they run before it is registered,
    // they log an error and link nothing.
    filings.registerRowId(coordinator, uuid, image);
    // Must follow the last use of the coordinator's container and XMP text for this uuid, which
    // are read above for the image, satellite and harvested rows.
    if (releasesStoredMetadata)
        rows::releaseStoredMetadata(coordinator, uuid);
    // The master's version reports 1, 1, 0 and a virtual copy 0, 1, 0; the preview task reports 0,
    // 0, 1.
    auto result = BasicTaskResult::make(true, isMasterVersion ? 1 : 0, 1, 0);
    // A catalog has no field for a favourite (neither a flag, a rating nor a keyword stands for it):
    // the report says it was not carried over.
    if (container && container->favorite.value_or(false)) {
        // The note is set on a new result built from the first one, which stays as it was made.
        auto noted = std::make_shared<TaskResult>(*result);
        noted->_note = std::make_shared<const TaskResult::Note>(TaskResult::Note{
            localized(
                "CatalogCreator.Message.LR.FavoriteNotCarried",
                "The report's row of a photo that is a favourite in the source: a Lightroom catalog has "
                "no field for it.",
                "Not carried over: the photo is a favourite, and a Lightroom catalog has no field for it"),
            CatalogObjectProxy::of(*master)});
        return noted;
    }
    return result;
}

} // namespace quor
