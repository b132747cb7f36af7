#pragma once

// The fixed texts and starting values of the Luminar side of the library (Luminar 4, AI and Neo): the
// writer's option defaults and the names of the collections it creates, the album trigger of the empty
// catalogs, the reader's queues and SQL, the previews helper's lock queue, and the starting values of
// the Luminar definitions and records.

#include "catalog-library/Catalogs/Conversion/CreatorFolderDefaults.h"
#include "catalog-library/Catalogs/Model/CatalogCounts.h"
#include "catalog-library/Catalogs/Model/JoinedText.h"
#include "catalog-library/Catalogs/Model/LocalizedConstant.h"
#include "platform/Dispatch/Dispatch.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

// The creation and EXIF dates of a Luminar catalog. Luminar AI and Neo store images.creation_date_int_64
// as .NET ticks (100 ns since 0001-01-01); catalogs we wrote before, and the other date columns, hold
// Unix seconds. A value of 10^15 or more is ticks (seconds never reach it); 0, the default, is no date.
// Both capture columns count the photographer's wall clock, with no zone (an EXIF date holds none): its
// fields are those of the seconds read in UTC, for the reader and the writer alike.
namespace luminar_dates {
inline constexpr std::int64_t kTicksPerSecond = 10'000'000;
inline constexpr std::int64_t kTicksAtUnixEpoch = 621'355'968'000'000'000;
inline constexpr std::int64_t kFirstTicks = 1'000'000'000'000'000;

constexpr std::optional<std::int64_t> unixSecondsOfStored(std::int64_t stored) {
    if (stored == 0)
        return std::nullopt;
    if (stored >= kFirstTicks)
        return (stored - kTicksAtUnixEpoch) / kTicksPerSecond;
    return stored;
}

// The ticks of a time in Unix seconds; 0 (no date) stays 0, and a time past what ticks can hold too.
constexpr std::int64_t ticksOfUnixSeconds(std::int64_t seconds) {
    constexpr std::int64_t limit = (INT64_MAX - kTicksAtUnixEpoch) / kTicksPerSecond;
    if (seconds == 0 || seconds > limit || seconds < -kTicksAtUnixEpoch / kTicksPerSecond)
        return 0;
    return seconds * kTicksPerSecond + kTicksAtUnixEpoch;
}

// The capture date of every live image (the images the master scan reads: not marked to delete, not
// in the trash) as "seconds" since 1970 of the table "captured", by the scan's rule: its EXIF date
// (image_exiv_attributes), else its creation date, each when it lies in the years 1 to 9999 (see
// above for the units; 0 is no date).
inline constexpr std::string_view capturedOfLiveImages =
    "WITH stored AS (\n"
    "    SELECT CASE WHEN e.date_time_int_64 >= 1000000000000000\n"
    "        THEN (e.date_time_int_64 - 621355968000000000) / 10000000 ELSE NULLIF(e.date_time_int_64, 0)\n"
    "        END AS exif,\n"
    "    CASE WHEN ma.creation_date_int_64 >= 1000000000000000\n"
    "        THEN (ma.creation_date_int_64 - 621355968000000000) / 10000000\n"
    "        ELSE NULLIF(ma.creation_date_int_64, 0) END AS creation\n"
    "    FROM images ma\n"
    "    LEFT OUTER JOIN image_user_attributes iua ON iua._out_id_int_64 = ma._id_int_64\n"
    "    LEFT OUTER JOIN image_exiv_attributes e ON e._out_id_int_64 = ma._id_int_64\n"
    "    WHERE ma.marked_to_delete_bool = 0 AND iua.trash_bool = 0),\n"
    "captured AS (\n"
    "    SELECT CASE WHEN exif >= -62135596800 AND exif < 253402300800 THEN exif\n"
    "        WHEN creation >= -62135596800 AND creation < 253402300800 THEN creation END AS seconds\n"
    "    FROM stored)\n";
// The days of those dates the date rule keeps, and the images on each.
inline constexpr std::string_view capturedPerDay =
    "SELECT JULIANDAY(DATE(DATETIME(seconds, 'unixepoch'))) as julian, count(*) as count\n"
    "FROM captured WHERE seconds >= -5364662400 AND seconds < 7289654400\n"
    "GROUP BY julian";
// The first and last of those dates the date rule keeps: mindate, maxdate.
inline constexpr std::string_view capturedRange =
    "SELECT MIN(seconds) as mindate, MAX(seconds) as maxdate\n"
    "FROM captured WHERE seconds >= -5364662400 AND seconds < 7289654400";
} // namespace luminar_dates

