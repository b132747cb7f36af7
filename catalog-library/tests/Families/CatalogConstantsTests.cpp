// Every SQL text of every reader family is prepared against a small schema of the tables and
// columns those texts name, so a misspelt table, column or keyword in one text fails here; every
// localized text resolves to an entry of the English string table; the readers' queues are made with
// the kind and quality of service their owners rely on.

#include "catalog-library/Catalogs/Conversion/DatabaseDestinationCreator.h"
#include "catalog-library/Catalogs/Families/AppleAperture/ApertureCatalogConstants.h"
#include "catalog-library/Catalogs/Families/CaptureOne/CaptureOneCatalogConstants.h"
#include "catalog-library/Catalogs/Families/LegacyPhotos/ApplePhotosCatalogConstants.h"
#include "catalog-library/Catalogs/Families/Lightroom/Schema/LightroomCatalogConstants.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarCatalogConstants.h"
#include "catalog-library/Catalogs/Families/Photos/NewApplePhotosCatalogConstants.h"
#include "catalog-library/Catalogs/Families/Template/CatalogCreatorTemplateConstants.h"
#include "core/Localization/Localized.h"
#include "database/Database.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

using namespace quor;

namespace {

// Pins the constants of the catalog families by running them through the engine or table that
// consumes them, with no catalog opened. The SQL tests share one path: a list of these
// name-and-text pairs and a schema go to expectAllPrepare, which compiles the texts and names the
// failing one. The remaining tests compare localized texts, queues, camera spellings, catalog
// identities and option defaults with values written out by hand. The tests can run in any order;
// the one piece of state that outlives a test body is the localization table, which the text test
// sets and then resets. The lists are kept by hand, so a new constant is checked once it is added
// to its list.
struct NamedSQL {
    // Used just as the trace label of a failure, so it repeats the constant's own name. Both
    // members are views and own nothing: the literal or constant behind them has to outlive the
    // list.
    std::string_view name;
    // Handed to SQLite as pointer and length, so the view needs no terminating zero.
    std::string_view sql;
};

// Prepares each text on a fresh in-memory database holding `schema`; the whole text must be one
// statement (nothing left after it).
void expectAllPrepare(std::string_view schema, const std::vector<NamedSQL>& queries) {
    // A new database per call keeps the families apart. The Aperture and the legacy Photos schema
    // both create RKMaster and RKVersion with different columns, so a second script on the same
    // connection would fail with "table already exists".
    Database database{std::filesystem::path(Database::inMemoryPath)};
    // The schema has to be in place before the loop, because SQLite resolves table and column
    // names while it prepares a statement. No rows are needed, since nothing is executed.
    database.executeScript(schema);
    for (const auto& [name, sql] : queries) {
        SCOPED_TRACE(std::string(name));
        // Checked apart from the return code below: for a text that is empty or holds nothing but
        // a comment, SQLite returns SQLITE_OK and leaves the statement null, and such a text must
        // fail here too.
        sqlite3_stmt* statement = nullptr;
        const char* tail = nullptr;
        // Compiles the text without stepping it, so parameters can stay unbound. This proves that
        // the syntax and the names are right, not that the query returns the right rows. The
        // length is passed explicitly, and SQLite sets the tail to the first byte after the first
        // statement, inside the caller's own text.
        int rc = sqlite3_prepare_v2(database.handle(), sql.data(), static_cast<int>(sql.size()), &statement,
                                    &tail);
        // EXPECT rather than ASSERT, so one bad text does not hide the ones after it. The message
        // is read from the connection before another call can replace it.
        EXPECT_EQ(rc, SQLITE_OK) << sqlite3_errmsg(database.handle());
        EXPECT_NE(statement, nullptr);
        if (tail != nullptr) {
            // The remaining length is the end of the text minus the tail. For "SELECT 1; " the
            // tail is one space, no other character is found and the check passes; for "SELECT 1;
            // SELECT 2" it finds the S at index 1 and fails. Just spaces, line feeds and tabs may
            // follow, so a comment after the semicolon counts as a leftover.
            EXPECT_EQ(std::string_view(tail, sql.data() + sql.size() - tail).find_first_not_of(" \n\t"),
                      std::string_view::npos);
        }
        // Finalizing a null statement is a harmless no-op, so a failed prepare needs no branch of
        // its own. The call belongs inside the loop: sqlite3_close refuses to close a connection
        // that still has unfinalized statements.
        sqlite3_finalize(statement);
    }
}

} // namespace

