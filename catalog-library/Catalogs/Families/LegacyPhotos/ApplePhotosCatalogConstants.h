#pragma once

// The fixed texts of the reader of legacy Photos libraries (the layout whose database is
// database/photos.db inside the library package): its progress queue and the SQL it runs.
// Everything else the reader and its metadata records hold starts absent, empty, 0 or false.

#include "catalog-library/Catalogs/Model/JoinedText.h"
#include "platform/Dispatch/Dispatch.h"

#include <string_view>

namespace quor {

// The SQL in declaration order. A master counts when isInTrash == 0; a version is visible when
// isInTrash=0 and showInLibrary=1; an import group counts when isSynthesized = 0. Notes (integer,
// text, date, decimal, data) are key/value rows attached to a master or version; a note's key name
// is the string of the liStringAtom row whose modelId equals the note's keyPath. A "?" is a bound
// parameter.
struct ApplePhotosCatalogHelperConstants {
    static constexpr std::string_view progressQueueLabel = "ApplePhotos.Progress";
    // A serial queue of background quality of service labelled progressQueueLabel.
    static DispatchQueue makeProgressQueue();

    // uuids of the real (not synthesized) import groups
    static constexpr std::string_view _import_allSessionsIdsQuery = "SELECT ig.uuid\n"
                                                                    "FROM RKImportGroup ig\n"
                                                                    "WHERE isSynthesized = 0";
    // name, uuid and date of those import groups
    static constexpr std::string_view _import_importQuery = "SELECT ig.name, ig.uuid, ig.importDate\n"
                                                            "FROM RKImportGroup ig\n"
                                                            "WHERE isSynthesized = 0";
    // number of masters not in the trash whose cloud resource is not on disk
    static constexpr std::string_view _masters_inCloudOnly_CountQuery =
        "SELECT count(*) from (\n"
        "    SELECT distinct rk.uuid,rk.fingerprint,rk.uti\n"
        "    FROM RKMaster rk\n"
        "    INNER JOIN RKCloudResource rc\n"
        "    ON rk.fingerprint = rc.fingerprint\n"
        "    WHERE rk.isInTrash == 0 AND rc.isOnDisk = 0\n"
        ")";
    // the clause that counts per file type
    static constexpr std::string_view groupedByFileType = "\nGROUP BY uti";
    // the same number per file type
    static constexpr std::string_view _masters_inCloudOnly_CountQueryUTI =
        joinedText<_masters_inCloudOnly_CountQuery, groupedByFileType>;
    // total file size of those cloud-only masters
    static constexpr std::string_view _masters_inCloudOnly_fileSize =
        "SELECT SUM(fileSize) from (\n"
        "    SELECT distinct rk.uuid,rk.fingerprint,rk.fileSize,rk.uti\n"
        "    FROM RKMaster rk\n"
        "    INNER JOIN RKCloudResource rc\n"
        "    ON rk.fingerprint = rc.fingerprint\n"
        "    WHERE rk.isInTrash == 0 AND rc.isOnDisk = 0\n"
        ")";
    // number of masters whose cloud resource is on disk
    static constexpr std::string_view _masters_OnDisk_CountQuery =
        "SELECT count(*) from (\n"
        "    SELECT distinct rk.uuid,rk.fingerprint,rk.uti\n"
        "    FROM RKMaster rk\n"
        "    INNER JOIN RKCloudResource rc\n"
        "    ON rk.fingerprint = rc.fingerprint\n"
        "    WHERE rk.isInTrash == 0 AND rc.isOnDisk = 1\n"
        ")";
    // number of masters not in the trash
    static constexpr std::string_view _masters_simpleCountQuery = "SELECT count(*) as numrows\n"
                                                                  "FROM RKMaster rk\n"
                                                                  "WHERE rk.isInTrash == 0";
    // number of masters not in the trash per file type
    static constexpr std::string_view _masters_countQuery = "SELECT UTI, count(*) as numrows\n"
                                                            "FROM RKMaster rk\n"
                                                            "WHERE rk.isInTrash == 0\n"
                                                            "GROUP by UTI";
    // uuids of masters not in the trash
    static constexpr std::string_view _masters_allMasterIdsQuery = "SELECT ma.uuid\n"
                                                                   "FROM RKMaster ma\n"
                                                                   "WHERE ma.isInTrash=0";
    // one row per master with its import group, name, type, paths, date, size, orientation, raw flag, the
    // joined version's latitude and longitude, the reference flag, the zone the master was imported at
    // and the joined version's zone
    static constexpr std::string_view _masters_photoQuery =
        "    SELECT ma.uuid, ma.importGroupUuid, ma.name, ma.UTI, ve.type, ve.subtype, "
        "ma.originalVersionName, ma.imagePath, ma.imageDate, ma.importGroupUuid, ma.modelId, "
        "ma.alternateMasterUuid, ma.fileSize, ma.width, ma.height, ma.orientation, ma.isTrulyRaw, "
        "ve.latitude, ve.longitude, ma.fileIsReference, ma.imageTimeZoneOffsetSeconds, ve.imageTimeZoneName\n"
        "    FROM RKMaster ma\n"
        "    LEFT OUTER JOIN RKVersion ve ON ve.masterId = ma.modelId\n"
        "    WHERE ma.isInTrash=0\n"
        "    GROUP BY ma.uuid";
    // number of visible versions
    static constexpr std::string_view _versions_countQuery = "SELECT count(*) AS numrows\n"
                                                             "FROM RKVersion rk\n"
                                                             "WHERE rk.isInTrash == 0 and rk.showInLibrary=1";
    // uuids of visible versions
    static constexpr std::string_view _versions_allVersionIdsQuery =
        "SELECT ve.uuid\n"
        "FROM RKVersion ve\n"
        "WHERE ve.isInTrash=0 and ve.showInLibrary=1";
    // all visible versions with master name and path, sizes, dates, rating, caption, favourite flag, the
    // version and EXIF latitude and longitude, and the zone the version's date was taken in
    static constexpr std::string_view _versions_photoQuery =
        "SELECT ve.uuid, ve.name, ma.originalVersionName, ve.masterUuid, ve.masterId, ve.processedHeight, "
        "ve.processedWidth, ve.masterHeight, ve.masterWidth, ve.orientation, ve.createDate, ve.imageDate, "
        "ve.versionNumber, ve.hasAdjustments, ve.adjustmentUuid, ma.imagePath, ve.modelId, ve.mainRating, "
        "ve.subType, ve.extendedDescription, ve.isFavorite, ve.latitude, ve.longitude, ve.exifLatitude, "
        "ve.exifLongitude, ve.imageTimeZoneName\n"
        "FROM RKVersion ve, RKMaster ma\n"
        "WHERE ve.masterId = ma.modelId AND ve.isInTrash=0 and ve.showInLibrary=1";
    // the lowest version number of each master's visible versions
    static constexpr std::string_view _versions_firstVisibleQuery =
        "SELECT ve.masterId, MIN(ve.versionNumber) AS firstVersion\n"
        "FROM RKVersion ve\n"
        "WHERE ve.isInTrash=0 and ve.showInLibrary=1\n"
        "GROUP BY ve.masterId";
    // number of user albums (the summary's figure)
    static constexpr std::string_view _albums_countQuery = "SELECT count(*) as numAlbums\n"
                                                           "FROM RKAlbum al\n"
                                                           "WHERE al.albumType = 1 AND al.albumSubclass=3 "
                                                           "and al.isMagic=0";
    // number of people with a name
    static constexpr std::string_view _people_countQuery =
        "SELECT count(*) FROM RKPerson pe\n"
        "WHERE coalesce(nullif(pe.displayName, ''), nullif(pe.name, '')) IS NOT NULL";
    // number of faces not in the trash
    static constexpr std::string_view _faces_countQuery = "SELECT count(*) FROM RKFace fa\n"
                                                          "WHERE coalesce(fa.isInTrash, 0) = 0";
    // integer notes of one master with their key names
    static constexpr std::string_view _masters_propertyIntegerQuery =
        "SELECT rk.attachedToId, rk.value, atom.string\n"
        "FROM RKMaster_integerNote rk, liStringAtom atom\n"
        "WHERE rk.attachedToId = ? and  atom.modelId = rk.keyPath";
    // integer notes of one version with their key names
    static constexpr std::string_view _versions_propertyIntegerQuery =
        "SELECT rk.attachedToId, rk.value, atom.string\n"
        "FROM RKVersion_integerNote rk, liStringAtom atom\n"
        "WHERE rk.attachedToId = ? and  atom.modelId = rk.keyPath";
    // text notes of one master, key name by subselect
    static constexpr std::string_view _masters_propertyStringQuery_inefficient =
        "    SELECT rk.attachedToId, rk.value,\n"
        "        (\n"
        "            SELECT string\n"
        "            FROM liStringAtom\n"
        "            WHERE modelId = rk.keyPath\n"
        "        ) as string\n"
        "    FROM RKMaster_stringNote rk\n"
        "    WHERE rk.attachedToId = ?";
    // text notes of one master with their key names
    static constexpr std::string_view _masters_propertyStringQuery =
        "SELECT rk.attachedToId, rk.value, atom.string\n"
        "FROM RKMaster_stringNote rk, liStringAtom atom\n"
        "WHERE rk.attachedToId = ? and  atom.modelId = rk.keyPath";
    // text notes of one version
    static constexpr std::string_view _versions_propertyStringQuery =
        "SELECT rk.attachedToId, rk.value, atom.string\n"
        "FROM RKVersion_stringNote rk, liStringAtom atom\n"
        "WHERE rk.attachedToId = ? and  atom.modelId = rk.keyPath";
    // date notes of one version
    static constexpr std::string_view _versions_propertyDateQuery =
        "SELECT rk.attachedToId, rk.value, atom.string\n"
        "FROM RKVersion_dateNote rk, liStringAtom atom\n"
        "WHERE rk.attachedToId = ? and  atom.modelId = rk.keyPath";
    // decimal notes of one version
    static constexpr std::string_view _versions_propertyDecimalQuery =
        "SELECT rk.attachedToId, rk.value, atom.string\n"
        "FROM RKVersion_decimalNote rk, liStringAtom atom\n"
        "WHERE rk.attachedToId = ? and  atom.modelId = rk.keyPath";
    // one data note of a master by key path (the media-properties blob)
    static constexpr std::string_view _masters_mediaPropertyDataQuery =
        "    SELECT rk.value\n"
        "    FROM RKMaster_dataNote rk\n"
        "    WHERE rk.attachedToId = ? AND rk.keyPath = ?";
};

} // namespace quor
