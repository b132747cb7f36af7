#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarCatalogHelper.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/Luminar/Schema/LuminarRecordDecoding.h"
#include "catalog-library/Catalogs/ReaderBase/SQLiteCatalogFiles.h"
#include "core/Utils/Extensions/TextOperations.h"
#include "database/Database.h"
#include "platform/PropertyList/PropertyList.h"

#include <system_error>

// The migration database beside a catalog this system wrote, the rename of a version in it, and the
// integrity check of the catalog database.

namespace quor {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMigrationFileName = "migration_db.db";
constexpr std::string_view kUpdateVersionName = "updateVersionName(for:name:)";
constexpr std::string_view kCheckIntegrity = "checkDBIntegrity()";
// A crop description is a few hundred bytes; a longer text is no crop description.
constexpr std::size_t kMaximumCropTextSize = 1024 * 1024;

// The crop rectangle's two sides of an edit state's crop description (a property list whose keys
// spell "Widht"); nothing when the text is no such property list.
std::optional<std::pair<double, double>> cropSides(const std::string& text) {
    try {
        PropertyListLimits limits;
        limits.maxSize = kMaximumCropTextSize;
        const PropertyValue plist = PropertyList::read(std::string_view(text), limits);
        if (!plist.isDictionary())
            return std::nullopt;
        const auto number = [&](std::string_view key) -> std::optional<double> {
            const PropertyValue* value = plist.find(key);
            if (value == nullptr)
                return std::nullopt;
            if (value->isInt())
                return static_cast<double>(value->intValue());
            if (value->isReal())
                return value->realValue();
            return std::nullopt;
        };
        const auto width = number("cropRectWidht");
        const auto height = number("cropRectHeight");
        if (!width || !height)
            return std::nullopt;
        return std::pair{*width, *height};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

Configuration migrationConfiguration(std::string label) {
    Configuration configuration = sqlite_catalog_files::readOnlySourceConfiguration(std::move(label));
    const auto logger = catalogLogger();
    if (logger && logger->isEnabledFor(LogLevel::verbose)) {
        // The text as written, never the bound values: the table holds people's file names.
        configuration.traceStatement = [](std::string_view sql) {
            QUOR_CATALOG_LOG(LogLevel::verbose, "migrationDatabaseStatementTrace", "{}", sql);
        };
    }
    return configuration;
}

} // namespace

fs::path LuminarCatalogHelper::migrationDatabaseUrl() const {
    return catalogUrl.parent_path() / kMigrationFileName;
}

bool LuminarCatalogHelper::hasMigrationDatabase() const {
    std::error_code error;
    return fs::is_regular_file(migrationDatabaseUrl(), error);
}

std::shared_ptr<DatabasePool> LuminarCatalogHelper::_openMigrationDatabase() {
    if (!hasMigrationDatabase())
        return nullptr;
    const std::string label = std::string(catalog_type::description(getCatalogType())) + " - " +
                              catalogUrl.filename().string() + " - Brontavel Migration database";
    try {
        const fs::path source = sqlite_catalog_files::resolvedPath(migrationDatabaseUrl());
        const auto wal = sqlite_catalog_files::companion(source, "-wal");
        if (!sqlite_catalog_files::reasonToReadFromCopy(source, wal, std::nullopt))
            return std::make_shared<DatabasePool>(source, migrationConfiguration(label));
        // Opening a database with companions would change them: it is read from a private copy.
        const fs::path folder = copyFolder();
        const fs::path copy = folder / (randomUUIDString() + ".db");
        std::vector<fs::path> written;
        try {
            sqlite_catalog_files::copyDatabase(source, wal, copy, written);
        } catch (...) {
            std::lock_guard lock(_stateMutex);
            _migrationCopies.insert(_migrationCopies.end(), written.begin(), written.end());
            throw;
        }
        {
            std::lock_guard lock(_stateMutex);
            _migrationCopies.insert(_migrationCopies.end(), written.begin(), written.end());
        }
        return std::make_shared<DatabasePool>(copy, migrationConfiguration(label));
    } catch (const std::exception&) {
        return nullptr;
    }
}

bool LuminarCatalogHelper::updateVersionName(const fs::path& migrationDatabase,
                                             const std::string& versionUuid, const std::string& name) {
    std::error_code error;
    if (!fs::is_regular_file(migrationDatabase, error))
        return false;
    try {
        Configuration configuration;
        configuration.label = "Brontavel Migration database";
        DatabasePool pool(migrationDatabase, configuration);
        return pool.write([&](Database& db) {
            const auto row = luminar_records::fetchFirst<LuminarMigratedImage>(
                db, luminar_records::whereEqual(LuminarMigratedImage::Columns::id_image_wide_ch),
                {versionUuid});
            if (!row)
                throw row.error();
            if (!*row)
                return false;
            QUOR_CATALOG_LOG(LogLevel::debug, kUpdateVersionName, "Updated version name to: {}", name);
            if ((*row)->src_version_name_wide_ch == name)
                return false;
            db.execute("UPDATE migrated_images SET src_version_name_wide_ch = ? WHERE _id_int_64 = ?",
                       {name, (*row)->_id_int_64});
            return db.changesCount() > 0;
        });
    } catch (const std::exception&) {
        QUOR_CATALOG_LOG(LogLevel::error, kUpdateVersionName,
                         "Unexpected exception when trying to load migration data for version {}: {}",
                         versionUuid, describe(std::current_exception()));
        return false;
    }
}

void LuminarCatalogHelper::updateVersionName(const std::string& versionUuid, const std::string& /*name*/) {
    QUOR_CATALOG_LOG(LogLevel::error, kUpdateVersionName,
                     "Refusing to rename version {}: the migration database of a catalog being read is never "
                     "written",
                     versionUuid);
}

LuminarCatalogDBState LuminarCatalogHelper::checkDBIntegrity() {
    const auto pool = dbQueue.load();
    if (!pool) {
        QUOR_CATALOG_LOG(LogLevel::severe, kCheckIntegrity,
                         "Failed to access the database when checking for integrity");
        return LuminarCatalogDBState::stateBadDatabaseAccess;
    }
    try {
        return pool->read([](Database& db) {
            LuminarCatalogDBState state = LuminarCatalogDBState::stateOK;
            // Only the two sides are looked at, so a row damaged elsewhere still counts.
            db.forEachRow("SELECT width, height FROM images", {}, [&](const Row& row) {
                const auto width = row.get<std::optional<std::int64_t>>(0);
                const auto height = row.get<std::optional<std::int64_t>>(1);
                if (width == 0 || height == 0) {
                    state = LuminarCatalogDBState::stateZeroSizes;
                    return false;
                }
                return true;
            });
            db.forEachRow("SELECT crop_info_wide_ch FROM img_history_states WHERE crop_info_wide_ch != ''",
                          {}, [&](const Row& row) {
                              const auto text = row.get<std::optional<std::string>>(0);
                              if (!text)
                                  return true;
                              const auto sides = cropSides(*text);
                              if (sides && (sides->first == 0 || sides->second == 0)) {
                                  state = LuminarCatalogDBState::stateZeroCrops;
                                  return false;
                              }
                              return true;
                          });
            return state;
        });
    } catch (const std::exception&) {
        QUOR_CATALOG_LOG(LogLevel::severe, kCheckIntegrity,
                         "Failed to access the database for reading when checking for integrity");
        return LuminarCatalogDBState::stateBadDatabaseAccess;
    }
}

} // namespace quor
