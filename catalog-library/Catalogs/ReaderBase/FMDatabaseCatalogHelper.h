#pragma once

// The second base class of SQLite catalog readers: one plain connection on the main database
// instead of a connection pool, never a copy, no unloading, no file watching and no progress
// objects of its own (observers can register, but the base never calls them). It shares with
// GRDBDatabaseCatalogHelper the catalog URL, the configuration, the master-read target, the
// organisable index and the observer registration.
//
// The connection only ever reads, and never changes a file of the source nor leaves one beside it.
// A rollback-journal database with nothing beside it is opened read-only in place. One in WAL mode,
// or with a "-wal", "-shm" or "-journal" file beside it (symbolic links resolved), is never opened
// with SQLite: its files are copied byte for byte into a private temporary folder and the copy is
// read; the copy goes when the connection is closed. A file that is empty or not an SQLite database
// is not opened.
//
// Creation is two-step as for GRDBDatabaseCatalogHelper: make<Reader>(url, configuration, …).
// A subclass overrides getCatalogType(), signature(), getInfo(), getCatalogName(),
// mainDatabaseUrl(), catalogIsAPackage() and prepare().

#include "catalog-library/Catalogs/Model/CatalogHelper.h"
#include "catalog-library/Catalogs/Model/CatalogHelperWithProgress.h"
#include "catalog-library/Catalogs/ReaderBase/OrganizableHelper.h"
#include "catalog-library/Catalogs/ReaderBase/SQLiteCatalogHelperBase.h"
#include "database/Database.h"
#include "platform/Dispatch/Dispatch.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace quor {

class FMDatabaseCatalogHelper;

// A connection object on one database file, unopened until open().
class FMDatabase {
public:
    explicit FMDatabase(std::filesystem::path path) : _path(std::move(path)) {}
    // Closes the connection.
    ~FMDatabase();
    FMDatabase(const FMDatabase&) = delete;
    FMDatabase& operator=(const FMDatabase&) = delete;

    const std::filesystem::path& path() const { return _path; }
    // Opens the file read-only, or its private copy (see the top of this file); true when open.
    // Never throws.
    bool open();
    // Closes the connection and deletes the private copy, if one was made.
    void close();
    bool isOpen() const { return _connection != nullptr; }
    // The open connection; nullptr when closed.
    Database* connection() const { return _connection.get(); }
    // The folder of the private copy while one is open; empty otherwise.
    const std::filesystem::path& copyFolder() const { return _copyFolder; }

private:
    std::filesystem::path _path;
    std::filesystem::path _copyFolder;
    std::unique_ptr<Database> _connection;
};

using FBDBProgressNotificationToken = SQLiteProgressNotificationToken;

class FMDatabaseCatalogHelper : public SQLiteCatalogHelperBase,
                                public OrganizablePathResolver,
                                public std::enable_shared_from_this<FMDatabaseCatalogHelper> {
public:
    // Readers are made with make<Reader>(url, configuration, arguments…) (SQLiteCatalogHelperBase).

    FMDatabaseCatalogHelper();
    ~FMDatabaseCatalogHelper() override;
    FMDatabaseCatalogHelper(const FMDatabaseCatalogHelper&) = delete;
    FMDatabaseCatalogHelper& operator=(const FMDatabaseCatalogHelper&) = delete;

    // Opens the connection (the hint is ignored) and registers the organisable items, whether or not
    // the opening succeeded; gives whether it opened. Never throws.
    bool Load(CatalogLoadingHint hint = CatalogLoadingHint::standard) override;
    CatalogInfo getInfo() override = 0;
    std::shared_ptr<const CatalogSignature> signature() override = 0;
    CatalogType getCatalogType() const override = 0;
    std::string getCatalogName() const override = 0;

    std::optional<std::filesystem::path> mainDatabaseUrl() const override = 0;
    bool catalogIsAPackage() const override = 0;

    // The subclass's part of preparing a conversion.
    virtual bool prepare(const std::shared_ptr<ConversionCoordinator>& coordinator) = 0;

    // Opens the connection object; false without one or when it cannot be opened.
    bool openDatabase();
    void registerOrganizables();

    // The integer (read as 64 bits) in the named column of the first row; nothing without a
    // connection, on failure, without a row, or for NULL. Nothing is logged.
    std::optional<std::int64_t> intValue(std::string_view sql, std::string_view column,
                                         const StatementArguments& arguments = {});
    // The distinct non-NULL texts of the named column; empty without a connection or on failure.
    std::set<std::string> allStrings(std::string_view sql, std::string_view column,
                                     const StatementArguments& arguments = {});

    std::vector<std::shared_ptr<Organizable>> ancestors(const std::string& uuid,
                                                        bool includingSelf) const override;
    std::shared_ptr<Organizable> root() const override;
    bool hasChildren(const Organizable& item) const override;

    // The connection object (nullptr before a successful init()).
    FMDatabase* database() const { return _database.get(); }

protected:
    // Stores the URL and configuration, checks the catalog's form and makes the (unopened)
    // connection object on mainDatabaseUrl(). Overrides call it first.
    bool init(const std::optional<std::filesystem::path>& catalogUrl,
              const CatalogHelperConfiguration& configuration) override;
    std::weak_ptr<SQLiteCatalogHelperBase> weakSelf() override { return weak_from_this(); }

    std::unique_ptr<FMDatabase> _database;
    OrganizableHelper organizableHelper;

private:
};

} // namespace quor