inline constexpr CreatorFolderNames luminarWriterFolderNames{
    {"LuminarCatalogCreatorOptions.FolderName.Masters", "The name of folder for masters in a Luminar export"},
    {"LuminarCatalogCreatorOptions.FolderName.Videos", "The name of folder for videos in a Luminar export"},
    {"LuminarCatalogCreatorOptions.FolderName.Previews",
     "The name of folder for previews in a Luminar export"}};

// What a Luminar option set starts with before the caller sets it up. The caller always gives the
// output name and folder; the output UUID, the three resolved folders and both template URLs start
// absent. The application version written starts as LuminarAppVersion luminar4.
struct LuminarCatalogCreatorOptionsDefaults : CreatorFolderDefaults<luminarWriterFolderNames> {
    bool separateImageAndVideoMasterHierarchies = true;
    // A further version of a master is written as a duplicate of the master.
    bool duplicateMasterToSynthesizeVersion = true;
    bool putAllDuplicatedMastersInAnAlbum = false;
    bool createReferencedFolders = false;
};

// The localized name of the one collection of the Luminar writer's own (the others are named as every
// database writer names them, writer_collection_names of DatabaseDestinationCreator.h): it holds the
// versions (version number above 1) of referenced masters when masters are not copied.
struct LuminarCatalogCreatorConstants {
    static constexpr LocalizedConstant VERSIONS_COLLECTION{
        "Luminar.Collection.Versions",
        "The name of the Luminar collection where all versions will be stored in case of "
        "copyReferencedMasterFiles == false, and fileIsReferenced == true, version numero > 1"};
    static const std::vector<std::string_view>& localizedKeys();
};

// The Luminar reader's queues and the SQL it runs, in declaration order. An image is live when
// marked_to_delete_bool = 0, and untrashed when its image_user_attributes row (joined on
// _out_id_int_64 = the image's _id_int_64) has trash_bool = 0. Columns ending in _date_int_64 hold
// Unix seconds.
struct LuminarCatalogHelperConstants {
    static constexpr std::string_view progressQueueLabel = "Luminar.Progress";
    static constexpr std::string_view incSyncQueueLabel = "io.quor.Sync.LuminarCatalogHelper";
    // A serial queue of background quality of service labelled progressQueueLabel.
    static DispatchQueue makeProgressQueue();
    // A concurrent queue labelled incSyncQueueLabel.
    static DispatchQueue makeIncSyncQueue();

    // number of live images per day of their capture dates (Julian day number), the dates the masters
    // are read with (luminar_dates::capturedOfLiveImages); only the days of the years 1800 to 2200 (the
    // date rule).
    static constexpr std::string_view _timeline_query =
        joinedText<luminar_dates::capturedOfLiveImages, luminar_dates::capturedPerDay>;
    // total file size of live images
    static constexpr std::string_view _masters_filesize_query =
        "            SELECT SUM(file_size_int_64) as fileSize\n"
        "            FROM images\n"
        "            WHERE  marked_to_delete_bool = 0";
    // distinct imports, date and index (one per import session), of every image
    static constexpr std::string_view _import_allSessionsIdsQuery =
        "            SELECT distinct import_date_int_64, import_index\n"
        "            FROM images";
    // distinct import index and date of live images
    static constexpr std::string_view _import_importQuery =
        "SELECT distinct import_index, import_date_int_64\n"
        "FROM images\n"
        "WHERE  marked_to_delete_bool = 0";
    // number of live, untrashed images
    static constexpr std::string_view _masters_simpleCountQuery =
        "SELECT count(*) as numrows\n"
        "FROM images ma\n"
        "LEFT OUTER JOIN image_user_attributes iua ON iua._out_id_int_64 = ma._id_int_64\n"
        "WHERE ma.marked_to_delete_bool = 0  AND iua.trash_bool = 0";
    // uuids of live, untrashed images
    static constexpr std::string_view _masters_allMasterIdsQuery =
        "SELECT ma.guid_wide_ch as uuid\n"
        "FROM images ma\n"
        "LEFT OUTER JOIN image_user_attributes iua ON iua._out_id_int_64 = ma._id_int_64\n"
        "WHERE ma.marked_to_delete_bool = 0  AND iua.trash_bool = 0";
    // one row per live, untrashed image with path, size, dates, import index, marker, colour, rating, edit
    // date and path id
    static constexpr std::string_view _masters_photoQuery =
        "    SELECT ma._id_int_64,ma.guid_wide_ch,ma.path_wide_ch, ma.width, ma.height, ma.file_size_int_64, "
        "ma.modification_date_int_64, ma.import_date_int_64, ma.import_index, "
        "ma.creation_date_int_64,iua.marker, "
        "iua.color, "
        "iua.rating, iua.edit_date_int_64, pi._key_id_int_64 as path_id_int_64\n"
        "    FROM images ma\n"
        "    LEFT OUTER JOIN image_user_attributes iua ON iua._out_id_int_64 = ma._id_int_64\n"
        "      LEFT OUTER JOIN paths_images pi ON _val_id_int_64 = ma._id_int_64\n"
        "    WHERE ma.marked_to_delete_bool = 0 AND iua.trash_bool = 0";
};

