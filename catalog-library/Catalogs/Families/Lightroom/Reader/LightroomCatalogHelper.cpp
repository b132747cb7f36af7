/*
 * Opens a Lightroom catalog for reading and fills the caches that later questions rely on. Loading
 * runs the base's load first, then checks the version, then reads the tables step by step through
 * the base's connection pool; some failures end the load and others are tolerated. The file also
 * derives the names of the files and folders beside the catalog from its path, and uses the lock
 * file to decide whether to work on a copy. Results that later calls share are stored under the
 * state mutex.
 */
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomCatalogHelper.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomReaderSupport.h"
#include "catalog-library/Catalogs/Families/Lightroom/Schema/LightroomCatalogConstants.h"
#include "catalog-library/Catalogs/Families/Lightroom/Schema/LightroomRecordDecoding.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/Catalogs/ReaderBase/DatabaseReaderMaker.h"
#include "database/Database.h"
#include "database/DatabaseError.h"

#include <system_error>

namespace quor {

namespace fs = std::filesystem;
using Constants = LightroomCatalogHelperConstants;

CatalogReaderMaker LightroomCatalogHelper::maker() {
    return databaseReaderMaker<LightroomCatalogHelper>("Lightroom Classic catalog file");
}

// Both helpers exist from construction on, so metadataHelper() and keywordManager() return an
// object even before a load.
LightroomCatalogHelper::LightroomCatalogHelper()
    : _metadataHelper(std::make_shared<LightroomCatalogMetadataValuesHelper>()),
      _kwm(std::make_shared<KeywordManager>()) {}

LightroomCatalogHelper::~LightroomCatalogHelper() {
    // The caches go before the base closes the database and deletes its copies.
    std::lock_guard lock(_stateMutex);
    // Members not cleared here are destroyed after this body, which is still before the base's
    // destructor runs.
    _stacks.reset();
    _videoRoots.forgetTrie();
    _importDateMap.reset();
    _importMap.reset();
    _importMasterMap.reset();
    _masterMap.reset();
    _masterList.clear();
    _versionMap.reset();
    _versionsForMasterMap.reset();
    _videoMap.reset();
    _videoVersionMap.reset();
    _videoVersionsForMasterMap.reset();
    _kwvMap.clear();
}

bool LightroomCatalogHelper::init(const std::optional<fs::path>& url,
                                  const CatalogHelperConfiguration& configuration) {
    if (!GRDBDatabaseCatalogHelper::init(url, configuration))
        return false;
    // Set only once the base has accepted the configuration; after a failed init the flag keeps
    // its earlier value.
    _monitorsProgress = !configuration.contains(CatalogHelperConfigurationOption::skipProgressMonitoring);
    return true;
}

std::optional<fs::path> LightroomCatalogHelper::walDatabaseUrl() const {
    auto wal = catalogUrl;
    // Only the last extension is replaced, so My.Photos.lrcat gives My.Photos.lrcat-wal.
    wal.replace_extension("lrcat-wal");
    return wal;
}

std::optional<fs::path> LightroomCatalogHelper::lockFileUrl() const {
    auto lock = catalogUrl;
    lock.replace_extension("lrcat.lock");
    return lock;
}

bool LightroomCatalogHelper::shouldCopyDatabase(CatalogLoadingHint hint) {
    if (hint == CatalogLoadingHint::forceCopy)
        return true;
    // Without a forced copy, the lock file decides.
    return isCurrentlyOpenInApp();
}

bool LightroomCatalogHelper::isCurrentlyOpenInApp() {
    std::error_code error;
    // The link itself is examined, not its target, so a lock that is a dangling symbolic link
    // still counts as present. The error-code form reports a failed lookup without throwing.
    return fs::exists(fs::symlink_status(*lockFileUrl(), error));
}

std::string LightroomCatalogHelper::getCatalogName() const {
    return catalogUrl.stem().string();
}

fs::path LightroomCatalogHelper::smartPreviewsFolder() const {
    // For Trip.lrcat this is "Trip Smart Previews.lrdata" in the same folder.
    return catalogUrl.parent_path() / (getCatalogName() + " Smart Previews.lrdata");
}

fs::path LightroomCatalogHelper::previewsFolder() const {
    return catalogUrl.parent_path() / (getCatalogName() + " Previews.lrdata");
}

namespace {

// A load step the catalog is not read without: its failure is logged and thrown as the error `error`
// makes of the text (the prefix naming the step and the catalog, then the failure).
template <class Step, class Error>
void requiredLoadStep(DatabasePool& pool, Step&& step, const std::string& prefix, Error&& error) {
    // The failure's own text goes after the prefix, and the same text is both logged and thrown,
    // so the log and the caller's error agree. Exceptions not derived from std::exception pass
    // through unchanged.
    try {
        pool.read(step);
    } catch (const std::exception& failure) {
        const std::string text = prefix + failure.what();
        QUOR_CATALOG_LOG(LogLevel::severe, "performLoad(withHint:)", "{}", text);
        throw error(text);
    }
}

} // namespace

bool LightroomCatalogHelper::performLoad(CatalogLoadingHint hint) {
    if (!GRDBDatabaseCatalogHelper::performLoad(hint))
        return false;
    const auto pool = dbQueue.load();
    // With no open database there is nothing to read, and the load still counts as successful with
    // the caches left as they were.
    if (!pool)
        return true;

    // Comes before the table reads, so a catalog that is too old is refused by its version and not
    // by a failing query.
    requireSupportedDatabaseVersion();
    _metadataHelper->load(*pool);
    // A damaged row costs that row; a folder table none of whose rows decode leaves no master with a
    // path, which is no catalog to convert.
    if (const auto unreadable = _metadataHelper->loadIssues().unreadableTables; !unreadable.empty()) {
        // Only the first unreadable table is named, even if there are several.
        const std::string text = lightroom_decoding::unreadableTableText(unreadable.front()) +
                                 " in the Lightroom catalog '" + getCatalogName() + "'";
        QUOR_CATALOG_LOG(LogLevel::severe, "performLoad(withHint:)", "{}", text);
        throw CatalogError::cannotLoad(text);
    }
    loadFileVolumes();
    loadOrganizationFolders();
    // The returned sessions are dropped; the call is made so that they are read during the load.
    importSessions();
    try {
        pool->read([&](Database& db) { loadKeywords(db); });
    } catch (const std::exception&) {
        // The keywords read so far stay; the catalog is still readable without the rest.
    }
    // Unlike the keywords, the faces and the change tags are required: if either read fails, the
    // load ends with an exception.
    requiredLoadStep(
        *pool, [&](Database& db) { loadDetectedFaces(db); },
        "Unable to retrieve the faces of the Lightroom catalog '" + getCatalogName() + "' : ",
        [](const std::string& text) { return CatalogError::cannotAccessDetectedFaces(text); });
    requiredLoadStep(
        *pool, [&](Database& db) { loadChangeTags(db); },
        "Unable to read the virtual copies of the Lightroom catalog '" + getCatalogName() + "' : ",
        [](const std::string& text) { return CatalogError::cannotLoad(text); });
    return true;
}

std::vector<CatalogReadIssue> LightroomCatalogHelper::readIssues() const {
    std::vector<CatalogReadIssue> issues;
    // A local copy, so moving the texts out below does not empty the helper's own list.
    LightroomLoadIssues load = _metadataHelper->loadIssues();
    for (auto& row : load.rows)
        issues.push_back(CatalogReadIssue{std::move(row)});
    // Guards the master rows alone, since a later read of the masters can replace them; the load's
    // issues are gathered before the lock is taken.
    std::lock_guard lock(_stateMutex);
    for (const auto& row : _masterRowIssues)
        issues.push_back(CatalogReadIssue{row});
    return issues;
}

// Gives each master one digest over the uuids of its copies, so adding or removing a copy changes
// the tag. A master without copies gets no entry.
void LightroomCatalogHelper::loadChangeTags(Database& db) {
    std::map<std::int64_t, std::string> joined;
    db.forEachRow(Constants::_master_changeTag, {}, [&](const Row& row) {
        const auto uuid = row.get<std::optional<std::string>>("id_global");
        const auto master = row.get<std::optional<std::int64_t>>("masterImage");
        if (!uuid || !master)
            return;
        // The uuids are joined in row order with no separator: copies A and B of master 7 give the
        // digest of "AB", and another row order would give another tag.
        joined[*master] += *uuid;
    });
    for (auto& [master, text] : joined)
        text = lightroom_reader::md5Hex(text);
    // The map is built in full before the lock is taken, so the mutex is not held during the read
    // and a failed read leaves the former tags in place.
    std::lock_guard lock(_stateMutex);
    _masterVersionChangeTag = std::move(joined);
}

std::optional<DatabaseValue> LightroomCatalogHelper::variableValue(const std::string& name) {
    const auto pool = dbQueue.load();
    if (!pool)
        return std::nullopt;
    try {
        return pool->read([&](Database& db) -> std::optional<DatabaseValue> {
            std::optional<DatabaseValue> value;
            db.forEachRow(Constants::_variable_Query, StatementArguments{name}, [&](const Row& row) {
                // A row without this column leaves the value empty, just as a missing row does.
                if (row.hasColumn("value"))
                    value = row.get<DatabaseValue>("value");
                return false;
            });
            return value;
        });
    } catch (const std::exception&) {
        // Nothing is logged, so a caller cannot tell a failed read from a variable that is not
        // there.
        return std::nullopt;
    }
}

} // namespace quor
