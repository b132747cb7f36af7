/*
 * Opens a catalog's database read-only and answers from it which variant row carries a version's
 * uuid. make resolves the path and opens the pool, so lookupVariantId works on a database that has
 * already been opened once. openVersion chains the installation check, the lookup and the final
 * refusal. isCatalogOpen leaves the pool alone and goes by the lock file of the package around the
 * database.
 */
#include "catalog-library/Catalogs/Families/CaptureOne/Services/CaptureOneCatalogOpener.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/CaptureOne/CaptureOneApp.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneCatalogHelper.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneReaderHelpers.h"
#include "database/DatabasePool.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace quor {

namespace fs = std::filesystem;

namespace {

// The generations in the order they are looked for; the first installed one ends the search.
bool anyCaptureOneInstalled() {
    return CaptureOne20App().isInstalled() || CaptureOne21App().isInstalled() ||
           CaptureOne22App().isInstalled();
}

// The log level is read once, while the pool is being set up: raising it to verbose later does not
// start the trace for an opener that already exists.
Configuration openerConfiguration() {
    Configuration configuration;
    configuration.readonly = true;
    configuration.label = "CaptureOne opener";
    const auto logger = catalogLogger();
    if (logger && logger->isEnabledFor(LogLevel::verbose)) {
        // Only the statement's text with its placeholders, never the bound values.
        configuration.traceStatement = [](std::string_view sql) {
            // Written by length, because a string_view need not end in a zero byte.
            std::fwrite(sql.data(), 1, sql.size(), stdout);
            std::fputc('\n', stdout);
        };
    }
    return configuration;
}

} // namespace

CaptureOneCatalogOpener::CaptureOneCatalogOpener(std::string path, std::shared_ptr<DatabasePool> pool)
    : _path(std::move(path)), dbQueue(std::move(pool)) {}

std::optional<CaptureOneCatalogOpener> CaptureOneCatalogOpener::make(const std::string& path) {
    const auto database = catalogDatabasePath(path);
    if (!database)
        return std::nullopt;
    std::error_code error;
    // A missing file ends here without a log line; only a file that exists and still fails to open
    // is reported as an error.
    if (!fs::is_regular_file(*database, error))
        return std::nullopt;
    try {
        return CaptureOneCatalogOpener(*database,
                                       std::make_shared<DatabasePool>(*database, openerConfiguration()));
    } catch (const std::exception& failure) {
        QUOR_CATALOG_LOG(
            LogLevel::error, "init(forContentAtPath:)",
            "Failed to open the database for C1 catalog at {} in the CatalogOpener. Error is: {}", *database,
            failure.what());
        return std::nullopt;
    }
}

std::optional<std::int64_t> CaptureOneCatalogOpener::lookupVariantId(const std::string& versionUuid) const {
    // make always sets the pool, so it can be null only in an opener that has been moved from.
    if (!dbQueue)
        return std::nullopt;
    try {
        return dbQueue->read([&](Database& db) {
            // The uuid is bound to the placeholder, which keeps quotes in it from changing the
            // statement and keeps it out of the statement trace.
            return db.fetchValue<std::int64_t>("SELECT Z_PK FROM ZVARIANT\nWHERE ZVARIANTUUID = ?",
                                               {versionUuid});
        });
    } catch (const std::exception& failure) {
        QUOR_CATALOG_LOG(LogLevel::severe, "_lookupVariantIdInDB(_:)",
                         "Unable to resolve the ID of the variant '{}' because of error: {}", versionUuid,
                         failure.what());
        return std::nullopt;
    }
}

// Calls completion exactly once on every path, before returning. The installation is checked
// first, so without Capture One the database is not queried.
void CaptureOneCatalogOpener::openVersion(const std::string& versionUuid, const Completion& completion) {
    if (!anyCaptureOneInstalled()) {
        completion(Unexpected(CatalogOpenError(CatalogOpenError::Code::targetAppIsNotInstalled)));
        return;
    }
    if (!lookupVariantId(versionUuid)) {
        completion(Unexpected(CatalogOpenError(CatalogOpenError::Code::failedToFindVersionForOpening)));
        return;
    }
    // Capture One is shown a variant through its scripting interface only; nothing can be handed
    // over here, so nothing is reported as a success.
    QUOR_CATALOG_LOG(LogLevel::info, "openVersion(with:completion:)",
                     "Capture One cannot be asked to show a variant on this system");
    completion(Unexpected(CatalogOpenError(CatalogOpenError::Code::failedToPrepareForOpening)));
}

// Builds a new helper on each call, so the answer follows the lock file as it is now. _path is the
// database file, hence the step up to its parent folder. A catalog that no helper can be made for
// counts as not open, and so does a failed check of the file.
bool CaptureOneCatalogOpener::isCatalogOpen() const {
    const auto reader = GRDBDatabaseCatalogHelper::make<CaptureOneCatalogHelper>(
        fs::path(_path).parent_path(), CatalogHelperConfiguration{});
    if (!reader)
        return false;
    const auto lock = reader->lockFileUrl();
    std::error_code error;
    return lock && fs::exists(*lock, error);
}

} // namespace quor
