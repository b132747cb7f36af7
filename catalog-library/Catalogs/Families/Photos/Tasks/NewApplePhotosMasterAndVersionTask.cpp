/*
 * Turns one photo version or one video of the source catalog into an asset of a Photos library: a
 * ZASSET row, two attribute rows, an adjustment row for an edited photo, the row of its file type
 * and its keyword links. runTask collects the facts into one description, and
 * createAssetAndRelatedEntity writes the rows from it. The rows point at one another, so their
 * keys are taken from the filer before the first insert. Destinations, import sessions and
 * keywords are looked up by uuid in the generator and have to be filed before this task runs.
 */
#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosMasterAndVersionTask.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/TaskSubjects.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosFilePair.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosTaskContext.h"
#include "catalog-library/Catalogs/Families/Photos/NewApplePhotosEntities.h"
#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosTaskSupport.h"
#include "catalog-library/Catalogs/Model/Adjustments/ImageAdjustmentStack.h"
#include "catalog-library/Catalogs/Model/CaptureDates.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Metadata/MetaContainer.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/Graphemes.h"
#include "core/Utils/Extensions/TextOperations.h"
#include "core/Utils/UniformTypeIdentifiers.h"
#include "database/Database.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace quor {
namespace {

namespace ap = new_apple_photos;
namespace fs = std::filesystem;
using namespace new_apple_photos_task;

// The name given to failure results; it differs from the class name, so a search for the class
// will not find it in them.
constexpr std::string_view kTaskName = "NewApplePhotosMasterCreationTask";

// Photos counts dates in seconds from the start of 2001 in UTC. An absent date has to stay absent:
// a 0 in its place would read as 1 January 2001.
std::optional<double> seconds(const std::optional<Date>& date) {
    if (!date)
        return std::nullopt;
    return date->timeIntervalSinceReferenceDate();
}

// A version named like the neutral model's untitled versions has no name of its own.
std::optional<std::string> ownVersionName(std::optional<std::string> name) {
    if (!name)
        return name;
    // Resolved once, at the first call, and kept for the life of the process. The English literal
    // is compared as well, so a catalog named in English is recognized under another interface
    // language.
    static const std::string untitled =
        localized("Base.Untitled.versionName", "The name of the 'Untitled' version.", "Untitled");
    // The match is exact: "Untitled" is dropped, while "untitled" and "Untitled 2" are kept as
    // real titles. Returning nothing lets the title fall back to the one in the metadata.
    if (*name == "Untitled" || *name == untitled)
        return std::nullopt;
    return name;
}

// Prefers the recorded original name, then the current file name, then a text built from the uuid,
// so there is always a value to write. Presence decides, not content: an original name that is
// present but empty still wins over the file name.
std::string originalFileName(const std::optional<std::string>& original,
                             const std::optional<std::string>& file, const std::string& uuid) {
    if (original)
        return *original;
    if (file)
        return *file;
    return "Master(uuid:" + uuid;
}

// Accepts a null stack, which is what a video has here. The edited flag of the asset row and the
// adjustment row are both decided by this test, so they follow the same rule.
bool hasAnyAdjustment(const ImageAdjustmentStack* adjustments) {
    return adjustments != nullptr && adjustments->hasAnyAdjustment();
}

} // namespace

