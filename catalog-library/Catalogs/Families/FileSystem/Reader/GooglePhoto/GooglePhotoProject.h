#pragma once

// The small operations the takeout reader applies to a parsed JSON document to tell what kind of side
// file it is.

#include "catalog-library/Catalogs/Families/FileSystem/Reader/GooglePhoto/GooglePhotoModels.h"

#include <nlohmann/json_fwd.hpp>

namespace quor {

namespace google_side_files {
// True when the top level holds both "title" and "photoTakenTime" (null values count as present).
bool isPhotoSideFile(const nlohmann::json& document);
// The album under "albumData"; throws DecodingError when the key is missing or the album does not fit.
GooglePhotoModels::AlbumMetadata decodeAlbumMetadata(const nlohmann::json& document);
// An album folder's metadata file, with the "albumData" wrapper or (newer takeouts) without it.
GooglePhotoModels::AlbumMetadata decodeAlbumFile(const nlohmann::json& document);
} // namespace google_side_files

} // namespace quor
