#pragma once

// What the legacy Photos reader tests share: the real 10.13.6 library of the test data read on a
// private copy, legacy libraries of our own making built from that library's schema, and a loaded
// reader of either.
//
// A generated library is the real library's photos.db with its rows of the tables the reader reads
// deleted (the string atoms stay, so the note keys of the real library exist) and its triggers
// dropped (they call functions only Photos has); rows are then added with plain SQL. The database is
// in rollback-journal mode.

#include "catalog-library/Catalogs/Families/LegacyPhotos/Reader/ApplePhotosCatalogHelper.h"
#include "catalog-library/tests/support/PhotosLibraryBuilder.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Types/CountOnDate.h"
#include "database/Database.h"
#include "platform/PropertyList/PropertyList.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quor::testing {

inline std::filesystem::path legacyPhotosTestData(const std::string& library) {
    return std::filesystem::path(QUOR_TEST_DATA_DIR) / (library + ".photoslibrary");
}

inline constexpr const char* realLegacyLibrary = "Test-10.13.6";

// A private copy of a library of the test data at `folder`/`library`.photoslibrary.
inline std::filesystem::path copyLegacyLibrary(const TestFolder& folder, const std::string& library,
                                               const std::string& as = "") {
    const auto copy = folder.path() / ((as.empty() ? library : as) + ".photoslibrary");
    copyPhotosLibrary(legacyPhotosTestData(library), copy);
    return copy;
}

