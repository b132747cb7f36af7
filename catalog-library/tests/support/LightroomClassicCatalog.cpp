/*
 * Builds a SQLite file with the table layout of a Lightroom Classic catalog and fills it row by
 * row, so a test states just the rows it needs. Construction opens the database and runs the
 * schema script; after that each add method turns its arguments into one INSERT, and close() lets
 * go of the database. Callers choose the ids, and these link the rows: an image points to a file,
 * a file to a folder, a folder to a root folder. The schema declares no foreign keys, so rows can
 * be added in any order and a link to an absent row is accepted.
 */
#include "catalog-library/tests/support/LightroomClassicCatalog.h"

#include <cctype>

namespace quor::testing {

// Returns a reference to one string that is built on the first call and lives until the program
// ends. Many columns are declared without a type, so SQLite stores their values just as they are
// bound: text stays text and 1.0 stays a real. The script uses plain CREATE TABLE and would fail
// on a database that already has these tables. Its last statement adds two rows to
// Adobe_variablesTable, which take the ids 1 and 2 there.
const std::string& lightroomClassicSchema() {
    static const std::string schema = R"sql(
CREATE TABLE Adobe_variablesTable (id_local INTEGER PRIMARY KEY, id_global UNIQUE NOT NULL, name, type, value NOT NULL DEFAULT '');
CREATE TABLE Adobe_images (id_local INTEGER PRIMARY KEY, id_global UNIQUE NOT NULL, aspectRatioCache NOT NULL DEFAULT -1,
    bitDepth NOT NULL DEFAULT 0, captureTime, colorChannels NOT NULL DEFAULT 0, colorLabels NOT NULL DEFAULT '',
    colorMode NOT NULL DEFAULT -1, copyCreationTime NOT NULL DEFAULT -63113817600, copyName, copyReason,
    developSettingsIDCache, editLock INTEGER NOT NULL DEFAULT 0, fileFormat NOT NULL DEFAULT 'unset', fileHeight,
    fileWidth, hasMissingSidecars INTEGER, masterImage INTEGER, orientation, originalCaptureTime,
    originalRootEntity INTEGER, panningDistanceH, panningDistanceV, pick NOT NULL DEFAULT 0,
    positionInFolder NOT NULL DEFAULT 'z', propertiesCache, pyramidIDCache, rating, rootFile INTEGER NOT NULL DEFAULT 0,
    sidecarStatus, touchCount NOT NULL DEFAULT 0, touchTime NOT NULL DEFAULT 0);
CREATE TABLE AgVideoInfo (id_local INTEGER PRIMARY KEY, duration, frame_rate, has_audio INTEGER NOT NULL DEFAULT 1,
    has_video INTEGER NOT NULL DEFAULT 1, image INTEGER NOT NULL DEFAULT 0,
    poster_frame NOT NULL DEFAULT '0000000000000000/0000000000000001',
    poster_frame_set_by_user INTEGER NOT NULL DEFAULT 0, trim_end NOT NULL DEFAULT '0000000000000000/0000000000000001',
    trim_start NOT NULL DEFAULT '0000000000000000/0000000000000001');
CREATE TABLE AgLibraryRootFolder (id_local INTEGER PRIMARY KEY, id_global UNIQUE NOT NULL,
    absolutePath UNIQUE NOT NULL DEFAULT '', name NOT NULL DEFAULT '', relativePathFromCatalog);
CREATE TABLE AgLibraryFolder (id_local INTEGER PRIMARY KEY, id_global UNIQUE NOT NULL, parentId INTEGER,
    pathFromRoot NOT NULL DEFAULT '', rootFolder INTEGER NOT NULL DEFAULT 0, visibility INTEGER);
CREATE TABLE AgLibraryFile (id_local INTEGER PRIMARY KEY, id_global UNIQUE NOT NULL, baseName NOT NULL DEFAULT '',
    errorMessage, errorTime, extension NOT NULL DEFAULT '', externalModTime, folder INTEGER NOT NULL DEFAULT 0,
    idx_filename NOT NULL DEFAULT '', importHash, lc_idx_filename NOT NULL DEFAULT '',
    lc_idx_filenameExtension NOT NULL DEFAULT '', md5, modTime, originalFilename NOT NULL DEFAULT '',
    sidecarExtensions);
CREATE TABLE Adobe_AdditionalMetadata (id_local INTEGER PRIMARY KEY, id_global UNIQUE NOT NULL, additionalInfoSet INTEGER NOT NULL DEFAULT 0,
    embeddedXmp INTEGER NOT NULL DEFAULT 0, externalXmpIsDirty INTEGER NOT NULL DEFAULT 0, image INTEGER,
    incrementalWhiteBalance INTEGER NOT NULL DEFAULT 0, internalXmpDigest, isRawFile INTEGER NOT NULL DEFAULT 0,
    lastSynchronizedHash, lastSynchronizedTimestamp NOT NULL DEFAULT -63113817600, metadataPresetID,
    metadataVersion, monochrome INTEGER NOT NULL DEFAULT 0, xmp NOT NULL DEFAULT '');
CREATE TABLE AgLibraryIPTC (id_local INTEGER PRIMARY KEY, altTextAccessibility, caption, copyright,
    extDescrAccessibility, image INTEGER NOT NULL DEFAULT 0);
CREATE TABLE AgHarvestedExifMetadata (id_local INTEGER PRIMARY KEY, image INTEGER, aperture, cameraModelRef INTEGER,
    cameraSNRef INTEGER, dateDay, dateMonth, dateYear, flashFired INTEGER, focalLength, gpsLatitude, gpsLongitude,
    gpsSequence NOT NULL DEFAULT 0, hasGPS INTEGER, isoSpeedRating, lensRef INTEGER, shutterSpeed);
CREATE TABLE AgHarvestedIptcMetadata (id_local INTEGER PRIMARY KEY, image INTEGER, cityRef INTEGER,
    copyrightState INTEGER, countryRef INTEGER, creatorRef INTEGER, isoCountryCodeRef INTEGER,
    jobIdentifierRef INTEGER, locationDataOrigination NOT NULL DEFAULT 'unset',
    locationGPSSequence NOT NULL DEFAULT -1, locationRef INTEGER, stateRef INTEGER);
CREATE TABLE Adobe_imageDevelopSettings (id_local INTEGER PRIMARY KEY, allowFastRender INTEGER,
    beforeSettingsIDCache, croppedHeight, croppedWidth, digest, fileHeight, fileWidth, filterHeight, filterWidth,
    grayscale INTEGER, hasAIMasks INTEGER NOT NULL DEFAULT 0, hasBigData INTEGER NOT NULL DEFAULT 0,
    hasDevelopAdjustments INTEGER, hasDevelopAdjustmentsEx, hasLensBlur INTEGER NOT NULL DEFAULT 0,
    hasMasks INTEGER NOT NULL DEFAULT 0, hasPointColor INTEGER NOT NULL DEFAULT 0, hasRetouch, hasSettings1,
    hasSettings2, historySettingsID, image INTEGER, isHdrEditMode INTEGER NOT NULL DEFAULT 0, processVersion,
    profileCorrections, removeChromaticAberration, settingsID, snapshotID, text, validatedForVersion,
    whiteBalance);
CREATE TABLE AgLibraryImport (id_local INTEGER PRIMARY KEY, imageCount, importDate NOT NULL DEFAULT '', name);
CREATE TABLE AgLibraryImportImage (id_local INTEGER PRIMARY KEY, image INTEGER NOT NULL DEFAULT 0,
    import INTEGER NOT NULL DEFAULT 0);
CREATE TABLE AgLibraryCollection (id_local INTEGER PRIMARY KEY, creationId NOT NULL DEFAULT '',
    genealogy NOT NULL DEFAULT '', imageCount, name NOT NULL DEFAULT '', parent INTEGER,
    systemOnly NOT NULL DEFAULT '');
CREATE TABLE AgLibraryCollectionImage (id_local INTEGER PRIMARY KEY, collection INTEGER NOT NULL DEFAULT 0,
    image INTEGER NOT NULL DEFAULT 0, pick NOT NULL DEFAULT 0, positionInCollection);
CREATE TABLE AgLibraryCollectionChangeCounter (collection INTEGER PRIMARY KEY, changeCounter DEFAULT 0,
    lastSyncedChangeCounter DEFAULT 0);
CREATE TABLE AgLibraryCollectionImageChangeCounter (id_local INTEGER PRIMARY KEY, collection INTEGER NOT NULL,
    image INTEGER NOT NULL, changeCounter DEFAULT 0, lastSyncedChangeCounter DEFAULT 0);
CREATE TABLE AgLibraryImageChangeCounter (image INTEGER PRIMARY KEY, changeCounter DEFAULT 0,
    lastSyncedChangeCounter DEFAULT 0, changedAtTime DEFAULT '', localTimeOffsetSecs DEFAULT 0);
CREATE TABLE AgLibraryFolderStack (id_local INTEGER PRIMARY KEY, id_global UNIQUE NOT NULL,
    collapsed INTEGER NOT NULL DEFAULT 0, text NOT NULL DEFAULT '');
CREATE TABLE AgLibraryFolderStackImage (id_local INTEGER PRIMARY KEY, collapsed INTEGER NOT NULL DEFAULT 0,
    image INTEGER NOT NULL DEFAULT 0, position NOT NULL DEFAULT '', stack INTEGER NOT NULL DEFAULT 0);
CREATE TABLE AgLibraryCollectionStack (id_local INTEGER PRIMARY KEY, id_global UNIQUE NOT NULL,
    collapsed INTEGER NOT NULL DEFAULT 0, collection INTEGER NOT NULL DEFAULT 0, text NOT NULL DEFAULT '');
CREATE TABLE AgLibraryCollectionStackImage (id_local INTEGER PRIMARY KEY, collapsed INTEGER NOT NULL DEFAULT 0,
    collection INTEGER NOT NULL DEFAULT 0, image INTEGER NOT NULL DEFAULT 0, position NOT NULL DEFAULT '',
    stack INTEGER NOT NULL DEFAULT 0);
CREATE TABLE AgLibraryKeyword (id_local INTEGER PRIMARY KEY, id_global UNIQUE NOT NULL,
    dateCreated NOT NULL DEFAULT '', genealogy NOT NULL DEFAULT '', imageCountCache DEFAULT -1,
    includeOnExport INTEGER NOT NULL DEFAULT 1, includeParents INTEGER NOT NULL DEFAULT 1,
    includeSynonyms INTEGER NOT NULL DEFAULT 1, keywordType, lastApplied, lc_name, name, parent INTEGER);
CREATE TABLE AgLibraryKeywordImage (id_local INTEGER PRIMARY KEY, image INTEGER NOT NULL DEFAULT 0,
    tag INTEGER NOT NULL DEFAULT 0);
CREATE TABLE AgLibraryFace (id_local INTEGER PRIMARY KEY, bl_x, bl_y, br_x, br_y, cluster INTEGER,
    compatibleVersion, ignored INTEGER, image INTEGER NOT NULL DEFAULT 0, imageOrientation NOT NULL DEFAULT '',
    orientation, origination NOT NULL DEFAULT 0, propertiesCache, regionType NOT NULL DEFAULT 0,
    skipSuggestion INTEGER, tl_x NOT NULL DEFAULT '', tl_y NOT NULL DEFAULT '', touchCount NOT NULL DEFAULT 0,
    touchTime NOT NULL DEFAULT -63113817600, tr_x, tr_y, version);
CREATE TABLE AgLibraryKeywordFace (id_local INTEGER PRIMARY KEY, face INTEGER NOT NULL DEFAULT 0, keyFace INTEGER,
    rankOrder, tag INTEGER NOT NULL DEFAULT 0, userPick INTEGER, userReject INTEGER);
CREATE TABLE AgLibraryImageOzAssetIds (id_local INTEGER PRIMARY KEY, image INTEGER NOT NULL DEFAULT 0,
    ownedByCatalog NOT NULL DEFAULT 'Y', ozCatalogId NOT NULL DEFAULT 'current', ozAssetId NOT NULL DEFAULT '');
CREATE TABLE AgInternedExifCameraModel (id_local INTEGER PRIMARY KEY, searchIndex, value);
CREATE TABLE AgInternedExifCameraSN (id_local INTEGER PRIMARY KEY, searchIndex, value);
CREATE TABLE AgInternedExifLens (id_local INTEGER PRIMARY KEY, searchIndex, value);
CREATE TABLE AgInternedIptcCity (id_local INTEGER PRIMARY KEY, searchIndex, value);
CREATE TABLE AgInternedIptcCountry (id_local INTEGER PRIMARY KEY, searchIndex, value);
CREATE TABLE AgInternedIptcCreator (id_local INTEGER PRIMARY KEY, searchIndex, value);
CREATE TABLE AgInternedIptcIsoCountryCode (id_local INTEGER PRIMARY KEY, searchIndex, value);
CREATE TABLE AgInternedIptcJobIdentifier (id_local INTEGER PRIMARY KEY, searchIndex, value);
CREATE TABLE AgInternedIptcLocation (id_local INTEGER PRIMARY KEY, searchIndex, value);
CREATE TABLE AgInternedIptcState (id_local INTEGER PRIMARY KEY, searchIndex, value);
INSERT INTO Adobe_variablesTable (id_local, id_global, name, type, value) VALUES
    (1, 'V-1', 'Adobe_DBVersion', NULL, '1300025'),
    (2, 'V-2', 'Adobe_storeProviderID', NULL, '3F1C1B8B-2F54-4E31-9D3E-5E3A3C1D2B01');
)sql";
    return schema;
}

