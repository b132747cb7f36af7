#pragma once

// The statements of the Capture One reader, one case per statement, each a constant text with the
// number of values it binds. Values are always bound (placeholders), never written into a text.
//
// Where the reads and the counts of a catalog must agree, the statements count what the reads
// deliver: an image whose ZISTRASHED is NULL is not trashed and one whose ZEXP_FORMAT is NULL is a
// still image; trashed images are left out of the version, photo, video and size counts as they are
// out of every read; the album count leaves out the albums under the import and capture roots found
// by name, as the album read does. MasterPhotoQuery and VideoQuery take as an image's own variant the
// one with the lowest ZINDEX (then the lowest Z_PK), and its rotation from that variant's default
// layer (kind 18), one row per image.

#include "database/StatementArguments.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quor {

enum class CaptureOneSQLQuery {
    InfoAppVersion,
    DocumentInfo,
    allImagesCollection,
    variantForUUIDQuery,
    updateOpeningVariant,
    PhotoCount,
    AlbumCount,
    VersionCount,
    DateRange,
    Timeline,
    LastEditDate,
    MastersID,
    MastersIDInSession,
    VideosID,
    MastersFileSize,
    VideosFileSize,
    MasterPhotoQuery,
    MasterMetaDataQuery,
    VideoQuery,
    MasterPhotoQueryCountInSession,
    MasterPhotoQueryCount,
    VideoQueryCount,
    FindPKOfRoot,
    FindPKOfImportSessionRoot,
    FindPKOfCaptureSessionRoot,
    GetAlbumsId,
    GetProjectsId,
    GetCollectionFromZPK,
    GetAllAlbumsForEntity,
    GetAllProjectsOrFoldersForEntities,
    GetAllCollections,
    GetAllVolumes,
    GetCollectionContentQuery_v1310,
    GetCollectionContentQuery_v1410,
    GetEntities,
    GetCatalogInternalImagesCollectionIndex,
    GetImportSessionsId,
    GetImportSessions,
    GetVersionIds,
};

namespace capture_one_sql_query {
inline constexpr std::size_t caseCount = 39;

// The statement's text.
std::string_view rawValue(CaptureOneSQLQuery query);
// How many values the statement binds, in placeholder order.
int argumentCount(CaptureOneSQLQuery query);
// The case whose text is exactly this one (every blank and line break counts), or none.
std::optional<CaptureOneSQLQuery> fromRawValue(std::string_view text);
// The case name: "InfoAppVersion", …
std::string_view name(CaptureOneSQLQuery query);
const std::array<CaptureOneSQLQuery, caseCount>& allCases();

// The album content of a collection: ZSTACK and ZSTACKIMAGELINK below database version 1410,
// ZIMAGEINCOLLECTION from 1410 on.
CaptureOneSQLQuery collectionContentQuery(std::int64_t databaseVersion);
// The master identifiers and their count: a session keeps only images relative to its folder.
CaptureOneSQLQuery mastersIDQuery(bool isSession);
CaptureOneSQLQuery masterPhotoQueryCount(bool isSession);
// The values AlbumCount binds: the names of the import and capture roots.
StatementArguments albumCountArguments();
} // namespace capture_one_sql_query

} // namespace quor