// Covers the queries of the Lightroom reader. A failure here means that a text and the schema
// below disagree, so a query that starts to use another column needs that column added to the
// schema in the same change.
TEST(CatalogConstantsTests, LightroomReaderSQLPrepares) {
    // Columns are declared without types, which SQLite allows: preparing needs the names alone.
    // The schema is cut down to what the queries read and is no description of a whole Lightroom
    // catalog.
    constexpr std::string_view schema = R"(
        CREATE TABLE Adobe_variablesTable (id_local INTEGER PRIMARY KEY, name, type, value);
        CREATE TABLE AgLibraryImport (id_local INTEGER PRIMARY KEY, name, importDate);
        CREATE TABLE Adobe_images (id_local INTEGER PRIMARY KEY, id_global, copyName, fileFormat, captureTime,
            originalCaptureTime, fileWidth, fileHeight, orientation, rootFile, rating, masterImage, touchTime);
        CREATE TABLE Adobe_AdditionalMetadata (id_local INTEGER PRIMARY KEY, image, isRawFile);
        CREATE TABLE AgLibraryImportImage (id_local INTEGER PRIMARY KEY, image, import);
        CREATE TABLE AgLibraryCollectionStack (id_local INTEGER PRIMARY KEY, id_global, text, collapsed, collection);
        CREATE TABLE AgLibraryFolderStack (id_local INTEGER PRIMARY KEY, id_global, text, collapsed);
        CREATE TABLE AgLibraryCollection (id_local INTEGER PRIMARY KEY, name, parent, creationId, systemOnly);
        CREATE TABLE AgLibraryCollectionImage (id_local INTEGER PRIMARY KEY, image, collection);
        CREATE TABLE AgLibraryKeyword (id_local INTEGER PRIMARY KEY, keywordType);
        CREATE TABLE AgLibraryKeywordFace (id_local INTEGER PRIMARY KEY, userReject);
        CREATE TABLE AgLibraryImageOzAssetIds (id_local INTEGER PRIMARY KEY);
    )";
    // Each constant is paired with its name spelt out, because C++ cannot recover the name from
    // the value. When a constant is renamed the compiler catches the second half of the pair,
    // while the label has to be changed by hand.
    expectAllPrepare(
        schema,
        {{"_variable_Query", LightroomCatalogHelperConstants::_variable_Query},
         {"_import_allSessionsIdsQuery", LightroomCatalogHelperConstants::_import_allSessionsIdsQuery},
         {"_import_importQuery", LightroomCatalogHelperConstants::_import_importQuery},
         {"_masters_simpleCountQuery", LightroomCatalogHelperConstants::_masters_simpleCountQuery},
         {"_masters_allMasterIdsQuery", LightroomCatalogHelperConstants::_masters_allMasterIdsQuery},
         {"_masters_allMasterLocalGlobalQuery",
          LightroomCatalogHelperConstants::_masters_allMasterLocalGlobalQuery},
         {"_masters_photoQuery", LightroomCatalogHelperConstants::_masters_photoQuery},
         {"_master_changeTag", LightroomCatalogHelperConstants::_master_changeTag},
         {"_versions_allVersionIdsQuery", LightroomCatalogHelperConstants::_versions_allVersionIdsQuery},
         {"_versions_allVirtualCopiesIdsQuery",
          LightroomCatalogHelperConstants::_versions_allVirtualCopiesIdsQuery},
         {"_versions_simpleCountQuery", LightroomCatalogHelperConstants::_versions_simpleCountQuery},
         {"_versions_simpleCountQuery_for_target_master",
          LightroomCatalogHelperConstants::_versions_simpleCountQuery_for_target_master},
         {"_collection_stacks_query", LightroomCatalogHelperConstants::_collection_stacks_query},
         {"_folder_stacks_query", LightroomCatalogHelperConstants::_folder_stacks_query},
         {"_collections_allIdsQuery", LightroomCatalogHelperConstants::_collections_allIdsQuery},
         {"_collections_collectionQuery", LightroomCatalogHelperConstants::_collections_collectionQuery},
         {"_collections_singleCollectionQuery",
          LightroomCatalogHelperConstants::_collections_singleCollectionQuery},
         {"_collections_contentQuery", LightroomCatalogHelperConstants::_collections_contentQuery},
         {"_faces_count_query", LightroomCatalogHelperConstants::_faces_count_query},
         {"_faces_detection_count_query", LightroomCatalogHelperConstants::_faces_detection_count_query},
         {"_masters_in_cloud_query", LightroomCatalogHelperConstants::_masters_in_cloud_query}});
}