// The path must lead to a database without these tables, normally a file that doesn't exist yet,
// because the schema script creates them unconditionally. When the constructor returns, the tables
// exist and the add methods can be used.
LightroomClassicCatalog::LightroomClassicCatalog(const std::filesystem::path& path) : _path(path) {
    _db.emplace(path);
    _db->executeScript(lightroomClassicSchema());
}

// Destroys the Database object, while _path keeps its value. Rows have to be added before this
// call, since the add methods work on the database released here.
void LightroomClassicCatalog::close() {
    _db.reset();
}

// The id_global is derived from the id, "ROOT-5" for 5, so distinct ids satisfy its UNIQUE
// constraint without the caller supplying one. absolutePath is UNIQUE as well: two root folders
// with the same path can't be added. relativePathFromCatalog is the one column here that may be
// NULL, hence the optional.
void LightroomClassicCatalog::addRootFolder(std::int64_t id, const std::string& absolutePath,
                                            const std::string& name,
                                            const std::optional<std::string>& relativePathFromCatalog) {
    db().execute("INSERT INTO AgLibraryRootFolder (id_local, id_global, absolutePath, name, "
                 "relativePathFromCatalog) VALUES (?, ?, ?, ?, ?)",
                 {id, "ROOT-" + std::to_string(id), absolutePath, name, relativePathFromCatalog});
}

