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
#include "database/Database.h"
#include "platform/PropertyList/PropertyList.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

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
