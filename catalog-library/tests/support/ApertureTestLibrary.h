/*
 * Prepares package folders, opens readers on them and records their state on disk. A test either
 * copies the sample library or lets GeneratedLibrary create empty tables, inserts rows as SQL text
 * (masterSql writes the usual pair of rows) and then calls load(). Rows go in before the load that
 * should see them. The history and face declarations are run by no function here; a test that
 * needs those tables passes them to runScript itself. To check that reading changes nothing,
 * packagePicture is taken before and after and the two maps compared.
 */
#pragma once

// Aperture libraries for the reader's tests and benchmarks: copies of the real iPhoto 9.6.1 library
// of the test data (Aperture 3.6 data model) under a ".aplibrary" name, and packages built from the
// tables the reader reads, declared as the real library declares them, filled by the test. Also the
// picture of a package's files (bytes and modification times, at every depth) that a read must
// leave unchanged.

#include "catalog-library/Catalogs/Families/AppleAperture/Reader/ApertureCatalogHelper.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "database/Database.h"

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quor::aperture_test {

// The tables of Library.apdb the reader reads, in the real library's own declarations.
inline constexpr std::string_view kLibraryDDL = R"sql(
CREATE TABLE RKMaster (modelId integer primary key, uuid varchar, name varchar, projectUuid varchar,
  importGroupUuid varchar, fileVolumeUuid varchar, alternateMasterUuid varchar, originalVersionUuid varchar,
  originalVersionName varchar, fileName varchar, type varchar, subtype varchar, fileIsReference integer,
  isExternallyEditable integer, isTrulyRaw integer, isMissing integer, hasAttachments integer,
  hasNotes integer, hasFocusPoints integer, imagePath varchar, fileSize integer, pixelFormat integer,
  duration decimal, imageDate timestamp, fileCreationDate timestamp, fileModificationDate timestamp,
  streamAssetId varchar, streamSourceUuid varchar, burstUuid varchar, imageHash varchar,
  originalFileName varchar, originalFileSize integer, imageFormat integer, importedBy integer,
  createDate timestamp, isInTrash integer, faceDetectionState integer, colorSpaceName varchar,
  colorSpaceDefinition blob, fileAliasData blob);
CREATE TABLE RKVersion (modelId integer primary key, uuid varchar, name varchar, fileName varchar,
  versionNumber integer, stackUuid varchar, masterUuid varchar, masterId integer, rawMasterUuid varchar,
  nonRawMasterUuid varchar, projectUuid varchar, imageTimeZoneName varchar, imageDate timestamp,
  mainRating integer, isHidden integer, isFlagged integer, isOriginal integer, isEditable integer,
  colorLabelIndex integer, masterHeight integer, masterWidth integer, processedHeight integer,
  processedWidth integer, rotation integer, hasAdjustments integer, hasEnabledAdjustments integer,
  hasNotes integer, createDate timestamp, exportImageChangeDate timestamp,
  exportMetadataChangeDate timestamp, isInTrash integer, thumbnailGroup varchar, overridePlaceId integer,
  exifLatitude decimal, exifLongitude decimal, renderVersion integer, adjSeqNum integer,
  supportedStatus integer, videoInPoint varchar, videoOutPoint varchar, videoPosterFramePoint varchar,
  showInLibrary integer, editState integer, contentVersion integer, propertiesVersion integer,
  rawVersion varchar, faceDetectionIsFromPreview integer, faceDetectionRotationFromMaster integer,
  editListData blob, hasKeywords integer);
CREATE TABLE RKAlbum (modelId integer primary key, uuid varchar, albumType integer, albumSubclass integer,
  serviceName varchar, serviceAccountName varchar, serviceFullName varchar, name varchar,
  folderUuid varchar, queryFolderUuid varchar, posterVersionUuid varchar, selectedTrackPathUuid varchar,
  sortKeyPath varchar, sortAscending integer, customSortAvailable integer, versionCount integer,
  createDate timestamp, isFavorite integer, isInTrash integer, isHidden integer, isMagic integer,
  publishSyncNeeded integer, colorLabelIndex integer, faceSortKeyPath varchar,
  recentUserChangeDate timestamp, filterData blob, queryData blob, viewData blob, selectedVersionIds blob);
CREATE TABLE RKFolder (modelId integer primary key, uuid varchar, folderType integer, name varchar,
  parentFolderUuid varchar, implicitAlbumUuid varchar, posterVersionUuid varchar,
  automaticallyGenerateFullSizePreviews integer, versionCount integer, minImageTimeZoneName varchar,
  maxImageTimeZoneName varchar, minImageDate timestamp, maxImageDate timestamp, folderPath varchar,
  createDate timestamp, isExpanded integer, isHidden integer, isHiddenWhenEmpty integer,
  isFavorite integer, isInTrash integer, isMagic integer, colorLabelIndex integer, sortAscending integer,
  sortKeyPath varchar);
CREATE TABLE RKCustomSortOrder (modelId integer primary key, containerUuid varchar, purpose varchar,
  objectUuid varchar, orderNumber integer);
CREATE TABLE RKVolume (modelId integer primary key, uuid varchar, name varchar, diskUuid varchar,
  label varchar, isOffline integer, createDate timestamp, modDate timestamp);
CREATE TABLE RKKeyword (modelId integer primary key, uuid varchar, name varchar, searchName varchar,
  parentId integer, hasChildren integer, shortcut varchar);
CREATE TABLE RKKeywordForVersion (modelId integer primary key, versionId integer, keywordId integer);
CREATE TABLE RKImportGroup (modelId integer primary key, uuid varchar, importYear varchar,
  importMonth varchar, importDay varchar, importTime varchar, name varchar);
CREATE TABLE RKAdminData (modelId integer primary key, propertyArea varchar, propertyName varchar,
  propertyValue varchar, blobPropertyValue blob, storedDataType integer, persistAfterRebuild integer);
CREATE TABLE RKImageAdjustment (modelId integer primary key, uuid varchar, name varchar,
  versionUuid varchar, maskUuid varchar, adjIndex integer, isEnabled integer, data blob, dbVersion integer);
CREATE TABLE RKImageMask (modelId integer primary key, uuid varchar, createDate timestamp);
CREATE TABLE RKStackContent (modelId integer primary key, stackUuid varchar, versionUuid varchar, orderNumber integer);
CREATE TABLE RKStackState (modelId integer primary key, stackUuid varchar, albumUuid varchar, albumPick varchar,
  isExpanded integer);
CREATE TABLE RKPlaceForVersion (modelId integer primary key, versionId integer, placeId integer);
CREATE TABLE RKAlbumVersion (modelId integer primary key, versionId integer, albumId integer);
)sql";