// The Aperture reader's queries draw on two databases, but a single connection holding the tables
// of both is enough to prepare them. The test therefore shows that the names exist, not in which
// of the two databases they are found.
TEST(CatalogConstantsTests, ApertureReaderSQLPrepares) {
    // The tables of the library database and of its properties database together.
    constexpr std::string_view schema = R"(
        CREATE TABLE RKMaster (modelId INTEGER PRIMARY KEY, uuid, type, subtype, imagePath, streamAssetId);
        CREATE TABLE RKVersion (modelId INTEGER PRIMARY KEY, uuid, name, masterUuid, masterId, processedHeight,
            processedWidth, masterHeight, masterWidth, rotation, createDate, imageDate, versionNumber,
            hasAdjustments, hasEnabledAdjustments, mainRating, isFlagged, colorLabelIndex, isOriginal, isInTrash,
            showInLibrary, imageTimeZoneName);
        CREATE TABLE RKUniqueString (modelId INTEGER PRIMARY KEY, stringProperty);
        CREATE TABLE RKIptcProperty (modelId INTEGER PRIMARY KEY, versionId, propertyKey, stringId);
        CREATE TABLE RKExifStringProperty (modelId INTEGER PRIMARY KEY, versionId, propertyKey, stringId);
        CREATE TABLE RKExifNumberProperty (modelId INTEGER PRIMARY KEY, versionId, propertyKey, numberProperty);
        CREATE TABLE RKOtherProperty (modelId INTEGER PRIMARY KEY, versionId, propertyKey, propertyType, stringId);
        CREATE TABLE RKImageProxyState (modelId INTEGER PRIMARY KEY, versionUuid, fullSizePreviewPath,
            thumbnailPath, miniThumbnailPath, thumbnailWidth, thumbnailHeight);
        CREATE TABLE RKKeywordForVersion (modelId INTEGER PRIMARY KEY, versionId, keywordId);
        CREATE TABLE RKFaceName (modelId INTEGER PRIMARY KEY, faceKey);
        CREATE TABLE RKDetectedFace (modelId INTEGER PRIMARY KEY, faceKey, ignore, rejected);
        CREATE TABLE RKVersionFaceContent (modelId INTEGER PRIMARY KEY, isNamed);
    )";
    // The texts for versions and for masters are listed separately even where they read the same
    // kind of property, such as IPTC or EXIF, since each is a constant of its own and can go wrong
    // alone.
    expectAllPrepare(
        schema,
        {{"_masters_inCloudOnly_CountQuery", ApertureCatalogHelperConstants::_masters_inCloudOnly_CountQuery},
         {"_versions_photoQuery", ApertureCatalogHelperConstants::_versions_photoQuery},
         {"_versions_countPhotoQuery", ApertureCatalogHelperConstants::_versions_countPhotoQuery},
         {"_versions_photoQuery_for_target_master",
          ApertureCatalogHelperConstants::_versions_photoQuery_for_target_master},
         {"_versions_countPhotoQuery_for_target_master",
          ApertureCatalogHelperConstants::_versions_countPhotoQuery_for_target_master},
         {"_versions_iptcQuery", ApertureCatalogHelperConstants::_versions_iptcQuery},
         {"_versions_exifQuery", ApertureCatalogHelperConstants::_versions_exifQuery},
         {"_versions_exifNumberQuery", ApertureCatalogHelperConstants::_versions_exifNumberQuery},
         {"_versions_otherQuery", ApertureCatalogHelperConstants::_versions_otherQuery},
         {"_versions_imageProxyQuery", ApertureCatalogHelperConstants::_versions_imageProxyQuery},
         {"_versions_keywordsQuery", ApertureCatalogHelperConstants::_versions_keywordsQuery},
         {"_versions_countVideoQuery", ApertureCatalogHelperConstants::_versions_countVideoQuery},
         {"_versions_videoUuidQuery", ApertureCatalogHelperConstants::_versions_videoUuidQuery},
         {"_versions_videoQuery", ApertureCatalogHelperConstants::_versions_videoQuery},
         {"_faces_count_query", ApertureCatalogHelperConstants::_faces_count_query},
         {"_faces_detectionCount_query", ApertureCatalogHelperConstants::_faces_detectionCount_query},
         {"_faces_namedContentCount_query", ApertureCatalogHelperConstants::_faces_namedContentCount_query},
         {"_masters_iptcQuery", ApertureCatalogHelperConstants::_masters_iptcQuery},
         {"_masters_exifQuery", ApertureCatalogHelperConstants::_masters_exifQuery},
         {"_masters_exifNumberQuery", ApertureCatalogHelperConstants::_masters_exifNumberQuery},
         {"_masters_otherStringQuery", ApertureCatalogHelperConstants::_masters_otherStringQuery}});
}

