#pragma once

// Faces in a Lightroom Classic catalog: the records of its five face tables, a face region of one
// image as the reader hands it out (LightroomDetectedFace) and a person (LightroomFaceDefinition).
//
// Geometry. AgLibraryFace keeps a region as four corners in unit coordinates with y measured
// downwards from the top edge (tl = top-left, tr, bl, br), as 32-bit reals. The neutral face
// rectangle has y measured upwards from the bottom edge, and is the region turned by the image's
// rotation. The library treats the region as an axis-aligned rectangle: it writes tl_x = bl_x,
// tr_x = br_x, tl_y = tr_y, bl_y = br_y, and reads tl_x, tr_x, tr_y, bl_y and br_y only. Writing a
// face and reading it back gives its rectangle and rotation again, up to the 32-bit rounding.
//
// Orientation codes ("imageOrientation"): AB 0, BC 90, CD 180, DA 270 degrees are written; the
// mirrored codes BA 0, CB 90, DC 180, AD 270 are also read. A NULL or empty code (the column's
// default) reads as AB.
//
// All five records decode by column name: Lightroom 5's face tables lack some of Lightroom Classic's
// columns (AgLibraryFace has no "ignored" or "skipSuggestion"), and those read as absent. Each
// record inserts every declared column, in Lightroom Classic's order, with a plain INSERT. Like the
// records of LightroomRecordEntities.h, each lists its fields once, and decodes and binds by that list.

#include "catalog-library/Catalogs/Families/Lightroom/Schema/LightroomRecordDecoding.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Catalogs/Model/CatalogFaces.h"
#include "core/Base/Date.h"
#include "core/Geometry/Rect.h"
#include "database/Record.h"
#include "platform/PropertyValue/PropertyValue.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

namespace quor {

namespace lightroom_faces {
// The rotation a code reads as; nothing for a code outside the table. NULL and "" read as "AB".
std::optional<std::int64_t> rotationOfOrientationCode(const std::optional<std::string>& code);
// "BC" for 90, "CD" for 180, "DA" for 270, "AB" for any other rotation.
std::string_view orientationCodeOfRotation(std::int64_t rotation);
} // namespace lightroom_faces

struct AgLibraryFace {
    static constexpr std::string_view databaseTableName = "AgLibraryFace";
    struct Columns {
        static constexpr Column id_local{"id_local", "INTEGER", true};
        static constexpr Column bl_x{"bl_x"};
        static constexpr Column bl_y{"bl_y"};
        static constexpr Column br_x{"br_x"};
        static constexpr Column br_y{"br_y"};
        static constexpr Column cluster{"cluster", "INTEGER"};
        static constexpr Column compatibleVersion{"compatibleVersion"};
        static constexpr Column ignored{"ignored", "INTEGER"};
        static constexpr Column image{"image", "INTEGER NOT NULL DEFAULT 0"};
        static constexpr Column imageOrientation{"imageOrientation", "NOT NULL DEFAULT ''"};
        static constexpr Column orientation{"orientation"};
        static constexpr Column origination{"origination", "NOT NULL DEFAULT 0"};
        static constexpr Column propertiesCache{"propertiesCache"};
        static constexpr Column regionType{"regionType", "NOT NULL DEFAULT 0"};
        static constexpr Column skipSuggestion{"skipSuggestion", "INTEGER"};
        static constexpr Column tl_x{"tl_x", "NOT NULL DEFAULT ''"};
        static constexpr Column tl_y{"tl_y", "NOT NULL DEFAULT ''"};
        static constexpr Column touchCount{"touchCount", "NOT NULL DEFAULT 0"};
        static constexpr Column touchTime{"touchTime", "NOT NULL DEFAULT -63113817600"};
        static constexpr Column tr_x{"tr_x"};
        static constexpr Column tr_y{"tr_y"};
        static constexpr Column version{"version"};
        static constexpr std::array all{id_local,
                                        bl_x,
                                        bl_y,
                                        br_x,
                                        br_y,
                                        cluster,
                                        compatibleVersion,
                                        ignored,
                                        image,
                                        imageOrientation,
                                        orientation,
                                        origination,
                                        propertiesCache,
                                        regionType,
                                        skipSuggestion,
                                        tl_x,
                                        tl_y,
                                        touchCount,
                                        touchTime,
                                        tr_x,
                                        tr_y,
                                        version};
    };