// The place tables of Properties.apdb.
inline constexpr std::string_view kPropertiesDDL = R"sql(
CREATE TABLE RKPlaceName (modelId integer primary key, placeId integer, language varchar,
  description varchar);
CREATE TABLE RKPlace (modelId integer primary key, uuid varchar, defaultName varchar,
  recordLocator integer, type integer, isLowest integer, userDefined integer, geoVersion decimal,
  minLongitude decimal, maxLongitude decimal, minLatitude decimal, maxLatitude decimal, centroid varchar,
  createDate timestamp, modDate timestamp, boundaryData blob);
CREATE TABLE RKIptcProperty (modelId integer primary key, versionId integer, propertyKey varchar, stringId integer,
  searchStringId integer, modDate timestamp);
CREATE TABLE RKExifStringProperty (modelId integer primary key, versionId integer, propertyKey varchar,
  stringId integer, searchStringId integer, modDate timestamp);
CREATE TABLE RKExifNumberProperty (modelId integer primary key, versionId integer, propertyKey varchar,
  numberProperty decimal, modDate timestamp);
CREATE TABLE RKOtherProperty (modelId integer primary key, versionId integer, propertyKey varchar,
  propertyType integer, stringId integer, searchStringId integer, numberProperty decimal, modDate timestamp);
