#pragma once

// The fixed texts of the Aperture side of the library: the reader's queues, the files of a library
// package, the SQL the reader runs and the texts it shows. (The archived adjustment objects keep
// their starting values in their own types, Adjustments/ApertureArchivedObjects.h.)

#include "catalog-library/Catalogs/Model/LocalizedText.h"
#include "platform/Dispatch/Dispatch.h"

#include <string>
#include <string_view>
#include <vector>

namespace quor {

// The Aperture reader's queues and the SQL it runs against a library's databases, in declaration
// order. In a library, RKMaster.type 'IMGT' marks a photo and 'VIDT' a video; a version is visible
// when isInTrash=0 and showInLibrary=1. A "?" is a bound parameter. The reader runs
// _versions_countPhotoQuery, _versions_countVideoQuery, _versions_videoUuidQuery and
// _versions_videoQuery as SQLLiteral values of the database layer, the others as plain text.
struct ApertureCatalogHelperConstants {
    static constexpr std::string_view incSyncQueueLabel = "io.quor.Sync.ApertureCatalogHelper";
    // The progress queue shares its label with the current Photos reader's.
    static constexpr std::string_view progressQueueLabel = "AppleAperture.Progress";
    // A concurrent queue labelled incSyncQueueLabel.
    static DispatchQueue makeIncSyncQueue();
    // A serial queue of background quality of service labelled progressQueueLabel.
    static DispatchQueue makeProgressQueue();

