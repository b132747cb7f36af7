#pragma once

// Lightroom Classic catalogs for the reader's tests and benchmark: copies of the real Lightroom 5
// catalog of the test data, and small catalogs built from our own DDL of the tables the reader reads
// (the columns in Lightroom's own order and declarations), filled by the test.

#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomCatalogHelper.h"
#include "database/Database.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace quor::lightroom_test {

// The tables the reader reads, as a Lightroom Classic catalog declares them.
inline constexpr std::string_view kCatalogDDL = R"sql(
CREATE TABLE Adobe_images (id_local INTEGER PRIMARY KEY, id_global UNIQUE NOT NULL,
  aspectRatioCache NOT NULL DEFAULT -1, bitDepth NOT NULL DEFAULT 0, captureTime,
  colorChannels NOT NULL DEFAULT 0, colorLabels NOT NULL DEFAULT '', colorMode NOT NULL DEFAULT -1,
  copyCreationTime NOT NULL DEFAULT -63113817600, copyName, copyReason, developSettingsIDCache,
  fileFormat NOT NULL DEFAULT 'unset', fileHeight, fileWidth, hasMissingSidecars INTEGER,
  masterImage INTEGER, orientation, originalCaptureTime, originalRootEntity INTEGER, panningDistanceH,
  panningDistanceV, pick NOT NULL DEFAULT 0, positionInFolder NOT NULL DEFAULT 'z', propertiesCache,
  pyramidIDCache, rating, rootFile INTEGER NOT NULL DEFAULT 0, sidecarStatus,
  touchCount NOT NULL DEFAULT 0, touchTime NOT NULL DEFAULT 0);
CREATE TABLE Adobe_AdditionalMetadata (id_local INTEGER PRIMARY KEY, id_global UNIQUE NOT NULL,
  additionalInfoSet INTEGER NOT NULL DEFAULT 0, embeddedXmp INTEGER NOT NULL DEFAULT 0,
  externalXmpIsDirty INTEGER NOT NULL DEFAULT 0, image INTEGER,
  incrementalWhiteBalance INTEGER NOT NULL DEFAULT 0, internalXmpDigest,
  isRawFile INTEGER NOT NULL DEFAULT 0, lastSynchronizedHash,
  lastSynchronizedTimestamp NOT NULL DEFAULT -63113817600, metadataPresetID, metadataVersion,
  monochrome INTEGER NOT NULL DEFAULT 0, xmp NOT NULL DEFAULT '');
CREATE TABLE Adobe_imageDevelopSettings (id_local INTEGER PRIMARY KEY, allowFastRender INTEGER,
  beforeSettingsIDCache, croppedHeight, croppedWidth, digest, fileHeight, fileWidth, grayscale INTEGER,
  hasDevelopAdjustments INTEGER, hasDevelopAdjustmentsEx, historySettingsID, image INTEGER,
  processVersion, settingsID, snapshotID, text, validatedForVersion, whiteBalance);
CREATE TABLE AgLibraryFile (id_local INTEGER PRIMARY KEY, id_global UNIQUE NOT NULL,
  baseName NOT NULL DEFAULT '', errorMessage, errorTime, extension NOT NULL DEFAULT '',
  externalModTime, folder INTEGER NOT NULL DEFAULT 0, idx_filename NOT NULL DEFAULT '', importHash,
  lc_idx_filename NOT NULL DEFAULT '', lc_idx_filenameExtension NOT NULL DEFAULT '', md5, modTime,
  originalFilename NOT NULL DEFAULT '', sidecarExtensions);
CREATE TABLE AgLibraryFolder (id_local INTEGER PRIMARY KEY, id_global UNIQUE NOT NULL,
  pathFromRoot NOT NULL DEFAULT '', rootFolder INTEGER NOT NULL DEFAULT 0);
CREATE TABLE AgLibraryRootFolder (id_local INTEGER PRIMARY KEY, id_global UNIQUE NOT NULL,
  absolutePath UNIQUE NOT NULL DEFAULT '', name NOT NULL DEFAULT '', relativePathFromCatalog);
CREATE TABLE AgLibraryIPTC (id_local INTEGER PRIMARY KEY, caption, copyright,
  image INTEGER NOT NULL DEFAULT 0);
