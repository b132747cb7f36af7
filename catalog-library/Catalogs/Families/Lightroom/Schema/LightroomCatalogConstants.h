#pragma once

// The fixed texts and starting values of the Lightroom Classic side of the library: the writer's
// option defaults and the names it gives the folders, collection sets, collections and progress
// messages of a new catalog; the starting values of the develop settings;
// and the SQL the reader runs against a catalog.
//
// Localized texts are looked up when they are called for: an owner calls each one once, when it is
// made, and keeps the text, so a later change of the string table does not reach it.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorOptionTypes.h"
#include "catalog-library/Catalogs/Conversion/CreatorFolderDefaults.h"
#include "catalog-library/Catalogs/Model/LocalizedConstant.h"
#include "platform/Dispatch/Dispatch.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

inline constexpr CreatorFolderNames lightroomWriterFolderNames{
    {"LightroomCatalogCreatorOptions.FolderName.Masters", "The name of folder for masters in a LR export"},
    {"LightroomCatalogCreatorOptions.FolderName.Videos", "The name of folder for videos in a LR export"},
    {"LightroomCatalogCreatorOptions.FolderName.Previews", "The name of folder for previews in a LR export"}};

// What a Lightroom option set starts with before the caller sets it up. The caller always gives the
// output name and folder; the output UUID, the three resolved folders and the template URLs start
// absent. The generation written starts at the newest one, LRLibraryVersion v10.
struct LightroomCatalogCreatorOptionsDefaults : CreatorFolderDefaults<lightroomWriterFolderNames> {
    LightroomCatalogCreatorOptionsDefaults() { ignoreVideos = false; }

    bool separateImageAndVideoMasterHierarchies = true;
    LibraryStructureExportType libraryStructureExportType = LibraryStructureExportType::SameAsOriginal;
};

// The localized names of what the Lightroom writer creates in a new catalog (the synthetic import
// folder, collection sets and collections) and its progress messages. The import folder and
// collection, the conversion-quality collections and the migrated-previews collection are named as
// every database writer names them (writer_collection_names): the import folder and the import
// collection always carry the same name.
struct LightroomCatalogCreatorConstants {
    static std::string BRONTAVEL_IMPORT_FOLDER();
    static constexpr LocalizedConstant BRONTAVEL_COLLECTION_SET{
        "LR.CollectionSet.Brontavel",
        "The name of the LR collection set where all brontavel generated collections will be put."};
    static constexpr LocalizedConstant ALBUM_COLLECTION_SET{
        "LR.CollectionSet.Albums", "The name of the LR collection set where all the albums will be put."};
    static constexpr LocalizedConstant PROJECTS_COLLECTION_SET{
        "LR.CollectionSet.Projects", "The name of the LR collection set where all projects will be put."};
    static constexpr LocalizedConstant ALL_ALBUMS_COLLECTION_SET{
        "LR.CollectionSet.AllAlbums",
        "The name of the LR collection set all the top level albums are put in Lightroom."};
    static constexpr LocalizedConstant ALL_PROJECTS_COLLECTION_SET{
        "LR.CollectionSet.AllProjects",
        "The name of the LR collection set where all top level projects will be put."};
    static std::string BRONTAVEL_IMPORT_COLLECTION();
    static std::string EXACT_CONVERSION_COLLECTION();
    static std::string APPROX_CONVERSION_COLLECTION();
    static std::string LOSSY_CONVERSION_COLLECTION();
    static constexpr LocalizedConstant COMPLEX_STACKS_COLLECTION{
        "LR.Collection.ComplexStacks", "The name of the LR collection where all complex stacks will be put."};
    static constexpr LocalizedConstant VIDEOS_COLLECTION{
        "LR.Collection.Videos", "The name of the LR collection where all videos will be put."};
    static std::string MIGRATED_PREVIEWS_COLLECTION();
    static constexpr LocalizedConstant START_MESSAGE{"LR.StartingExport",
                                                     "Progress message when LR export starts."};
    static constexpr LocalizedConstant END_MESSAGE{"LR.ExportCompleted",
                                                   "Progress message when LR export is finished."};
    static constexpr LocalizedConstant PREPARE_MASTERS_AND_VERSIONS_MESSAGE{
        "LR.PreparingMastersAndVersions",
        "Progress message in LR conversion indicating that masters and versions are being prepared."};
    static constexpr LocalizedConstant CONVERT_MASTERS_AND_VERSIONS_MESSAGE{
        "LR.ConvertingMastersAndVersions",
        "Progress message in LR conversion indicating that masters and versions are being converted."};
    static constexpr LocalizedConstant PROCESSING_STACKS_MESSAGE{
        "LR.ProcessingStacks",
        "Progress message in LR conversion indicating that stacks are being processed."};
    static constexpr LocalizedConstant PREPARING_VIDEOS_MESSAGE{
        "LR.PreparingVideos", "Progress message in LR conversion indicating that videos are being prepared."};
    static constexpr LocalizedConstant CONVERTING_VIDEOS_MESSAGE{"LR.ConvertingVideos", ""};
    static constexpr LocalizedConstant CONVERTING_COLLECTIONS_MESSAGE{
        "LR.ConvertingAllCollections",
        "Progress message in LR conversion indicating that collections are being converted."};
    static constexpr LocalizedConstant CONVERTING_PROJECTS_MESSAGE{
        "LR.ConvertingAllProjects",
        "Progress message in LR conversion indicating that projects are being converted."};
    // The keys of the texts above that are the Lightroom writer's own.
    static const std::vector<std::string_view>& localizedKeys();
};

