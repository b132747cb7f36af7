#pragma once

// How the Lightroom Classic reader reads its videos: the statements, and the making of one video
// master or one video version from a row of them. The reader runs the row loops inside one read of
// its pool, keeps the records, and reports progress; a failing statement throws the database's
// error.

#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomVideoDefinitions.h"
#include "catalog-library/Catalogs/Families/Lightroom/Schema/LightroomPhotoMetadata.h"
#include "core/Base/Date.h"
#include "database/Database.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quor::lightroom_reader {

constexpr std::string_view videoIdsQuery =
    "SELECT agvi.id_local, ai.id_global as uuid from AgVideoInfo agvi\n"
    "LEFT OUTER JOIN Adobe_images ai ON agvi.image = ai.id_local\n"
    "WHERE ai.masterImage IS NULL";
constexpr std::string_view videosQuery =
    "     SELECT * from AgVideoInfo agvi  LEFT OUTER JOIN Adobe_images ai ON agvi.image = ai.id_local\n"
    "     LEFT OUTER JOIN Adobe_AdditionalMetadata amd ON amd.image = ai.id_local\n"
    "     LEFT OUTER JOIN AGLibraryImportImage im ON im.image = ai.id_local  WHERE ai.masterImage IS NULL";
constexpr std::string_view videosCountQuery =
    "SELECT COUNT(*) as numrows from AgVideoInfo agvi LEFT OUTER JOIN Adobe_images ai ON agvi.image = "
    "ai.id_local WHERE ai.masterImage IS NULL";
constexpr std::string_view videoVersionIdsQuery =
    "SELECT agvi.id_local, ai.id_global as uuid from AgVideoInfo agvi\n"
    "LEFT OUTER JOIN Adobe_images ai ON agvi.image = ai.id_local";
constexpr std::string_view videoVersionsQuery =
    "        SELECT *, ai.id_local as aiIdLocal, ai.touchTime, ai.copyCreationTime  from AgVideoInfo agvi\n"
    "                        LEFT OUTER JOIN Adobe_images ai ON agvi.image = ai.id_local\n"
    "                        LEFT OUTER JOIN Adobe_AdditionalMetadata amd ON amd.image = ai.id_local\n"
    "                        LEFT OUTER JOIN AGLibraryImportImage im ON im.image = ai.id_local";
constexpr std::string_view videoVersionsCountQuery = "SELECT COUNT(*) as numrows from AgVideoInfo";

// A duration in seconds: a number, or the rational text "a/b" of Lightroom's time columns (b not 0),
// or a text of a number.
std::optional<double> videoDuration(const Row& row, std::string_view column);

struct VideoReadContext {
    std::shared_ptr<const LightroomCatalogMetadataValuesHelper> metadataHelper;
    // The uuid of the import session stored under the text of AgLibraryImportImage.import.
    std::function<std::optional<std::string>(const std::string&)> importSessionUuid;
    // Where this machine opens a path stored by the catalog, when a regular file is there (a Mac
    // volume path mapped, a Windows root never); the file's size is read there.
    std::function<std::optional<std::string>(const std::string&)> localRegularFile;
};

// The photo metadata of the image with that id_local: its IPTC row, harvested IPTC and EXIF rows and
// XMP, with the given capture date and rating.
std::shared_ptr<const LightroomPhotoMetadata>
readImageMetadata(Database& db, std::int64_t image,
                  const std::shared_ptr<const LightroomCatalogMetadataValuesHelper>& helper,
                  std::optional<std::int64_t> rating);

// One video master from a row of videosQuery; nothing for a row without its image row.
std::optional<LightroomVideoMasterDefinition> readVideoMaster(Database& db, const Row& row,
                                                              const VideoReadContext& context);

struct VideoVersionRow {
    LightroomVideoVersionDefinition version;
    // The id_local of its keywords, in row order.
    std::vector<std::int64_t> keywordTags;
};

// One video version from a row of videoVersionsQuery, whose master is `masterUuid`.
VideoVersionRow readVideoVersion(Database& db, const Row& row, std::int64_t image,
                                 const std::string& masterUuid, const VideoReadContext& context);

} // namespace quor::lightroom_reader