CREATE TABLE AgHarvestedExifMetadata (id_local INTEGER PRIMARY KEY, image INTEGER, aperture,
  cameraModelRef INTEGER, cameraSNRef INTEGER, dateDay, dateMonth, dateYear, flashFired INTEGER,
  focalLength, gpsLatitude, gpsLongitude, gpsSequence NOT NULL DEFAULT 0, hasGPS INTEGER,
  isoSpeedRating, lensRef INTEGER, shutterSpeed);
CREATE TABLE AgHarvestedIptcMetadata (id_local INTEGER PRIMARY KEY, image INTEGER, cityRef INTEGER,
  copyrightState INTEGER, countryRef INTEGER, creatorRef INTEGER, isoCountryCodeRef INTEGER,
  jobIdentifierRef INTEGER, locationDataOrigination NOT NULL DEFAULT 'unset',
  locationGPSSequence NOT NULL DEFAULT -1, locationRef INTEGER, stateRef INTEGER);
CREATE TABLE AgLibraryKeyword (id_local INTEGER PRIMARY KEY, id_global UNIQUE NOT NULL,
  dateCreated NOT NULL DEFAULT '', genealogy NOT NULL DEFAULT '', imageCountCache DEFAULT -1,
  includeOnExport INTEGER NOT NULL DEFAULT 1, includeParents INTEGER NOT NULL DEFAULT 1,
  includeSynonyms INTEGER NOT NULL DEFAULT 1, keywordType, lastApplied, lc_name, name, parent INTEGER);
CREATE TABLE AgLibraryKeywordImage (id_local INTEGER PRIMARY KEY, image INTEGER NOT NULL DEFAULT 0,
  tag INTEGER NOT NULL DEFAULT 0);
CREATE TABLE AgLibraryImport (id_local INTEGER PRIMARY KEY, imageCount,
  importDate NOT NULL DEFAULT '', name);
CREATE TABLE AgLibraryImportImage (id_local INTEGER PRIMARY KEY, image INTEGER NOT NULL DEFAULT 0,
  import INTEGER NOT NULL DEFAULT 0);
CREATE TABLE Adobe_variablesTable (id_local INTEGER PRIMARY KEY, id_global UNIQUE NOT NULL, name, type,
  value NOT NULL DEFAULT '');
CREATE TABLE AgLibraryCollection (id_local INTEGER PRIMARY KEY, creationId NOT NULL DEFAULT '',
  genealogy NOT NULL DEFAULT '', imageCount, name NOT NULL DEFAULT '', parent INTEGER,
  systemOnly NOT NULL DEFAULT '');
CREATE TABLE AgLibraryKeywordFace (id_local INTEGER PRIMARY KEY, face INTEGER NOT NULL DEFAULT 0,
  keyFace INTEGER, rankOrder, tag INTEGER NOT NULL DEFAULT 0, userPick INTEGER, userReject INTEGER);
CREATE TABLE AgLibraryFace (id_local INTEGER PRIMARY KEY, bl_x, bl_y, br_x, br_y, cluster INTEGER,
  compatibleVersion, image INTEGER NOT NULL DEFAULT 0, imageOrientation NOT NULL DEFAULT '',
  orientation, origination NOT NULL DEFAULT 0, propertiesCache, regionType NOT NULL DEFAULT 0,
  tl_x NOT NULL DEFAULT '', tl_y NOT NULL DEFAULT '', touchCount NOT NULL DEFAULT 0,
  touchTime NOT NULL DEFAULT -63113817600, tr_x, tr_y, version);
CREATE TABLE AgLibraryImageOzAssetIds (id_local INTEGER PRIMARY KEY, image INTEGER, ozAssetId);
CREATE INDEX index_AgLibraryIPTC_image ON AgLibraryIPTC(image);
CREATE INDEX index_AgHarvestedExifMetadata_image ON AgHarvestedExifMetadata(image);
CREATE INDEX index_AgHarvestedIptcMetadata_image ON AgHarvestedIptcMetadata(image);
CREATE INDEX index_Adobe_AdditionalMetadata_image ON Adobe_AdditionalMetadata(image);
CREATE INDEX index_Adobe_imageDevelopSettings_image ON Adobe_imageDevelopSettings(image);
CREATE INDEX index_AgLibraryKeywordImage_image ON AgLibraryKeywordImage(image);
CREATE INDEX index_AgLibraryImportImage_image ON AgLibraryImportImage(image);
CREATE INDEX index_Adobe_images_masterImage ON Adobe_images(masterImage);
INSERT INTO Adobe_variablesTable (id_global, name, type, value) VALUES
  ('V1', 'Adobe_DBVersion', NULL, '1200011'),
  ('V2', 'Adobe_storeProviderID', NULL, '00000000-0000-0000-0000-000000000001');