    // number of masters whose file lives only in the cloud (stream asset id set)
    static constexpr std::string_view _masters_inCloudOnly_CountQuery =
        "SELECT count(*) as numassets from RKMaster\n"
        "WHERE streamAssetId IS NOT NULL";
    // all visible photo versions with their master fields
    static constexpr std::string_view _versions_photoQuery =
        "SELECT ve.uuid, ve.name, ve.masterUuid, ve.masterId, ve.processedHeight, ve.processedWidth, "
        "ve.masterHeight, ve.masterWidth, ve.rotation, ve.createDate, ve.imageDate, ve.versionNumber, "
        "ve.hasAdjustments, ve.hasEnabledAdjustments, ma.imagePath, ve.modelId, ve.mainRating, ve.isFlagged, "
        "ve.colorLabelIndex, ve.isOriginal, ve.createDate, ma.type,ma.subtype, ve.imageTimeZoneName\n"
        "FROM RKVersion ve, RKMaster ma\n"
        "WHERE ve.masterId = ma.modelId AND ma.type = 'IMGT' AND ve.isInTrash=0 and ve.showInLibrary=1";
    // number of visible photo versions
    static constexpr std::string_view _versions_countPhotoQuery =
        "SELECT COUNT(*) as numrows\n"
        "FROM RKVersion ve\n"
        "LEFT OUTER JOIN RKMaster ma ON ma.modelId = ve.masterId\n"
        "WHERE ma.type = 'IMGT' AND ve.isInTrash=0 and ve.showInLibrary=1";
    // visible photo versions of one master (by master uuid)
    static constexpr std::string_view _versions_photoQuery_for_target_master =
        "SELECT ve.uuid, ve.name, ve.masterUuid, ve.masterId, ve.processedHeight, ve.processedWidth, "
        "ve.masterHeight, ve.masterWidth, ve.rotation, ve.createDate, ve.imageDate, ve.versionNumber, "
        "ve.hasAdjustments, ve.hasEnabledAdjustments, ma.imagePath, ve.modelId, ve.mainRating, ve.isFlagged, "
        "ve.colorLabelIndex, ve.isOriginal, ve.createDate, ma.type,ma.subtype, ve.imageTimeZoneName\n"
        "FROM RKVersion ve, RKMaster ma\n"
        "WHERE ve.masterId = ma.modelId AND ma.uuid = ? AND ma.type = 'IMGT' AND ve.isInTrash=0 and "
        "ve.showInLibrary=1";
    // number of visible photo versions of one master
    static constexpr std::string_view _versions_countPhotoQuery_for_target_master =
        "SELECT COUNT(*) as numrows\n"
        "FROM RKVersion ve\n"
        "LEFT OUTER JOIN RKMaster ma ON ma.modelId = ve.masterId\n"
        "WHERE ma.type = 'IMGT' AND ma.uuid = ? AND ve.isInTrash=0 and ve.showInLibrary=1";
    // IPTC properties of one version
    static constexpr std::string_view _versions_iptcQuery =
        "        SELECT a.propertyKey,b.stringProperty\n"
        "        FROM RKUniqueString b, RKIptcProperty a\n"
        "        WHERE a.stringId = b.modelId\n"
        "        AND a.versionId= ?";
    // EXIF text properties of one version
    static constexpr std::string_view _versions_exifQuery =
        "        SELECT a.propertyKey,b.stringProperty\n"
        "        FROM RKUniqueString b, RKExifStringProperty a\n"
        "        WHERE a.stringId = b.modelId\n"
        "        AND a.versionId= ?";
    // EXIF number properties of one version
    static constexpr std::string_view _versions_exifNumberQuery =
        "        SELECT propertyKey,numberProperty\n"
        "        FROM RKExifNumberProperty\n"
        "        WHERE versionId= ?";
    // other text properties (types 5 and 7) of one version
    static constexpr std::string_view _versions_otherQuery =
        "        SELECT a.propertyKey,b.stringProperty\n"
        "        FROM RKUniqueString b, RKOtherProperty a\n"
        "        WHERE a.stringId = b.modelId\n"
        "        AND (a.propertyType = 7 OR a.propertyType = 5)\n"
        "        AND a.versionId= ?";
    // preview and thumbnail paths and thumbnail size of one version
    static constexpr std::string_view _versions_imageProxyQuery =
        "        select fullSizePreviewPath, thumbnailPath, miniThumbnailPath, thumbnailWidth, "
        "thumbnailHeight\n"
        "        from RKImageProxyState\n"
        "        WHERE versionUuid= ?";
    // keyword ids of one version
    static constexpr std::string_view _versions_keywordsQuery = "        SELECT keywordId\n"
                                                                "        FROM RKKeywordForVersion kvv\n"
                                                                "        WHERE kvv.versionId = ?";
    // number of visible video versions
    static constexpr std::string_view _versions_countVideoQuery =
        "        SELECT COUNT(*) as numrows\n"
        "        FROM RKVersion ve\n"
        "        LEFT OUTER JOIN RKMaster ma ON ma.modelId = ve.masterId\n"
        "        WHERE ma.type = 'VIDT' AND ve.isInTrash=0 and ve.showInLibrary=1";
    // uuids of visible video versions
    static constexpr std::string_view _versions_videoUuidQuery =
        "SELECT ve.uuid\n"
        "FROM RKVersion ve\n"
        "LEFT OUTER JOIN RKMaster ma ON ma.modelId = ve.masterId\n"
        "WHERE ma.type = 'VIDT' AND ve.isInTrash=0 and ve.showInLibrary=1";
    // all visible video versions with their master fields
    static constexpr std::string_view _versions_videoQuery =
        "SELECT ve.uuid, ve.name, ve.masterUuid, ve.masterId, ve.processedHeight, ve.processedWidth, "
        "ve.masterHeight, ve.masterWidth, ve.rotation, ve.createDate, ve.imageDate, ve.versionNumber, "
        "ve.hasAdjustments, ve.hasEnabledAdjustments, ma.imagePath, ve.modelId, ve.mainRating, ve.isFlagged, "
        "ve.colorLabelIndex, ve.isOriginal, ve.createDate, ma.type,ma.subtype, ve.imageTimeZoneName\n"
        "FROM RKVersion ve, RKMaster ma\n"
        "WHERE ve.masterId = ma.modelId AND ma.type = 'VIDT' AND ve.isInTrash=0 and ve.showInLibrary=1";
    // number of named faces
    static constexpr std::string_view _faces_count_query = "SELECT count(*)\n"
                                                           "FROM RKFaceName";
    // number of detected faces that are neither ignored nor rejected and carry a name
    static constexpr std::string_view _faces_detectionCount_query =
        "SELECT count(*)\n"
        "FROM RKDetectedFace df, RKFaceName fn\n"
        "WHERE df.ignore=0 AND df.rejected=0 AND fn.faceKey = df.faceKey";
    // number of named face contents of versions (the library's name for this constant starts with a
    // second underscore, which C++ reserves)
    static constexpr std::string_view _faces_namedContentCount_query = "SELECT count(*)\n"
                                                                       "FROM RKVersionFaceContent df\n"
                                                                       "WHERE df.isNamed=1";
    // IPTC properties of one master's version row (outer join on the unique strings)
    static constexpr std::string_view _masters_iptcQuery = "    SELECT a.propertyKey,b.stringProperty\n"
                                                           "    FROM RKIptcProperty a\n"
                                                           "    LEFT OUTER JOIN RKUniqueString b\n"
                                                           "    ON a.stringId = b.modelId\n"
                                                           "    WHERE a.versionId= ?";
    // EXIF text properties, outer join form
    static constexpr std::string_view _masters_exifQuery = "    SELECT a.propertyKey,b.stringProperty\n"
                                                           "    FROM RKExifStringProperty a\n"
                                                           "    LEFT OUTER JOIN RKUniqueString b\n"
                                                           "    ON a.stringId = b.modelId\n"
                                                           "    WHERE a.versionId= ?";
    // EXIF number properties, outer join form
    static constexpr std::string_view _masters_exifNumberQuery = "    SELECT propertyKey,numberProperty\n"
                                                                 "    FROM RKExifNumberProperty a\n"
                                                                 "    WHERE a.versionId= ?";
    // other text properties (types 5 and 7), outer join form
    static constexpr std::string_view _masters_otherStringQuery =
        "    SELECT a.propertyKey,b.stringProperty\n"
        "    FROM RKOtherProperty a\n"
        "    LEFT OUTER JOIN RKUniqueString b\n"
        "    ON a.stringId = b.modelId\n"
        "    WHERE (a.propertyType = 7 OR a.propertyType = 5)\n"
        "    AND a.versionId= ?";
};

// The files of a library package as the reader names them, each one path component: the databases
// lie in "Database/apdb" inside the package, the version text in its "Info.plist".
struct ApertureLibraryFiles {
    static constexpr std::string_view databaseFolder = "Database";
    static constexpr std::string_view apdbFolder = "apdb";
    static constexpr std::string_view library = "Library.apdb";
    static constexpr std::string_view properties = "Properties.apdb";
    static constexpr std::string_view imageProxies = "ImageProxies.apdb";
    // The faces database alone has no ".apdb" extension (the log texts still call it Faces.apdb).
    static constexpr std::string_view faces = "Faces.db";
    static constexpr std::string_view history = "History.apdb";
    static constexpr std::string_view infoPlist = "Info.plist";
    static constexpr std::string_view previews = "Previews";
    static constexpr std::string_view thumbnails = "Thumbnails";
    static constexpr std::string_view masters = "Masters";
    // The information property list's key of the application version that wrote the library.
    static constexpr std::string_view versionKey = "CFBundleShortVersionString";
};

// What the reader reads while it loads, and for its summary and signature. The statements run on
// Library.apdb except the two place statements, which run on Properties.apdb.
struct ApertureLoadQueries {
    // The largest stored order number: the first of the numbers given to rows without one.
    static constexpr std::string_view maxOrderNumber = "select max(orderNumber) from RKCustomSortOrder";
    // The organisation folders (types 1 and 3), with their custom and default order numbers.
    static constexpr std::string_view folders =
        "SELECT al.name, al.uuid, al.parentFolderUuid,al.sortKeyPath,(select so.orderNumber from "
        "RKCustomSortOrder so WHERE so.objectUuid = al.uuid AND so.containerUuid=al.parentFolderUuid AND "
        "so.purpose = REPLACE(al.sortKeyPath,'custom.','')) as orderNumber, (select so.orderNumber from "
        "RKCustomSortOrder so WHERE so.objectUuid = al.uuid AND so.containerUuid=al.parentFolderUuid AND "
        "so.purpose = 'default') as defaultOrderNumber\n"
        "FROM RKFolder al\n"
        "WHERE (al.folderType = 3 OR al.folderType = 1) AND al.isMagic=0 AND al.isInTrash = 0;";
    // The projects no master belongs to.
    static constexpr std::string_view emptyProjects =
        "SELECT distinct uuid from RKFolder where folderType = 2\n"
        "EXCEPT\n"
        "SELECT distinct projectUuid from RKMaster";
    // The projects (type 2), published ones left out, with their order numbers.
    static constexpr std::string_view projects =
        "SELECT al.name, al.uuid, al.createDate, al.parentFolderUuid,(select so.orderNumber from "
        "RKCustomSortOrder so WHERE so.objectUuid = al.uuid AND so.containerUuid=al.parentFolderUuid AND "
        "so.purpose = REPLACE(al.sortKeyPath,'custom.','')) as orderNumber,(select so.orderNumber from "
        "RKCustomSortOrder so WHERE so.objectUuid = al.uuid AND so.containerUuid=al.parentFolderUuid AND "
        "so.purpose = 'default') as defaultOrderNumber\n"
        "FROM RKFolder al\n"
        "WHERE al.folderType = 2 AND al.isMagic=0 AND al.parentFolderUuid != 'PublishedProjects'\n"
        "AND al.isInTrash = 0";
    // The child folders and named albums of one project (its uuid bound to both placeholders).
    static constexpr std::string_view projectContent =
        "SELECT\n"
        "(SELECT count(distinct uuid) from RKFolder where parentFolderUuid = ?) as count1,\n"
        "(SELECT count(distinct uuid) from RKAlbum where name IS NOT NULL AND name != '' AND  folderUuid = "
        "?) as count2";
    static constexpr std::string_view volumes = "SELECT uuid,name,diskUuid,isOffline\n"
                                                "FROM RKVolume\n"
                                                "ORDER BY uuid";
    // The place names of one language (bound).
    static constexpr std::string_view placeNameCount =
        "SELECT count(*) as numrows FROM RKPlaceName pn WHERE pn.\"language\" = ?";
    static constexpr std::string_view placeNames = "SELECT pn.description, pn.placeId, p.type\n"
                                                   "FROM RKPlaceName pn\n"
                                                   "LEFT OUTER JOIN RKPlace p ON p.modelId = pn.placeId\n"
                                                   "WHERE pn.\"language\" = ? OR pn.\"language\" IS NULL";
    // One row per keyword (the join's only extra column is the keyword's own id, or NULL).
    static constexpr std::string_view keywords =
        "SELECT distinct kw.modelId, kw.uuid, kw.name, kw.searchName, kw.parentId, kvv.keywordId\n"
        "FROM RKKeyword kw\n"
        "LEFT OUTER JOIN RKKeywordForVersion kvv\n"
        "ON kw.modelId = kvv.keywordId";
    // The tables every Aperture library database holds.
    static constexpr std::string_view requiredTables[] = {"RKAlbum", "RKMaster", "RKVersion"};
};

// The summary's statements. Where two forms are given, "At36" leaves out the photo-stream masters
// (those with a streamAssetId), for libraries of Aperture 3.6 and later. Masters are counted per type
// and subtype: an image and a video may share a subtype.
struct ApertureSummaryQueries {
    static constexpr std::string_view mastersByTypeAt36 =
        "    SELECT type, subtype, count(*) as numrows\n"
        "    FROM RKMaster rk\n"
        "    WHERE rk.isInTrash == 0  and rk.streamAssetId IS NULL and ImportGroupUuid IS NOT NULL\n"
        "    GROUP by type, subtype";
    static constexpr std::string_view mastersByType =
        "SELECT type, subtype, count(*) as numrows\n"
        "FROM RKMaster rk\n"
        "WHERE rk.isInTrash == 0 and ImportGroupUuid IS NOT NULL\n"
        "GROUP by type, subtype";
    static constexpr std::string_view alternateMastersAt36 =
        "    SELECT count(*) as numrows\n"
        "    FROM RKMaster rk\n"
        "    WHERE rk.isInTrash == 0  and rk.streamAssetId IS NULL AND rk.alternateMasterUuid IS NOT NULL  "
        "and "
        "ImportGroupUuid IS NOT NULL";
    static constexpr std::string_view alternateMasters =
        "SELECT count(*) as numrows\n"
        "FROM RKMaster rk\n"
        "WHERE rk.isInTrash == 0  AND rk.alternateMasterUuid IS NOT NULL and ImportGroupUuid IS NOT NULL";
    // Photo versions always leave the photo-stream masters out.
    static constexpr std::string_view photoVersions =
        "SELECT count(*) AS numrows\n"
        "FROM RKVersion rk\n"
        "LEFT OUTER JOIN RKMaster ma ON rk.masterId = ma.modelId\n"
        "WHERE rk.isInTrash == 0 and rk.showInLibrary=1 and ma.type = 'IMGT' AND ma.streamAssetId IS NULL";
    static constexpr std::string_view videoVersions =
        "SELECT count(*) AS numrows\n"
        "FROM RKVersion rk\n"
        "LEFT OUTER JOIN RKMaster ma ON rk.masterId = ma.modelId\n"
        "WHERE rk.isInTrash == 0 and rk.showInLibrary=1 and ma.type = 'VIDT'";
    // The masters' image dates the date rule keeps, whose bounds (seconds since 2001) are bound, each
    // with the zone of the master's original version: the summary's range is of their wall clocks.
    static constexpr std::string_view dateRangeAt36 =
        "SELECT ma.imageDate, ve.imageTimeZoneName\n"
        "FROM RKMaster ma\n"
        "LEFT OUTER JOIN RKVersion ve ON ve.uuid = ma.originalVersionUuid\n"
        "WHERE ma.isInTrash == 0 AND ma.streamAssetId IS NULL and ma.ImportGroupUuid IS NOT NULL\n"
        "AND typeof(ma.imageDate) IN ('integer', 'real') AND ma.imageDate >= ? AND ma.imageDate < ?";
    static constexpr std::string_view dateRange =
        "SELECT ma.imageDate, ve.imageTimeZoneName\n"
        "FROM RKMaster ma\n"
        "LEFT OUTER JOIN RKVersion ve ON ve.uuid = ma.originalVersionUuid\n"
        "WHERE ma.isInTrash == 0 and ma.ImportGroupUuid IS NOT NULL\n"
        "AND typeof(ma.imageDate) IN ('integer', 'real') AND ma.imageDate >= ? AND ma.imageDate < ?";
    // The latest import group by its stored date and time of day (texts compared as numbers), the
    // last one written winning a tie.
    static constexpr std::string_view lastImport =
        "SELECT importYear, importMonth, importDay, importTime\n"
        "FROM RKImportGroup\n"
        "ORDER BY CAST(importYear AS INTEGER) DESC, CAST(importMonth AS INTEGER) DESC, "
        "CAST(importDay AS INTEGER) DESC, CAST(importTime AS INTEGER) DESC, modelId DESC\n"
        "LIMIT 1";
    static constexpr std::string_view lastTouch = "    select MAX(fileModificationDate) as lasttouch\n"
                                                  "    FROM RKMaster";
    static constexpr std::string_view albums = "    SELECT count(*) as numAlbums\n"
                                               "    FROM RKAlbum al\n"
                                               "    WHERE al.albumType = 1 AND al.albumSubclass=3 and "
                                               "al.isMagic=0 AND al.isInTrash=0 AND al.isHidden=0";
    static constexpr std::string_view databaseUuid =
        "select propertyValue\n"
        "FROM RKAdminData\n"
        "WHERE propertyName = 'databaseUuid' AND propertyArea = 'database'";
    // The bytes of the masters of one type (bound), per fileIsReference.
    static constexpr std::string_view typeFileSize = "SELECT SUM(ma.fileSize) as fileSize, fileIsReference\n"
                                                     "FROM RKMaster ma\n"
                                                     "WHERE ma.type = ? AND ma.isInTrash=0";
    static constexpr std::string_view groupByReference = " GROUP BY fileIsReference";
};

// The statements of the signature's six digests; each reads at most ten rows but the two album
// statements, and the aggregate rows.
struct ApertureSignatureQueries {
    static constexpr std::string_view imports = "SELECT imp.uuid, imp.importTime\n"
                                                "FROM RKImportGroup imp\n"
                                                "ORDER BY imp.modelId desc\n"
                                                "LIMIT 10";
    static constexpr std::string_view albumContent =
        "SELECT al.name, al.recentUserChangeDate, al.uuid, al.versionCount\n"
        "FROM RKAlbum al\n"
        "WHERE al.isMagic=0 AND al.isInTrash=0 AND al.isHidden=0\n"
        "ORDER BY al.uuid";
    static constexpr std::string_view albumMeta =
        "SELECT al.name, al.albumType, al.uuid, al.albumSubclass\n"
        "FROM RKAlbum al\n"
        "WHERE al.isMagic=0 AND al.albumSubclass=3 AND al.isInTrash=0 AND al.isHidden=0\n"
        "ORDER BY al.uuid";
    static constexpr std::string_view adjustmentCount = "SELECT count(*) as numrows\n"
                                                        "FROM RKImageAdjustment";
    static constexpr std::string_view maskCount = "SELECT count(*) as numrows\n"
                                                  "FROM RKImageMask";
    static constexpr std::string_view adjustments = "SELECT modelId, uuid, versionUUid, name\n"
                                                    "FROM RKImageAdjustment\n"
                                                    "ORDER by modelId desc\n"
                                                    "LIMIT 10";
    static constexpr std::string_view masters = "SELECT modelId, uuid, fileModificationDate\n"
                                                "FROM RKMaster\n"
                                                "ORDER by modelId desc\n"
                                                "LIMIT 10";
    static constexpr std::string_view versionChangeDates =
        "select MAX(exportImageChangeDate) as lastImageChange, MAX(exportMetadataChangeDate) as "
        "lastMetaDataChange\n"
        "FROM RKVersion";
    static constexpr std::string_view versions =
        "SELECT uuid, adjSeqNum, exportImageChangeDate, exportMetadataChangeDate\n"
        "FROM RKVersion\n"
        "ORDER by exportImageChangeDate desc\n"
        "LIMIT 10";
};

// The reader's texts shown to the user.
struct ApertureCatalogHelperTexts {
    static constexpr LocalizedText MissingMainDatabase{
        "Aperture.Error.Reason.MissingMainDatabase",
        "This message is displayed in an error dialog. It says that the reason for the database not to load "
        "is because it is missing."};
    static constexpr LocalizedText NotAnApertureDatabase{
        "Aperture.Error.Reason.NotAnApertureDatabase",
        "This message is displayed in an error dialog. It says that the reason for the database not to load "
        "is because the structure of the database is unrecognized and probably not an Aperture Database."};
    static constexpr LocalizedText MissingPropertiesDatabase{
        "Aperture.Error.Reason.MissingPropertiesDatabase",
        "This message is displayed in an error dialog. It says that the reason for the database not to load "
        "is because it is missing the Properties Database."};
    static constexpr LocalizedText UnreadablePropertiesDatabase{
        "Aperture.ReadIssue.UnreadablePropertiesDatabase",
        "A conversion report row: Properties.apdb of the Aperture library cannot be read, so the photos are "
        "carried without the metadata it holds. Takes 1 %@ parameter that is the cause."};
    static constexpr LocalizedText ProjectEmptyName{
        "Aperture.Project.EmptyName",
        "The name to use when a project name is empty. Something like 'Project ?\?\?'"};
    static constexpr LocalizedText ProjectNamedByDate{
        "Aperture.Project.NamedByDate",
        "The name to use when a project name is empty together with a date. Takes 1 %@ parameter that is the "
        "date"};
    static const std::vector<std::string_view>& localizedKeys();
};

// The statements of the masters, folders, uuid sets, timeline, volumes, import sessions, albums,
// stacks and places (Library.apdb).
struct ApertureReadQueries {
    static constexpr std::string_view photoStreamClause = " AND ma.streamAssetId IS NULL";
    static constexpr std::string_view limitClause = " ORDER BY ma.modelId LIMIT ";
    // One row per master, its values (and the zone its date is read in) from its original version.
    static constexpr std::string_view masters =
        "SELECT ma.uuid, ma.importGroupUuid, ma.name, ma.type, ma.subtype, ma.imagePath, ma.imageDate, "
        "ma.fileCreationDate, ma.projectUuid, ma.importGroupUuid, ma.modelId, ma.alternateMasterUuid, "
        "ma.originalVersionUuid, ma.fileSize, ma.isTrulyRaw, ve.masterWidth, ve.masterHeight, ve.rotation, "
        "ma.fileIsReference, ma.fileVolumeUuid, ve.processedHeight, ve.processedWidth, ve.modelId as "
        "originalVersionId, ve.imageTimeZoneName\n"
        "FROM RKMaster ma\n"
        "LEFT OUTER JOIN RKVersion ve ON ve.uuid = ma.originalVersionUuid\n"
        "WHERE ma.type = 'IMGT' AND ma.isInTrash=0 AND ImportGroupUuid IS NOT NULL";
    static constexpr std::string_view mastersGrouping = " GROUP BY ma.uuid";
    static constexpr std::string_view masterCount =
        "SELECT COUNT(*) as numrows\n"
        "FROM RKMaster ma\n"
        "WHERE ma.type = 'IMGT' AND ma.isInTrash=0 AND ImportGroupUuid "
        "IS NOT NULL";
    static constexpr std::string_view originalVersion = "select modelId from RKVersion where uuid = ?";
    static constexpr std::string_view masterUuids =
        "SELECT ma.uuid\n"
        "FROM RKMaster ma\n"
        "WHERE ma.type = 'IMGT' AND ma.isInTrash=0 and ImportGroupUuid IS "
        "NOT NULL";
    // One row per video master, its version columns from one of its versions.
    static constexpr std::string_view videos =
        "SELECT ma.modelId, ma.uuid, ma.importGroupUuid, ma.name as masterName, ve.name, ma.type, "
        "ma.subtype, "
        "ma.imagePath, ma.imageDate, ma.fileCreationDate, ma.importGroupUuid, ma.projectUuid, ma.modelId, "
        "ma.alternateMasterUuid, ma.originalVersionUuid, ma.fileSize, ma.isTrulyRaw, ve.masterWidth, "
        "ve.masterHeight, ve.rotation, ma.fileIsReference, ma.fileVolumeUuid, ma.duration, ve.modelId as "
        "originalVersionId, ve.imageTimeZoneName\n"
        "FROM RKMaster ma\n"
        "LEFT OUTER JOIN RKVersion ve ON ve.masterId = ma.modelId\n"
        "WHERE ma.type = 'VIDT' AND ma.isInTrash=0 AND ImportGroupUuid IS NOT NULL";
    static constexpr std::string_view videoCount =
        "SELECT COUNT(*) as numrows\n"
        "FROM RKMaster ma\n"
        "WHERE ma.type = 'VIDT' AND ma.isInTrash=0 AND ImportGroupUuid "
        "IS NOT NULL";
    static constexpr std::string_view videoUuids =
        "SELECT ma.uuid\n"
        "FROM RKMaster ma\n"
        "WHERE ma.type = 'VIDT' AND ma.isInTrash=0 and ImportGroupUuid "
        "IS NOT NULL";
    static constexpr std::string_view referencedFolders =
        "select ma.imagePath, vo.name as volumeName from RKMaster ma\n"
        "LEFT OUTER JOIN RKVolume vo\n"
        "ON ma.fileVolumeUuid = vo.uuid\n"
        "WHERE ma.fileIsReference == 1 AND ma.type = 'IMGT' AND ma.isInTrash=0 and ImportGroupUuid IS NOT "
        "NULL";
    static constexpr std::string_view fileSizes =
        "SELECT SUM(ma.fileSize) as fileSize, fileIsReference\n"
        "FROM RKMaster ma\n"
        "WHERE ma.type = 'IMGT' AND ma.isInTrash=0 and ImportGroupUuid IS "
        "NOT NULL";
    static constexpr std::string_view fileSizesGrouping = " GROUP BY fileIsReference";
    // One managed image master, when the library has any.
    static constexpr std::string_view anyManagedMaster =
        "SELECT 1 FROM RKMaster ma WHERE ma.type = 'IMGT' AND ma.isInTrash=0 AND ma.fileIsReference=0 AND "
        "ImportGroupUuid IS NOT NULL LIMIT 1";
    static constexpr std::string_view versionUuids =
        "SELECT ve.uuid\n"
        "FROM RKVersion ve\n"
        "LEFT OUTER JOIN RKMaster ma ON ma.modelId = ve.masterId\n"
        "WHERE ma.type = 'IMGT' AND ve.isInTrash=0 and ve.showInLibrary=1";
    static constexpr std::string_view alternateMasterUuids =
        "SELECT ma.uuid\n"
        "FROM RKMaster ma\n"
        "WHERE ma.type = 'IMGT' AND ma.alternateMasterUuid is NOT NULL AND ma.isInTrash=0  and "
        "ImportGroupUuid IS "
        "NOT NULL";
    // The image date of every master the timeline counts, with the zone of its original version: a
    // master counts on the day of its wall clock.
    static constexpr std::string_view timeline =
        "SELECT ma.imageDate, ve.imageTimeZoneName\n"
        "FROM RKMaster ma\n"
        "LEFT OUTER JOIN RKVersion ve ON ve.uuid = ma.originalVersionUuid\n"
        "WHERE ma.isInTrash == 0 AND ma.imageDate IS NOT NULL and ma.ImportGroupUuid IS NOT NULL";
    static constexpr std::string_view mastersPerVolume =
        "select v.uuid,v.name,count (*) as count from RKMaster m\n"
        "LEFT OUTER JOIN RKVolume v on m.fileVolumeUuid = v.uuid\n"
        "group by v.uuid";
    static constexpr std::string_view importSessionUuids =
        "SELECT distinct importGroupUuid as uuid\n"
        "FROM RKMaster\n"
        "WHERE importGroupUuid IS NOT NULL and isInTrash=0";
    static constexpr std::string_view importSessions =
        "    SELECT distinct ma.importGroupUuid, ig.name, ig.uuid, ig.importYear, ig.importMonth, "
        "ig.importDay, "
        "ig.importTime\n"
        "    FROM RKMaster ma\n"
        "    LEFT JOIN RKImportGroup ig ON ig.uuid = ma.importGroupUuid\n"
        "    WHERE ma.importGroupUuid IS NOT NULL and ma.isInTrash=0";
    static constexpr std::string_view albumUuids =
        "SELECT al.uuid\n"
        "FROM RKAlbum al\n"
        "WHERE al.albumType = 1 AND al.albumSubclass=3 AND al.isMagic=0 "
        "AND al.isInTrash=0 AND al.isHidden=0";
    static constexpr std::string_view albums =
        "SELECT al.name, al.uuid, al.folderUuid,(select min(so.orderNumber) from RKCustomSortOrder so WHERE "
        "so.objectUuid = al.uuid) as orderNumber\n"
        "FROM RKAlbum al\n"
        "WHERE al.albumType = 1 AND al.albumSubclass=3 AND al.isMagic=0 AND al.isInTrash=0 AND al.isHidden=0";
    static constexpr std::string_view album =
        "SELECT al.name, al.uuid, al.folderUuid, (select min(so.orderNumber) from RKCustomSortOrder so WHERE "
        "so.objectUuid = al.uuid) as orderNumber\n"
        "FROM RKAlbum al\n"
        "LEFT JOIN RKCustomSortOrder so on so.objectUuid = al.uuid\n"
        "WHERE al.uuid = ? AND al.albumType = 1 AND al.albumSubclass=3 AND al.isMagic=0 AND al.isInTrash=0 "
        "AND "
        "al.isHidden=0";
    static constexpr std::string_view albumWithoutOrder =
        "SELECT al.name, al.uuid, al.folderUuid\n"
        "FROM RKAlbum al\n"
        "WHERE al.uuid = ? AND al.albumType = 1 AND al.albumSubclass=3 AND al.isMagic=0 AND al.isInTrash=0 "
        "AND "
        "al.isHidden=0";
    // The members of an album without its album file, in the library's own order.
    static constexpr std::string_view albumMembers = "SELECT ve.uuid\n"
                                                     "FROM RKAlbumVersion av\n"
                                                     "JOIN RKVersion ve ON ve.modelId = av.versionId\n"
                                                     "JOIN RKAlbum al ON al.modelId = av.albumId\n"
                                                     "WHERE al.uuid = ?\n"
                                                     "ORDER BY av.modelId";
    static constexpr std::string_view stackContents = "    SELECT stackUuid, versionUuid, orderNumber\n"
                                                      "    FROM RKStackContent\n"
                                                      "    ORDER BY stackUUid, orderNumber";
    static constexpr std::string_view stackState = "    SELECT isExpanded\n"
                                                   "    FROM RKStackState\n"
                                                   "    WHERE stackUuid = ? and albumUuid = 'allPhotosAlbum'";
    static constexpr std::string_view placesOfVersion = "SELECT placeId FROM RKPlaceForVersion\n"
                                                        "WHERE versionId = ?";
};

// The change statements: History.apdb's change tables, Properties.apdb's modification dates and the
// version-to-master relation of Library.apdb. Each "?" takes the reference date in seconds since
// 2001.
struct ApertureChangeQueries {
    static constexpr std::string_view addedMasters = "    select changeUuid as uuid from RKMasterChange\n"
                                                     "    WHERE changeDate > ? AND changeType == 1";
    static constexpr std::string_view deletedMasters =
        "    select changeUuid as uuid, changeMask from RKMasterChange\n"
        "    WHERE changeDate > ? AND (changeType == 2 OR (changeType IS NULL AND changeMask == 32768))";
    static constexpr std::string_view changedVersions =
        "    select distinct changeUuid as uuid from RKVersionChange\n"
        "    WHERE changeDate > ?";
    static constexpr std::string_view deletedVersions =
        "    select distinct changeUuid as uuid from RKVersionChange\n"
        "    WHERE changeDate > ? AND changeType == 2";
    static constexpr std::string_view versionMasterPairs =
        "    select uuid as versionUuid, masterUuid from RKVersion ve\n"
        "    where ve.showInLibrary = 1 AND ve.isInTrash = 0";
    static constexpr std::string_view addedAlbums = "    select changeUuid as uuid from RKAlbumChange\n"
                                                    "    WHERE changeDate > ? AND changeType == 1";
    static constexpr std::string_view deletedAlbums =
        "    select changeUuid as uuid, changeMask from RKAlbumChange\n"
        "    WHERE changeDate > ? AND (changeType == 2 OR (changeType IS NULL AND changeMask == 1))";
    static constexpr std::string_view changedAlbumContents =
        "    select albumUuid as uuid, changeMask from RKAlbumVersionChange\n"
        "    WHERE changeDate > ? AND changeType IS NOT NULL";
    static constexpr std::string_view masterChangeCount = "    select count(*) as count from RKMasterChange\n"
                                                          "    WHERE changeDate > ?";
    static constexpr std::string_view versionChangeCount =
        "    select count(*) as count from RKVersionChange\n"
        "    WHERE changeDate > ?";
    static constexpr std::string_view imageAdjustmentChangeCount =
        "    select count(*) as count from RKImageAdjustmentChange\n"
        "    WHERE changeDate > ?";
    static constexpr std::string_view albumChangeCounts =
        "    SELECT\n"
        "    (select count(*) from RKAlbumChange WHERE changeDate > ?) as aCount,\n"
        "    (select count(*) from RKAlbumVersionChange WHERE changeDate > ?) as avCount";
    static constexpr std::string_view structureChangeCounts =
        "    SELECT\n"
        "    (select count(*) from RKKeywordChange WHERE changeDate > ?) as kCount,\n"
        "    (select count(*) from RKKeywordForVersionChange WHERE changeDate > ?) as kvCount,\n"
        "    (select count(*) from RKPlaceForVersionChange WHERE changeDate > ?) as pCount,\n"
        "    (select count(*) from RKFolderChange WHERE changeDate > ?) as fCount,\n"
        "    (select count(*) from RKFaceNameChange WHERE changeDate > ?) as faCount,\n"
        "    (select count(*) from RKDetectedFaceChange WHERE changeDate > ?) as dfaCount";
    static constexpr std::string_view propertyChangeCounts =
        "    SELECT\n"
        "    (select count(*) from RKIptcProperty WHERE modDate > ?) as iptcCount,\n"
        "    (select count(*) from RKExifStringProperty WHERE modDate > ?) as exif1Count,\n"
        "    (select count(*) from RKExifNumberProperty WHERE modDate > ?) as exif2Count,\n"
        "    (select count(*) from RKOtherProperty WHERE modDate > ?) as otherCount";
    static constexpr std::string_view changedPropertyVersionIds =
        "SELECT distinct versionId from RKIptcProperty WHERE modDate > ?\n"
        "UNION select distinct versionId from RKExifStringProperty WHERE modDate > ?\n"
        "UNION select distinct versionId from RKExifNumberProperty WHERE modDate > ?\n"
        "UNION select distinct versionId from RKOtherProperty WHERE modDate > ?";
    static constexpr std::string_view adjustmentChanges =
        "select changeUuid from RKImageAdjustmentChange where changeDate > ? AND changeType = 8";
    static constexpr std::string_view visibleVersionCount =
        "select count(*) as count from RKVersion ve WHERE ve.isInTrash=0 and ve.showInLibrary=1";
    // Followed by a parenthesised list of placeholders.
    static constexpr std::string_view mastersOfVersionUuids =
        "    select distinct masterUuid from RKVersion ve\n"
        "    where uuid in ";
    static constexpr std::string_view mastersOfVersionIds =
        "    select distinct masterUuid from RKVersion ve\n"
        "    where modelId in ";
};

} // namespace quor
