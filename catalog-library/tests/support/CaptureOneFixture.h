#pragma once

// Capture One catalogs and sessions for the tests, built from the records' own column tables (the
// same ones the empty catalogs of the writer are made from), so that a fixture always has the schema
// the code reads. No real Capture One catalog is at hand: every Capture One test reads catalogs made
// here, with plain inserts of the records.
//
//     testing::TestFolder folder;
//     auto catalog = testing::CaptureOneFixture::catalog(folder.path(), "Trip");
//     catalog.rows().addStandardRows();                  // version 1410, document, root collections
//     auto location = catalog.rows().addPathLocation("/Volumes/Photos", "2021/Trip");
//     auto image = catalog.rows().addImage("IMG_0001.CR2", location);
//     auto variant = catalog.rows().addVariant(image);   // three layers and their metadata row
//     catalog.close();                                   // a reader may open it now
//
// Identifiers: every table counts its own Z_PK from its largest stored one; UUIDs are deterministic
// ("00000000-0000-4000-8000-000000000001", …), so that tests can name them.

#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneCatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneCatalogHelper.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneEntity.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneRecordEntities.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "database/Database.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quor::testing {

// The Capture One reader of the catalog or session at `path`, loaded without reading the image files
// (their metadata and raw data): what most reader tests look at is the catalog alone.
inline std::shared_ptr<CaptureOneCatalogHelper> loadedWithoutFiles(const std::filesystem::path& path) {
    CatalogHelperConfiguration configuration;
    configuration.add(CatalogHelperConfigurationOption::skipReadMetadataFromDisk);
    configuration.add(CatalogHelperConfigurationOption::skipReadRawDataFromDisk);
    auto reader = std::dynamic_pointer_cast<CaptureOneCatalogHelper>(
        CatalogHelperFactory::getCatalogHelper(path.string(), configuration));
    if (reader)
        reader->Load();
    return reader;
}

// Each row of `sql` as one line, its values joined by "|" ("NULL" for none): what a test compares
// between our catalogs and the real schema's.
inline std::vector<std::string> rowLines(Database& db, const std::string& sql) {
    std::vector<std::string> lines;
    db.forEachRow(sql, {}, [&](const Row& row) {
        std::string line;
        for (int i = 0; i < row.count(); ++i)
            line += (row.isNull(row.columnName(i)) ? std::string("NULL") : row.get<std::string>(i)) + "|";
        lines.push_back(line);
    });
    return lines;
}

// How a fixture's schema departs from the records': for catalogs of other generations and damaged
// ones.
struct CaptureOneSchemaChanges {
    struct ExtraColumn {
        std::string table;
        std::string name;
        std::string declaration = "TEXT";
        // Before the table's own columns rather than after them.
        bool first = false;
    };

    std::set<std::string> missingTables;
    std::map<std::string, std::set<std::string>> missingColumns;
    std::vector<ExtraColumn> extraColumns;
    // Our indexes of the empty catalogs; without them the reads scan.
    bool indexes = true;
    // The whole schema as this SQL text (a real catalog's, ZENTITIES rows included) in place of the
    // records' tables; the changes above do not apply then.
    std::optional<std::string> schemaText;
};

// The CREATE statements of the schema with the changes, tables in CaptureOneStructure order.
std::vector<std::string> captureOneSchemaSQL(const CaptureOneSchemaChanges& changes = {});
// A database in memory holding the whole schema.
std::unique_ptr<Database> captureOneSchemaDatabase();

// One variant as the kit writes it: its row, its three layers (default 18, adjustment 17, combined
// 20, in that order of Z_PK) and the metadata row of the combined layer. Both links are set: each
// layer's ZMETADATA is the metadata row, the metadata row's ZLAYER the combined layer.
struct CaptureOneVariantRows {
    ZVARIANT variant;
    ZVARIANTLAYER defaultLayer;
    ZVARIANTLAYER adjustmentLayer;
    ZVARIANTLAYER combinedLayer;
    ZVARIANTMETADATA metadata;
};

// The rows of one Capture One database, over a connection of its own.
class CaptureOneRows {
public:
    // A new database file at `path` with the schema. In WAL mode the rows written stay in the
    // "-wal" when the fixture closes, as while Capture One has the catalog open.
    CaptureOneRows(const std::filesystem::path& path, const CaptureOneSchemaChanges& changes,
                   bool writeAheadLog);
    ~CaptureOneRows();
    CaptureOneRows(const CaptureOneRows&) = delete;
    CaptureOneRows& operator=(const CaptureOneRows&) = delete;

    Database& db() { return *_db; }
    // The next Z_PK of a table: one above the largest stored or handed out.
    std::int64_t nextPK(std::string_view table);
    // The next of the kit's deterministic UUIDs.
    std::string nextUUID();

