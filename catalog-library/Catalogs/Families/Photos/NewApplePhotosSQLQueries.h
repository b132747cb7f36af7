#pragma once

// The fixed statements of the current Photos library reader, one case per statement, each with its
// text as written for a library numbered the usual way (the join tables Z_26ASSETS or Z_27ASSETS, the
// keyword column Z_36KEYWORDS or Z_38KEYWORDS, the asset table ZASSET). A library names those tables
// after its own entity numbers, so the reader never runs these texts as they stand: it runs the text
// NewApplePhotosSchema renders for the open library, which equals the text here on a library numbered
// the usual way.
//
// Arguments bind to the "?" placeholders in order; result columns are read by the names the texts give
// them (the name after "as", else the column's own), or by position where there is none. The three
// statements on Capture One tables (allImagesCollection, variantForUUIDQuery, updateOpeningVariant)
// keep their places but are never run on a Photos library, nor are allFolders, countOfManagedFolders,
// _allDetectedFaces_ and allDetectedFacesInMaster.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace quor {

enum class NewApplePhotosSQLQueries {
    allPKs,
    rootStructureNodeQuery,
    CountOfMastersInCloud,
    CountOfMasters,
    TimelineQuery,
    lastImportDateQuery,
    lastEditQuery,
    catalogUUIDQuery,
    allImagesCollection,
    variantForUUIDQuery,
    updateOpeningVariant,
    importSessionsIds,
    importSessions,
    allAlbumIds,
    allAlbumCount,
    allAlbums,
    albumQuery,
    albumContentQueryBigSur,
    albumContentQueryMonterrey,
    albumParent,
    allFolderIds,
    allFolders,
    folderQuery,
    referencedVolumes,
    countOfManagedFolders,
    countOfMastersOnVolume,
    MasterFileSizeManaged,
    MasterFileSizeReferenced,
    allImageAssetsIds,
    allVideoAssetsIds,
    allImageDirectories,
    allVideoDirectories,
    mastersCountQuery,
    videosCountQuery,
    mastersQuery,
    videosQuery,
    versionQuery,
    allKeywordsQueryBigSur,
    allKeywordsQueryMonterey,
    allKeywordInVersionsQueryBigSur,
    allKeywordInVersionsQueryMonterey,
    Timeline,
    allPersonsCountQuery,
    allDetectedFacesCountQuery,
    allPersonsQuery,
    // Named "__allDetectedFaces__" (caseName); a C++ name may not hold two underscores in a row.
    _allDetectedFaces_,
    allFacesInMaster,
    allDetectedFacesInMaster,
    allDetectedFacesForFace,
    allDetectedFaces,
};

namespace new_apple_photos_sql {

inline constexpr std::size_t count = 50;

// The statement's text, byte for byte.
std::string_view rawValue(NewApplePhotosSQLQueries query);
// The case whose text equals `text` exactly; nothing for any other text.
std::optional<NewApplePhotosSQLQueries> fromRawValue(std::string_view text);
// The case's name ("allPKs", "__allDetectedFaces__").
std::string_view caseName(NewApplePhotosSQLQueries query);
const std::array<NewApplePhotosSQLQueries, count>& allCases();
// The text of one of the three statements on assets (mastersQuery, videosQuery, versionQuery) with
// "{asset}" in place of the asset table and "{adjustments}" in place of its adjustment flag column, as
// NewApplePhotosSchema renders them for a library; nothing for any other statement.
std::optional<std::string_view> assetStatementTemplate(NewApplePhotosSQLQueries query);

// Whether a library of this model version (PLModelVersion of its store metadata) takes the second
// forms of the three version pairs: its model version divided by 1000, taken down to a whole number, is
// 15 or more. No model version (or one that is no finite number) takes the first forms.
bool usesMontereyForms(std::optional<double> modelVersion);
// The form of each pair for a library.
NewApplePhotosSQLQueries albumContentQuery(bool montereyForms);
NewApplePhotosSQLQueries allKeywordsQuery(bool montereyForms);
NewApplePhotosSQLQueries allKeywordInVersionsQuery(bool montereyForms);

} // namespace new_apple_photos_sql

} // namespace quor
