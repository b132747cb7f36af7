/*
 * Builds catalogs on disk from the resource templates and fills them row by row through the record
 * types. Constructing a catalog copies the template and makes its History folder. The add methods
 * then go through db(), which opens one connection on first use, take a free id from nextId and
 * insert. Each returns the id that later calls need, so rows go in from the owner down: volume,
 * path, image, then states or albums. The migration database has a connection and a template copy
 * of its own, made when first asked for.
 */
#include "catalog-library/tests/support/LuminarFixture.h"

#include "platform/Bundle/Bundle.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include <sys/stat.h>

namespace quor::luminar_fixture {

namespace fs = std::filesystem;

namespace {

// SQLite refuses a statement whose trigger calls an unknown function, so it is enough that this
// one exists; the arguments are ignored and the result is NULL.
void notifyFilterRefUpdate(sqlite3_context* context, int /*count*/, sqlite3_value** /*values*/) {
    sqlite3_result_null(context);
}

fs::path templateFile(LuminarAppVersion version, const std::string& name, const std::string& extension) {
    const std::string base(luminar_app_version::templateBaseName(version));
    const auto found = Bundle::main().url(name, extension, "Assets/" + base);
    if (!found)
        throw std::runtime_error("The empty Luminar catalog " + base + " is not among the resources (" +
                                 Bundle::main().resourceURL().string() + "): build quor-luminar-templates.");
    return *found;
}

// The permissions are set after the copy because copy_file carries over the mode of its source: a
// read-only resource would otherwise give a catalog that no connection can write to. An existing
// file at the destination is replaced.
void copyFresh(const fs::path& from, const fs::path& to) {
    fs::create_directories(to.parent_path());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write);
}

} // namespace

void registerNotifyFilterRefUpdate(Database& db) {
    // SQLite finds functions per connection, by name and argument count, so the 4 must match the
    // trigger's call and each new connection needs its own registration. The innocuous flag lets a
    // trigger call the function even where the schema is not trusted.
    const int result =
        sqlite3_create_function_v2(db.handle(), "NotifyFilterRefUpdate", 4, SQLITE_UTF8 | SQLITE_INNOCUOUS,
                                   nullptr, notifyFilterRefUpdate, nullptr, nullptr, nullptr);
    if (result != SQLITE_OK)
        throw DatabaseError::fromConnection(db.handle(), result);
}

std::unique_ptr<Database> open(const fs::path& path) {
    auto db = std::make_unique<Database>(path);
    registerNotifyFilterRefUpdate(*db);
    return db;
}

fs::path templateCatalogPath(LuminarAppVersion version) {
    // The bundle lookup takes name and extension apart, so ".template" goes in as the tail of the
    // extension, not of the name.
    return templateFile(version, std::string(luminar_app_version::templateBaseName(version)),
                        std::string(luminar_app_version::catalogExtension(version)) + ".template");
}

fs::path templateMigrationDatabasePath(LuminarAppVersion version) {
    return templateFile(version, "migration_db", "db");
}

// Columns named in `order` come first, then the rest in declared order. With columns a, b, c, an
// order of {c} and {b} omitted, the table gets c, a. A name in both lists is kept, since `omitted`
// is consulted only for columns not yet placed, and a name the table does not have is ignored.
std::string createTableSQL(const luminar_columns::TableShape& table, const TableVariant& variant) {
    std::vector<const luminar_columns::ColumnShape*> columns;
    for (const auto& name : variant.order)
        for (const auto& column : table.columns)
            if (column.name == name)
                columns.push_back(&column);
    for (const auto& column : table.columns) {
        // Compares addresses, not names, so both loops must go over table.columns by reference; a
        // copied column would never count as placed.
        const bool placed = std::find(columns.begin(), columns.end(), &column) != columns.end();
        const bool omitted =
            std::find(variant.omitted.begin(), variant.omitted.end(), column.name) != variant.omitted.end();
        if (!placed && !omitted)
            columns.push_back(&column);
    }
    std::string definitions;
    for (const auto* column : columns) {
        if (!definitions.empty())
            definitions += ", ";
        definitions += luminar_columns::columnDefinition(*column);
    }
    // The comma is added only when record columns remain, so a variant that omits them all can
    // still make a table of its extra columns alone.
    if (!variant.extraColumns.empty())
        definitions = variant.extraFirst
                          ? variant.extraColumns + (definitions.empty() ? "" : ", ") + definitions
                          : definitions + (definitions.empty() ? "" : ", ") + variant.extraColumns;
    return "CREATE TABLE " + luminar_columns::quotedName(table.name) + " (" + definitions + ")";
}

