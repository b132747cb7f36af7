#pragma once

// The queries of the Lightroom Classic reader over collections, volumes, stacks, the timeline, the
// change digests, import sessions and faces: each runs on one open connection (the reader calls
// them inside one read of its pool) and either returns what it read or fills a result the caller
// owns, so that what was read before a failure survives it. A failing statement throws the
// database's error; the reader decides whether it is logged, dropped or passed on.
//
// Every value from the catalog is bound as an argument, never written into the SQL.

#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomCollectionDefinitions.h"
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomFaces.h"
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomLibraryObjects.h"
#include "catalog-library/Catalogs/Families/Lightroom/Schema/LightroomPhotoMetadata.h"
#include "core/Base/Date.h"
#include "core/Types/CountOnDate.h"
#include "database/Database.h"
#include "platform/Volumes/VolumeProvider.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quor::lightroom_reader {

// MARK: Collections and collection sets

constexpr std::string_view collectionSetsQuery =
    "SELECT id_local, name, parent\n"
    "FROM AgLibraryCollection\n"
    "WHERE creationId='com.adobe.ag.library.group' AND systemOnly = 0";

// The user collection sets by the decimal text of their id_local. Rows without id_local or name are
// skipped.
std::map<std::string, std::shared_ptr<LightroomOrganizationFolder>> readCollectionSets(Database& db);
// Adds the identifiers of the user collections to `ids`.
void collectAlbumIds(Database& db, std::set<std::string>& ids);
// Appends the user collections with their members to `albums`, in row order.
void collectAlbums(Database& db, std::vector<std::shared_ptr<LightroomAlbumDefinition>>& albums);
// The user collection with that identifier (SQLite's integer comparison, so "07" finds 7).
std::shared_ptr<LightroomAlbumDefinition> readAlbum(Database& db, const std::string& albumId);

// MARK: Volumes

constexpr std::string_view volumeCountQuery =
    "SELECT rf.id_local,rf.absolutePath, count(fi.id_local) as count  from agLibraryFile fi\n"
    "LEFT OUTER JOIN AgLibraryFolder fo on fi.folder = fo.id_local\n"
    "LEFT OUTER JOIN AgLibraryRootFolder rf on fo.rootFolder = rf.id_local\n"
    "GROUP BY fo.rootFolder";

// Adds to `volumes` (keyed by volume UUID text) the volume of each root folder that is not there
// yet, described from the path when the volume is not mounted. Root folders are taken by ascending
// id_local, so the first root folder of a volume decides its entry.
void deriveVolumes(const LightroomMetadataValues::RootFolders& roots,
                   std::map<std::string, std::shared_ptr<LightroomFileVolume>>& volumes,
                   const VolumeProvider& provider);
// Adds to `total` the files whose root folder lies on the volume at `volumePath` ("/Volumes/<name>"). The
// start-up volume (a volume path outside "/Volumes/", or "/Volumes/<start-up volume name>") counts the roots
// outside "/Volumes/"; any other volume the roots inside its "/Volumes/<name>" folder, compared by whole
// components.
void countFilesOnVolume(Database& db, const std::string& volumePath, const std::string& startupVolumeName,
                        std::int64_t& total);

// MARK: Stacks

constexpr std::string_view folderStackMembersQuery =
    "    SELECT st.id_local,st.collapsed, st.image, st.position, "
    "im.id_global\n"
    "    FROM AgLibraryFolderStackImage st\n"
    "    LEFT OUTER JOIN Adobe_images im ON st.image = im.id_local\n"
    "    WHERE st.stack = ?\n"
    "    ORDER BY position";
constexpr std::string_view collectionStackMembersQuery =
    "    SELECT st.id_local,st.collapsed,st.collection, st.image, st.position, im.id_global\n"
    "    FROM AgLibraryCollectionStackImage st\n"
    "    LEFT OUTER JOIN Adobe_images im ON st.image = im.id_local\n"
    "    WHERE st.stack = ?\n"
    "    ORDER BY position";

// Adds the stacks of one kind to `stacks` by uuid, members in ascending position. A stack row
// without its required values and a member whose image row is gone are skipped.
void readStacks(Database& db, LightroomStackDefinition::LightroomStackType type,
                std::map<std::string, std::shared_ptr<LightroomStackDefinition>>& stacks);

// MARK: Timeline and change digests

// Every image's capture time; the timeline counts the images of each capture time as the images are
// read with it (lightroom_reader::captureTime: the wall clock, whatever this machine's zone).
constexpr std::string_view photoDatesQuery =
    "select captureTime from Adobe_images where captureTime IS NOT NULL";

// The instant of a Julian day number, converted as SQLite's date functions convert it (milliseconds,
// Gregorian calendar, UTC); nothing when it cannot be formed.
std::optional<Date> dateOfJulianDay(double julianDay);
// Appends one entry per capture time (its wall clock), earliest first.
void collectPhotoDates(Database& db, std::vector<CountOnDate>& dates);

