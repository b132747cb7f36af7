/*
 * Opens a Luminar catalog, decides whether its database must be copied first, and loads its
 * tables. The path's extension selects the application version, which in turn selects the reader
 * class, the owning application and the preview cache. The maker leads to make() and init(), which
 * must have run before the copy and open decisions or performLoad() can rely on the version.
 * performLoad() opens the database through the base class, refuses an unsuitable schema, then
 * fills the metadata helper and the volume map. The decisions are free functions over a hint, a
 * running count and a deferred preference read, so they touch no catalog state.
 */
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarCatalogHelper.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarApp.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarCatalogConstants.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarError.h"
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarAICatalogHelper.h"
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarNeoCatalogHelper.h"
#include "catalog-library/Catalogs/Families/Luminar/Schema/LuminarRecordDecoding.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "database/Database.h"

#include <cmath>
#include <string>
#include <system_error>
#include <vector>

// Construction, the catalog's files, the copy and open decisions, and the load.

namespace quor {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPerformLoad = "performLoad(withHint:)";
// Inclusive: a catalog at 119 loads, one at 118 is refused.
constexpr std::int64_t kMinimumDatabaseVersion = 119;
// The years 1 to 9999 in seconds since 1970: stored dates outside them are no dates.
constexpr double kEarliestUnixSeconds = -62135596800.0;
// Exclusive: this is the first second of the year 10000, so 253402300799 is the last whole second
// accepted.
constexpr double kLatestUnixSeconds = 253402300800.0;

// The outcome is tested first, so a path left unset by a failed or absent read is never compared.
// Paths are compared as plain strings, without normalising either side.
bool preferenceNames(const LuminarOpenCatalogPreference& preference, const std::string& catalogPath) {
    return preference.outcome == LuminarOpenCatalogPreference::Outcome::text &&
           preference.path == catalogPath;
}

} // namespace

// MARK: Decisions

LuminarOpenCatalogPreference LuminarOpenCatalogPreference::read(const CatalogApp& app) {
    // A standard exception from the preference read becomes an outcome of its own instead of
    // reaching the caller, and the path is filled in for a text value alone. Callers must
    // therefore check the outcome before they use the path.
    LuminarOpenCatalogPreference preference;
    try {
        const auto value = app.readAppPreferences(std::string(LuminarPreferencesPList::currentCatalogKey));
        if (!value)
            preference.outcome = Outcome::absent;
        else if (!value->isString())
            preference.outcome = Outcome::notText;
        else {
            preference.outcome = Outcome::text;
            preference.path = value->stringValue();
        }
    } catch (const std::exception&) {
        preference.outcome = Outcome::failed;
    }
    return preference;
}

namespace luminar_decisions {

// forceCopy has to be tested before delegating: the shared rule answers false when no application
// runs, which would cancel a forced copy. Every other hint follows the shared rule unchanged.
bool luminar4ShouldCopy(CatalogLoadingHint hint, std::size_t runningCount, const PreferenceRead& read,
                        const std::string& catalogPath) {
    if (hint == CatalogLoadingHint::forceCopy)
        return true;
    return aiOrNeoShouldCopy(hint, runningCount, read, catalogPath);
}

bool aiOrNeoShouldCopy(CatalogLoadingHint hint, std::size_t runningCount, const PreferenceRead& read,
                       const std::string& catalogPath) {
    // The preference is read after this test, so a failable load or an idle application never pays
    // for it.
    if (hint == CatalogLoadingHint::failable || runningCount == 0)
        return false;
    const auto preference = read();
    // A running application whose open catalog cannot be told may be writing this one.
    if (preference.outcome != LuminarOpenCatalogPreference::Outcome::text)
        return true;
    return preference.path == catalogPath;
}

bool isOpenInApp(std::size_t runningCount, const PreferenceRead& read, const std::string& catalogPath) {
    if (runningCount == 0)
        return false;
    // An unreadable preference counts as "not open" here, whereas aiOrNeoShouldCopy answers true
    // for it: this function reports what is known, the other one prepares for what is possible.
    return preferenceNames(read(), catalogPath);
}

} // namespace luminar_decisions