namespace new_apple_photos_asset {

// Goes by the path's extension alone and never opens the file. A path with no extension, a bare
// trailing dot or an extension the table does not know gives public.jpeg.
std::string typeIdentifier(const std::string& path) {
    const auto extension = fs::path(path).extension().string();
    // The extension comes with its leading dot, so a size of 1 is a lone dot with nothing to look
    // up; substr(1) passes "heic" for ".heic".
    if (extension.size() > 1) {
        if (const auto identifier = typeIdentifierForPathExtension(std::string_view(extension).substr(1)))
            return std::string(*identifier);
    }
    return "public.jpeg";
}

// Counts a character as a reader sees it, not as a byte: "Élan.jpg" gives the whole "É", where the
// first byte alone would be invalid UTF-8. The case is kept, and a name without a first character
// gives an empty string.
std::string firstCharacter(const std::string& name) {
    const auto end = offsetAfterCharacters(name, 1);
    return end ? name.substr(0, *end) : std::string();
}

// Formats the clock as EXIF does, with colons in the date too: 7 March 2021, 9:05:02 becomes
// "2021:03:07 09:05:02". No zone is part of the text.
std::optional<std::string> exifTimeStamp(Date wallClock) {
    const auto fields = capture_dates::wallClockOf(wallClock);
    // The EXIF form has four digits of year: a wall clock beyond them has no time stamp.
    if (!fields || fields->year < 0 || fields->year > 9999)
        return std::nullopt;
    return fmt::format("{:04d}:{:02d}:{:02d} {:02d}:{:02d}:{:02d}", fields->year, fields->month, fields->day,
                       fields->hour, fields->minute, fields->second);
}

// Builds the name from the offset: 19800 seconds gives "GMT+0530", -12600 gives "GMT-0330", and 0
// gives plain "GMT" without a sign or digits.
std::string zoneName(std::int32_t offsetSeconds) {
    if (offsetSeconds == 0)
        return "GMT";
    // Widened to 64 bits before abs, because the smallest 32-bit value has no positive counterpart
    // in 32 bits. The sign is put back from the original offset in the format call.
    const std::int64_t magnitude = std::abs(static_cast<std::int64_t>(offsetSeconds));
    std::string name = fmt::format("GMT{}{:02d}{:02d}", offsetSeconds < 0 ? '-' : '+', magnitude / 3600,
                                   magnitude / 60 % 60);
    // Seconds are added only when the offset is not a whole number of minutes, as with some local
    // mean times: 1172 gives "GMT+001932".
    if (magnitude % 60 != 0)
        name += fmt::format("{:02d}", magnitude % 60);
    return name;
}

// Absence is returned as such because the two callers store it differently: the asset row turns it
// into -180, the extended attributes leave the column NULL. Changing it here would change both.
std::optional<float> latitude(const MetaContainer* container) {
    if (container == nullptr || !container->exif)
        return std::nullopt;
    const auto value = container->exif->gps.signedLatitude();
    // The columns hold a float, which narrows the position to within a metre or two on the ground.
    return value ? std::optional<float>(static_cast<float>(*value)) : std::nullopt;
}

std::optional<float> longitude(const MetaContainer* container) {
    if (container == nullptr || !container->exif)
        return std::nullopt;
    const auto value = container->exif->gps.signedLongitude();
    return value ? std::optional<float>(static_cast<float>(*value)) : std::nullopt;
}

} // namespace new_apple_photos_asset

// MARK: Task

std::string NewApplePhotosMasterAndVersionTask::debugDescription() const {
    return "NewApplePhotosMasterCreationTask for entity " + (catalogObject ? catalogObject->uuid() : "nil") +
           " ";
}