void recreateTable(Database& db, const luminar_columns::TableShape& table, const TableVariant& variant) {
    // The rows go with the old table, so reshape a table before adding to it. IF EXISTS lets the
    // same call make a table that was not there.
    db.execute("DROP TABLE IF EXISTS " + luminar_columns::quotedName(table.name));
    db.execute(createTableSQL(table, variant));
}

void createRecordTables(Database& db, bool withMigration) {
    for (const auto* table : luminar_columns::recordTables) {
        // The shapes are told apart by address, which works because recordTables holds pointers to
        // the column tables themselves.
        if (table == &luminar_columns::migrated_images && !withMigration)
            continue;
        // As the templates have it: the folders keep their deletion mark.
        const std::string_view extra =
            table == &luminar_columns::paths ? R"("marked_to_delete_bool" INTEGER DEFAULT 0)" : "";
        db.execute(luminar_columns::createTableSQL(*table, extra));
    }
}

std::string volumeInfo(std::optional<std::string> mountPoint, std::optional<std::string> volumeUUID,
                       std::optional<std::string> bsdName, std::optional<bool> internalDrive,
                       std::optional<bool> ejectableDrive) {
    // The ordered object keeps the keys in the order they are set below, where a plain json object
    // would sort them. What counts is whether an argument is present, not its value: internalDrive
    // = false still writes its key with false, and with no arguments the text is "{}".
    nlohmann::ordered_json info = nlohmann::ordered_json::object();
    if (mountPoint)
        info["kMountPointSerializationKey"] = *mountPoint;
    if (volumeUUID)
        info["kVolumeUUIDSerializationKey"] = *volumeUUID;
    if (bsdName)
        info["kBSDNameSerializationKey"] = *bsdName;
    if (internalDrive)
        info["kIsInternalSerializationKey"] = *internalDrive;
    if (ejectableDrive)
        info["kEjectableSerializationKey"] = *ejectableDrive;
    return info.dump();
}

// Only the guid, the file name and the folder differ between images made here. Every other value
// is the same, import_index 1 included, so a test that sorts or filters on one must change it on
// the result before addImage.
LuminarTestImage image(std::string guid, std::string fileName, std::optional<std::int64_t> pathId) {
    LuminarTestImage made;
    made.image.guid_wide_ch = std::move(guid);
    made.image.path_wide_ch = std::move(fileName);
    made.image.width = 6000;
    made.image.height = 4000;
    made.image.file_size_int_64 = 24'000'000;
    // The dates are kept in a plausible order: created 10,000 seconds before this one, imported
    // 3,600 after it and edited 7,200 after it. The EXIF date repeats the creation date.
    made.image.modification_date_int_64 = 1'620'000'000;
    made.image.import_date_int_64 = 1'620'003'600;
    made.image.import_index = 1;
    made.image.creation_date_int_64 = 1'619'990'000;
    made.user.edit_date_int_64 = 1'620'007'200;
    made.user.opened_bool = 0;
    made.user.origin_path_wide_ch = "";
    made.exif.iso_speed = 200;
    made.exif.shutter_speed = 1.0 / 250;
    made.exif.number = 8;
    made.exif.focal_len = 35;
    made.exif.focal_len35mm = 52;
    made.exif.focal_len_min = 18;
    made.exif.focal_len_max = 55;
    made.exif.aperture = 6;
    made.exif.bits_per_sample = 14;
    made.exif.camera_maker_wide_ch = "Canon";
    made.exif.camera_name_wide_ch = "Canon EOS R";
    made.exif.camera_model_wide_ch = "EOS R";
    made.exif.lens_maker_wide_ch = "Canon";
    made.exif.lens_pretty_name_wide_ch = "RF 35mm F1.8";
    made.exif.date_time_int_64 = 1'619'990'000;
    made.exif.is_raw_bool = true;
    made.exif.is_full_filled_bool = true;
    made.pathId = pathId;
    return made;
}

LuminarTestState state(std::string guid, std::string name, bool current,
                       std::optional<std::string> fileText) {
    LuminarTestState made;
    made.state.guid_wide_ch = std::move(guid);
    made.state.name_wide_ch = std::move(name);
    made.state.data_wide_ch = "";
    made.state.crop_info_wide_ch = "";
    made.state.image_orientation_int_64 = 1;
    made.state.hash_wide_ch = "";
    // These two are not columns of the state's row: addHistoryState puts the flag in the link to
    // the image and the text in a file.
    made.current = current;
    made.fileText = std::move(fileText);
    return made;
}

// MARK: The catalog

LuminarTestCatalog::LuminarTestCatalog(fs::path folder, LuminarAppVersion version, std::string name)
    : _folder(std::move(folder)), _version(version), _name(std::move(name)) {
    _catalogPath = _folder / (_name + "." + std::string(luminar_app_version::catalogExtension(version)));
    // Replaces a catalog of the same name but leaves old History files and an old migration
    // database where they are, so give each test catalog a fresh folder.
    copyFresh(templateCatalogPath(version), _catalogPath);
    fs::create_directories(historyFolder() / "resources");
}

