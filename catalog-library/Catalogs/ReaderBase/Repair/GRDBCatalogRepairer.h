#pragma once

// The base class of every catalog repairer. It checks the catalog's location, opens its main
// database read-write on one serialized connection, keeps the list of fixes and runs them.
//
// A run applies the fixes in chunks of 50, each chunk in its own transaction, and each fix inside
// its own savepoint: a fix that throws is rolled back completely (none of its statements are kept),
// logged and reported, and the rest of its chunk is still applied and committed. A chunk whose
// transaction cannot be begun or committed is rolled back and ends the run. The repairer refuses to
// run while the owning application holds the catalog (its lock file exists).
//
// Creation is two-step: make<Repairer>(url, constructor arguments…) constructs and runs init(),
// which fails (nullptr) when the URL is missing, the subclass names no main database, nothing
// exists at the URL, the item's kind (folder or file) differs from catalogIsAPackage(), or the
// database cannot be opened (a missing database file is never created).
//
// A subclass overrides repairContext(), getCatalogType(), mainDatabaseUrl() and
// catalogIsAPackage(), and optionally lockFileUrl().

#include "catalog-library/Catalogs/ReaderBase/Repair/CatalogRepairer.h"
#include "database/DatabaseQueue.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quor {

class GRDBCatalogRepairer : public CatalogRepairer {
public:
    static constexpr std::size_t chunkSize = 50;

    template <class Repairer, class... Arguments>
    static std::shared_ptr<Repairer> make(const std::optional<std::filesystem::path>& catalogUrl,
                                          Arguments&&... arguments) {
        auto repairer = std::make_shared<Repairer>(std::forward<Arguments>(arguments)...);
        if (!static_cast<GRDBCatalogRepairer*>(repairer.get())->init(catalogUrl))
            return nullptr;
        return repairer;
    }
    template <class Repairer, class... Arguments>
    static std::shared_ptr<Repairer> makeWithPath(const std::optional<std::string>& path,
                                                  Arguments&&... arguments) {
        if (!path)
            return nullptr;
        return make<Repairer>(std::filesystem::path(*path), std::forward<Arguments>(arguments)...);
    }

    GRDBCatalogRepairer() = default;
    // Closes the database; a failure is logged and ignored.
    ~GRDBCatalogRepairer() override;
    GRDBCatalogRepairer(const GRDBCatalogRepairer&) = delete;
    GRDBCatalogRepairer& operator=(const GRDBCatalogRepairer&) = delete;

    // Opens the database unless it is open. Throws CatalogError::cannotLoad.
    void openDatabase();

    void add(std::shared_ptr<CatalogFix> fix) override;
    // Applies every queued fix (the list is kept: a second run applies them again). Never throws.
    CatalogRepairReport run() override;
    std::size_t fixCount() const { return _fixes.size(); }

    std::shared_ptr<const RepairContext> repairContext() override = 0;
    CatalogType getCatalogType() const override = 0;
    // The SQLite file to repair; may be derived from catalogUrl, which is set when it is asked.
    virtual std::optional<std::filesystem::path> mainDatabaseUrl() const = 0;
    virtual bool catalogIsAPackage() const = 0;
    // The owning application's lock file: while it exists, run() does nothing.
    virtual std::optional<std::filesystem::path> lockFileUrl() const { return std::nullopt; }

    const std::optional<std::filesystem::path>& catalogURL() const { return catalogUrl; }

protected:
    virtual bool init(const std::optional<std::filesystem::path>& catalogUrl);

    std::optional<std::filesystem::path> catalogUrl;
    std::unique_ptr<DatabaseQueue> dbQueue;
    std::vector<std::shared_ptr<CatalogFix>> _fixes;
};

} // namespace quor