inline void writeDataModelVersion(const std::filesystem::path& library, std::int64_t schemaVersion,
                                  std::int64_t databaseVersion = 112) {
    PropertyValue::Dictionary plist;
    plist["DatabaseVersion"] = PropertyValue(databaseVersion);
    plist["LibrarySchemaVersion"] = PropertyValue(schemaVersion);
    const auto bytes = PropertyList::write(PropertyValue(std::move(plist)), PropertyList::Format::xml);
    std::ofstream out(library / "database" / "DataModelVersion.plist", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class LegacyPhotosLibraryBuilder {
public:
    explicit LegacyPhotosLibraryBuilder(const TestFolder& folder, const std::string& name = "Generated",
                                        std::int64_t schemaVersion = 4025) {
        _library = copyLegacyLibrary(folder, realLegacyLibrary, name);
        std::filesystem::remove(_library / "database" / "photos.db-wal");
        std::filesystem::remove(_library / "database" / "photos.db-shm");
        writeDataModelVersion(_library, schemaVersion);
        Configuration configuration;
        configuration.triggersEnabled = false;
        configuration.defensive = false;
        _db = std::make_unique<Database>(_library / "database" / "photos.db", configuration);
        _db->execute("PRAGMA journal_mode = DELETE");
        std::vector<std::string> triggers;
        _db->forEachRow("SELECT name FROM sqlite_master WHERE type = 'trigger'", {},
                        [&](const Row& row) { triggers.push_back(row.get<std::string>(0)); });
        for (const auto& trigger : triggers)
            _db->execute("DROP TRIGGER \"" + trigger + "\"");
        for (const char* table :
             {"RKMaster", "RKVersion", "RKImportGroup", "RKAlbum", "RKCloudResource", "RKVolume",
              "RKAdjustmentData", "RKImageMask", "RKMaster_integerNote", "RKMaster_stringNote",
              "RKMaster_dataNote", "RKVersion_integerNote", "RKVersion_stringNote", "RKVersion_dateNote",
              "RKVersion_decimalNote", "RKPerson", "RKFace"})
            _db->execute(std::string("DELETE FROM ") + table);
    }

    const std::filesystem::path& library() const { return _library; }
    Database& db() { return *_db; }
    void close() { _db.reset(); }

    // A master not in the trash with its version 1 (visible); returns the master's modelId.
    std::int64_t addMaster(std::int64_t modelId, const std::string& uuid, const std::string& imagePath,
                           const std::string& uti = "public.jpeg", const std::string& importGroup = "IG1") {
        _db->execute(
            "INSERT INTO RKMaster (modelId, uuid, name, UTI, imagePath, imageDate, importGroupUuid, "
            "fileIsReference, isTrulyRaw, orientation, width, height, fileSize, isInTrash, fingerprint, "
            "fileModificationDate) VALUES (?, ?, ?, ?, ?, ?, ?, 0, 0, 1, 4000, 3000, 1000, 0, ?, ?)",
            {modelId, uuid, "Master " + uuid, uti, imagePath, 500000000.0 + static_cast<double>(modelId),
             importGroup.empty() ? DatabaseValue() : DatabaseValue(importGroup), "fp-" + uuid,
             600000000.0 + static_cast<double>(modelId)});
        return modelId;
    }
    void addVersion(std::int64_t modelId, const std::string& uuid, std::int64_t masterId,
                    const std::string& masterUuid, const std::optional<std::string>& name = std::nullopt) {
        _db->execute(
            "INSERT INTO RKVersion (modelId, uuid, masterUuid, masterId, name, versionNumber, isInTrash, "
            "showInLibrary, isFavorite, orientation, processedWidth, processedHeight, masterWidth, "
            "masterHeight, "
            "hasAdjustments, type, subType, lastModifiedDate) VALUES (?, ?, ?, ?, ?, 1, 0, 1, 0, 1, 4000, "
            "3000, "
            "4000, 3000, 0, 2, 32, ?)",
            {modelId, uuid, masterUuid, masterId, name ? DatabaseValue(*name) : DatabaseValue(),
             700000000.0 + static_cast<double>(modelId)});
    }
    void addImportGroup(std::int64_t modelId, const std::string& uuid, double importDate,
                        const std::string& name, bool synthesized = false) {
        _db->execute("INSERT INTO RKImportGroup (modelId, uuid, name, importDate, isSynthesized) VALUES (?, "
                     "?, ?, ?, ?)",
                     {modelId, uuid, name, importDate, synthesized ? 1 : 0});
    }
    // The atom of a note key (the real library's atoms).
    std::int64_t atom(const std::string& text) {
        return _db->fetchValue<std::int64_t>("SELECT modelId FROM liStringAtom WHERE string = ?", {text})
            .value();
    }
    void addMasterData(std::int64_t masterId, const Bytes& value) {
        _db->execute("INSERT INTO RKMaster_dataNote (keyPath, value, attachedToId) VALUES (?, ?, ?)",
                     {atom("mediaProperties"), value, masterId});
    }
    void addVersionText(std::int64_t versionId, const std::string& key, const DatabaseValue& value) {
        _db->execute("INSERT INTO RKVersion_stringNote (keyPath, value, attachedToId) VALUES (?, ?, ?)",
                     {atom(key), value, versionId});
    }

private:
    std::filesystem::path _library;
    std::unique_ptr<Database> _db;
};

// A library with the cases real 10.14 libraries hold, at `folder`/Paired.photoslibrary: 8 master rows,
// six of them three raw + JPEG pairs (one whose version is the JPEG's, one whose only visible version
// is number 2, one whose version is the raw file's), a plain master with two versions, a master
// referenced on the volume "Photo Disk"; 2 user albums and a smart one, people and faces the reader
// does not read. 6 visible versions; as listed and converted, 5 masters.
inline std::filesystem::path pairedLegacyLibrary(const TestFolder& folder) {
    constexpr const char* raw = "com.canon.cr2-raw-image";
    LegacyPhotosLibraryBuilder builder(folder, "Paired");
    auto& db = builder.db();
    builder.addImportGroup(1, "IG1", 580000000.0, "Import");
    builder.addMaster(1, "pair-raw", "2019/07/26/IMG_2000.CR2", raw);
    builder.addMaster(2, "pair-jpg", "2019/07/26/IMG_2000.JPG");
    builder.addVersion(1, "v-pair", 2, "pair-jpg");
    // IMG_1994: version 1 hidden, version 2 the one shown.
    builder.addMaster(3, "1994-raw", "2019/07/26/IMG_1994.CR2", raw);
    builder.addMaster(4, "1994-jpg", "2019/07/26/IMG_1994.JPG");
    builder.addVersion(2, "v-1994-1", 4, "1994-jpg");
    builder.addVersion(3, "v-1994-2", 4, "1994-jpg");
    db.execute("UPDATE RKVersion SET showInLibrary = 0 WHERE modelId = 2");
    db.execute("UPDATE RKVersion SET versionNumber = 2 WHERE modelId = 3");
    builder.addMaster(5, "rawfirst-raw", "2019/07/27/IMG_3000.CR2", raw);
    builder.addMaster(6, "rawfirst-jpg", "2019/07/27/IMG_3000.JPG");
    builder.addVersion(4, "v-rawfirst", 5, "rawfirst-raw");
    const std::pair<std::string, std::string> pairs[] = {
        {"pair-raw", "pair-jpg"}, {"1994-raw", "1994-jpg"}, {"rawfirst-raw", "rawfirst-jpg"}};
    for (const auto& [a, b] : pairs) {
        db.execute("UPDATE RKMaster SET alternateMasterUuid = ? WHERE uuid = ?", {b, a});
        db.execute("UPDATE RKMaster SET alternateMasterUuid = ? WHERE uuid = ?", {a, b});
    }
    db.execute("UPDATE RKMaster SET isTrulyRaw = 1 WHERE UTI = ?", {std::string(raw)});
    builder.addMaster(7, "plain", "2019/07/28/Tulips.jpg");
    builder.addVersion(5, "v-plain", 7, "plain");
    builder.addVersion(6, "v-plain-2", 7, "plain");
    db.execute("UPDATE RKVersion SET versionNumber = 2 WHERE modelId = 6");
    // Pumpkins4, referenced on an external disk.
    builder.addMaster(8, "pumpkins4", "Users/Shared/Pumpkins4.jpg");
    builder.addVersion(7, "v-pumpkins4", 8, "pumpkins4");
    db.execute("INSERT INTO RKVolume (modelId, uuid, name) VALUES (1, 'VOL', 'Photo Disk')");
    db.execute("UPDATE RKMaster SET fileIsReference = 1, volumeId = 1 WHERE modelId = 8");
    // 2 user albums (and a smart one), 3 people with a name, 4 faces not in the trash.
    db.execute("INSERT INTO RKAlbum (modelId, uuid, name, albumType, albumSubclass, isMagic) VALUES "
               "(1, 'A1', 'Holidays', 1, 3, 0), (2, 'A2', 'Family', 1, 3, 0), (3, 'A3', 'Smart', 1, 3, 1)");
    db.execute("INSERT INTO RKPerson (modelId, uuid, name, displayName) VALUES (1, 'P1', 'Maria', 'Maria'), "
               "(2, 'P2', 'Katie', NULL), (3, 'P3', '', 'Suzy'), (4, 'P4', NULL, ''), (5, 'P5', NULL, NULL)");
    db.execute("INSERT INTO RKFace (modelId, uuid, isInTrash, personId) VALUES (1, 'F1', 0, 1), "
               "(2, 'F2', 0, 2), (3, 'F3', 0, 3), (4, 'F4', 1, 3), (5, 'F5', NULL, 4)");
    const auto library = builder.library();
    builder.close();
    return library;
}

// Gives the paired library's masters image dates from 2018 to 2020 and answers the photos per day its
// timeline counts: 5, a pair once, on the day of its member whose identifier comes first ("1994-jpg",
// a day after its raw file). The summary's range is 2018-03-01T10:00Z to 2020-12-31T22:00Z.
inline std::vector<CountOnDate> datePairedLegacyLibrary(const std::filesystem::path& library) {
    Configuration configuration;
    configuration.triggersEnabled = false;
    configuration.defensive = false;
    Database db(library / "database" / "photos.db", configuration);
    // Seconds since 2001-01-01, as the library stores them.
    const std::pair<const char*, double> dates[] = {
        {"pair-raw", 541591200}, {"pair-jpg", 541591200},     {"1994-raw", 582292800},
        {"1994-jpg", 582368400}, {"rawfirst-raw", 600336000}, {"rawfirst-jpg", 600336000},
        {"plain", 600336000},    {"pumpkins4", 631144800},
    };
    for (const auto& [uuid, date] : dates)
        db.execute("UPDATE RKMaster SET imageDate = ? WHERE uuid = ?", {date, std::string(uuid)});
    return {{Date::since1970(1519862400), 1},
            {Date::since1970(1560643200), 1},
            {Date::since1970(1578614400), 2},
            {Date::since1970(1609372800), 1}};
}

// A reader of the library, loaded; null when it cannot be made. The load's failure is thrown.
inline std::shared_ptr<ApplePhotosCatalogHelper>
loadLegacyReader(const std::filesystem::path& library, const VolumeProvider* provider = nullptr,
                 CatalogHelperConfiguration configuration = {}) {
    auto reader = GRDBDatabaseCatalogHelper::make<ApplePhotosCatalogHelper>(library, configuration);
    if (!reader)
        return nullptr;
    if (provider != nullptr)
        reader->setVolumeProvider(*provider);
    reader->Load(CatalogLoadingHint::standard);
    return reader;
}

} // namespace quor::testing