CREATE TABLE RKUniqueString (modelId integer primary key, stringProperty varchar);
)sql";

// The change tables of History.apdb, with the columns the change questions read.
inline constexpr std::string_view kHistoryDDL = R"sql(
CREATE TABLE RKMasterChange (modelId integer primary key, changeUuid varchar, changeType integer,
  changeMask integer, changeDate timestamp);
CREATE TABLE RKVersionChange (modelId integer primary key, changeUuid varchar, changeType integer,
  changeMask integer, changeDate timestamp);
CREATE TABLE RKImageAdjustmentChange (modelId integer primary key, changeUuid varchar, changeType integer,
  changeMask integer, changeDate timestamp);
CREATE TABLE RKAlbumChange (modelId integer primary key, changeUuid varchar, changeType integer,
  changeMask integer, changeDate timestamp);
CREATE TABLE RKAlbumVersionChange (modelId integer primary key, changeUuid varchar, albumUuid varchar,
  changeType integer, changeMask integer, changeDate timestamp);
CREATE TABLE RKKeywordChange (modelId integer primary key, changeUuid varchar, changeType integer,
  changeDate timestamp);
CREATE TABLE RKKeywordForVersionChange (modelId integer primary key, changeUuid varchar, changeType integer,
  changeDate timestamp);
CREATE TABLE RKPlaceForVersionChange (modelId integer primary key, changeUuid varchar, changeType integer,
  changeDate timestamp);
CREATE TABLE RKFolderChange (modelId integer primary key, changeUuid varchar, changeType integer,
  changeDate timestamp);
CREATE TABLE RKFaceNameChange (modelId integer primary key, changeUuid varchar, changeType integer,
  changeDate timestamp);
CREATE TABLE RKDetectedFaceChange (modelId integer primary key, changeUuid varchar, changeType integer,
  changeDate timestamp);
)sql";

// The two face tables the summary counts, with the columns it reads.
inline constexpr std::string_view kFacesDDL = R"sql(
CREATE TABLE RKFaceName (modelId integer primary key, uuid varchar, faceKey integer, name varchar,
  fullName varchar, email varchar);
CREATE TABLE RKDetectedFace (modelId integer primary key, uuid varchar, masterUuid varchar,
  faceKey integer, ignore integer, rejected integer);
)sql";

// The one place that knows where the databases sit inside a package; it only joins the path and
// creates nothing.
inline std::filesystem::path apdbFolder(const std::filesystem::path& package) {
    return package / "Database" / "apdb";
}

// The real iPhoto 9.6.1 library of the test data, copied into `folder` under `name`.
inline std::filesystem::path copyRealLibrary(const std::filesystem::path& folder,
                                             const std::string& name = "Test.aplibrary") {
    namespace fs = std::filesystem;
    const fs::path target = folder / name;
    // Without an overwrite option, copying onto files that already exist throws, so a second copy
    // in the same folder needs another `name`. QUOR_TEST_DATA_DIR has to be defined by the build
    // as a path string.
    fs::copy(fs::path(QUOR_TEST_DATA_DIR) / "Test-iPhoto-9.6.1.photolibrary", target,
             fs::copy_options::recursive);
    // The sample files may be read-only where they are checked out; the copy is the test's own.
    for (const auto& entry : fs::recursive_directory_iterator(target))
        fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
    return target;
}

// Runs `sql` on a database file of the package, creating it (a rollback journal, as Aperture leaves
// its databases; nothing forced to disk, since a test's library lives only as long as the test).
inline void runScript(const std::filesystem::path& database, std::string_view sql) {
    // An existing file is opened and added to, so a test can call this repeatedly to fill one
    // database step by step.
    Database db(database);
    // Both settings come ahead of the script because SQLite can't switch the journal mode inside a
    // transaction, which a script may open. The synchronous setting belongs to the connection and
    // isn't stored in the file, hence it is set on every call.
    db.execute("PRAGMA journal_mode = DELETE");
    db.execute("PRAGMA synchronous = OFF");
    db.executeScript(sql);
}