TaskResultPtr NewApplePhotosMasterAndVersionTask::runTask(Database& db, NewApplePhotosTaskContext& context,
                                                          TaskFilings& filings,
                                                          ConversionCoordinator& coordinator) {
    NewApplePhotosEntityFiler filer(context, filings);
    auto& generator = filer.generator;
    // Every return through this happens before a row is inserted: the checks below come first, and
    // createAssetAndRelatedEntity returns nothing only while it is still obtaining its keys.
    const auto failed = [] { return new_apple_photos_task::nothingWritten(kTaskName); };
    if (const auto* version = dynamic_cast<const VersionDefinition*>(catalogObject.get())) {
        const auto masterUuid = version->masterUuid();
        const auto master = masterUuid ? coordinator.source().master(*masterUuid) : nullptr;
        if (!master)
            return failed();
        const auto masterPath = master->masterPath();
        if (!masterPath)
            return failed();
        // The destination is found under the version's uuid, not the master's, so two versions of
        // one master can have files of their own. Its data field is the path that the file name
        // and directory columns are cut from.
        const auto destination = generator.entity(version->uuid(), "destinations");
        if (!destination)
            return failed();

        // A RAW+JPEG pair kept as one asset is the asset of its JPEG; its raw file is a resource.
        const auto pair = photo ? NewApplePhotosFilePair::of(*photo) : std::nullopt;
        // For a pair everything taken from the path, above all the type identifier, has to
        // describe the JPEG. Either way there is a value here, since a missing master path has
        // already returned.
        const auto file = pair ? std::optional(pair->jpeg.path) : masterPath;

        NewApplePhotosAssetDescription asset;
        asset.uuid = version->uuid();
        // The size of the file the library gets: where this machine reads a file it copies.
        const auto read = pair ? pair->jpeg.copySource : photo ? photo->copySource() : std::nullopt;
        // With no copy source the size is read at the file's recorded path instead.
        asset.fileSize = fileSizeOnDisk(read ? read : file);
        asset.fileHeight = wholeNumber(master->fileHeight());
        asset.fileWidth = wholeNumber(master->fileWidth());
        // The version's size is the one shown, for example after a crop, and goes to ZWIDTH and
        // ZHEIGHT of the asset. The master's size above goes to the original size columns of the
        // additional attributes.
        asset.versionHeight = wholeNumber(version->pixelHeight());
        asset.versionWidth = wholeNumber(version->pixelWidth());
        asset.originalOrientation = master->exifOrientation();
        // Every asset of a master takes the master's date.
        asset.captureTime = writtenTimeOf(coordinator, *master);
        asset.masterPath = *file;
        asset.masterDestinationPath = destination->data;
        asset.originalFileName =
            pair ? pair->jpeg.name
                 : originalFileName(master->originalFileName(), master->fileName(), master->uuid());
        asset.versionName = ownVersionName(version->versionName());
        asset.duration = 0;
        // False for a pair even though its master may be raw: the type written is the JPEG's, and
        // a true value here would mark that type as a raw image in its ZUNIFORMTYPEIDENTIFIER row.
        asset.isRawImage = !pair && master->isTrulyRaw();
        // Left unset without a pair, so the field has three states: no pair, pair showing its JPEG
        // (false), pair showing its raw file (true).
        if (pair)
            asset.pairShowsRaw = pair->showsRaw;
        asset.metaContainer = makeMetaContainer(*version, true);
        asset.importSessionEntity =
            generator.entity(master->importSessionUuid().value_or(""), "ZGENERICALBUM");
        asset.modificationDate = version->lastEditedDate();
        asset.adjustments = version->adjustments();
        asset.keywords = coordinator.source().keywords(*version);
        if (!createAssetAndRelatedEntity(asset, filer, db))
            return failed();
        // The master is counted with its master version only. A master with three versions, one of
        // them the master version, adds 1 to the first count and 3 to the second.
        return TaskResult::make(true, version->isMasterVersion() ? 1 : 0, 1, 0);
    }
    if (const auto* video = dynamic_cast<const VideoMasterDefinition*>(catalogObject.get())) {
        const auto videoPath = video->videoPath();
        if (!videoPath)
            return failed();
        const auto destination = generator.entity(video->uuid(), "destinations");
        if (!destination)
            return failed();

        NewApplePhotosAssetDescription asset;
        asset.uuid = video->uuid();
        // The size recorded in the source wins, even if the file on disk has changed since. The
        // disk is asked only without one: first at the copy source, then at the video's own path.
        asset.fileSize = video->fileSize()              ? video->fileSize()
                         : photo && photo->copySource() ? fileSizeOnDisk(photo->copySource())
                                                        : fileSizeOnDisk(videoPath);
        asset.fileHeight = wholeNumber(video->fileHeight());
        asset.fileWidth = wholeNumber(video->fileWidth());
        // A video has one frame size; the model keeps no other.
        asset.versionHeight = asset.fileHeight;
        asset.versionWidth = asset.fileWidth;
        asset.captureTime = writtenTimeOf(coordinator, *video);
        asset.masterPath = *videoPath;
        asset.masterDestinationPath = destination->data;
        asset.originalFileName =
            originalFileName(video->originalFileName(), video->fileName(), video->uuid());
        // Taken as it is: the filter for untitled names applies to photo versions only.
        asset.versionName = video->name();
        asset.duration = video->duration();
        asset.isVideo = true;
        asset.metaContainer = makeMetaContainer(*video, true);
        asset.importSessionEntity =
            generator.entity(video->importSessionUuid().value_or(""), "ZGENERICALBUM");
        // A video is one asset here: it takes the keywords of its own version.
        asset.keywords = coordinator.source().videoKeywords(*video);
        if (!createAssetAndRelatedEntity(asset, filer, db))
            return failed();
        return TaskResult::videos(true, 1, 1);
    }
    // An object that is neither a photo version nor a video, or a null one, is no error: nothing
    // is written and the run goes on.
    return TaskResult::defaultSuccess();
}