// Looks much like the Aperture test, but the two schemas must not be merged. RKMaster here has
// fingerprint, uti and importGroupUuid, which the Aperture one lacks, and a union would let a
// query of one family pass with a column that its own schema here does not have.
TEST(CatalogConstantsTests, LegacyPhotosReaderSQLPrepares) {
    // The note tables share one shape (attachedToId, keyPath, value) and differ in owner and value
    // kind. They are still created one by one, because each query names its table literally and a
    // missing table fails the prepare just as a missing column does.
    constexpr std::string_view schema = R"(
        CREATE TABLE RKImportGroup (modelId INTEGER PRIMARY KEY, uuid, name, importDate, isSynthesized);
        CREATE TABLE RKMaster (modelId INTEGER PRIMARY KEY, uuid, fingerprint, uti, fileSize, isInTrash,
            importGroupUuid, name, originalVersionName, imagePath, imageDate, alternateMasterUuid, width, height,
            orientation, isTrulyRaw, fileIsReference, imageTimeZoneOffsetSeconds);
        CREATE TABLE RKCloudResource (modelId INTEGER PRIMARY KEY, fingerprint, isOnDisk);
        CREATE TABLE RKVersion (modelId INTEGER PRIMARY KEY, uuid, name, type, subType, masterUuid, masterId,
            processedHeight, processedWidth, masterHeight, masterWidth, orientation, createDate, imageDate,
            versionNumber, hasAdjustments, adjustmentUuid, mainRating, extendedDescription, isFavorite, latitude,
            longitude, exifLatitude, exifLongitude, isInTrash, showInLibrary, imageTimeZoneName);
        CREATE TABLE liStringAtom (modelId INTEGER PRIMARY KEY, string);
        CREATE TABLE RKMaster_integerNote (modelId INTEGER PRIMARY KEY, attachedToId, keyPath, value);
        CREATE TABLE RKVersion_integerNote (modelId INTEGER PRIMARY KEY, attachedToId, keyPath, value);
        CREATE TABLE RKMaster_stringNote (modelId INTEGER PRIMARY KEY, attachedToId, keyPath, value);
        CREATE TABLE RKVersion_stringNote (modelId INTEGER PRIMARY KEY, attachedToId, keyPath, value);
        CREATE TABLE RKVersion_dateNote (modelId INTEGER PRIMARY KEY, attachedToId, keyPath, value);
        CREATE TABLE RKVersion_decimalNote (modelId INTEGER PRIMARY KEY, attachedToId, keyPath, value);
        CREATE TABLE RKMaster_dataNote (modelId INTEGER PRIMARY KEY, attachedToId, keyPath, value);
    )";
    // Preparing compares neither results nor speed: the string query marked inefficient and its
    // plainer-named counterpart are held to the same requirement, that they compile against the
    // same tables.
    expectAllPrepare(
        schema,
        {{"_import_allSessionsIdsQuery", ApplePhotosCatalogHelperConstants::_import_allSessionsIdsQuery},
         {"_import_importQuery", ApplePhotosCatalogHelperConstants::_import_importQuery},
         {"_masters_inCloudOnly_CountQueryUTI",
          ApplePhotosCatalogHelperConstants::_masters_inCloudOnly_CountQueryUTI},
         {"_masters_inCloudOnly_fileSize", ApplePhotosCatalogHelperConstants::_masters_inCloudOnly_fileSize},
         {"_masters_inCloudOnly_CountQuery",
          ApplePhotosCatalogHelperConstants::_masters_inCloudOnly_CountQuery},
         {"_masters_OnDisk_CountQuery", ApplePhotosCatalogHelperConstants::_masters_OnDisk_CountQuery},
         {"_masters_simpleCountQuery", ApplePhotosCatalogHelperConstants::_masters_simpleCountQuery},
         {"_masters_countQuery", ApplePhotosCatalogHelperConstants::_masters_countQuery},
         {"_masters_allMasterIdsQuery", ApplePhotosCatalogHelperConstants::_masters_allMasterIdsQuery},
         {"_masters_photoQuery", ApplePhotosCatalogHelperConstants::_masters_photoQuery},
         {"_versions_countQuery", ApplePhotosCatalogHelperConstants::_versions_countQuery},
         {"_versions_allVersionIdsQuery", ApplePhotosCatalogHelperConstants::_versions_allVersionIdsQuery},
         {"_versions_photoQuery", ApplePhotosCatalogHelperConstants::_versions_photoQuery},
         {"_masters_propertyIntegerQuery", ApplePhotosCatalogHelperConstants::_masters_propertyIntegerQuery},
         {"_versions_propertyIntegerQuery",
          ApplePhotosCatalogHelperConstants::_versions_propertyIntegerQuery},
         {"_masters_propertyStringQuery_inefficient",
          ApplePhotosCatalogHelperConstants::_masters_propertyStringQuery_inefficient},
         {"_masters_propertyStringQuery", ApplePhotosCatalogHelperConstants::_masters_propertyStringQuery},
         {"_versions_propertyStringQuery", ApplePhotosCatalogHelperConstants::_versions_propertyStringQuery},
         {"_versions_propertyDateQuery", ApplePhotosCatalogHelperConstants::_versions_propertyDateQuery},
         {"_versions_propertyDecimalQuery",
          ApplePhotosCatalogHelperConstants::_versions_propertyDecimalQuery},
         {"_masters_mediaPropertyDataQuery",
          ApplePhotosCatalogHelperConstants::_masters_mediaPropertyDataQuery}});
}

// Covers the Luminar reader's queries, which need far fewer tables than the other families.
TEST(CatalogConstantsTests, LuminarReaderSQLPrepares) {
    // Endings such as _int_64, _wide_ch and _bool are part of the column names, not SQL types, so
    // a query has to spell them in full: file_size would not match file_size_int_64.
    constexpr std::string_view schema = R"(
        CREATE TABLE images (_id_int_64 INTEGER PRIMARY KEY, guid_wide_ch, path_wide_ch, width, height,
            file_size_int_64, modification_date_int_64, import_date_int_64, creation_date_int_64, import_index,
            marked_to_delete_bool);
        CREATE TABLE image_user_attributes (_id_int_64 INTEGER PRIMARY KEY, _out_id_int_64, marker, color, rating,
            edit_date_int_64, trash_bool);
        CREATE TABLE paths_images (_key_id_int_64, _val_id_int_64);
        CREATE TABLE image_exiv_attributes (_id_int_64 INTEGER PRIMARY KEY, _out_id_int_64, date_time_int_64);
    )";
    // As with the other families, the whole list runs on one connection. The texts are only
    // compiled, so their order in the list does not matter.
    expectAllPrepare(
        schema, {{"_timeline_query", LuminarCatalogHelperConstants::_timeline_query},
                 {"_masters_filesize_query", LuminarCatalogHelperConstants::_masters_filesize_query},
                 {"_import_allSessionsIdsQuery", LuminarCatalogHelperConstants::_import_allSessionsIdsQuery},
                 {"_import_importQuery", LuminarCatalogHelperConstants::_import_importQuery},
                 {"_masters_simpleCountQuery", LuminarCatalogHelperConstants::_masters_simpleCountQuery},
                 {"_masters_allMasterIdsQuery", LuminarCatalogHelperConstants::_masters_allMasterIdsQuery},
                 {"_masters_photoQuery", LuminarCatalogHelperConstants::_masters_photoQuery}});
}