// A package at `package` whose Library.apdb and Properties.apdb hold the reader's tables (empty), with
// an Info.plist naming `version` (none without one).
inline void createLibrary(const std::filesystem::path& package,
                          const std::optional<std::string>& version = "3.6") {
    // Creates the package folder too, as a parent, which the Info.plist below relies on: an
    // ofstream creates no directories.
    std::filesystem::create_directories(apdbFolder(package));
    // The declarations say plain CREATE TABLE, so a second call for the same package fails in
    // SQLite on tables that already exist. Use a new package path for each library.
    runScript(apdbFolder(package) / "Library.apdb", kLibraryDDL);
    runScript(apdbFolder(package) / "Properties.apdb", kPropertiesDDL);
    if (version) {
        // The version goes into the XML as it stands, without escaping, so "3.6" is fine but a
        // text with "<" or "&" would break the plist. Passing std::nullopt leaves the file out
        // altogether, for tests of a package that doesn't state its version.
        std::ofstream(package / "Info.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
               "\t<key>CFBundleShortVersionString</key>\n\t<string>"
            << *version << "</string>\n</dict>\n</plist>\n";
    }
}

// Only makes the reader; nothing here calls Load(), and the result goes to the caller unchecked.
// Tests of a failing load can use this directly, where GeneratedLibrary::load() would throw.
inline std::shared_ptr<ApertureCatalogHelper>
makeReader(const std::filesystem::path& package, const CatalogHelperConfiguration& configuration = {}) {
    return GRDBDatabaseCatalogHelper::make<ApertureCatalogHelper>(package, configuration);
}

// A package of our own making with an ImageProxies.apdb (unless told otherwise).
struct GeneratedLibrary {
    // `folder` is declared before `package` and so is constructed first; the initializer of
    // `package` depends on that order. Swapping the two members would read a path from a folder
    // that doesn't exist yet.
    explicit GeneratedLibrary(const std::optional<std::string>& version = "3.6", bool proxies = true)
        : package(folder.path() / "Family.aplibrary") {
        createLibrary(package, version);
        // With `proxies` false the package has no ImageProxies.apdb at all, which is a different
        // case from a database whose table is empty.
        if (proxies)
            runScript(apdbFolder(package) / "ImageProxies.apdb",
                      "CREATE TABLE RKImageProxyState (modelId integer primary key, versionUuid varchar, "
                      "fullSizePreviewPath varchar, thumbnailPath varchar, miniThumbnailPath varchar, "
                      "thumbnailWidth integer, thumbnailHeight integer);");
    }
    // Runs on the file the constructor created, so the tables are there and inserts can follow at
    // once. Several statements may be passed in one text, each closed by a semicolon.
    void library(std::string_view sql) const { runScript(apdbFolder(package) / "Library.apdb", sql); }
    void properties(std::string_view sql) const { runScript(apdbFolder(package) / "Properties.apdb", sql); }
    // The default differs from makeReader's: here raw data isn't read from disk unless the test
    // passes a configuration of its own, since the rows usually name image files that nobody has
    // created.
    std::shared_ptr<ApertureCatalogHelper>
    load(const CatalogHelperConfiguration& configuration = {
             CatalogHelperConfigurationOption::skipReadRawDataFromDisk}) const {
        auto reader = makeReader(package, configuration);
        // Throws instead of returning null, so that tests can use the result without checking it.
        // The null test comes first because Load() is called through the pointer.
        if (!reader || !reader->Load())
            throw std::runtime_error("the library did not load");
        return reader;
    }
    // Just the path: the constructor doesn't create this folder, so a test that wants image files
    // has to make it.
    std::filesystem::path masters() const { return package / "Masters"; }

    // Owns the directory on disk. The package disappears with this object, and since TestFolder
    // can't be copied, neither can a GeneratedLibrary.
    testing::TestFolder folder;
    std::filesystem::path package;
};

// The values masterSql pastes into its statements. They are joined as text, not bound as
// parameters, so each has to be valid at the place where it lands.
struct MasterRow {
    // Must differ between the masters of one library: it is the primary key, and the uuids and the
    // version's key are derived from it.
    std::int64_t id;
    // Put between single quotes by masterSql, so it is given without them and an apostrophe inside
    // would have to be doubled.
    std::string imagePath = "2019/05/IMG.JPG";
    int reference = 0;
    // Pasted without quotes so that NULL can be the default; a uuid has to bring its own, as in
    // "'D1'".
    std::string volume = "NULL";
    // Whole SQL statements, placed between the two inserts. They need their closing semicolon, or
    // the version's INSERT runs into them.
    std::string extra = "";
};

// A master row (and its original version, modelId 1000 + id, 400 x 300 unless told otherwise).
inline std::string masterSql(const MasterRow& m,
                             const std::string& version = "masterWidth, masterHeight, rotation",
                             const std::string& versionValues = "400, 300, 0") {
    // For id 7 this gives master 7 with uuid 'M7', name 'Master 7' and image date 700, and version
    // 1007 with uuid 'V7'. Each row names the other: the master through originalVersionUuid, the
    // version through masterId and masterUuid.
    const std::string id = std::to_string(m.id);
    // `version` and `versionValues` are parallel lists and have to be replaced together, with as
    // many values as columns and without the columns set here. Import group 'I1' is only referred
    // to; a test that needs its row inserts it. The text ends in a semicolon, so the results for
    // several masters can be joined.
    return "INSERT INTO RKMaster (modelId, uuid, name, type, subtype, imagePath, imageDate, importGroupUuid, "
           "originalVersionUuid, fileSize, isTrulyRaw, fileIsReference, fileVolumeUuid, isInTrash) VALUES (" +
           id + ", 'M" + id + "', 'Master " + id + "', 'IMGT', 'JPGST', '" + m.imagePath + "', " +
           std::to_string(100 * m.id) + ", 'I1', 'V" + id + "', 1000, 0, " + std::to_string(m.reference) +
           ", " + m.volume + ", 0);" + m.extra +
           "INSERT INTO RKVersion (modelId, uuid, masterId, masterUuid, " + version +
           ", versionNumber, isOriginal, showInLibrary, isInTrash) VALUES (" + std::to_string(1000 + m.id) + ", 'V" + id +
           "', " + id + ", 'M" + id + "', " + versionValues + ", 1, 1, 1, 0);";
}

// Every item below `folder` by relative path: a file's bytes and modification time, "<folder>" for a
// folder (with its time), "<other>" for anything else. What a read must leave unchanged.
inline std::map<std::string, std::string> packagePicture(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    // Sorted by key, so the order in which the directory is walked doesn't matter and two pictures
    // can be compared with ==. A file that was added, such as a journal left behind, shows as an
    // extra key. `folder` itself gets no entry.
    std::map<std::string, std::string> picture;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        struct stat info {};
        std::string time = "?";
        // lstat gives a symbolic link's own time, not its target's. Seconds and nanoseconds become
        // one number, so 5 s and 20 ns give 5000000020 and a rewrite within the same second can
        // still show. If the call fails, the time stays "?".
        if (::lstat(entry.path().c_str(), &info) == 0)
            time = std::to_string(std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec);
        const std::string key = fs::relative(entry.path(), folder).string();
        // The link test has to come first: is_regular_file() and is_directory() follow links, so a
        // link to a file would otherwise be recorded with its target's bytes.
        if (entry.is_symlink() || !(entry.is_regular_file() || entry.is_directory())) {
            picture[key] = "<other> " + time;
        } else if (entry.is_directory()) {
            picture[key] = "<folder> " + time;
        } else {
            // Binary mode and the stream buffer iterators keep every byte, whitespace and zeros
            // included. Each file is held in memory whole, which suits small test libraries.
            std::ifstream stream(entry.path(), std::ios::binary);
            picture[key] =
                time + " " +
                std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
        }
    }
    return picture;
}

} // namespace quor::aperture_test