// MARK: Asset row writer

std::optional<GenericEntity> NewApplePhotosMasterAndVersionTask::createAssetAndRelatedEntity(
    const NewApplePhotosAssetDescription& asset, NewApplePhotosEntityFiler& filer, Database& db) const {
    namespace asset_rules = new_apple_photos_asset;
    const auto& context = filer.context;
    // An asset entity already filed for this uuid is reused with its key, so rows that refer to it
    // stay valid; a new one is made only when none is found.
    auto assetEntity = filer.generator.entity(asset.uuid, "ZASSET");
    if (!assetEntity)
        assetEntity = filer.create(asset.uuid, "ZASSET");
    const auto attributes = filer.create(asset.uuid, "ZEXTENDEDATTRIBUTES");
    if (!assetEntity || !attributes)
        return std::nullopt;
    // This one key serves as the primary key of both the ZADDITIONALASSETATTRIBUTES and the
    // ZEXTENDEDATTRIBUTES row, and the asset row points to both with it. Giving either table keys
    // of its own means changing all these places together.
    const auto attributeKey = attributes->id_local;
    const auto assetKey = assetEntity->id_local;
    // Comes before the additional attributes because that row stores the adjustment's key. The
    // adjustment in turn names the attribute row, which is not inserted yet, by the key already
    // chosen.
    const auto adjustment = createUnmanagedAdjustment(asset.adjustments.get(), asset.uuid, attributeKey,
                                                      asset.modificationDate, filer, db);
    createAdditionalAssetAttributes(asset, attributeKey, assetKey,
                                    adjustment ? std::optional(adjustment->id_local) : std::nullopt, context,
                                    db);
    createExtendedAttributes(attributeKey, asset.metaContainer.get(), assetKey, context, db);
    const auto masterType = asset_rules::typeIdentifier(asset.masterPath);
    // The result is not needed: the asset row holds the identifier as text, so it is written even
    // when the library has no table of types.
    getAndInsertUniformTypeIdentifier(masterType, asset.isVideo, asset.isRawImage, filer, db);

    const bool edited = hasAnyAdjustment(asset.adjustments.get());
    const bool geometry = asset.adjustments && asset.adjustments->hasActiveGeometryAdjustments();
    const bool hasKeywords = asset.keywords && !asset.keywords->empty();
    // Cut from the destination, since the name in the library may differ from the source's; the
    // source's name goes to ZORIGINALFILENAME.
    const auto fileName = fs::path(asset.masterDestinationPath).filename().string();

    ap::ZASSET row;
    row.Z_PK = assetKey;
    row.Z_ENT = entityNumber(context, "Asset");
    row.Z_OPT = 5;
    row.ZCOMPLETE = 1;
    row.ZDEFERREDPROCESSINGNEEDED = 4;
    row.ZHASADJUSTMENTS = edited ? 1 : 0;
    row.ZHEIGHT = asset.versionHeight;
    row.ZKIND = asset.isVideo ? 1 : 0;
    // An edited or reshaped photo is shown from its render, which is upright.
    row.ZORIENTATION = edited || geometry ? 1 : asset.originalOrientation.value_or(1);
    row.ZPACKEDACCEPTABLECROPRECT = 0;
    // A RAW+JPEG pair is badged as a real library badges one: 2 when the photo shows the raw file,
    // else 4.
    const std::int64_t fileBadge = asset.pairShowsRaw ? (*asset.pairShowsRaw ? 2 : 4)
                                   : asset.isRawImage ? 6
                                                      : 0;
    // The file badges are even, so the lowest bit is free for keywords: a pair showing its raw
    // file gives 2, with keywords 3; a pair showing its JPEG gives 5 with keywords, a single raw
    // photo 7.
    row.ZPACKEDBADGEATTRIBUTES = fileBadge | (hasKeywords ? 1 : 0);
    row.ZPLAYBACKSTYLE = asset.isVideo ? 4 : 1;
    row.ZSAVEDASSETTYPE = embedMediaInLibrary ? 3 : 10;
    row.ZTHUMBNAILINDEX = 0;
    row.ZWIDTH = asset.versionWidth;
    row.ZADDITIONALATTRIBUTES = attributeKey;
    row.ZEXTENDEDATTRIBUTES = attributeKey;
    // An asset whose import session is not found keeps the column unset and belongs to no import.
    if (asset.importSessionEntity)
        row.ZIMPORTSESSION = asset.importSessionEntity->id_local;
    // The time of this run, not a date from the source; the capture date goes to ZDATECREATED.
    row.ZADDEDDATE = Date::now().timeIntervalSinceReferenceDate();
    row.ZADJUSTMENTTIMESTAMP = seconds(asset.modificationDate);
    row.ZCURATIONSCORE = 0.0f;
    row.ZDATECREATED = seconds(asset.captureTime.instant());
    row.ZDURATION = asset.duration;
    // The asset row keeps -180 for "no position", as Photos' own rows do.
    row.ZLATITUDE = asset_rules::latitude(asset.metaContainer.get()).value_or(-180.0f);
    row.ZLONGITUDE = asset_rules::longitude(asset.metaContainer.get()).value_or(-180.0f);
    row.ZOVERALLAESTHETICSCORE = 0.5f;
    // For a file in the library this is just the first character of its name, "C" for "C3F0.heic";
    // for one left outside it is the whole path of its folder.
    row.ZDIRECTORY = embedMediaInLibrary ? asset_rules::firstCharacter(fileName)
                                         : fs::path(asset.masterDestinationPath).parent_path().string();
    row.ZFILENAME = fileName;
    row.ZORIGINALCOLORSPACE = asset.colorSpaceName;
    // The master's own type, edited or not: Photos keeps the original's type on the asset.
    row.ZUNIFORMTYPEIDENTIFIER = masterType;
    row.ZUUID = assetEntity->uuid;
    insertTemplateColumns(db, context, row);
    QUOR_CATALOG_LOG(LogLevel::debug, "createAssetAndRelatedEntity", "Inserting asset #{} {} ", assetKey,
                     asset.masterPath);

    if (asset.keywords && !asset.keywords->empty()) {
        // Core Data names a many-to-many table and its columns after entity numbers, which differ
        // between versions of the model, so they are read from the context. With numbers 1 and 38
        // the table is Z_1KEYWORDS and the keyword column Z_38KEYWORDS. Only these numbers enter
        // the SQL text; the keys are bound.
        const auto sql =
            fmt::format("INSERT INTO Z_{0}KEYWORDS (Z_{0}ASSETATTRIBUTES, Z_{1}KEYWORDS)\nvalues (?, ?)",
                        entityNumber(context, "AdditionalAssetAttributes"), entityNumber(context, "Keyword"));
        for (const auto& keyword : *asset.keywords) {
            const auto found = filer.generator.entity(keyword.uuid(), "ZKEYWORD");
            // The link starts from the attribute row, not from the asset row. A keyword with no
            // filed entity is skipped, as there is no key to link to.
            if (found)
                db.execute(sql, {DatabaseValue(attributeKey), DatabaseValue(found->id_local)});
        }
    }
    return assetEntity;
}