// Works in two passes. The first looks up the keys that the owners list directly in the JSON,
// without the localization code; the second installs the same file as the active table and calls
// the text functions. The first finds an entry that is absent or empty, the second a function that
// does not turn its key into text.
TEST(CatalogConstantsTests, LocalizedTextsHaveEnglishEntries) {
    // The source table (the tests' data folder lies in the library's tests folder).
    const auto tablePath = std::filesystem::path(QUOR_TEST_DATA_DIR).parent_path().parent_path() /
                           "Resources" / "en.strings.json";
    // The ASSERT on the stream ends the test with the path in the message. Without it a missing
    // file would surface as a JSON parse exception, which says nothing about where the file was
    // looked for.
    std::ifstream stream(tablePath);
    ASSERT_TRUE(stream) << tablePath;
    const auto table = nlohmann::json::parse(stream);

    // Holds pointers to the key lists instead of copies. Taking the address compiles because
    // localizedKeys() returns a reference, and the lists must live on after that call. A family
    // with texts of its own has to be added here for its keys to be checked.
    const std::vector<std::pair<std::string_view, const std::vector<std::string_view>*>> keyLists{
        {"LightroomCatalogCreatorOptionsDefaults", &LightroomCatalogCreatorOptionsDefaults::localizedKeys()},
        {"LightroomCatalogCreatorConstants", &LightroomCatalogCreatorConstants::localizedKeys()},
        {"CaptureOneCatalogCreatorOptionsDefaults",
         &CaptureOneCatalogCreatorOptionsDefaults::localizedKeys()},
        {"LuminarCatalogCreatorOptionsDefaults", &LuminarCatalogCreatorOptionsDefaults::localizedKeys()},
        {"LuminarCatalogCreatorConstants", &LuminarCatalogCreatorConstants::localizedKeys()},
        {"NewApplePhotosCatalogCreatorOptionsDefaults",
         &NewApplePhotosCatalogCreatorOptionsDefaults::localizedKeys()},
        {"CatalogCreator_TemplateOptionsDefaults", &CatalogCreator_TemplateOptionsDefaults::localizedKeys()},
        {"CatalogCreator_TemplateConstants", &CatalogCreator_TemplateConstants::localizedKeys()},
        {"ApertureCatalogHelperTexts", &ApertureCatalogHelperTexts::localizedKeys()},
        {"writer_collection_names", &writer_collection_names::localizedKeys()},
    };
    for (const auto& [owner, keys] : keyLists) {
        SCOPED_TRACE(std::string(owner));
        // An empty list would let the loop below pass without checking anything, so it counts as a
        // failure in its own right.
        EXPECT_FALSE(keys->empty());
        for (auto key : *keys) {
            const auto entry = table.find(std::string(key));
            // ASSERT, because the next line dereferences the iterator and the end iterator must
            // not be dereferenced. Leaving the test at this point is harmless for later tests: the
            // localization table has not been changed yet.
            ASSERT_NE(entry, table.end()) << key;
            // The type is tested first, and the && stops there for a number or an object;
            // get<std::string>() would throw on those and end the test without naming the key.
            EXPECT_TRUE(entry->is_string() && !entry->get<std::string>().empty()) << key;
        }
    }

    // Each text function resolves its own key: with the real table, none of them shows a raw key.
    setLocalizationTable(tablePath);
    // The entries are the functions themselves, not their results: without parentheses nothing is
    // looked up until the loop calls them, by which time the table is installed. Their position
    // matters when reading a failure, which reports a zero-based index: text 0 is Lightroom's
    // MASTER_FOLDER_NAME and text 3 its BRONTAVEL_IMPORT_FOLDER.
    const std::vector<std::function<std::string()>> texts{
        LightroomCatalogCreatorOptionsDefaults::MASTER_FOLDER_NAME,
        LightroomCatalogCreatorOptionsDefaults::PREVIEW_FOLDER_NAME,
        LightroomCatalogCreatorOptionsDefaults::VIDEO_FOLDER_NAME,
        LightroomCatalogCreatorConstants::BRONTAVEL_IMPORT_FOLDER,
        LightroomCatalogCreatorConstants::BRONTAVEL_COLLECTION_SET,
        LightroomCatalogCreatorConstants::ALBUM_COLLECTION_SET,
        LightroomCatalogCreatorConstants::PROJECTS_COLLECTION_SET,
        LightroomCatalogCreatorConstants::ALL_ALBUMS_COLLECTION_SET,
        LightroomCatalogCreatorConstants::ALL_PROJECTS_COLLECTION_SET,
        LightroomCatalogCreatorConstants::BRONTAVEL_IMPORT_COLLECTION,
        LightroomCatalogCreatorConstants::EXACT_CONVERSION_COLLECTION,
        LightroomCatalogCreatorConstants::APPROX_CONVERSION_COLLECTION,
        LightroomCatalogCreatorConstants::LOSSY_CONVERSION_COLLECTION,
        LightroomCatalogCreatorConstants::COMPLEX_STACKS_COLLECTION,
        LightroomCatalogCreatorConstants::VIDEOS_COLLECTION,
        LightroomCatalogCreatorConstants::MIGRATED_PREVIEWS_COLLECTION,
        LightroomCatalogCreatorConstants::START_MESSAGE,
        LightroomCatalogCreatorConstants::END_MESSAGE,
        LightroomCatalogCreatorConstants::PREPARE_MASTERS_AND_VERSIONS_MESSAGE,
        LightroomCatalogCreatorConstants::CONVERT_MASTERS_AND_VERSIONS_MESSAGE,
        LightroomCatalogCreatorConstants::PROCESSING_STACKS_MESSAGE,
        LightroomCatalogCreatorConstants::PREPARING_VIDEOS_MESSAGE,
        LightroomCatalogCreatorConstants::CONVERTING_VIDEOS_MESSAGE,
        LightroomCatalogCreatorConstants::CONVERTING_COLLECTIONS_MESSAGE,
        LightroomCatalogCreatorConstants::CONVERTING_PROJECTS_MESSAGE,
        CaptureOneCatalogCreatorOptionsDefaults::MASTER_FOLDER_NAME,
        CaptureOneCatalogCreatorOptionsDefaults::VIDEO_FOLDER_NAME,
        CaptureOneCatalogCreatorOptionsDefaults::PREVIEW_FOLDER_NAME,
        LuminarCatalogCreatorOptionsDefaults::MASTER_FOLDER_NAME,
        LuminarCatalogCreatorOptionsDefaults::VIDEO_FOLDER_NAME,
        LuminarCatalogCreatorOptionsDefaults::PREVIEW_FOLDER_NAME,
        LuminarCatalogCreatorConstants::VERSIONS_COLLECTION,
        NewApplePhotosCatalogCreatorOptionsDefaults::MASTER_FOLDER_NAME,
        NewApplePhotosCatalogCreatorOptionsDefaults::VIDEO_FOLDER_NAME,
        NewApplePhotosCatalogCreatorOptionsDefaults::PREVIEW_FOLDER_NAME,
        CatalogCreator_TemplateOptionsDefaults::MASTER_FOLDER_NAME,
        CatalogCreator_TemplateOptionsDefaults::VIDEO_FOLDER_NAME,
        CatalogCreator_TemplateOptionsDefaults::PREVIEW_FOLDER_NAME,
        CatalogCreator_TemplateConstants::BRONTAVEL_IMPORT_FOLDER,
        CatalogCreator_TemplateConstants::EXACT_CONVERSION_COLLECTION,
        CatalogCreator_TemplateConstants::APPROX_CONVERSION_COLLECTION,
        CatalogCreator_TemplateConstants::LOSSY_CONVERSION_COLLECTION,
        writer_collection_names::brontavelImport,
        writer_collection_names::exactConversion,
        writer_collection_names::approximateConversion,
        writer_collection_names::lossyConversion,
        writer_collection_names::migratedPreviews,
    };
    for (std::size_t index = 0; index < texts.size(); ++index) {
        const auto text = texts[index]();
        // Asks whether the returned text is itself a key of the table, which is how an unresolved
        // text would look. It follows that an English text must not be spelt exactly like one of
        // the keys, or it fails here although it was resolved.
        EXPECT_FALSE(table.contains(text)) << "text " << index << " shows its key " << text;
    }
    // The Lightroom import folder and import collection always carry the same name.
    EXPECT_EQ(LightroomCatalogCreatorConstants::BRONTAVEL_IMPORT_FOLDER(),
              LightroomCatalogCreatorConstants::BRONTAVEL_IMPORT_COLLECTION());
    // Must stay the last step. The table is set through a free function and not through an object
    // of this test, so without the reset later tests in the same process would run with the
    // English texts. The checks since the table was installed are EXPECTs, so a failed one still
    // reaches this line.
    setLocalizationTable({});
}

