#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosInternalResAndBookmarkTask.h"

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/TaskSubjects.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosFilePair.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosTaskContext.h"
#include "catalog-library/Catalogs/Families/Photos/NewApplePhotosEntities.h"
#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosMasterAndVersionTask.h"
#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosTaskSupport.h"
#include "catalog-library/Catalogs/Model/Adjustments/ImageAdjustmentStack.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Catalogs/Model/CatalogEntityDefaults.h"
#include "catalog-library/Catalogs/Model/CatalogVolume.h"
#include "core/Localization/Localized.h"
#include "database/Database.h"
#include "platform/PathMapping/PathMapping.h"

#include <cmath>
#include <filesystem>
#include <system_error>
#include <tuple>
#include <utility>

namespace quor {
namespace {

namespace ap = new_apple_photos;
namespace fs = std::filesystem;
using namespace new_apple_photos_task;
using Data = NewApplePhotosInternalResAndBookmarkTask::TypeAssociatedData;

const std::map<std::string, Data>& typeTable() {
    static const std::map<std::string, Data> table{
        {"mp4", {3, 24, 1, {0x03, 0x10, 0x00, 0x00, 0x00, 0x0c}}},
        {"rw2", {2, 14, 0, {0x03, 0x00, 0x00, 0x00, 0x00, 0x07}}},
        {"heic", {1, 3, 0, {0x03, 0x00, 0x00, 0x00, 0x80, 0x01}}},
        {"jpeg", {1, 1, 0, {0x03, 0x00, 0x00, 0x00, 0x80, 0x00}}},
        {"jpg", {1, 1, 0, {0x03, 0x00, 0x00, 0x00, 0x80, 0x00}}},
        {"png", {1, 3, 0, {0x03, 0x00, 0x00, 0x00, 0x00, 0x06}}},
        {"arw", {2, 10, 0, {0x03, 0x00, 0x00, 0x00, 0x00, 0x05}}},
        {"dng", {2, 9, 0, {0x03, 0x00, 0x00, 0x00, 0x80, 0x04}}},
        {"cr2", {2, 11, 0, {0x03, 0x00, 0x00, 0x00, 0x80, 0x05}}},
        {"raf", {2, 21, 0, {0x03, 0x00, 0x00, 0x00, 0x80, 0x0a}}},
        {"nef", {2, 17, 0, {0x03, 0x00, 0x00, 0x00, 0x80, 0x08}}},
        {"pef", {2, 16, 0, {0x03, 0x00, 0x00, 0x00, 0x00, 0x08}}},
    };
    return table;
}

// The short type code newer libraries keep on a resource, for the types whose code a real library
// shows; nothing for the others (left NULL, as an unknown code could name another type).
std::optional<std::string> compactTypeCode(const std::string& identifier) {
    if (identifier == "public.jpeg")
        return "1";
    if (identifier == "public.heic")
        return "3";
    if (identifier == "public.tiff")
        return "8";
    if (identifier == "com.adobe.raw-image")
        return "9";
    if (identifier == "com.canon.cr2-raw-image")
        return "11";
    return std::nullopt;
}

// One derivative kind of the library.
struct Recipe {
    std::int64_t id;
    std::int64_t version;
    std::int64_t subtype;
    std::optional<Bytes> keyData;
    bool previewSize;
};

const Recipe kPreview{65747, 3, 0, Bytes{0x03, 0x0c, 0x22, 0x0d, 0x90, 0x00}, true};
const Recipe kThumbnail{65739, 0, 1, std::nullopt, false};
const Recipe kVideoPoster{65741, 0, 4, Bytes{0x03, 0x00, 0xc2, 0x0c, 0x90, 0x00}, true};
const Recipe kRender{65938, 2, 1, Bytes{0x03, 0x08, 0x22, 0x19, 0x80, 0x00}, true};

// The resource and bookmark rows are found by no later task: their keys are counted out of the
// generator without filing an entity (nor drawing a UUID) for each, which a library of 100,000
// photos paid four times per photo in memory and time. A failed task's keys stay used, as filed
// ones do once taken back.
const std::string& resourceCategory() {
    static const std::string category = "ZINTERNALRESOURCE";
    return category;
}

const std::string& bookmarkCategory() {
    static const std::string category = "ZFILESYSTEMBOOKMARK";
    return category;
}

// The bookmark row of a resource. The path is relative to the volume when the file lies on one: the
// mount point is this machine's, and Photos resolves the path on the volume it finds.
template <class Id, class Resource>
void insertBookmark(Database& db, const NewApplePhotosTaskContext& context, const Id& id,
                    const Resource& resource, std::string pathRelativeToVolume) {
    ap::ZFILESYSTEMBOOKMARK row;
    row.Z_PK = id;
    row.Z_ENT = entityNumber(context, "FileSystemBookmark");
    row.Z_OPT = 1;
    row.ZRESOURCE = resource;
    row.ZPATHRELATIVETOVOLUME = std::move(pathRelativeToVolume);
    new_apple_photos_task::insertRecord(db, row);
}

// The asset row of a file that moved from where the export planned it: outside the library (its
// folder's full path, saved as a reference) or in its store (its one-character folder).
void pointAssetAt(Database& db, const GenericEntity& asset, const std::string& path, bool outside) {
    const fs::path file(path);
    const std::string name = file.filename().string();
    db.execute(
        "UPDATE ZASSET SET ZDIRECTORY = ?, ZFILENAME = ?, ZSAVEDASSETTYPE = ? WHERE Z_PK = ?",
        {DatabaseValue(outside ? file.parent_path().string() : new_apple_photos_asset::firstCharacter(name)),
         DatabaseValue(name), DatabaseValue(std::int64_t{outside ? 10 : 3}), DatabaseValue(asset.id_local)});
}

} // namespace

NewApplePhotosInternalResAndBookmarkTask::NewApplePhotosInternalResAndBookmarkTask(
    std::shared_ptr<const CatalogObject> catalogObject, bool shouldCreateBookMark,
    const VolumeProvider& provider)
    : catalogObject(std::move(catalogObject)), shouldCreateBookMark(shouldCreateBookMark),
      typeAssociatedData(typeTable()), _provider(&provider) {}

std::string NewApplePhotosInternalResAndBookmarkTask::debugDescription() const {
    return "NewApplePhotosBookmarkCreationTask for entity " +
           (catalogObject ? catalogObject->uuid() : "nil") + " ";
}

TaskResultPtr NewApplePhotosInternalResAndBookmarkTask::runTask(Database& db,
                                                                NewApplePhotosTaskContext& context,
                                                                TaskFilings& filings,
                                                                ConversionCoordinator& coordinator) {
    NewApplePhotosEntityFiler filer(context, filings);
    const auto inputs = gatherInputs(coordinator, filer.generator);
    if (!inputs || !CreateBookMarkAndIntResEntities(*inputs, filer, db))
        return new_apple_photos_task::nothingWritten(description());
    return TaskResult::defaultSuccess();
}

std::optional<NewApplePhotosInternalResAndBookmarkTask::Inputs>
NewApplePhotosInternalResAndBookmarkTask::gatherInputs(ConversionCoordinator& coordinator,
                                                       const GenericEntityGenerator& generator) const {
    Inputs inputs;
    inputs.bookmark = shouldCreateBookMark;
    // Where the export planned the asset's file, and what its copy made of it.
    const PhotoCopy* copied = copyOf && photo ? photo->copy(*copyOf) : nullptr;
    if (copied && !copied->made())
        copied = nullptr;
    const bool planned = copyOf && photo;
    // The file the asset names: the copy, or, where it was planned and not made, the source's file
    // as a reference (its place outside the library). Nothing when nothing was planned.
    const auto place = [&](const std::string& uuid,
                           const std::optional<std::string>& source) -> std::optional<std::string> {
        const auto destination = generator.entity(uuid, "destinations");
        if (!destination)
            return std::nullopt;
        if (!planned)
            return destination->data;
        if (copied) {
            const std::string made = copied->place->path().string();
            inputs.moved = made != destination->data;
            return made;
        }
        if (!source)
            return std::nullopt;
        inputs.moved = inputs.keptAtSource = true;
        inputs.bookmark = true;
        return *source;
    };
    bool gathered = false;
    if (const auto* version = dynamic_cast<const VersionDefinition*>(catalogObject.get())) {
        const auto masterUuid = version->masterUuid();
        if (const auto master = masterUuid ? coordinator.source().master(*masterUuid) : nullptr) {
            // A RAW+JPEG pair kept as one asset: its JPEG is the master file, its raw file beside it.
            const auto pair = photo ? NewApplePhotosFilePair::of(*photo) : std::nullopt;
            const auto path = pair ? std::optional(pair->jpeg.path) : master->masterPath();
            const auto destination = place(version->uuid(), path);
            if (!destination)
                return std::nullopt;
            // A file kept where it lies may be on a disk that is not connected: it is written from
            // what the source records. A file the library holds must be there.
            const auto size = fileSizeOnDisk(copied ? destination : path);
            const bool missingReference = !size && inputs.bookmark && path && *destination == *path;
            if (!size && !missingReference)
                return std::nullopt;
            inputs.uuid = version->uuid();
            inputs.masterDestinationPath = *destination;
            inputs.fileSize = size;
            inputs.fileIsMissing = missingReference;
            inputs.fileWidth = wholeNumber(master->fileWidth());
            inputs.fileHeight = wholeNumber(master->fileHeight());
            inputs.isRawPhoto = !pair && master->isTrulyRaw();
            if (pair) {
                Inputs::PairedRaw raw;
                // With its JPEG's copy, under the stem it took; else where it lies.
                const bool withTheCopy = copied && copied->paired;
                raw.destinationPath = withTheCopy ? copied->paired->path().string() : pair->raw.path;
                raw.fileSize =
                    fileSizeOnDisk(withTheCopy ? raw.destinationPath
                                               : PathMapping(*_provider).resolve(pair->raw.path).string());
                // Each file of the pair has its own size: the master's are those of the file the
                // photo shows, the other file's are read from it (the master's stand in when it
                // cannot be read).
                const auto sizeOf = [&](const std::string& file) {
                    const auto [width, height] = imageFileSize(file, *_provider);
                    return std::pair{width ? wholeNumber(width) : inputs.fileWidth,
                                     height ? wholeNumber(height) : inputs.fileHeight};
                };
                raw.fileWidth = inputs.fileWidth;
                raw.fileHeight = inputs.fileHeight;
                if (pair->showsRaw)
                    std::tie(inputs.fileWidth, inputs.fileHeight) = sizeOf(pair->jpeg.path);
                else
                    std::tie(raw.fileWidth, raw.fileHeight) = sizeOf(pair->raw.path);
                // Outside the library: kept where it lies, or copied beside it.
                raw.bookmark = inputs.bookmark || !withTheCopy;
                inputs.pairedRaw = std::move(raw);
            }
            inputs.orientation = master->exifOrientation();
            inputs.previewWidth = wholeNumber(version->pixelWidth());
            inputs.previewHeight = wholeNumber(version->pixelHeight());
            inputs.adjustment = version->adjustments();
            gathered = true;
        }
    }
    if (!gathered) {
        const auto* video = dynamic_cast<const VideoMasterDefinition*>(catalogObject.get());
        if (!video)
            return std::nullopt;
        const auto destination = place(video->uuid(), video->videoPath());
        if (!destination)
            return std::nullopt;
        // A video kept where it lies whose file is not here is written as a master is: its resource
        // not available, with no length.
        const auto onDisk = fileSizeOnDisk(copied ? destination : video->videoPath());
        const bool missingReference =
            !onDisk && inputs.bookmark && video->videoPath() && *destination == *video->videoPath();
        const auto size = missingReference ? std::nullopt : video->fileSize() ? video->fileSize() : onDisk;
        if (!size && !missingReference)
            return std::nullopt;
        inputs.uuid = video->uuid();
        inputs.masterDestinationPath = *destination;
        inputs.fileSize = size;
        inputs.fileIsMissing = missingReference;
        inputs.fileWidth = wholeNumber(video->fileWidth());
        inputs.fileHeight = wholeNumber(video->fileHeight());
        const auto turn = video->rotation90();
        const bool sideways = turn == Rotation90::rotation90 || turn == Rotation90::rotation270;
        inputs.previewWidth = sideways ? inputs.fileHeight : inputs.fileWidth;
        inputs.previewHeight = sideways ? inputs.fileWidth : inputs.fileHeight;
        inputs.isVideo = true;
    }
    return inputs;
}

std::optional<GenericEntity> NewApplePhotosInternalResAndBookmarkTask::CreateBookMarkAndIntResEntities(
    const Inputs& inputs, NewApplePhotosEntityFiler& filer, Database& db) const {
    const auto& context = filer.context;
    const auto& path = inputs.masterDestinationPath;
    const auto asset = filer.generator.entity(inputs.uuid, "ZASSET");
    const auto extensionText = fs::path(path).extension().string();
    const auto extension = extensionText.empty() ? std::string() : extensionText.substr(1);

    std::optional<CatalogVolume> volume;
    std::optional<std::int64_t> volumeId;
    std::optional<std::int64_t> bookmarkId;
    if (inputs.bookmark) {
        volume = CatalogVolume::make(path, true, *_provider);
        if (volume) {
            if (const auto found = filer.generator.entity(volume->volumeUUID(), "ZFILESYSTEMVOLUME"))
                volumeId = found->id_local;
        }
        bookmarkId = filer.generator.nextLocalId(bookmarkCategory());
    }
    if (!asset)
        return std::nullopt;
    const std::int64_t masterResourceId = filer.generator.nextLocalId(resourceCategory());

    const auto entry = typeAssociatedData.find(extension);
    const Data* data = entry == typeAssociatedData.end() ? nullptr : &entry->second;
    auto resource = [&](std::int64_t key, std::int64_t recipe, std::int64_t version, std::int64_t subtype,
                        std::optional<Bytes> keyData, std::optional<std::int64_t> width,
                        std::optional<std::int64_t> height, std::int64_t orientation,
                        std::optional<std::int64_t> dataLength, const std::string& type,
                        std::optional<std::int64_t> typeId, std::optional<std::int64_t> bookmarkKey,
                        std::optional<std::int64_t> volumeKey) {
        ap::ZINTERNALRESOURCE row;
        row.Z_PK = key;
        row.Z_ENT = entityNumber(context, "InternalResource");
        row.Z_OPT = 1;
        row.ZDATALENGTH = recipe == kPreview.id ? std::optional<std::int64_t>(0) : dataLength;
        row.ZDATASTORESUBTYPE = subtype;
        row.ZFILEID = -1;
        // The master of a missing file is not available here; Photos shows it as missing.
        row.ZLOCALAVAILABILITY = recipe == 0 && inputs.fileIsMissing ? -1 : 1;
        row.ZORIENTATION = orientation;
        row.ZRECIPEID = recipe;
        row.ZRESOURCETYPE = recipe == 0 ? (data ? data->zRESOURCETYPE : (inputs.isVideo ? 1 : 0)) : 0;
        row.ZUNORIENTEDHEIGHT = height;
        row.ZUNORIENTEDWIDTH = width;
        row.ZVERSION = version;
        row.ZASSET = asset->id_local;
        row.ZFILESYSTEMBOOKMARK = bookmarkKey;
        row.ZFILESYSTEMVOLUME = volumeKey;
        row.ZUNIFORMTYPEIDENTIFIER = typeId;
        row.ZCOMPACTUTI = compactTypeCode(type);
        row.ZDATASTOREKEYDATA = std::move(keyData);
        new_apple_photos_task::insertTemplateColumns(db, context, row);
    };
    auto derivative = [&](const Recipe& recipe, std::optional<std::int64_t> jpegTypeId) {
        resource(filer.generator.nextLocalId(resourceCategory()), recipe.id, recipe.version, recipe.subtype,
                 recipe.keyData, recipe.previewSize ? inputs.previewWidth : inputs.fileWidth,
                 recipe.previewSize ? inputs.previewHeight : inputs.fileHeight, 1, inputs.fileSize,
                 "public.jpeg", jpegTypeId, std::nullopt, std::nullopt);
    };

    const auto masterType = new_apple_photos_asset::typeIdentifier(path);
    const auto masterTypeEntity = filer.generator.entity(masterType, "ZUNIFORMTYPEIDENTIFIER");
    std::optional<Bytes> keyData;
    // A referenced master's place is its bookmark; the key names a file in the library's store.
    if (!inputs.bookmark && data && !data->zDATASTOREKEYDATA.empty())
        keyData = data->zDATASTOREKEYDATA;
    resource(masterResourceId, 0, 0, 1, keyData, inputs.fileWidth, inputs.fileHeight, inputs.orientation,
             inputs.fileSize, masterType,
             masterTypeEntity ? std::optional(masterTypeEntity->id_local) : std::nullopt, bookmarkId,
             volumeId);
    if (inputs.pairedRaw)
        writePairedRaw(*inputs.pairedRaw, inputs, *asset, filer, db);

    const auto jpeg = NewApplePhotosMasterAndVersionTask::getAndInsertUniformTypeIdentifier(
        "public.jpeg", false, false, filer, db);
    const auto jpegId = jpeg ? std::optional(jpeg->id_local) : std::nullopt;
    derivative(kPreview, jpegId);
    derivative(kThumbnail, jpegId);
    if (inputs.isVideo)
        derivative(kVideoPoster, jpegId);
    if (inputs.adjustment && inputs.adjustment->hasAnyAdjustment())
        derivative(kRender, jpegId);

    if (inputs.moved)
        pointAssetAt(db, *asset, path, inputs.bookmark);
    if (inputs.bookmark) {
        insertBookmark(db, context, bookmarkId, masterResourceId,
                       volume ? volume->pathRelativeToVolume(*_provider) : path);
    }
    return asset;
}

void NewApplePhotosInternalResAndBookmarkTask::writePairedRaw(const Inputs::PairedRaw& raw,
                                                              const Inputs& inputs,
                                                              const GenericEntity& asset,
                                                              NewApplePhotosEntityFiler& filer,
                                                              Database& db) const {
    const auto& context = filer.context;
    const auto& path = raw.destinationPath;
    std::optional<CatalogVolume> volume;
    std::optional<std::int64_t> volumeId;
    std::optional<std::int64_t> bookmarkId;
    if (raw.bookmark) {
        volume = CatalogVolume::make(path, true, *_provider);
        if (volume)
            if (const auto found = filer.generator.entity(volume->volumeUUID(), "ZFILESYSTEMVOLUME"))
                volumeId = found->id_local;
        bookmarkId = filer.generator.nextLocalId(bookmarkCategory());
    }
    const std::int64_t key = filer.generator.nextLocalId(resourceCategory());
    const auto type = new_apple_photos_asset::typeIdentifier(path);
    const auto typeEntity = filer.generator.entity(type, "ZUNIFORMTYPEIDENTIFIER");

    // As a real library's raw half: the alternate original of the original version, a raw type,
    // beside the JPEG in its orientation.
    ap::ZINTERNALRESOURCE row;
    row.Z_PK = key;
    row.Z_ENT = entityNumber(context, "InternalResource");
    row.Z_OPT = 1;
    row.ZDATALENGTH = raw.fileSize;
    row.ZDATASTORESUBTYPE = 17;
    row.ZFILEID = -1;
    row.ZLOCALAVAILABILITY = raw.fileSize ? 1 : -1;
    row.ZORIENTATION = inputs.orientation;
    row.ZRECIPEID = 0;
    row.ZRESOURCETYPE = 4;
    row.ZSIDECARINDEX = 0;
    row.ZUTICONFORMANCEHINT = 2;
    row.ZUNORIENTEDHEIGHT = raw.fileHeight;
    row.ZUNORIENTEDWIDTH = raw.fileWidth;
    row.ZVERSION = 0;
    row.ZASSET = asset.id_local;
    row.ZFILESYSTEMBOOKMARK = bookmarkId;
    row.ZFILESYSTEMVOLUME = volumeId;
    row.ZUNIFORMTYPEIDENTIFIER = typeEntity ? std::optional(typeEntity->id_local) : std::nullopt;
    row.ZCOMPACTUTI = compactTypeCode(type);
    // The key of the one raw kind a real library shows in its store; none for the others, nor for
    // a file its bookmark places.
    if (!raw.bookmark && type == "com.canon.cr2-raw-image")
        row.ZDATASTOREKEYDATA = Bytes{0x03, 0x40, 0x00, 0x00, 0x80, 0x05};
    new_apple_photos_task::insertTemplateColumns(db, context, row);

    if (raw.bookmark) {
        insertBookmark(db, context, bookmarkId, key,
                       volume ? volume->pathRelativeToVolume(*_provider) : path);
    }
}

std::optional<TaskSubject> NewApplePhotosInternalResAndBookmarkTask::subject(const SourceCatalog&) const {
    return task_subjects::media(catalogObject.get());
}

} // namespace quor