LuminarTestCatalog::~LuminarTestCatalog() = default;

fs::path LuminarTestCatalog::stateFilePath(std::string_view guid) const {
    std::string file(guid);
    // Appended to the text, not set as a path extension, so a guid that contains a dot stays
    // whole.
    if (_version != LuminarAppVersion::luminarNeo)
        file += ".state";
    return historyFolder() / file;
}

// The reference holds until close(); after that, call db() again, which opens a new connection on
// the same file.
Database& LuminarTestCatalog::db() {
    if (!_db)
        _db = open(_catalogPath);
    return *_db;
}

void LuminarTestCatalog::close() {
    _db.reset();
    _migration.reset();
}

std::int64_t LuminarTestCatalog::nextId(std::string_view table) {
    // An empty table has no maximum and starts at 1; gaps are not filled, so ids 1 and 5 give 6.
    // Nothing is reserved: two calls without an insert between them return the same id.
    const auto last =
        db().fetchValue<std::int64_t>("SELECT max(_id_int_64) FROM " + luminar_columns::quotedName(table));
    return last.value_or(0) + 1;
}

std::int64_t LuminarTestCatalog::addVolume(std::string info, std::optional<std::string> guid) {
    LuminarVolume row;
    row._id_int_64 = nextId(LuminarVolume::databaseTableName);
    // The default guid is built from the id, so the id must be set first; row 3 gets "VOLUME-3".
    row.guid_wide_ch = guid ? *guid : "VOLUME-" + std::to_string(row._id_int_64);
    row.info_wide_ch = std::move(info);
    db().insert(row);
    return row._id_int_64;
}

std::int64_t LuminarTestCatalog::addPath(std::int64_t volumeId, std::string path) {
    LuminarPath row;
    row._id_int_64 = nextId(LuminarPath::databaseTableName);
    // Stored unchecked: the schema has no foreign keys, so a test can also make a path whose
    // volume does not exist.
    row.volume_id_int_64 = volumeId;
    row.path_wide_ch = std::move(path);
    db().insert(row);
    return row._id_int_64;
}

std::int64_t LuminarTestCatalog::addRefFolder(std::int64_t pathId, std::optional<std::string> guid) {
    LuminarRefFolder row;
    row._id_int_64 = nextId(LuminarRefFolder::databaseTableName);
    row.id_path_int_64 = pathId;
    row.guid_wide_ch = guid ? *guid : "REFFOLDER-" + std::to_string(row._id_int_64);
    db().insert(row);
    // The first value is fixed at 1, so all folders added here hang on the same row; other
    // nestings need link rows inserted through db().
    LuminarRefFolderSystem link{1, row._id_int_64};
    db().insert(link);
    return row._id_int_64;
}

std::int64_t LuminarTestCatalog::addImage(LuminarTestImage made) {
    auto& database = db();
    // The image, its attributes and its folder link go in together or not at all. An immediate
    // transaction takes the write lock before nextId reads the maximum, so no other connection can
    // claim the same id in between.
    return database.inTransaction(TransactionKind::immediate, [&](Database& d) {
        if (made.image._id_int_64 == 0)
            made.image._id_int_64 = nextId(LuminarImages::databaseTableName);
        d.insert(made.image);
        if (made.user._id_int_64 == 0)
            made.user._id_int_64 = nextId(LuminarImageUserAttributes::databaseTableName);
        // Filled only once the image has its id. A value set by the test is kept, which allows
        // attributes that belong to another image or to none.
        if (made.user._out_id_int_64 == 0)
            made.user._out_id_int_64 = made.image._id_int_64;
        d.insert(made.user);
        if (made.exif._id_int_64 == 0)
            made.exif._id_int_64 = nextId(LuminarExifMetadata::databaseTableName);
        if (made.exif._out_id_int_64 == 0)
            made.exif._out_id_int_64 = made.image._id_int_64;
        d.insert(made.exif);
        if (made.pathId)
            d.insert(LuminarPathsImages{*made.pathId, made.image._id_int_64});
        return made.image._id_int_64;
    });
}