// The develop-settings keys that always hold a value; every other key (UprightFocalLength35mm
// included) starts absent. The crop tolerance keeps its key "_SYNTHETIC_CROP_TOLERANCE" in texts;
// in C++ it drops the leading underscore, which before a capital is reserved.
struct AdobeDevelopSettingsDefaults {
    std::int64_t UprightCenterMode = 0;
    double UprightCenterNormX = 0.5;
    double UprightCenterNormY = 0.5;
    std::int64_t UprightFocalMode = 0;
    std::int64_t UprightFourSegmentsCount = 0;
    std::int64_t UprightTransformCount = 0;
    std::int64_t UprightVersion = 0;
    bool UprightPreview = false;

    static constexpr double SYNTHETIC_CROP_TOLERANCE = 1e-5;
};

// The Lightroom reader's queue and the SQL it runs against a catalog's database, in declaration
// order. A "?" is a bound parameter; every value is bound, never written into the text.
struct LightroomCatalogHelperConstants {
    static constexpr std::string_view incSyncQueueLabel = "io.quor.Sync.LightroomCatalogHelper";
    // A concurrent queue labelled incSyncQueueLabel.
    static DispatchQueue makeIncSyncQueue();

    // type and value of one catalog variable by name
    static constexpr std::string_view _variable_Query = "SELECT type,value\n"
                                                        "FROM Adobe_variablesTable avt\n"
                                                        "WHERE avt.name = ?\n"
                                                        "LIMIT 1";
    // ids of all import sessions
    static constexpr std::string_view _import_allSessionsIdsQuery = "SELECT id_local\n"
                                                                    "FROM AgLibraryImport";
    // name, id and date of every import session
    static constexpr std::string_view _import_importQuery = "SELECT ig.name, ig.id_local, ig.importDate\n"
                                                            "FROM AgLibraryImport ig";
    // number of masters (images that are not copies and not videos)
    static constexpr std::string_view _masters_simpleCountQuery = "SELECT count(*) as numrows\n"
                                                                  "FROM Adobe_images ma\n"
                                                                  "WHERE ma.masterImage IS NULL\n"
                                                                  "AND ma.fileformat <> 'VIDEO'";
    // global ids of the masters
    static constexpr std::string_view _masters_allMasterIdsQuery = "SELECT ma.id_global\n"
                                                                   "FROM Adobe_images ma\n"
                                                                   "WHERE ma.masterImage IS NULL\n"
                                                                   "AND ma.fileformat <> 'VIDEO'";
    // local-to-global id pairs of all non-copy images, videos included
    static constexpr std::string_view _masters_allMasterLocalGlobalQuery =
        "SELECT ma.id_local, ma.id_global\n"
        "FROM Adobe_images ma\n"
        "WHERE ma.masterImage IS NULL";
    // one row per master with its file, dates, raw flag, size, orientation, root file, rating, import session
    // and touch time
    static constexpr std::string_view _masters_photoQuery =
        "    SELECT ma.id_local,ma.id_global,ma.copyName, ma.fileFormat, ma.captureTime, "
        "ma.originalCaptureTime, amd.isRawFile, ma.fileWidth, ma.fileHeight, ma.orientation,ma.rootFile, "
        "ma.rating, im.import, ma.touchTime\n"
        "    FROM Adobe_images ma\n"
        "    LEFT OUTER JOIN Adobe_AdditionalMetadata amd ON amd.image = ma.id_local\n"
        "    LEFT OUTER JOIN AGLibraryImportImage im ON im.image = ma.id_local\n"
        "    WHERE ma.masterImage IS NULL\n"
        "    AND ma.fileformat <> 'VIDEO'\n"
        "    GROUP BY ma.id_global";
    // every virtual copy with the local id of its master, in ascending global id
    static constexpr std::string_view _master_changeTag = "    SELECT ma.id_global, ma.masterImage\n"
                                                          "    FROM Adobe_images ma\n"
                                                          "    WHERE ma.masterImage IS NOT NULL\n"
                                                          "    AND ma.fileformat <> 'VIDEO'\n"
                                                          "    ORDER BY id_global ASC";
    // global ids of all photo versions (masters and copies)
    static constexpr std::string_view _versions_allVersionIdsQuery = "SELECT ma.id_global\n"
                                                                     "FROM Adobe_images ma\n"
                                                                     "WHERE ma.fileformat <> 'VIDEO'";
    // global ids of the virtual copies
    static constexpr std::string_view _versions_allVirtualCopiesIdsQuery = "SELECT ma.id_global\n"
                                                                           "FROM Adobe_images ma\n"
                                                                           "WHERE ma.masterImage NOT NULL\n"
                                                                           "AND ma.fileformat <> 'VIDEO'";
    // number of photo versions
    static constexpr std::string_view _versions_simpleCountQuery = "SELECT count(*) as numrows\n"
                                                                   "FROM Adobe_images ma\n"
                                                                   "WHERE ma.fileformat <> 'VIDEO'";
    // number of versions of one master (both parameters are the master's local id)
    static constexpr std::string_view _versions_simpleCountQuery_for_target_master =
        "SELECT count(*) as numrows\n"
        "FROM Adobe_images ma\n"
        "WHERE ma.id_local = ? OR ma.masterImage = ?";
    // collection stacks
    static constexpr std::string_view _collection_stacks_query =
        "SELECT ig.id_local,ig.id_global, ig.text, ig.collapsed, ig.collection\n"
        "FROM AgLibraryCollectionStack ig";
    // folder stacks
    static constexpr std::string_view _folder_stacks_query =
        "SELECT ig.id_local,ig.id_global, ig.text, ig.collapsed\n"
        "FROM AgLibraryFolderStack ig";
    // ids of the user's ordinary collections
    static constexpr std::string_view _collections_allIdsQuery =
        "SELECT id_local\n"
        "FROM AgLibraryCollection\n"
        "WHERE creationId='com.adobe.ag.library.collection' AND systemOnly = 0";
    // id, name and parent of those collections
    static constexpr std::string_view _collections_collectionQuery =
        "SELECT id_local, name, parent\n"
        "FROM AgLibraryCollection\n"
        "WHERE creationId='com.adobe.ag.library.collection' AND systemOnly = 0";
    // one such collection by id
    static constexpr std::string_view _collections_singleCollectionQuery =
        "SELECT id_local, name, parent\n"
        "FROM AgLibraryCollection\n"
        "WHERE id_local = ? AND creationId='com.adobe.ag.library.collection' AND systemOnly = 0";
    // images of one collection with their global ids
    static constexpr std::string_view _collections_contentQuery =
        "SELECT im.image,im.collection,ai.id_global\n"
        "FROM AgLibraryCollectionImage im\n"
        "LEFT outer join Adobe_images ai\n"
        "WHERE im.collection = ?\n"
        "AND ai.id_local = im.image";
    // number of person keywords
    static constexpr std::string_view _faces_count_query = "SELECT count(*)\n"
                                                           "FROM AGLibraryKeyword\n"
                                                           "WHERE keywordType='person'";
    // number of face-to-keyword links not rejected by the user
    static constexpr std::string_view _faces_detection_count_query = "SELECT count(*)\n"
                                                                     "FROM AGLibraryKeywordFace\n"
                                                                     "WHERE userReject = 0";
    // number of images linked to the cloud service
    static constexpr std::string_view _masters_in_cloud_query =
        "select count(*) from AgLibraryImageOzAssetIds";
};

} // namespace quor
