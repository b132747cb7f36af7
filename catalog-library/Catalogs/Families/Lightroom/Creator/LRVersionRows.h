#pragma once

// The rows every converted version (photo, video, or photo made on a migrated preview) gets in a new
// Lightroom Classic catalog: its Adobe_images row and the satellite rows Lightroom expects beside it
// (additional metadata with the packed XMP, properties, colour profile, search index, IPTC, DNG facts)
// and, when its metadata has them, the harvested IPTC and EXIF rows. The three version tasks build
// the values and call these inserts; the develop and video rows between them are the tasks' own.
//
// Harvested rows refer to recurring texts (camera, lens, city, …) by the row id of an interned row.
// The first version that meets a text in a table makes its identity and queues the post task that
// writes the interned row; later versions only refer to it. Identities are filed under the table's
// name, so a city equal to a state gets a row in each table.

#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/WrittenPhotos.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/AdobeLREntityGenerator.h"
#include "catalog-library/Catalogs/Model/Adjustments/GeometryAdjustments.h"
#include "catalog-library/Catalogs/Model/CatalogCounts.h"
#include "catalog-library/Catalogs/Model/ImageType.h"
#include "catalog-library/Catalogs/Model/LocalizedText.h"
#include "catalog-library/Metadata/EXIF.h"
#include "core/Base/Bytes.h"
#include "core/Base/Date.h"
#include "database/Database.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quor {

class StatementArguments;
class TaskFilings;
class MasterDefinition;
class MetaContainer;
class CatalogObject;
class VersionDefinition;