// The position in the tree is given by rootFolder and pathFromRoot together. parentId and
// visibility aren't written and stay NULL, so code under test can't find the parent of a folder
// through parentId.
void LightroomClassicCatalog::addFolder(std::int64_t id, std::int64_t rootFolder,
                                        const std::string& pathFromRoot) {
    db().execute(
        "INSERT INTO AgLibraryFolder (id_local, id_global, pathFromRoot, rootFolder) VALUES (?, ?, ?, ?)",
        {id, "FOLDER-" + std::to_string(id), pathFromRoot, rootFolder});
}

// Pass the extension without its dot, which is added here: "IMG_1" and "CR3" give "IMG_1.CR3" for
// both idx_filename and originalFilename. An empty extension would leave a trailing dot, "IMG_1.".
// The lower-case columns lc_idx_filename and lc_idx_filenameExtension aren't filled and keep their
// default ''.
void LightroomClassicCatalog::addFile(std::int64_t id, std::int64_t folder, const std::string& baseName,
                                      const std::string& extension) {
    db().execute("INSERT INTO AgLibraryFile (id_local, id_global, baseName, extension, folder, idx_filename, "
                 "originalFilename) VALUES (?, ?, ?, ?, ?, ?, ?)",
                 {id, "FILE-" + std::to_string(id), baseName, extension, folder, baseName + "." + extension,
                  baseName + "." + extension});
}

