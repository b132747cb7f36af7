/*
 * Builds small Capture One catalogs and sessions on disk for tests. captureOneSchemaSQL turns the
 * schema tables and a test's changes into statements, and the constructor of CaptureOneRows runs
 * them, or a given schema text instead, before rows are added. Methods that start with new draw
 * keys and fill in defaults without writing, so a test can edit a row before it inserts it; the
 * row-writing add methods store rows at once. addStandardRows should come before other
 * collections, because later ones refer to the root by key 1. CaptureOneFixture wraps the rows
 * with their folder layout and can place further files around the database.
 */
#include "catalog-library/tests/support/CaptureOneFixture.h"

#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneTables.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <sqlite3.h>

#include <fstream>
#include <stdexcept>
#include <utility>

namespace quor::testing {

namespace fs = std::filesystem;
namespace schema = capture_one_schema;

namespace {

using E = CaptureOneEntity;

std::int64_t entity(CaptureOneEntity kind) {
    return capture_one_entity::rawValue(kind);
}

// Creates missing folders and replaces an existing file. A stream records a failure in its state
// instead of throwing, so the test after the write turns it into an exception.
void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
    if (!file)
        throw std::runtime_error("cannot write " + path.string());
}

// Changes only the ASCII letters, whatever the locale; other bytes pass through as they are.
std::string lowercased(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

// Gives the CREATE TABLE statements in schema order, followed by the index statements if they are
// wanted. The tables must exist before their indexes, so callers have to run the list in order.
std::vector<std::string> captureOneSchemaSQL(const CaptureOneSchemaChanges& changes) {
    std::vector<std::string> statements;
    for (const auto& table : schema::tables) {
        const std::string name(table.name);
        if (changes.missingTables.contains(name))
            continue;
        std::vector<std::string> columns;
        // Extra columns go either before or after the schema's own. They are not filtered by
        // missingColumns, so naming a column in both replaces its declaration or moves it to one
        // end of the table.
        auto addExtras = [&](bool first) {
            for (const auto& extra : changes.extraColumns) {
                if (extra.table == name && extra.first == first)
                    columns.push_back(extra.name + " " + extra.declaration);
            }
        };
        addExtras(true);
        const auto missing = changes.missingColumns.find(name);
        for (const auto& column : table.columns) {
            if (missing != changes.missingColumns.end() && missing->second.contains(std::string(column.name)))
                continue;
            columns.push_back(
                fmt::format("{} {}", column.name, schema::declarationText(column.type, column.name)));
        }
        addExtras(false);
        statements.push_back(fmt::format("CREATE TABLE {} ({})", name, fmt::join(columns, ", ")));
    }
    if (changes.indexes) {
        for (const auto& index : schema::indexes) {
            const std::string table(index.table);
            const auto missing = changes.missingColumns.find(table);
            // An index on a table or column that was left out would make its statement fail, so it
            // is left out too.
            if (changes.missingTables.contains(table) ||
                (missing != changes.missingColumns.end() &&
                 missing->second.contains(std::string(index.column))))
                continue;
            statements.push_back(schema::createIndexSQL(index));
        }
    }
    return statements;
}

// The database lives in memory and is gone once the returned pointer is released.
std::unique_ptr<Database> captureOneSchemaDatabase() {
    auto db = std::make_unique<Database>(Database::inMemoryPath);
    for (const auto& statement : captureOneSchemaSQL())
        db->execute(statement);
    return db;
}

CaptureOneRows::CaptureOneRows(const fs::path& path, const CaptureOneSchemaChanges& changes,
                               bool writeAheadLog)
    : _db(std::make_unique<Database>(path)), _writeAheadLog(writeAheadLog) {
    // A test's catalog needs no durability: without syncs every insert is not a disk flush.
    _db->execute("PRAGMA synchronous = OFF");
    if (writeAheadLog) {
        // Set before any table is created so that the schema and the rows both go to the log. With
        // automatic checkpoints off they stay there, which gives a catalog whose content has to be
        // read through its "-wal" file.
        _db->execute("PRAGMA journal_mode = WAL");
        _db->execute("PRAGMA wal_autocheckpoint = 0");
    }
    // A schema text replaces the generated schema as a whole, so the other changes have no effect
    // with it. It goes through sqlite3_exec because that runs a text of several statements.
    if (changes.schemaText) {
        char* message = nullptr;
        if (sqlite3_exec(_db->handle(), changes.schemaText->c_str(), nullptr, nullptr, &message) !=
            SQLITE_OK) {
            // Copied before the free, since message points to memory that SQLite allocated. It can
            // be null, hence the fallback text.
            const std::string text = message ? message : "unknown error";
            sqlite3_free(message);
            throw std::runtime_error("the schema text does not load: " + text);
        }
        return;
    }
    for (const auto& statement : captureOneSchemaSQL(changes))
        _db->execute(statement);
}

CaptureOneRows::~CaptureOneRows() {
    close();
}

// May be called more than once: the second call finds no database and returns, so a test can close
// early and still let the destructor run. No rows can be added afterwards, as _db is then null.
void CaptureOneRows::close() {
    if (!_db)
        return;
    // Closing would otherwise move the rows into the main file and delete the log.
    if (_writeAheadLog)
        sqlite3_db_config(_db->handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    _db.reset();
}

// The first use of a table starts from its highest stored key, so rows brought in by a schema text
// are not collided with; an empty table starts at 1. Later calls only count up, so a row inserted
// with a key chosen by hand is not noticed, and a key drawn but not inserted leaves a gap.
std::int64_t CaptureOneRows::nextPK(std::string_view table) {
    auto it = _lastPK.find(table);
    if (it == _lastPK.end()) {
        // The table name is one of the tests' constants.
        const auto stored = _db->fetchValue<std::int64_t>(fmt::format("SELECT max(Z_PK) FROM {}", table));
        it = _lastPK.emplace(std::string(table), stored.value_or(0)).first;
    }
    return ++it->second;
}

// The first value ends in 000000000001 and the next in 000000000002. They repeat from run to run
// and are unique only within one CaptureOneRows. The 4000 group keeps them apart from the fixed
// UUIDs in addStandardRows.
std::string CaptureOneRows::nextUUID() {
    return fmt::format("00000000-0000-4000-8000-{:012d}", ++_uuidCount);
}

void CaptureOneRows::addStandardRows(std::int64_t databaseVersion, std::optional<std::string> author) {
    addVersionInfo(databaseVersion, std::move(author));
    addDocument("00000000-0000-0000-0000-000000000000", 1);
    addEntities();
    // The order decides the keys: in an empty table the root takes 1 and these take 2 to 6, so
    // "All Images" is 2. Moving an entry changes its key and its UUID.
    const std::vector<std::tuple<E, std::optional<std::string>, std::optional<std::int64_t>>> fixed{
        {E::CatalogAllImagesCollection, "All Images", 0},
        {E::VirtualFolderCollection, "Recent Imports", 1},
        {E::VirtualFolderCollection, "Recent Captures", 2},
        {E::TrashCollection, std::nullopt, 3},
        {E::CatalogInternalImagesCollection, std::nullopt, 4},
    };
    // Inserted first because the collections below need its key as their ZPARENT.
    ZCOLLECTION root;
    root.Z_ENT = entity(E::ProjectCollection);
    root.Z_PK = nextPK("ZCOLLECTION");
    root.ZNAME = "root";
    root.ZUUID = "00000000-0000-0000-0000-000000000001";
    insert(root);
    for (const auto& [kind, name, index] : fixed) {
        ZCOLLECTION collection;
        collection.Z_ENT = entity(kind);
        collection.Z_PK = nextPK("ZCOLLECTION");
        collection.ZNAME = name;
        collection.ZPARENT = root.Z_PK;
        collection.ZCOLLECTIONINDEX = index;
        // Appends the key to eleven zeros, so the last group has its twelve digits only while the
        // key is a single digit.
        collection.ZUUID = "00000000-0000-0000-0000-00000000000" + std::to_string(*collection.Z_PK);
        insert(collection);
    }
}

// An empty optional is stored as NULL, which lets a test write a row without a version or an
// author.
std::int64_t CaptureOneRows::addVersionInfo(std::optional<std::int64_t> version,
                                            std::optional<std::string> author) {
    const auto pk = nextPK("ZVERSIONINFO");
    _db->execute("INSERT INTO ZVERSIONINFO (Z_ENT, Z_PK, ZVERSION, ZAUTHOR) VALUES (?, ?, ?, ?)",
                 {entity(E::VersionInfo), pk, version, author});
    return pk;
}

std::int64_t CaptureOneRows::addDocument(std::optional<std::string> uuid,
                                         std::optional<std::int64_t> documentType) {
    const auto pk = nextPK("ZDOCUMENTCONTENT");
    _db->execute(
        "INSERT INTO ZDOCUMENTCONTENT (Z_ENT, Z_PK, ZDOCUMENTTYPE, ZDOCUMENTUUID) VALUES (?, ?, ?, ?)",
        {entity(E::DocumentContent), pk, documentType, uuid});
    return pk;
}

// Both ends of the range are included. A number that has no CaptureOneEntity still gets a row,
// named "Other", so the range is written without gaps.
void CaptureOneRows::addEntities(std::int64_t first, std::int64_t last) {
    for (auto number = first; number <= last; ++number) {
        const auto kind = capture_one_entity::fromRawValue(number);
        _db->execute("INSERT INTO ZENTITIES (Z_ENT, ZNAME) VALUES (?, ?)",
                     {number, kind ? std::string(capture_one_entity::name(*kind)) : std::string("Other")});
    }
}

std::int64_t CaptureOneRows::addPathLocation(std::string macRoot, std::string relativePath) {
    ZPATHLOCATION location;
    location.Z_ENT = entity(E::PathLocation);
    location.Z_PK = nextPK("ZPATHLOCATION");
    const fs::path root(macRoot);
    // The volume is the last part of the root, so "/Volumes/Photos" gives "Photos". For "/" that
    // part is empty, hence the special case; a root with a trailing slash would give an empty
    // volume as well. This must come before macRoot is moved from.
    location.ZVOLUME = macRoot == "/" ? std::string("/") : root.filename().string();
    location.ZMACROOT = std::move(macRoot);
    location.ZRELATIVEPATH = std::move(relativePath);
    location.ZISRELATIVE = false;
    insert(location);
    return *location.Z_PK;
}

// Sets neither a volume nor a root, so ZRELATIVEPATH alone says where the folder is.
std::int64_t CaptureOneRows::addRelativePathLocation(std::string relativePath) {
    ZPATHLOCATION location;
    location.Z_ENT = entity(E::PathLocation);
    location.Z_PK = nextPK("ZPATHLOCATION");
    location.ZRELATIVEPATH = std::move(relativePath);
    location.ZISRELATIVE = true;
    insert(location);
    return *location.Z_PK;
}

ZIMAGE CaptureOneRows::newImage(std::string fileName, std::optional<std::int64_t> location,
                                std::string format) {
    ZIMAGE image;
    image.Z_ENT = entity(E::Image);
    image.Z_PK = nextPK("ZIMAGE");
    image.ZIMAGEUUID = nextUUID();
    image.ZINDEX = 0;
    // Has to stay ahead of the next line, which moves the name away and would leave the display
    // name empty.
    image.ZDISPLAYNAME = fileName;
    image.ZIMAGEFILENAME = std::move(fileName);
    image.ZIMAGELOCATION = location;
    image.ZISINSIDECATALOG = false;
    image.ZISTRASHED = false;
    image.ZEXP_FORMAT = std::move(format);
    image.ZWIDTH = 4000;
    image.ZHEIGHT = 3000;
    image.ZFILE_SIZE = 1000;
    // The two dates differ, so a test can tell which column a value was read from.
    image.ZEXP_DATE = 1'600'000'000.0;
    image.ZIMPORTDATE = 1'650'000'000.0;
    return image;
}

// The returned key is what addVariant and addMembership take as their image.
std::int64_t CaptureOneRows::addImage(std::string fileName, std::optional<std::int64_t> location,
                                      std::string format) {
    const auto image = newImage(std::move(fileName), location, std::move(format));
    insert(image);
    return *image.Z_PK;
}

// Draws all five keys first because the rows point at one another: the variant names its three
// layers, the layers are given the keys of the variant and the metadata, and the metadata names a
// layer. In empty tables the first variant gets layers 1, 2 and 3 and the second gets 4, 5 and 6.
// Nothing is written until insert.
CaptureOneVariantRows CaptureOneRows::newVariant(std::int64_t image, std::int64_t index) {
    const auto variant = nextPK("ZVARIANT");
    const auto defaultPK = nextPK("ZVARIANTLAYER");
    const auto adjustmentPK = nextPK("ZVARIANTLAYER");
    const auto combinedPK = nextPK("ZVARIANTLAYER");
    const auto metadataPK = nextPK("ZVARIANTMETADATA");
    CaptureOneVariantRows rows{
        .variant = {},
        .defaultLayer = ZVARIANTLAYER::defaultLayer(entity(E::VariantDefaultLayer), defaultPK, metadataPK,
                                                    variant, "Generic.fcrv", "Generic.icm"),
        .adjustmentLayer =
            ZVARIANTLAYER::init(entity(E::VariantAdjustmentLayer), adjustmentPK, metadataPK, variant),
        .combinedLayer = ZVARIANTLAYER::defaultLayer(entity(E::VariantCombinedLayer), combinedPK, metadataPK,
                                                     variant, "Generic.fcrv", "Generic.icm"),
        .metadata = {},
    };
    rows.variant.Z_ENT = entity(E::Variant);
    rows.variant.Z_PK = variant;
    rows.variant.ZINDEX = index;
    rows.variant.ZVARIANTUUID = nextUUID();
    rows.variant.ZIMAGE = image;
    rows.variant.ZDEFAULTLAYER = defaultPK;
    rows.variant.ZADJUSTMENTLAYER = adjustmentPK;
    rows.variant.ZCOMBINEDSETTINGS = combinedPK;
    rows.variant.ZISMODIFIED = true;
    rows.variant.ZPROCESSINGENGINE = 1300;
    rows.metadata.Z_ENT = entity(E::VariantMetadata);
    rows.metadata.Z_PK = metadataPK;
    // The metadata hangs on the combined layer, not on the default or adjustment layer.
    rows.metadata.ZLAYER = combinedPK;
    rows.metadata.ZCOLOR_TAG_INDEX = 0;
    return rows;
}

// The generated schema has no foreign keys, so the variant can be written before the layers it
// names.
void CaptureOneRows::insert(const CaptureOneVariantRows& rows) {
    insert(rows.variant);
    insert(rows.defaultLayer);
    insert(rows.adjustmentLayer);
    insert(rows.combinedLayer);
    insert(rows.metadata);
}

// The edit runs between building and writing, so it can change any of the five rows; an empty
// function is skipped. An edit that changes the variant's key must also change it in the layers,
// which were given the old one.
std::int64_t CaptureOneRows::addVariant(std::int64_t image, std::int64_t index,
                                        const std::function<void(CaptureOneVariantRows&)>& edit) {
    auto rows = newVariant(image, index);
    if (edit)
        edit(rows);
    insert(rows);
    return rows.variant.Z_PK;
}

std::int64_t CaptureOneRows::addCollection(CaptureOneEntity kind, std::optional<std::string> name,
                                           std::optional<std::int64_t> parent,
                                           std::optional<std::int64_t> index) {
    ZCOLLECTION collection;
    collection.Z_ENT = entity(kind);
    collection.Z_PK = nextPK("ZCOLLECTION");
    collection.ZNAME = std::move(name);
    collection.ZPARENT = parent;
    // This is the key the root gets when addStandardRows runs on an empty table. If another
    // collection is added first, that one becomes the project instead.
    collection.ZPROJECT = 1;
    collection.ZCOLLECTIONINDEX = index;
    collection.ZSORTORDER = "filename";
    collection.ZDATECREATED = 1'650'000'000.0;
    collection.ZDATEMODIFIED = 1'650'000'000.0;
    insert(collection);
    return *collection.Z_PK;
}

void CaptureOneRows::addMembership(std::int64_t collection, std::int64_t image,
                                   CaptureOneLibraryVersion generation) {
    // Every version but v20 stores a membership as one row in each of two tables. In v20 a stack
    // and a link take their place.
    if (generation != CaptureOneLibraryVersion::v20) {
        insert(ZIMAGEINCOLLECTION{.Z_ENT = entity(E::ImageInCollection),
                                  .Z_PK = nextPK("ZIMAGEINCOLLECTION"),
                                  .ZCOLLECTION = collection,
                                  .ZIMAGE = image});
        insert(ZIMAGEINCOLLECTIONPROPERTIES{.Z_ENT = entity(E::ImageInCollectionProperties),
                                            .Z_PK = nextPK("ZIMAGEINCOLLECTIONPROPERTIES"),
                                            .ZCOLLECTION = collection,
                                            .ZIMAGE = image,
                                            .ZCOLLAPSED = false,
                                            .ZMANUALSORTINDEX = std::nullopt});
        return;
    }
    // Each call makes a stack of its own, so three images added to one collection give three
    // stacks holding one image each. That image is therefore also the picked one.
    ZSTACK stack;
    stack.Z_ENT = entity(E::Stack);
    stack.Z_PK = nextPK("ZSTACK");
    stack.ZOUTLINE = "Expanded";
    stack.ZSORTORDER = "filename";
    stack.ZCOLLECTION = collection;
    stack.ZPICKEDIMAGE = image;
    insert(stack);
    ZSTACKIMAGELINK link;
    link.Z_ENT = entity(E::StackImageLink);
    link.Z_PK = nextPK("ZSTACKIMAGELINK");
    link.ZINDEX = 127;
    link.ZIMAGE = image;
    // The link reaches the collection only through the stack, so it needs the key drawn above.
    link.ZSTACK = stack.Z_PK;
    insert(link);
}

// Sets neither ZLEFT nor ZRIGHT. A test that depends on the nested-set bounds has to fill in a
// ZKEYWORD itself and insert it.
std::int64_t CaptureOneRows::addKeyword(std::string name, std::optional<std::int64_t> parent) {
    ZKEYWORD keyword;
    keyword.Z_ENT = entity(E::Keyword);
    keyword.Z_PK = nextPK("ZKEYWORD");
    keyword.ZNAME = std::move(name);
    keyword.ZPARENT = parent;
    keyword.ZISEXPORTABLE = true;
    insert(keyword);
    return *keyword.Z_PK;
}

CaptureOneFixture::CaptureOneFixture(fs::path document, fs::path database, bool isSession,
                                     std::unique_ptr<CaptureOneRows> rows)
    : _document(std::move(document)), _database(std::move(database)), _isSession(isSession),
      _rows(std::move(rows)) {}

// The name "Trip" gives Trip.cocatalog/Trip.cocatalogdb, the same pairing that
// captureOneWrittenCatalogConformance derives from a package. The folder is created first because
// SQLite does not create missing folders when it opens a file.
CaptureOneFixture CaptureOneFixture::catalog(const fs::path& folder, const std::string& name,
                                             const CaptureOneSchemaChanges& changes, bool writeAheadLog) {
    const auto package = folder / (name + ".cocatalog");
    fs::create_directories(package);
    const auto database = package / (name + ".cocatalogdb");
    return CaptureOneFixture(package, database, false,
                             std::make_unique<CaptureOneRows>(database, changes, writeAheadLog));
}

// A session is a plain folder without an extension, and its database is created without a
// write-ahead log.
CaptureOneFixture CaptureOneFixture::session(const fs::path& folder, const std::string& name,
                                             const CaptureOneSchemaChanges& changes) {
    const auto session = folder / name;
    fs::create_directories(session);
    const auto database = session / (name + ".cosessiondb");
    return CaptureOneFixture(session, database, true,
                             std::make_unique<CaptureOneRows>(database, changes, false));
}

// The file holds size bytes of 'x', so it has no SQLite header and can stand in a search by name
// or size without being readable. An existing file at that path is overwritten.
fs::path CaptureOneFixture::addDecoyDatabase(const std::string& relative, std::size_t size) {
    const auto path = _document / relative;
    writeFile(path, std::string(size, 'x'));
    return path;
}

// The file is empty, so its presence is all it can tell a reader.
fs::path CaptureOneFixture::addWriteLock() {
    const auto path = _document / "writelock";
    writeFile(path, "");
    return path;
}

// The suffix is joined as text because the path operator would make it a file inside a folder. On
// a catalog built with writeAheadLog this is the path of the real log, whose rows would be
// replaced by these bytes.
fs::path CaptureOneFixture::addStrayWriteAheadLog(const std::string& bytes) {
    const auto path = fs::path(_database.string() + "-wal");
    writeFile(path, bytes);
    return path;
}

// The file is named by the variant's key, padded to eight digits: variant 42 gives 00000042.cot.
fs::path CaptureOneFixture::addCatalogThumbnail(std::int64_t variant, const std::string& bytes) {
    const auto path = _document / "Cache" / "Thumbnails" / fmt::format("{:08d}.cot", variant);
    writeFile(path, bytes);
    return path;
}

// Here the name comes from the image file and the variant's UUID in lower case, so "a.raw" with
// "AB-1" gives "a.raw.[ab-1].cot". The location is taken relative to the session folder, and the
// cache lies below it.
fs::path CaptureOneFixture::addSessionThumbnail(const std::string& location,
                                                const std::string& masterFileName,
                                                const std::string& variantUUID, const std::string& bytes) {
    const auto path = _document / location / "CaptureOne" / "Cache" / "Thumbnails" /
                      fmt::format("{}.[{}].cot", masterFileName, lowercased(variantUUID));
    writeFile(path, bytes);
    return path;
}

} // namespace quor::testing