INSERT INTO AgLibraryKeyword (id_local, id_global, name, parent) VALUES (1, 'ROOT', NULL, NULL);
)sql";

// The real Lightroom 5 catalog of the test data, copied into `folder` under `name`.
inline std::filesystem::path copyRealCatalog(const std::filesystem::path& folder, const std::string& name) {
    const auto target = folder / name;
    std::filesystem::copy_file(std::filesystem::path(QUOR_TEST_DATA_DIR) / "lr5_test_catalog_1.lrcat",
                               target);
    return target;
}

// The real Lightroom 5 catalog copied into `folder` as "Catalog.lrcat", its two root folders pointed
// at placeholder masters made below `folder` (two NEFs and two JPEGs: the catalog's other images stay
// offline), and three images given a rating, a colour label and a pick. Returns the catalog's path.
inline std::filesystem::path copyRealCatalogWithMasters(const std::filesystem::path& folder) {
    const auto catalog = copyRealCatalog(folder, "Catalog.lrcat");
    const auto pictures = folder / "Pictures" / "2013";
    const auto exports = folder / "fb_vaasa";
    {
        Database db(catalog);
        db.execute("UPDATE AgLibraryRootFolder SET absolutePath = ? WHERE id_local = 17",
                   {pictures.string() + "/"});
        db.execute("UPDATE AgLibraryRootFolder SET absolutePath = ? WHERE id_local = 60",
                   {exports.string() + "/"});
        db.execute("UPDATE Adobe_images SET rating = 3 WHERE id_local = 63");
        db.execute("UPDATE Adobe_images SET colorLabels = 'Red' WHERE id_local = 21");
        db.execute("UPDATE Adobe_images SET pick = 1 WHERE id_local = 40");
    }
    for (const auto& file : {pictures / "12-01 (MO) Pre-party Phoelix" / "_MAX7667.NEF",
                             pictures / "12-01 (MO) Pre-party Phoelix" / "_MAX7674.NEF",
                             exports / "_MAX3047.jpg", exports / "_MAX3065.jpg"}) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << "master";
    }
    return catalog;
}

// An empty catalog of our DDL at `path` (its two variables and the root keyword only).
inline void createCatalog(const std::filesystem::path& path) {
    Database db(path);
    db.executeScript(kCatalogDDL);
}

inline std::shared_ptr<LightroomCatalogHelper>
makeReader(const std::filesystem::path& catalog, const CatalogHelperConfiguration& configuration = {}) {
    return GRDBDatabaseCatalogHelper::make<LightroomCatalogHelper>(catalog, configuration);
}

// Every item of a folder (not below it) with the bytes of the files: what a read must leave unchanged.
inline std::map<std::string, std::string> snapshotFolder(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.is_regular_file()) {
            files[entry.path().filename().string()] = "<not a file>";
            continue;
        }
        std::ifstream stream(entry.path(), std::ios::binary);
        files[entry.path().filename().string()] =
            std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    }
    return files;
}

// The modification time of every item below `folder` (links not followed), by path relative to it:
// what a read must leave unchanged besides the bytes.
inline std::map<std::string, std::int64_t> modificationTimes(const std::filesystem::path& folder) {
    std::map<std::string, std::int64_t> times;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        struct stat info {};
        if (::lstat(entry.path().c_str(), &info) == 0)
            times[std::filesystem::relative(entry.path(), folder).string()] =
                std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    }
    return times;
}

// The items of `before` that are gone or whose time moved in `after` (new items are not counted).
inline std::vector<std::string> changedTimes(const std::map<std::string, std::int64_t>& before,
                                             const std::map<std::string, std::int64_t>& after) {
    std::vector<std::string> changed;
    for (const auto& [path, time] : before) {
        const auto found = after.find(path);
        if (found == after.end() || found->second != time)
            changed.push_back(path);
    }
    return changed;
}

} // namespace quor::lightroom_test