    std::int64_t id_local = 0;
    float bl_x = 0;
    float bl_y = 0;
    float br_x = 0;
    float br_y = 0;
    std::optional<std::int64_t> cluster;
    std::optional<std::int64_t> compatibleVersion;
    std::optional<bool> ignored;
    std::int64_t image = 0;
    std::string imageOrientation;
    std::int64_t orientation = 0;
    std::int64_t origination = 0;
    std::optional<std::string> propertiesCache;
    std::int64_t regionType = 0;
    std::optional<bool> skipSuggestion;
    float tl_x = 0;
    float tl_y = 0;
    std::int64_t touchCount = 0;
    // Seconds since 2001-01-01 00:00:00 UTC.
    double touchTime = 0;
    float tr_x = 0;
    float tr_y = 0;
    std::int64_t version = 0;

    // The row of a detected face of any source, for the image row `image`: the face's rectangle
    // turned back by its rotation (DetectedFace::orientedRect) gives the corners, the rotation its
    // code; origination and regionType 1, touchCount and version 0, touchTime `now`, the optional
    // columns NULL (cluster the given one). Never fails.
    static AgLibraryFace make(std::int64_t id, std::optional<std::int64_t> cluster, const DetectedFace& face,
                              std::int64_t image, Date now = Date::now());

    static constexpr std::tuple fields{
        lightroom_decoding::field(Columns::id_local, &AgLibraryFace::id_local),
        lightroom_decoding::field(Columns::bl_x, &AgLibraryFace::bl_x),
        lightroom_decoding::field(Columns::bl_y, &AgLibraryFace::bl_y),
        lightroom_decoding::field(Columns::br_x, &AgLibraryFace::br_x),
        lightroom_decoding::field(Columns::br_y, &AgLibraryFace::br_y),
        lightroom_decoding::field(Columns::cluster, &AgLibraryFace::cluster),
        lightroom_decoding::field(Columns::compatibleVersion, &AgLibraryFace::compatibleVersion),
        lightroom_decoding::field(Columns::ignored, &AgLibraryFace::ignored),
        lightroom_decoding::field(Columns::image, &AgLibraryFace::image),
        lightroom_decoding::field(Columns::imageOrientation, &AgLibraryFace::imageOrientation),
        lightroom_decoding::field(Columns::orientation, &AgLibraryFace::orientation),
        lightroom_decoding::field(Columns::origination, &AgLibraryFace::origination),
        lightroom_decoding::field(Columns::propertiesCache, &AgLibraryFace::propertiesCache),
        lightroom_decoding::field(Columns::regionType, &AgLibraryFace::regionType),
        lightroom_decoding::field(Columns::skipSuggestion, &AgLibraryFace::skipSuggestion),
        lightroom_decoding::field(Columns::tl_x, &AgLibraryFace::tl_x),
        lightroom_decoding::field(Columns::tl_y, &AgLibraryFace::tl_y),
        lightroom_decoding::field(Columns::touchCount, &AgLibraryFace::touchCount),
        lightroom_decoding::field(Columns::touchTime, &AgLibraryFace::touchTime),
        lightroom_decoding::field(Columns::tr_x, &AgLibraryFace::tr_x),
        lightroom_decoding::field(Columns::tr_y, &AgLibraryFace::tr_y),
        lightroom_decoding::field(Columns::version, &AgLibraryFace::version)};

    static AgLibraryFace fromRow(const Row& row) { return lightroom_decoding::decodeFields(row, fields); }
    void bind(RecordValues& values) const {
        lightroom_decoding::bindFields(*this, Columns::all, fields, values);
    }
    bool operator==(const AgLibraryFace&) const = default;
};

struct AgLibraryFaceCluster {
    static constexpr std::string_view databaseTableName = "AgLibraryFaceCluster";
    struct Columns {
        static constexpr Column id_local{"id_local", "INTEGER", true};
        static constexpr Column keyFace{"keyFace", "INTEGER"};
        static constexpr std::array all{id_local, keyFace};
    };

    std::int64_t id_local = 0;
    std::optional<std::int64_t> keyFace;

    static constexpr std::tuple fields{
        lightroom_decoding::field(Columns::id_local, &AgLibraryFaceCluster::id_local),
        lightroom_decoding::field(Columns::keyFace, &AgLibraryFaceCluster::keyFace)};

    static AgLibraryFaceCluster fromRow(const Row& row) {
        return lightroom_decoding::decodeFields(row, fields);
    }
    void bind(RecordValues& values) const {
        lightroom_decoding::bindFields(*this, Columns::all, fields, values);
    }
    bool operator==(const AgLibraryFaceCluster&) const = default;
};

struct AgLibraryFaceData {
    static constexpr std::string_view databaseTableName = "AgLibraryFaceData";
    struct Columns {
        static constexpr Column id_local{"id_local", "INTEGER", true};
        static constexpr Column data{"data"};
        static constexpr Column face{"face", "INTEGER NOT NULL DEFAULT 0"};
        static constexpr std::array all{id_local, data, face};
    };