// Unlike files and folders, an image gets its id_global from the caller, so row.uuid must differ
// between images.
void LightroomClassicCatalog::addImage(const LightroomImageRow& row) {
    // The values are bound by position, so the column list, the 16 placeholders and the
    // initializer list have to change together. A column named here no longer falls back on its
    // schema default: copyCreationTime, colorLabels, fileFormat, pick, rootFile and touchTime are
    // NOT NULL and need a real value from the row. Columns left out do get their defaults, such as
    // 'z' for positionInFolder and -1 for aspectRatioCache.
    db().execute(
        "INSERT INTO Adobe_images (id_local, id_global, captureTime, colorLabels, copyCreationTime, "
        "copyName, fileFormat, fileHeight, fileWidth, masterImage, orientation, originalCaptureTime, "
        "pick, rating, rootFile, touchTime) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {row.id, row.uuid, row.captureTime, row.colorLabels, row.copyCreationTime, row.copyName,
         row.fileFormat, row.fileHeight, row.fileWidth, row.masterImage, row.orientation,
         row.originalCaptureTime, row.pick, row.rating, row.rootFile, row.touchTime});
}

// The duration is a DatabaseValue because its column has no type and keeps whatever kind of value
// is bound, which lets a test store it as a number or as text. The frame rate is fixed text, a
// fraction of about 29.97 frames per second. Both has_audio and has_video take their default 1,
// and nothing stops a second row for the same image.
void LightroomClassicCatalog::addVideoInfo(std::int64_t id, std::int64_t image,
                                           const DatabaseValue& duration) {
    db().execute(
        "INSERT INTO AgVideoInfo (id_local, duration, frame_rate, image) VALUES (?, ?, '30000/1001', ?)",
        {id, duration, image});
}