// The trigger of the empty catalogs: after every insert into filters_images it calls
// NotifyFilterRefUpdate, an SQL function that only Luminar itself defines. The writer drops it before
// its album inserts and creates it again with this text afterwards, so that the finished catalog
// carries it as the template did (the templates are made with the same text). Each of the three gaps
// before BEGIN, SELECT and END is a run of 28 blanks.
struct LuminarCatalogTemplateConstants {
    static constexpr std::string_view filterImageInsertTriggerName = "filter_image_insert_trigger";
    static constexpr std::string_view dropFilterImageInsertTrigger =
        "DROP TRIGGER filter_image_insert_trigger";
    static constexpr std::string_view createFilterImageInsertTrigger =
        "CREATE TRIGGER IF NOT EXISTS filter_image_insert_trigger AFTER INSERT ON filters_images"
        "                            BEGIN"
        "                            SELECT NotifyFilterRefUpdate('filters_images', 'INSERT', "
        "NEW._key_id_int_64, NEW._val_id_int_64);"
        "                            END;";
};

// The cached-previews helper guards its preview maps with one serial queue.
struct LuminarCatalogCachedPreviewsHelperConstants {
    static constexpr std::string_view lockQueueLabel = "luminar.previews.mutex";
    // A serial queue of unspecified quality of service labelled lockQueueLabel.
    static DispatchQueue makeLockQueue();
};

// Luminar definitions and records, starting values other than absent, empty, 0 or false. A volume
// never written has no row in the volumes table (-1) and counts as online. A master's file format
// starts as ImageType Unknown; masters' and versions' orientations start absent.
struct LuminarFileVolumeDefaults {
    bool isOnline = true;
    std::int64_t _id_int_64 = -1;
};

struct LuminarMasterDefinitionDefaults {
    std::string uuid = "Unset";
    bool currentStateIsOriginal = true;
};

struct LuminarVersionDefinitionDefaults {
    PhotoStatusFlag flagStatus = PhotoStatusFlag::none;
    PhotoColorTag colorTag = PhotoColorTag::clear;
};

