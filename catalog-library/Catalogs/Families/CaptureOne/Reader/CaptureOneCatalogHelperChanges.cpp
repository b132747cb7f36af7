/*
 * Answers change questions for a sync by setting an earlier fingerprint or a date against the open
 * database. fingerPrint() is the centre: it digests albums and groups with their names and parents
 * and adds row counters, and needsSync(), deletedAlbums() and hasModifiedStructure() compare its
 * result with the fingerprint passed in. addedMasters() and addedAlbums() ignore that fingerprint
 * and query by date instead. The database has to be open first, for instance through
 * loadForChangeDetection(); without it fingerPrint() gives null, and the deletion and structure
 * checks throw.
 */
#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneCatalogHelper.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneReaderHelpers.h"
#include "catalog-library/Catalogs/ReaderBase/DatabaseChangeChecks.h"
#include "catalog-library/Catalogs/ReaderBase/PoolReads.h"
#include "catalog-library/Catalogs/ReaderBase/SummarySignature.h"
#include "core/Utils/Extensions/TextOperations.h"
#include "database/Database.h"

#include <algorithm>
#include <exception>
#include <vector>

// What changed in a Capture One catalog since an earlier reading: the import and collection dates
// answer directly; deletions and the structure come from comparing fingerprints. Every answer is
// computed afresh, so a reader kept open for long still sees the catalog as it is now.

namespace quor {

namespace {

namespace change_query {
inline constexpr std::string_view importedImageCount = "SELECT count(*) from ZIMAGE\nWHERE ZIMPORTDATE >=?";
// The same date fills both placeholders, so callers bind it twice. A collection whose two dates
// are both NULL is not counted.
inline constexpr std::string_view changedCollectionCount =
    "SELECT count(*) from ZCOLLECTION\nWHERE ZDATECREATED >=? OR ZDATEMODIFIED >=?";
// Master identifiers (the masters' own rule: non-trashed still images) rather than image uuids, so
// that an added master is one the reader lists.
inline constexpr std::string_view importedImages =
    "SELECT Z_PK, Z_ENT from ZIMAGE\nWHERE ZIMPORTDATE >=? AND IFNULL(ZISTRASHED, 0) = 0 AND "
    "IFNULL(ZEXP_FORMAT, '') != 'MOVIE'";
// Highest key and row count complement each other: deleting an older row leaves MAX(Z_PK) as it
// was but lowers the count, while one deletion plus one insertion can keep the count and raise the
// maximum. On an empty table MAX gives NULL and count gives 0.
inline constexpr std::string_view fingerprintCounters =
    "    SELECT\n    (select MAX(Z_PK) FROM ZIMAGEINCOLLECTION)  as lastImageInCollectionPK,\n"
    "    (select count(*) from ZIMAGEINCOLLECTION) as countOfImageInCollectionPK ,\n"
    "    (select MAX(Z_PK) FROM ZCOLLECTION)  as lastCollectionPK,\n"
    "    (select count(*) from ZCOLLECTION) as countOfCollectionPK";
// These repeat the aliases of the statement above; rename them in both places together.
inline constexpr std::string_view fingerprintCounterColumns[] = {
    "lastImageInCollectionPK", "countOfImageInCollectionPK", "lastCollectionPK", "countOfCollectionPK"};
// Strictly later than the date, whereas changedCollectionCount also takes in the instant itself.
inline constexpr std::string_view createdCollections =
    "SELECT Z_PK, Z_ENT from ZCOLLECTION\nWHERE ZDATECREATED > ?";
// Albums and groups with their names and parents, for both digests in one statement.
inline constexpr std::string_view albumsAndGroups =
    "SELECT zc.Z_PK, zc.Z_ENT, zc.ZNAME, zc.ZPARENT, (SELECT zcp.Z_ENT FROM ZCOLLECTION zcp WHERE zcp.Z_PK = "
    "zc.ZPARENT) as ZPARENT_ENT FROM ZCOLLECTION zc WHERE zc.Z_ENT IN (2, 8) AND zc.ZPARENT IS NOT NULL";
} // namespace change_query

// Both values also stand as literals in albumsAndGroups (Z_ENT IN (2, 8)), so they have to change
// together.
constexpr std::int64_t albumEntity = 2;
constexpr std::int64_t groupEntity = 8;

// Sorting makes the digest independent of row order: {"b", "a"} and {"a", "b"} both hash "a|b".
// Duplicates stay in, so {"a", "a"} differs from {"a"}. The list is taken by value, which leaves
// the caller's own order untouched.
std::string digestOfSorted(std::vector<std::string> texts) {
    std::sort(texts.begin(), texts.end());
    std::string joined;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // The separator keeps neighbours apart; without it {"ab", "c"} and {"a", "bc"} would hash
        // alike.
        if (i > 0)
            joined += "|";
        joined += texts[i];
    }
    return md5Hex(joined);
}

} // namespace