// MARK: Values

std::optional<LuminarAppVersion> LuminarCatalogHelper::appVersionOf(const fs::path& catalogUrl) {
    // The extension includes its dot and is matched with case, so "Trip.luminar" is recognised and
    // "Trip.LUMINAR" is not. A file named just ".luminar" has no extension by the filesystem
    // library's rules and gives nothing.
    const std::string extension = catalogUrl.extension().string();
    if (extension == ".luminar")
        return LuminarAppVersion::luminar4;
    if (extension == ".luminarai")
        return LuminarAppVersion::luminarAI;
    if (extension == ".luminarneo")
        return LuminarAppVersion::luminarNeo;
    return std::nullopt;
}

CatalogType LuminarCatalogHelper::catalogTypeOf(LuminarAppVersion version) {
    return luminar_app_version::perVersion(version, CatalogType::Luminar4, CatalogType::LuminarAI,
                                           CatalogType::LuminarNeo);
}

std::string LuminarCatalogHelper::importSessionId(std::int64_t importDate, std::int64_t importIndex) {
    return "L4Import_" + std::to_string(importDate) + "_" + std::to_string(importIndex);
}

std::optional<Date> LuminarCatalogHelper::dateOfJulianDay(double julianDay) {
    if (!std::isfinite(julianDay))
        return std::nullopt;
    // Julian day 2440587.5 is midnight UTC on 1 January 1970, and a day has 86400 seconds:
    // 2440588.5 gives 86400, one day after the epoch. The finite test above is needed because NaN
    // would pass both range comparisons below.
    const double seconds = (julianDay - 2440587.5) * 86400.0;
    if (seconds < kEarliestUnixSeconds || seconds >= kLatestUnixSeconds)
        return std::nullopt;
    return Date::since1970(seconds);
}

std::optional<Date> LuminarCatalogHelper::dateOfUnixSeconds(std::int64_t seconds) {
    // Both limits are far below 2^53, so the conversion to double is exact around them; larger
    // values may round but still fall outside.
    const auto value = static_cast<double>(seconds);
    if (value < kEarliestUnixSeconds || value >= kLatestUnixSeconds)
        return std::nullopt;
    return Date::since1970(value);
}

// Two stages can each give nothing: decoding the stored form, then the year range applied to the
// result.
std::optional<Date> LuminarCatalogHelper::dateOfStoredDate(std::int64_t value) {
    const auto seconds = luminar_dates::unixSecondsOfStored(value);
    return seconds ? dateOfUnixSeconds(*seconds) : std::nullopt;
}