// The reader's album and change-detection statements. Every value is bound; the leading blanks are
// part of the texts. Two differ from the texts they replace, so that they mean what they are used for:
// the modification date takes the larger of the two maxima that exist, over the attribute rows of each
// image (joined by their owner), and the masters that gained an edit state are found by the link
// rows' ids, the id space of the "maxStateId" counter they are compared with.
struct LuminarSynchronizationQuery {
    static constexpr std::string_view addedMastersSince =
        "    select guid_wide_ch as uuid from images where import_date_int_64 > ?";
    static constexpr std::string_view trashedMastersSince =
        "    SELECT guid_wide_ch as uuid from images ma\n"
        "    LEFT OUTER JOIN image_user_attributes iua ON iua._out_id_int_64 = ma._id_int_64\n"
        "    WHERE iua.trash_bool = 1 AND iua._trashed_date_int_64 > ?";
    static constexpr std::string_view editedMastersSince =
        "    SELECT guid_wide_ch as uuid from images ma\n"
        "    LEFT OUTER JOIN image_user_attributes iua ON iua._out_id_int_64 = ma._id_int_64\n"
        "    WHERE iua.edit_date_int_64 > ?";
    static constexpr std::string_view addedMastersCount =
        "    select count(*) as count from images where import_date_int_64 > ?";
    static constexpr std::string_view editedMastersCount =
        "    select count(*) as count from image_user_attributes where edit_date_int_64 > ?";
    static constexpr std::string_view trashedMastersCount =
        "    select count(*) as count from image_user_attributes where trash_bool = 1 AND "
        "_trashed_date_int_64 > ?";
    static constexpr std::string_view untrashedMastersCount =
        "    select count(*) as count from image_user_attributes where trash_bool = 0 AND "
        "_trashed_date_int_64 > ?";
    static constexpr std::string_view modifiedMastersSince =
        "    select guid_wide_ch as uuid from images left join image_user_attributes on images._id_int_64 = "
        "image_user_attributes._id_int_64\n"
        "    where max(modification_date_int_64,edit_date_int_64) > ?";
    static constexpr std::string_view albumsAboveId =
        "     SELECT _id_int_64 as uuid FROM filters WHERE _id_int_64 > ? "
        "AND marked_to_delete_bool = 0 and library_order > 0";
    static constexpr std::string_view mastersWithStatesAboveId =
        "            SELECT distinct im.guid_wide_ch as uuid from images im\n"
        "            LEFT JOIN image_history_state_proxy ip ON im._id_int_64 = ip._image_id_int_64\n"
        "            WHERE ip._id_int_64 > ?";
    static constexpr std::string_view fingerprintCounters =
        "                SELECT\n"
        "                         (select MAX(_id_int_64) FROM images)  as maxImageId,\n"
        "                         (select MAX(_id_int_64) from filters) as maxFilterId ,\n"
        "                         (select count(*) from images where marked_to_delete_bool = 0) as "
        "imageCount,\n"
        "                         (select count(*) as count from image_user_attributes where trash_bool = 1) "
        "as "
        "deletedImageCount,\n"
        "                         (select count(*) from filters where marked_to_delete_bool = 0) as "
        "filterCount,\n"
        "                         (select count(*) from filters where marked_to_delete_bool = 1) as "
        "deletedFilterCount ,\n"
        "                         (select MAX(import_date_int_64) from images) as maxImportDate,\n"
        "                         (select MAX(COALESCE(MAX(modification_date_int_64), "
        "MAX(edit_date_int_64)), "
        "COALESCE(MAX(edit_date_int_64), MAX(modification_date_int_64)))\n"
        "                            FROM images left join image_user_attributes on images._id_int_64 = "
        "image_user_attributes._out_id_int_64) as maxModificationDate,\n"
        "                         (select MAX(_id_int_64) from image_history_state_proxy) as maxStateId";

    // The albums: the live ones, and the members of one.
    static constexpr std::string_view albumIds =
        "SELECT _id_int_64\nFROM filters\nWHERE marked_to_delete_bool = 0 and "
        "library_order > 0";
    static constexpr std::string_view albumMembers =
        "SELECT filters_images._val_id_int_64, images.guid_wide_ch\nFROM filters_images\nLEFT JOIN images ON "
        "images._id_int_64 = filters_images._val_id_int_64\nWHERE filters_images._key_id_int_64 = ?";
};

// ----- The Luminar writer: the folders and files of a destination, its progress texts and the
// identity categories that name no table.
struct LuminarCatalogWriterConstants {
    // The edit-state folder inside the catalog folder, and the folder of the states' resources in it.
    static constexpr std::string_view HISTORY_FOLDER_NAME = "History";
    static constexpr std::string_view RESOURCES_FOLDER_NAME = "resources";
    // The empty migration database beside each template catalog.
    static constexpr std::string_view MIGRATION_DATABASE_NAME = "migration_db";
    static constexpr std::string_view MIGRATION_DATABASE_EXTENSION = "db";
    // Categories of the writer's generator that are not tables.
    static constexpr std::string_view volumeJSONCategory = "VolumeJSONEntity";
    static constexpr std::string_view importSessionCategory = "import_session";
    static constexpr std::string_view historyStateCategory = "HistoryState";
    static constexpr std::string_view historyStateProxyCategory = "HistoryStateProxy";
    static constexpr std::string_view migratedImageCategory = "MigratedImage";

    // Localized, each looked up once.
    static const std::string& untitledProjectName();
    static const std::string& startingExportMessage();
    static const std::string& exportCompletedMessage();
    static const std::string& preparingMastersAndVersionsMessage();
    static const std::string& convertingMastersAndVersionsMessage();
    static const std::string& preparingVideosMessage();
    static const std::string& convertingVideosMessage();
    static const std::string& convertingAllCollectionsMessage();
};

} // namespace quor