// Builds a queue with each factory and inspects its properties without submitting work to it.
TEST(CatalogConstantsTests, ReaderQueuesHaveTheirKindAndQuality) {
    // Each queue against the recorded label (texts written out here, not taken from the constants),
    // kind and quality of service.
    struct Case {
        // Made by the family's own factory, so the case covers what callers of that factory get
        // and not just the constants behind it.
        DispatchQueue queue;
        std::string_view constant;
        // The literal that both the queue's label and the exported constant are compared with. It
        // also serves as the trace text of the case.
        std::string_view recorded;
        bool concurrent;
        QualityOfService qos;
    };
    // The rows follow a pattern. The incSync queues are concurrent with unspecified quality of
    // service, and the progress queues are serial and run in the background. Luminar's preview
    // lock queue is serial with unspecified quality: a serial queue runs one block at a time,
    // which is what lets it serve as a lock, so making it concurrent would remove the exclusion.
    const std::vector<Case> cases{
        {LightroomCatalogHelperConstants::makeIncSyncQueue(),
         LightroomCatalogHelperConstants::incSyncQueueLabel, "io.quor.Sync.LightroomCatalogHelper", true,
         QualityOfService::unspecified},
        {ApertureCatalogHelperConstants::makeIncSyncQueue(),
         ApertureCatalogHelperConstants::incSyncQueueLabel, "io.quor.Sync.ApertureCatalogHelper", true,
         QualityOfService::unspecified},
        {ApertureCatalogHelperConstants::makeProgressQueue(),
         ApertureCatalogHelperConstants::progressQueueLabel, "AppleAperture.Progress", false,
         QualityOfService::background},
        {ApplePhotosCatalogHelperConstants::makeProgressQueue(),
         ApplePhotosCatalogHelperConstants::progressQueueLabel, "ApplePhotos.Progress", false,
         QualityOfService::background},
        {CaptureOneCatalogHelperConstants::makeIncSyncQueue(),
         CaptureOneCatalogHelperConstants::incSyncQueueLabel, "io.quor.Sync.CaptureOneCatalogHelper", true,
         QualityOfService::unspecified},
        {CaptureOneCatalogHelperConstants::makeProgressQueue(),
         CaptureOneCatalogHelperConstants::progressQueueLabel, "PhaseOneCaptureOne.Progress", false,
         QualityOfService::background},
        {LuminarCatalogHelperConstants::makeIncSyncQueue(), LuminarCatalogHelperConstants::incSyncQueueLabel,
         "io.quor.Sync.LuminarCatalogHelper", true, QualityOfService::unspecified},
        {LuminarCatalogHelperConstants::makeProgressQueue(),
         LuminarCatalogHelperConstants::progressQueueLabel, "Luminar.Progress", false,
         QualityOfService::background},
        {LuminarCatalogCachedPreviewsHelperConstants::makeLockQueue(),
         LuminarCatalogCachedPreviewsHelperConstants::lockQueueLabel, "luminar.previews.mutex", false,
         QualityOfService::unspecified},
        {NewApplePhotosCatalogHelperConstants::makeIncSyncQueue(),
         NewApplePhotosCatalogHelperConstants::incSyncQueueLabel, "io.quor.Sync.NewApplePhotosCatalogHelper",
         true, QualityOfService::unspecified},
        {NewApplePhotosCatalogHelperConstants::makeProgressQueue(),
         NewApplePhotosCatalogHelperConstants::progressQueueLabel, "AppleAperture.Progress", false,
         QualityOfService::background},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.recorded));
        // The label and the constant are each compared with the literal rather than with each
        // other. If the factory uses the constant, changing it would move both together, and a
        // comparison between the two would still pass.
        EXPECT_EQ(c.queue.label(), c.recorded);
        EXPECT_EQ(c.constant, c.recorded);
        EXPECT_EQ(c.queue.isConcurrent(), c.concurrent);
        EXPECT_EQ(c.queue.qos(), c.qos);
    }
}