CatalogChangeDetectionCapability CaptureOneCatalogHelper::changeDetectionCapabilities() {
    return CatalogChangeDetectionCapability(0xBF);
}

FingerprintRef CaptureOneCatalogHelper::fingerPrint() {
    const auto pool = dbQueue.load();
    if (!pool)
        return nullptr;
    // Counted now: a summary kept from the loading would hide every later change.
    bool failed = false;
    const CatalogInfo info = readInfo(failed);

    std::vector<std::string> albumKeys, albumNames, folderKeys, folderNames;
    const auto root = pkOfRoot();
    const auto imports = pkOfImportSessionRoot();
    const auto captures = pkOfCaptureSessionRoot();
    pool_reads::forEachRow(
        pool, change_query::albumsAndGroups, {},
        [&](const Row& row) {
            const auto key = row.get<std::optional<std::int64_t>>("Z_PK");
            const auto entity = row.get<std::optional<std::int64_t>>("Z_ENT");
            const auto parent = row.get<std::optional<std::int64_t>>("ZPARENT");
            const auto parentEntity = row.get<std::optional<std::int64_t>>("ZPARENT_ENT");
            const auto name = row.get<std::optional<std::string>>("ZNAME").value_or("");
            if (!key || !entity || !parent)
                return;
            // An album directly under the root gets an empty parent text, so moving "Trip" from a
            // group to the root turns its entry from "Trip:<group id>" into "Trip:" and changes
            // the digest.
            const std::string parentText =
                parentEntity && *parent != root ? uuid(*parentEntity, *parent) : std::string();
            if (*entity == albumEntity) {
                // As albumIds() and albums() list them.
                if (*parent == imports || *parent == captures)
                    return;
                // The key is listed even when the parent's row cannot be found; only the name
                // entry needs the parent's kind. The two lists may therefore differ in length.
                albumKeys.push_back(uuid(*entity, *key));
                if (parentEntity)
                    albumNames.push_back(name + ":" + parentText);
            } else if (*entity == groupEntity && *key != imports && *key != captures && parentEntity) {
                // Only the import and capture groups themselves are skipped, by their own key.
                // Albums are tested by their parent instead.
                folderKeys.push_back(uuid(*entity, *key));
                folderNames.push_back(name + ":" + parentText);
            }
        },
        [&] { logFailure("fingerPrint()", capture_one_log::albumCount); });
    // Identifiers and names are digested apart: a rename alters the second half only, an added or
    // deleted album alters the first as well.
    const std::string albumsHash = digestOfSorted(albumKeys) + "|" + digestOfSorted(albumNames);
    // Has to be counted before folderKeys is moved into its digest below.
    const auto folderCount = static_cast<std::int64_t>(folderKeys.size());
    // Starts with albumsHash, so whatever changes the albums' hash changes the structure hash too.
    const std::string structureHash = albumsHash + "|" + digestOfSorted(std::move(folderKeys)) + "|" +
                                      digestOfSorted(std::move(folderNames));
    auto fingerprint =
        summary_signature::fingerprintOf(Date::now(), info, 0, folderCount, albumsHash, structureHash);
    // The digests hold no album contents. Putting an image into an existing album shows up only in
    // the ZIMAGEINCOLLECTION counters added here.
    database_change_checks::setCountersRead(*fingerprint, pool, change_query::fingerprintCounters,
                                            change_query::fingerprintCounterColumns);
    return fingerprint;
}

void CaptureOneCatalogHelper::loadForChangeDetection() {
    database_change_checks::loadUnlessOpen(dbQueue.load() != nullptr,
                                           [this] { return Load(CatalogLoadingHint::failable); });
}

// Compares fingerprints first and asks the date queries only when that finds no difference. A
// missing database throws, because "no change" could not be told from "could not look".
bool CaptureOneCatalogHelper::needsSync(Date since, const FingerprintRef& with) {
    static constexpr std::string_view operation = "needsSync(since:with:)";
    const auto logDifference = [](const CatalogQuickFingerprint& current,
                                  const CatalogQuickFingerprint& with) {
        QUOR_CATALOG_LOG(LogLevel::debug, operation,
                         " > Fingerprint is different (time difference: {} s).\nNEW: {}\n    OLD: {}\n",
                         current.timeInterval(with), current.asJSON(false).value_or("None"),
                         with.asJSON(false).value_or("None"));
    };
    if (database_change_checks::fingerprintDiffers(fingerPrint(), with, logDifference))
        return true;
    const auto pool = dbQueue.load();
    if (!pool) {
        QUOR_CATALOG_LOG(LogLevel::severe, operation, "Failed to open the C1 database.");
        throw CatalogHelperChangeError(CatalogHelperChangeError::Code::failedToAccessHistory);
    }
    // Bound as seconds since 1970, the unit in which the date columns are compared.
    const double t = since.timeIntervalSince1970();
    QUOR_CATALOG_LOG(LogLevel::debug, operation, "Checking the changes in C1 for date {}...", t);
    try {
        return pool->read([&](Database& db) {
            bool changed = false;
            if (const auto n =
                    db.fetchValue<std::int64_t>(change_query::importedImageCount, {DatabaseValue(t)})) {
                QUOR_CATALOG_LOG(LogLevel::debug, operation, " > Events on masters: {}", *n);
                changed = changed || *n > 0;
            }
            // Runs even when the images have already settled the answer, so that the debug log
            // shows both counts.
            if (const auto m = db.fetchValue<std::int64_t>(change_query::changedCollectionCount,
                                                           {DatabaseValue(t), DatabaseValue(t)})) {
                QUOR_CATALOG_LOG(LogLevel::debug, operation, " > Events on albums: {}", *m);
                changed = changed || *m > 0;
            }
            return changed;
        });
    } catch (const std::exception&) {
        // A query that fails is logged and answered with false; it does not throw as the missing
        // database does.
        QUOR_CATALOG_LOG(LogLevel::severe, operation, "{}",
                         capture_one_log::catalogErrorWithSeparator(
                             "Error while computing the need for sync for the C1 catalog '",
                             catalogUrl.string(), "': ", describe(std::current_exception())));
        return false;
    }
}