// imageCount isn't written here and addImportImage doesn't update it, so it stays NULL however
// many images the import receives. Code that needs the number has to count the rows of
// AgLibraryImportImage.
void LightroomClassicCatalog::addImport(std::int64_t id, const std::optional<std::string>& importDate,
                                        const std::optional<std::string>& name) {
    db().execute("INSERT INTO AgLibraryImport (id_local, importDate, name) VALUES (?, ?, ?)",
                 {id, importDate, name});
}

// Joins an image to an import by their ids. The row has an id of its own, and the pair isn't
// unique in the schema, so adding it twice under two ids gives two rows.
void LightroomClassicCatalog::addImportImage(std::int64_t id, std::int64_t image, std::int64_t import) {
    db().execute("INSERT INTO AgLibraryImportImage (id_local, image, import) VALUES (?, ?, ?)",
                 {id, image, import});
}

// The genealogy holds only the collection's own id, whatever the parent: id 12 under parent 7 gets
// "/12". The tree can therefore be followed through the parent column alone. An empty parent makes
// a top-level collection.
void LightroomClassicCatalog::addCollection(std::int64_t id, const std::string& creationId,
                                            const std::string& name, std::optional<std::int64_t> parent,
                                            bool systemOnly) {
    // systemOnly is bound as 1.0 or 0.0. Its column has no type, so the value is stored as a real,
    // and a reader must accept a real there and not only an integer.
    db().execute(
        "INSERT INTO AgLibraryCollection (id_local, creationId, genealogy, name, parent, systemOnly) "
        "VALUES (?, ?, ?, ?, ?, ?)",
        {id, creationId, "/" + std::to_string(id), name, parent, systemOnly ? 1.0 : 0.0});
}

// The position is text made from the row id, so it sorts by characters and not by number: "z10"
// comes before "z9". Use ids with the same number of digits where a test relies on the order of
// images in a collection. pick isn't written and stays 0.
void LightroomClassicCatalog::addCollectionImage(std::int64_t id, std::int64_t collection,
                                                 std::int64_t image) {
    db().execute("INSERT INTO AgLibraryCollectionImage (id_local, collection, image, positionInCollection) "
                 "VALUES (?, ?, ?, ?)",
                 {id, collection, image, "z" + std::to_string(id)});
}

// The uuid goes into id_global and must be unique among keywords. A keyword without a name is
// allowed, since name and lc_name are both nullable, and so is one without a parent, as at the top
// of the tree. dateCreated and genealogy aren't written and stay '', so the parent column is the
// only record of the hierarchy.
void LightroomClassicCatalog::addKeyword(std::int64_t id, const std::string& uuid,
                                         const std::optional<std::string>& name,
                                         const std::optional<std::string>& keywordType,
                                         std::optional<std::int64_t> parent) {
    std::optional<std::string> lowerName;
    // lc_name is present exactly when name is: a nameless keyword leaves it empty instead of
    // getting an empty string.
    if (name) {
        lowerName = *name;
        // Works byte by byte. In the default "C" locale only A to Z change, so "Paris" becomes
        // "paris" while the bytes of an accented UTF-8 letter stay as they are. The cast to
        // unsigned char is required: those bytes can be negative as char, and std::tolower is
        // undefined for negative values other than EOF.
        for (char& c : *lowerName)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    db().execute("INSERT INTO AgLibraryKeyword (id_local, id_global, keywordType, lc_name, name, parent) "
                 "VALUES (?, ?, ?, ?, ?, ?)",
                 {id, uuid, keywordType, lowerName, name, parent});
}

} // namespace quor::testing