namespace lr_version_rows {

// ----- Data-store keys of a version's metadata, written by the XMP pre-task, read by the version
// tasks. The container is stored also when none could be made (a null pointer).

using MetaValue = std::shared_ptr<const MetaContainer>;
CoordinatorDataKey<MetaValue> metaKey(const std::string& versionUuid);
CoordinatorDataKey<std::string> xmpKey(const std::string& versionUuid);

// The stored container of the version, else one made now from the entity; null when none can be made.
MetaValue metadataContainer(const ConversionCoordinator& coordinator, const std::string& versionUuid,
                            const CatalogObject& entity);
// The stored XMP text of the version, when there is one.
std::optional<std::string> storedXMP(const ConversionCoordinator& coordinator,
                                     const std::string& versionUuid);
// Drops the two entries once their last reader is done with them.
void releaseStoredMetadata(ConversionCoordinator& coordinator, const std::string& versionUuid);

// ----- Values worked out on the way

// The reason a version task gives when the source no longer knows the object `uuid` it writes:
// `text` takes the uuid for its one %@.
std::string missingSourceObject(const LocalizedText& text, const std::string& uuid);

// The version's uuid upper-cased when it is a canonical UUID (8-4-4-4-12 hexadecimal digits), else a
// fresh one: the column is a unique UUID and some sources use other identifiers.
std::string imageGlobalId(std::string_view uuid);

// Lightroom's orientation codes: 90 "BC", 180 "CD", 270 "DA", any other value "AB"; nothing without
// rotation.
std::optional<std::string> orientationCode(const std::optional<std::int64_t>& degrees);
// The code of the image seen through the flip; an unknown code is kept.
std::string mirroredOrientation(std::string_view code, FlipType flip);

// The kind of a master's file-format text ("JPEG", "DNG", …); Unknown for any other text.
ImageType imageType(std::string_view fileFormat);

// The text of an image row's capture time: the photographer's wall clock "yyyy-MM-dd'T'HH:mm:ss" (read
// in UTC, whatever this machine's zone), a day-only date as the day alone ("2020-06-01"), as Lightroom
// keeps them; nothing without a date.
std::optional<std::string> captureTimeText(const WrittenTime& time);

// The capture times of a version's image row (WrittenPhoto::timeOf: the version's own date, else its
// master's); and the master's own as the original capture time when the version's differs. A master
// the run did not decide (a task run on its own) is judged by the rule alone.
struct CaptureDates {
    WrittenTime captureTime;
    std::optional<std::string> captureText;
    std::optional<std::string> originalCaptureText;
};
CaptureDates captureDates(const WrittenPhoto& photo, const VersionDefinition& version);

// The Adobe_AdditionalMetadata blob of an XMP text: 4 big-endian length bytes, then the zlib stream.
// No text, or one too long for the length, gives the empty blob (the latter logged).
Bytes xmpBlob(const std::optional<std::string>& text);

// APEX values: 2·log2(f) for an f-number above 0, −log2(t) for an exposure time above 0.
std::optional<double> apexAperture(const std::optional<double>& fNumber);
std::optional<double> apexShutterSpeed(const std::optional<double>& seconds);

// "/tConversion/t<source kind name>/t".
std::string otherSearchIndexText(std::string_view sourceCatalogTypeName);

// The flags of a version that has them; none and unset otherwise.
PhotoStatusFlag flagStatus(const CatalogObject& entity);
PhotoColorTag colorTag(const CatalogObject& entity);

// ----- Rows

// The four entities of the satellite rows and the develop-settings one, made in this order before
// anything is inserted. No later step looks them up: they are not filed.
struct VersionEntities {
    AdobeLREntity imageProperties;
    AdobeLREntity sourceColorProfile;
    AdobeLREntity searchIndex;
    AdobeLREntity additionalMetadata;
    std::optional<AdobeLREntity> developSettings;
};
VersionEntities makeVersionEntities(AdobeLREntityGenerator& generator, bool withDevelopSettings);

struct ImageRow {
    std::optional<std::int64_t> masterImage;
    std::int64_t id_local = 0;
    std::string id_global;
    std::int64_t rootFile = -1;
    std::optional<std::string> captureTime;
    // Written only by photo versions (the column is left to its default otherwise).
    bool writesOriginalCaptureTime = false;
    std::optional<std::string> originalCaptureTime;
    std::string fileFormat;
    std::int64_t propertiesCache = 0;
    // −1 when the image has no ratio (the column is NOT NULL).
    double aspectRatioCache = -1;
    std::optional<double> fileWidth;
    std::optional<double> fileHeight;
    std::string orientation = "AB";
    std::int64_t bitDepth = 16;
    std::int64_t colorMode = 2;
    std::int64_t colorChannels = 3;
    // Lightroom's last touch of the image, in seconds since 2001-01-01 UTC, and how many touches.
    double touchTime = 0;
    std::int64_t touchCount = 0;
    std::optional<std::string> copyName;
    // Only a rating of 1 or more is written.
    std::optional<std::int64_t> rating;
    std::optional<std::int64_t> developSettingsIDCache;
    PhotoStatusFlag pick = PhotoStatusFlag::none;
    PhotoColorTag colorLabel = PhotoColorTag::unset;
};
// The source's last edit of the version, else the conversion, as the image's one touch.
void setTouch(ImageRow& row, const std::optional<Date>& lastEdit, Date conversionDate);

// ----- The inserts. Each row is filed in `filings` as written: a version task that fails deletes its
// rows, newest first, rather than rolling back a savepoint of its own, which would first copy every
// page each of its inserts changes into the savepoint's journal (the tasks' takesBackItsRows()).

// Runs `sql`, the insert of one row of `table` (a name of the writer's schema), and files the row.
void insertFiled(Database& db, TaskFilings& filings, std::string_view table, std::string_view sql,
                 const StatementArguments& arguments);
// The same, of a text whose key the caller took once.
void insertFiled(Database& db, TaskFilings& filings, std::string_view table, Database::SQLKey sql,
                 const StatementArguments& arguments);

void insertImageRow(Database& db, TaskFilings& filings, const ImageRow& row);

// The face-process row of a version with detected faces.
void insertFaceProcessRow(Database& db, TaskFilings& filings, AdobeLREntityGenerator& generator,
                          std::int64_t image, std::string_view orientation);

struct SatelliteRows {
    std::int64_t image = 0;
    bool isRawFile = false;
    Bytes xmp;
    std::string otherSearchIndex;
    std::optional<std::string> caption;
    std::optional<std::string> copyright;
    bool isDNG = false;
};
// Additional metadata, properties, colour profile, search index, IPTC and DNG rows, in this order.
void insertSatelliteRows(Database& db, TaskFilings& filings, AdobeLREntityGenerator& generator,
                         const VersionEntities& entities, SatelliteRows rows);

// The harvested IPTC row when the container has IPTC, then the EXIF row when it has EXIF, each after
// its interned references are resolved. The EXIF row's day is the day of `taken`, the wall clock the
// image row writes as its capture time (none without one).
void insertHarvestedRows(Database& db, TaskFilings& filings, AdobeLREntityGenerator& generator,
                         ConversionCoordinator& coordinator, std::int64_t image,
                         const MetaContainer* container, const std::optional<Date>& taken);

} // namespace lr_version_rows
} // namespace quor
