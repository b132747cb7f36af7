/*
 * Opens a catalog's main database for writing and applies the added fixes to it in chunks. init()
 * checks the catalog's path and opens the queue; add() collects fixes, and run() applies them in
 * the order added. Each chunk is one transaction and each fix in it one savepoint, so a failing
 * fix normally loses only its own changes, while a failing transaction loses its chunk and ends
 * the run. Chunks committed earlier stay, and the report tells the outcomes apart.
 */
#include "catalog-library/Catalogs/ReaderBase/Repair/GRDBCatalogRepairer.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/Catalogs/ReaderBase/GRDBDatabaseCatalogHelper.h"
#include "catalog-library/Catalogs/ReaderBase/Repair/CatalogRepairError.h"
#include "core/Localization/Localized.h"
#include "database/DatabaseError.h"
#include "database/Transaction.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

namespace quor {

namespace fs = std::filesystem;

namespace {

// The two catalog errors are asked for their description in the current localization; any other
// error has only what().
std::string errorText(const std::exception& error) {
    if (const auto* repairError = dynamic_cast<const CatalogRepairError*>(&error))
        return repairError->errorDescription();
    if (const auto* catalogError = dynamic_cast<const CatalogError*>(&error))
        return catalogError->errorDescription();
    return error.what();
}

} // namespace

// An exception leaving a destructor would end the program, so a failed close is logged and
// dropped.
GRDBCatalogRepairer::~GRDBCatalogRepairer() {
    if (!dbQueue)
        return;
    try {
        dbQueue->close();
    } catch (const std::exception& failure) {
        QUOR_CATALOG_LOG(LogLevel::error, "deinit",
                         "Closing the database connection failed: {}. The error is ignored.", failure.what());
    }
}

// Answers false instead of throwing for a path that is absent, unreadable or of the wrong kind,
// and for a database that does not open. A package catalog must be a directory, and any other must
// not be one.
bool GRDBCatalogRepairer::init(const std::optional<fs::path>& url) {
    if (!url)
        return false;
    catalogUrl = *url;
    if (!mainDatabaseUrl())
        return false;
    std::error_code error;
    const auto status = fs::status(*catalogUrl, error);
    if (error || !fs::exists(status) || fs::is_directory(status) != catalogIsAPackage())
        return false;
    try {
        openDatabase();
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// Does nothing when the queue is already open. Each failure handled here is thrown as a
// CatalogError, whether the path is unspecified, the file is missing or the connection fails.
void GRDBCatalogRepairer::openDatabase() {
    if (dbQueue)
        return;
    const auto main = mainDatabaseUrl();
    if (!main)
        throw CatalogError::cannotLoad(
            localized("GRDBCatalogHelper.NoDatabaseSpecified", "The database file to open is unspecified."));
    // Opening read-write would create a missing database: a repair needs the catalog's own.
    std::error_code error;
    if (!fs::is_regular_file(*main, error))
        throw CatalogError::cannotLoad(
            localized("GRDBCatalogHelper.DatabaseFileMissing",
                      "Error thrown when the catalog's database file does not exist."));

    Configuration configuration;
    configuration.label =
        fmt::format("{} - {}", catalog_type::description(getCatalogType()), main->filename().string());
    // Decided once, as the connection is configured: raising the log level later does not start
    // the trace on an open queue.
    auto logger = catalogLogger();
    if (logger && logger->isEnabledFor(LogLevel::verbose)) {
        // Only the statement's text with its placeholders, never the bound values.
        configuration.traceStatement = [](std::string_view sql) {
            std::fwrite(sql.data(), 1, sql.size(), stdout);
            std::fputc('\n', stdout);
        };
    }
    try {
        dbQueue = std::make_unique<DatabaseQueue>(*main, configuration);
    } catch (const std::exception& failure) {
        throw CatalogError::cannotLoad(failure.what());
    }
}

void GRDBCatalogRepairer::add(std::shared_ptr<CatalogFix> fix) {
    _fixes.push_back(std::move(fix));
}

// Failures of fixes and of the transaction are reported, not thrown. The lock file is checked
// before the first transaction, so a catalog in use is left untouched.
CatalogRepairReport GRDBCatalogRepairer::run() {
    CatalogRepairReport report;
    const auto context = repairContext();
    if (!dbQueue)
        return report;

    // The fixes from `from` on, but those in `failed` (reported as failed already).
    const auto notApplied = [&](std::size_t from, const std::vector<std::size_t>& failed = {}) {
        for (std::size_t i = from; i < _fixes.size(); ++i)
            if (_fixes[i] && std::find(failed.begin(), failed.end(), i) == failed.end())
                report.notApplied.push_back(_fixes[i]->description());
    };

    if (const auto lock = lockFileUrl()) {
        std::error_code error;
        // symlink_status does not follow links, so a lock that is a symbolic link counts even when
        // its target does not exist.
        if (fs::exists(fs::symlink_status(*lock, error))) {
            report.aborted = true;
            report.abortReason =
                localized("CatalogRepairer.CatalogIsInUse",
                          "Error reported when a catalog cannot be repaired because its application "
                          "has it open.");
            QUOR_CATALOG_LOG(LogLevel::severe, "run()", "Catalog is in use (lock file at {}): no fix applied",
                             lock->string());
            notApplied(0);
            return report;
        }
    }
    if (!context) {
        report.aborted = true;
        report.abortReason = "no repair context";
        notApplied(0);
        return report;
    }

    try {
        dbQueue->inDatabase([&](Database& db) {
            // With a chunkSize of 10, 25 fixes would run as 0-9, 10-19 and 20-24. If fix 12 then
            // made the database drop the transaction, 0-9 would stay applied, 12 would be reported
            // as failed, and 10, 11 and 13-24 as not applied.
            for (std::size_t start = 0; start < _fixes.size(); start += chunkSize) {
                const std::size_t end = std::min(_fixes.size(), start + chunkSize);
                // Outcomes are held per chunk until the commit, because a fix that succeeded is
                // still undone if its chunk fails.
                std::vector<std::string> appliedInChunk;
                std::vector<CatalogRepairReport::Failure> failedInChunk;
                std::vector<std::size_t> failedIndices;
                try {
                    // Declared inside the try block, so it is destroyed before the handler below
                    // runs. A deferred transaction takes no database lock at its start, so a busy
                    // database shows up only at a later statement.
                    Transaction transaction(db, TransactionKind::deferred);
                    for (std::size_t i = start; i < end; ++i) {
                        const auto& fix = _fixes[i];
                        if (!fix)
                            continue;
                        const std::string description = fix->description();
                        try {
                            // The savepoint confines a failing fix: its changes are undone, and
                            // the loop goes on with the next fix in the same transaction.
                            db.inSavepoint([&](Database& connection) { fix->apply(connection, *context); });
                            appliedInChunk.push_back(description);
                        } catch (const std::exception& failure) {
                            const std::string reason = errorText(failure);
                            QUOR_CATALOG_LOG(LogLevel::severe, "run()",
                                             "Failed to apply fix {} because of error {}", description,
                                             reason);
                            failedInChunk.push_back({description, reason});
                            // Kept by index, since two fixes may share a description and only the
                            // one that failed must be left out of notApplied.
                            failedIndices.push_back(i);
                        }
                        // After some errors (a full disk, an I/O error) SQLite has rolled the whole
                        // transaction back by itself: the fixes after it would each commit on
                        // their own and the report would lie. The chunk ends here.
                        if (!db.isInsideTransaction())
                            throw DatabaseError(SQLITE_ABORT,
                                                "the chunk's transaction was rolled back by the database");
                    }
                    transaction.commit();
                } catch (const std::exception& failure) {
                    // The chunk is rolled back (a failed commit included): none of its fixes stayed.
                    report.aborted = true;
                    report.abortReason = errorText(failure);
                    report.failed.insert(report.failed.end(), failedInChunk.begin(), failedInChunk.end());
                    // Counts from the start of the chunk, not from the fix that failed, because
                    // the fixes before it were rolled back too.
                    notApplied(start, failedIndices);
                    // Leaves the loop over the chunks, so no later chunk is tried after a lost
                    // transaction.
                    throw;
                }
                // Reached only after the commit, so report.applied never names a fix whose changes
                // were rolled back.
                report.applied.insert(report.applied.end(), appliedInChunk.begin(), appliedInChunk.end());
                report.failed.insert(report.failed.end(), failedInChunk.begin(), failedInChunk.end());
            }
        });
    } catch (const std::exception&) {
        QUOR_CATALOG_LOG(LogLevel::severe, "run()", "Failed to process database");
        report.aborted = true;
    }
    return report;
}

} // namespace quor