// Gives a set even when nothing was added; that set is then empty rather than absent.
std::optional<IdentifierSet> CaptureOneCatalogHelper::addedMasters(Date since,
                                                                   const FingerprintRef& /*with*/) {
    constexpr std::string_view operation = "addedMasters(since:with:)";
    const auto pool = dbQueue.load();
    if (!pool) {
        QUOR_CATALOG_LOG(LogLevel::severe, operation, "Failed to open the database.");
        throw CatalogHelperChangeError(CatalogHelperChangeError::Code::failedToAccessHistory);
    }
    QUOR_CATALOG_LOG(LogLevel::debug, operation, "collecting IDs for query {}", change_query::importedImages);
    // The failure callback reads std::current_exception(), so it only has something to describe
    // while the exception is still being handled.
    IdentifierSet found =
        keyedIds(change_query::importedImages, {DatabaseValue(since.timeIntervalSince1970())}, [&] {
            QUOR_CATALOG_LOG(LogLevel::severe, operation,
                             "Error while collecting the list of IDs from column `Z_PK` for query {}: {}",
                             change_query::importedImages, describe(std::current_exception()));
        });
    // Only masters the reader lists (a session lists the images of its own folder alone).
    const auto ids = masterIds();
    // Keeps the intersection: with {A, B} imported since the date and {B, C} listed, {B} remains.
    std::erase_if(found, [&](const std::string& id) { return !ids.contains(id); });
    return found;
}

// The statement does not filter on Z_ENT, so new projects and groups are reported here along with
// albums.
std::optional<ChangedEntities> CaptureOneCatalogHelper::addedAlbums(Date since,
                                                                    const FingerprintRef& /*with*/) {
    std::set<std::string> found =
        keyedIds(change_query::createdCollections, {DatabaseValue(since.timeIntervalSince1970())}, [] {
            QUOR_CATALOG_LOG(LogLevel::severe, "addedAlbums(since:with:)",
                             "Failed to extract the change counts because of an error:{}",
                             describe(std::current_exception()));
        });
    if (found.empty())
        return std::nullopt;
    return ChangedEntities::some(std::move(found));
}

// A fingerprint holds digests, not identifiers, so the answer can say that something changed but
// not which albums. The hash covers keys and names, hence an added, renamed or moved album gives
// someUnknown() as well. Having no earlier fingerprint counts as changed.
std::optional<ChangedEntities> CaptureOneCatalogHelper::deletedAlbums(Date /*since*/,
                                                                      const FingerprintRef& with) {
    const auto current = fingerPrint();
    if (!current)
        throw CatalogHelperChangeError(CatalogHelperChangeError::Code::failedToComputeFingerprint);
    if (!with || with->albumCount() != current->albumCount() || with->albumsHash() != current->albumsHash())
        return ChangedEntities::someUnknown();
    return std::nullopt;
}

// Without an earlier fingerprint the structure counts as modified. Album changes count too, since
// the structure hash contains the albums' hash.
bool CaptureOneCatalogHelper::hasModifiedStructure(Date /*since*/, const FingerprintRef& with) {
    const auto current = fingerPrint();
    if (!current)
        throw CatalogHelperChangeError(CatalogHelperChangeError::Code::failedToComputeFingerprint);
    return !with || with->structureHash() != current->structureHash();
}

// Works on the text alone, without the database: "12-MV" becomes "12" and "12" stays as it is. As
// the result is a set, passing both yields a single "12".
std::optional<IdentifierSet> CaptureOneCatalogHelper::mastersForVersions(const IdentifierSet& versionIds) {
    IdentifierSet result;
    for (const auto& id : versionIds) {
        if (id.size() >= 3 && id.ends_with("-MV"))
            result.insert(id.substr(0, id.size() - 3));
        else
            result.insert(id);
    }
    return result;
}

} // namespace quor
