/*
 * Gives catalog readers a single read-only SQLite connection with simple query helpers. init()
 * checks the catalog's form and creates an unopened FMDatabase; Load() or openDatabase() then
 * opens it, in place or through a private copy. Queries borrow that connection and answer with
 * nothing or an empty set when it is closed or fails. Questions about the hierarchy go to
 * organizableHelper, which registerOrganizables() fills.
 */
#include "catalog-library/Catalogs/ReaderBase/FMDatabaseCatalogHelper.h"

#include "catalog-library/Catalogs/Model/CatalogInfo.h"
#include "catalog-library/Catalogs/ReaderBase/GRDBDatabaseCatalogHelper.h"
#include "catalog-library/Catalogs/ReaderBase/SQLiteCatalogFiles.h"
#include "core/Utils/Extensions/TextOperations.h"
#include "platform/TemporaryDirectory/PrivateTemporaryDirectory.h"

namespace quor {

namespace fs = std::filesystem;
namespace files = sqlite_catalog_files;

FMDatabase::~FMDatabase() {
    close();
}

// The connection goes first so that the copy's files are no longer in use when their folder is
// deleted. Removal errors are ignored because the destructor also comes through here. Calling it
// again does nothing.
void FMDatabase::close() {
    _connection.reset();
    if (!_copyFolder.empty()) {
        std::error_code ignored;
        fs::remove_all(_copyFolder, ignored);
        _copyFolder.clear();
    }
}

// An open connection is kept, so repeated calls neither reopen the file nor make a second copy.
bool FMDatabase::open() {
    if (_connection)
        return true;
    // Side files such as "-wal" lie beside the real file, so links are resolved before looking for
    // them.
    const fs::path source = files::resolvedPath(_path);
    std::error_code error;
    // SQLite accepts an empty file as an empty database, so the header is checked before a
    // connection is made.
    if (!fs::is_regular_file(source, error) || !files::hasDatabaseHeader(source))
        return false;
    try {
        if (!files::reasonToReadFromCopy(source, std::nullopt, std::nullopt)) {
            _connection = std::make_unique<Database>(source, files::readOnlySourceConfiguration());
            return true;
        }
        // Any connection on such a source may write beside it (its shared-memory index, a
        // rolled-back journal): only a private copy is opened.
        _copyFolder = PrivateTemporaryDirectory::shared().makeUniqueDirectory("FMDatabase-");
        // _copyFolder is already set at this point, so if copying or opening throws, close() in
        // the handler removes the partial copy.
        const fs::path copy = _copyFolder / "copy.db";
        std::vector<fs::path> written;
        files::copyDatabase(source, std::nullopt, copy, written);
        _connection = std::make_unique<Database>(copy, files::readOnlySourceConfiguration());
        return true;
    } catch (const std::exception&) {
        close();
        return false;
    }
}

FMDatabaseCatalogHelper::FMDatabaseCatalogHelper() = default;

FMDatabaseCatalogHelper::~FMDatabaseCatalogHelper() {
    if (_database)
        _database->close();
}

bool FMDatabaseCatalogHelper::init(const std::optional<fs::path>& url,
                                   const CatalogHelperConfiguration& configuration) {
    if (!url)
        return false;
    // Both members are stored before mainDatabaseUrl() is called, so a subclass's override can
    // rely on them. They stay set if a later check fails, but _database is then not created.
    catalogUrl = *url;
    _configuration = configuration;
    const auto main = mainDatabaseUrl();
    if (!main)
        return false;
    std::error_code error;
    // A package must be a folder and any other catalog must not be one. For a package reader given
    // a plain file, false != true holds and init() refuses it.
    const auto status = fs::status(catalogUrl, error);
    if (error || !fs::exists(status) || fs::is_directory(status) != catalogIsAPackage())
        return false;
    _database = std::make_unique<FMDatabase>(*main);
    return true;
}

bool FMDatabaseCatalogHelper::Load(CatalogLoadingHint) {
    const bool opened = _database ? _database->open() : false;
    registerOrganizables();
    return opened;
}

bool FMDatabaseCatalogHelper::openDatabase() {
    return _database ? _database->open() : false;
}

void FMDatabaseCatalogHelper::registerOrganizables() {
    // The qualified name is needed because the member function of the same name hides the free
    // one.
    quor::registerOrganizables(*this, organizableHelper);
}

std::optional<std::int64_t> FMDatabaseCatalogHelper::intValue(std::string_view sql, std::string_view column,
                                                              const StatementArguments& arguments) {
    Database* db = _database ? _database->connection() : nullptr;
    if (!db)
        return std::nullopt;
    std::optional<std::int64_t> value;
    try {
        db->forEachRow(sql, arguments, [&](const Row& row) {
            // Identifiers above 2^31 exist: read the whole 64 bits.
            if (!row.isNull(column))
                value = row.get<std::int64_t>(column);
            // Returning false stops after the first row, so a NULL there gives nothing even if a
            // later row holds a number.
            return false;
        });
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return value;
}

std::set<std::string> FMDatabaseCatalogHelper::allStrings(std::string_view sql, std::string_view column,
                                                          const StatementArguments& arguments) {
    std::set<std::string> strings;
    Database* db = _database ? _database->connection() : nullptr;
    if (!db)
        return strings;
    try {
        db->forEachRow(sql, arguments, [&](const Row& row) {
            // Reading into an optional turns NULL into an empty value, which is skipped; an empty
            // text is still inserted.
            if (auto text = row.get<std::optional<std::string>>(column))
                strings.insert(std::move(*text));
        });
    } catch (const std::exception&) {
        // Texts gathered before the failure are dropped, so the caller can't mistake part of the
        // column for all of it.
        return {};
    }
    return strings;
}

std::vector<std::shared_ptr<Organizable>> FMDatabaseCatalogHelper::ancestors(const std::string& uuid,
                                                                             bool includingSelf) const {
    // No query is run here; the answer depends on what registerOrganizables() has put into the
    // helper.
    return organizableHelper.ancestors(uuid, includingSelf);
}

std::shared_ptr<Organizable> FMDatabaseCatalogHelper::root() const {
    return organizableHelper.root();
}

bool FMDatabaseCatalogHelper::hasChildren(const Organizable& item) const {
    return organizableHelper.hasChildren(item);
}

} // namespace quor
