#pragma once

// The fixed texts and starting values of the Aperture side of the library: the starting values of
// the archived adjustment objects the reader rebuilds from a library's stored adjustment data, of
// the Aperture definitions, and the reader's queues and SQL. (The tone-curve control point has its
// own type, DGControlPoint, the neutral CurvePoint.)

#include "catalog-library/Catalogs/Model/CatalogCounts.h"
#include "core/Geometry/Point.h"
#include "platform/Dispatch/Dispatch.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace quor {

// Archived adjustment objects, as a decoder finds them before it reads a stored value.
struct DGSpotPatchSpotDefaults {
    Point _center;
    double _radius = 0;
    double _softness = 0;
    double _opacity = 1.0;
    double _detail = 0;
    double _angle = 0;
    bool _hasPatch = false;
    Point _patchCenter;
};

struct DGRedEyeSpotDefaults {
    Point _center;
    double _radius = 0;
    double _sensitivity = 0;
};

struct DGiPhotoAutoRedEyeSpotDefaults {
    double _interocularDistance = 0;
    double _maxFaceWidth = 0;
    double _currentFaceWidth = 0;
    std::int64_t _eyeIndex = 0;
};

struct RKRetouchBrushStrokeDefaults {
    std::int64_t _m_mode = 0;
    bool _m_hasSource = false;
    Point _m_sourceOffset;
    bool _m_repairEdges = false;
    bool _m_closed = false;
};

// Aperture definitions before the reader fills them: "Unset" marks an identifier not known yet, -1 a
// version number not known yet. A master's file format starts as ImageType Unknown, a video
// master's format as VideoType Unknown.
struct ApertureMasterDefinitionDefaults {
    std::int64_t modelId = 0;
    bool isTrulyRaw = false;
    bool fileIsReference = false;
    std::string uuid = "Unset";
};

struct AperturePhotoVersionDefinitionDefaults {
    std::int64_t modelId = 0;
    std::string masterUuid = "Unset";
    std::string uuid = "Unset";
    std::int64_t versionNumber = -1;
    PhotoStatusFlag flagStatus = PhotoStatusFlag::none;
    PhotoColorTag colorTag = PhotoColorTag::clear;
};

struct ApertureVideoMasterDefinitionDefaults {
    std::int64_t modelId = 0;
    std::string uuid = "Unset";
    bool fileIsReference = false;
};

struct ApertureVideoVersionDefinitionDefaults {
    std::int64_t modelId = 0;
    std::string masterUuid = "Unset";
    std::string uuid = "Unset";
    std::int64_t versionNumber = -1;
    PhotoStatusFlag flagStatus = PhotoStatusFlag::none;
    PhotoColorTag colorTag = PhotoColorTag::clear;
};

struct ApertureFaceDefinitionDefaults {
    std::int64_t faceKey = 0;
};

struct ApertureDetectedFaceDefaults {
    std::int64_t rotation = 0;
};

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
        "ve.colorLabelIndex, ve.isOriginal, ve.createDate, ma.type,ma.subtype\n"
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
        "ve.colorLabelIndex, ve.isOriginal, ve.createDate, ma.type,ma.subtype\n"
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
        "ve.colorLabelIndex, ve.isOriginal, ve.createDate, ma.type,ma.subtype\n"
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

} // namespace quor