// MARK: Attribute rows

std::optional<GenericEntity> NewApplePhotosMasterAndVersionTask::createUnmanagedAdjustment(
    const ImageAdjustmentStack* adjustments, const std::string& uuid, std::int64_t attributeKey,
    std::optional<Date> modificationDate, NewApplePhotosEntityFiler& filer, Database& db) {
    // An unedited photo gets no row, and the empty result leaves ZUNMANAGEDADJUSTMENT unset in its
    // additional attributes.
    if (!hasAnyAdjustment(adjustments))
        return std::nullopt;
    auto entity = filer.create(uuid, "ZUNMANAGEDADJUSTMENT");
    if (!entity)
        return std::nullopt;
    ap::ZUNMANAGEDADJUSTMENT row;
    row.Z_PK = entity->id_local;
    row.Z_ENT = entityNumber(filer.context, "UnmanagedAdjustment");
    row.Z_OPT = 2;
    row.ZADJUSTMENTBASEIMAGEFORMAT = 0;
    row.ZADJUSTMENTRENDERTYPES = 0;
    row.ZASSETATTRIBUTES = attributeKey;
    row.ZADJUSTMENTTIMESTAMP = seconds(modificationDate);
    row.ZADJUSTMENTFORMATIDENTIFIER = "com.apple.photo";
    row.ZADJUSTMENTFORMATVERSION = "1.5";
    row.ZEDITORLOCALIZEDNAME = "com.apple.Photos";
    row.ZUUID = entity->uuid;
    insertTemplateColumns(db, filer.context, row);
    return entity;
}

