#pragma once

// The asset of one photo version or video master of the source: its ZASSET row with the rows beside
// it (additional and extended attributes, the edit record of an edited photo, the type row in the
// libraries that have that table) and its keyword links. Everything runs in the frame's savepoint; an
// asset whose rows fail leaves no row and no registration behind, so the next asset is written as if
// it had never been tried.
//
// Keys: the asset is "ZASSET" under the object's uuid; its attribute key, "ZEXTENDEDATTRIBUTES"
// under the same uuid, is the Z_PK of both attribute rows.

#include "catalog-library/Catalogs/Conversion/CoordinatorTask.h"
#include "catalog-library/Catalogs/Conversion/DatabaseTaskFrame.h"
#include "catalog-library/Catalogs/Conversion/WrittenPhotos.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosTaskContext.h"
#include "catalog-library/Catalogs/Model/CatalogKeyword.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"
#include "core/Base/Date.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quor {

class CatalogObject;
class Database;
class ImageAdjustmentStack;
class MetaContainer;
class NewApplePhotosEntityFiler;

// What the asset rows are made of, gathered from the neutral model.
struct NewApplePhotosAssetDescription {
    std::string uuid;
    std::optional<std::int64_t> fileSize;
    std::optional<std::int64_t> fileHeight;
    std::optional<std::int64_t> fileWidth;
    std::optional<std::int64_t> versionHeight;
    std::optional<std::int64_t> versionWidth;
    // The EXIF orientation of the master's rotation; absent for a video.
    std::optional<std::int64_t> originalOrientation;
    // When it was taken, as the run writes it: ZDATECREATED holds its instant, the attribute row its
    // zone (UTC where the source records none: the wall clock then shows as it is) and the EXIF time
    // stamp of its wall clock.
    WrittenTime captureTime;
    // The source file, and where the library finds it.
    std::string masterPath;
    std::string masterDestinationPath;
    std::string originalFileName;
    std::optional<std::string> versionName;
    std::optional<std::string> colorSpaceName;
    std::optional<double> duration;
    bool isVideo = false;
    bool isRawImage = false;
    // Of a RAW+JPEG pair (whose asset is its JPEG): whether the photo shows the raw file.
    std::optional<bool> pairShowsRaw;
    std::shared_ptr<const MetaContainer> metaContainer;
    std::optional<GenericEntity> importSessionEntity;
    std::optional<Date> modificationDate;
    std::shared_ptr<const ImageAdjustmentStack> adjustments;
    std::optional<std::vector<CatalogKeyword>> keywords;
};

class NewApplePhotosMasterAndVersionTask final : public TypedDatabaseTask<NewApplePhotosTaskContext> {
public:
    NewApplePhotosMasterAndVersionTask(std::shared_ptr<const CatalogObject> catalogObject,
                                       bool embedMediaInLibrary)
        : catalogObject(std::move(catalogObject)), embedMediaInLibrary(embedMediaInLibrary) {}

    const std::shared_ptr<const CatalogObject> catalogObject;
    // Copied into the library (ZDIRECTORY its one-character folder, ZSAVEDASSETTYPE 3) or referenced
    // where it lies (the folder's full path, 10).
    const bool embedMediaInLibrary;
    // The written facts of the photo or video, as the run decided them (its date, the pair it keeps as
    // one asset, its names); null for a task run on its own, which takes the object's own date and
    // writes no pair.
    const WrittenPhoto* photo = nullptr;

    std::string description() const override { return "NewApplePhotosMasterCreationTask"; }
    // The photo or video, by its version's or its file's name.
    std::optional<TaskSubject> subject(const SourceCatalog&) const override;
    std::string debugDescription() const override;

    // A version counts one version, and one master when it is its master's version; a video one video
    // master and one video version; any other object succeeds and writes nothing. An object whose
    // description cannot be gathered (no master, no path, no destination) writes nothing and fails
    // (new_apple_photos_task::nothingWritten); a row that cannot be written throws its error.
    TaskResultPtr runTask(Database& db, NewApplePhotosTaskContext& context, TaskFilings& filings,
                          ConversionCoordinator& coordinator) override;

    // The rows of one asset; nothing when the generator hands out no entity for it. Throws the
    // inserts' errors.
    std::optional<GenericEntity> createAssetAndRelatedEntity(const NewApplePhotosAssetDescription& asset,
                                                             NewApplePhotosEntityFiler& filer,
                                                             Database& db) const;

    // The attribute rows (each throws its insert's error).
    static std::optional<GenericEntity>
    createUnmanagedAdjustment(const ImageAdjustmentStack* adjustments, const std::string& uuid,
                              std::int64_t attributeKey, std::optional<Date> modificationDate,
                              NewApplePhotosEntityFiler& filer, Database& db);
    static void createAdditionalAssetAttributes(const NewApplePhotosAssetDescription& asset,
                                                std::int64_t attributeKey, std::int64_t assetKey,
                                                std::optional<std::int64_t> adjustmentKey,
                                                const NewApplePhotosTaskContext& context, Database& db);
    static void createExtendedAttributes(std::int64_t attributeKey, const MetaContainer* metaContainer,
                                         std::int64_t assetKey, const NewApplePhotosTaskContext& context,
                                         Database& db);
    // The type row of `identifier`, written once per conversion; nothing in a library without the
    // table (newer ones keep a type code on the resources instead).
    static std::optional<GenericEntity> getAndInsertUniformTypeIdentifier(const std::string& identifier,
                                                                          bool isVideo, bool isRaw,
                                                                          NewApplePhotosEntityFiler& filer,
                                                                          Database& db);
};

namespace new_apple_photos_asset {

// The type identifier of the file at `path` by its extension; "public.jpeg" when the extension says
// nothing.
std::string typeIdentifier(const std::string& path);
// The first user-perceived character of `name` (a composed character whole); empty for "".
std::string firstCharacter(const std::string& name);
// The EXIF time stamp of a wall clock, "yyyy:MM:dd HH:mm:ss" of its fields read in UTC; nothing for a
// year the form cannot hold.
std::optional<std::string> exifTimeStamp(Date wallClock);
// The name Photos gives a zone it knows only by its offset: "GMT" for UTC, else "GMT+0900",
// "GMT-0430" (and the seconds where an offset has some).
std::string zoneName(std::int32_t offsetSeconds);
// Latitude and longitude as the asset rows keep them; nothing without a position.
std::optional<float> latitude(const MetaContainer* container);
std::optional<float> longitude(const MetaContainer* container);

} // namespace new_apple_photos_asset

} // namespace quor