std::int64_t LuminarTestCatalog::addHistoryState(std::int64_t imageId, LuminarTestState made) {
    auto& database = db();
    if (made.state._id_int_64 == 0)
        made.state._id_int_64 = nextId(LuminarHistoryState::databaseTableName);
    database.insert(made.state);
    LuminarHistoryStateProxy proxy;
    proxy._id_int_64 = nextId(LuminarHistoryStateProxy::databaseTableName);
    proxy._image_id_int_64 = imageId;
    proxy._state_id_int_64 = made.state._id_int_64;
    // The flag of earlier states is not cleared, so for a history with one current state pass
    // false for the others.
    proxy.current = made.current;
    database.insert(proxy);
    // writeFile puts the catalog's folder in front, so the full path is first made relative to it.
    // An empty text still makes an empty file; only a missing one makes none.
    if (made.fileText)
        writeFile(fs::relative(stateFilePath(made.state.guid_wide_ch), _folder), *made.fileText);
    return made.state._id_int_64;
}

std::int64_t LuminarTestCatalog::addAlbum(std::optional<std::string> name,
                                          const std::vector<std::int64_t>& imageIds,
                                          std::optional<double> libraryOrder) {
    auto& database = db();
    return database.inTransaction(TransactionKind::immediate, [&](Database& d) {
        LuminarFilter filter;
        filter._id_int_64 = nextId(LuminarFilter::databaseTableName);
        filter.marked_to_delete_bool = 0;
        filter.name_wide_ch = std::move(name);
        filter.library_order = libraryOrder;
        d.insert(filter);
        d.insert(LuminarFilterSystem{1, filter._id_int_64});
        LuminarFilterAttribute attribute;
        attribute._id_int_64 = nextId(LuminarFilterAttribute::databaseTableName);
        attribute._out_id_int_64 = filter._id_int_64;
        attribute.user_conditions_wide_ch = "";
        d.insert(attribute);
        // The id is asked for again after each insert, so the members' ids rise in the order of
        // imageIds. Repeated images are not filtered out.
        for (const std::int64_t imageId : imageIds) {
            LuminarFiltersImages member;
            member._id_int_64 = nextId(LuminarFiltersImages::databaseTableName);
            member._key_id_int_64 = filter._id_int_64;
            member._val_id_int_64 = imageId;
            d.insert(member);
        }
        return filter._id_int_64;
    });
}

void LuminarTestCatalog::setSettings(std::optional<std::pair<std::int64_t, std::int64_t>> versions) {
    db().execute("DELETE FROM settings");
    if (versions)
        db().insert(LuminarSettings{versions->first, versions->second});
}

Database& LuminarTestCatalog::migrationDatabase() {
    if (!_migration) {
        std::error_code error;
        // Copied only when missing, so rows added before a close() survive reopening. If the check
        // itself fails it counts as missing, and the copy then reports the error.
        if (!fs::exists(migrationDatabasePath(), error))
            copyFresh(templateMigrationDatabasePath(_version), migrationDatabasePath());
        _migration = open(migrationDatabasePath());
    }
    return *_migration;
}

std::int64_t LuminarTestCatalog::addMigratedImage(LuminarMigratedImage row) {
    auto& database = migrationDatabase();
    // Asked here directly because nextId looks in the catalog, not in the migration database.
    if (row._id_int_64 == 0)
        row._id_int_64 =
            database.fetchValue<std::int64_t>("SELECT max(_id_int_64) FROM migrated_images").value_or(0) + 1;
    database.insert(row);
    return row._id_int_64;
}

void LuminarTestCatalog::writeFile(const fs::path& relative, std::string_view text) {
    const fs::path file = _folder / relative;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
}

void LuminarTestCatalog::addLuminarWALDecoy(std::string_view bytes) {
    writeFile(_name + ".luminar-wal", bytes);
}

void LuminarTestCatalog::addSQLiteWALDecoy(std::string_view bytes) {
    // SQLite appends its suffix to the whole file name, extension included, hence the name from
    // _catalogPath. Add the rows and close() first: a connection opened beside such a file may act
    // on it.
    writeFile(_catalogPath.filename().string() + "-wal", bytes);
}

void LuminarTestCatalog::addJournalDecoy(std::string_view bytes) {
    writeFile(_catalogPath.filename().string() + "-journal", bytes);
}

void LuminarTestCatalog::addLink(const fs::path& relative, const fs::path& target) {
    const fs::path link = _folder / relative;
    fs::create_directories(link.parent_path());
    // The target is stored as given and need not exist; a relative one is resolved from the link's
    // own folder, not from the catalog's.
    fs::create_symlink(target, link);
}

void LuminarTestCatalog::addFifo(const fs::path& relative) {
    const fs::path fifo = _folder / relative;
    fs::create_directories(fifo.parent_path());
    // Opening a FIFO to read normally waits until a writer comes, so a reader that does not check
    // the file type hangs on it.
    if (::mkfifo(fifo.c_str(), 0600) != 0)
        throw std::system_error(errno, std::generic_category(), "mkfifo " + fifo.string());
}

} // namespace quor::luminar_fixture