    // What the empty catalogs hold: one version row, the document row (a catalog), the entities 1 to
    // 47 and the six fixed collections (root 1, all images 2, recent imports 3, recent captures 4,
    // trash 5, internal images 6).
    void addStandardRows(std::int64_t databaseVersion = 1410, std::optional<std::string> author = "14.1.0");
    // A row of ZVERSIONINFO; the newest (largest Z_PK) is the database's version.
    std::int64_t addVersionInfo(std::optional<std::int64_t> version, std::optional<std::string> author);
    std::int64_t addDocument(std::optional<std::string> uuid, std::optional<std::int64_t> documentType = 1);
    void addEntities(std::int64_t first = 1, std::int64_t last = 47);

    // An absolute folder (ZISRELATIVE false) on the volume named after the root's last component, or
    // "/" for the startup volume.
    std::int64_t addPathLocation(std::string macRoot, std::string relativePath);
    // A folder inside the document (ZISRELATIVE true).
    std::int64_t addRelativePathLocation(std::string relativePath);

    // An image row with the kit's values: Z_ENT 12, a UUID, the file name as display name, the
    // format ("JPEG", or "MOVIE" for a video), not trashed, 4000 × 3000 pixels, 1000 bytes, fixed
    // capture and import dates. Not inserted: change what the test needs, then insert().
    ZIMAGE newImage(std::string fileName, std::optional<std::int64_t> location, std::string format = "JPEG");
    std::int64_t addImage(std::string fileName, std::optional<std::int64_t> location,
                          std::string format = "JPEG");

    // A variant of the image at `index` with its layers and metadata row (see CaptureOneVariantRows).
    CaptureOneVariantRows newVariant(std::int64_t image, std::int64_t index = 127);
    void insert(const CaptureOneVariantRows& rows);
    // The variant's Z_PK; `edit` may change the rows before they are inserted.
    std::int64_t addVariant(std::int64_t image, std::int64_t index = 127,
                            const std::function<void(CaptureOneVariantRows&)>& edit = {});

    // A collection of the entity kind under `parent` (sort order "filename", ZPROJECT 1).
    std::int64_t addCollection(CaptureOneEntity kind, std::optional<std::string> name,
                               std::optional<std::int64_t> parent, std::optional<std::int64_t> index = {});
    // The image in the album as the generation keeps it: v21 a ZIMAGEINCOLLECTION and a
    // ZIMAGEINCOLLECTIONPROPERTIES row, v20 a ZSTACK with one ZSTACKIMAGELINK.
    void addMembership(std::int64_t collection, std::int64_t image, CaptureOneLibraryVersion generation);
    std::int64_t addKeyword(std::string name, std::optional<std::int64_t> parent = {});

    template <Record R>
    void insert(const R& record) {
        _db->insert(record);
    }

    // Closes the connection (a reader may then open the file); later calls are refused.
    void close();
    bool isClosed() const { return _db == nullptr; }

private:
    std::unique_ptr<Database> _db;
    std::map<std::string, std::int64_t, std::less<>> _lastPK;
    std::int64_t _uuidCount = 0;
    bool _writeAheadLog = false;
};

// A Capture One document on disk: a catalog package ("<name>.cocatalog" holding
// "<name>.cocatalogdb") or a session folder ("<name>" holding "<name>.cosessiondb"), with the files
// Capture One leaves beside its database.
class CaptureOneFixture {
public:
    static CaptureOneFixture catalog(const std::filesystem::path& folder, const std::string& name,
                                     const CaptureOneSchemaChanges& changes = {}, bool writeAheadLog = false);
    static CaptureOneFixture session(const std::filesystem::path& folder, const std::string& name,
                                     const CaptureOneSchemaChanges& changes = {});

    // The package or the session folder.
    const std::filesystem::path& document() const { return _document; }
    const std::filesystem::path& database() const { return _database; }
    bool isSession() const { return _isSession; }
    CaptureOneRows& rows() { return *_rows; }
    void close() { _rows->close(); }

    // A file of `size` bytes with the database's extension at `relative` (below the document), to
    // test which database a reader picks (the largest, in the document or one folder down).
    std::filesystem::path addDecoyDatabase(const std::string& relative, std::size_t size);
    // Capture One's lock file: "writelock" in the document.
    std::filesystem::path addWriteLock();
    // A "-wal" file of these bytes beside the database (not SQLite's: a stray one).
    std::filesystem::path addStrayWriteAheadLog(const std::string& bytes = "stray");
    // A thumbnail: in a catalog "Cache/Thumbnails/%08d.cot" of the variant's Z_PK; in a session
    // "<location>/CaptureOne/Cache/Thumbnails/<file>.[<uuid in lower case>].cot".
    std::filesystem::path addCatalogThumbnail(std::int64_t variant, const std::string& bytes = "cot");
    std::filesystem::path addSessionThumbnail(const std::string& location, const std::string& masterFileName,
                                              const std::string& variantUUID,
                                              const std::string& bytes = "cot");

private:
    CaptureOneFixture(std::filesystem::path document, std::filesystem::path database, bool isSession,
                      std::unique_ptr<CaptureOneRows> rows);

    std::filesystem::path _document;
    std::filesystem::path _database;
    bool _isSession = false;
    std::unique_ptr<CaptureOneRows> _rows;
};

} // namespace quor::testing