enum class ChangeQuery { albumMeta, albumContent, adjustment, master, version };
std::string_view changeQuerySQL(ChangeQuery query);
// The SHA-1 digest of the query's texts joined with "/". Throws when a statement fails or a
// required value is missing.
std::string changeDigest(Database& db, ChangeQuery query);
// SHA-1, lower-case hexadecimal, of the texts joined with "/".
std::string digestOfTexts(const std::vector<std::string>& texts);

// MARK: Import sessions

constexpr std::string_view importHashQuery = "SELECT imp.id_local, imp.importDate\n"
                                             "FROM AgLibraryImport imp\n"
                                             "ORDER BY imp.id_local";

// A column Lightroom fills with a number or a text: a finite number through `fromNumber`, a text
// through `fromText`; nothing for a missing column, a number that is not finite or another storage
// class.
template <class T, class FromNumber, class FromText>
std::optional<T> numberOrTextColumn(const Row& row, std::string_view column, FromNumber&& fromNumber,
                                    FromText&& fromText) {
    if (!row.hasColumn(column))
        return std::nullopt;
    switch (row.storageClass(column)) {
    case DatabaseValue::StorageClass::integer:
    case DatabaseValue::StorageClass::real: {
        const double number = row.get<double>(column);
        if (!std::isfinite(number))
            return std::nullopt;
        return fromNumber(number);
    }
    case DatabaseValue::StorageClass::text:
        return fromText(row.get<std::string>(column));
    default:
        return std::nullopt;
    }
}

// The date of an import session: a number is seconds since 1970; a text of SQLite's date-time form
// with a zone ("Z", "+02:00") is taken at that zone, without one as UTC; anything else is no date.
std::optional<Date> importDate(const Row& row, std::string_view column);
// Appends the sessions in row order.
void collectImportSessions(Database& db, std::vector<std::shared_ptr<LightroomImportDefinition>>& sessions);
// The digest of every session's stored date text and id, by ascending id. A session without a date
// contributes an empty text.
std::string importHash(Database& db);

// MARK: Faces

constexpr std::string_view personsQuery = "SELECT id_local, id_global, name\n"
                                          "FROM AgLibraryKeyword\n"
                                          "WHERE keywordType = 'person'";
// A person's faces; links the user rejected are not the person's faces.
constexpr std::string_view personFacesQuery = "SELECT f.*,im.id_global as versionUuid\n"
                                              "FROM AgLibraryKeywordFace kf\n"
                                              "LEFT JOIN AgLibraryFace f\n"
                                              "ON kf.face = f.id_local\n"
                                              "LEFT JOIN Adobe_images im\n"
                                              "ON f.image = im.id_local\n"
                                              "WHERE kf.tag = ?\n"
                                              "AND (kf.userReject IS NULL OR kf.userReject <> 1)";
constexpr std::string_view versionFaceUuidsQuery =
    "select distinct kw.lc_name,  kw.id_global as uuid from AGLibraryKeyword kw\n"
    "    LEFT JOIN AgLibraryKeywordFace kf\n"
    "    ON kw.id_local = kf.tag\n"
    "    LEFT JOIN AgLibraryFace f\n"
    "    ON f.id_local = kf.face\n"
    "    WHERE kw.keywordType = 'person' AND f.image = ?\n"
    "    AND (kf.userReject IS NULL OR kf.userReject <> 1)";
constexpr std::string_view allFacesQuery = "SELECT f.*, k.id_global as faceUuid, im.id_global AS uuid\n"
                                           "FROM AgLibraryKeywordFace kf\n"
                                           "LEFT JOIN AgLibraryFace f\n"
                                           "ON kf.face = f.id_local\n"
                                           "LEFT JOIN Adobe_images im\n"
                                           "ON f.image = im.id_local\n"
                                           "LEFT JOIN  AgLibraryKeyword k\n"
                                           "ON k.id_local = kf.tag\n"
                                           "WHERE k.id_global IS NOT NULL\n"
                                           "AND (kf.userReject IS NULL OR kf.userReject <> 1)";

// Whether the catalog has the two tables that link faces to persons (older catalogs may lack them).
bool hasFaceTables(Database& db);
// Adds every person (a keyword of type 'person' with uuid and name) by uuid; a later row with the same
// uuid replaces the earlier one.
void readPersons(Database& db, std::map<std::string, std::shared_ptr<LightroomFaceDefinition>>& persons);
// The regions of one person, in row order.
std::vector<std::shared_ptr<LightroomDetectedFace>> readDetectedFaces(Database& db,
                                                                      const LightroomFaceDefinition& person);
// The uuids of the persons with a region in the image with that id_local.
std::vector<std::string> readDetectedFaceUuids(Database& db, std::int64_t imageId);
// Every region of the catalog by version uuid, each list in row order.
std::map<std::string, std::vector<std::shared_ptr<LightroomDetectedFace>>> readFacesForVersions(Database& db);

} // namespace quor::lightroom_reader