TEST(CatalogConstantsTests, CaptureOneCameraTranslation) {
    // The count below pins the table as a whole. Adding a new spelling gives 165 and needs the
    // number raised; if the size stays at 164 after an addition, the added source was already in
    // the table.
    const auto& translation = CaptureOneDataHelperConstants::translation();
    // Every spelling appears once: a repeated source in the table would silently drop an entry.
    EXPECT_EQ(translation.size(), 164U);
    // The target is not simply the source in lower case: an S45 maps to an s90, so the table
    // cannot be replaced by a conversion rule. at() throws for a missing key, which GoogleTest
    // reports as a failure of this test.
    EXPECT_EQ(translation.at("CanonPowerShotS45"), "canonpowershots90");
    EXPECT_EQ(translation.at("SigmaDP1"), "");
    // The neighbouring model number is absent although S45 is present, which shows that lookup
    // takes the exact spelling and not a prefix or a similar name. count() asks this without
    // throwing.
    EXPECT_EQ(translation.count("CanonPowerShotS46"), 0U);
}

// The identity is drawn when a defaults object is constructed, so two objects must differ. Were it
// computed once and shared, for example through a static, the comparison below would fail.
TEST(CatalogConstantsTests, CaptureOneReadersStartWithDifferentCatalogIdentities) {
    CaptureOneCatalogHelperDefaults first;
    CaptureOneCatalogHelperDefaults second;
    EXPECT_NE(first._catalogUUID, second._catalogUUID);
    // A random UUID in its upper-case text form: 8-4-4-4-12 hexadecimal digits.
    for (const auto& uuid : {first._catalogUUID, second._catalogUUID}) {
        // 36 is 32 hexadecimal digits plus 4 hyphens. ASSERT stops here on another length, since
        // the positions tested in the loop mean nothing for a text of a different size.
        ASSERT_EQ(uuid.size(), 36u) << uuid;
        for (std::size_t i = 0; i < uuid.size(); ++i) {
            // The positions follow from the groups: 8 digits fill 0 to 7, so the first hyphen is
            // at 8; each group of 4 then moves the next hyphen by 5, to 13, 18 and 23, which
            // leaves 24 to 35 for the last 12 digits. Elsewhere a lower-case a to f fails. The
            // cast to unsigned char is needed because isdigit is undefined for negative values.
            if (i == 8 || i == 13 || i == 18 || i == 23)
                EXPECT_EQ(uuid[i], '-') << uuid;
            else
                EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(uuid[i])) ||
                            (uuid[i] >= 'A' && uuid[i] <= 'F'))
                    << uuid;
        }
    }
    // Unlike the random identities above, this one is a fixed constant, so code that uses it gets
    // the same catalog identity in each run. It is compared with the full literal so that a change
    // to it shows up here.
    EXPECT_EQ(CaptureOneCatalogHelperConstants::CATALOG_UUID_FOR_UNITTESTING,
              "CAFC244D-F72E-44D0-B6D7-B3BCF8C497A9");
}