void NewApplePhotosMasterAndVersionTask::createAdditionalAssetAttributes(
    const NewApplePhotosAssetDescription& asset, std::int64_t attributeKey, std::int64_t assetKey,
    std::optional<std::int64_t> adjustmentKey, const NewApplePhotosTaskContext& context, Database& db) {
    // The zone the photo was taken in, where the source records one; else UTC, in which the instant
    // written is the photographer's wall clock, so that the library shows that clock on any Mac. The
    // EXIF time stamp is the wall clock itself.
    const WrittenTime& time = asset.captureTime;
    // A zone counts only together with a wall clock: with a clock and 7200 both offset columns
    // hold 7200 and the zone is "GMT+0200"; with a clock and no zone they hold 0 and "GMT".
    const std::int64_t offset = time.wallClock ? time.zoneOffset.value_or(0) : 0;
    ap::ZADDITIONALASSETATTRIBUTES row;
    row.Z_PK = attributeKey;
    row.Z_ENT = entityNumber(context, "AdditionalAssetAttributes");
    row.Z_OPT = 3;
    row.ZCLOUDKINDSUBTYPE = 0;
    row.ZCLOUDRECOVERYSTATE = 0;
    row.ZDEFERREDPROCESSINGCANDIDATEOPTIONS = 0;
    row.ZDESTINATIONASSETCOPYSTATE = 0;
    row.ZEMBEDDEDTHUMBNAILHEIGHT = 0;
    row.ZEMBEDDEDTHUMBNAILLENGTH = 0;
    row.ZEMBEDDEDTHUMBNAILOFFSET = 0;
    row.ZEMBEDDEDTHUMBNAILWIDTH = 0;
    row.ZINFERREDTIMEZONEOFFSET = offset;
    row.ZORIGINALFILESIZE = asset.fileSize;
    row.ZORIGINALHEIGHT = asset.fileHeight;
    // An unknown orientation is passed on as unknown here, whereas the asset row puts 1 in its
    // place.
    row.ZORIGINALORIENTATION = asset.originalOrientation;
    // 1: the photo shows the raw file of its RAW+JPEG pair.
    row.ZORIGINALRESOURCECHOICE = asset.pairShowsRaw.value_or(false) ? 1 : 0;
    row.ZORIGINALWIDTH = asset.fileWidth;
    row.ZPENDINGPLAYCOUNT = 0;
    row.ZPENDINGSHARECOUNT = 0;
    row.ZPLAYCOUNT = 0;
    row.ZPTPTRASHEDSTATE = 0;
    row.ZSHARECOUNT = 0;
    row.ZTIMEZONEOFFSET = offset;
    row.ZVARIATIONSUGGESTIONSTATES = 0;
    if (asset.isVideo) {
        row.ZVIDEOCPDISPLAYTIMESCALE = 0;
        row.ZVIDEOCPDISPLAYVALUE = 0;
        row.ZVIDEOCPDURATIONTIMESCALE = 0;
    }
    row.ZVIEWCOUNT = 0;
    row.ZASSET = assetKey;
    row.ZUNMANAGEDADJUSTMENT = adjustmentKey;
    row.ZGPSHORIZONTALACCURACY = -1.0;
    // Without a wall clock the time stamp and the zone name stay unset, and only the zero offsets
    // are written. With one, the stamp may still be absent when the year does not fit its form.
    if (time.wallClock) {
        row.ZEXIFTIMESTAMPSTRING = new_apple_photos_asset::exifTimeStamp(*time.wallClock);
        row.ZTIMEZONENAME = new_apple_photos_asset::zoneName(static_cast<std::int32_t>(offset));
    }
    row.ZCREATORBUNDLEID = "com.apple.Photos";
    row.ZIMPORTEDBYDISPLAYNAME = "Photos";
    row.ZORIGINALFILENAME = asset.originalFileName;
    // Drawn anew on each run and unrelated to ZUUID, so it cannot be used to find the asset again.
    row.ZPUBLICGLOBALUUID = randomUUIDString();
    row.ZTITLE = asset.versionName;
    // The metadata title steps in only when the version has no name of its own, which includes the
    // untitled names dropped in runTask.
    if (!row.ZTITLE && asset.metaContainer)
        row.ZTITLE = asset.metaContainer->title;
    insertTemplateColumns(db, context, row);
}