    std::int64_t id_local = 0;
    std::optional<std::string> data;
    // The AgLibraryFace.id_local of the region.
    std::int64_t face = 0;

    static constexpr std::tuple fields{
        lightroom_decoding::field(Columns::id_local, &AgLibraryFaceData::id_local),
        lightroom_decoding::field(Columns::data, &AgLibraryFaceData::data),
        lightroom_decoding::field(Columns::face, &AgLibraryFaceData::face)};

    static AgLibraryFaceData fromRow(const Row& row) { return lightroom_decoding::decodeFields(row, fields); }
    void bind(RecordValues& values) const {
        lightroom_decoding::bindFields(*this, Columns::all, fields, values);
    }
    bool operator==(const AgLibraryFaceData&) const = default;
};

struct AgLibraryKeywordFace {
    static constexpr std::string_view databaseTableName = "AgLibraryKeywordFace";
    struct Columns {
        static constexpr Column id_local{"id_local", "INTEGER", true};
        static constexpr Column face{"face", "INTEGER NOT NULL DEFAULT 0"};
        static constexpr Column keyFace{"keyFace", "INTEGER"};
        static constexpr Column rankOrder{"rankOrder"};
        static constexpr Column tag{"tag", "INTEGER NOT NULL DEFAULT 0"};
        static constexpr Column userPick{"userPick", "INTEGER"};
        static constexpr Column userReject{"userReject", "INTEGER"};
        static constexpr std::array all{id_local, face, keyFace, rankOrder, tag, userPick, userReject};
    };

    std::int64_t id_local = 0;
    std::int64_t face = 0;
    std::optional<std::int64_t> keyFace;
    std::optional<std::int64_t> rankOrder;
    // The AgLibraryKeyword.id_local of the person.
    std::int64_t tag = 0;
    std::optional<std::int64_t> userPick;
    std::optional<std::int64_t> userReject;

    static constexpr std::tuple fields{
        lightroom_decoding::field(Columns::id_local, &AgLibraryKeywordFace::id_local),
        lightroom_decoding::field(Columns::face, &AgLibraryKeywordFace::face),
        lightroom_decoding::field(Columns::keyFace, &AgLibraryKeywordFace::keyFace),
        lightroom_decoding::field(Columns::rankOrder, &AgLibraryKeywordFace::rankOrder),
        lightroom_decoding::field(Columns::tag, &AgLibraryKeywordFace::tag),
        lightroom_decoding::field(Columns::userPick, &AgLibraryKeywordFace::userPick),
        lightroom_decoding::field(Columns::userReject, &AgLibraryKeywordFace::userReject)};

    static AgLibraryKeywordFace fromRow(const Row& row) {
        return lightroom_decoding::decodeFields(row, fields);
    }
    void bind(RecordValues& values) const {
        lightroom_decoding::bindFields(*this, Columns::all, fields, values);
    }
    bool operator==(const AgLibraryKeywordFace&) const = default;
};

struct AgLibraryImageFaceProcessHistory {
    static constexpr std::string_view databaseTableName = "Adobe_libraryImageFaceProcessHistory";
    struct Columns {
        static constexpr Column id_local{"id_local", "INTEGER", true};
        static constexpr Column image{"image", "INTEGER NOT NULL DEFAULT 0"};
        static constexpr Column lastFaceDetector{"lastFaceDetector"};
        static constexpr Column lastFaceRecognizer{"lastFaceRecognizer"};
        static constexpr Column lastImageIndexer{"lastImageIndexer"};
        static constexpr Column lastImageOrientation{"lastImageOrientation"};
        static constexpr Column lastTryStatus{"lastTryStatus"};
        static constexpr Column userTouched{"userTouched"};
        static constexpr std::array all{id_local,         image,
                                        lastFaceDetector, lastFaceRecognizer,
                                        lastImageIndexer, lastImageOrientation,
                                        lastTryStatus,    userTouched};
    };

    std::int64_t id_local = 0;
    std::int64_t image = 0;
    std::optional<std::int64_t> lastFaceDetector;
    std::optional<std::int64_t> lastFaceRecognizer;
    std::optional<std::int64_t> lastImageIndexer;
    std::optional<std::string> lastImageOrientation;
    std::optional<bool> lastTryStatus;
    std::optional<bool> userTouched;