// Accepts a name that adds exactly one level when appended to a folder. "a/b" and ".." would lead
// elsewhere, and an embedded null byte would cut the path short in system calls.
bool LuminarCatalogHelper::isSingleComponent(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// MARK: Construction and files

LuminarCatalogHelper::LuminarCatalogHelper()
    : progressQueue(LuminarCatalogHelperConstants::makeProgressQueue()),
      _previewsHelper(std::make_shared<const LuminarCachedPreviews>()) {}

LuminarCatalogHelper::~LuminarCatalogHelper() {
    for (const auto& copy : _migrationCopies) {
        // The error code overload keeps a file that cannot be removed from throwing out of the
        // destructor; the loop goes on to the next copy.
        std::error_code error;
        fs::remove_all(copy, error);
    }
}

std::shared_ptr<LuminarCatalogHelper>
LuminarCatalogHelper::make(const fs::path& location, const CatalogHelperConfiguration& configuration) {
    const auto version = appVersionOf(location);
    if (!version)
        return nullptr;
    // Luminar 4 leaves the switch and is built by the final return, with this class itself as the
    // reader.
    switch (*version) {
    case LuminarAppVersion::luminarAI:
        return GRDBDatabaseCatalogHelper::make<LuminarAICatalogHelper>(location, configuration);
    case LuminarAppVersion::luminarNeo:
        return GRDBDatabaseCatalogHelper::make<LuminarNeoCatalogHelper>(location, configuration);
    case LuminarAppVersion::luminar4:
        break;
    }
    return GRDBDatabaseCatalogHelper::make<LuminarCatalogHelper>(location, configuration);
}

CatalogReaderMaker LuminarCatalogHelper::maker() {
    return [](const fs::path& location,
              const CatalogHelperConfiguration& configuration) -> CatalogReaderMakerResult {
        // A null reader, as for an unknown extension, is turned into an error value here, so users
        // of the maker never receive a null pointer as success.
        auto reader = make(location, configuration);
        if (!reader)
            return Unexpected(CatalogError::cannotLoad("No Luminar catalog at " + location.string()));
        return reader;
    };
}

bool LuminarCatalogHelper::init(const std::optional<fs::path>& url,
                                const CatalogHelperConfiguration& configuration) {
    if (!url)
        return false;
    const auto version = appVersionOf(*url);
    if (!version)
        return false;
    // Set before the base initialisation and the preview helper, since ownerApp() and the cache
    // root both depend on it.
    _appVersion = *version;
    if (!GRDBDatabaseCatalogHelper::init(url, configuration))
        return false;
    // Luminar keeps its previews outside the catalog; a cache that cannot be read costs the previews,
    // not the catalog.
    auto previews = std::make_shared<LuminarCatalogCachedPreviewsHelper>(_appVersion);
    // After a LuminarError the helper is still installed below, with its gallery, gallery-high and
    // single maps empty. Other exception types are not caught here and leave init().
    try {
        previews->load();
    } catch (const LuminarError& error) {
        QUOR_CATALOG_LOG(LogLevel::info, "init(url:configuration:)",
                         "The Luminar preview cache is not read: {}", error.errorDescription());
    }
    _previewsHelper = std::move(previews);
    return true;
}

std::optional<fs::path> LuminarCatalogHelper::walDatabaseUrl() const {
    // SQLite keeps committed changes in the "-wal" file until a checkpoint moves them into the
    // database, so the main file alone can lack recent edits.
    return sqlite_catalog_files::companion(catalogUrl, "-wal");
}

std::string LuminarCatalogHelper::getCatalogName() const {
    // Drops the last extension only: "Trip.2020.luminar" gives "Trip.2020".
    return catalogUrl.stem().string();
}

fs::path LuminarCatalogHelper::historyFolderURL() const {
    return catalogUrl.parent_path() / "History";
}

fs::path LuminarCatalogHelper::historyResourcesFolderURL() const {
    return historyFolderURL() / "resources";
}

const CatalogApp& LuminarCatalogHelper::ownerApp() const {
    switch (_appVersion) {
    case LuminarAppVersion::luminarAI:
        return *LuminarAIApp::shared();
    case LuminarAppVersion::luminarNeo:
        return *LuminarNeoApp::shared();
    case LuminarAppVersion::luminar4:
        break;
    }
    return *LuminarApp::shared();
}

std::size_t LuminarCatalogHelper::runningInstanceCount() const {
    // Reports 0 or 1 rather than a true count, which suffices because the decisions only compare
    // it with zero.
    return ownerApp().isRunning() ? 1 : 0;
}

LuminarOpenCatalogPreference LuminarCatalogHelper::openCatalogPreference() const {
    return LuminarOpenCatalogPreference::read(ownerApp());
}

bool LuminarCatalogHelper::shouldCopyDatabase(CatalogLoadingHint hint) {
    return luminar_decisions::luminar4ShouldCopy(
        hint, runningInstanceCount(), [this] { return openCatalogPreference(); }, catalogUrl.string());
}

bool LuminarCatalogHelper::isCurrentlyOpenInApp() {
    return luminar_decisions::isOpenInApp(
        runningInstanceCount(), [this] { return openCatalogPreference(); }, catalogUrl.string());
}

void LuminarCatalogHelper::setCachedPreviews(std::shared_ptr<const LuminarCachedPreviews> previews) {
    // Null is replaced by the base object that answers nothing, so _previewsHelper can be used
    // without a null check.
    _previewsHelper = previews ? std::move(previews) : std::make_shared<const LuminarCachedPreviews>();
}

// MARK: Load

bool LuminarCatalogHelper::performLoad(CatalogLoadingHint hint) {
    if (!GRDBDatabaseCatalogHelper::performLoad(hint))
        return false;
    const auto pool = dbQueue.load();
    if (!pool)
        return false;

    // A catalog older than the schema we read would be misread; a settings row that cannot be read
    // tells nothing, so it fails alike.
    bool supported = false;
    try {
        // An empty outer value fails the check. An empty inner value passes, as there is no
        // version to compare.
        supported = pool->read([](Database& db) {
            const auto settings = luminar_records::fetchFirst<LuminarSettings>(db);
            if (!settings)
                return false;
            return !*settings || (*settings)->db_version >= kMinimumDatabaseVersion;
        });
    } catch (const std::exception&) {
        supported = false;
    }
    if (!supported)
        throw LuminarError::unsupportedDatabaseVersion();

    // Without its images or their folders a catalog would read as empty, as if it held no photo:
    // that is a damaged catalog, and the load says so.
    std::vector<std::string> missingTables;
    try {
        pool->read([&](Database& db) {
            for (const std::string_view table : {"images", "paths"}) {
                // Both tables are checked before anything is thrown, so one error can name
                // "images" and "paths" together. The throw stays outside the try block, or its
                // message would be wrapped as a listing failure.
                bool found = false;
                db.forEachRow("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?",
                              {std::string(table)}, [&](const Row&) { found = true; });
                if (!found)
                    missingTables.emplace_back(table);
            }
        });
    } catch (const std::exception& error) {
        throw LuminarError::inconsistentDatabaseContent(
            std::string("the catalog's tables cannot be listed: ") + error.what());
    }
    if (!missingTables.empty()) {
        std::string names;
        for (const auto& table : missingTables)
            names += (names.empty() ? "\"" : ", \"") + table + "\"";
        throw LuminarError::inconsistentDatabaseContent("the catalog has no table " + names + ".");
    }

    _metadataHelper.load(*pool);

    // Built in a local map so that the state mutex is held just for the final transfer. Rows
    // sharing a guid collapse into one entry, the later row winning, and a row from which no
    // volume can be made is skipped.
    std::map<std::string, std::shared_ptr<LuminarFileVolume>> volumes;
    for (const auto& [id, row] : _metadataHelper._l4Volumes) {
        // The empty catalogs carry one placeholder row without a volume.
        if (row.guid_wide_ch.empty() && row.info_wide_ch.empty())
            continue;
        if (auto volume = LuminarFileVolume::make(row))
            volumes.insert_or_assign(row.guid_wide_ch,
                                     std::make_shared<LuminarFileVolume>(std::move(*volume)));
    }
    {
        // Entries already in _fileVolumes under other guids stay; those with the same guid are
        // replaced.
        std::lock_guard lock(_stateMutex);
        for (auto& [guid, volume] : volumes)
            _fileVolumes.insert_or_assign(guid, std::move(volume));
    }
    // Moving the volumes out leaves their keys in the local map, so size() still gives the number
    // loaded.
    QUOR_CATALOG_LOG(LogLevel::debug, kPerformLoad, "Loaded the Luminar catalog '{}' ({} volumes)",
                     getCatalogName(), volumes.size());
    return true;
}

} // namespace quor