void NewApplePhotosMasterAndVersionTask::createExtendedAttributes(std::int64_t attributeKey,
                                                                  const MetaContainer* metaContainer,
                                                                  std::int64_t assetKey,
                                                                  const NewApplePhotosTaskContext& context,
                                                                  Database& db) {
    // Passes absence through, so that an exposure value the file does not record becomes NULL and
    // not 0.
    auto narrow = [](std::optional<double> value) {
        return value ? std::optional<float>(static_cast<float>(*value)) : std::nullopt;
    };
    ap::ZEXTENDEDATTRIBUTES row;
    row.Z_PK = attributeKey;
    row.Z_ENT = entityNumber(context, "ExtendedAttributes");
    row.Z_OPT = 1;
    row.ZASSET = assetKey;
    // Without EXIF data all camera columns stay unset, including ZFLASHFIRED: NULL says nothing is
    // known, 0 that the flash did not fire.
    if (metaContainer != nullptr && metaContainer->exif) {
        const auto& exif = *metaContainer->exif;
        row.ZFLASHFIRED = exif.flash.exifFired ? 1 : 0;
        row.ZISO = exif.exposure.ISO;
        if (exif.exposure.meteringMode)
            row.ZMETERINGMODE = static_cast<std::int64_t>(*exif.exposure.meteringMode);
        if (exif.exposure.whiteBalance)
            row.ZWHITEBALANCE = static_cast<std::int64_t>(*exif.exposure.whiteBalance);
        row.ZAPERTURE = narrow(exif.exposure.aperture);
        row.ZDURATION = narrow(exif.video.duration);
        row.ZEXPOSUREBIAS = narrow(exif.exposure.exposureBiasValue);
        row.ZFOCALLENGTH = narrow(exif.photo.focalLength);
        row.ZFPS = narrow(exif.video.fps);
        row.ZSHUTTERSPEED = narrow(exif.exposure.exposureTime);
        row.ZCAMERAMAKE = exif.photo.make;
        row.ZCAMERAMODEL = exif.photo.model;
        row.ZLENSMODEL = exif.photo.lens;
    }
    // No position is NULL here: our reader (and Photos) would take -180 as a place.
    row.ZLATITUDE = new_apple_photos_asset::latitude(metaContainer);
    row.ZLONGITUDE = new_apple_photos_asset::longitude(metaContainer);
    insertTemplateColumns(db, context, row);
}

std::optional<GenericEntity> NewApplePhotosMasterAndVersionTask::getAndInsertUniformTypeIdentifier(
    const std::string& identifier, bool isVideo, bool isRaw, NewApplePhotosEntityFiler& filer, Database& db) {
    // There is one row per identifier, shared by all assets of that type. The first asset to bring
    // a type decides the flags; later ones find the entity and write nothing.
    if (auto found = filer.generator.entity(identifier, "ZUNIFORMTYPEIDENTIFIER"))
        return found;
    // Checked before the entity is created, so that no key is filed for a row that cannot be
    // written.
    if (!filer.context.tableColumns(db, ap::ZUNIFORMTYPEIDENTIFIER::databaseTableName))
        return std::nullopt;
    auto entity = filer.create(identifier, "ZUNIFORMTYPEIDENTIFIER");
    if (!entity)
        return std::nullopt;
    ap::ZUNIFORMTYPEIDENTIFIER row;
    row.Z_PK = entity->id_local;
    // Unlike the other rows, this one has a fallback number for a context that knows none for the
    // entity.
    row.Z_ENT = filer.context.entityNumber("UniformTypeIdentifier").value_or(35);
    row.Z_OPT = 2;
    row.ZCONFORMSTOIMAGE = isVideo ? 0 : 1;
    row.ZCONFORMSTOMOVIE = isVideo ? 1 : 0;
    row.ZCONFORMSTORAWIMAGE = isRaw ? 1 : 0;
    row.ZIDENTIFIER = identifier;
    insertTemplateColumns(db, filer.context, row);
    return entity;
}

std::optional<TaskSubject> NewApplePhotosMasterAndVersionTask::subject(const SourceCatalog&) const {
    return task_subjects::media(catalogObject.get());
}

} // namespace quor
