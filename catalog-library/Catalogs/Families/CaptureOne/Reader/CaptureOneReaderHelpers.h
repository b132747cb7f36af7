#pragma once

// Small operations of the Capture One reader's loading code and of the catalog opener: where a
// catalog package keeps its database, the four-number canvas texts, and the texts of the reader's
// log messages (the reader builds them only when its logger's level lets them through).

#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneEntities.h"
#include "catalog-library/Catalogs/Model/CatalogHelperWithProgress.h"
#include "catalog-library/Catalogs/ReaderBase/ReadProgress.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

// The path itself for a "cocatalogdb" file; Trip.cocatalog/Trip.cocatalogdb for a "cocatalog"
// package; nothing for anything else (a session's "cosessiondb" included). Extensions are compared
// exactly.
std::optional<std::string> catalogDatabasePath(std::string_view path);

// Four numbers joined by ";" (empty pieces dropped); four zeros unless exactly four pieces, and 0
// for a piece that is not a number. "." is the decimal separator whatever the locale.
std::array<double, 4> parseNumberQuad(std::string_view text);

// The versions of a catalog by key, in filing order.
using CaptureOneVersionsMap =
    std::map<std::string, std::vector<std::shared_ptr<CaptureOneVersionDefinition>>>;

// Files the version under the key (creating the list) once `buildAdjustments` has updated it from its
// combined and default layers. The version is filed as it is, shared: never copied.
void appendVersion(std::shared_ptr<CaptureOneVersionDefinition> version, const std::string& key,
                   CaptureOneVersionsMap& map,
                   const std::function<void(CaptureOneVersionDefinition&)>& buildAdjustments);

// The progress of the reading passes (beginReadProgress): masters and videos count each item twice
// (read, then completed), versions once.
template <class Reader>
std::shared_ptr<Progress> beginMasterReadProgress(Reader& reader, std::int64_t count) {
    return beginReadProgress(reader, ProgressScope::masterScanning, count * 2);
}
template <class Reader>
std::shared_ptr<Progress> beginVideoReadProgress(Reader& reader, std::int64_t count, bool counted = true) {
    return beginReadProgress(reader, ProgressScope::videoScanning, counted ? count * 2 : count);
}
template <class Reader>
std::shared_ptr<Progress> beginVersionReadProgress(Reader& reader, std::int64_t count) {
    return beginReadProgress(reader, ProgressScope::versionScanning, count);
}

namespace capture_one_log {

// The catalog's file name without its extension: how the messages name a catalog.
std::string catalogName(std::string_view catalogPath);

// prefix + catalog name + "' : " + error text.
std::string catalogError(std::string_view prefix, std::string_view catalogPath, std::string_view errorText);
// prefix + error text.
std::string plainError(std::string_view prefix, std::string_view errorText);
// prefix + catalog name + separator + error text.
std::string catalogErrorWithSeparator(std::string_view prefix, std::string_view catalogPath,
                                      std::string_view separator, std::string_view errorText);
// prefix + the number in decimal.
std::string numbered(std::string_view prefix, std::int64_t number);

inline constexpr std::string_view catalogInfo = "Unable to get the catalog info of the CaptureOne catalog '";
inline constexpr std::string_view organizationFolders =
    "Error while retrieving the Organizational Folders (Groups) of the CaptureOne catalog '";
inline constexpr std::string_view volumes = "Error while retrieving the Volumes of the C1 catalog '";
inline constexpr std::string_view pathLocations =
    "Error while retrieving the path locations of the C1 catalog '";
inline constexpr std::string_view keywords = "Error while retrieving the Keywords of the C1 catalog '";
inline constexpr std::string_view dbVersion = "Unable to compute the dbVersion of the CaptureOne catalog '";
inline constexpr std::string_view appVersion = "Unable to compute the appVersion of the CaptureOne catalog '";
inline constexpr std::string_view photoVideoCount =
    "Unable to compute the photo and video count of the CaptureOne catalog '";
inline constexpr std::string_view albumCount =
    "Unable to compute the album count of the CaptureOne catalog '";
inline constexpr std::string_view dates =
    "Unable to compute the startDate and endDate of the CaptureOne catalog '";
inline constexpr std::string_view lastEditDate =
    "Unable to compute the last edit date of the CaptureOne catalog '";
inline constexpr std::string_view collectionVersions =
    "Unable to retrieve the versions that belong to the Collection '";
inline constexpr std::string_view timeline =
    "Error while building the CaptureOne timeline for the Luminar4 catalog '";
inline constexpr std::string_view timelineSeparator = "': ";
inline constexpr std::string_view unexpectedDBError = "Unexpected DB error while executing ";
inline constexpr std::string_view masters = "Error while retrieving the C1 masters: ";
inline constexpr std::string_view projects = "Unable to retrieve the projects of the C1 catalog '";
inline constexpr std::string_view importSessions =
    "Unable to compute the list of import Sessions  of the CaptureOne catalog '";
inline constexpr std::string_view versions =
    "Unable to compute the list of versions  of the CaptureOne catalog '";
inline constexpr std::string_view versionsMap = "Unexpected error while building the versions map: ";
inline constexpr std::string_view videos = "Error while getting the videos of C1 catalog ";
inline constexpr std::string_view videosSeparator = " : ";
inline constexpr std::string_view noPath = "No path was defined for CaptureOne master with uuid: ";
inline constexpr std::string_view noVariantPK = "Failed to find the Variant PK for the master ";
inline constexpr std::string_view noIPTCData = "Failed to find the iptc data for the variant ";
inline constexpr std::string_view videoVersions =
    "Unable to compute the list of Video's Versions  of the CaptureOne catalog '";

// "Some unknow fileFormat=<format> combination reached in CaptureOne".
std::string unknownFileFormat(std::string_view format);
// "Processing combined rotation Optional(90.0) for layer <key>" ("nil" without a rotation); the
// intrinsic form reads "intrinsic" for "combined".
std::string combinedRotation(std::optional<double> rotation, std::string_view layerKey);
std::string intrinsicRotation(std::optional<double> rotation, std::string_view layerKey);
// "Rejecting version for videoId <id> as it does not appear to be valid".
std::string rejectedVideoVersion(std::string_view videoId);

} // namespace capture_one_log

} // namespace quor