    static constexpr std::tuple fields{
        lightroom_decoding::field(Columns::id_local, &AgLibraryImageFaceProcessHistory::id_local),
        lightroom_decoding::field(Columns::image, &AgLibraryImageFaceProcessHistory::image),
        lightroom_decoding::field(Columns::lastFaceDetector,
                                  &AgLibraryImageFaceProcessHistory::lastFaceDetector),
        lightroom_decoding::field(Columns::lastFaceRecognizer,
                                  &AgLibraryImageFaceProcessHistory::lastFaceRecognizer),
        lightroom_decoding::field(Columns::lastImageIndexer,
                                  &AgLibraryImageFaceProcessHistory::lastImageIndexer),
        lightroom_decoding::field(Columns::lastImageOrientation,
                                  &AgLibraryImageFaceProcessHistory::lastImageOrientation),
        lightroom_decoding::field(Columns::lastTryStatus, &AgLibraryImageFaceProcessHistory::lastTryStatus),
        lightroom_decoding::field(Columns::userTouched, &AgLibraryImageFaceProcessHistory::userTouched)};

    static AgLibraryImageFaceProcessHistory fromRow(const Row& row) {
        return lightroom_decoding::decodeFields(row, fields);
    }
    void bind(RecordValues& values) const {
        lightroom_decoding::bindFields(*this, Columns::all, fields, values);
    }
    bool operator==(const AgLibraryImageFaceProcessHistory&) const = default;
};

// One face region of one image, as the Lightroom reader delivers it.
class LightroomDetectedFace : public DetectedFaceInVersion, public virtual CatalogObject {
public:
    // `storedRect` is the stored region with y already measured upwards (x = tl_x, y = 1 − bl_y,
    // width = tr_x − tl_x, height = br_y − tr_y); it is turned by `rotation` inside the unit square.
    LightroomDetectedFace(std::string versionId, std::string faceUuid, const Rect& storedRect,
                          std::int64_t rotation);

    // The face of one row of a face query: the corners and "imageOrientation" read by name. Nothing
    // when a corner is missing, NULL or a text, when either identifier is missing, or when the code
    // is outside the table.
    static std::optional<LightroomDetectedFace> fromRow(const Row& row,
                                                        const std::optional<std::string>& versionId,
                                                        const std::optional<std::string>& faceUuid);

    // The Adobe_images.id_global of the image: the face lies in that version, where a writer places it.
    std::string versionId() const override { return _versionId; }
    // The id_global of the person's keyword.
    std::optional<std::string> faceUuid() const override { return _faceUuid; }
    Rect rect() const override { return _rect; }
    std::int64_t rotation() const override { return _rotation; }
    // Lightroom Classic keeps no confidence.
    std::optional<double> confidence() const { return _confidence; }
    // versionId "|" faceUuid.
    std::string uuid() const override { return _versionId + "|" + _faceUuid; }

    // "Lightroom Detected Face: versionId=… faceUuid=… rect=<orientedRect at 0.001> ⦞=90 confidence=-1.0"
    std::string description() const;
    std::string debugDescription() const { return description(); }

private:
    std::string _versionId;
    std::string _faceUuid;
    Rect _rect;
    std::int64_t _rotation;
    std::optional<double> _confidence;
};

// A person of a Lightroom catalog: one AgLibraryKeyword row of keywordType "person".
class LightroomFaceDefinition : public FaceDefinition {
public:
    LightroomFaceDefinition(
        std::string uuid, std::string name, std::optional<std::string> fullName,
        std::optional<std::string> email, std::int64_t keywordTag,
        std::optional<std::map<std::string, PropertyValue>> additionalMetadata = std::nullopt);

    // The keyword's id_global.
    std::string uuid() const override { return _uuid; }
    std::optional<std::string> name() const override { return _name; }
    const std::optional<std::string>& fullName() const { return _fullName; }
    const std::optional<std::string>& email() const { return _email; }
    // The keyword's id_local.
    std::int64_t keywordTag() const { return _keywordTag; }
    const std::optional<std::map<std::string, PropertyValue>>& additionalMetadata() const {
        return _additionalMetadata;
    }

    // "Lightroom Face: uuid=… name=… full name=… email=…", "Unset" for an absent value.
    std::string description() const;
    // The same without the uuid.
    std::string debugDescription() const;

private:
    std::string _uuid;
    std::string _name;
    std::optional<std::string> _fullName;
    std::optional<std::string> _email;
    std::int64_t _keywordTag;
    std::optional<std::map<std::string, PropertyValue>> _additionalMetadata;
};

} // namespace quor