TEST(CatalogConstantsTests, WritersOptionDefaultsAreTheRecordedStartingValues) {
    // The fields every writer reads, as each family's option set starts, written out here rather than
    // taken from the shared defaults: a change of the shared value must not move a family silently.
    struct Case {
        std::string_view family;
        // Holds the shared fields alone: the family's own options object is converted to this type
        // when the case is built, and the fields that just that family has are lost. Those are
        // checked on whole objects after the loop.
        CommonCreatorOptions actual;
        // This and the next three are the expected values, filled by position in the table below.
        // All four are bool, so the compiler would accept them in the wrong order; their order
        // here and in the rows has to match.
        bool copyReferencedMasterFiles;
        bool exportSidecarXMP;
        bool ignoreVideos;
        bool adjustDevelopSettingsUsingML;
    };
    // The families differ in one of the four values, ignoreVideos: Lightroom and CaptureOne start
    // with false and so take videos along, while the other three start with true. A single default
    // shared by the families could not express this.
    const std::vector<Case> cases{
        {"Lightroom", LightroomCatalogCreatorOptionsDefaults{}, false, false, false, true},
        {"CaptureOne", CaptureOneCatalogCreatorOptionsDefaults{}, false, false, false, true},
        {"Luminar", LuminarCatalogCreatorOptionsDefaults{}, false, false, true, true},
        {"NewApplePhotos", NewApplePhotosCatalogCreatorOptionsDefaults{}, false, false, true, true},
        {"CatalogCreator_Template", CatalogCreator_TemplateOptionsDefaults{}, false, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.family));
        // EXPECT lets the remaining fields and families be checked after a mismatch, so one run
        // shows how far a change of a shared default reaches.
        EXPECT_EQ(c.actual.copyReferencedMasterFiles, c.copyReferencedMasterFiles);
        EXPECT_EQ(c.actual.exportSidecarXMP, c.exportSidecarXMP);
        EXPECT_EQ(c.actual.ignoreVideos, c.ignoreVideos);
        EXPECT_EQ(c.actual.adjustDevelopSettingsUsingML, c.adjustDevelopSettingsUsingML);
        // Every family starts flat, without previews and without a preview suffix.
        EXPECT_EQ(c.actual.folderLayout, FolderLayoutType::Flat);
        EXPECT_EQ(c.actual.previewImportType, PreviewImportType::Never);
        // Pinned even though the import type is Never: the quality is a separate field and keeps
        // its own starting value, whatever the type is set to.
        EXPECT_EQ(c.actual.previewImportQuality, PreviewImportQuality::FullSizeOnly);
        EXPECT_EQ(c.actual.previewFileNameSuffix, "");
        EXPECT_FALSE(c.actual.applyPreviewSuffixToVersionName);
    }

    // The fields only some families have.
    const LightroomCatalogCreatorOptionsDefaults lightroom;
    // Needs the full Lightroom type, because the loop above saw the converted shared part only.
    // Luminar has a field of the same name, which is checked separately below.
    EXPECT_TRUE(lightroom.separateImageAndVideoMasterHierarchies);
    EXPECT_EQ(lightroom.libraryStructureExportType, LibraryStructureExportType::SameAsOriginal);
    const CaptureOneCatalogCreatorOptionsDefaults captureOne;
    EXPECT_FALSE(captureOne.useIPTCStatusForVersionName);
    // Starting at Never means that writing GPS data into master files has to be chosen explicitly
    // and does not come with the defaults.
    EXPECT_EQ(captureOne.writeExifGPSInMaster, ExifBurnOption::Never);
    const LuminarCatalogCreatorOptionsDefaults luminar;
    EXPECT_TRUE(luminar.separateImageAndVideoMasterHierarchies);
    // Duplicating a master to stand for a version is on from the start, while gathering those
    // duplicates in an album, on the next line, is off. The two are independent fields, so both
    // values are pinned.
    EXPECT_TRUE(luminar.duplicateMasterToSynthesizeVersion);
    EXPECT_FALSE(luminar.putAllDuplicatedMastersInAnAlbum);
    EXPECT_FALSE(luminar.createReferencedFolders);
    const NewApplePhotosCatalogCreatorOptionsDefaults photos;
    EXPECT_FALSE(photos.embedMediaInLibrary);
    // A state flag rather than a user's choice: new options must begin as not prepared, otherwise
    // code that tests the flag would take untouched defaults for prepared ones.
    EXPECT_FALSE(photos._isPrepared);
}
